// Flak over a box geom: at random intervals an explosion at a random point of the box (dropped to
// the ground when asked), or at the character who walked into the flak's trigger, who dies at
// once. Four mission variables, all set at start, switch it off for good.
#pragma once

#include <array>
#include <string>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZGROUP;

class ZLWFlak : public ZRoutineBase {
 public:
  static constexpr int MissionVars = 4;
  // A shot dropped to the ground looks this far straight down.
  static constexpr float DropDistance = 1000.0f;
  // Half-size of the box that asks what lies at an impact point without a parent.
  static constexpr float ProbeHalfSize = 1.0f;

  // The Explode geom, the explosion template, fMinInterval, fRandomInterval, bDropToGround and the
  // four mission-variable names.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Draws the first interval.
  void OnInit() override;
  // The mission-variable check.
  void OnStart() override;
  void CopyFrom(ZEventBase* other) override;
  // "CheckInsideEnter": the entering character is the next shot's target.
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  // Time since the last shot, the current interval and the target.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  float GetInterval() const { return m_interval; }
  float GetSinceShot() const { return m_sinceShot; }
  u32 GetTarget() const { return m_target; }
  // Whether the mission variables switched it off.
  bool IsSwitchedOff() const { return m_off; }

 private:
  void RegisterMessages();
  float NextInterval() const;
  bool MissionVarsAllSet();
  // A random point of the own geom's box in the world.
  ZVec3 RandomPointOfBox(ZGEOM* geom) const;
  // Moves the point down to the ground below it; the ground's room when hit.
  ZGROUP* DropToGround(ZVec3* point) const;
  // The first room at the point; null when none.
  static ZGROUP* RoomAt(const ZVec3& point);
  void Shoot(ZGEOM* geom);
  void TriggerExplodeGeom(const ZVec3& point);

  u32 m_explodeGeom = 0;
  u32 m_template = 0;
  float m_minInterval = 0.0f;
  float m_randomInterval = 0.0f;
  bool m_dropToGround = false;
  std::array<std::string, MissionVars> m_missionVars;
  float m_sinceShot = 0.0f;
  float m_interval = 0.0f;
  u32 m_target = 0;
  bool m_off = false;
  u16 m_msgEnter = 0;
};
