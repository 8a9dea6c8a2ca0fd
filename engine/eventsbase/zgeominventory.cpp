// The inventory routine: the owner messages, adding and removing items, the cheats' gifts, the
// pickup actions on a dead owner and the saved record.
#include "engine/eventsbase/zgeominventory.h"

#include <strings.h>

#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/action.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_Inventory, "Inventory", "ZGEOM", 1,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE | EVENT_FLAG);

// The position in this table is the Message value that indexes m_messages, so entries must keep
// the enum's order. A null name gets the identifier 0 in OnInit.
const char* const ZGEOM_Inventory::MessageNames[MessageCount] = {
    "MSG_ADDTOINVENTORYSELECTION",
    "MSG_REMOVEFROMINVENTORYSELECTION",
    "MSG_CONNECTCUI",
    "MSG_DISCONNECTCUI",
    "MSG_INVENTORYSETACTIVELEFT",
    "MSG_INVENTORYSETACTIVERIGHT",
    "MSG_GIVEALLITEMS",
    "MSG_GIVEITEM",
    nullptr,
    nullptr,
    "InventoryOwnerDied",
    "MSG_ADDITEMTOINVENTORY",
    "MSG_REMOVEITEMFROMINVENTORY",
    "MSG_REMOVEWEAPONSFROMINVENTORY",
    "MSG_GETINVENTORYLIST",
    "MSG_REMOVEALLFROMINVENTORY",
};

namespace {

const char* OwnerName(ZGEOM* owner) { return owner ? owner->GetShownName() : "<NONAME>"; }

// The GeomRef a global value names; 0 when it is not set.
u32 GlobalRef(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetGlobalCom()->GetLongValue(name, &ref);
  return u32(ref);
}

}  // namespace

// Lifecycle and the saved record -----------------------------------------------------------------------

void ZGEOM_Inventory::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_initialItems.Clear();
  // The table is optional: it is read only when the next entry is one, so the reader is not moved
  // past an entry of another kind.
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(&m_initialItems);
}

void ZGEOM_Inventory::OnInit() {
  for (int i = 0; i < MessageCount; ++i)
    m_messages[i] = MessageNames[i] ? EngineMessageId(MessageNames[i]) : 0;
}

void ZGEOM_Inventory::OnStart() {
  if (m_initialItems.GetCount() > 0) AddInitialItems();
}

bool ZGEOM_Inventory::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // The identifiers below RemoveAll come before the display and the list, and RemoveAll's own
  // comes after them. LoadState steps over them in the same order, so a change here needs the same
  // change there.
  for (int i = 0; i < RemoveAll; ++i) writer->Write(m_messages[i]);
  writer->Write(s32(m_display));
  writer->Write(&m_items);
  writer->Write(m_messages[RemoveAll]);
  return true;
}

bool ZGEOM_Inventory::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The saved words keep the record's shape; the identifiers come from the names, which this run
  // may have numbered differently.
  u16 word = 0;
  for (int i = 0; i < RemoveAll; ++i) reader->Read(&word);
  s32 display = 0;
  reader->Read(&display);
  m_display = u32(display);
  m_items.Clear();
  reader->Read(&m_items);
  reader->Read(&word);
  OnInit();
  // The action handles are not part of the record. PostLoad fills this list again from the actions
  // found on the owner.
  m_pickupActions.Clear();
  return true;
}

// Rebuilds m_pickupActions by walking the action list reached through the owner's "Action" event
// and keeping each action whose object is a carried item. It acts on pass 0 only, so that later
// passes do not add the same handles again.
void ZGEOM_Inventory::PostLoad(int pass) {
  if (pass != 0) return;
  ZGEOM* owner = GetAttachedGeom();
  auto* first = owner ? dynamic_cast<CAction*>(owner->FindEvent("Action")) : nullptr;
  CActionList* list = first ? first->GetActionList() : nullptr;
  if (!list) return;
  for (int i = 0; i < list->count; ++i) {
    CAction* action = list->actions[i];
    u32 object = action ? action->GetObjectRef() : 0;
    if (object && m_items.FindRecord(object)) m_pickupActions.Add(action->GetRef());
  }
}

// Messages ---------------------------------------------------------------------------------------------

