// The disco move routine: swings its geom about its initial local position. Each axis i moves by
// (sin(phase_i.x) + sin(phase_i.y)) x 0.5 x amplitude_i, the two phases advancing at their own
// speeds (radians per 1/10 s), so equal speeds swing the full amplitude. With a look-at target that
// resolves the geom faces the target's bounding-box centre; without one it can face its direction
// of travel.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM_DiscoMove : public ZRoutineBase {
 public:
  static constexpr float DegreesToRadians = 0.017453292f;

  // For each axis speed 1 and speed 2 (degrees per 1/10 s), amplitude x, y, z, face direction of
  // travel (non-zero: yes), look-at target (geom reference).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Clears the phases and the previous position; the owner's local position becomes the base.
  void OnInit() override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

 private:
  // Turns the owner towards the target, or along its travel; p is its new position.
  void Face(ZGEOM* owner, const ZVec3& p);

  ZVec3 m_phases[3] = {};  // x and y used
  ZVec3 m_speeds[3] = {};  // x and y in radians per 1/10 s
  ZVec3 m_amplitude = {};
  bool m_faceTravel = false;
  s32 m_target = 0;  // GeomRef
  ZVec3 m_previous = {};
  ZVec3 m_base = {};
};
