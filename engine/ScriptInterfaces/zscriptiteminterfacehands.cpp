// Item_If: placing items, the hands of characters and moving items between characters.
#include <memory>

#include "engine/ScriptInterfaces/zscriptiteminterface.h"
#include "engine/ScriptInterfaces/zscriptsceneinterface.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

namespace {

// Gives log lines a printable name in every case: a null geom and a geom without a parent both
// read as "<NONAME>".
const char* ParentName(ZGEOM* geom) {
  ZGEOM* parent = geom ? geom->GetParent() : nullptr;
  return parent ? parent->GetShownName() : "<NONAME>";
}

const char* Shown(const char* name) { return name ? name : "<NONAME>"; }

}  // namespace

bool ZScriptItemInterface_t::IsOwnedBy(ZItem* item, ZGEOM* actor) {
  ZGEOM* owner = item->GetOwner();
  // The null test matters: without it an item with no owner would count as owned by an actor that
  // has no parent, as both pointers are null.
  return owner && (owner == actor || owner == actor->GetParent());
}

bool ZScriptItemInterface_t::CheckHandOwner(ZItem* item, ZGEOM* actor, const char* method) {
  if (IsOwnedBy(item, actor)) return true;
  SysCom->SetSource(ZSRC)->Printf("%s: %s is not the owner of %s", method, ParentName(actor),
                                  Shown(TemplateName(item)));
  return false;
}

// Placement ----------------------------------------------------------------------------------------

void ZScriptItemInterface_t::SetPosRel(ScriptCall& c) {
  c.SetInt(0, 0);
  ZItem* item = ItemArgument(c, 1, "WARNING: Unable to locate Item");
  if (!item) return;
  ZGEOM* frame = ZGEOM::GeomOf(c.Payload(0));
  if (!frame) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZScriptItemInterface_t::SetPosRel -> Unable to locate object");
    return;
  }
  // Arguments 2 to 4 are the point and 5 to 7 the direction, both in the frame's own space; a
  // vector takes three argument slots.
  ZVec3 point = frame->LocalToWorldPoint(c.Vector(2));
  ZVec3 direction = c.Vector(5);
  // Normalized while still local. A zero direction is left as it is, so there is no division by a
  // zero length.
  direction.NormalizeUnlessZero();
  direction = frame->LocalToWorldDir(direction);
  // The direction becomes the item's forward axis; no up vector.
  ZMat3 mat;
  Mat3FromDirection(mat, &direction, nullptr);
  // The frame serves only for the conversion; the item gets a world transform and this method does
  // not make it the frame's child.
  item->SetRootTM(mat, point);
  c.SetInt(0, 1);
}

void ZScriptItemInterface_t::AttachItem(ScriptCall& c) {
  c.SetInt(0, 0);
  ZItem* item = ItemArgument(c, 1, "WARNING: Unable to locate Item");
  if (!item) return;
  ZGEOM* placement = ZGEOM::GeomOf(c.Payload(0));
  if (!placement) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZScriptItemInterface_t::AttachItem -> Unable to locate object");
    return;
  }
  // The routine on the placement object does the placing.
  ZProfileScope profile("AttachItem");
  // The message carries the item's reference, not a pointer. The profile scope ends with the
  // method, so it covers this call.
  placement->SendMessage(placement, EngineMessageId("PlaceItem"), ZGEOM::RefOf(item));
}

void ZScriptItemInterface_t::IsItemAttached(ScriptCall& c) {
  ZGEOM* placement = ZGEOM::GeomOf(c.Payload(1));
  const char* name = c.Text(2);
  if (!placement) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZScriptItemInterface_t::IsItemAttached -> Unable to locate object");
    return;
  }
  // Unlike in CreateItem there is no fallback to WeaponsGroup: a template found only there ends in
  // a warning.
  ZGROUP* items = SceneGroup("ItemsGroup");
  if (!items) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate ItemsGroup");
    return;
  }
  ZGEOM* itemTemplate = name ? items->FindChild(name) : nullptr;
  if (!itemTemplate) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate item %s in ItemsGroup", Shown(name));
    return;
  }
  auto record = std::make_unique<CCom>();
  record->SetLongTyped("rWhosChecking", c.Int(0), COMTYPE_GEOMREF);
  // Geoms are named by their GeomRef wherever a record carries one.
  record->SetLongTyped("rCheckForItemGroup", s32(ZGEOM::RefOf(itemTemplate)), COMTYPE_GEOMREF);
  {
    // The wrapper is gone before the answer is read, while the record itself lives until the
    // method returns.
    ZMsgRecord<CCom> sent(record.get());
    placement->SendMessage(placement, EngineMessageId("MSG_CHECKFORITEMINPLACE"), sent.Data());
  }
  // The receiver answers through the record: an "rItem" entry means yes, and its value is not
  // looked at.
  c.SetBool(0, record->Exists("rItem", 0));
}