int ZGEOM_Inventory::OnMessage(u16 message, uword data) {
  // The identifiers are looked up by name at run time, so they cannot be the cases of a switch.
  auto is = [&](Message which) { return IsMessage(message, m_messages[which]); };
  if (is(SetActiveLeft) || is(SetActiveRight)) {
    SendToDisplay(is(SetActiveLeft) ? SetActiveLeft : SetActiveRight, data);
  } else if (is(ConnectCui)) {
    m_display = u32(data);
  } else if (is(DisconnectCui)) {
    m_display = 0;
  } else if (is(AddItemMessage)) {
    if (ZGEOM::RefAlive(u32(data))) AddItem(u32(data));
  } else if (is(RemoveItemMessage)) {
    RemoveItem(u32(data));
  } else if (is(GetList)) {
    if (REFTAB* out = ZMsgRecord<REFTAB>::From(data)) {
      // The index moves on only when CarriedItem returns an item. On null the entry has left the
      // list and i already stands for another one, so advancing would skip it. The other loops
      // over m_items follow the same rule.
      for (int i = 0; i < m_items.GetCount();) {
        if (CarriedItem(i)) out->Add(m_items.GetAt(i++));
      }
    }
  } else if (is(GiveAll)) {
    GiveAllItems();
  } else if (is(GiveItem)) {
    if (const char* name = ZMsgRecord<const char>::From(data)) GiveItemByName(name);
  } else if (is(OwnerDied)) {
    AddPickupActions();
  } else if (is(RemoveWeaponsMessage)) {
    RemoveWeapons();
  } else if (is(RemoveAll)) {
    RemoveAllItems();
  }
  return 0;
}

// Passes a message on under this routine's own identifier for it. Without an owner, or with a
// display that is unset or no longer alive, it is dropped silently.
void ZGEOM_Inventory::SendToDisplay(Message message, uword data) {
  ZGEOM* owner = GetAttachedGeom();
  if (owner && m_display && ZGEOM::RefAlive(m_display))
    owner->SendMessageToRef(m_display, m_messages[message], data);
}

// The list -----------------------------------------------------------------------------------------------

ZItem* ZGEOM_Inventory::CarriedItem(int index) {
  u32 ref = u32(m_items.GetAt(index));
  auto* item = dynamic_cast<ZItem*>(GeomOfRef(s32(ref)));
  if (item) return item;
  SysCom->SetSource(ZSRC)->Printf("WARNING: Item has been removed even though it's still in %s's inventory",
                                  OwnerName(GetAttachedGeom()));
  // The list holds references, not objects, so an item deleted elsewhere is noticed only here.
  // This lookup can therefore shorten m_items while a caller is walking it.
  m_items.Remove(ref);
  return nullptr;
}

ZItemTemplate* ZGEOM_Inventory::CarriedTemplate(int index, ZItem** item) {
  *item = CarriedItem(index);
  if (!*item) return nullptr;
  ZItemTemplate* itemTemplate = ZItem::TemplateOf((*item)->GetTemplateRef());
  if (itemTemplate) return itemTemplate;
  SysCom->SetSource(ZSRC)->Printf("WARNING: Missing ItemGroup value for item %s", (*item)->GetShownName());
  // An item without a template also leaves the list. Clearing *item along with it gives callers a
  // single test: a null item means the entry is gone, and a non-null one means the returned
  // template is valid.
  m_items.Remove(m_items.GetAt(index));
  *item = nullptr;
  return nullptr;
}

u32 ZGEOM_Inventory::FindItemByTemplate(ZItemTemplate* itemTemplate, bool matchNames) {
  if (!itemTemplate) return 0;
  for (int i = 0; i < m_items.GetCount();) {
    ZItem* item = nullptr;
    ZItemTemplate* carried = CarriedTemplate(i, &item);
    if (!item) continue;  // it left the list
    // The same template object always matches. With matchNames a different template of the same
    // name, ignoring case, matches too; the first hit in list order is returned.
    if (carried == itemTemplate ||
        (matchNames && strcasecmp(carried->GetShownName(), itemTemplate->GetShownName()) == 0))
      return u32(m_items.GetAt(i));
    ++i;
  }
  return 0;
}

