// The ragdoll pool of a scene: a fixed number of ragdolls (six per scene) for ordinary characters and
// one extra ragdoll taken only on request. A slot is taken while its occupancy word is 1; the extra
// ragdoll has no word, its active flag alone marks it taken. The pool also holds the settings the
// ragdolls follow, the extra control byte and target handed to the extra ragdoll's particle step, and
// the scene's acceleration of the particle step.
//
// Each scene has a pool of its own; a scene pushed over another keeps the one below on the render
// module's stack. Only the running scene's pool is bound to the console variables "nailgun", "flymo"
// and "forcemult" and sets the particle step's (program-wide) acceleration: a pool stops when its
// scene goes below another, keeping the acceleration as it was, and runs again when that scene is
// back on top.
//
// Bone modifiers save a ragdoll as its pool index: 0 none, -1 the extra ragdoll, slot + 1.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CConsoleCommandFloat;
class ZLoadGame;
class ZRagdoll;
class ZSaveGame;

class ZRagdollPool {
 public:
  static constexpr float DefaultFlymo = 1.0f;
  static constexpr float DefaultForceMult = 0.2f;
  static constexpr float NailgunOn = 0.1f;
  static constexpr float StartAcceleration = 1500.0f;

  // count ragdolls, all free, and the extra one; running: registers the console variables and sets
  // the particle step's acceleration to its start value.
  explicit ZRagdollPool(int count);
  ZRagdollPool(const ZRagdollPool&) = delete;
  ZRagdollPool& operator=(const ZRagdollPool&) = delete;
  // Deletes the ragdolls and unregisters the console variables.
  virtual ~ZRagdollPool();

  // Parameters: kind 1 nailgun, 2 the scene's acceleration of the particle step, 3 flymo; other kinds
  // are ignored. GetParam answers the acceleration.
  virtual void SetParam(int kind, float value);
  virtual float GetParam();
  // Stopped, the pool keeps the particle step's acceleration as its own and lets go of the console
  // variables; running again, it takes them back and sets the acceleration it kept.
  void SetRunning(bool running);
  bool IsRunning() const { return m_running; }

  // With extra: the extra ragdoll unless it is active; otherwise the first free slot, now taken. Null
  // when none is free.
  ZRagdoll* Get(bool extra);
  // The extra ragdoll loses its active flag; a pooled one frees its slot; any other is logged.
  void Deactivate(ZRagdoll* ragdoll);
  int CountActive() const;
  // 0 for null, -1 for the extra ragdoll, slot + 1 for a pooled one; 0 for one not of the pool.
  int IndexOf(const ZRagdoll* ragdoll) const;
  // The inverse; null for 0 and for indices the pool does not have.
  ZRagdoll* FromIndex(int index) const;
  // Whether the ragdoll is one of the pool's (the extra one included).
  bool Owns(const ZRagdoll* ragdoll) const { return ragdoll && (ragdoll == m_extra || IndexOf(ragdoll) > 0); }

  // The pool's record in the render buffer of a saved game: count, each ragdoll, the extra one, the
  // occupancy words.
  virtual void Save(ZSaveGame* writer);
  // Reads it back; false for a damaged record (a count other than the pool's, a damaged ragdoll, an
  // occupancy word other than 0 or 1), with the pool as the partial read left it.
  virtual bool Load(ZLoadGame* reader);
  // Once the scene's objects are back: AfterLoad.
  virtual void PostLoad(ZLoadGame* reader);
  // Every ragdoll, the extra one included, binds to its character again.
  void AfterLoad();

  int GetCount() const { return m_count; }
  // The ragdoll of a slot; null outside the slots.
  ZRagdoll* GetRagdoll(int slot) const { return FromIndex(slot + 1 > 0 ? slot + 1 : 0); }
  ZRagdoll* GetExtra() const { return m_extra; }
  bool IsTaken(int slot) const { return slot >= 0 && slot < m_count && m_occupied[slot] != 0; }

  float GetFlymo() const { return m_flymo; }
  float GetForceMult() const { return m_forceMult; }
  float GetNailgun() const { return m_nailgun; }
  void SetNailgun(float value) { m_nailgun = value; }
  void SetFlymo(float value) { m_flymo = value; }
  void SetForceMult(float value) { m_forceMult = value; }
  u8 GetExtraControl() const { return m_extraControl; }
  float GetExtraTarget() const { return m_extraTarget; }
  void SetExtraControl(u8 control, float target) {
    m_extraControl = control;
    m_extraTarget = target;
  }

 private:
  void RegisterConsoleVars();
  void UnregisterConsoleVars();

  float m_flymo = DefaultFlymo;
  float m_forceMult = DefaultForceMult;
  float m_nailgun = 0.0f;
  float m_acceleration = StartAcceleration;
  bool m_running = false;
  u8 m_extraControl = 0;
  float m_extraTarget = 0.0f;
  CConsoleCommandFloat* m_vars[3] = {};
  int m_count;
  ZRagdoll* m_ragdolls = nullptr;
  ZRagdoll* m_extra = nullptr;
  s32* m_occupied = nullptr;
};
