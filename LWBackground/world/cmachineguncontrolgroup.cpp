// The mounted machine-gun routine.
#include "LWBackground/cmachineguncontrolgroup.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zstring.h"

// The level data names the class by its owner and short name.
using ZGROUP_MachinegunControlGroup = CMachinegunControlGroup;
ZROUT_CLASSINFO(ZGROUP_MachinegunControlGroup, "MachinegunControlGroup", "ZGROUP", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

constexpr float Pi = 3.14159265f;

// Null gives null, so callers pass an unresolved reference or an absent owner straight in.
ZLWActor* ActorOf(ZGEOM* geom) {
  return geom && geom->IsKindOf(ZLWActor::TypeId) ? dynamic_cast<ZLWActor*>(geom) : nullptr;
}

// An actor's own hand item is hidden while it mans the gun and shown again when it loses the gun.
void ShowHandItem(ZLWActor* actor, bool shown) {
  if (ZItem* item = actor->GetFirstHandItem()) item->SetHidden(!shown);
}

// A rotation whose z axis faces the direction (unit length), with +y kept up.
ZMat3 FacingRotation(const ZVec3& direction) {
  ZVec3 side = Vec3Cross(ZVec3{0.0f, 1.0f, 0.0f}, direction);
  // A direction straight up or down is parallel to +y, which makes the cross product zero; a fixed
  // side keeps the rotation defined.
  if (side.NormalizeUnlessZero() == 0.0f) side = {1.0f, 0.0f, 0.0f};
  ZMat3 mat;
  mat.r[0] = direction;
  mat.r[2] = side;
  mat.r[1] = Vec3Cross(direction, side);
  return mat;
}

// Zero counts as positive, so a direction exactly behind the gun is clamped to the +x edge of the
// arc and not to a zero vector.
float Sign(float value) { return value < 0.0f ? -1.0f : 1.0f; }

}  // namespace

// Properties and lifecycle -----------------------------------------------------------------------

void CMachinegunControlGroup::RegisterMessages() {
  using LevelObjects::Message;
  // The ids are 0 until this has run. They are not in the saved state, and both ways of
  // configuring the routine, from level data and by copy, call it.
  m_msgGetItem = Message("GetItemWeapon");
  m_msgAimAt = Message("AimWeaponAt");
  m_msgAimRef = Message("AimWeaponRef");
  m_msgCanAim = Message("CanAimWeaponRef");
  m_msgSetOwner = Message("SetOwner");
  m_msgGetOwner = Message("GetOwner");
  m_msgGetCenter = Message("GetCenter");
  m_msgLock = Message("LockTarget");
  m_msgGetTaken = Message("GetTaken");
  m_msgReserve = Message("MakeReservation");
  Message("ScriptEvent");
  m_msgGetReservedBy = Message("GetReservedBy");
  m_msgRenew = Message("RenewMachinegun");
}

void CMachinegunControlGroup::DeriveArcs() {
  // The negated comparison also catches a NaN, which would pass a plain "less than" test. A
  // half-arc of 0 degrees in the data therefore becomes 45 degrees.
  if (!(m_halfArc >= MinHalfArc)) m_halfArc = DefaultHalfArc;
  m_verticalArc = VerticalHalfArc;
  m_sinH = std::sin(m_halfArc);
  m_cosH = std::cos(m_halfArc);
  m_sinV = std::sin(m_verticalArc);
  m_cosV = std::cos(m_verticalArc);
  // With the default arcs the plain limits are cos 45 = 0.707 and sin 30 = 0.5, the strict ones
  // cos 40 = 0.766 and sin 25 = 0.423. A heading must reach its cosine, while an elevation must
  // not exceed its sine, so a narrower arc raises the first and lowers the second.
  m_cosHStrict = std::cos(m_halfArc - StrictMargin);
  m_sinVStrict = std::sin(m_verticalArc - StrictMargin);
}

void CMachinegunControlGroup::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  RegisterMessages();
  m_template = u32(reader->GetInt());
  m_mount = u32(reader->GetInt());
  // The data holds degrees and the rest of the routine works in radians: 90 becomes about 1.571.
  m_halfArc = float(reader->GetFloat()) * Pi / 180.0f;
  DeriveArcs();
}

