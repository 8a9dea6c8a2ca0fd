/*
 * Runs a single punch from request to release. TryEnter decides whether one may start, and Enter
 * fixes the target, the animation, the damage and the two times that pace the rest. Until the
 * blend time ChooseMotion and Move bring the hero to its stand facing the target, PostMove lands
 * the blow once the hit time has come, and GetAnim ends the action when the frames run out. The
 * target is held as a reference and resolved again at each use, so a target that no longer
 * resolves just leaves the punch without one.
 */
#include "LWBackground/zlwheromovementclosecombat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LWBackground/entitytracker.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zanimfile.h"

namespace {

// The order is that of the indexes Enter uses. Saved games store the index as well, so reordering
// the names changes what a loaded punch plays.
constexpr const char* AnimNames[ZLWHeroMovementCloseCombat::AnimCount] = {
    "CC_Punch_Head_01",       "CC_Punch_Stomach_01",       "CC_Combo_Head_01",
    "CC_Punch_Head_Rifle_01", "CC_Punch_Stomach_Rifle_01", "CC_Combo_Head_01",
};

ZVec3 Horizontal(ZVec3 v) {
  v.y = 0.0f;
  return v;
}

bool IsWrench(ZItem* item) {
  ZItemTemplate* itemTemplate = item ? item->GetTemplate() : nullptr;
  const char* name = itemTemplate ? itemTemplate->GetName() : nullptr;
  return name && std::strcmp(name, ZLWHeroMovementCloseCombat::WrenchName) == 0;
}

// The seconds of the entry's frames; 0 without an animation.
float FrameSeconds(const ZMovementAnim& entry, float frames) {
  const float rate = ZLWHeroMovement::AnimFrameRate(entry);
  return rate > 0.0f ? frames / rate : 0.0f;
}

}  // namespace

void ZLWHeroMovementCloseCombat::FindAnims() {
  ZLWHeroMovement::FindAnims();
  for (int i = 0; i < AnimCount; i++) LookUp(&m_anims[i], AnimNames[i]);
}

// Decides whether the fire button shoots or punches. Empty hands, the wrench and a weapon with
// neither loaded nor spare ammunition answer false; a held item that is no weapon answers true and
// so keeps the fire button from punching.
bool ZLWHeroMovementCloseCombat::HoldsFirearm() {
  ZLWHERO* hero = Hero();
  ZItem* item = hero ? hero->GetFirstHandItem() : nullptr;
  if (!item || IsWrench(item)) return false;
  auto* weapon = dynamic_cast<ZItemWeapon*>(item);
  return !weapon || weapon->GetAmmoLeft() > 0 || hero->GetAmmoCount(weapon) > 0;
}

bool ZLWHeroMovementCloseCombat::TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) {
  ZLWHERO* hero = Hero();
  if (!hero) return false;
  // Asked ahead of the busy test, so a cancel is answered with false even while a punch runs.
  if (hero->TakePunchCancel()) return false;
  if (IsActionBusy()) return true;
  const u32 flags = ControlFlags();
  if (flags & ZLWHERO::FlagPrecisionAim) return false;
  // A running hand action is an action too: the pause counts from its end.
  if (hero->GetHandActionType() != 0) {
    NoteAction();
    m_acted = true;
    return false;
  }
  const bool requested = hero->IsCloseCombatRequest() || (hero->IsFirePressed() && !HoldsFirearm());
  if (!requested || (flags & FlagsNoPunch)) return false;
  // Enter, Leave and a running hand action all stamp the last action. Before the first of them the
  // stamp means nothing, so m_acted lets the first punch through without a wait.
  return !m_acted || ZTimeToSeconds(ZTimeSub(EngineNow(), m_lastAction)) >= Pause;
}

void ZLWHeroMovementCloseCombat::ChooseTarget(const ZVec3& heroPos) {
  m_target = 0;
  ZLWGameData* data = ZLWGameData::Get();
  EntityTracker* tracker = data ? data->entityTracker : nullptr;
  if (!tracker) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: ZLWHeroMovementCloseCombat::GotControl -> can't get m_pEntityTracker");
    return;
  }
  int iterator = -1;
  // The loop runs through all the candidates and each one that passes replaces the one before, so
  // the last in the tracker's order becomes the target. Distance is measured flat, so a difference
  // in height does not count against a character here.
  while (ZLNKOBJ* character = tracker->FindNear(heroPos, Reach, &iterator)) {
    auto* living = dynamic_cast<ZCTRLIKLNKOBJ*>(character);
    if (character == GetOwner() || !living || living->IsDead()) continue;
    ZMat3 mat;
    ZVec3 pos;
    character->GetWorldMatPos(&mat, &pos);
    if (!(Horizontal(pos - heroPos).Length() < Reach)) continue;
    m_target = ZGEOM::RefOf(character);
    m_targetPos = pos;
  }
}

