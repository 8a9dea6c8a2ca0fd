// The box object: when its properties are read it makes a visible companion (ZBoxCompanion) under
// its own parent that carries its primitive, and from then on moves the companion with itself. The
// box object itself is left without drawing bits and out of the room lists; the companion hands its
// messages and events back to it.
#pragma once

#include "engine/geomsbase/zstdobj.h"

enum : u32 { GEOMTYPE_ZBOXSTDOBJ = 0x200070 };

class ZBoxCompanion;

class ZBOXSTDOBJ : public ZSTDOBJ {
 public:
  ZBOXSTDOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  // Deletes the companion when it still exists.
  ~ZBOXSTDOBJ() override;

  // The geom's properties, then the companion set-up.
  void ReadProperties(DBLK* block) override;
  // Each moves the companion the same way.
  void SetMat(const ZMat3& mat) override;
  void SetPos(const ZVec3& pos) override;
  void SetMatPos(const ZMat3& mat, const ZVec3& pos) override;

  u32 GetCompanionRef() const { return m_companionRef; }

 private:
  // The companion while it resolves.
  ZGEOM* Companion() const;
  void MakeCompanion();

  u32 m_companionRef = 0;
};
