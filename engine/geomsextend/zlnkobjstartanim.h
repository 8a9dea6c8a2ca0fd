// The start routines of characters. ZLNKOBJ_StartAnim starts a linked object's looping animation:
// at its init the object's parent is placed where the placement marker stands (when it names a
// geom), the animation starts at once and looping, and the routine removes itself.
// ZPlayer_ToggleStart lets a debug key move the player through a list of start placements, taken
// from marker geoms that it deletes once it has read them.
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"

class ZLNKOBJ_StartAnim : public ZRoutineBase {
 public:
  static constexpr size_t NameCapacity = 128;

  // The animation's name (a text; longer than 127 characters it is logged and cut), then the
  // placement marker (a GeomRef, 0 for none).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;

  const char* GetAnimName() const { return m_animName; }
  s32 GetMarker() const { return m_marker; }

 private:
  char m_animName[NameCapacity + 1] = {};
  s32 m_marker = 0;
};

class ZPlayer_ToggleStart : public ZRoutineBase {
 public:
  // A table of marker geoms, then the key. Every marker that exists gives its world placement and
  // is deleted.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // A press of the key places the player at the next placement, in turn.
  void OnFrameUpdate() override;
  void OnDeinit() override;

  const std::vector<ZMatPos>& GetPlacements() const { return m_placements; }
  s32 GetKey() const { return m_key; }
  s32 GetNextIndex() const { return m_next; }

 private:
  std::vector<ZMatPos> m_placements;
  s32 m_next = 0;
  s32 m_key = 0;
};
