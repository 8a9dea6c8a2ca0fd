// Where a vehicle's gunner aims at its target: first points that wander up to 100 units around the
// target, then, for a character, one of its toes (picked at random, refreshed ten times a second),
// and at last the target itself (a character's pelvis, any other geom's origin). The phases run in
// game time from the moment the target was set, so the fire walks onto the target before it hits.
//
// The target is kept as a GeomRef and resolved at every use: a target that goes is no target. The
// toe point handed out lags one refresh behind the toe, so a running character is hit late.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZCTRLIKLNKOBJ;
class ZGEOM;
class ZLoadGame;
class ZSaveGame;

class CAimAtTarget {
 public:
  static constexpr float DefaultPhaseSeconds = 8.0f;
  // How far a wander point lies from the target on each horizontal axis at most.
  static constexpr float WanderRadius = 100.0f;
  static constexpr float RefreshSeconds = 0.1f;

  // A new target (0 for none) starts the phases now; the current one again changes nothing.
  void SetTarget(u32 ref);
  // Writes the aim point and answers true; false, out untouched, without a target that resolves.
  bool GetAimPoint(ZVec3* out);

  // Target reference, target and character target (GeomRefs), wander end, bone end, next refresh,
  // aim point, next point, wander time, bone time. Load answers false when the record ran short.
  void Save(ZSaveGame* writer);
  bool Load(ZLoadGame* reader);

  // Phase lengths in seconds; they apply from the next new target.
  void SetWanderTime(float seconds) { m_wanderTime = seconds; }
  void SetBoneTime(float seconds) { m_boneTime = seconds; }
  float GetWanderTime() const { return m_wanderTime; }
  float GetBoneTime() const { return m_boneTime; }
  u32 GetTargetRef() const { return m_targetRef; }
  float GetWanderEnd() const { return m_wanderEnd; }
  float GetBoneEnd() const { return m_boneEnd; }

 private:
  ZGEOM* Target() const;
  ZCTRLIKLNKOBJ* Character() const;
  void WanderPoint(ZGEOM* target, ZVec3* out);
  void BonePoint(ZGEOM* target, ZVec3* out);
  void TargetPoint(ZGEOM* target, ZVec3* out);

  u32 m_targetRef = 0;
  // The target as it resolved when set, and the same when it was a controllable character.
  u32 m_target = 0;
  u32 m_character = 0;
  float m_wanderEnd = 0.0f;
  float m_boneEnd = 0.0f;
  float m_nextRefresh = 0.0f;
  ZVec3 m_aimPoint{};
  ZVec3 m_nextPoint{};
  float m_wanderTime = DefaultPhaseSeconds;
  float m_boneTime = DefaultPhaseSeconds;
};
