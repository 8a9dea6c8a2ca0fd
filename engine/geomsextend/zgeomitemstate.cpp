/*
 * Turns a state activation on an item into a copy of a geom, placed and initialised for that item.
 * OnMessage first answers the animation-name request and schedules the activation; the later
 * set-state message runs CreateStateGeom, which picks a source, copies it, places it, records it
 * on the item and then initialises it. Initialisation comes last because handlers run there and
 * may delete the copy or the item, so references are tested after it. The projectile and cartridge
 * classes change the choice of source and share the rest.
 */
#include "engine/geomsextend/zgeomitemstate.h"

#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"

namespace {

// Bit 0x80 of the masks has no tester in the routine base; it is kept as the classes register it.
constexpr u32 StateRoutineBit = 0x80;
constexpr u32 VariantMask = EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE | StateRoutineBit | EVENT_INACTIVEOWNER;

const char* TemplateName(ZItem* item) {
  ZItemTemplate* itemTemplate = ZItem::TemplateOf(item->GetTemplateRef());
  return itemTemplate ? itemTemplate->GetShownName() : "<NONAME>";
}

}  // namespace

ZROUT_CLASSINFO(ZGEOM_ItemState, "ItemState", "ZGEOM", 0, VariantMask | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZGEOM_ItemStateProjectile, "ItemStateProjectile", "ZGEOM", 0, VariantMask);
ZROUT_CLASSINFO(ZGEOM_ItemStateCartridge, "ItemStateCartridge", "ZGEOM", 0, VariantMask);

ZGEOM_ItemState::ZGEOM_ItemState() { RegisterMessages(); }

void ZGEOM_ItemState::RegisterMessages() {
  m_msgCreate = EngineMessageId("MSG_ITEMSTATECREATE");
  m_msgSetState = EngineMessageId("MSG_ITEMSETSTATE");
  m_msgAnimName = EngineMessageId("MSG_ITEMGETANIMNAME");
}

// Properties and registration ----------------------------------------------------------------------

void ZGEOM_ItemState::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  ReadFields(reader);
}

// The order of the calls is the layout of the stored block, shared by the first reading and
// LoadState. A null string becomes an empty name, which GetAnimName takes as no name.
void ZGEOM_ItemState::ReadFields(DBREAD* reader) {
  m_states = u32(reader->GetInt());
  m_isMain = reader->GetBool();
  m_destination = reader->GetInt();
  m_activateDelay = float(reader->GetFloat());
  m_deactivateTime = float(reader->GetFloat());
  m_reuse = reader->GetBool();
  m_autoRemove = reader->GetBool();
  const char* name = reader->GetString();
  m_animName = name ? name : "";
  m_useGeom = u32(reader->GetInt());
  m_onlyVisible = reader->GetBool();
}

bool ZGEOM_ItemState::RegisterWithTemplate() {
  ZGEOM* geom = GetAttachedGeom();
  ZGEOM* parent = geom ? geom->GetParent() : nullptr;
  auto* itemTemplate =
      parent && parent->IsKindOf(ZItemTemplate::TypeId) ? dynamic_cast<ZItemTemplate*>(parent) : nullptr;
  if (!itemTemplate) return false;
  itemTemplate->AddStateGeom(geom, m_states);
  return true;
}

void ZGEOM_ItemState::OnInit() {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom) return;
  ZBaseGeom* node = geom->GetNode();
  if (node && !node->Has(ZBaseGeom::Inactive)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Event ItemState for %s is in ZROOT (can only exists in ZCLIP).",
                                    geom->GetShownName());
    MarkForRemoval();
    return;
  }
  if (!RegisterWithTemplate()) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Event ItemState for %s does not have a valid parent (parent must be derived from "
        "ZItemTemplate).",
        geom->GetShownName());
    MarkForRemoval();
  }
}

void ZGEOM_ItemState::CopyFrom(ZEventBase* other) {
  ZItemStateRoutine::CopyFrom(other);
  // A source of another class leaves the properties as they are. Registration follows either way
  // and needs m_states copied first.
  if (auto* source = dynamic_cast<ZGEOM_ItemState*>(other)) {
    m_states = source->m_states;
    m_isMain = source->m_isMain;
    m_destination = source->m_destination;
    m_activateDelay = source->m_activateDelay;
    m_deactivateTime = source->m_deactivateTime;
    m_reuse = source->m_reuse;
    m_autoRemove = source->m_autoRemove;
    m_animName = source->m_animName;
    m_useGeom = source->m_useGeom;
    m_onlyVisible = source->m_onlyVisible;
  }
  RegisterMessages();
  if (!RegisterWithTemplate()) MarkForRemoval();
}