void ZLWHeroMovementCloseCombat::Enter() {
  ZLWHERO* hero = Hero();
  if (!hero) return;
  // Set by Load for a punch saved while running. Starting afresh here would replace the loaded
  // times, target and damage and play the punch from its beginning.
  if (m_resumed) {
    m_resumed = false;
    return;
  }
  hero->CancelHandAction();
  BeginAction(false);
  NoteAction();
  m_acted = true;
  m_hitDone = false;
  ZItem* held = hero->GetFirstHandItem();
  const bool rifle = dynamic_cast<ZItemWeapon*>(held) && hero->GetFirstHandItemHands() == IH_TWOHANDED;
  m_damage = IsWrench(held) ? WrenchDamage : Damage;
  const u32 flags = ControlFlags();
  m_stance = (flags & ZLWHERO::FlagWalkModifier) && !(flags & FlagAirborne) ? StanceSneaking : StanceStanding;
  m_playing = &m_anims[rifle ? HeadPunchRifle : HeadPunch];
  const ZTime now = EngineNow();
  // Frames become clock times: at 25 frames a second, frame 10 falls 0.4 seconds from now. A
  // missing animation gives 0 seconds, so both times are then now.
  m_blendEnd = ZTimeAddSeconds(now, FrameSeconds(*m_playing, BlendFrame));
  m_hitTime = ZTimeAddSeconds(now, FrameSeconds(*m_playing, HitFrame));

  ZMat3 mat;
  ZVec3 pos;
  hero->GetPlacement(&mat, &pos);
  ChooseTarget(pos);
  if (m_playing->header) hero->PlayAnim(m_playing->header, LNKANIM_STARTNOW | NotifyAtEnd, 0.0f, -1.0f, 1.0f);
  hero->SetControlFlags(hero->GetControlFlags() | FlagCloseCombat);
  // Without a target these defaults stand, and the hero punches on the spot in its present
  // direction.
  m_closingPoint = pos;
  m_facing = mat;
  ZGEOM* target = ZGEOM::GeomOf(m_target);
  if (!target) return;
  m_direction = Horizontal(m_targetPos - pos);
  const float distance = m_direction.NormalizeUnlessZero();
  // Standing exactly on the target gives no direction, so the hero's own facing serves instead.
  if (distance == 0.0f) m_direction = Horizontal(-mat.r[0]);
  m_direction.NormalizeUnlessZero();
  // A hero already between the two bounds keeps its distance; one too near or too far is moved to
  // the closer bound. The closing point keeps the hero's own height.
  const float stand = std::clamp(distance, NearestStand, FarthestStand);
  m_closingPoint = m_targetPos - m_direction * stand;
  m_closingPoint.y = pos.y;
  // The hero faces along -r0.
  m_facing.r[0] = -m_direction;
  UprightAround(&m_facing);
  hero->SendMessage(target, LevelObjects::Message("CloseCombatAttackBegin"), uword(m_stance));
}

void ZLWHeroMovementCloseCombat::ChooseMotion(const ZMat3&, const ZVec3& pos, ZVec3* velocity,
                                              ZVec3* rotation) {
  *velocity = {};
  *rotation = {};
  if (!ZGEOM::GeomOf(m_target)) return;
  // The remaining way is spread over the remaining time and worked out anew on each call, so a
  // step shortened by a collision is made up later. The floor of one frame keeps the divisor from
  // turning negative after the blend time, which would drive the hero away from the point.
  const float left = std::max(ZTimeToSeconds(ZTimeSub(m_blendEnd, EngineNow())), GetFrameTime());
  const float ticks = left * TicksPerSecond;
  if (ticks > 0.0f) *velocity = Horizontal(m_closingPoint - pos) * (1.0f / ticks);
}

bool ZLWHeroMovementCloseCombat::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                      ZVec3* velocity) {
  Integrate(mat, pos, newMat, newPos, velocity);
  if (ZGEOM::GeomOf(m_target)) {
    const float left = std::max(ZTimeToSeconds(ZTimeSub(m_blendEnd, EngineNow())), GetFrameTime());
    // The share grows as time runs out, which makes the turn even: with four equal frames left it
    // is 1/4, 1/3, 1/2 and then 1, each a quarter of the whole turn.
    const float share = left > 0.0f ? std::min(1.0f, GetFrameTime() / left) : 1.0f;
    Mat3Interpolate(*newMat, mat, m_facing, share);
  }
  return Collide(mat, pos, *newMat, newPos, *velocity);
}

void ZLWHeroMovementCloseCombat::PostMove() {
  if (!IsActionBusy() || m_hitDone || ZTimeSub(EngineNow(), m_hitTime) < 0) return;
  // Set before the blow and whatever its outcome, so a punch that misses is spent and not tried
  // again on the next frame.
  m_hitDone = true;
  Strike();
}

