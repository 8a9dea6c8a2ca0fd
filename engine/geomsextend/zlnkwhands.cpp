// ZLNKWHANDS: construction, the hands and their items, hand actions and their queue, animation
// handles, saved games, hit zones and hit animation names.
#include "engine/geomsextend/zlnkwhands.h"

#include <algorithm>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zhandaction.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhandsactions.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZLNKWHANDS, "ZCTRLIKLNKOBJ", ZLNKWHANDS::TypeId, 0);

namespace {

constexpr ZVec3 LeftHoldOffset = {0.0f, -4.0f, 0.0f};
constexpr int ItemsInReachPerBlock = 4;

ZItem* ItemOfRef(u32 ref) { return dynamic_cast<ZItem*>(ZGEOM::GeomOf(ref)); }

ZGROUP* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// The names FindHandAnims looks up, in handle order.
constexpr const char* HandAnimNames[HANDANIM_COUNT] = {
    "*Pull_Item_L*",    "*Pull_Item_R*",    "*Pull_Gun_L*",     "*Pull_Gun_R*",  "*Put_Gun_L*",
    "*Put_Gun_R*",      "*Put_Gun_L*",      "*Put_Gun_R*",      "*Drop_Item_L*", "*Drop_Item_R*",
    "*Pick_Up*L*",      "*Pick_Up*R*",      "P*_Bu*L*",         "P*_Bu*R*",      "*Swap_Hands",
    "*reload_revolver", "*reload_revolver", "ub_reload_pistol", "*reload_rifle", "ub_reload_smg",
    "*reload_shotgun",  "UB*Listen*01*",    "UB*Listen*02*",    "UB*Listen*03*", "UB*Listen*04*",
    "UB*Talk*01*",      "UB*Talk*02*",      "UB*Talk*03*",      "UB*Talk*04*",   "*reload_pumpgun",
    "*reload_rpg7",     "*Point_Right",     "*reload_gun",      "*reload_gun",   "*reload_rifle",
    "*reload_shotgun",  "*chamber_pumpgun", "*reload_rpg7",     "UB_Get_Item",   "*Aim_Rifle",
    "*Aim_Two*",        "*Aim_Gun",         "UB_Aim_Rpg*",
};

}  // namespace

// ZIKHAND ------------------------------------------------------------------------------------------

ZIKHAND::ZIKHAND(int boneId, const ZVec3& holdOffset, const char* activeMessage)
    : m_boneId(boneId), m_holdOffset(holdOffset), m_activeMessage(EngineMessageId(activeMessage)) {
  m_reach.Reset();
}

void ZIKHAND::Save(ZSaveGame* writer, ZIKLNKOBJ* owner) {
  m_reach.Save(writer, owner);
  writer->Write(m_item);
  writer->Write(m_attached);
  for (int i = 0; i < 3; ++i) writer->Write(u8(0));
  writer->Write(m_holdOffset);
}

// The item reference and the attached flag are set directly and not through Attach, so this
// function's own lines neither hang the node on the bone nor send the owner a message.
bool ZIKHAND::Load(ZLoadGame* reader, ZIKLNKOBJ* owner) {
  if (!m_reach.Load(reader, owner)) return false;
  u8 padding = 0;
  reader->Read(&m_item);
  reader->Read(&m_attached);
  for (int i = 0; i < 3; ++i) reader->Read(&padding);
  reader->Read(&m_holdOffset);
  return !reader->HasFailed();
}

// Gives back the reference held before. A reference that finds an item attaches it; 0, or one that
// finds none, lets go of the held item instead. In that second case, with no held item to be
// found, the result is 0 and no message goes out.
u32 ZIKHAND::AttachItem(ZLNKWHANDS* owner, u32 ref) {
  if (ref && ref == m_item) {
    SysCom->SetSource(ZSRC)->Printf("NOTIFY: ZIKHAND::AttachItem tried to attach same item twice!");
    return m_item;
  }
  const u32 previous = m_item;
  if (ZItem* item = ItemOfRef(ref)) {
    Attach(owner, item);
    // The owner's message may have changed the hand: the reference stands as asked.
    m_item = ref;
    owner->ReceiveMessage(m_activeMessage, uword(ref), nullptr);
    return previous;
  }
  ZItem* held = ItemOfRef(m_item);
  if (!held) return 0;
  Detach(owner, held);
  // The reference is cleared before the message, so that a handler asking for the hand's item
  // finds it empty. The message carries 2 where attaching sends the item's reference.
  m_item = 0;
  owner->ReceiveMessage(m_activeMessage, 2, nullptr);
  return previous;
}