bool ZGEOM_ItemState::SaveState(ZSaveGame* writer) { return ZItemStateRoutine::SaveState(writer); }

bool ZGEOM_ItemState::LoadState(ZLoadGame* reader) {
  ZItemStateRoutine::LoadState(reader);
  u32 size = 0;
  if (u8* section = GetDataBlock(&size)) {
    DBREAD kept(section, section + size);
    ReadFields(&kept);
  }
  return true;
}

// Messages -----------------------------------------------------------------------------------------

int ZGEOM_ItemState::OnMessage(u16 message, uword data) {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom) return 0;
  // Here data is the item's reference itself; in the animation request it is a record that carries
  // the reference as rItem.
  if (message == m_msgSetState) {
    auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(u32(data)));
    auto* itemTemplate = dynamic_cast<ZItemTemplate*>(geom->GetParent());
    if (item && itemTemplate) CreateStateGeom(itemTemplate, item);
  } else if (message == m_msgAnimName) {
    CCom* values = ZMsgRecord<CCom>::From(data);
    if (!values) return 0;
    s32 itemRef = 0;
    values->GetLongValue("rItem", &itemRef);
    auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(u32(itemRef)));
    // The name is given even when the item can't be found; the scheduling alone needs it.
    GetAnimName(values);
    // The time is absolute: a delay of 0.5 asked for at second 12.0 gives 12.5.
    if (item) item->ScheduleActivation(this, ZItem::FrameSeconds() + m_activateDelay);
  }
  return 0;
}

// Without a name the record is left alone, so a strAnimName already in it stays.
void ZGEOM_ItemState::GetAnimName(CCom* values) {
  if (values && m_animName.c_str()[0] != 0) values->SetText("strAnimName", m_animName.c_str());
}

// Null tells CreateStateGeom to copy the routine's own geom, which is also what happens when
// m_useGeom no longer resolves.
ZGEOM* ZGEOM_ItemState::GetUseGeom(ZItem* item) {
  (void)item;
  return m_useGeom ? ZGEOM::GeomOf(m_useGeom) : nullptr;
}

// The copy -----------------------------------------------------------------------------------------

void ZGEOM_ItemState::CreateStateGeom(ZItemTemplate* itemTemplate, ZItem* item) {
  (void)itemTemplate;
  ZGEOM* own = GetAttachedGeom();
  if (!own || !item) return;
  if (m_onlyVisible && !(item->GetNode() && item->GetNode()->Has(ZBaseGeom::HasDrawEntry))) return;
  ZProfileScope timed("SIG");
  const u32 itemRef = ZGEOM::RefOf(item);
  ZGEOM* source = GetUseGeom(item);
  if (!ZGEOM::RefAlive(itemRef)) return;
  if (!source) source = own;
  const bool newItem = source->IsKindOf(ZItemTemplate::TypeId);
  ZGEOM* copy = MakeCopy(source, item);
  if (!copy || !ZGEOM::RefAlive(itemRef)) return;
  const u32 copyRef = ZGEOM::RefOf(copy);
  // An item made from a template was initialised as it was made: initialising it again would make
  // its parts twice.
  if (!newItem) {
    // ModifyFlags takes the bits to set, then the bits to clear. InitialiseCopy passes over marked
    // nodes, so a reused copy, marked by its earlier run, would otherwise not be initialised
    // again.
    copy->GetNode()->ModifyFlags(0, ZBaseGeom::Initialised);
    if (m_destination != DEST_ITEM) copy->Activate();
  }
  // Copies never register as state geoms.
  copy->RemoveEventByName(ZItemTemplate::StateRoutinePattern);
  // The state routines have to be off the copy before InitialiseCopy, whose EVENT_INIT would reach
  // their OnInit. Placing the copy now lets its handlers find it in position.
  PlaceCopy(copy, source, item);
  if (m_isMain) item->SetMainGeom(copyRef);
  KeepCopy(copy, item);
  // A new item skips the initialisation pass but still gets the create message.
  InitialiseCopy(copy, itemRef, !newItem);
  // A time of 0 sets no removal. Otherwise 3.0 at second 10.0 schedules it for 13.0, provided that
  // both survived the initialisation.
  if (m_deactivateTime != 0.0f && ZGEOM::RefAlive(itemRef) && ZGEOM::RefAlive(copyRef))
    item->ScheduleRemoval(copy, ZItem::FrameSeconds() + m_deactivateTime);
}

