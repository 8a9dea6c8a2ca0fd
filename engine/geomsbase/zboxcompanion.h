// The visible half of a box object (ZBOXSTDOBJ): a standard object that carries the box's primitive
// and hands every message and event it receives to the box object that owns it. It has no class
// record of its own and counts as a standard object.
#pragma once

#include "engine/geomsbase/zstdobj.h"

class ZBoxCompanion : public ZSTDOBJ {
 public:
  ZBoxCompanion(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

  // A new companion with its own node, made with the standard object's record; null when the scene
  // has no room for it.
  static ZBoxCompanion* Create(const char* name);

  // To the owner's message hook (when it resolves); nothing of its own.
  void* OnMessage(u32 message, uword data) override;
  // To the owner's CallEvent (when it resolves).
  int CallEvent(int type, uword second, uword first, ZGEOM* sender) override;

  // Keeps the owner's GeomRef and marks the companion's extra data (persistent flag 0x2).
  virtual void SetOwner(u32 ref);
  u32 GetOwnerRef() const { return m_ownerRef; }

 private:
  ZGEOM* Owner() const;

  u32 m_ownerRef = 0;
};
