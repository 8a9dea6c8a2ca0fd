/*
 * Supplies the hero's own hand actions and picks the animations for aiming and stance.
 * FindHandAnims fills m_heroAnims by index, CreateHandAction passes records from it into a new
 * action, and Start then plays one, begins the stepped throw or does its work at once. An effect
 * that belongs to a moment of the animation sits in Callback, and an item kept from Start as a
 * GeomRef is looked up again there. An action that finishes within Start returns false. GetAimAnim
 * and GetUpperBodyAnim read the same table, so its order matters to both halves of the code.
 */
#include "LWBackground/zlwherohandactions.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/zaimsource.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zplayerhud.h"
#include "LWBackground/zrunninglevel.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/ziktarget.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

// The whole animation plays.
constexpr float WholeAnim = -1.0f;
// Used for a picked-up plain item before it is attached to the hero, and for an item meant for the
// back when the back is already taken.
constexpr s32 StateCarried = IS_HIDE;
constexpr s32 StatePlaced = IS_ACTIVATE;
// Hold kinds (weapon template types) the rifle gestures go with.
constexpr s32 FirstRifleKind = 2, LastRifleKind = 7;
// The throw's obstacle line.
constexpr uword LineClassMask = 1;
constexpr uword LineSurfaces = uword(-1);
constexpr float Degrees = 3.14159265f / 180.0f;

// The hero faces along -r0 of its world matrix.
ZVec3 FacingOf(ZGEOM* geom) {
  // The result has unit length, so its dot product with another unit vector is the cosine of the
  // angle between them, which CLWHeroStrike::Callback relies on. A zero row stays zero.
  ZMat3 mat;
  ZVec3 pos{};
  geom->GetWorldMatPos(&mat, &pos);
  ZVec3 facing = -mat.r[0];
  facing.NormalizeUnlessZero();
  return facing;
}

// Released from any owner and deleted.
void DeleteItem(ZItem* item) {
  // The ref is taken while the pointer is still good: letting go of the owner may end the item,
  // and then the node must not be touched.
  const u32 ref = ZGEOM::RefOf(item);
  item->AttachToOwner(0, nullptr, true);
  if (ZGEOM::RefAlive(ref)) item->GetNode()->Delete();
}

}  // namespace

// The base --------------------------------------------------------------------------------------------

CLWHeroHandAction::CLWHeroHandAction(s32 type, ZLWHERO* hero)
    : ZHandItemAction(type, hero, hero->GetFirstHand()), m_hero(hero) {}

// The range test needs Throw to SewerClimb to stay one unbroken run of hero types. A type added
// outside it must be named here as well, or ZLWHERO::IsHandActionType will not accept it.
bool CLWHeroHandAction::IsHeroType(s32 type) {
  return type == PickUpPhysics || (type >= Throw && type <= SewerClimb);
}

// Returns null when there is no record or no job was made, and callers use that to fall back or to
// give up. A negative eventFrame requests no callback, while frame 0 is a valid request.
ZLnkAnimJob* CLWHeroHandAction::Play(const ZAnimRecord* anim, float eventFrame) {
  ZLnkAnimJob* job = anim ? m_hero->PlayAnim(anim, LNKANIM_STARTNOW, 0.0f, WholeAnim, 1.0f) : nullptr;
  if (job && eventFrame >= 0.0f) CallBackAt(job, eventFrame);
  return job;
}

// Pick up with physics ----------------------------------------------------------------------------------

bool CLWHeroPickUpPhysics::Start() {
  // All the work happens here, without animation or callback, so each path returns false.
  ZItem* item = GetTargetItem();
  if (!item) return false;
  const u32 ref = ZGEOM::RefOf(item);
  // The body would carry on falling out of the hand.
  if (ZEventBase* body = item->GetEvent("*QRigidBody")) item->SuspendEvent(body, false);
  // Suspending the body may end the item, so the pointer is checked through its ref before it is
  // used again.
  if (!ZGEOM::RefAlive(ref)) return false;
  // Only an item whose type id is ZItem's own is hidden and attached to the hero as its owner; an
  // item of another type, such as a weapon, goes into the first hand.
  if (item->GetTypeId() == ZItem::TypeId) {
    item->SetState(StateCarried, nullptr);
    if (ZGEOM::RefAlive(ref)) item->AttachToOwner(ZGEOM::RefOf(m_hero), nullptr, true);
  } else {
    m_hero->AttachFirstHand(ref);
  }
  return false;
}

