/*
 * Carries out script calls on items. A call arrives in CallMethod with a method index, and the
 * shared method array runs the matching row of s_methodDefs. The method resolves the references in
 * its arguments and works on the item or character they name. Those with an integer result store
 * the failure answer 0 first and replace it once the work is done, so an early return needs no
 * further step. CheckSetOwner and SetOwner both hand the item over through its AttachToOwner,
 * which gets the new owner's reference and parent group.
 */
#include "engine/ScriptInterfaces/zscriptiteminterface.h"

#include "engine/ScriptInterfaces/zscriptsceneinterface.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZScriptItemInterface_t::s_methodDefs[] = {
    {"CreateItem", ScriptMethod<&ZScriptItemInterface_t::CreateItem>},                  // 0
    {"DeleteItem", ScriptMethod<&ZScriptItemInterface_t::DeleteItem>},                  // 1
    {"GetRef", ScriptMethod<&ZScriptItemInterface_t::GetRef>},                          // 2
    {"GetName", ScriptMethod<&ZScriptItemInterface_t::GetName>},                        // 3
    {"CheckSetOwner", ScriptMethod<&ZScriptItemInterface_t::CheckSetOwner>},            // 4
    {"SetOwner", ScriptMethod<&ZScriptItemInterface_t::SetOwner>},                      // 5
    {"GetOwner", ScriptMethod<&ZScriptItemInterface_t::GetOwner>},                      // 6
    {"SetPosRel", ScriptMethod<&ZScriptItemInterface_t::SetPosRel>},                    // 7
    {"AttachRHand", ScriptMethod<&ZScriptItemInterface_t::AttachRHand>},                // 8
    {"DetachRHand", ScriptMethod<&ZScriptItemInterface_t::DetachRHand>},                // 9
    {"AttachLHand", ScriptMethod<&ZScriptItemInterface_t::AttachLHand>},                // 10
    {"AttachItem", ScriptMethod<&ZScriptItemInterface_t::AttachItem>},                  // 11
    {"IsItemAttached", ScriptMethod<&ZScriptItemInterface_t::IsItemAttached>},          // 12
    {"TransferItem", ScriptMethod<&ZScriptItemInterface_t::TransferItem>},              // 13
    {"PickUpItem", ScriptMethod<&ZScriptItemInterface_t::PickUpItem>},                  // 14
    {"GetLeftHandItem", ScriptMethod<&ZScriptItemInterface_t::GetLeftHandItem>},        // 15
    {"GetRightHandItem", ScriptMethod<&ZScriptItemInterface_t::GetRightHandItem>},      // 16
    {"AddToTrackLinks", ScriptMethod<&ZScriptItemInterface_t::AddToTrackLinks>},        // 17
    {"AddTrackLinkObject", ScriptMethod<&ZScriptItemInterface_t::AddTrackLinkObject>},  // 18
    {"DisablePickup", ScriptMethod<&ZScriptItemInterface_t::DisablePickup>},            // 19
};

ScriptInterfaceMethods& ZScriptItemInterface_t::Methods() {
  // A function-local static is built on the first call, so the array exists for whichever
  // constructor runs first, and every instance of the class shares it.
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZScriptItemInterface_t");
  return methods;
}

ZScriptItemInterface_t::ZScriptItemInterface_t() { Methods().Ensure(this); }

ZScriptItemInterface_t::ZScriptItemInterface_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*)
    : ZScriptGlobalInterface(stream) {
  Methods().Ensure(this);
}

void ZScriptItemInterface_t::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void ZScriptItemInterface_t::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
}

// Lookups ------------------------------------------------------------------------------------------

ZItem* ZScriptItemInterface_t::ItemOf(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  // The engine's own type test comes first and the cast then gives the C++ pointer; a null geom
  // stops at the first operand.
  return geom && geom->IsKindOf(ZItem::TypeId) ? dynamic_cast<ZItem*>(geom) : nullptr;
}

ZItem* ZScriptItemInterface_t::GetValidItem(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  // Looked up apart from the geom so that the two failures get different warnings: no object at
  // all, or an object of another type.
  ZItem* item = ItemOf(ref);
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZScriptItemInterface_t::GetValidItem -> Unable to locate object");
  } else if (!item) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZScriptItemInterface_t::GetValidItem -> Object [%s] is not an ZItem", geom->GetShownName());
  }
  return item;
}

