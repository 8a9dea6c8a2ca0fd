// ZLNKWHANDS: the item messages and the decisions that turn them into hand actions, the requests a
// character sends itself, and the ammunition kept in the inventory.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"

namespace {

constexpr u32 ContainerTypeId = 0x1007DA;
constexpr float ReachHeight = 200.0f;
// Kept squared so that IsWithinReach can compare without a square root: 80 * 80 = 6400.
constexpr float ReachDistanceSq = 80.0f * 80.0f;

ZItem* ItemOfRef(u32 ref) { return dynamic_cast<ZItem*>(ZGEOM::GeomOf(ref)); }

ZItemTemplate* TemplateOfItem(ZItem* item) {
  return item ? ZItem::TemplateOf(item->GetTemplateRef()) : nullptr;
}

bool IsLarge(ZItem* item) {
  ZItemTemplate* itemTemplate = TemplateOfItem(item);
  return itemTemplate && itemTemplate->GetSize() == ITEMSIZE_LARGE;
}

// The GeomRefs of a list value (a reference table); empty when the value is missing or not a list.
std::vector<u32> RefList(CCom* values, const char* name) {
  std::vector<u32> refs;
  const CComType* type = values->GetType(name);
  if (!type || type->id != COMTYPE_GEOMREFTAB) return refs;
  const auto* words = static_cast<const u8*>(values->GetDataPtr(name, COMKIND_INT));
  if (!words) return refs;
  u32 bytes = 0;
  memcpy(&bytes, words, sizeof bytes);
  // The first four bytes give the size of the table in bytes, themselves included, and the refs
  // follow. A size of 12 yields two refs, at offsets 4 and 8; a size of 4 or less yields none.
  for (u32 at = 4; at + 4 <= bytes; at += 4) {
    u32 ref = 0;
    memcpy(&ref, words + at, sizeof ref);
    refs.push_back(ref);
  }
  return refs;
}

}  // namespace

// Messages ------------------------------------------------------------------------------------------

void* ZLNKWHANDS::OnMessage(u32 message, uword data) {
  // The two range messages carry the bare ref in data, not a value record, so they are handled
  // before data is read as a CCom.
  if (message == m_msgEnterItemRange) {
    AddItem(u32(data));
    return nullptr;
  }
  if (message == m_msgLeaveItemRange) {
    RemoveItem(u32(data));
    return nullptr;
  }
  // Only these messages have their data read as a CCom. m_msgCalcMats is ruled out first, so it
  // reaches the base class even if an item message shares its id.
  const bool itemMessage =
      message != m_msgCalcMats &&
      (message == m_msgDropItem || message == m_msgUseItem || message == m_msgCanPickupItem ||
       message == m_msgPickupItem || message == m_msgReloadWeapon || message == m_msgPushButton);
  CCom* values = itemMessage ? ZMsgRecord<CCom>::From(data) : nullptr;
  if (!values) return ZCTRLIKLNKOBJ::OnMessage(message, data);
  s32 ref = 0;
  values->GetLongValue("rItem", &ref);
  ZItem* item = ItemOfRef(u32(ref));
  // Settled before the message is handled, because the action may affect the item and the return
  // below should not need it again.
  const bool hasTemplate = TemplateOfItem(item) != nullptr;
  // The answer starts as greyed out, and HandleItemMessage clears it only for an item that can be
  // held and is within reach. Any early return there leaves the refusal standing.
  if (message == m_msgCanPickupItem) values->SetLongTyped("lGrey", 1, COMTYPE_LONG);
  HandleItemMessage(message, values, item);
  // An item with a template ends the message here; otherwise the base class sees it too, after the
  // handling above.
  return hasTemplate ? nullptr : ZCTRLIKLNKOBJ::OnMessage(message, data);
}

void ZLNKWHANDS::HandleItemMessage(u32 message, CCom* values, ZItem* item) {
  if (message == m_msgDropItem) {
    DropItem(item);
  } else if (message == m_msgPushButton) {
    PushButton(item);
  } else if (message == m_msgUseItem) {
    HandleUseMessage(values);
  } else if (message == m_msgReloadWeapon) {
    ReloadItem(item);
  } else {
    ZItemTemplate* itemTemplate = TemplateOfItem(item);
    // What remains are the two pickup messages; an item without a template, or one that no hand
    // can hold, is ignored.
    if (!itemTemplate || itemTemplate->GetHands() == IH_NONE) return;
    bool outOfHeight = false;
    float dx = 0.0f;
    const bool near = IsWithinReach(item, &outOfHeight, &dx);
    if (outOfHeight) return;
    if (message == m_msgCanPickupItem && near) {
      values->SetLongTyped("lGrey", 0, COMTYPE_LONG);
      return;
    }
    // Taken before CanTakeItem, which may already start an action to free a hand.
    const u32 itemRef = RefOf(item);
    StartPickup(CanTakeItem(item), itemRef, dx);
  }
}