// Throw --------------------------------------------------------------------------------------------------

float CLWHeroThrow::Length(const ZAnimRecord* anim) {
  // A missing record counts as zero seconds, which Update treats as an animation already finished
  // instead of dividing by it.
  return anim ? float(anim->LastFrame() - anim->FirstFrame()) * FrameSeconds : 0.0f;
}

bool CLWHeroThrow::Start() {
  // Precision is fixed when the throw begins; changing the aim flag during the wind-up has no
  // effect on this throw.
  m_precise = (m_hero->GetControlFlags() & ZLWHERO::FlagPrecisionAim) ? 1 : 0;
  if (ZPlayerHud* osd = m_hero->GetPlayerHud()) {
    osd->SetActionProgressMode(ThrowDisplayMode);
    osd->SetActionProgress(0.0f);
  }
  // With all three times equal, a button let go before the first real update gives a charge of
  // zero, and ThrowWeapon then uses BaseSpeed alone.
  m_start = m_charge = m_releaseTime = EngineSeconds();
  m_firstFrame = 1;
  return true;
}

// Runs the throw in two phases and returns true while it lasts. The wind-up pose follows the clock
// while fire is held; letting go, or reaching the end of the wind-up with the button still down,
// leaves m_releaseTime at its last value, and the release pose is timed from there. The first call
// only clears m_firstFrame.
bool CLWHeroThrow::Update(uword) {
  if (m_firstFrame) {
    m_firstFrame = 0;
    return true;
  }
  const float now = EngineSeconds();
  const float windUp = Length(m_windUp);
  const float phase = windUp > 0.0f ? (now - m_start) / windUp : 1.0f;
  const bool held = m_hero->IsFirePressed();
  if (held) m_charge = now;
  // The charge can still grow after the wind-up, until the weapon leaves the hand, so the divisor
  // covers both parts. If the wind-up took 1.0 s and the release part 0.2 s, holding for 0.6 s
  // would give 0.6 / 1.2 = 0.5, and holding for 1.2 s or longer would give 1.
  m_power = std::clamp((m_charge - m_start) / (windUp + ReleaseFrames * FrameSeconds), 0.0f, 1.0f);
  if (ZPlayerHud* osd = m_hero->GetPlayerHud()) osd->SetActionProgress(m_power);
  if (held && phase < 1.0f) {
    if (m_windUp) m_hero->AddPoseFrame(m_windUp, phase, 0.0f, false, nullptr);
    m_releaseTime = now;
    return true;
  }
  const float since = now - m_releaseTime;
  // Seconds become frames at 25 a second, so 0.2 s is frame 5. Updates need not land on the exact
  // frame, hence the comparison by "greater than", with m_thrown limiting the action to one throw.
  if (!m_thrown && since * 25.0f > ReleaseFrames) {
    m_thrown = 1;
    ThrowWeapon();
  }
  const float release = Length(m_release);
  const float releasePhase = release > 0.0f ? std::min(since / release, 1.0f) : 1.0f;
  if (m_release) m_hero->AddPoseFrame(m_release, releasePhase, 0.0f, false, nullptr);
  return releasePhase < 1.0f;
}

// Takes back the display mode that Start set, so the charge bar does not outlive the action.
void CLWHeroThrow::End(uword) {
  if (ZPlayerHud* osd = m_hero->GetPlayerHud()) osd->SetActionProgressMode(0);
}

