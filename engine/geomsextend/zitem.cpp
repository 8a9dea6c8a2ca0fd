#include "engine/geomsextend/zitem.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/system/zsyscom.h"

ZGEOM_CLASSINFO(ZItem, "ZGROUP", ZItem::TypeId, 0);

namespace {

// Set on an item's tree by the hand that carries it.
constexpr u32 CarriedFlag = ZBaseGeom::TreeHidden;
// A parent with either flag moves with something: items below it stay static.
constexpr u32 DynamicParentFlags = ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup;

const char* NameOfRef(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  return geom ? geom->GetShownName() : "<NONAME>";
}

}  // namespace

ZItemTemplate* ZItem::TemplateOf(u32 ref) { return dynamic_cast<ZItemTemplate*>(GeomOf(ref)); }

void ZItem::PostInit() {
  u32 ref = RefOf(this);
  ZGROUP::PostInit();
  if (!RefAlive(ref)) return;
  if (!TemplateOf(m_templateRef)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Item has no item group - removing item %s", GetShownName());
    delete this;
    return;
  }
  // Refreshes parenting and the pickup action without changing the owner.
  AttachToOwner(m_ownerRef, nullptr, true);
}

ZItemTemplate* ZItem::GetTemplate() {
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  if (!itemTemplate)
    SysCom->SetSource(ZSRC)->Printf("ERROR: Item %s does not have a Item template", GetShownName());
  return itemTemplate;
}

u32 ZItem::SetTemplate(u32 ref) {
  u32 previous = m_templateRef;
  if (!TemplateOf(ref)) {
    ref = 0;
    SysCom->SetSource(ZSRC)->Printf("No ItemTemplate for %s", GetShownName());
  }
  m_templateRef = ref;
  return previous;
}

ZGEOM* ZItem::GetOwner() { return GeomOf(m_ownerRef); }

bool ZItem::OffersPickup() {
  ZItemTemplate* itemTemplate = TemplateOf(m_templateRef);
  return itemTemplate && itemTemplate->GetHands() != IH_NONE;
}

void ZItem::SetPickupDisabled(bool disabled) {
  if (OffersPickup()) m_pickupEnabled = !disabled;
}

u32 ZItem::AttachToOwner(u32 ownerRef, ZGROUP* parent, bool notify) {
  u32 previous = m_ownerRef;
  ZBaseGeom* node = GetNode();
  if (ownerRef != previous && previous && node && node->Has(CarriedFlag)) {
    SysCom->SetSource(ZSRC)->Printf("Item %s not detached from old owner %s before attached to new owner %s",
                                    GetShownName(), NameOfRef(previous), NameOfRef(ownerRef));
    CallFatalErrorHook();
  }
  if (ownerRef == previous && ownerRef) return previous;
  u32 self = RefOf(this);
  if (notify && ownerRef != previous) {
    NotifyOwners(previous, ownerRef);
    // An owner may delete the item while it takes the notice.
    if (!RefAlive(self)) return previous;
  }
  m_ownerRef = GeomOf(ownerRef) ? ownerRef : 0;
  MoveUnder(parent);
  m_pickupEnabled = !m_ownerRef && OffersPickup();
  return previous;
}

void ZItem::NotifyOwners(u32 oldOwner, u32 newOwner) {
  u32 item = RefOf(this);
  if (ZGEOM* old = GeomOf(oldOwner))
    SendMessage(old, EngineMessageId("MSG_REMOVEITEMFROMINVENTORY"), uword(item));
  if (ZGEOM* next = GeomOf(newOwner))
    SendMessage(next, EngineMessageId("MSG_ADDITEMTOINVENTORY"), uword(item));
}

void ZItem::MoveUnder(ZGROUP* parent) {
  ZGEOM* current = GetParent();
  if (!parent) parent = dynamic_cast<ZGROUP*>(current);
  ZBaseGeom* node = GetNode();
  if (!parent || !node) return;
  ZBaseGeom* parentNode = parent->GetNode();
  if (parentNode && parentNode->Has(DynamicParentFlags)) {
    // It moves with its parent: no rooms of its own.
    if (node->Has(ZBaseGeom::Dynamic)) {
      node->SetRoomAssign(false);
      node->SetDynamic(false);
    }
    if (parent != current) parent->AddChildGeom(this, false, true);
    return;
  }
  if (parent != current) parent->AddChildGeom(this, false, true);
  node->SetDynamic(true);
  node->SetRoomAssign(true);
}