ZLNKWHANDS* ZScriptItemInterface_t::GetActor(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  ZLNKWHANDS* actor = geom && geom->IsKindOf(ZLNKWHANDS::TypeId) ? dynamic_cast<ZLNKWHANDS*>(geom) : nullptr;
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate actor");
  } else if (!actor) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Object %s is not an ZGT_ZLNKWHANDS", geom->GetShownName());
  }
  return actor;
}

ZItem* ZScriptItemInterface_t::ItemArgument(ScriptCall& c, u32 i, const char* missing) {
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(i));
  ZItem* item = ItemOf(c.Payload(i));
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf("%s", missing);
  } else if (!item) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Object %s is not an item", geom->GetShownName());
  }
  return item;
}

const char* ZScriptItemInterface_t::TemplateName(ZItem* item) {
  ZItemTemplate* itemTemplate = item->GetTemplate();
  return itemTemplate ? itemTemplate->GetShownName() : nullptr;
}

ZGROUP* ZScriptItemInterface_t::SceneGroup(const char* valueName) {
  CCom* values = ZScriptSceneInterface_t::SceneValues();
  s32 ref = 0;
  if (values) values->GetLongValue(valueName, &ref);
  // ref is still 0 when there is no scene value store. The cast turns a geom that is not a group
  // into null, so callers test one pointer for every failure.
  return dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(u32(ref)));
}

ZGROUP* ZScriptItemInterface_t::PlacementGroup(ZGEOM* actor) {
  return actor ? dynamic_cast<ZGROUP*>(actor->GetParent()) : nullptr;
}

// Creating, deleting and finding items -------------------------------------------------------------

void ZScriptItemInterface_t::CreateItem(ScriptCall& c) {
  c.SetInt(0, 0);
  const char* name = c.Text(0);
  // Only one group is searched: the items group when the scene has one.
  ZGROUP* group = SceneGroup("ItemsGroup");
  if (!group) group = SceneGroup("WeaponsGroup");
  if (!group) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate any of ItemsGroup, WeaponsGroup");
    return;
  }
  // A name that is no text skips the search and ends in the same warning as an unknown one, so
  // name is not null below that point.
  ZGEOM* found = name ? group->FindChild(name) : nullptr;
  if (!found) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate item %s in ItemsGroup or WeaponsGroup",
                                    name ? name : "");
    return;
  }
  auto* itemTemplate = dynamic_cast<ZItemTemplate*>(found);
  ZROOM* root = SceneRoot();
  // Three failures share one warning: the found object is not a template, the scene has no root,
  // or the template makes no item.
  ZItem* item = itemTemplate && root ? itemTemplate->CreateItem(root, ZItemTemplate::ItemTag) : nullptr;
  if (!item) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to create item %s", name);
    return;
  }
  c.SetInt(0, s32(ZGEOM::RefOf(item)));
}

void ZScriptItemInterface_t::DeleteItem(ScriptCall& c) {
  c.SetInt(0, 0);
  ZItem* item = ItemArgument(c, 0, "WARNING: Unable to locate item");
  if (!item) return;
  delete item;
  c.SetInt(0, 1);
}

void ZScriptItemInterface_t::GetRef(ScriptCall& c) {
  c.SetInt(0, 0);
  ZGEOM* actor = ZGEOM::GeomOf(c.Payload(0));
  const char* name = c.Text(1);
  if (!actor) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: (GetRef) Unable to locate Actor");
    return;
  }
  SMALLREFTAB inventory;
  {
    // The actor is handed the table to fill while ReceiveMessage runs. The inner block ends the
    // wrapper's life before the loop below reads the table.
    ZMsgRecord<REFTAB> sent(&inventory);
    actor->ReceiveMessage(EngineMessageId("MSG_GETINVENTORYLIST"), sent.Data(), nullptr);
  }
  // Every match overwrites the answer: the last one in inventory order wins.
  REFTABITER it;
  inventory.StartLoop(&it);
  while (uword* record = inventory.GetNextRecordNoCheck(&it)) {
    // Entries that are no item, or whose item has no template, are passed over. The comparison is
    // with the template's name, without regard to case, not with the item's own name.
    ZItem* item = ItemOf(u32(record[0]));
    const char* templateName = item ? TemplateName(item) : nullptr;
    if (templateName && name && StrCmpNoCase(templateName, name) == 0) c.SetInt(0, s32(u32(record[0])));
  }
}

