/*
 * Plants a charge while the hero goes on walking: the base class supplies the walking animation,
 * and the placing runs beside it on the frame clock of its own animation. TryEnter picks the box
 * and stores its reference, Enter brings out the charge, and GetAnim, called as the action runs,
 * triggers TakeOut and then Arm as the clock passes their frames. The flags m_takenOut and
 * m_placed make each stage happen once and tell Leave whether the hand still has to be put back.
 * Engine calls may delete the charge, so it is looked up again through Charge() rather than held
 * as a pointer.
 */
#include "LWBackground/zlwheromovementplacec4.h"

#include <algorithm>

#include "LWBackground/hitpointcontrol.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zbombdamagelist.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwherostaterecord.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

// The hero makes this state through the records of the states that work level objects.
static const ZLWHeroStateRecord s_placeC4Record(ZLWHeroStateRecord::Make<ZLWHeroMovementPlaceC4>);

void ZLWHeroMovementPlaceC4::FindAnims() {
  ZLWHeroMovement::FindAnims();
  LookUp(&m_place, "Place_C4");
}

// The first match in list order wins when boxes overlap. Entries that are not hit-point
// controllers, have no geom or have no hit points left are passed over, so a destroyed box is not
// offered again.
HitpointControl* ZLWHeroMovementPlaceC4::BoxAt(const ZVec3& point) {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return nullptr;
  for (ZEventBase* routine : data->hitpointObjects) {
    auto* box = dynamic_cast<HitpointControl*>(routine);
    ZGEOM* geom = box ? box->GetAttachedGeom() : nullptr;
    // The box's inside test takes the point in the box's own frame.
    if (geom && box->GetHitPoints() > 0.0f && geom->ContainsPoint(geom->WorldToLocalPoint(point), 0.0f))
      return box;
  }
  return nullptr;
}

ZItem* ZLWHeroMovementPlaceC4::Charge() const { return dynamic_cast<ZItem*>(ZGEOM::GeomOf(m_charge)); }

// While the action runs, true keeps the state and only the cancel is offered. The inventory is
// looked at after OfferAction has succeeded, so the missing-charge notice answers a choice and
// does not appear just for standing in a box. m_box changes only on success.
bool ZLWHeroMovementPlaceC4::TryEnter(const ZMat3&, const ZVec3& pos, const ZVec3&) {
  if (IsActionBusy()) {
    OfferCancel(ZLWHERO::ContextCancelPlaceC4);
    return true;
  }
  ZLWHERO* hero = Hero();
  HitpointControl* box = hero ? BoxAt(pos + ZVec3{0.0f, Lift, 0.0f}) : nullptr;
  if (!box) return false;
  ZGameOSD* osd = hero->GetGameOSD();
  if (osd && osd->GetBombTimer() > 0.0f) return false;
  if (!OfferAction(ZLWHERO::ContextPlaceC4, OfferValue)) return false;
  if (!hero->FindInventoryItem(C4Kind)) {
    hero->ShowItemNotice(ZLWHERO::HelpText("YouDontHaveAnyC4"), ZLWHERO::NoticeColour, 0);
    return false;
  }
  m_box = ZGEOM::RefOf(box->GetAttachedGeom());
  return true;
}

// With no hero or charge this stops early, and the next GetAnim ends the action because Charge()
// finds nothing.
void ZLWHeroMovementPlaceC4::Enter() {
  ZLWHERO* hero = Hero();
  BeginAction(false);
  m_takenOut = m_placed = false;
  ZItem* charge = hero ? hero->FindInventoryItem(C4Kind) : nullptr;
  m_charge = ZGEOM::RefOf(charge);
  if (!hero || !charge) return;
  // Read before SetTempItem, which may change what the hand holds; RestoreHand relies on this
  // answer.
  m_wasInHand = hero->GetFirstHandItem() == charge;
  hero->SetTempItem(C4Kind);
  ShowActionProgress(true);
  hero->StampActionTime();
  // Once, as placing starts: the level's music follows the bomb.
  SendTo(LevelObjects::LevelControllerGeom(), "Msg_Music_BombPlaced");
}

// The temporary item goes first, then the hand is compared with the charge. A charge that was in
// the hand is attached again, displacing anything else there; one that was not is set back to its
// normal state. After an early cancel both GetAnim and Leave can call this, and the comparison
// keeps the second pass from attaching the charge twice.
void ZLWHeroMovementPlaceC4::RestoreHand() {
  ZLWHERO* hero = Hero();
  ZItem* charge = Charge();
  if (!hero) return;
  hero->RestoreTempItem();
  if (m_wasInHand && charge && hero->GetFirstHandItem() != charge) {
    if (hero->GetFirstHandItem()) hero->DetachFirstHand();
    hero->AttachFirstHand(m_charge);
  } else if (!m_wasInHand && charge && hero->GetFirstHandItem() != charge) {
    charge->SetState(IS_NORMAL, nullptr);
  }
}

