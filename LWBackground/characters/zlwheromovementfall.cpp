/*
 * Carries the hero through a drop: measures how fast the body sinks, notes the highest point, and
 * settles damage or splash at the ground. TryEnter sets m_inAir and the peak, then Enter locks
 * turning and starts the clock. GetAnim does more than pick a frame: it spots the touchdown, and
 * it clears m_busy once the landing animation has run out. Until then Leave refuses to let go
 * unless cancelled.
 */
#include "LWBackground/zlwheromovementfall.h"

#include <algorithm>

#include "LWBackground/zlwhero.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zanimfile.h"

namespace {

float FrameRate(const ZMovementAnim& entry) {
  const s32 rate = entry.header ? entry.header->FramesPerSecond() : 0;
  return rate > 0 ? float(rate) : ZLWHeroMovementFall::DefaultFrameRate;
}

// At least 1, since GetAnim divides by it even when no animation was found.
float FrameCount(const ZMovementAnim& entry) {
  const s32 frames = entry.header ? entry.header->LastFrame() - entry.header->FirstFrame() : 0;
  return frames > 0 ? float(frames) : 1.0f;
}

}  // namespace

void ZLWHeroMovementFall::FindAnims() {
  ZLWHeroMovement::FindAnims();
  LookUp(&m_fall, "Fall");
  LookUp(&m_land, "Land_Soft");
}

// With 100 maximum health a drop of 500 is 200 past the limit and costs 100 * 0.25 * 200 * 0.01 =
// 50; a drop of 700 costs all 100.
float ZLWHeroMovementFall::FallDamage(float maxHealth, float drop) {
  return maxHealth * DamageShare * std::max(0.0f, drop - SafeDrop) * 0.01f;
}

// Takes the more downward of the carried speed and the one measured since the last call: 4 units
// lost in 0.04 s count as -100 a second. On the first call, with no time passed, or after a gap of
// over half a second, only the carried speed counts.
float ZLWHeroMovementFall::VerticalSpeed(const ZVec3& pos, const ZVec3& velocity) {
  const ZTime now = EngineNow();
  float speed = velocity.y * TicksPerSecond;
  const float since = ZTimeToSeconds(ZTimeSub(now, m_pollTime));
  if (m_polled && since > 0.0f && since <= StalePoll) speed = std::min(speed, (pos.y - m_pollHeight) / since);
  m_polled = true;
  m_pollHeight = pos.y;
  m_pollTime = now;
  return speed;
}

bool ZLWHeroMovementFall::TryEnter(const ZMat3&, const ZVec3& pos, const ZVec3& velocity) {
  // Measured ahead of the busy check, so each call renews the height sample.
  const float speed = VerticalSpeed(pos, velocity);
  if (m_busy) return true;
  if (IsNearGround(pos) || speed >= FallingSpeed) {
    m_inAir = false;
    return false;
  }
  if (!m_inAir) {
    m_inAir = true;
    m_highest = pos.y;
  } else {
    m_highest = std::max(m_highest, pos.y);
  }
  return true;
}

void ZLWHeroMovementFall::Enter() {
  ZMat3 mat;
  ZVec3 pos{};
  GetOwner()->GetPlacement(&mat, &pos);
  m_carried = GroundVelocity(mat, pos);
  m_carried.y = 0.0f;
  SetNoTurning(true);
  m_busy = true;
  m_landing = false;
  m_landingSoundDone = false;
  m_fallStart = EngineNow();
}

bool ZLWHeroMovementFall::Leave(bool cancel) {
  // A cancel leaves m_inAir and m_highest as they are, so a drop that goes on is still measured
  // from its peak.
  if (cancel) m_busy = false;
  if (!m_busy) SetNoTurning(false);
  return !m_busy;
}

void ZLWHeroMovementFall::ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation) {
  *velocity = CarriedVelocity(mat, pos, m_carried);
  *rotation = {};
}

bool ZLWHeroMovementFall::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                               ZVec3* velocity) {
  return ZMovement::Move(mat, pos, newMat, newPos, velocity);
}

void ZLWHeroMovementFall::Touchdown(const ZVec3& pos) {
  // Clearing m_inAir keeps GetAnim from calling this twice in one fall. Both flags are set before
  // the early returns, so the landing animation plays whatever follows.
  m_inAir = false;
  m_landing = true;
  m_landingTime = EngineNow();
  ZLWHERO* hero = Hero();
  if (!hero) return;
  const float drop = m_highest - pos.y;
  if (!hero->IsGroundWater()) {
    const float damage = FallDamage(hero->GetMaxHealth(), drop);
    if (!(damage > 0.0f)) return;
    DamageInfo record;
    record.rOwner = ZGEOM::RefOf(hero);
    record.iKind = DAMAGE_FALL;
    ZMat3 mat;
    hero->GetWorldMatPos(&mat, &record.vPosition);
    record.vDirection = {0.0f, -1.0f, 0.0f};
    record.fAmount = damage;
    ZMsgRecord<DamageInfo> scope(&record);
    hero->OnDamageInfo(scope.Data());
    return;
  }
  if (!EngineSoundModule()) return;
  PlayWaterSound(drop);
  hero->SpawnWaterSplash();
}

// A drop of 200 gives 200 * 0.2 + 10 = 50, a volume factor of 0.5; the cap of 90 is reached at
// 400. The caller has already checked that the sound module exists.
void ZLWHeroMovementFall::PlayWaterSound(float drop) {
  ZSoundDllBase* module = EngineSoundModule();
  const u32 sound = module->GetMaterialMapping(module->FindMaterial("Body"), module->FindMaterial("Water"));
  const u32 id = sound ? module->CreatePositionalSoundObject(GetOwner(), sound, nullptr, {}) : 0;
  if (ZSoundObject* record = id ? module->GetSoundObject(id) : nullptr)
    record->volumeFactor = std::min(MaxVolume, drop * VolumePerUnit + WaterVolumeBase) / 100.0f;
}

float ZLWHeroMovementFall::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&, const ZMat3&,
                                   const ZVec3& newPos) {
  if (m_inAir && IsNearGround(newPos)) Touchdown(newPos);
  const ZTime now = EngineNow();
  if (m_inAir) {
    m_highest = std::max(m_highest, newPos.y);
    const float frame =
        std::min(FrameRate(m_fall) * ZTimeToSeconds(ZTimeSub(now, m_fallStart)), FrameCount(m_fall));
    if (m_fall.header) *header = m_fall.header;
    m_phase = frame / FrameCount(m_fall);
    return m_phase;
  }
  if (!m_landing) return 0.0f;
  if (!m_landingSoundDone) {
    m_landingSoundDone = true;
    ZLWHERO* hero = Hero();
    if (hero && EngineSoundModule())
      hero->PlayLandingFootsteps(std::min(MaxVolume, (m_highest - newPos.y) * VolumePerUnit),
                                 SecondFootDelay);
    for (int i = 0; i < 3; i++) GetOwner()->EmitBoneParticles(ZTimeToSeconds(now));
  }
  const float frame = FrameRate(m_land) * ZTimeToSeconds(ZTimeSub(now, m_landingTime));
  // The landing runs on its own clock from the touchdown; going past its last frame is what lets
  // Leave succeed.
  if (frame > FrameCount(m_land)) m_busy = false;
  if (m_land.header) *header = m_land.header;
  m_phase = std::min(frame / FrameCount(m_land), 1.0f);
  return m_phase;
}
