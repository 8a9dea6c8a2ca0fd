// The hand actions and ZLNKWHANDS::CreateHandAction.
#include "engine/geomsextend/zlnkwhandsactions.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float PushReachSeconds = 0.8f;
// A swap uses this frame too, so moving it shifts both the put-away and the exchange of items.
constexpr float PutCallbackFrame = 12.5f;
constexpr float GetCallbackFrame = 5.0f;
// Serves as both the end of the played range and the callback frame, so the item leaves the hand
// on the last frame shown.
constexpr float DropLastFrame = 10.0f;
// Pose frames blend at full weight.
constexpr u32 PoseFlags = 1;

ZLnkAnimCallback AnimEvent() { return static_cast<ZLnkAnimCallback>(&ZIKLNKOBJ::OnHandActionAnimEvent); }

ZIKTargetCallback ReachDone() { return &ZIKLNKOBJ::HandActionCallback; }

// Without a system interface the step is 0, so the shell cycle of a reload stands still instead of
// jumping.
float FrameTime() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

void Tell(ZGEOM* owner, const char* message) { owner->ReceiveMessage(EngineMessageId(message), 0, nullptr); }

// An empty hand or an item without a template counts as no weapon, so put and get then play the
// plain item animation.
bool IsWeaponTemplate(ZItem* item) {
  ZItemTemplate* itemTemplate = item ? ZItem::TemplateOf(item->GetTemplateRef()) : nullptr;
  return itemTemplate && itemTemplate->IsKindOf(ZItemTemplateWeapon::TypeId);
}

const char* TemplateNameOf(ZItem* item) {
  ZItemTemplate* itemTemplate = item ? ZItem::TemplateOf(item->GetTemplateRef()) : nullptr;
  return itemTemplate ? itemTemplate->GetShownName() : "<NONAME>";
}

s32 WeaponTypeOf(ZItemWeapon* weapon) {
  ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
  return weaponTemplate ? weaponTemplate->GetType() : -1;
}

}  // namespace

// The base -----------------------------------------------------------------------------------------

void ZHandItemAction::SetTarget(ZGEOM* target) { m_target = ZGEOM::RefOf(target); }

ZGEOM* ZHandItemAction::GetTargetGeom() { return ZGEOM::GeomOf(m_target); }

// Null both when the reference resolves to nothing and when the geom is not an item, so callers
// need one test for both cases.
ZItem* ZHandItemAction::GetTargetItem() { return dynamic_cast<ZItem*>(GetTargetGeom()); }

void ZHandItemAction::Save(ZSaveGame* writer) { writer->Write(m_target); }

void ZHandItemAction::Load(ZLoadGame* reader) { reader->Read(&m_target); }

void ZHandItemAction::ReleaseReachNow(ZIKHAND* hand) { hand->GetReachTarget().Start(m_owner, 0.0f, nullptr); }

void ZHandItemAction::CallBackAt(ZLnkAnimJob* job, float frame) {
  job->AddCallbackAlways(frame, AnimEvent(), 0);
}

// Push a button -------------------------------------------------------------------------------------