u32 ZGEOM_Inventory::FindItemByTemplateKind(u32 typeId) {
  for (int i = 0; i < m_items.GetCount();) {
    ZItem* item = nullptr;
    ZItemTemplate* carried = CarriedTemplate(i, &item);
    if (!item) continue;
    if (carried->IsKindOf(typeId)) return u32(m_items.GetAt(i));
    ++i;
  }
  return 0;
}

// Adding and removing ---------------------------------------------------------------------------------

u32 ZGEOM_Inventory::AddItem(u32 ref) {
  ZGEOM* owner = GetAttachedGeom();
  ZGEOM* object = GeomOfRef(s32(ref));
  if (!object) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Tried to add non-existing item to Object %s", OwnerName(owner));
    return 0;
  }
  // The reference may name a finished item or a template. An item is taken as it is and its
  // template looked up; a template has a new item made from it further down.
  auto* item = dynamic_cast<ZItem*>(object);
  auto* itemTemplate = dynamic_cast<ZItemTemplate*>(object);
  if (!item && !itemTemplate) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Tried to add object %s, which is not an item, to Object %s",
                                    object->GetShownName(), OwnerName(owner));
    return 0;
  }
  if (item) itemTemplate = ZItem::TemplateOf(item->GetTemplateRef());
  // A vest is used up instead of being listed, so the result is 0 although nothing failed. Callers
  // cannot take 0 as an error.
  if (TakeAsArmour(object, itemTemplate)) return 0;
  const bool made = item == nullptr;
  if (made) {
    item = MakeItemFor(itemTemplate);
    if (!item) return 0;
  }
  u32 itemRef = ZGEOM::RefOf(item);
  if (auto* ammo = dynamic_cast<ZItemAmmo*>(item)) {
    // Ammunition of a template already carried is added to the carried item's count, and that
    // item's reference is returned instead of the one passed in. With 12 rounds carried, adding 7
    // leaves one entry with 19. The test against itemRef keeps an item that is already listed from
    // being added to itself.
    if (u32 carried = FindItemByTemplate(itemTemplate, false); carried && carried != itemRef) {
      auto* merged = dynamic_cast<ZItemAmmo*>(GeomOfRef(s32(carried)));
      if (merged) {
        merged->AddCount(ammo->GetCount());
        // A magazine made here only to be counted goes again; a picked-up one is its picker's.
        if (made) delete ammo;
        return carried;
      }
    }
  }
  // An item already listed is neither entered twice nor announced to the display again.
  if (m_items.FindRecord(itemRef)) return itemRef;
  m_items.Add(itemRef);
  SendToDisplay(AddToSelection, itemRef);
  return itemRef;
}

bool ZGEOM_Inventory::TakeAsArmour(ZGEOM* object, ZItemTemplate* itemTemplate) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner || !owner->IsKindOf(ZPlayer::TypeId) || !itemTemplate ||
      strcasecmp(itemTemplate->GetShownName(), "KevlarVest") != 0)
    return false;
  // The reference is kept because the message below runs other code that could delete the object.
  // It is looked up again before the delete, and the cast to ZItem is what spares a template.
  const u32 objectRef = ZGEOM::RefOf(object);
  owner->ReceiveMessage(EngineMessageId("MSG_SETARMORPOINTS"), uword(VestArmour), nullptr);
  if (ZGEOM* display = GeomOfRef(s32(GlobalRef("rArmorDisplay")))) display->SetHidden(false);
  // The vest is worn up; a template stays for the next vest.
  if (auto* vest = dynamic_cast<ZItem*>(GeomOfRef(s32(objectRef)))) delete vest;
  return true;
}

// Creates the item under the scene's root group and hides it. Ammunition is filled with one
// magazine's count and stays unattached, while other items are attached to the owner. Null comes
// back when there is no root, when creation fails or when the item did not survive its setup.
ZItem* ZGEOM_Inventory::MakeItemFor(ZItemTemplate* itemTemplate) {
  ZGEOM* owner = GetAttachedGeom();
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZItem* item = root ? itemTemplate->CreateItem(root, ZItemTemplate::ItemTag) : nullptr;
  if (!item) return nullptr;
  const u32 itemRef = ZGEOM::RefOf(item);
  item->SetState(IS_HIDE, nullptr);
  // Setting the state may end in the item's removal, so its reference is tested before the pointer
  // is used again. The return below does the same after attaching.
  if (!ZGEOM::RefAlive(itemRef)) return nullptr;
  if (auto* ammo = dynamic_cast<ZItemAmmo*>(item)) {
    if (auto* ammoTemplate = dynamic_cast<ZItemTemplateAmmo*>(itemTemplate))
      ammo->AddCount(ammoTemplate->GetProjectilesPerMagazine());
  } else if (owner) {
    item->AttachToOwner(ZGEOM::RefOf(owner), dynamic_cast<ZGROUP*>(owner->GetParent()), false);
  }
  return ZGEOM::RefAlive(itemRef) ? item : nullptr;
}