void CMachinegunControlGroup::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<CMachinegunControlGroup*>(other);
  if (!source) return;
  RegisterMessages();
  // Only the configuration is copied. The gun item, boxes, target and reservation belong to one
  // gun, and the sines and cosines are derived again from the copied half-arc.
  m_template = source->m_template;
  m_mount = source->m_mount;
  m_halfArc = source->m_halfArc;
  DeriveArcs();
}

// The first gun to get here creates the list and publishes its reference in the scene's variables
// under the same name; later guns find it as a child of the root. Without a database or root the
// gun stays out of the list.
void CMachinegunControlGroup::JoinList() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return;
  auto* list = dynamic_cast<ZLIST*>(root->FindChild(ListName));
  if (!list) {
    list = dynamic_cast<ZLIST*>(root->CreateChild(ListName, "ZLIST", false, true));
    if (!list) return;
    list->PreInit();
    database->GetSceneCom()->SetLongTyped(ListName, s32(ZGEOM::RefOf(list)), COMTYPE_GEOMREF);
  }
  m_list = ZGEOM::RefOf(list);
  list->AddGeom(GetAttachedGeom());
  if (ZLWGameData* data = ZLWGameData::Get()) data->machinegunList = list;
}

void CMachinegunControlGroup::OnInit() { JoinList(); }

void CMachinegunControlGroup::HidePositionBoxes(ZGROUP* group) {
  for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZGEOM* geom = child->GetOwner();
    // The gun item is the routine's own, not one of the level's children.
    if (!geom || ZGEOM::RefOf(geom) == m_item) continue;
    if (geom->IsGroup()) break;
    if (WildcardCompare(geom->GetShownName(), "PosBox*") == 0) geom->SetHidden(true);
  }
}

void CMachinegunControlGroup::OnStart() {
  auto* group = GetOwnerAs<ZGROUP>();
  ZEngineDataBase* database = EngineDataBase();
  if (!group || !database) return;
  auto* itemTemplate = dynamic_cast<ZItemTemplate*>(ZGEOM::GeomOf(m_template));
  // An existing item is kept, so a repeated start does not create a second gun. Without a template
  // there is no item, but the boxes are still set up.
  if (itemTemplate && !GetGunItem()) {
    if (ZItem* item = itemTemplate->CreateItem(database->GetRootGroup(), ItemTag)) {
      item->AttachToOwner(0, group, false);
      m_item = ZGEOM::RefOf(item);
    }
  }
  HidePositionBoxes(group);
  ZGEOM* centre = group->FindChild("PosBox_Center");
  ZGEOM* hand = group->FindChild("PosBox_Hand");
  // A group without these boxes uses its own position for both, so aiming has a pivot in either
  // case.
  m_centre = ZGEOM::RefOf(centre ? centre : group);
  m_hand = ZGEOM::RefOf(hand ? hand : group);
}

// References -------------------------------------------------------------------------------------

ZItem* CMachinegunControlGroup::GetGunItem() const { return dynamic_cast<ZItem*>(ZGEOM::GeomOf(m_item)); }

// Ownership is read from the gun item itself and not from a field here; without an item there is
// no owner.
u32 CMachinegunControlGroup::GetOwnerRef() const {
  ZItem* item = GetGunItem();
  return item && item->GetOwner() ? item->GetOwnerRef() : 0;
}

u32 CMachinegunControlGroup::GetHolder() const { return ZGEOM::GeomOf(m_holder) ? m_holder : 0; }

u32 CMachinegunControlGroup::GetLockedTarget() const { return ZGEOM::GeomOf(m_target) ? m_target : 0; }

// The reference is resolved at each use, and the group stands in if the box has been deleted since
// the start.
ZGEOM* CMachinegunControlGroup::CentreBox() const {
  ZGEOM* centre = ZGEOM::GeomOf(m_centre);
  return centre ? centre : GetAttachedGeom();
}

ZGEOM* CMachinegunControlGroup::HandBox() const {
  ZGEOM* hand = ZGEOM::GeomOf(m_hand);
  return hand ? hand : GetAttachedGeom();
}

float CMachinegunControlGroup::NowSeconds() { return EngineSeconds(); }

// Aiming -----------------------------------------------------------------------------------------