void ZLNKWHANDS::HandleUseMessage(CCom* values) {
  const std::vector<u32> items = RefList(values, "lItems");
  if (items.empty()) return;
  s32 type = 0;
  values->GetLongValue("lItemType", &type);
  const u32 first = items[0];
  // Only a list of exactly two counts as a pair; with three or more refs just the first is used.
  const u32 second = items.size() == 2 ? items[1] : 0;
  // Type 2 with two refs goes to UseItemPair, type 2 with one ref to UseItemTwoHanded. Any other
  // type, including the 0 left by a missing value, uses the first item in the right hand.
  if (type == 2) {
    if (second) {
      UseItemPair(ItemOfRef(first), ItemOfRef(second));
    } else {
      UseItemTwoHanded(ItemOfRef(first));
    }
    return;
  }
  UseItem(first);
}

// The item's position relative to the pelvis, in the pelvis's frame: within reach below 80 sideways,
// out of reach at 200 or more up or down.
bool ZLNKWHANDS::IsWithinReach(ZItem* item, bool* outOfHeight, float* dx) {
  ZMat3 mat;
  ZVec3 itemPos{};
  item->GetMainGeomLocalTransform(&mat, &itemPos);
  itemPos = item->LocalToWorldPoint(itemPos);
  ZMat3 pelvis;
  // Without a pelvis bone the identity stays, and the measurement falls back to the character's
  // own frame.
  pelvis.SetIdentity();
  ZVec3 pelvisPos{};
  const int bone = GetPelvisBone();
  if (bone >= 0) GetBoneMatrix(bone, &pelvis, &pelvisPos);
  LocalToWorldMatPos(&pelvis, &pelvisPos);
  // In the pelvis's frame, height is y and the sign of x tells the side, which StartPickup uses to
  // choose a hand. The height test is written as a negation, so a value that is not a number also
  // counts as out of height.
  ZVec3 d = pelvis.ParentToLocal(itemPos - pelvisPos);
  *outOfHeight = !(d.y > -ReachHeight && d.y < ReachHeight);
  *dx = d.x;
  // Sideways distance ignores height: (50, 100, 60) gives 2500 + 3600 = 6100 and is near, while
  // (60, 100, 60) gives 7200 and is not.
  return d.x * d.x + d.z * d.z < ReachDistanceSq;
}

// The answer comes from CanTakeItem, which in this class returns 0, 1 or 2. Left means the second
// hand and right the first; 0 or an unknown answer starts nothing.
void ZLNKWHANDS::StartPickup(s32 answer, u32 itemRef, float dx) {
  switch (answer) {
    case 1:
      DoHandAction(HANDACTION_PICKUP_L, itemRef);
      return;
    case 2:
      DoHandAction(HANDACTION_PICKUP_R, itemRef);
      return;
    case 3:
      // An item at dx exactly 0 goes to the right hand.
      DoHandAction(dx > 0.0f ? HANDACTION_PICKUP_L : HANDACTION_PICKUP_R, itemRef);
      return;
    case 4:
    case 5: {
      // Put the held item away, pick up, put the new item away, take the old one back.
      const bool left = answer == 4;
      // The ref is read before the put action, since the hand may no longer hold the item when the
      // last step has to fetch it back.
      const u32 held = left ? GetSecondHandRef() : GetFirstHandRef();
      const bool holds = (left ? GetSecondHandItem() : GetFirstHandItem()) != nullptr;
      const s32 put = left ? HANDACTION_PUT_L : HANDACTION_PUT_R;
      if (holds) DoHandAction(put, 0);
      DoHandAction(left ? HANDACTION_PICKUP_L : HANDACTION_PICKUP_R, itemRef);
      DoHandAction(put, 0);
      if (holds) DoHandAction(left ? HANDACTION_GET_L : HANDACTION_GET_R, held);
      return;
    }
    case 6:
      // The right hand picks the item up, and the swap then passes it to the other hand.
      DoHandAction(HANDACTION_PICKUP_R, itemRef);
      DoHandAction(HANDACTION_SWAP, 0);
      return;
    default:
      return;
  }
}

// Decisions ----------------------------------------------------------------------------------------