ZVec3 CLWHeroThrow::LaunchVelocity(const ZVec3& start, float speed, bool precise, const ZVec3& target,
                                   const ZVec3& direction) {
  const ZVec3 toTarget = target - start;
  const float distance = toTarget.Length();
  if (precise && distance > 0.0f) {
    // Flight time by the distance at full speed; the lift makes up for the fall meanwhile.
    const float time = distance / MaxSpeed;
    // Dividing by the time gives a velocity of length MaxSpeed toward the target. The added lift
    // raises the path by half of Gravity times time squared over the flight, exactly what gravity
    // takes away.
    ZVec3 velocity = toTarget * (1.0f / time);
    velocity.y += 0.5f * Gravity * time;
    const float magnitude = velocity.Length();
    // The charge still counts in a precise throw: for a speed of 800 the length must lie between
    // 600 and 1000, and never above MaxSpeed. A computed length of 1500 would be cut to 1000 at
    // most, with the direction unchanged.
    const float limited = std::min(std::clamp(magnitude, 0.75f * speed, 1.25f * speed), MaxSpeed);
    if (magnitude > 0.0f) velocity = velocity * (limited / magnitude);
    return velocity;
  }
  // Also reached by a precise throw whose target is the start point, where no flight time can be
  // worked out. Lift tilts the direction before it is normalised, so it changes the angle and not
  // the speed.
  ZVec3 raised = direction;
  raised.y += Lift;
  raised.NormalizeUnlessZero();
  return raised * speed;
}

// Tests the line from the hero straight up to the wanted start, so that the weapon does not begin
// inside or beyond something overhead. With a gap of 10, a hit 120 units up would give a start 110
// units up. Without a root group the raised point is used untested.
ZVec3 CLWHeroThrow::StartPoint() {
  const ZVec3 hero = WorldPositionOf(m_hero);
  const ZVec3 start = hero + ZVec3{0.0f, StartRaise, 0.0f};
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZColiLine line;
  line.start = hero;
  line.delta = start - hero;
  if (!root || !root->CollideQueryWithRenderer(&line, 0, LineClassMask, LineSurfaces, 1, 1)) return start;
  ZVec3 back = line.delta;
  back.NormalizeUnlessZero();
  return line.hitPoint - back * ObstacleGap;
}

// Falls back to the way the hero faces when there is no aim source or the aim mode is 1.
ZVec3 CLWHeroThrow::AimDirection() {
  ZAimSource* helper = m_hero->GetAimSource();
  if (!helper || m_hero->GetAimMode() == 1) return FacingOf(m_hero);
  return helper->GetAimDirection();
}

void CLWHeroThrow::ThrowWeapon() {
  ZItemWeapon* weapon = m_hero->GetFirstHandWeapon();
  if (!weapon) return;
  const u32 ref = ZGEOM::RefOf(weapon);
  const ZVec3 start = StartPoint();
  const float speed = m_power * ChargeSpeed + BaseSpeed;
  ZVec3 target = start;
  ZAimSource* helper = m_hero->GetAimSource();
  // The order of the conditions matters: target is filled only for a precise throw with an aim
  // source, and otherwise stays at the start point, which LaunchVelocity does not use when precise
  // is false.
  const bool precise = m_precise && helper && helper->GetAimTargetPos(&target);
  m_velocity = LaunchVelocity(start, speed, precise, target, AimDirection());
  // The launch flies from the start point toward the aim in one second.
  weapon->SetMuzzlePositionOverride(start);
  weapon->SetAimTarget(start + m_velocity);
  // Activating launches the weapon and the normal state ends the activation. Either change may end
  // the weapon, so its ref is checked after each one.
  weapon->SetState(IS_ACTIVATE, nullptr);
  if (!ZGEOM::RefAlive(ref)) return;
  weapon->SetState(IS_NORMAL, nullptr);
  if (!ZGEOM::RefAlive(ref)) return;
  // The weapon stays in the hand while ammunition is left; the last one thrown leaves an empty
  // item, which is deleted.
  if (m_hero->GetAmmoCount(weapon) <= 0) m_hero->DeleteFirstHandItem();
}

// Load must read these fields in exactly this order. The animation records are not written, since
// the constructor receives them, and m_velocity is worked out again at the throw.
void CLWHeroThrow::Save(ZSaveGame* writer) {
  writer->Write(m_start)->Write(m_charge)->Write(m_releaseTime)->Write(m_power);
  writer->Write(m_precise)->Write(m_firstFrame)->Write(m_thrown);
}

