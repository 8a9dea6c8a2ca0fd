// The follow-geom routine: keeps its geom at a fixed offset from another geom's bounding-box
// centre, facing it. The offset is the owner's local position when the properties are read. The
// followed geom and the offset are saved, so a restored game follows the same geom.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM_FollowGeom : public ZRoutineBase {
 public:
  // The followed geom (geom reference); the owner's local position becomes the offset.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Places the owner at the followed centre minus the offset; nothing while it does not resolve.
  void OnFrameUpdate() override;
  // The followed geom, then the offset.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  s32 GetFollowed() const { return m_followed; }
  const ZVec3& GetOffset() const { return m_offset; }

 private:
  s32 m_followed = 0;  // GeomRef
  ZVec3 m_offset = {};
};
