// Makes a scene object give way to the first projectile that hits it: copies of prepared objects
// (typically the broken pieces) appear at the place of the hit part, their loose pieces move under
// the scene's root group, and a list of objects (typically the intact object) is deleted. The object
// also tells a projectile whether it may pass through (it may when the object deletes itself).
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"

class ZBaseGeom;
struct ZMat3;
struct ZColiLine;
struct ZVec3;

class ZSTDOBJ_ShotActivate : public ZRoutineBase {
 public:
  static constexpr u32 AllocManyTypeId = 0x1000ca;

  // The activate list and the delete list (geom reference tables); registers the shot messages.
  void ReadProperties(DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override { m_fired = false; }
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  bool HasFired() const { return m_fired; }
  u32 GetNotifyTarget() const { return m_notifyTarget; }

 private:
  // The hit: makes the copies and deletes the delete list; the routine (and maybe its geom) is
  // gone afterwards when the owner was in the list.
  void Fire(const ZColiLine* hit);
  // One copy of the activate reference at the place; false when the owner went away meanwhile.
  bool ActivateCopy(ZGEOM* source, ZGEOM* parent, const ZMat3& mat, const ZVec3& pos);
  // Moves the copy's dynamic, room-assigned nodes under the root group, keeping their world place.
  void ReleaseLoosePieces(ZGEOM* copy);
  bool DeletesOwner() const;

  std::vector<u32> m_refs;  // the activate list, then the delete list
  size_t m_deleteStart = 0;
  bool m_fired = false;
  u32 m_notifyTarget = 0;
  u16 m_msgHit = 0;
  u16 m_msgCanPenetrate = 0;
  u16 m_msgAdjustSound = 0;
  u16 m_msgNotifyDuplicate = 0;
};
