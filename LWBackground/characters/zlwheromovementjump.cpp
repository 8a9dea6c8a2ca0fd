/*
 * Runs a jump from the button to the last landing frame, on a clock started in Enter. ChooseMotion
 * waits out a short wind-up and then gives the lift once; Move wears the kept velocity down on
 * obstacles and detects the ground; GetAnim turns elapsed time into a frame and clears m_busy at
 * the end. Leave lets go only after that, or on a cancel.
 */
#include "LWBackground/zlwheromovementjump.h"

#include <algorithm>

#include "LWBackground/zlwhero.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zanimfile.h"

namespace {

constexpr u32 MoveBits = ZMovement::ControlWalk | ZMovement::ControlRun;
constexpr u32 WaterBits = ZLWHeroMovement::FlagWading | ZLWHeroMovement::FlagSwimming;

float FrameRate(const ZMovementAnim* entry) {
  const s32 rate = entry && entry->header ? entry->header->FramesPerSecond() : 0;
  return rate > 0 ? float(rate) : 1.0f / ZLWHeroMovementJump::FrameSeconds;
}

}  // namespace

void ZLWHeroMovementJump::FindAnims() {
  ZLWHeroMovement::FindAnims();
  LookUp(&m_jump, "Jump");
  LookUp(&m_leap, "Leap_Forward");
}

bool ZLWHeroMovementJump::TryEnter(const ZMat3&, const ZVec3& pos, const ZVec3&) {
  if (m_busy) return true;
  const u32 flags = ControlFlags();
  if (!(flags & FlagJump) || (flags & WaterBits) || !IsNearGround(pos)) return false;
  m_takeOffHeight = pos.y;
  return true;
}

void ZLWHeroMovementJump::Enter() {
  ZMat3 mat;
  ZVec3 pos{};
  GetOwner()->GetPlacement(&mat, &pos);
  m_jumpVelocity = GroundVelocity(mat, pos);
  SetNoTurning(true);
  m_busy = true;
  m_takeOffPending = true;
  m_landing = false;
  m_takeOffTime = EngineNow();
  m_chosen = (ControlFlags() & MoveBits) ? &m_leap : &m_jump;
  for (int i = 0; i < 2; i++) GetOwner()->EmitBoneParticles(EngineSeconds());
}

bool ZLWHeroMovementJump::Leave(bool cancel) {
  if (cancel) m_busy = false;
  m_releaseTime = EngineNow();
  // The airborne bit and the turning lock last as long as the jump, so a refused request leaves
  // both in place.
  if (!m_busy) {
    GetOwner()->SetControlFlags(ControlFlags() & ~FlagAirborne);
    SetNoTurning(false);
  }
  return !m_busy;
}

void ZLWHeroMovementJump::ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation) {
  *velocity = CarriedVelocity(mat, pos, m_jumpVelocity * JumpScale);
  *rotation = {};
  // The wind-up is 2 * 0.04 = 0.08 s, about 81 ticks; until it is over only the carried motion is
  // returned.
  if (!m_takeOffPending ||
      ZTimeSub(EngineNow(), m_takeOffTime) <= ZTimeSecondsToTicks(TakeOffFrames * FrameSeconds))
    return;
  // Cleared so that the lift is given a single time. A desired vertical speed of 4 yields 11, one
  // of -3 yields 18, and anything above 15 yields 0.
  m_takeOffPending = false;
  // The lift replaces whatever vertical speed the hero carried.
  velocity->y = std::max(0.0f, LiftPerTick - GetOwner()->GetDesiredVelocityRef()->y);
  GetOwner()->SetControlFlags(ControlFlags() | FlagAirborne);
}

bool ZLWHeroMovementJump::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                               ZVec3* velocity) {
  Integrate(mat, pos, newMat, newPos, velocity);
  const ZVec3 wanted = *newPos - pos;
  const bool result = Collide(mat, pos, *newMat, newPos, *velocity);
  const ZVec3 actual = *newPos - pos;
  // A blocked jump loses the blocked part of its speed.
  for (int axis = 0; axis < 3; axis++) {
    // An axis with no wanted motion has no ratio to form. Where 10 was wanted and 4 came of it,
    // the kept speed falls to 0.4 of itself; being pushed backwards clears it. The other axes keep
    // theirs.
    if (wanted[axis] == 0.0f) continue;
    const float ratio = actual[axis] / wanted[axis];
    if (ratio < 0.0f)
      m_jumpVelocity[axis] = 0.0f;
    else if (ratio < 1.0f)
      m_jumpVelocity[axis] *= ratio;
  }
  // During the wind-up the hero still stands on the ground, which would pass for a landing. The
  // 205 ticks below cover the first moments after the lift for the same reason.
  if (m_landing || m_takeOffPending) return result;
  if (IsNearGround(*newPos) && ZTimeSub(EngineNow(), m_takeOffTime) >= EarliestLanding) Land();
  return result;
}

void ZLWHeroMovementJump::Land() {
  m_landing = true;
  m_landingTime = EngineNow();
  for (int i = 0; i < 3; i++) GetOwner()->EmitBoneParticles(EngineSeconds());
  ZLWHERO* hero = Hero();
  if (!hero) return;
  if (EngineSoundModule()) hero->PlayLandingFootsteps(-1.0f, SecondFootDelay);
  hero->SpawnWaterSplash();
}

float ZLWHeroMovementJump::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&, const ZMat3&,
                                   const ZVec3& newPos) {
  const float rate = FrameRate(m_chosen);
  float frame = 0.0f;
  // At 25 frames a second the hold at 27 is reached after 1.08 s. A landing goes on from 27 even
  // if the jump was shorter, and its three frames then take 0.12 s.
  if (!m_landing) {
    frame = std::min(rate * ZTimeToSeconds(ZTimeSub(EngineNow(), m_takeOffTime)), AirborneFrame);
  } else {
    frame = rate * ZTimeToSeconds(ZTimeSub(EngineNow(), m_landingTime)) + AirborneFrame;
    if (frame > LastFrame) {
      frame = LastFrame;
      m_busy = false;
    }
  }
  // Far below the take-off the fall takes over.
  if (newPos.y < m_takeOffHeight - FallOver) m_busy = false;
  // Checked after the m_busy updates, so a jump without an animation still ends.
  if (!m_chosen->header) return 0.0f;
  *header = m_chosen->header;
  const s32 frames = m_chosen->header->LastFrame() - m_chosen->header->FirstFrame();
  m_phase = frames > 0 ? frame / float(frames) : 0.0f;
  return m_phase;
}
