/*
 * Keeps the placement and the blend of one inverse-kinematics target. The weight is not stored but
 * computed from the game clock, the blend start and the blend time, so nothing has to advance it
 * each frame. Update watches for the end of a blend and hands control to the owner through the
 * callback, and Start replaces a pending callback when the target is to be let go.
 */
#include "engine/geomsextend/ziktarget.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {

// "None" is the integer INT_MAX in a vector's first word.
void MarkNone(float* word) {
  // These bits read as a NaN when taken for a float, so the word is written and tested as an
  // integer through memcpy; a float comparison would never match.
  const s32 none = INT_MAX;
  memcpy(word, &none, sizeof none);
}

bool IsNone(const float* word) {
  s32 value;
  memcpy(&value, word, sizeof value);
  return value == INT_MAX;
}

// Whole 1/1024 s of the seconds, as the clock counts them.
float FloorTicks(float seconds) { return std::floor(seconds * 1024.0f) / 1024.0f; }

}  // namespace

void ZIKTarget::Reset() { *this = ZIKTarget{}; }

void ZIKTarget::Set(const ZMat3* mat, const ZVec3* dir, s32 user) {
  SetTarget(mat, dir);
  userData = user;
}

void ZIKTarget::SetTarget(const ZMat3* mat, const ZVec3* dir) {
  if (mat) {
    matrix = *mat;
  } else {
    // Just the first word is overwritten; the other words keep their old values and mean nothing
    // while the mark stands.
    MarkNone(&matrix.r[0].x);
  }
  if (dir) {
    direction = *dir;
  } else {
    MarkNone(&direction.x);
  }
}

// Tests the sign bit and not "less than zero", because -0.0f must count as blending out.
bool ZIKTarget::IsBlendingOut() const { return std::signbit(blendStart); }

float ZIKTarget::GetBlendStartAbs() const { return std::fabs(blendStart); }

float ZIKTarget::GetBlendWeight() const {
  const float elapsed = EngineSeconds() - GetBlendStartAbs();
  if (IsBlendingOut()) {
    if (elapsed > blendTime || blendTime == 0.0f) return 0.0f;
    return 1.0f - elapsed / blendTime;
  }
  return elapsed < blendTime ? elapsed / blendTime : 1.0f;
}

void ZIKTarget::StartBlend(float seconds, bool out) {
  const float weight = GetBlendWeight();
  const float now = EngineSeconds();
  blendTime = seconds;
  if (out) userData = 0;
  if (weight == 1.0f) {
    blendStart = out ? -now : now;
  } else if (out) {
    // The start is moved back so that the new blend time gives the present weight. At weight 0.25
    // over 2 seconds a blend out starts 1.5 seconds ago, 1 - 1.5/2 = 0.25; a blend in starts 0.5
    // seconds ago.
    blendStart = -(now - FloorTicks((1.0f - weight) * seconds));
  } else {
    blendStart = now - FloorTicks(weight * seconds);
  }
  // A blend out that starts at time 0 still reads as one.
  if (out && blendStart == 0.0f) blendStart = -0.0f;
}

bool ZIKTarget::FireOne(ZIKLNKOBJ* owner) {
  ZIKTargetCallback call = callback;
  if (!call) return false;
  callback = nullptr;
  if (owner) (owner->*call)();
  return true;
}

void ZIKTarget::FireCallbacks(ZIKLNKOBJ* owner) {
  while (FireOne(owner)) {
  }
}

void ZIKTarget::Update(ZIKLNKOBJ* owner) {
  const float weight = GetBlendWeight();
  if (weight > 0.0f && weight < 1.0f) return;
  if (IsBlendingOut()) {
    if (weight != 0.0f) return;
    active = 0;
  } else if (weight != 1.0f) {
    return;
  }
  FireOne(owner);
}

void ZIKTarget::Start(ZIKLNKOBJ* owner, float seconds, ZIKTargetCallback newCallback) {
  if (FireOne(owner)) FireCallbacks(owner);
  callback = newCallback;
  if (seconds == 0.0f) {
    // A blend time of 0 weighs 0 at once, so the Update that follows deactivates the target and
    // calls the new callback.
    StartBlend(0.0f, true);
    Update(owner);
  } else if (!IsBlendingOut()) {
    // A blend out that already runs keeps its own pace; the seconds are ignored and the new
    // callback waits for its end.
    StartBlend(seconds, true);
  }
}

const ZMat3* ZIKTarget::GetMatrix() const { return IsNone(&matrix.r[0].x) ? nullptr : &matrix; }

const ZVec3* ZIKTarget::GetDirection() const { return IsNone(&direction.x) ? nullptr : &direction; }

bool ZIKTarget::CopyDirection(ZVec3* out) const {
  const ZVec3* dir = GetDirection();
  if (!dir) return false;
  *out = *dir;
  return true;
}

bool ZIKTarget::SetActive(bool on) {
  const bool old = active != 0;
  active = on ? 1 : 0;
  return old;
}

void ZIKTarget::Save(ZSaveGame* writer, ZIKLNKOBJ* owner) const {
  writer->WriteBools(active != 0);
  writer->Write(matrix);
  writer->Write(direction);
  writer->Write(blendTime);
  writer->Write(blendStart);
  writer->Write(userData);
  // Id 0 stands for no callback, and is also written when there is no owner to number it.
  writer->Write(s32(callback && owner ? owner->TargetCallbackToId(callback) : 0));
}

bool ZIKTarget::Load(ZLoadGame* reader, ZIKLNKOBJ* owner) {
  bool on = false;
  s32 id = 0;
  reader->ReadBools(&on);
  reader->Read(&matrix);
  reader->Read(&direction);
  reader->Read(&blendTime);
  reader->Read(&blendStart);
  reader->Read(&userData);
  reader->Read(&id);
  active = on ? 1 : 0;
  callback = owner ? owner->IdToTargetCallback(id) : nullptr;
  return !reader->HasFailed();
}