s32 ZLNKWHANDS::CanTakeItem(ZItem* item) {
  // Only one pickup runs at a time; a second request is refused until the first is done.
  if (IsHandActionPending(HANDACTION_PICKUP_L) || IsHandActionPending(HANDACTION_PICKUP_R)) return 0;
  // Starts the action that frees the hand unless it is on its way already.
  auto free = [this](s32 type) {
    if (IsHandActionPending(type)) return false;
    DoHandAction(type, 0);
    return true;
  };
  if (item && item->IsKindOf(ContainerTypeId)) {
    ZItem* left = GetSecondHandItem();
    if (!left) return 1;
    // Containers go to the left hand. A large item there is dropped and a smaller one put away; if
    // that action is already pending the answer is 0, so repeated requests do not pile up pickups.
    return free(IsLarge(left) ? HANDACTION_DROP_L : HANDACTION_PUT_L) ? 1 : 0;
  }
  ZItem* right = GetFirstHandItem();
  if (!right) return 2;
  // A two-handed item is dropped, not put away, before the right hand takes the new one.
  if (GetFirstHandItemHands() == IH_TWOHANDED) return free(HANDACTION_DROP_R) ? 2 : 0;
  if (IsLarge(right)) return 2;
  return free(HANDACTION_PUT_R) ? 2 : 0;
}

void ZLNKWHANDS::UseItemTwoHanded(ZItem* item) {
  (void)item;
  // Reached by a use message of type 2 with a single item; this class has no such use, so a
  // character class that receives one must supply its own.
  Z_FAIL("a character class that uses items two-handed");
}

void ZLNKWHANDS::UseItemPair(ZItem* first, ZItem* second) {
  (void)first, (void)second;
  Z_FAIL("a character class that uses items in pairs");
}

void ZLNKWHANDS::UseItem(u32 ref) {
  ZItem* item = ItemOfRef(ref);
  ZItem* right = GetFirstHandItem();
  ZItem* left = GetSecondHandItem();
  // Also true when both are null, so a ref that is no item does nothing while the right hand is
  // empty.
  if (item == right) return;
  if (item && item == left) {
    DoHandAction(HANDACTION_SWAP, 0);
    return;
  }
  if (right) {
    // A small item is put away. A large one-handed item moves to the left hand if that is empty; a
    // two-handed item, or a large one with the left hand full, is dropped.
    if (!IsLarge(right)) {
      DoHandAction(HANDACTION_PUT_R, 0);
    } else if (GetFirstHandItemHands() != IH_TWOHANDED && !left) {
      DoHandAction(HANDACTION_SWAP, 0);
    } else {
      DoHandAction(HANDACTION_DROP_R, 0);
    }
  }
  // With ref 0 the right hand is only emptied and nothing is fetched.
  if (ref) DoHandAction(HANDACTION_GET_R, ref);
}

void ZLNKWHANDS::DropItem(ZItem* item) {
  // A null item means whatever the right hand holds.
  s32 type = HANDACTION_DROP_R;
  if (item && item == GetSecondHandItem()) {
    type = HANDACTION_DROP_L;
  } else if (item && item != GetFirstHandItem()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Trying to drop an item not in the hands");
    return;
  }
  if (!IsHandActionPending(type)) DoHandAction(type, 0);
}

s32 ZLNKWHANDS::PushButton(ZItem* item) {
  // A busy hand wins: the running action's type is returned and no push starts. A result of 0
  // means the push was started.
  if (const s32 running = GetHandActionType()) return running;
  // The left hand pushes unless it holds an item that occupies a hand; then the right one does.
  DoHandAction(GetSecondHandItemHands() != IH_NONE ? HANDACTION_PUSH_R : HANDACTION_PUSH_L, RefOf(item));
  return 0;
}

void ZLNKWHANDS::ReloadItem(ZItem* item) {
  // Without spare ammunition no reload starts. An item that is not a weapon counts as 0 and ends
  // here as well.
  if (!item || GetAmmoCount(item) == 0) return;
  if (item == GetFirstHandItem()) {
    if (!IsHandActionPending(HANDACTION_RELOAD_R)) DoHandAction(HANDACTION_RELOAD_R, 0);
  } else if (item == GetSecondHandItem()) {
    if (!IsHandActionPending(HANDACTION_RELOAD_L)) DoHandAction(HANDACTION_RELOAD_L, 0);
  }
}

void ZLNKWHANDS::ChamberItem(ZItem* item) {
  if (!item) return;
  if (item == GetFirstHandItem()) {
    if (!IsHandActionPending(HANDACTION_CHAMBER_R)) DoHandAction(HANDACTION_CHAMBER_R, 0);
  } else if (item == GetSecondHandItem()) {
    if (!IsHandActionPending(HANDACTION_CHAMBER_L)) DoHandAction(HANDACTION_CHAMBER_L, 0);
  }
}

// Requests to itself ---------------------------------------------------------------------------------