void ZGEOM_Inventory::RemoveItem(u32 ref) {
  ZGEOM* owner = GetAttachedGeom();
  ZGEOM* item = GeomOfRef(s32(ref));
  if (!item) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Tried to remove non-existing item from Object %s",
                                    OwnerName(owner));
    return;
  }
  if (!m_items.FindRecord(ref)) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Tried to remove item %s from Object %s which didn't have that item", item->GetShownName(),
        OwnerName(owner));
    return;
  }
  // The entry goes first, so that whatever the display and the ending actions do in response finds
  // the list without the item. The item itself is not deleted here; RemoveAllItems does that on
  // its own.
  m_items.Remove(ref);
  SendToDisplay(RemoveFromSelection, ref);
  EndPickupActions(ref);
}

void ZGEOM_Inventory::EndPickupActions(u32 itemRef) {
  ZGEOM* owner = GetAttachedGeom();
  for (int i = 0; i < m_pickupActions.GetCount();) {
    REF handle = REF(m_pickupActions.GetAt(i));
    CAction* action = CAction::FromRef(handle);
    // Only a live action for another item is kept. A handle whose action no longer exists falls
    // through and is cleared out as well.
    if (action && action->GetObjectRef() != itemRef) {
      ++i;
      continue;
    }
    m_pickupActions.Remove(handle);
    // Removing the routine ends the action: it leaves its list and the controller.
    if (action && owner) owner->RemoveEvent(action);
  }
}

void ZGEOM_Inventory::AddInitialItems() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  // Adding and setting up an item runs other code, so the owner and the item are checked through
  // their references after such calls instead of through pointers taken earlier.
  const u32 ownerRef = ZGEOM::RefOf(owner);
  // The list is taken first: it is given once, whatever the additions do.
  std::vector<u32> initial;
  for (int i = 0; i < m_initialItems.GetCount(); ++i) initial.push_back(u32(m_initialItems.GetAt(i)));
  m_initialItems.Clear();
  for (u32 ref : initial) {
    u32 itemRef = AddItem(ref);
    auto* item = dynamic_cast<ZItem*>(GeomOfRef(s32(itemRef)));
    // AddItem gives 0 for a vest that was worn or an entry it refused, so there is nothing to set
    // up. For merged ammunition it gives the item already carried, and the setup then applies to
    // that one.
    if (!item || !ZGEOM::RefAlive(ownerRef)) continue;
    // A character starts with its loaded weapons ready to fire, as a finished chambering leaves them:
    // a round in the chamber and the trigger set.
    if (auto* weapon = dynamic_cast<ZItemWeapon*>(item); weapon && weapon->GetAmmoLeft() > 0) {
      weapon->SetChambered(true);
      weapon->SetTriggerHeld(true);
    }
    ZBaseGeom* node = item->GetNode();
    // An item without a node, or with an inactive one, stays in the inventory but skips the
    // initialising, attaching and hiding below.
    if (!node || node->Has(ZBaseGeom::Inactive)) continue;
    // An item of the level data that is not initialised yet becomes an inventory item now.
    node->ModifyFlags(ZBaseGeom::Initialised, 0);
    item->PostInit();
    if (!ZGEOM::RefAlive(itemRef)) continue;
    item->AttachToOwner(ownerRef, nullptr, false);
    item->SetState(IS_HIDE, nullptr);
    // A two-handed item starts in the character's other hand.
    ZItemTemplate* itemTemplate = ZItem::TemplateOf(item->GetTemplateRef());
    auto* hands = dynamic_cast<ZLNKWHANDS*>(owner);
    if (hands && itemTemplate && itemTemplate->GetHands() == IH_TWOHANDED)
      hands->SetOtherHandItem(item, false);
  }
}