void CLWHeroThrow::Load(ZLoadGame* reader) {
  reader->ReadRecord(&m_start, &m_charge, &m_releaseTime, &m_power, &m_precise, &m_firstFrame, &m_thrown);
}

// Bat swing and knife slash ------------------------------------------------------------------------------

bool CLWHeroStrike::Start() {
  // Without the animation there is no strike at all: the hit is dealt only from the callback at
  // HitFrame, and Callback is not run directly as the item actions do.
  if (!Play(m_anim, HitFrame)) return false;
  if (GetType() == BatSwing) m_hero->PlaySwingSound(SwingVolume);
  return true;
}

// Deals one blow to the first target in list order that is within Reach and inside the cone, which
// need not be the nearest. Targets are the members of the root's TrackLinkObjects list, and the
// hero is skipped.
bool CLWHeroStrike::Callback(uword) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  auto* list = root ? dynamic_cast<ZLIST*>(root->FindChild("TrackLinkObjects")) : nullptr;
  if (!list) return false;
  const ZVec3 hero = WorldPositionOf(m_hero);
  const ZVec3 facing = FacingOf(m_hero);
  const float cone = std::cos(ConeDegrees * Degrees);
  for (int i = 0; i < list->GetMemberCount(); i++) {
    auto* target = dynamic_cast<ZCTRLIKLNKOBJ*>(ZGEOM::GeomOf(list->GetMember(i)));
    if (!target || target == m_hero) continue;
    const ZVec3 position = WorldPositionOf(target);
    ZVec3 direction = position - hero;
    if (direction.Length() > Reach) continue;
    direction.NormalizeUnlessZero();
    // ConeDegrees is measured to each side of the facing. With 60 degrees the limit would be 0.5:
    // a target 45 degrees off gives 0.71 and is hit, one 70 degrees off gives 0.34 and is passed
    // over.
    if (Vec3Dot(direction, facing) < cone) continue;
    DamageInfo damage;
    damage.rOwner = ZGEOM::RefOf(m_hero);
    damage.vPosition = position + ZVec3{0.0f, HitRaise, 0.0f};
    damage.vDirection = direction;
    damage.fAmount = Damage;
    // The record lies on the stack and is valid only during the message. No team is checked here;
    // a ZLWHERO as target copies the record and turns away blows from its own team in
    // OnDamageInfo.
    ZMsgRecord<DamageInfo> scope(&damage);
    target->ReceiveMessage(EngineMessageId("DamageInfo"), scope.Data(), m_hero);
    break;
  }
  return false;
}

// Place C4 -----------------------------------------------------------------------------------------------

bool CLWHeroPlaceC4::Start() {
  // The item is noted now because the hand may hold something else, or nothing, by the time the
  // callback runs. Without an animation the callback's work is done at once.
  m_target = ZGEOM::RefOf(m_hero->GetFirstHandItem());
  if (!Play(m_anim)) return Callback(0);
  return true;
}

bool CLWHeroPlaceC4::Callback(uword) {
  auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(m_target));
  if (!item) return false;
  // Only the noted item is taken out of the hand; if the hero has switched meanwhile, the new item
  // stays where it is.
  if (m_hero->GetFirstHandItem() == item) m_hero->DetachFirstHand();
  // The throw lets an item go in its normal state: the charge is placed once it lies.
  m_hero->ThrowItem(item);
  if (!ZGEOM::RefAlive(m_target)) return false;
  item->SetState(StatePlaced, nullptr);
  // The charge stays the hero's, so its blast counts as the hero's.
  if (ZGEOM::RefAlive(m_target) && item->GetOwnerRef() != ZGEOM::RefOf(m_hero))
    item->AttachToOwner(ZGEOM::RefOf(m_hero), nullptr, false);
  return false;
}

// First aid ------------------------------------------------------------------------------------------------

bool CLWHeroFirstAid::Start() {
  m_target = ZGEOM::RefOf(m_hero->GetFirstHandItem());
  if (!Play(m_anim)) return Callback(0);
  return true;
}