bool ZActionPushButton::Start() {
  SysCom->SetSource(ZSRC)->Printf("NOTIFY: ZActionPushButton is untested");
  ZGEOM* button = GetTargetGeom();
  // Returns before the reach or the animation begins, so there is nothing to undo when the target
  // is gone.
  if (!button) return false;
  ZMat3 mat;
  ZVec3 pos{};
  button->GetWorldMatPos(&mat, &pos);
  // The reach works in the owner's space. No matrix is passed, so only a position is aimed at; a
  // pickup passes an orientation as well.
  const ZVec3 local = m_owner->WorldToLocalPoint(pos);
  m_hand->SetReachTarget(m_owner, nullptr, &local, PushReachSeconds, ReachDone());
  ZMat3 upright;
  ZVec3 origin{};
  m_owner->GetUprightRootPlacement(&upright, &origin);
  const ZVec3 v = upright.ParentToLocal(pos - origin);
  float first = 0.0f;
  // Picks one of four 30-frame segments starting at 0, 30, 60 or 90. An offset v of (10, -5, 3) is
  // wider in x than in z and has negative y, giving frames 0 to 29; with y at 5 it gives 60 to 89.
  // When z dominates, the button's own matrix decides between 30 and 90.
  if (std::fabs(v.z) <= std::fabs(v.x)) {
    first = v.y < 0.0f ? 0.0f : 60.0f;
  } else {
    first = std::fabs(mat.At(0, 1)) >= std::fabs(mat.At(1, 1)) ? 30.0f : 90.0f;
  }
  // The animation is only for show: the reach's callback completes the push, so a missing handle
  // changes nothing else.
  if (m_anim) m_owner->PlayAnim(m_anim, LNKANIM_STARTNOW, first, first + 29.0f, 1.0f);
  return true;
}

// Runs when the reach arrives. A target that is not an item is not activated, but the hand is
// still released, over the same 0.3 seconds as after a pickup.
bool ZActionPushButton::Callback(uword) {
  if (ZItem* button = GetTargetItem()) button->SetState(IS_ACTIVATE, nullptr);
  m_hand->GetReachTarget().Start(m_owner, ZActionPickupItem::ReleaseSeconds, nullptr);
  return false;
}

// Pick up -------------------------------------------------------------------------------------------

void ZActionPickupItem::FramesForHeight(float h, float* first, float* last) {
  struct Band {
    float above;
    float first, last;
  };
  static constexpr Band Bands[] = {{80.0f, 0, 31}, {50.0f, 46, 76}, {20.0f, 91, 121}, {-60.0f, 136, 166}};
  for (const Band& band : Bands) {
    if (h > band.above) {
      *first = band.first;
      *last = band.last;
      return;
    }
  }
  *first = 181.0f;
  *last = 228.0f;
}

bool ZActionPickupItem::Start() {
  ZItem* item = GetTargetItem();
  if (!item) return false;
  ZMat3 mat;
  ZVec3 pos{};
  // The three calls rewrite mat and pos in place, from the item's local space to the world and
  // then to the owner's space, so their order can't change.
  item->GetMainGeomLocalTransform(&mat, &pos);
  item->LocalToWorldMatPos(&mat, &pos);
  m_owner->WorldToLocalMatPos(&mat, &pos);
  m_hand->SetReachTarget(m_owner, &mat, &pos, ReachSeconds, ReachDone());
  ZVec3 pelvis{};
  const int bone = m_owner->GetPelvisBone();
  // Without a pelvis bone the position stays at zero, and the height is then just the negated y of
  // the item.
  if (bone >= 0) m_owner->GetBonePosition(bone, &pelvis);
  float first = 0.0f;
  float last = 0.0f;
  // With the pelvis at y 90 and the item at y 10 the height is 80, which is not above the first
  // band's limit, so frames 46 to 76 play.
  FramesForHeight(pelvis.y - pos.y, &first, &last);
  if (m_anim) m_owner->PlayAnim(m_anim, LNKANIM_STARTNOW, first, last, 1.0f);
  return true;
}

bool ZActionPickupItem::Callback(uword) {
  ZItem* item = GetTargetItem();
  // Comes before the item test so that the hand returns even if the item vanished during the
  // reach.
  m_hand->GetReachTarget().Start(m_owner, ReleaseSeconds, nullptr);
  if (!item) return false;
  // Physics lets go of it.
  item->RemoveEventByName("QRigidBody");
  if (item->IsKindOf(ZItemAmmo::TypeId)) {
    // Ammunition goes straight into the inventory and is never held.
    item->SetState(IS_HIDE, nullptr);
    item->AttachToOwner(ZGEOM::RefOf(m_owner), nullptr, true);
    return false;
  }
  // From here the hand holds the item, and put, drop and swap find it there rather than through a
  // saved target.
  m_hand->AttachItem(m_owner, m_target);
  return false;
}