void ZIKHAND::Attach(ZLNKWHANDS* owner, ZItem* item) {
  m_attached = 1;
  item->AttachToOwner(ZGEOM::RefOf(owner), RootGroup(), true);
  ZBaseGeom* node = item->GetNode();
  if (!node) return;
  // Only the left hand holds its item off the bone.
  const bool offset = m_boneId == int(BoneId::LEFT_HAND);
  owner->AttachBaseGeomToBone(node, u32(m_boneId), nullptr, offset ? &m_holdOffset : nullptr);
  node->SetTreeHidden(true);
}

// The item stays where the hand held it: the bone's world placement plus the hold offset.
void ZIKHAND::Detach(ZLNKWHANDS* owner, ZItem* item) {
  ZBaseGeom* node = item->GetNode();
  if (node) {
    owner->DetachBaseGeom(node, u32(m_boneId));
    node->SetTreeHidden(false);
  }
  // A skeleton without this bone gives a negative index. The identity placement then stands, and
  // the item ends at the object's own origin plus the hold offset.
  const int bone = owner->GetBoneIndex(m_boneId);
  ZMat3 mat;
  mat.SetIdentity();
  ZVec3 pos{};
  if (bone >= 0) owner->GetBoneMatrix(bone, &mat, &pos);
  owner->LocalToWorldMatPos(&mat, &pos);
  // The offset is turned by the world matrix, so it follows the hand's rotation. With an unturned
  // left hand at (10, 50, 0) the item lands at (10, 46, 0); the right hand's offset is zero and
  // changes nothing.
  pos += mat.LocalToParent(m_holdOffset);
  item->PlaceAt(mat, pos);
  m_attached = 0;
}

// Empties the hand without the other steps of Detach: the item is not placed at the bone, and the
// owner gets no message. The reference is looked up directly and not through GetItem, so a hand
// whose attached flag is 0 is cleared as well.
void ZIKHAND::Forget(ZLNKWHANDS* owner) {
  if (ZItem* item = ItemOfRef(m_item)) {
    if (ZBaseGeom* node = item->GetNode()) {
      owner->DetachBaseGeom(node, u32(m_boneId));
      node->SetTreeHidden(false);
    }
  }
  m_item = 0;
  m_attached = 0;
}

void ZIKHAND::DetachItem(ZLNKWHANDS* owner) {
  if (m_item) AttachItem(owner, 0);
}

// Both the flag and the reference must hold: a stored reference with the flag at 0 counts as an
// empty hand.
ZItem* ZIKHAND::GetItem() { return m_attached ? ItemOfRef(m_item) : nullptr; }

s32 ZIKHAND::GetItemHands() {
  ZItem* item = GetItem();
  ZItemTemplate* itemTemplate = item ? ZItem::TemplateOf(item->GetTemplateRef()) : nullptr;
  return itemTemplate ? itemTemplate->GetHands() : IH_NONE;
}

void ZIKHAND::Reset() {
  m_reach.Reset();
  m_item = 0;
}

void ZIKHAND::SetReachTarget(ZIKLNKOBJ* owner, const ZMat3* mat, const ZVec3* dir, float blendTime,
                             ZIKTargetCallback callback) {
  // Fired before SetCallback, so that this call deals with the callback of the previous target and
  // not with the new one.
  m_reach.FireCallbacks(owner);
  m_reach.Set(mat, dir, m_reach.GetUserData());
  m_reach.SetCallback(callback);
  m_reach.StartBlend(blendTime, false);
  m_reach.SetActive(true);
}

// Construction ---------------------------------------------------------------------------------------

