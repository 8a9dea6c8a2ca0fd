#include "LWBackground/ccthrow.h"

#include "LWBackground/zlwactor.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"

namespace {

constexpr const char* StartedMessage = "ActionStarted";
constexpr const char* DoneMessage = "ActionDone";

}  // namespace

CCThrow::CCThrow(s32 type, ZLWActor* thrower, const ZAnimRecord* throwAnim)
    : CCAction(type, thrower), m_anim(throwAnim) {
  for (const char* name : {StartedMessage, DoneMessage}) EngineMessageId(name);
}

ZVec3 CCThrow::BallisticVelocity(const ZVec3& d) {
  const float t = d.Length() * SecondsPerUnit;
  // A target at the origin gives no flight to divide by.
  if (!(t >= MathTooSmall)) return {};
  ZVec3 v = d;
  v.y += HalfGravity * t * t;
  v = v * (1.0f / t);
  const float speed = v.Length();
  if (speed > MaxSpeed) v = v * (MaxSpeed / speed);
  return v;
}

bool CCThrow::Start() {
  m_released = false;
  m_releaseTime = EngineSeconds();
  m_targetPoint = DefaultTarget;
  m_actor->GetLinkTargetPoint(&m_targetPoint);
  m_targetPoint.x += Scatter - 2.0f * Scatter * EngineRandomUnit();
  m_targetPoint.z += Scatter - 2.0f * Scatter * EngineRandomUnit();
  if (!PlayOnce(m_anim)) return false;
  m_releaseTime = EngineSeconds() + FramesToSeconds(m_anim, ReleaseFrames);
  m_running = true;
  Tell(m_actor, StartedMessage, 0);
  return true;
}

bool CCThrow::Update(uword) {
  if (m_released || EngineSeconds() < m_releaseTime) return true;
  m_released = true;
  ZItemWeapon* weapon = ThrownWeapon();
  if (!weapon) return false;
  Release(weapon);
  return true;
}

ZItemWeapon* CCThrow::ThrownWeapon() {
  return GetType() == ZLWActor::HandActionThrowSecond ? m_actor->GetSecondHandWeapon()
                                                      : m_actor->GetFirstHandWeapon();
}

void CCThrow::Release(ZItemWeapon* weapon) {
  ZMat3 mat;
  ZVec3 pos{};
  m_actor->GetTransform(&mat, &pos);
  const ZVec3 origin = pos + mat.LocalToParent(ReleasePoint);
  weapon->SetMuzzlePositionOverride(origin);
  // The launch flies from the origin to the aim point in one second: the aim is origin + velocity.
  weapon->SetAimTarget(origin + BallisticVelocity(m_targetPoint - origin));
  const u32 ref = ZGEOM::RefOf(weapon);
  // The thrower pulls the trigger itself: a weapon made loaded and chambered starts with it
  // released, and would click empty instead of letting the round go.
  weapon->SetTriggerHeld(true);
  weapon->SetState(IS_ACTIVATE, nullptr);
  if (!ZGEOM::RefAlive(ref)) return;
  weapon->SetState(IS_NORMAL, nullptr);
  if (!ZGEOM::RefAlive(ref)) return;
  // The round thrown came from the thrower's stock.
  if (ZItemAmmo* ammo = m_actor->GetAmmo(weapon)) delete ammo;
}

bool CCThrow::Callback(uword) { return false; }

void CCThrow::End(uword) {
  if (!m_running) return;
  m_running = false;
  Tell(m_actor, DoneMessage, 0);
}

void CCThrow::Save(ZSaveGame* writer) {
  writer->Write(ZGEOM::RefOf(m_actor))->Write(ZLNKOBJ::AnimToId(m_anim));
  writer->Write(m_releaseTime)->Write(u8(m_released ? 1 : 0))->Write(m_targetPoint);
}

void CCThrow::Load(ZLoadGame* reader) {
  // The thrower is the character loading the action.
  u32 thrower = 0;
  s32 anim = 0;
  u8 released = 0;
  reader->ReadRecord(&thrower, &anim, &m_releaseTime, &released);
  reader->Read(&m_targetPoint);
  m_anim = ZLNKOBJ::AnimFromId(anim);
  m_released = released != 0;
  m_running = true;
}