// Put away ------------------------------------------------------------------------------------------

bool ZActionPutItem::Start() {
  ZItem* item = m_hand->GetItem();
  const ZAnimRecord* anim = IsWeaponTemplate(item) ? m_weaponAnim : m_itemAnim;
  ZLnkAnimJob* job = anim ? m_owner->PlayAnimSimple(anim, LNKANIM_STARTNOW) : nullptr;
  // Covers a missing handle as well as a job that could not be made. The callback returns false,
  // and passing that on reports the action as already finished.
  if (!job) return Callback(0);
  CallBackAt(job, PutCallbackFrame);
  return true;
}

bool ZActionPutItem::Callback(uword) {
  // The hand is asked again because it may have been emptied since the animation began. The
  // pointer is also needed after the hand is cleared below.
  ZItem* item = m_hand->GetItem();
  if (!item) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZActionPutItem::Callback pItem=0");
    return false;
  }
  ReleaseReachNow(m_hand);
  // The item stays the character's: it goes back into the inventory.
  m_hand->AttachItem(m_owner, 0);
  item->SetState(IS_HIDE, nullptr);
  return false;
}

// Take out ------------------------------------------------------------------------------------------

bool ZActionGetItem::Start() {
  ZItem* item = GetTargetItem();
  const ZAnimRecord* anim = IsWeaponTemplate(item) ? m_weaponAnim : m_itemAnim;
  // Varies the pace between 0.8 and 1.2 of normal; a random value of 0.5 gives exactly 1.0. The
  // callback is tied to a frame, so it stays in step with the motion at each speed.
  const float speed = 0.8f + 0.4f * EngineRandomUnit();
  ZLnkAnimJob* job = anim ? m_owner->PlayAnim(anim, LNKANIM_STARTNOW, 0.0f, -1.0f, speed) : nullptr;
  if (!job) return Callback(0);
  CallBackAt(job, GetCallbackFrame);
  return true;
}

bool ZActionGetItem::Callback(uword) {
  ReleaseReachNow(m_hand);
  ZItem* item = GetTargetItem();
  if (!item) return false;
  m_hand->AttachItem(m_owner, m_target);
  // A put leaves the item in the hidden state, so it has to be shown before it goes back to
  // normal.
  item->SetState(IS_SHOW, nullptr);
  item->SetState(IS_NORMAL, nullptr);
  return false;
}

// Drop ------------------------------------------------------------------------------------------------

bool ZActionDropItem::Start() {
  ZLnkAnimJob* job =
      m_anim ? m_owner->PlayAnim(m_anim, LNKANIM_STARTNOW, 0.0f, DropLastFrame, 1.0f) : nullptr;
  if (!job) return Callback(0);
  job->AddCallback(DropLastFrame, AnimEvent(), 0);
  return true;
}

bool ZActionDropItem::Callback(uword) {
  ReleaseReachNow(m_hand);
  // Fetched before the hand is cleared, since the throw at the end still needs the item.
  ZItem* item = m_hand->GetItem();
  if (!item) return false;
  m_hand->AttachItem(m_owner, 0);
  item->SetState(IS_NORMAL, nullptr);
  // Thrown last, once the hand no longer holds it and its state is normal.
  m_owner->ThrowItem(item);
  return false;
}

// Swap --------------------------------------------------------------------------------------------------

bool ZActionSwapItem::Start() {
  ZLnkAnimJob* job = m_anim ? m_owner->PlayAnimSimple(m_anim, LNKANIM_STARTNOW) : nullptr;
  if (!job) return Callback(0);
  CallBackAt(job, PutCallbackFrame);
  return true;
}