void ZLWHeroMovementCloseCombat::Strike() {
  ZGEOM* target = ZGEOM::GeomOf(m_target);
  ZLWHERO* hero = Hero();
  if (!target || !hero) return;
  auto* actor = dynamic_cast<ZLWActor*>(target);
  if (!actor && !dynamic_cast<ZLWHERO*>(target)) {
    Z_FAIL("a punch target is a game actor or a hero");
    return;
  }
  ZMat3 heroMat, mat;
  ZVec3 heroPos, pos;
  hero->GetPlacement(&heroMat, &heroPos);
  target->GetWorldMatPos(&mat, &pos);
  // Reach is tested again with the present positions, because the target may have moved away since
  // Enter chose it; then no damage is sent.
  if (!(Horizontal(pos - heroPos).Length() < Reach)) return;
  // An actor turned away from the blow turns round to take it.
  if (actor && Vec3Dot(-mat.r[0], m_direction) > 0.0f) {
    // Reversing two axes makes a half turn about the third. Reversing only one would mirror the
    // matrix.
    mat.r[0] = -mat.r[0];
    mat.r[2] = -mat.r[2];
    actor->PlaceAt(mat, pos);
  }
  DamageInfo damage;
  damage.rOwner = ZGEOM::RefOf(hero);
  damage.bUseHitZones = 0;
  damage.iKind = PunchKind;
  damage.iSource = 0;
  damage.vPosition = m_targetPos + ZVec3{0.0f, HitRaise, 0.0f};
  damage.vDirection = m_direction;
  damage.fAmount = m_damage;
  ZMsgRecord<DamageInfo> record(&damage);
  hero->SendMessage(target, LevelObjects::Message("DamageInfo"), record.Data());
}

// The phase comes from the time since the action began, not from adding up steps: with a span of
// 40 frames at 25 a second, 0.8 seconds gives 20 frames and a phase of 0.5. An entry without an
// animation ends the action at once and leaves the header unwritten.
float ZLWHeroMovementCloseCombat::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&,
                                          const ZMat3&, const ZVec3&) {
  if (!m_playing || !m_playing->header) {
    EndAction();
    return m_phase;
  }
  *header = m_playing->header;
  const float span = AnimFrameSpan(*m_playing);
  const float frames = ActionFrames(*m_playing);
  if (span <= 0.0f || frames >= span) {
    EndAction();
    m_phase = 1.0f;
    return m_phase;
  }
  m_phase = frames / span;
  return m_phase;
}

// Never refuses, forced or not, so a punch can be broken off at any moment, unlike the actions
// that go through ReleaseAction.
bool ZLWHeroMovementCloseCombat::Leave(bool) {
  ZPlayer* owner = GetOwner();
  owner->StopAnims(false);
  owner->SetControlFlags(owner->GetControlFlags() & ~FlagCloseCombat);
  // The pause runs from the end of the punch. This must come before the two fields are cleared,
  // and testing them keeps a repeated Leave from pushing the pause back.
  if (IsActionBusy() || m_playing) NoteAction();
  EndAction();
  m_playing = nullptr;
  return true;
}

// Saved games ----------------------------------------------------------------------------------------

bool ZLWHeroMovementCloseCombat::Save(ZSaveGame* writer) {
  if (!ZLWHeroMovement::Save(writer)) return false;
  SaveAction(writer);
  // The pointer into m_anims is stored as an index, with -1 for none. Load reads the fields in
  // exactly this order and these sizes, so the two must change together.
  const s32 playing = m_playing ? s32(m_playing - m_anims) : -1;
  ZLWHERO* hero = Hero();
  writer->Write(playing)->Write(m_damage)->Write(m_stance)->Write(m_blendEnd)->Write(m_hitTime);
  writer->Write(u8(m_hitDone ? 1 : 0))->Write(m_target)->Write(m_targetPos)->Write(m_direction);
  writer->Write(m_closingPoint)->Write(m_facing)->Write(m_lastAction)->Write(u8(m_acted ? 1 : 0));
  writer->Write(u8(hero && hero->IsPunchCancelSet() ? 1 : 0));
  return !writer->HasFailed();
}

bool ZLWHeroMovementCloseCombat::Load(ZLoadGame* reader) {
  if (!ZLWHeroMovement::Load(reader) || !LoadAction(reader)) return false;
  s32 playing = -1;
  u8 hitDone = 0, acted = 0, latch = 0;
  reader->ReadRecord(&playing, &m_damage, &m_stance, &m_blendEnd, &m_hitTime, &hitDone, &m_target);
  for (ZVec3* point : {&m_targetPos, &m_direction, &m_closingPoint}) reader->Read(point);
  reader->Read(&m_facing);
  reader->ReadRecord(&m_lastAction, &acted, &latch);
  // A punch names one of the entries; anything else, or a flag that is no flag, is damage.
  if (reader->HasFailed() || playing < -1 || playing >= AnimCount || hitDone > 1 || acted > 1 || latch > 1 ||
      !std::isfinite(m_damage))
    return false;
  m_playing = playing < 0 ? nullptr : &m_anims[playing];
  m_hitDone = hitDone == 1;
  m_acted = acted == 1;
  // Makes the next Enter keep the loaded punch instead of beginning another.
  m_resumed = IsActionBusy();
  if (ZLWHERO* hero = Hero()) hero->SetPunchCancel(latch == 1);
  return true;
}