bool CMachinegunControlGroup::FitIntoArc(const ZVec3& direction, bool strict, ZVec3* clamped) const {
  // Works on a unit vector, so y is the sine of the elevation and, once flattened and normalized,
  // z is the cosine of the heading from straight ahead. Each is clamped on its own, and the result
  // has unit length again. A zero vector counts as straight ahead.
  ZVec3 d = direction;
  if (d.NormalizeUnlessZero() == 0.0f) d = {0.0f, 0.0f, 1.0f};
  const float vertical = d.y;
  ZVec3 h{d.x, 0.0f, d.z};
  if (h.NormalizeUnlessZero() == 0.0f) h = {0.0f, 0.0f, 1.0f};
  bool inside = true;
  // With a 45 degree half-arc, a heading of 42 degrees (cosine 0.743) passes the plain limit 0.707
  // but fails the strict 0.766. The direction (1, 0, -1) has cosine -0.707 and is moved to the
  // edge at (0.707, 0, 0.707).
  if (h.z < (strict ? m_cosHStrict : m_cosH)) {
    h = {Sign(h.x) * m_sinH, 0.0f, m_cosH};
    inside = false;
  }
  if (std::fabs(vertical) > (strict ? m_sinVStrict : m_sinV)) {
    *clamped = h * m_cosV + ZVec3{0.0f, Sign(vertical) * m_sinV, 0.0f};
    return false;
  }
  // The horizontal part is scaled to what the elevation leaves of the unit length: a vertical of
  // 0.28 leaves 0.96.
  const float across = std::sqrt(std::max(0.0f, 1.0f - vertical * vertical));
  *clamped = h * across + ZVec3{0.0f, vertical, 0.0f};
  return inside;
}

// Points the gun as near to the point as the arc allows and returns true when the direction had to
// be clamped, false when it fitted. OnFrameUpdate relies on this sense to throw the owner off.
bool CMachinegunControlGroup::AimAt(const ZVec3& world) {
  ZGEOM* group = GetAttachedGeom();
  if (!group) return false;
  // Everything is worked out in the group's frame, so the arc turns with the group.
  const ZVec3 centre = group->WorldToLocalPoint(WorldPositionOf(CentreBox()));
  const ZVec3 hand = group->WorldToLocalPoint(WorldPositionOf(HandBox()));
  ZVec3 direction;
  const bool inside = FitIntoArc(group->WorldToLocalPoint(world) - centre, false, &direction);
  const ZMat3 rotation = FacingRotation(direction);
  // The item swings about the centre: the offset from centre to hand is turned with the gun, which
  // keeps their distance the same.
  if (ZItem* item = GetGunItem()) item->SetMatPos(rotation, centre + rotation.LocalToParent(hand - centre));
  if (ZGEOM* mount = ZGEOM::GeomOf(m_mount)) {
    // The mount only turns and keeps its position. Swapping two rows and negating the third each
    // flip the handedness, so together they leave it as it was in the gun's rotation.
    const ZMat3 turned = {{rotation.r[1], rotation.r[0], rotation.r[2] * -1.0f}};
    mount->SetMatPos(turned, mount->GetNode()->GetPos());
  }
  return !inside;
}

bool CMachinegunControlGroup::AimAtGeom(ZGEOM* target) {
  ZMat3 frame;
  ZVec3 point;
  target->GetWorldMatPos(&frame, &point);
  point.y += AimLift;
  // Without a system interface the frame time is 0, and the spray then neither decays nor
  // restarts.
  const float dt = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  ZLWActor* actor = ActorOf(target);
  if (m_spray > 0.0f) {
    // At full spray a random value of 0.25 shifts the point by 0.25 * 300 - 150 = -75 along the
    // target's own x axis, and the point also drops by 200. Both shrink with the factor, which
    // takes four seconds to fall from 1 to 0.
    point = point + frame.XAxis() * ((EngineRandomUnit() * SpraySpan - SpraySpan / 2.0f) * m_spray);
    point = point - frame.YAxis() * (SprayDrop * m_spray);
    m_spray = std::max(0.0f, m_spray - SprayDecay * dt);
  } else if (actor && actor->GetTeamId() == 0 && EngineRandomUnit() < SprayRestartRate * dt) {
    m_spray = 1.0f;
  }
  return AimAt(point);
}