bool ZActionSwapItem::Callback(uword) {
  ReleaseReachNow(m_hand);
  ReleaseReachNow(m_second);
  // Both references are read before either hand is detached, as they could not be recovered
  // afterwards. An empty hand gives 0, so with references 7 and 0 the second hand ends up with 7
  // and the first with nothing.
  const u32 first = m_hand->GetItem() ? m_hand->GetItemRef() : 0;
  const u32 second = m_second->GetItem() ? m_second->GetItemRef() : 0;
  // Both hands are emptied before either is filled, so an item is not attached to one hand while
  // still held by the other.
  m_hand->DetachItem(m_owner);
  m_second->DetachItem(m_owner);
  m_second->AttachItem(m_owner, first);
  m_hand->AttachItem(m_owner, second);
  return false;
}

// Reload and chamber ---------------------------------------------------------------------------------

ZItemWeapon* ZTimedWeaponAction::Weapon() { return dynamic_cast<ZItemWeapon*>(m_hand->GetItem()); }

// Needs a current animation. 50 frames at 0.04 seconds last 2 seconds, so 1 second gives 0.5. The
// result is not clamped: callers read a value above 1 as finished, which is why an animation
// without length returns 2.
float ZTimedWeaponAction::Fraction(float seconds) const {
  const s32 frames = m_current->LastFrame() - m_current->FirstFrame();
  // An animation without length is over as soon as it begins.
  if (frames == 0) return seconds >= 0.0f ? 2.0f : 0.0f;
  return seconds / (float(frames) * FrameSeconds);
}

// Does not call the base version, so no target reference is written: the weapon is found through
// the hand. Load must read the fields in this same order.
void ZTimedWeaponAction::Save(ZSaveGame* writer) {
  writer->Write(m_startTime);
  int index = -1;
  // Stops at the first slot that matches. If two slots share a handle the lower index is written,
  // which restores the same animation. The third slot is saved as a 1 followed by 3.
  for (int i = 0; i < AnimCount() && index < 0; ++i) {
    if (m_current && AnimAt(i) == m_current) index = i;
  }
  writer->Write(u8(index >= 0 ? 1 : 0));
  if (index >= 0) writer->Write(s32(index + 1));
}

void ZTimedWeaponAction::Load(ZLoadGame* reader) {
  u8 has = 0;
  reader->Read(&m_startTime);
  reader->Read(&has);
  // Cleared first so that each early return leaves no animation rather than a stale one.
  m_current = nullptr;
  if (!has) return;
  s32 index = 0;
  reader->Read(&index);
  // Tested before the range, so a failed read is not also reported as a bad index.
  if (reader->HasFailed()) return;
  if (index < 1 || index > AnimCount()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s saved with animation %d, which it does not have", GetName(),
                                    index);
    reader->SetFailed();
    return;
  }
  m_current = AnimAt(index - 1);
}

ZActionReloadItem::ZActionReloadItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand,
                                     const ZAnimRecord* const anims[AnimCountOf])
    : ZTimedWeaponAction(type, owner, hand) {
  // Copied because the factory passes a local array that is gone once it returns.
  std::copy(anims, anims + AnimCountOf, m_anims);
}

void ZActionReloadItem::ChooseAnim(ZItemWeapon* weapon) {
  using W = ZItemTemplateWeapon;
  const s32 type = WeaponTypeOf(weapon);
  // Falls back to the revolver animation when the character has none for this weapon. Pistol and
  // sub-machine gun do not use it, so an empty slot there means loading without an animation.
  auto orRevolver = [this](Anim which) { return m_anims[which] ? m_anims[which] : m_anims[Revolver]; };
  switch (type) {
    case W::Pistol:
      m_current = m_anims[Pistol];
      return;
    case W::SubMachineGun:
      m_current = m_anims[Smg];
      return;
    case W::Revolver:
      m_current = m_anims[Revolver];
      return;
    case W::MachineGun:
    case W::Rifle:
      m_current = orRevolver(Rifle);
      return;
    case W::PumpGun:
      m_current = orRevolver(PumpGun);
      // Only this case opens a shell window. A window with a positive length is what makes Update
      // load one shell at a time.
      m_shellStart = PumpShellStart;
      m_shellEnd = PumpShellEnd;
      return;
    case W::ShotGun:
      m_current = orRevolver(Shotgun);
      return;
    case W::RocketLauncher:
      m_current = orRevolver(Rpg);
      return;
    case W::Grenade:
    case W::Molotov:
      // With no animation, Update fills the weapon on its first call.
      m_current = nullptr;
      return;
    default:
      SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate reload animation for %s",
                                      TemplateNameOf(weapon));
      m_current = m_anims[Revolver];
  }
}

