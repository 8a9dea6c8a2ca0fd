// A standard object whose containment and overlap tests use the bounding box of its own primitive.
#pragma once

#include "engine/geomsbase/zstdobj.h"

class ZStdObjBox : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x2000FD;
  static const char PropertyTemplate[];

  ZStdObjBox(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

  bool GetBounds() override;
  bool ContainsPoint(const ZVec3& point, float margin) override;
  bool OverlapsBox(const ZMat3& axes, const ZVec3& centre, const ZVec3& halfSize) override;
  void ReadProperties(DBLK* block) override;
  void PreInit() override;

  const ZVec3& HalfSize() const { return m_halfSize; }

 private:
  ZVec3 m_halfSize = {};
};