// Looks for one weapon, removes it and starts again from the front. RemoveItem messages the
// display and ends actions, which may change the list, so no index is kept across it. The weapons
// only leave the inventory; they are not deleted.
void ZGEOM_Inventory::RemoveWeapons() {
  for (;;) {
    u32 weapon = 0;
    for (int i = 0; i < m_items.GetCount() && !weapon;) {
      ZItem* item = CarriedItem(i);
      if (!item) continue;
      if (item->IsKindOf(ZItemWeapon::TypeId)) weapon = u32(m_items.GetAt(i));
      ++i;
    }
    if (!weapon) return;
    RemoveItem(weapon);
  }
}

// Takes the first entry until none is left, which needs no index that could go stale. Each pass
// takes that entry out, so the loop ends. Unlike RemoveWeapons it also deletes the items, after
// checking that the removal has not already done so.
void ZGEOM_Inventory::RemoveAllItems() {
  while (m_items.GetCount() > 0) {
    u32 ref = u32(m_items.GetAt(0));
    ZGEOM* item = GeomOfRef(s32(ref));
    if (!item) {
      m_items.Remove(ref);
      continue;
    }
    RemoveItem(ref);
    if (ZGEOM::RefAlive(ref)) delete item;
  }
}

// Gifts ---------------------------------------------------------------------------------------------------

template <class Visit>
void ZGEOM_Inventory::ForEachItemGroup(Visit visit) {
  for (const char* name : {"ItemsGroup", "WeaponsGroup"}) {
    auto* group = dynamic_cast<ZGROUP*>(GeomOfRef(s32(GlobalRef(name))));
    // A missing group ends the walk, so without "ItemsGroup" the weapons are not visited either.
    if (!group) return;
    visit(group);
  }
}

void ZGEOM_Inventory::GiveItemByName(const char* name) {
  if (!name) return;
  // Each group is searched on its own, so a name found in both is given from both.
  ForEachItemGroup([&](ZGROUP* group) { GiveItemFromGroup(group, name); });
  // This sets the count of all ammunition carried, not just of what was added, and it runs even
  // when the name matched nothing.
  SetAmmunitionCounts(GivenThrownCount, GivenAmmoCount);
}

void ZGEOM_Inventory::GiveAllItems() {
  ForEachItemGroup([&](ZGROUP* group) { AddMissingFromGroup(group); });
  SetAmmunitionCounts(AllAmmoCount, AllAmmoCount);
}

void ZGEOM_Inventory::SetAmmunitionCounts(s32 thrown, s32 others) {
  for (int i = 0; i < m_items.GetCount();) {
    ZItem* item = CarriedItem(i);
    if (!item) continue;
    if (auto* ammo = dynamic_cast<ZItemAmmo*>(item)) {
      const char* name = ammo->GetShownName();
      bool isThrown = strcasecmp(name, "Molotov") == 0 || strcasecmp(name, "FragGrenade") == 0;
      ammo->SetCount(isThrown ? thrown : others);
    }
    ++i;
  }
}

// Adds an item made from the template and, for a weapon, one from its first ammunition template.
// Ammunition already carried is not added again, but the weapon itself is: a caller that wants no
// second one must ask Carries first, as AddMissingFromGroup does.
void ZGEOM_Inventory::AddWithAmmunition(ZItemTemplate* itemTemplate) {
  AddItem(ZGEOM::RefOf(itemTemplate));
  auto* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(itemTemplate);
  ZItemTemplateAmmo* ammo = weaponTemplate ? weaponTemplate->GetAmmoTemplate(0) : nullptr;
  if (ammo && !Carries(ammo)) AddItem(ZGEOM::RefOf(ammo));
}