bool ZActionReloadItem::Start() {
  ZItemWeapon* weapon = Weapon();
  if (!weapon) return false;
  weapon->SetState(IS_NORMAL, nullptr);
  // The start lies about 0.3 seconds in the future, so elapsed time is negative until the delay
  // has passed.
  m_startTime = EngineSeconds() + DelaySeconds;
  m_shellCycle = 0.0f;
  ChooseAnim(weapon);
  Tell(m_owner, "Reload");
  return true;
}

void ZActionReloadItem::LoadRounds(ZItemWeapon* weapon, s32 limit) {
  const s32 a = m_owner->GetAmmoCount(weapon);
  const s32 c = weapon->GetAmmoLeft();
  const s32 m = weapon->GetMagazineSize();
  // Takes what fits and what is in stock. With 20 in stock, 3 loaded and a magazine of 10, min(10,
  // 23) - 3 moves 7; with 4 in stock it moves 4; a limit of 1 moves 1. The lower bound keeps an
  // overfull weapon from giving rounds back.
  const s32 n = std::clamp(std::min(m, a + c) - c, 0, limit);
  m_owner->SetAmmo(weapon, a - n);
  weapon->SetAmmoLeft(c + n);
  weapon->SetChambered(true);
  weapon->SetState(IS_NORMAL, nullptr);
}

// Runs in three phases: the lead-in up to the shell window, the window repeated once per shell,
// then the closing part. All times are in seconds. Three missing shells take roughly 0.44 + 3 ×
// 0.24 + 0.6 = 1.76 seconds.
bool ZActionReloadItem::ShellFraction(ZItemWeapon* weapon, float elapsed, float* fraction) {
  if (elapsed < m_shellStart) {
    *fraction = Fraction(elapsed);
    return true;
  }
  m_shellCycle += FrameTime();
  const bool full = weapon->GetAmmoLeft() >= weapon->GetMagazineSize();
  // Nothing more can be loaded, so the cycle now times the closing part: the pose runs from 0.8
  // seconds for another 0.6, and then the reload is over.
  if (m_owner->GetAmmoCount(weapon) == 0 || full) {
    if (m_shellCycle > ShellCloseAfter) return false;
    *fraction = Fraction(m_shellCycle + ShellCloseOffset);
    return true;
  }
  // The window lasts 0.68 - 0.44 = 0.24 seconds. A shell counts only once its pass is complete,
  // and the reset starts the next pass or the closing part from zero.
  if (m_shellCycle > m_shellEnd - m_shellStart) {
    LoadRounds(weapon, 1);
    m_shellCycle = 0.0f;
  }
  *fraction = Fraction(m_shellStart + m_shellCycle);
  return true;
}