bool CLWHeroFirstAid::Callback(uword) {
  auto* kit = dynamic_cast<ZItem*>(ZGEOM::GeomOf(m_target));
  if (!kit) return false;
  // Exact equality works because ChangeHealthAsGiven caps health at this same maximum. A kit used
  // at full health is kept and only the notice is shown.
  if (m_hero->GetHealth() == m_hero->GetMaxHealth()) {
    m_hero->ShowItemNotice(ZLWHERO::HelpText("HealthFull"), ZLWHERO::NoticeColour, 0);
    return false;
  }
  if (ZPlayerHud* osd = m_hero->GetPlayerHud()) osd->CountMedicKitUsed();
  // Every kit heals fully.
  m_hero->ChangeHealth(m_hero->GetMaxHealth());
  if (m_hero->GetFirstHandItem() == kit) m_hero->DetachFirstHand();
  kit->SetState(IS_ACTIVATE, nullptr);
  // Activating the kit may already have ended it, so it is looked up again and deleted only if it
  // is still there.
  if (auto* left = dynamic_cast<ZItem*>(ZGEOM::GeomOf(m_target))) DeleteItem(left);
  return false;
}

// The back
// ---------------------------------------------------------------------------------------------------

bool CLWHeroPutOnBack::Start() {
  // Queued by a hand switch, the action names its item; started directly, it takes the held one.
  if (!ZGEOM::GeomOf(m_target)) m_target = ZGEOM::RefOf(m_hero->GetFirstHandItem());
  if (!Play(m_anim)) return Callback(0);
  return true;
}

bool CLWHeroPutOnBack::Callback(uword) {
  auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(m_target));
  if (!item) return false;
  if (m_hero->GetFirstHandItem() == item) m_hero->DetachFirstHand();
  // The back holds one item. If it is taken, the item there stays and the new one is merely
  // hidden.
  if (m_hero->GetBackItem())
    item->SetState(StateCarried, nullptr);
  else
    m_hero->SetBackItem(item);
  return false;
}

bool CLWHeroGetFromBack::Start() {
  if (!Play(m_anim)) return Callback(0);
  return true;
}

bool CLWHeroGetFromBack::Callback(uword) {
  // With nothing on the back the hand is left as it was.
  if (ZItem* item = m_hero->DropBackItem()) m_hero->AttachFirstHand(ZGEOM::RefOf(item));
  return false;
}

// Command gestures
// -------------------------------------------------------------------------------------------

bool CLWHeroCommandGesture::Start() {
  ZItemWeapon* weapon = m_hero->GetFirstHandWeapon();
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  // No weapon or no template gives -1, outside the rifle range of 2 to 7, so the unarmed gesture
  // plays.
  const s32 kind = weaponTemplate ? weaponTemplate->GetType() : -1;
  const bool rifle = kind >= FirstRifleKind && kind <= LastRifleKind;
  Play(rifle ? m_rifle : m_unarmed, -1.0f);
  if (GetType() == GestureAttack) m_hero->SetAttackGesture(true);
  // The animation job plays on by itself; returning false means a gesture does not keep the hands
  // occupied.
  return false;
}

// Climbing out of the sewer
// -----------------------------------------------------------------------------------

bool CLWHeroSewerClimb::Start() {
  // Without the animation nothing happens, and the hands are free at once for what follows.
  ZRunningLevel* level = ZRunningLevel::Get();
  ZGEOM* sewer = m_anim && level ? level->GetSewerController() : nullptr;
  if (!sewer) return false;
  // The hero's place is sought from the most specific to the least: a HeroPos marker in the group
  // two levels above the sewer controller, then a Manhole child of the controller, then the
  // controller itself.
  ZGEOM* placement = nullptr;
  ZGEOM* parent = sewer->GetParent();
  if (auto* grand = dynamic_cast<ZGROUP*>(parent ? parent->GetParent() : nullptr))
    placement = grand->FindChild("MO_Sewer_HeroPos_*");
  if (auto* group = dynamic_cast<ZGROUP*>(sewer); !placement && group)
    placement = group->FindChild("MO_Sewer_Manhole_*");
  if (!placement) placement = sewer;
  Play(m_anim, -1.0f);
  ZMat3 mat;
  ZVec3 pos{};
  placement->GetWorldMatPos(&mat, &pos);
  // The hero's parent is moved and not the hero, so the hero is carried along with it.
  if (ZGEOM* heroPlace = m_hero->GetParent()) heroPlace->SetMatPos(mat, pos);
  return false;
}