void ZLWHeroMovementPlaceC4::TakeOut() {
  ZLWHERO* hero = Hero();
  ZItem* charge = Charge();
  if (!hero || !charge) return;
  hero->RestoreTempItem();
  if (hero->GetFirstHandItem() == charge) hero->DetachFirstHand();
  ZMat3 mat;
  ZVec3 pos;
  hero->GetPlacement(&mat, &pos);
  // Row 0 points backwards, so subtracting it moves the charge forward. With an unrotated hero at
  // the origin it lies at (-45, 0, 20).
  charge->PlaceAt(mat, pos - mat.r[0] * AheadOffset + mat.r[2] * SideOffset);
}

void ZLWHeroMovementPlaceC4::PublishDamageList() {
  ZGEOM* box = ZGEOM::GeomOf(m_box);
  ZEngineDataBase* database = EngineDataBase();
  // A box without a damage list publishes nothing; the charge is armed all the same.
  if (!box || !database || !ZBombDamageList::Of(box)) return;
  database->GetSceneCom()->SetLongTyped(DamageListValue, s32(m_box), COMTYPE_GEOMREF);
}

// The box fills in the record while the message is handled; a box that names no geom leaves the
// followers where they are. The request wants a squared radius, so an answer of 300 becomes 90000.
void ZLWHeroMovementPlaceC4::SendFollowersToSafety() {
  ZGEOM* box = ZGEOM::GeomOf(m_box);
  ZLWHERO* hero = Hero();
  if (!box || !hero) return;
  SafePointInfo info;
  ZMsgRecord<SafePointInfo> reply(&info);
  SendTo(box, "Msg_GetSafePointInfo", reply.Data());
  if (!info.geom) return;
  ZLWHERO::SafepointRequest request;
  request.centre = m_box;
  request.squaredRadius = info.value * info.value;
  request.safepointList = ZGEOM::RefOf(info.geom);
  hero->SendFollowersToSafepoints(request);
}

void ZLWHeroMovementPlaceC4::Arm() {
  ZLWHERO* hero = Hero();
  ZItem* charge = Charge();
  if (!hero || !charge) return;
  // The charge lies in the hero's room, staying the hero's so that its blast counts as the hero's.
  ZMat3 mat;
  ZVec3 pos;
  // The world placement is taken before the owner changes, since attaching can move the charge;
  // SetRootTM puts it back afterwards. The charge is resolved again after each attach because that
  // call may remove it.
  charge->GetWorldMatPos(&mat, &pos);
  ZGEOM* room = hero->GetParent();
  while (room && !dynamic_cast<ZROOM*>(room)) room = room->GetParent();
  // The hero owns it already, and an owner's item stays where it is: it is let go into the room
  // first, else it would ride along with him.
  charge->AttachToOwner(0, dynamic_cast<ZROOM*>(room), false);
  if (ZItem* loose = Charge()) loose->AttachToOwner(ZGEOM::RefOf(hero), dynamic_cast<ZROOM*>(room), false);
  if (ZItem* still = Charge()) {
    still->SetRootTM(mat, pos);
    // Published before activation, so the list can already be found by whatever the activation
    // starts.
    PublishDamageList();
    still->SetState(IS_ACTIVATE, nullptr);
  }
  SendFollowersToSafety();
  ShowActionProgress(false);
}

float ZLWHeroMovementPlaceC4::GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos,
                                      const ZMat3& newMat, const ZVec3& newPos) {
  const float phase = ZLWHeroMovement::GetAnim(header, mat, oldPos, newMat, newPos);
  if (!IsActionBusy()) return phase;
  ZLWHERO* hero = Hero();
  if (!hero || hero->IsDead() || !m_place.header || !Charge()) {
    EndAction();
    return phase;
  }
  const float f = ActionFrames(m_place);
  // Tested before the take-out, so a cancel seen in the very frame that passes ReleaseFrame still
  // puts the hand back.
  if (f > 0.0f && IsActionCancelled() && !m_placed) {
    if (!m_takenOut) RestoreHand();
    EndAction();
    return phase;
  }
  // The stages are tested in order and not exclusively: a long frame from 30 to 130 takes the
  // charge out and arms it in the same call. Each flag is set before its call.
  if (f > ReleaseFrame && !m_takenOut) {
    m_takenOut = true;
    TakeOut();
  }
  // Frame 64 shows 0.5; past frame 128 the progress is no longer updated.
  if (f / ArmFrame <= 1.0f) SetActionProgress(f / ArmFrame);
  if (f > ArmFrame && !m_placed) {
    m_placed = true;
    Arm();
  }
  if (f > AnimFrameSpan(m_place)) EndAction();
  return phase;
}

bool ZLWHeroMovementPlaceC4::Leave(bool cancel) {
  if (!ReleaseAction(cancel)) return false;
  // Covers a state that ends before the charge has left the hand. m_charge must still be set here,
  // as RestoreHand resolves the item through it.
  if (!m_takenOut && !m_placed && m_charge) RestoreHand();
  ShowActionProgress(false);
  if (ZLWHERO* hero = Hero()) hero->ClearActionTime();
  m_charge = 0;
  return true;
}