bool ZActionReloadItem::Update(uword) {
  ZItemWeapon* weapon = Weapon();
  if (!weapon) return false;
  // Stands before the delay test, so a weapon without an animation is loaded on the first update.
  if (!m_current) {
    weapon->SetState(IS_EXTRA1, nullptr);
    LoadRounds(weapon, INT32_MAX);
    return false;
  }
  const float elapsed = EngineSeconds() - m_startTime;
  if (elapsed < 0.0f) return true;
  weapon->SetState(IS_EXTRA1, nullptr);
  float fraction = 0.0f;
  if (m_shellEnd > m_shellStart) {
    if (!ShellFraction(weapon, elapsed, &fraction)) return false;
  } else {
    fraction = Fraction(elapsed);
    // Rounds move only at the end, so a reload broken off earlier loads nothing, whereas a
    // shell-by-shell reload keeps the shells already in.
    if (fraction > 1.0f) {
      LoadRounds(weapon, INT32_MAX);
      return false;
    }
  }
  // Affects only the pose: time runs on and rounds are still loaded while the owner can't show the
  // reload.
  if (m_owner->CanReload(weapon)) m_owner->AddPoseFrame(m_current, fraction, 1.0f, false, &PoseFlags);
  m_owner->SetAimSettled(false);
  return true;
}

void ZActionReloadItem::End(uword) { Tell(m_owner, "ReloadDone"); }

ZActionChamberItem::ZActionChamberItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand,
                                       const ZAnimRecord* const anims[AnimCountOf])
    : ZTimedWeaponAction(type, owner, hand) {
  std::copy(anims, anims + AnimCountOf, m_anims);
}

bool ZActionChamberItem::Start() {
  ZItemWeapon* weapon = Weapon();
  if (!weapon) return false;
  m_startTime = EngineSeconds() + DelaySeconds;
  using W = ZItemTemplateWeapon;
  // Slots are taken as they are, with no fallback for an empty one; Update then chambers at once.
  switch (WeaponTypeOf(weapon)) {
    case W::Pistol:
    case W::Revolver:
    case W::SubMachineGun:
      m_current = m_anims[Guns];
      break;
    case W::MachineGun:
    case W::Rifle:
      m_current = m_anims[Rifle];
      break;
    case W::PumpGun:
      m_current = m_anims[PumpGun];
      break;
    case W::ShotGun:
      m_current = m_anims[Shotgun];
      break;
    case W::RocketLauncher:
      m_current = m_anims[Rpg];
      break;
    case W::Grenade:
      m_current = m_anims[Grenade];
      break;
    default:
      SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate chamber animation for %s",
                                      TemplateNameOf(weapon));
      m_current = m_anims[Guns];
  }
  return true;
}

// The message is sent only when the round is really chambered. If the weapon leaves the hand
// first, Update ends without it, unlike a reload, which reports its end from End.
void ZActionChamberItem::Finish(ZItemWeapon* weapon) {
  weapon->SetChambered(true);
  weapon->SetState(IS_NORMAL, nullptr);
  Tell(m_owner, "ChamberDone");
}

bool ZActionChamberItem::Update(uword) {
  ZItemWeapon* weapon = Weapon();
  if (!weapon) return false;
  // As with a reload, this precedes the delay test and so finishes on the first update.
  if (!m_current) {
    weapon->SetState(IS_EXTRA2, nullptr);
    Finish(weapon);
    return false;
  }
  const float elapsed = EngineSeconds() - m_startTime;
  if (elapsed < 0.0f) return true;
  weapon->SetState(IS_EXTRA2, nullptr);
  const float fraction = Fraction(elapsed);
  if (fraction > 1.0f) {
    Finish(weapon);
    return false;
  }
  if (m_owner->CanChamber(weapon)) {
    const s32 fps = m_current->FramesPerSecond();
    // Guards against dividing by zero when the animation has no frame rate. An offset of 10 at 25
    // frames per second gives 0.4.
    const float offset = fps ? float(m_current->StartOffset()) / float(fps) : 0.0f;
    m_owner->AddPoseFrame(m_current, fraction, offset, false, &PoseFlags);
  }
  m_owner->SetAimSettled(false);
  return true;
}

// The factory -------------------------------------------------------------------------------------------