// The hero's side -------------------------------------------------------------------------------------------

namespace {

// In the order of ZLWHERO::HeroAnim.
constexpr const char* HeroAnimNames[ZLWHERO::HeroAnimCount] = {
    "HitStunGun",
    "UB_reload_magnum",
    "ub_reload_bison",
    "UB_reload_SPAS12",
    "*Aim*MiniGun*",
    "UB_Aim_Rifle_Walking",
    "UB_Throw",
    "Throw",
    "Punch_Stand_BaseBallBat",
    "UB_Get_Item",
    "UB_Put_Back",
    "UB_Get_Back",
    "UB_Hold_Rifle",
    "UB_Hold_Rifle_Crouching",
    "UB_Run_Rifle",
    "UB_Hold_RPG7",
    "UB_Hold_Gun",
    "UB_Hold_Grenade",
    "UB_Hold_Molotov",
    "Place_C4",
    "UB_Hold_Medikit",
    "UB_CC_Stand",
    "UB_In_Water",
    "UB_Command_Attack",
    "UB_Command_Hold_Pos",
    "UB_Command_Get_Back",
    "UB_Command_Attack_Rifle",
    "UB_Command_Hold_Pos_Rifle",
    "UB_Command_Get_Back_Rifle",
    "Climb_Up_Sewer",
    "Slash_Knife_Forward",
    "UB_Aim_Pumpgun",
    "Aim_MachineGunPKMSN2",
    "UB_Aim_Pistol_FirstPerson",
    "UB_Aim_Pistol_FirstPerson",
    "UB_Aim_Rifle_FirstPerson",
    "UB_Aim_Rpg_FirstPerson",
};

// The two values are the inclusive ends of a range, not a list: kinds 2 to 6 match.
constexpr s32 FirstPersonRifleKinds[2] = {2, 6};
constexpr s32 PumpgunKind = 3;
constexpr s32 FirstSilentKind = 10, LastSilentKind = 12;

}  // namespace

void ZLWHERO::FindHandAnims() {
  ZPlayer::FindHandAnims();
  // The index ties each name to its HeroAnim value, so inserting or moving a name without the same
  // change in the enumeration gives actions the wrong animation.
  for (int i = 0; i < HeroAnimCount; i++) m_heroAnims[size_t(i)] = FindAnimWildcard(HeroAnimNames[i]);
}

bool ZLWHERO::IsHandActionType(s32 type) {
  return ZPlayer::IsHandActionType(type) || CLWHeroHandAction::IsHeroType(type);
}

// Returns a newly allocated action, which StartHeroHandAction hands on to StartHandAction. Types
// not handled here go to ZPlayer. A missing animation is passed on as it is, since each action
// decides for itself what to do without one.
ZHandAction* ZLWHERO::CreateHandAction(s32 type) {
  using A = CLWHeroHandAction;
  const auto& anim = m_heroAnims;
  switch (type) {
    case A::PickUpPhysics:
      return new CLWHeroPickUpPhysics(this);
    case A::Throw:
      return new CLWHeroThrow(this, anim[AnimWindUp], anim[AnimThrow]);
    case A::BatSwing:
      return new CLWHeroStrike(type, this, anim[AnimBatSwing]);
    case A::KnifeSlash:
      return new CLWHeroStrike(type, this, anim[AnimSlashKnife]);
    case A::PlaceC4:
      return new CLWHeroPlaceC4(this, anim[AnimPlaceC4]);
    case A::PutOnBack:
      return new CLWHeroPutOnBack(this, anim[AnimPutBack]);
    case A::GetFromBack:
      return new CLWHeroGetFromBack(this, anim[AnimGetBack]);
    case A::SewerClimb:
      return new CLWHeroSewerClimb(this, anim[AnimClimbUpSewer]);
    default:
      break;
  }
  if (type >= A::FirstAidSmall && type <= A::FirstAidLarge)
    return new CLWHeroFirstAid(type, this, anim[AnimGetItem]);
  if (type >= A::GestureAttack && type <= A::GestureGetBack) {
    // One offset serves both sets, so the three gestures and the two groups of three names must
    // keep the same order. Offset 1 picks UB_Command_Hold_Pos_Rifle and UB_Command_Hold_Pos.
    const int offset = type - A::GestureAttack;
    return new CLWHeroCommandGesture(type, this, anim[size_t(AnimCommandAttackRifle + offset)],
                                     anim[size_t(AnimCommandAttack + offset)]);
  }
  return ZPlayer::CreateHandAction(type);
}