ZGEOM* ZGEOM_ItemState::MakeCopy(ZGEOM* source, ZItem* item) {
  // A template source goes to the root group whatever m_destination says; the destination then
  // affects placement alone.
  if (source->IsKindOf(ZItemTemplate::TypeId)) {
    auto* itemTemplate = dynamic_cast<ZItemTemplate*>(source);
    ZEngineDataBase* database = EngineDataBase();
    ZGROUP* root = database ? database->GetRootGroup() : nullptr;
    return itemTemplate && root ? itemTemplate->CreateItem(root, ZItemTemplate::ItemTag) : nullptr;
  }
  if (m_destination == DEST_ITEM) return CopyIntoItem(source, item);
  ZGROUP* group = DestinationGroup(item);
  return group ? source->DuplicateInto(group, nullptr, nullptr, nullptr, true) : nullptr;
}

ZGEOM* ZGEOM_ItemState::CopyIntoItem(ZGEOM* source, ZItem* item) {
  // The reusable copy is handed over: it is either returned or deleted here, and delete accepts
  // null when there was none.
  ZGEOM* reusable = item->TakeReusableCopy(source->GetShownName());
  if (reusable && !(source->GetTypeId() & GroupTypeBit)) {
    reusable->CopyEventsFrom(source);
    return reusable;
  }
  // A group's copy may have lost or gained children since: it is made anew.
  delete reusable;
  ZGEOM* copy = source->DuplicateInto(item, nullptr, nullptr, nullptr, true);
  if (copy) copy->Activate();
  return copy;
}

// Null, from a failed cast or a missing database as well as from an unknown value, makes MakeCopy
// return null and CreateStateGeom stop without a copy.
ZGROUP* ZGEOM_ItemState::DestinationGroup(ZItem* item) {
  switch (m_destination) {
    case DEST_PARENT:
      return dynamic_cast<ZGROUP*>(item->GetParent());
    case DEST_OWNER:
      return item->GetNode() ? dynamic_cast<ZGROUP*>(item->GetNode()->GetOwner(true)) : nullptr;
    case DEST_ROOT: {
      ZEngineDataBase* database = EngineDataBase();
      return database ? database->GetRootGroup() : nullptr;
    }
    default: {
      // Data of a later editor or a damaged block: no group is guessed for it.
      ZGEOM* geom = GetAttachedGeom();
      SysCom->SetSource(ZSRC)->Printf("WARNING: ItemState %s has no valid destination (%d)",
                                      geom ? geom->GetShownName() : "<NONAME>", m_destination);
      return nullptr;
    }
  }
}

void ZGEOM_ItemState::PlaceCopy(ZGEOM* copy, ZGEOM* source, ZItem* item) {
  ZGEOM* own = GetAttachedGeom();
  // A foreign source takes its place from the routine's own geom; otherwise the copy's own
  // placement is used. CreateStateGeom has checked that the own geom exists.
  ZBaseGeom* placed = source != own ? own->GetNode() : copy->GetNode();
  if (!placed) return;
  ZMat3 mat = placed->GetMat();
  ZVec3 pos = placed->GetPos();
  if (m_destination == DEST_ITEM) {
    copy->SetMatPos(mat, pos);
    return;
  }
  // The placement is relative to the item: an offset of (0, 0, 10) on an unrotated item at (100,
  // 0, 0) becomes (100, 0, 10) in the world.
  item->LocalToWorldMatPos(&mat, &pos);
  copy->SetRootTM(mat, pos);
}

// The two lists are independent, so a copy can be on both. References are stored, which leaves a
// deleted copy detectable.
void ZGEOM_ItemState::KeepCopy(ZGEOM* copy, ZItem* item) {
  const u32 ref = ZGEOM::RefOf(copy);
  if (m_autoRemove) item->GetStateCopies()->Add(ref);
  if (m_reuse) item->GetReusableCopies()->Add(ref);
}