bool ZGEOM_Inventory::GiveItemFromGroup(ZGROUP* group, const char* name) {
  // The children are gathered as references before anything is given, because adding creates geoms
  // and could change the sibling chain being walked. Each reference is looked up again when its
  // turn comes.
  std::vector<u32> children;
  for (ZBaseGeom* node = group->GetNode()->GetFirstChild(); node; node = node->GetNextSibling())
    children.push_back(ZGEOM::RefOf(node->GetOwner()));
  for (u32 ref : children) {
    ZGEOM* child = GeomOfRef(s32(ref));
    if (auto* itemTemplate = dynamic_cast<ZItemTemplate*>(child)) {
      if (strcasecmp(itemTemplate->GetShownName(), name) != 0) continue;
      AddWithAmmunition(itemTemplate);
      return true;
    }
    // The type must be exactly GEOMTYPE_ZGROUP, so groups of a derived type are not searched. The
    // first match, depth first, ends the search at all levels.
    if (child && child->GetTypeId() == GEOMTYPE_ZGROUP &&
        GiveItemFromGroup(static_cast<ZGROUP*>(child), name))
      return true;
  }
  return false;
}

void ZGEOM_Inventory::AddMissingFromGroup(ZGROUP* group) {
  std::vector<u32> children;
  for (ZBaseGeom* node = group->GetNode()->GetFirstChild(); node; node = node->GetNextSibling())
    children.push_back(ZGEOM::RefOf(node->GetOwner()));
  for (u32 ref : children) {
    ZGEOM* child = GeomOfRef(s32(ref));
    if (auto* itemTemplate = dynamic_cast<ZItemTemplate*>(child)) {
      // The question is asked when the child's turn comes, not when the list is taken, so
      // ammunition that came with an earlier weapon is not given a second time.
      if (!Carries(itemTemplate)) AddWithAmmunition(itemTemplate);
    } else if (child && child->GetTypeId() == GEOMTYPE_ZGROUP) {
      AddMissingFromGroup(static_cast<ZGROUP*>(child));
    }
  }
}

// The dead owner --------------------------------------------------------------------------------------

void ZGEOM_Inventory::AddPickupActions() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  s32 priority = FirstPickupPriority;
  for (int i = 0; i < m_items.GetCount();) {
    ZItem* item = nullptr;
    ZItemTemplate* itemTemplate = CarriedTemplate(i, &item);
    if (!item) continue;
    // The index advances here, before the test on hands, so that an item skipped by it does not
    // hold up the loop.
    const u32 itemRef = u32(m_items.GetAt(i++));
    if (itemTemplate->GetHands() == IH_NONE) continue;
    char label[256];
    ZItem::PickupLabel(itemTemplate, label, sizeof label);
    CAction* action = CAction::AttachToGeom(owner, label, label, 0, 0, itemRef, priority, 0);
    if (action) m_pickupActions.Add(action->GetRef());
    // Only items that get this far lower the priority. If the first of three items needs no hands,
    // the second gets FirstPickupPriority and the third one step less.
    priority -= PickupPriorityStep;
  }
}

ZGEOM_Inventory* ZGEOM_Inventory::TransferAllTo(ZGEOM* geom) {
  if (!geom) return nullptr;
  const u32 targetRef = ZGEOM::RefOf(geom);
  auto* target = dynamic_cast<ZGEOM_Inventory*>(geom->FindEvent("Inventory"));
  if (!target) {
    target = dynamic_cast<ZGEOM_Inventory*>(geom->CreateEvent("ZGEOM_Inventory", -1));
    if (!target) return nullptr;
    target->SetUpWithoutProperties();
    // A routine created here has not been through the usual start, so its init event is called by
    // hand. OnInit sets the message identifiers, which must be there before the first item is
    // announced to it.
    target->CallTimed(EVENT_INIT, 0, 0);
  }
  while (m_items.GetCount() > 0) {
    u32 ref = u32(m_items.GetAt(0));
    auto* item = dynamic_cast<ZItem*>(GeomOfRef(s32(ref)));
    if (!item) {
      m_items.Remove(ref);
      continue;
    }
    // The item tells both owners: this inventory lets it go, the target's takes it.
    item->AttachToOwner(targetRef, nullptr, true);
    if (!ZGEOM::RefAlive(targetRef)) return nullptr;
    // If attaching has not already taken the item out of this list, it is removed here. The loop
    // always works on entry 0, so an entry left in place would keep it running forever.
    if (m_items.FindRecord(ref)) RemoveItem(ref);
  }
  // The inventory is looked up again, because the messages sent during the transfer may have
  // removed or replaced the one found at the start.
  return dynamic_cast<ZGEOM_Inventory*>(geom->FindEvent("Inventory"));
}