void ZScriptItemInterface_t::GetName(ScriptCall& c) {
  const char* name = nullptr;
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(0));
  ZItem* item = ItemOf(c.Payload(0));
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZScriptItemInterface_t::GetName -> Unable to locate object");
  } else if (!item) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZScriptItemInterface_t::GetName -> Object [%s] is not an ZItem",
                                    geom->GetShownName());
  } else {
    name = TemplateName(item);
  }
  // Every path ends here, so the string result is written on failure too, from a null name. An
  // item without a template also gives null.
  c.SetNewString(0, name);
}

// Owners -----------------------------------------------------------------------------------------

void ZScriptItemInterface_t::CheckSetOwner(ScriptCall& c) {
  c.SetInt(0, 0);
  ZItem* item = ItemArgument(c, 1, "WARNING: (CheckSetOwner) Unable to locate Item");
  if (!item) return;
  // Unlike SetOwner, this refuses an item that already has an owner: the item stays with it and
  // the answer is 0.
  if (item->GetOwner()) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Object %s is owned", item->GetShownName());
    return;
  }
  u32 actorRef = c.Payload(0);
  item->AttachToOwner(actorRef, PlacementGroup(ZGEOM::GeomOf(actorRef)), true);
  c.SetInt(0, 1);
}

void ZScriptItemInterface_t::SetOwner(ScriptCall& c) {
  c.SetInt(0, 0);
  ZItem* item = ItemArgument(c, 1, "WARNING: (SetOwner) Unable to locate Item");
  if (!item) return;
  u32 actorRef = c.Payload(0);
  ZGEOM* owner = item->GetOwner();
  // Reference 0 on an owned item means release. For an item without an owner this block is skipped
  // and only the AttachToOwner call below runs.
  if (!actorRef && owner) {
    // A released item stays where it is in the world, in the room of its old owner.
    ZMat3 mat;
    ZVec3 pos;
    // Read before the item changes its parent, so that the placement it had with the old owner is
    // the one kept.
    item->GetWorldMatPos(&mat, &pos);
    if (auto* room = dynamic_cast<ZGROUP*>(owner->GetNode()->GetOwner(false)))
      room->AddChildGeom(item, false, true);
    // Written back after the move: an item that stood at world (5, 0, 2) is set to (5, 0, 2)
    // again. When the old owner is in no group the move is skipped, but the transform is still
    // set.
    item->SetRootTM(mat, pos);
  }
  item->AttachToOwner(actorRef, PlacementGroup(ZGEOM::GeomOf(actorRef)), true);
  c.SetInt(0, 1);
}

void ZScriptItemInterface_t::GetOwner(ScriptCall& c) {
  c.SetInt(0, 0);
  // An item without an owner is no failure: RefOf gets a null pointer and no warning is logged.
  if (ZItem* item = ItemArgument(c, 0, "WARNING: (GetOwner) Unable to locate Item"))
    c.SetInt(0, s32(ZGEOM::RefOf(item->GetOwner())));
}

void ZScriptItemInterface_t::DisablePickup(ScriptCall& c) {
  // The script says whether to disable, the item wants to know whether to enable, so the flag is
  // inverted: 1 gives false, 0 gives true. No result is written.
  if (ZItem* item = ItemOf(c.Payload(0))) return item->EnablePickupAction(c.Int(1) == 0);
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: DisablePickup script command is called with reference to non-item geom");
}

// Tracked objects ----------------------------------------------------------------------------------

void ZScriptItemInterface_t::AddToTrackLinks(ScriptCall& c) {
  ZROOM* root = SceneRoot();
  ZGEOM* list = root ? root->FindChild("TrackLinkObjects") : nullptr;
  if (!list) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate TrackLinkObjects");
    return;
  }
  // The list object sends the message to itself, and the argument travels as a raw reference that
  // is not resolved here.
  list->SendMessage(list, EngineMessageId("Msg_ObjectAdd"), c.Payload(0));
}

// Rows 17 and 18 of the table give scripts two names for one action.
void ZScriptItemInterface_t::AddTrackLinkObject(ScriptCall& c) { AddToTrackLinks(c); }