const ZAnimRecord* ZLWHERO::GetAimAnim() {
  if (IsDead()) return nullptr;
  if (GetControlFlags() & FlagMountedGun) return m_heroAnims[AnimAimMountedGun];
  ZItemWeapon* weapon = GetFirstHandWeapon();
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  if (!weaponTemplate) return ZPlayer::GetAimAnim();
  const s32 kind = weaponTemplate->GetType();
  // First person is settled before the pump gun because its rifle range of 2 to 6 includes kind 3;
  // UB_Aim_Pumpgun is therefore used only outside first person.
  if (m_firstPerson) {
    if (kind == ZItemTemplateWeapon::Pistol || kind == ZItemTemplateWeapon::Revolver)
      return m_heroAnims[GetSecondHandItem() ? AnimAimPistolFirstPersonPair : AnimAimPistolFirstPerson];
    if (kind >= FirstPersonRifleKinds[0] && kind <= FirstPersonRifleKinds[1])
      return m_heroAnims[AnimAimRifleFirstPerson];
    if (kind == HeavyHoldKind) return m_heroAnims[AnimAimRpgFirstPerson];
  }
  if (kind == PumpgunKind) return m_heroAnims[AnimAimPumpgun];
  if (kind >= FirstSilentKind && kind <= LastSilentKind) return nullptr;
  return ZPlayer::GetAimAnim();
}

// Picks by priority and returns HeroAnimCount for no stance. Death and the mounted gun rule out a
// stance, water comes before the busy flag, and both come before the weapon, so a hero wading with
// a rifle gets AnimInWater. With a long gun, running wins over the walk modifier.
s32 ZLWHERO::StanceAnimFor(u32 flags, s32 weaponKind) {
  using W = ZItemTemplateWeapon;
  if (flags & (FlagDead | FlagMountedGun)) return HeroAnimCount;
  if (flags & (FlagWading | FlagSwimming)) return AnimInWater;
  if (flags & FlagBusy) return AnimCloseCombatStand;
  if (weaponKind >= W::SubMachineGun && weaponKind <= W::ShotGun) {
    if (flags & ControlRun) return AnimRunRifle;
    return (flags & FlagWalkModifier) ? AnimHoldRifleCrouching : AnimHoldRifle;
  }
  switch (weaponKind) {
    case W::Pistol:
    case W::Revolver:
      return AnimHoldGun;
    case W::RocketLauncher:
      return AnimHoldRpg7;
    case W::Grenade:
      return AnimHoldGrenade;
    case W::Molotov:
      return AnimHoldMolotov;
    default:
      return HeroAnimCount;
  }
}

const ZAnimRecord* ZLWHERO::GetUpperBodyAnim() {
  ZItemWeapon* weapon = GetFirstHandWeapon();
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  // Empty hands are passed as NoWeaponKind and not skipped, because the water and busy stances do
  // not depend on a weapon. HeroAnimCount is one past the table and must not be used as an index.
  const s32 which =
      StanceAnimFor(GetControlFlags(), weaponTemplate ? weaponTemplate->GetType() : NoWeaponKind);
  return which < HeroAnimCount ? m_heroAnims[size_t(which)] : nullptr;
}