// Tests without moving the gun or applying the spray. The strict limits leave a target accepted
// here some room to move before AimAt has to clamp and the owner loses the gun.
bool CMachinegunControlGroup::CanAimAt(ZGEOM* target) {
  ZGEOM* group = GetAttachedGeom();
  if (!group || !target) return false;
  ZVec3 point = WorldPositionOf(target);
  point.y += AimLift;
  const ZVec3 centre = group->WorldToLocalPoint(WorldPositionOf(CentreBox()));
  ZVec3 unused;
  return FitIntoArc(group->WorldToLocalPoint(point) - centre, true, &unused);
}

// Owner and reservation --------------------------------------------------------------------------

void CMachinegunControlGroup::ChangeOwner(u32 ownerRef) {
  ZItem* item = GetGunItem();
  ZGEOM* newOwner = ZGEOM::GeomOf(ownerRef);
  // A reference that does not resolve is treated as a request for no owner.
  if (!newOwner) ownerRef = 0;
  // Setting the same owner again skips this block and so keeps the reservation. Any other change
  // gives the old actor its hand item back and ends the reservation.
  if (ZLWActor* current = item ? ActorOf(item->GetOwner()) : nullptr; current && current != newOwner) {
    current->SetMannedGun(0);
    ShowHandItem(current, true);
    m_holder = 0;
  }
  if (ZLWActor* actor = ActorOf(newOwner)) {
    actor->SetMannedGun(m_item);
    ShowHandItem(actor, false);
    // With a locked target the frame update does the aiming, so the gun is turned straight ahead
    // only when there is none.
    if (!GetLockedTarget()) AimAt(CentreBox()->LocalToWorldPoint({0.0f, 0.0f, AheadDistance}));
  }
  if (item) item->AttachToOwner(ownerRef, GetOwnerAs<ZGROUP>(), false);
}

void CMachinegunControlGroup::Release() {
  // The target goes first, so nothing is left to aim at once the owner is gone.
  m_target = 0;
  m_spray = 0.0f;
  ChangeOwner(0);
}

void CMachinegunControlGroup::OnMakeReservation(u32 claimant) {
  const u32 holder = GetHolder();
  // The holder itself may ask again, which moves the expiry on: a request at 10.0 seconds lasts
  // until 12.0, and another at 11.5 until 13.5.
  if (holder && holder != claimant) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: A machine gun held by one character was asked for by another; it "
        "stays with the first");
    return;
  }
  m_holder = claimant;
  m_expiry = NowSeconds() + ReservationSeconds;
}

void CMachinegunControlGroup::OnLockTarget(u32 target) {
  m_target = target;
  ZLWActor* actor = ActorOf(ZGEOM::GeomOf(target));
  // Only actors of team 0 start with full spray; for other targets the gun aims exactly.
  m_spray = actor && actor->GetTeamId() == 0 ? 1.0f : 0.0f;
}

void CMachinegunControlGroup::OnCanAim(uword data) {
  // The record serves both ways: it brings the reference in, and it goes back unchanged for yes or
  // as 0 for no.
  u32* ref = ZMsgRecord<u32>::From(data);
  if (!ref || *ref == 0) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: CMachinegunControlGroup::CanAimWeaponRef recieved NULL as a parameter!!");
    return;
  }
  // A reference that no longer resolves cannot be aimed at either.
  if (!CanAimAt(ZGEOM::GeomOf(*ref))) *ref = 0;
}

// Questions and aim requests carry a message record in the data, while the owner, lock and
// reservation messages carry the reference itself. A question without a record is left unanswered.
int CMachinegunControlGroup::OnMessage(u16 message, uword data) {
  const auto answer = [data](u32 value) {
    if (u32* out = ZMsgRecord<u32>::From(data)) *out = value;
  };
  if (IsMessage(message, m_msgGetItem)) {
    answer(GetGunItem() ? m_item : 0);
  } else if (IsMessage(message, m_msgGetCenter)) {
    answer(ZGEOM::RefOf(CentreBox()));
  } else if (IsMessage(message, m_msgAimAt)) {
    if (const ZVec3* point = ZMsgRecord<ZVec3>::From(data)) AimAt(*point);
  } else if (IsMessage(message, m_msgAimRef)) {
    const u32* ref = ZMsgRecord<u32>::From(data);
    if (ZGEOM* target = ref ? ZGEOM::GeomOf(*ref) : nullptr) AimAtGeom(target);
  } else if (IsMessage(message, m_msgCanAim)) {
    OnCanAim(data);
  } else if (IsMessage(message, m_msgSetOwner)) {
    ChangeOwner(u32(data));
    // Giving up the gun also drops the target, so the next owner does not inherit it.
    if (!GetOwnerRef()) m_target = 0;
  } else if (IsMessage(message, m_msgGetOwner)) {
    answer(GetOwnerRef());
  } else if (IsMessage(message, m_msgLock)) {
    OnLockTarget(u32(data));
  } else if (IsMessage(message, m_msgGetTaken)) {
    // Taken means reserved or owned, as a character may hold the reservation before it becomes the
    // owner.
    answer(GetHolder() || GetOwnerRef() ? 1 : 0);
  } else if (IsMessage(message, m_msgGetReservedBy)) {
    answer(GetHolder());
  } else if (IsMessage(message, m_msgReserve)) {
    OnMakeReservation(u32(data));
  }
  return 0;
}