namespace {

// Hands the values to the character's own message handler inside a record scope.
void SendValues(ZLNKWHANDS* self, u32 message, CCom* values) {
  // The message is handled before this returns, so values only has to outlive the call.
  ZMsgRecord<CCom> sent(values);
  self->OnMessage(message, sent.Data());
}

std::unique_ptr<CCom> ItemValues(ZGEOM* item) {
  auto values = std::make_unique<CCom>();
  values->SetLongTyped("rItem", s32(ZGEOM::RefOf(item)), COMTYPE_GEOMREF);
  return values;
}

}  // namespace

void ZLNKWHANDS::SendUseItem(ZItem* item, s32 type) {
  auto values = std::make_unique<CCom>();
  REFTAB list(4, 0);
  // RefList reads this table back in HandleUseMessage. It holds a single ref, so type 2 sent from
  // here leads to UseItemTwoHanded, not UseItemPair.
  list.Add(RefOf(item));
  values->SetRefTabTyped("lItems", &list, COMTYPE_GEOMREFTAB);
  values->SetLongTyped("lItemType", type, COMTYPE_LONG);
  SendValues(this, m_msgUseItem, values.get());
}

// The temporary from ItemValues lives until the whole expression ends, which covers the
// synchronous OnMessage call; the same holds for the two senders below.
void ZLNKWHANDS::SendDropItem(ZItem* item) { SendValues(this, m_msgDropItem, ItemValues(item).get()); }

void ZLNKWHANDS::SendPickupItem(ZGEOM* item) { SendValues(this, m_msgPickupItem, ItemValues(item).get()); }

void ZLNKWHANDS::SendPushButton(ZItem* item) { SendValues(this, m_msgPushButton, ItemValues(item).get()); }

// Ammunition ------------------------------------------------------------------------------------------

ZItemAmmo* ZLNKWHANDS::GetAmmo(ZItem* weapon) {
  // Null has several causes: no inventory, an item that is not a weapon, a weapon without
  // projectiles, no ammunition template, or none of that ammunition carried. Only the second is
  // logged.
  ZGEOM_Inventory* inventory = GetInventoryGroup();
  if (!inventory) return nullptr;
  auto* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(TemplateOfItem(weapon));
  if (!weaponTemplate) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Trying to get inventory ammo for an item that's not a weapon");
    return nullptr;
  }
  if (!weaponTemplate->CanFireProjectiles()) return nullptr;
  ZItemTemplate* ammoTemplate = weaponTemplate->GetAmmoTemplate(0);
  if (!ammoTemplate) return nullptr;
  return dynamic_cast<ZItemAmmo*>(GeomOf(inventory->FindItemByTemplate(ammoTemplate, false)));
}

s32 ZLNKWHANDS::GetAmmoCount(ZItem* weapon) {
  ZEngineDataBase* database = EngineDataBase();
  // The cheat flag is tested first, so it applies to whatever item is passed, null included.
  if (database && database->GetCheatFlag()) return UnlimitedAmmo;
  auto* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(TemplateOfItem(weapon));
  // A weapon that fires no projectiles never runs out, whereas ammunition missing from the
  // inventory counts as 0.
  if (weaponTemplate && !weaponTemplate->CanFireProjectiles()) return UnlimitedAmmo;
  ZItemAmmo* ammo = GetAmmo(weapon);
  return ammo ? ammo->GetCount() : 0;
}

void ZLNKWHANDS::SetAmmo(ZItem* weapon, s32 count) {
  if (count < 0) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Trying to set negative amount of ammo for %s",
                                    weapon ? weapon->GetShownName() : "<NONAME>");
    count = 0;
  }
  // Only an ammunition item already in the inventory is changed; without one the count is dropped.
  if (ZItemAmmo* ammo = GetAmmo(weapon)) ammo->SetCount(count);
}

void ZLNKWHANDS::AddBullets(ZItemWeapon* weapon) {
  if (!weapon) return;
  const s32 a = GetAmmoCount(weapon);
  const s32 c = weapon->GetAmmoLeft();
  // With a in the inventory and c in the weapon, b is the new magazine content. For a magazine of
  // 8 with c = 3, a = 20 gives b = 8 and leaves 15, while a = 2 gives b = 5 and leaves 0.
  const s32 b = std::min(weapon->GetMagazineSize(), a + c);
  SysCom->SetSource(ZSRC)->Printf("%d Bullets added", b - c);
  // Whatever does not fit goes back to the inventory, so the sum a + c is preserved.
  SetAmmo(weapon, a + c - b);
  weapon->SetAmmoLeft(b);
  weapon->SetChambered(b > 0);
}
