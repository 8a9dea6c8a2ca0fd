// The game actor's throw of a grenade or a fire bomb (hand actions 18 and 19: the weapon of the
// second or of the first hand). Start picks the target point (the aim target, else a point above the
// origin) with a random scatter, plays "Throw" and tells the thrower "ActionStarted"; a fixed number
// of animation frames later the weapon leaves once, from a point in front of the thrower's chest,
// on a ballistic arc towards the target. The throw's end (its animation's callback) tells the thrower
// "ActionDone".
//
// The thrower owns the action (through its hand-action runner). The weapon is looked up in the hand
// when it is due: an empty hand then drops the action. The saved form is the thrower's ref, the
// animation offset, the release time, the released byte and the target point.
#pragma once

#include "LWBackground/ccaction.h"
#include "engine/zstdlib/zvec3.h"

class ZItemWeapon;

class CCThrow : public CCAction {
 public:
  // The release, in frames of the throw animation after its start.
  static constexpr float ReleaseFrames = 17.0f;
  // The target point without an aim target, in world space.
  static constexpr ZVec3 DefaultTarget = {0.0f, 100.0f, 0.0f};
  // Scatter: x and z move by up to this much either way.
  static constexpr float Scatter = 100.0f;
  // Where the weapon leaves, in the thrower's frame.
  static constexpr ZVec3 ReleasePoint = {0.0f, 150.0f, -100.0f};
  // Half of gravity (982 a second squared), the seconds a unit of distance flies and the fastest throw.
  static constexpr float HalfGravity = 491.0f;
  static constexpr float SecondsPerUnit = 0.001f;
  static constexpr float MaxSpeed = 1500.0f;

  CCThrow(s32 type, ZLWActor* thrower, const ZAnimRecord* throwAnim);

  // False (the action fails) when the animation cannot play.
  bool Start() override;
  // The throw ended: the action is over.
  bool Callback(uword value) override;
  // Releases the weapon once its time has come; false (dropped) when the hand is empty then.
  bool Update(uword value) override;
  void End(uword value) override;
  void Save(ZSaveGame* writer) override;
  // A record cut short marks the reader failed.
  void Load(ZLoadGame* reader) override;
  const char* GetName() override { return ""; }

  // The starting velocity that carries a throw over the distance d in |d| / 1000 seconds, at most
  // 1500 long; zero for a distance too short to fly (below 2^-13 seconds).
  static ZVec3 BallisticVelocity(const ZVec3& d);

  float GetReleaseTime() const { return m_releaseTime; }
  bool IsReleased() const { return m_released; }
  const ZVec3& GetTargetPoint() const { return m_targetPoint; }

 private:
  ZItemWeapon* ThrownWeapon();
  void Release(ZItemWeapon* weapon);

  const ZAnimRecord* m_anim;
  float m_releaseTime = 0.0f;
  bool m_released = false;
  ZVec3 m_targetPoint{};
};