ZLNKWHANDS::ZLNKWHANDS(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZCTRLIKLNKOBJ(info, name, node),
      m_secondHand(int(BoneId::LEFT_HAND), LeftHoldOffset, "MSG_INVENTORYSETACTIVELEFT"),
      m_firstHand(int(BoneId::RIGHT_HAND), ZVec3{}, "MSG_INVENTORYSETACTIVERIGHT"),
      m_msgPushButton(EngineMessageId("MSG_PUSHBUTTON")),
      m_msgDropItem(EngineMessageId("MSG_DROPITEM")),
      m_msgUseItem(EngineMessageId("MSG_USEITEM")),
      m_msgPickupItem(EngineMessageId("MSG_PICKUPITEM")),
      m_msgCanPickupItem(EngineMessageId("MSG_CANPICKUPITEM")),
      m_msgEnterItemRange(EngineMessageId("MSG_ENTERITEMRANGE")),
      m_msgLeaveItemRange(EngineMessageId("MSG_LEAVEITEMRANGE")),
      m_msgReloadWeapon(EngineMessageId("MSG_RELOADWEAPON")),
      m_msgCalcMats(EngineMessageId("MSG_CALCMATS")) {
  m_aimTarget.Reset();
}

ZLNKWHANDS::~ZLNKWHANDS() = default;

// The base class reads its own part first. What follows is an optional number, then an optional
// text, then the end marker. Neither value is kept, but both must be read so that NextGroup starts
// from the right place.
void ZLNKWHANDS::ReadProperties(DBLK* block) {
  ZCTRLIKLNKOBJ::ReadProperties(block);
  const int type = block->GetType();
  if (type != DBLK_LONG && type != DBLK_STRING) {
    // An empty section still ends in its marker, which is this class's to pass.
    if (type == DBLK_NONE) block->NextGroup();
    return;
  }
  if (type == DBLK_LONG) {
    s32 ignored = 0;
    block->GetInts(&ignored, 1);
  }
  // The mesh name of older data: the mesh comes from the node's primitive here.
  if (block->GetType() == DBLK_STRING) block->GetString();
  block->NextGroup();
}

ZGEOM_Inventory* ZLNKWHANDS::GetInventoryGroup() {
  return dynamic_cast<ZGEOM_Inventory*>(FindEvent("Inventory"));
}

// Hands and items -------------------------------------------------------------------------------------

ZItem* ZLNKWHANDS::GetFirstHandItem() { return m_firstHand.GetItem(); }

ZItem* ZLNKWHANDS::GetSecondHandItem() { return m_secondHand.GetItem(); }

ZItemWeapon* ZLNKWHANDS::GetFirstHandWeapon() { return dynamic_cast<ZItemWeapon*>(GetFirstHandItem()); }

ZItemWeapon* ZLNKWHANDS::GetSecondHandWeapon() { return dynamic_cast<ZItemWeapon*>(GetSecondHandItem()); }

void ZLNKWHANDS::SetFirstHandItemState(s32 state) {
  if (ZItem* item = GetFirstHandItem()) item->SetState(state, nullptr);
}

void ZLNKWHANDS::SetSecondHandItemState(s32 state) {
  if (ZItem* item = GetSecondHandItem()) item->SetState(state, nullptr);
}

void ZLNKWHANDS::SetFirstHandRef(u32 ref) {
  // Forget clears m_item first, so asking for the item already held attaches it afresh; otherwise
  // AttachItem would take it for the same item twice and do nothing.
  m_firstHand.Forget(this);
  if (ref) m_firstHand.AttachItem(this, ref);
}

void ZLNKWHANDS::SetHandItem(ZItem* item, bool immediate) {
  if (item && item == GetFirstHandItem()) return;
  SetItemOfHand(m_firstHand, item, immediate);
}

void ZLNKWHANDS::SetOtherHandItem(ZItem* item, bool immediate) {
  SetItemOfHand(m_secondHand, item, immediate);
}

// Changes the hand at once when immediate is set or GetItemHands gives IH_NONE. Otherwise the call
// just puts the held item away, and the item passed in is not attached by it: a one-handed item is
// hidden and detached, any other goes to ReleaseHandItem.
void ZLNKWHANDS::SetItemOfHand(ZIKHAND& hand, ZItem* item, bool immediate) {
  const s32 hands = hand.GetItemHands();
  if (immediate || hands == IH_NONE) {
    if (!item) {
      hand.AttachItem(this, 0);
      return;
    }
    hand.AttachItem(this, RefOf(item));
    item->SetState(IS_NORMAL, nullptr);
    return;
  }
  ZItem* held = hand.GetItem();
  if (!held) return;
  hand.GetReachTarget().Start(this, 0.0f, nullptr);
  if (hands == IH_ONEHANDED) {
    held->SetState(IS_HIDE, nullptr);
    hand.AttachItem(this, 0);
  } else {
    ReleaseHandItem(held);
  }
}

void ZLNKWHANDS::DeleteItemOfHand(ZIKHAND& hand, bool first) {
  ZItem* item = hand.GetItem();
  if (!item) return;
  // The reference is taken while the item is known to exist. Emptying the hand sends the owner a
  // message, and what runs there may delete the item, so RefAlive is asked before the pointer is
  // used again.
  const u32 ref = RefOf(item);
  if (first) {
    SetHandItem(nullptr, true);
  } else {
    SetOtherHandItem(nullptr, true);
  }
  if (!RefAlive(ref)) return;
  item->SetState(IS_NORMAL, nullptr);
  item->AttachToOwner(0, nullptr, true);
  if (RefAlive(ref)) delete item;
}

void ZLNKWHANDS::DeleteFirstHandItem() { DeleteItemOfHand(m_firstHand, true); }

void ZLNKWHANDS::DeleteSecondHandItem() { DeleteItemOfHand(m_secondHand, false); }

void ZLNKWHANDS::EmptyHands() {
  SetOtherHandItem(nullptr, false);
  SetHandItem(nullptr, false);
}

void ZLNKWHANDS::SetSecondHandReach(const ZMat3* mat, const ZVec3* dir, float blendTime,
                                    ZIKTargetCallback callback) {
  m_secondHand.SetReachTarget(this, mat, dir, blendTime, callback);
}

void ZLNKWHANDS::SetFirstHandReach(const ZMat3* mat, const ZVec3* dir, float blendTime,
                                   ZIKTargetCallback callback) {
  m_firstHand.SetReachTarget(this, mat, dir, blendTime, callback);
}

// First is the left hand here: this starts m_secondHand's target, and SetReachTargetSecond starts
// that of m_firstHand. The two setters above name the hands the other way round.
void ZLNKWHANDS::SetReachTargetFirst(float blendTime, ZIKTargetCallback callback) {
  m_secondHand.GetReachTarget().Start(this, blendTime, callback);
}

void ZLNKWHANDS::SetReachTargetSecond(float blendTime, ZIKTargetCallback callback) {
  m_firstHand.GetReachTarget().Start(this, blendTime, callback);
}

void ZLNKWHANDS::AddItem(u32 ref) {
  if (!m_itemsInReach) m_itemsInReach = std::make_unique<REFTAB>(ItemsInReachPerBlock, 0);
  ZGEOM* item = GeomOf(ref);
  ZBaseGeom* node = item ? item->GetNode() : nullptr;
  if (node && node->Has(ZBaseGeom::Inactive)) {
    SysCom->SetSource(ZSRC)->Printf("Trying to add inactive object %s", item->GetShownName());
    return;
  }
  m_itemsInReach->Add(ref);
}

void ZLNKWHANDS::RemoveItem(u32 ref) {
  if (m_itemsInReach) m_itemsInReach->TryRemove(ref);
}

// Hand actions -------------------------------------------------------------------------------------

bool ZLNKWHANDS::IsHandActionPending(s32 type) {
  // The running action counts as well as the waiting ones. Type 0 gives true while none runs,
  // since 0 is the type of no action.
  if (GetHandActionType() == type) return true;
  return std::any_of(m_queued.begin(), m_queued.end(),
                     [type](const QueuedAction& a) { return a.type == type; });
}

// Starts the action at once if nothing runs or waits; otherwise it joins the end of the queue,
// which keeps the requests in order. When the queue is full the newest request is the one that is
// lost.
void ZLNKWHANDS::DoHandAction(s32 type, u32 ref) {
  if (!IsHandActionType(type)) {
    Z_FAIL("hand-action type within 1 to 15");
    return;
  }
  // A chain of actions (put away, then pick up) waits for each one to end.
  if (GetHandActionType() != 0 || !m_queued.empty()) {
    if (int(m_queued.size()) >= QueuedActionLimit) {
      SysCom->SetSource(ZSRC)->Printf("WARNING: %s has too many hand actions waiting: %d dropped",
                                      GetShownName(), type);
      return;
    }
    m_queued.push_back({type, ref});
    StartQueuedActions();
    return;
  }
  StartHandActionNow(type, ref);
  // The action may be over already or may not have been created, and then whatever was queued
  // meanwhile can start.
  StartQueuedActions();
}

void ZLNKWHANDS::StartHandActionNow(s32 type, u32 ref) {
  ZHandAction* action = CreateHandAction(type);
  if (!action) return;
  // The target is looked up at the start and not at the request, so an item that went away while
  // the action waited is not reached through an old pointer.
  ZGEOM* target = GeomOf(ref);
  if (ZHandItemAction* targeted = dynamic_cast<ZHandItemAction*>(action)) targeted->SetTarget(target);
  StartHandAction(action);
}

void ZLNKWHANDS::StartQueuedActions() {
  // Goes on past an action that could not be created or that ended at once, as both leave the type
  // at 0.
  while (GetHandActionType() == 0 && !m_queued.empty()) {
    const QueuedAction next = m_queued.front();
    // Taken out before the start, since starting may lead back into this function, which would
    // otherwise find and start the same entry again. That is why next is a copy.
    m_queued.pop_front();
    StartHandActionNow(next.type, next.ref);
  }
}

void ZLNKWHANDS::CancelHandAction() {
  // Emptied before the base cancels, so that a callback from the cancelled action finds nothing to
  // start.
  m_queued.clear();
  ZCTRLIKLNKOBJ::CancelHandAction();
}

void ZLNKWHANDS::UpdateHandAction() {
  ZCTRLIKLNKOBJ::UpdateHandAction();
  StartQueuedActions();
}

void ZLNKWHANDS::HandActionCallback() {
  ZCTRLIKLNKOBJ::HandActionCallback();
  StartQueuedActions();
}

void ZLNKWHANDS::UpdateIK() {
  ZCTRLIKLNKOBJ::UpdateIK();
  // Actions come before the hands and the hands before the reach targets, so a target that an
  // action sets now is already used in this update.
  UpdateHandAction();
  UpdateHands();
  m_secondHand.GetReachTarget().UpdateIfActive(this);
  m_firstHand.GetReachTarget().UpdateIfActive(this);
}

// The aim state goes back to rest, with m_recoil at 1 and not 0. The hands, the action queue,
// m_aimLocked and m_projectileSpeed are not touched by this function's own lines.
void ZLNKWHANDS::ResetIK() {
  ZCTRLIKLNKOBJ::ResetIK();
  m_aimTarget.Reset();
  m_aimPoint = {};
  m_smoothedAim = {};
  m_aimVelocity = {};
  m_aimSettled = 0;
  m_recoil = 1.0f;
}

// Animation handles -----------------------------------------------------------------------------------

const ZAnimRecord* ZLNKWHANDS::FindAnimWildcard(const char* pattern) {
  // Set 2 is searched whole before set 1, so its match wins when both have one; within a set the
  // lowest index wins. WildcardCompare gives 0 for a match.
  for (ZAnimFile* set : {GetAnimSet2(), GetAnimSet1()}) {
    if (!set) continue;
    for (u32 n = 0; n < set->GetAnimCount(); ++n) {
      const ZAnimRecord* header = set->GetAnim(n);
      if (header && WildcardCompare(header->Name(), pattern) == 0) return header;
    }
  }
  return nullptr;
}

void ZLNKWHANDS::FindHandAnims() {
  for (int i = 0; i < HANDANIM_COUNT; ++i) m_anims[i] = FindAnimWildcard(HandAnimNames[i]);
  // Kept as found, before the loop fills gaps. If talk 3 is missing it takes talk 1, or listen 1
  // when talk 1 is missing too; other numbers are not tried. With both firsts missing a gap stays
  // null, which the play functions test for. The loop needs the four handles of each kind to
  // follow one another.
  const ZAnimRecord* listen = m_anims[HANDANIM_LISTEN_1];
  const ZAnimRecord* talk = m_anims[HANDANIM_TALK_1];
  for (int i = 0; i < 4; ++i) {
    const ZAnimRecord*& l = m_anims[HANDANIM_LISTEN_1 + i];
    const ZAnimRecord*& t = m_anims[HANDANIM_TALK_1 + i];
    if (!l) l = listen ? listen : talk;
    if (!t) t = talk ? talk : listen;
  }
}

void ZLNKWHANDS::PlayListenAnim(int index) {
  const ZAnimRecord* header = m_anims[HANDANIM_LISTEN_1 + std::clamp(index, 0, 3)];
  if (header) PlayAnimSimple(header, LNKANIM_STARTNOW);
}

void ZLNKWHANDS::PlayTalkAnim(int index) {
  const ZAnimRecord* header = m_anims[HANDANIM_TALK_1 + std::clamp(index, 0, 3)];
  if (header) PlayAnimSimple(header, LNKANIM_STARTNOW | LNKANIM_LOOP);
}

// The first hand's weapon decides, and without one the pointing animation is given even if the
// second hand is armed. The result can be null: for a grenade, and for a handle that FindHandAnims
// left empty.
const ZAnimRecord* ZLNKWHANDS::GetAimAnim() {
  ZItemWeapon* weapon = GetFirstHandWeapon();
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  if (!weaponTemplate) return m_anims[HANDANIM_POINT_RIGHT];
  using W = ZItemTemplateWeapon;
  const s32 type = weaponTemplate->GetType();
  switch (type) {
    case W::Pistol:
    case W::Revolver: {
      ZItemWeapon* other = GetSecondHandWeapon();
      ZItemTemplateWeapon* otherTemplate = other ? other->GetWeaponTemplate() : nullptr;
      // Both weapons must be of the same type: two pistols give HANDANIM_AIM_TWO, a pistol with a
      // revolver gives HANDANIM_AIM_GUN.
      const bool pair = otherTemplate && otherTemplate->GetType() == type;
      return m_anims[pair ? HANDANIM_AIM_TWO : HANDANIM_AIM_GUN];
    }
    case W::SubMachineGun:
    case W::MachineGun:
    case W::Rifle:
    case W::PumpGun:
    case W::ShotGun:
      return m_anims[HANDANIM_AIM_RIFLE];
    case W::RocketLauncher:
      return m_anims[HANDANIM_AIM_RPG];
    case W::Grenade:
      return nullptr;
    default:
      return m_anims[HANDANIM_AIM_GUN];
  }
}

// Saved games ---------------------------------------------------------------------------------------

bool ZLNKWHANDS::Save(ZSaveGame* writer) {
  if (!ZCTRLIKLNKOBJ::Save(writer)) return false;
  m_aimTarget.Save(writer, this);
  m_firstHand.Save(writer, this);
  m_secondHand.Save(writer, this);
  const s32 count = m_itemsInReach ? m_itemsInReach->GetCount() : 0;
  writer->Write(count);
  if (count) writer->Write(m_itemsInReach.get());
  writer->Write(m_aimPoint);
  writer->Write(m_smoothedAim);
  writer->Write(m_aimVelocity);
  writer->Write(m_aimLocked);
  writer->Write(m_aimSettled);
  writer->Write(m_recoil);
  writer->Write(m_projectileSpeed);
  return true;
}

bool ZLNKWHANDS::Load(ZLoadGame* reader) {
  if (!ZCTRLIKLNKOBJ::Load(reader)) return false;
  if (!m_aimTarget.Load(reader, this)) return false;
  if (!m_firstHand.Load(reader, this) || !m_secondHand.Load(reader, this)) return false;
  s32 count = 0;
  reader->Read(&count);
  // Dropped first, so a saved count of 0 leaves no items of the running game behind.
  m_itemsInReach.reset();
  if (count) {
    m_itemsInReach = std::make_unique<REFTAB>(ItemsInReachPerBlock, 0);
    reader->Read(m_itemsInReach.get());
  }
  reader->Read(&m_aimPoint);
  reader->Read(&m_smoothedAim);
  reader->Read(&m_aimVelocity);
  reader->Read(&m_aimLocked);
  reader->Read(&m_aimSettled);
  reader->Read(&m_recoil);
  reader->Read(&m_projectileSpeed);
  // The queue is not saved, so requests from before the load are dropped here and do not start in
  // the loaded game.
  m_queued.clear();
  return !reader->HasFailed();
}

// Hit zones -------------------------------------------------------------------------------------------

float ZLNKWHANDS::GetHitZoneFactor(int zone) {
  if (zone < 0 || zone >= HitZoneCount) {
    Z_FAIL("hit zone within 0 to 9");
    return 1.0f;
  }
  return m_hitZoneFactors[zone];
}

void ZLNKWHANDS::SetHitZoneFactor(int zone, float factor) {
  if (zone >= 0 && zone < HitZoneCount) m_hitZoneFactors[zone] = factor;
}

namespace {

// Hit animation names by zone: small from the front (the second byte set), small from behind, big
// from the front, big from behind. The small shoulder-right row is the other way round.
struct HitNames {
  const char* names[4];
};
constexpr HitNames HitNamesByZone[ZLNKWHANDS::HitZoneCount] = {
    {{"*HitShoulderLeftFrontSmall", "*HitShoulderLeftBackSmall", "*HitShoulderLeftFrontBig",
      "*HitShoulderLeftBackBig"}},
    {{"*HitTorsoFrontSmall", "*HitTorsoBackSmall", "*HitTorsoFrontBig", "*HitTorsoBackBig"}},
    {{"*HitHeadFrontSmall", "*HitHeadFrontSmall", "*HitHeadFrontSmall", "*HitHeadFrontSmall"}},
    {{"*HitHeadFrontSmall", "*HitHeadFrontSmall", "*HitHeadFrontSmall", "*HitHeadFrontSmall"}},
    {{"*HitShoulderLeftFront", "*HitShoulderLeftBack", "*HitShoulderLeftFrontBig",
      "*HitShoulderLeftBackBig"}},
    {{"*HitShoulderLeftFront", "*HitShoulderLeftBack", "*HitShoulderLeftFrontBig",
      "*HitShoulderLeftBackBig"}},
    {{"*HitLegLeftFrontSmall", "*HitLegLeftBackSmall", "*HitLegLeftFrontBig", "*HitLegLeftBackBig"}},
    {{"*HitShoulderRightBack", "*HitShoulderRightfRONT", "*HitShoulderRightFrontBig",
      "*HitShoulderRightBackBig"}},
    {{"*HitShoulderRightBack", "*HitShoulderRightfRONT", "*HitShoulderRightFrontBig",
      "*HitShoulderRightBackBig"}},
    {{"*HitLegRightFrontSmall", "*HitLegRightBackSmall", "*HitLegRightFrontBig", "*HitLegRightBackBig"}},
};

}  // namespace

// The low byte of hitInfo is the zone, and the next byte is non-zero for a hit from the front. The
// weapon cases come first and need no zone. The returned text may hold wildcards, so it is to be
// matched as FindAnimWildcard does, not compared as a plain name.
const char* ZLNKWHANDS::DieAnimName(u32 hitInfo, bool big, ZItemTemplateWeapon* weaponTemplate) {
  using W = ZItemTemplateWeapon;
  const s32 kind = weaponTemplate ? weaponTemplate->GetType() : 0;
  // Clearing big here also keeps a player out of the knife case below, but not out of the Piano
  // one, which does not look at it.
  if (IsKindOf(ZPlayer::TypeId)) big = false;
  if (weaponTemplate && kind == W::Piano)
    return WildcardCompare(weaponTemplate->GetShownName(), "*Poison*") == 0 ? "Die_Poison" : "Die_Carrot";
  if (weaponTemplate && kind == W::Knife && big) return "Die_Carrot";
  const u32 zone = hitInfo & 0xFF;
  const bool front = ((hitInfo >> 8) & 0xFF) != 0;
  const char* name = nullptr;
  // A hitInfo of 0x0101 with big set is zone 1 from the front: 2 + 0 picks the HitTorsoFrontBig
  // name. 0x0001 without big gives 0 + 1, the HitTorsoBackSmall name. A zone of 10 or more leaves
  // the name null.
  if (zone < u32(HitZoneCount)) name = HitNamesByZone[zone].names[(big ? 2 : 0) + (front ? 0 : 1)];
  // A name that neither set has gives way to a broader pattern, so a character with few hit
  // animations may still get one for the right side. The pattern itself is not looked up here.
  if (!name || !FindAnimWildcard(name)) return front ? "*Hit*FrontSmall" : "*Hit*BackSmall";
  return name;
}