void ZGEOM_ItemState::InitialiseCopy(ZGEOM* copy, u32 itemRef, bool initialise) {
  // The nodes are taken first: a copy's initialisation may add or delete nodes.
  REFTAB nodes(16, 0);
  nodes.Add(ZGEOM::RefOf(copy));
  ZEngineDataBase* database = EngineDataBase();
  ZBaseGeom* child = copy->GetNode();
  // GetNextChild moves child on through the nodes below the copy; without a database there are no
  // references to take and the copy is handled alone.
  for (copy->GetNextChild(&child); child && database; copy->GetNextChild(&child))
    nodes.Add(database->RefFromNode(child));
  for (int i = 0; initialise && i < nodes.GetCount(); ++i) {
    const u32 ref = u32(nodes.GetAt(i));
    ZGEOM* geom = ZGEOM::GeomOf(ref);
    ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
    // A node may have been initialised or deleted by the handlers of an earlier one.
    if (!node || node->Has(ZBaseGeom::Initialised)) continue;
    geom->PreInit();
    if (!ZGEOM::RefAlive(ref)) continue;
    // Marked before the events, so code run by them sees the node as initialised. The later steps
    // ask again whether the geom lives, as a handler may delete it.
    node->ModifyFlags(ZBaseGeom::Initialised, 0);
    geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
    if (ZGEOM::RefAlive(ref)) geom->CallEvent(EVENT_START, 0, 0, nullptr);
    if (ZGEOM::RefAlive(ref)) geom->PostInit();
    if (ZGEOM::RefAlive(ref) && (geom->GetTypeId() & CameraTypeBit)) OnCameraCopy(geom);
  }
  // A second pass, so that the message arrives after the first pass has gone through the whole
  // list. Deleted nodes resolve to null and drop out.
  for (int i = 0; i < nodes.GetCount(); ++i) {
    if (ZGEOM* geom = ZGEOM::GeomOf(u32(nodes.GetAt(i))))
      geom->ReceiveMessage(m_msgCreate, uword(itemRef), nullptr);
  }
}

void ZGEOM_ItemState::OnCameraCopy(ZGEOM* camera) {
  // WildcardCompare gives 0 for a match, so cameras with other names leave here.
  if (!camera || WildcardCompare(camera->GetShownName(), "*Overlay") != 0) return;
  if (ZGEOM* list = ZGEOM::GeomOf(SceneRef("rActiveCameraList"))) {
    camera->SendMessage(list, EngineMessageId("Camera_Add"), uword(ZGEOM::RefOf(camera)));
    return;
  }
  if (ZRenderDraw* window = FirstRenderWindow()) window->AddRootGeom(camera, OverlayDistance);
}

// Projectiles and cartridges -----------------------------------------------------------------------

ZItemTemplateAmmo* ActiveAmmoOf(ZItem* item) {
  // A null item takes the same path as an item that is no weapon, with placeholder text in the
  // warning.
  auto* weapon = item && item->IsKindOf(ZItemWeapon::TypeId) ? dynamic_cast<ZItemWeapon*>(item) : nullptr;
  if (!weapon) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Item is not a weapon %s(%s)",
                                    item ? item->GetShownName() : "<NONAME>",
                                    item ? TemplateName(item) : "<NONAME>");
    return nullptr;
  }
  ZItemTemplateAmmo* ammo = weapon->GetAmmoTemplate();
  if (!ammo)
    SysCom->SetSource(ZSRC)->Printf("WARNING: Weapon has no ammo %s(%s)", weapon->GetShownName(),
                                    TemplateName(weapon));
  return ammo;
}

// Replaces the choice by m_useGeom. A null result, whether from a missing weapon, ammunition or
// projectile, makes CreateStateGeom copy the routine's own geom.
ZGEOM* ZGEOM_ItemStateProjectile::GetUseGeom(ZItem* item) {
  ZItemTemplateAmmo* ammo = ActiveAmmoOf(item);
  if (!ammo) return nullptr;
  ZGEOM* projectile = ZGEOM::GeomOf(ammo->GetProjectile());
  if (!projectile)
    SysCom->SetSource(ZSRC)->Printf("WARNING: No projectile defined in ammo group %s", ammo->GetShownName());
  return projectile;
}

// Takes the projectile's route with the ammunition's cartridge reference, and falls back in the
// same way.
ZGEOM* ZGEOM_ItemStateCartridge::GetUseGeom(ZItem* item) {
  ZItemTemplateAmmo* ammo = ActiveAmmoOf(item);
  if (!ammo) return nullptr;
  ZGEOM* cartridge = ZGEOM::GeomOf(ammo->GetCartridge());
  if (!cartridge)
    SysCom->SetSource(ZSRC)->Printf("WARNING: No cartridge defined in ammo group %s", ammo->GetShownName());
  return cartridge;
}