// Frame update -----------------------------------------------------------------------------------

void CMachinegunControlGroup::SeatOwner(ZGEOM* owner) {
  // Only this kind of character can be placed; another owner, or none, is left where it is.
  auto* character = dynamic_cast<ZIKLNKOBJ*>(owner);
  if (!character) return;
  ZMat3 box;
  ZVec3 pos;
  CentreBox()->GetWorldMatPos(&box, &pos);
  pos = pos - box.r[0] * SeatRow1 - box.r[2] * SeatRow3 - box.r[1] * SeatRow2;
  const ZMat3 seat = {{box.r[0] * -1.0f, box.r[2], box.r[1]}};
  character->PlaceAt(seat, pos);
}

void CMachinegunControlGroup::OnFrameUpdate() {
  // The reservation drives the whole update: without one the owner is neither seated nor thrown
  // off, and the gun does not follow its target.
  if (m_holder == 0) return;
  if (!GetHolder() || NowSeconds() > m_expiry) {
    const u32 former = GetHolder();
    // The holder is cleared before the message so that the check after it can tell a renewal from
    // silence. A holder that no longer resolves is not asked, and the gun is released at once.
    m_holder = 0;
    // The holder may renew at once with "MakeReservation".
    if (former) GetAttachedGeom()->SendMessage(ZGEOM::GeomOf(former), m_msgRenew, 0);
    if (!GetHolder()) {
      Release();
      return;
    }
  }
  ZGEOM* target = ZGEOM::GeomOf(GetLockedTarget());
  if (!target) return;
  // The owner is fetched before Release, which would leave nobody to tell.
  ZGEOM* owner = ZGEOM::GeomOf(GetOwnerRef());
  SeatOwner(owner);
  if (!AimAtGeom(target)) return;
  // The gun is already free when the former owner gets the message, so its reaction finds no owner
  // or target here.
  Release();
  if (owner) GetAttachedGeom()->SendMessage(owner, LevelObjects::Message("MachineGunNoGood"), 0);
}

// Saved state ------------------------------------------------------------------------------------

bool CMachinegunControlGroup::SaveState(ZSaveGame* writer) {
  // The order is the record's layout, and LoadState has to read the same sequence.
  ZRoutineBase::SaveState(writer);
  writer->Write(m_halfArc)->Write(m_verticalArc);
  writer->Write(m_sinH)
      ->Write(m_cosH)
      ->Write(m_sinV)
      ->Write(m_cosV)
      ->Write(m_cosHStrict)
      ->Write(m_sinVStrict);
  writer->Write(m_template)->Write(m_mount)->Write(m_item)->Write(m_centre)->Write(m_hand);
  writer->Write(m_list)->Write(m_target)->Write(m_holder)->Write(m_expiry);
  return true;
}

bool CMachinegunControlGroup::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The sines and cosines come from the record too, so the arcs need not be derived again.
  for (float* value :
       {&m_halfArc, &m_verticalArc, &m_sinH, &m_cosH, &m_sinV, &m_cosV, &m_cosHStrict, &m_sinVStrict})
    reader->Read(value);
  for (u32* ref : {&m_template, &m_mount, &m_item, &m_centre, &m_hand, &m_list, &m_target, &m_holder})
    reader->Read(ref);
  reader->Read(&m_expiry);
  // The spray is not saved; after a load the gun aims exactly until a lock or the random restart
  // sets it again.
  m_spray = 0.0f;
  return true;
}