// Hands --------------------------------------------------------------------------------------------

void ZScriptItemInterface_t::AttachHand(ScriptCall& c, bool right, const char* method) {
  c.SetInt(0, 0);
  ZLNKWHANDS* actor = GetActor(c.Payload(0));
  ZItem* item = GetValidItem(c.Payload(1));
  // Both lookups have run by now, so two bad references give two warnings. The owner test needs
  // both objects, and it comes before the item is touched, so a refused item stays hidden or
  // inactive if it was.
  if (!actor || !item || !CheckHandOwner(item, actor, method)) return;
  item->SetHidden(false);
  item->Activate();
  // Not immediate: the character raises the item through its hand.
  if (right)
    actor->SetHandItem(item, false);
  else
    actor->SetOtherHandItem(item, false);
  c.SetInt(0, 1);
}

void ZScriptItemInterface_t::AttachRHand(ScriptCall& c) { AttachHand(c, true, "AttachRHand"); }

void ZScriptItemInterface_t::AttachLHand(ScriptCall& c) { AttachHand(c, false, "AttachLHand"); }

void ZScriptItemInterface_t::DetachRHand(ScriptCall& c) {
  c.SetInt(0, 0);
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(0));
  auto* actor = geom && geom->IsKindOf(ZLNKWHANDS::TypeId) ? dynamic_cast<ZLNKWHANDS*>(geom) : nullptr;
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate Actor");
    return;
  }
  if (!actor) {
    SysCom->SetSource(ZSRC)->Printf("WARNING:  Actor %s is not a character", geom->GetShownName());
    return;
  }
  ZItem* item = ItemArgument(c, 1, "WARNING: Unable to locate Item");
  if (!item || !CheckHandOwner(item, actor, "DetachRHand")) return;
  // The hand lets go; the item itself stays where and as it is.
  actor->SetFirstHandRef(0);
  c.SetInt(0, 1);
}

void ZScriptItemInterface_t::HandItem(ScriptCall& c, bool right) {
  c.SetInt(0, 0);
  ZLNKWHANDS* actor = GetActor(c.Payload(0));
  if (!actor) return;
  // The first hand is the right one and the second the left, the same pairing as in TransferItem,
  // where SetHandItem clears the first and SetOtherHandItem the second.
  c.SetInt(0, s32(ZGEOM::RefOf(right ? actor->GetFirstHandItem() : actor->GetSecondHandItem())));
}

void ZScriptItemInterface_t::GetLeftHandItem(ScriptCall& c) { HandItem(c, false); }

void ZScriptItemInterface_t::GetRightHandItem(ScriptCall& c) { HandItem(c, true); }

void ZScriptItemInterface_t::PickUpItem(ScriptCall& c) {
  ZGEOM* item = ZGEOM::GeomOf(c.Payload(0));
  auto* actor = dynamic_cast<ZLNKWHANDS*>(ZGEOM::GeomOf(c.Payload(1)));
  // The argument order is reversed against the attach methods: the item comes first, the character
  // second. There is no owner test, and no result is written.
  if (item && actor && actor->IsKindOf(ZLNKWHANDS::TypeId)) actor->SendPickupItem(item);
}

// Moving items between characters ---------------------------------------------------------------------

void ZScriptItemInterface_t::TransferItem(ScriptCall& c) {
  c.SetInt(0, 0);
  u32 fromRef = c.Payload(0);
  u32 toRef = c.Payload(1);
  ZGEOM* from = ZGEOM::GeomOf(fromRef);
  ZGEOM* to = ZGEOM::GeomOf(toRef);
  // Any two scene objects pass this test; whether the old owner has hands is asked further down.
  if (!from || !to) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ItemSNIF::TransferItem(): Unable to locate one of the actors");
    return;
  }
  ZItem* item = ItemArgument(c, 2, "WARNING: ItemSNIF::TransferItem(): Item does not exist");
  if (!item) return;
  SysCom->SetSource(ZSRC)->Printf("Transfer %s from %s to %s", Shown(TemplateName(item)), ParentName(from),
                                  ParentName(to));
  // The item leaves the hands of the old owner before it changes owners.
  if (ZLNKWHANDS* hands = GetActor(fromRef)) {
    // Each hand is tested on its own, so a hand that holds another item keeps it. The change is
    // immediate here, where AttachHand passes false.
    if (hands->GetFirstHandItem() == item) hands->SetHandItem(nullptr, true);
    if (hands->GetSecondHandItem() == item) hands->SetOtherHandItem(nullptr, true);
  }
  // The group is null when the new owner has no parent or its parent is not a group.
  item->AttachToOwner(toRef, PlacementGroup(to), true);
  c.SetInt(0, 1);
}
