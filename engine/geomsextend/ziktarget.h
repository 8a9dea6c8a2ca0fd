// A blended inverse-kinematics target: a placement (a rotation, a direction, or both) that its owner
// blends in and out over time, with a callback into the owner when a blend completes. Characters
// keep one for the object they track, the hands one each.
//
// Weight: the blend start is game time in seconds, stored positive while blending in and negated
// (sign bit set, so also at time 0) while blending out; with e the seconds since it and T the blend
// time, a blend in weighs e/T until e reaches T, then 1; a blend out 1 - e/T, and 0 once e passes T
// or T is 0. A restarted blend continues from the weight it had.
//
// Callback: a method of the owner class, taken out of the record before it is called, so a call
// that installs a new one or starts another blend leaves it in place. It is saved as a number the
// owner gives (ZIKLNKOBJ::TargetCallbackToId); the record itself holds no pointer that is saved.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

class ZIKLNKOBJ;
class ZLoadGame;
class ZSaveGame;

// A completion callback: a method of the owner.
using ZIKTargetCallback = void (ZIKLNKOBJ::*)();

struct ZIKTarget {
  u8 active = 0;
  ZMat3 matrix;       // first word INT_MAX: none
  ZVec3 direction{};  // first word INT_MAX: none
  float blendTime = 0.0f;
  float blendStart = 0.0f;
  s32 userData = 0;
  ZIKTargetCallback callback = nullptr;

  // Identity matrix, zero direction, times and user data 0, no callback, inactive.
  void Reset();
  // The placement (null: none) and the user data.
  void Set(const ZMat3* mat, const ZVec3* dir, s32 user);
  void SetTarget(const ZMat3* mat, const ZVec3* dir);
  // A blend in (out: false) or out over the seconds, continuing from the current weight; a blend out
  // clears the user data.
  void StartBlend(float seconds, bool out);
  // Fires a pending callback (and any it leaves), installs the new one and blends out over the
  // seconds (at once, calling the new callback, for 0) unless a blend out runs already.
  void Start(ZIKLNKOBJ* owner, float seconds, ZIKTargetCallback newCallback);
  void SetCallback(ZIKTargetCallback newCallback) { callback = newCallback; }
  ZIKTargetCallback GetCallback() const { return callback; }
  // 0 to 1 at the game clock's time.
  float GetBlendWeight() const;
  // Fires the callback when a blend in reached 1 or a blend out 0 (which also deactivates).
  void Update(ZIKLNKOBJ* owner);
  void UpdateIfActive(ZIKLNKOBJ* owner) {
    if (active) Update(owner);
  }
  // Takes out and calls callbacks until none is left.
  void FireCallbacks(ZIKLNKOBJ* owner);
  // Null when the record has none.
  const ZMat3* GetMatrix() const;
  const ZVec3* GetDirection() const;
  bool CopyDirection(ZVec3* out) const;
  s32 GetUserData() const { return userData; }
  bool IsActive() const { return active != 0; }
  // Answers the old value.
  bool SetActive(bool on);
  bool IsBlendingOut() const;
  float GetBlendTime() const { return blendTime; }
  void SetBlendStart(float seconds) { blendStart = seconds; }
  float GetBlendStartAbs() const;
  // Active, matrix, direction, blend time, blend start, user data, the callback's id (the owner's
  // TargetCallbackToId). Load rebuilds the callback through the owner's IdToTargetCallback and
  // answers false when the record runs short.
  void Save(ZSaveGame* writer, ZIKLNKOBJ* owner) const;
  bool Load(ZLoadGame* reader, ZIKLNKOBJ* owner);

 private:
  // Takes the callback out and calls it; false when there was none.
  bool FireOne(ZIKLNKOBJ* owner);
};
