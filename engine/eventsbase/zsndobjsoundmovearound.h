// The moving sound source: moves its sound geom at a constant speed (Speed × 10 units a second)
// along a closed path of waypoint geoms, back to the first after the last. A leg ends once the
// target lies behind the source: the next frame goes on from the target towards the next waypoint.
// The waypoint list comes from the kept property section, read again when a saved game is loaded;
// an empty list is refused with a warning and the routine removes itself.
#pragma once

#include <memory>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zvec3.h"

class ZSNDOBJ_SoundMoveAround : public ZRoutineBase {
 public:
  static constexpr int WaypointRecords = 8;

  ZSNDOBJ_SoundMoveAround();

  // The waypoint list and the speed.
  void ReadProperties(DBREAD* reader) override;
  // Starts at the first waypoint heading for the second.
  void OnInit() override;
  // Moves the source by the time since the last update; turns at a passed target.
  void OnFrameUpdate() override;
  // The owner (GeomRef), position, target, direction, last update, waypoint count and next one.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  const ZVec3& GetPosition() const { return m_position; }
  const ZVec3& GetTarget() const { return m_target; }

 private:
  // Reads the list and speed; false (warned, the routine removes itself) for an empty list.
  bool ReadWaypoints(DBREAD* reader);
  // The position of the next waypoint into out (untouched when it does not resolve); advances.
  void GetNextWaypoint(ZVec3* out);
  // The unit direction from the position to the target; unchanged when they coincide.
  void UpdateDirection();

  std::unique_ptr<REFTAB> m_waypoints;
  u32 m_speed = 0;
  ZGEOM* m_moved = nullptr;
  ZVec3 m_position = {};
  ZVec3 m_target = {};
  ZVec3 m_direction = {};
  float m_lastUpdate = 0.0f;
  s32 m_waypointCount = 0;
  s32 m_nextWaypoint = 0;
};