ZHandAction* ZLNKWHANDS::CreateHandAction(s32 type) {
  const auto& a = m_anims;
  // Left actions use the second hand. A type missing from this list gets the first hand and
  // right-side animations, so a new left action must be added here too.
  const bool left = type == HANDACTION_PUSH_L || type == HANDACTION_PICKUP_L || type == HANDACTION_PUT_L ||
                    type == HANDACTION_GET_L || type == HANDACTION_DROP_L || type == HANDACTION_RELOAD_L ||
                    type == HANDACTION_CHAMBER_L;
  ZIKHAND* hand = left ? &m_secondHand : &m_firstHand;
  auto side = [left](ZHandAnim l, ZHandAnim r) { return left ? l : r; };
  switch (type) {
    case HANDACTION_PUSH_L:
    case HANDACTION_PUSH_R:
      return new ZActionPushButton(type, this, hand, a[side(HANDANIM_PUSH_L, HANDANIM_PUSH_R)]);
    case HANDACTION_PICKUP_L:
    case HANDACTION_PICKUP_R:
      return new ZActionPickupItem(type, this, hand, a[side(HANDANIM_PICKUP_L, HANDANIM_PICKUP_R)]);
    case HANDACTION_PUT_L:
    case HANDACTION_PUT_R:
      // Item animation first, weapon animation second. Both have the same type, so the compiler
      // won't notice if they are exchanged.
      return new ZActionPutItem(type, this, hand, a[side(HANDANIM_PUT_ITEM_L, HANDANIM_PUT_ITEM_R)],
                                a[side(HANDANIM_PUT_GUN_L, HANDANIM_PUT_GUN_R)]);
    case HANDACTION_GET_L:
    case HANDACTION_GET_R:
      return new ZActionGetItem(type, this, hand, a[side(HANDANIM_PULL_ITEM_L, HANDANIM_PULL_ITEM_R)],
                                a[side(HANDANIM_PULL_GUN_L, HANDANIM_PULL_GUN_R)]);
    case HANDACTION_DROP_L:
    case HANDACTION_DROP_R:
      return new ZActionDropItem(type, this, hand, a[side(HANDANIM_DROP_L, HANDANIM_DROP_R)]);
    case HANDACTION_SWAP:
      // Does not use the chosen hand: the swap needs both, with the first as its main hand.
      return new ZActionSwapItem(type, this, &m_firstHand, &m_secondHand, a[HANDANIM_SWAP]);
    case HANDACTION_RELOAD_L:
    case HANDACTION_RELOAD_R: {
      // The order must match the Anim enum, which indexes the array. Saves store the position as
      // well, so reordering would make older saves pick another animation. Only the revolver slot
      // differs between left and right.
      const ZAnimRecord* anims[ZActionReloadItem::AnimCountOf] = {
          a[side(HANDANIM_RELOAD_REVOLVER_L, HANDANIM_RELOAD_REVOLVER_R)],
          a[HANDANIM_RELOAD_PISTOL],
          a[HANDANIM_RELOAD_SMG],
          a[HANDANIM_RELOAD_RIFLE],
          a[HANDANIM_RELOAD_SHOTGUN],
          a[HANDANIM_RELOAD_PUMPGUN],
          a[HANDANIM_RELOAD_RPG]};
      return new ZActionReloadItem(type, this, hand, anims);
    }
    case HANDACTION_CHAMBER_R:
    case HANDACTION_CHAMBER_L: {
      // Follows the chamber action's own Anim enum, which differs from the reload one: a shared
      // gun slot comes first, and a grenade slot comes last.
      const ZAnimRecord* anims[ZActionChamberItem::AnimCountOf] = {
          a[side(HANDANIM_CHAMBER_GUN_L, HANDANIM_CHAMBER_GUN_R)],
          a[HANDANIM_CHAMBER_RIFLE],
          a[HANDANIM_CHAMBER_SHOTGUN],
          a[HANDANIM_CHAMBER_PUMPGUN],
          a[HANDANIM_CHAMBER_RPG],
          a[HANDANIM_CHAMBER_GRENADE]};
      return new ZActionChamberItem(type, this, hand, anims);
    }
    default:
      return nullptr;
  }
}
