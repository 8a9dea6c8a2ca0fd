/*
 * Holds items inside another item: a table of references records what is in the container, and the
 * items themselves become its children and name it as owner. Properties fill the table with the
 * objects listed in the data, and initialisation then replaces that list with the items really
 * placed. Each placement runs through one routine that checks the template, attaches, positions
 * and records the item. The removal message takes the entry out again. Since attaching and
 * creating items can run other code, the container's reference is checked again after such calls
 * before its members are used.
 */
#include "engine/geomsextend/zitemcontainer.h"

#include <memory>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemtemplatecontainer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"

ZGEOM_CLASSINFO(ZItemContainer, "ZItem", ZItemContainer::TypeId, 0);

namespace {

constexpr int ContentsRecords = 32;

const char* NameOf(ZGEOM* geom) { return geom ? geom->GetShownName() : "<NONAME>"; }

}  // namespace

ZItemContainer::ZItemContainer(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZItem(info, name, node),
      m_msgRemove(EngineMessageId("MSG_REMOVEITEMFROMINVENTORY")),
      m_contents(new REFTAB(ContentsRecords, 0)) {}

ZItemContainer::~ZItemContainer() { delete m_contents; }

u32 ZItemContainer::TemplateTypeId() { return ZItemTemplateContainer::TypeId; }

ZItemTemplateContainer* ZItemContainer::ContainerTemplate() {
  // Null both when there is no template and when it is of another class, so callers need a single
  // test.
  return dynamic_cast<ZItemTemplateContainer*>(TemplateOf(GetTemplateRef()));
}

// Saved games and properties -----------------------------------------------------------------------

bool ZItemContainer::Save(ZSaveGame* writer) {
  if (!ZItem::Save(writer)) return false;
  writer->Write(m_contents);
  return true;
}

bool ZItemContainer::Load(ZLoadGame* reader) {
  if (!ZItem::Load(reader)) return false;
  reader->Read(m_contents);
  return !reader->HasFailed();
}

void ZItemContainer::ReadProperties(DBLK* block) {
  ZItem::ReadProperties(block);
  // Cleared first, so a section without a reference table leaves the container empty rather than
  // with older entries.
  m_contents->Clear();
  if (block->GetType() == DBLK_GEOMREFTAB) block->GetRefTab(m_contents);
  block->NextGroup();
}

// Initialisation -----------------------------------------------------------------------------------

void ZItemContainer::PostInit() {
  const u32 self = RefOf(this);
  ZItem::PostInit();
  if (!RefAlive(self)) return;
  ZEngineDataBase* database = EngineDataBase();
  const char* label = database ? database->GetLocaleText("AllLevels/Actions", "PlaceItem") : nullptr;
  // Without a database or a locale text, the key itself serves as the label.
  if (!label) label = "PlaceItem";
  CAction* action = CAction::AttachToGeom(this, label, label, PlaceActionId, 0, 0, PlaceActionPriority, 0);
  if (!RefAlive(self)) return;
  m_placeAction = action ? action->GetRef() : 0;
  // The listed objects are placed one by one into a fresh table.
  std::unique_ptr<REFTAB> initial(m_contents);
  // Placing adds to the member table, so walking that same table would meet the entries just
  // added. The old list is owned by the local pointer and stays valid even if the container is
  // removed during the loop, while the destructor frees only the new table.
  m_contents = new REFTAB(ContentsRecords, 0);
  PlaceInitialContents(initial.get());
}

void ZItemContainer::PlaceInitialContents(REFTAB* initial) {
  const u32 self = RefOf(this);
  for (int i = 0; i < initial->GetCount() && RefAlive(self); ++i) {
    ZGEOM* object = GeomOf(u32(initial->GetAt(i)));
    // A template in the list stands for a new item: it is created under the root group, and
    // placing then moves it into the container. An item in the list is placed itself.
    if (object && object->IsKindOf(ZItemTemplate::TypeId)) {
      ZEngineDataBase* database = EngineDataBase();
      ZGROUP* root = database ? database->GetRootGroup() : nullptr;
      auto* itemTemplate = dynamic_cast<ZItemTemplate*>(object);
      ZItem* item = itemTemplate && root ? itemTemplate->CreateItem(root, ZItemTemplate::ItemTag) : nullptr;
      if (item && RefAlive(self)) PlaceItem(RefOf(item));
    } else if (object && object->IsKindOf(ZItem::TypeId)) {
      PlaceItem(RefOf(object));
    } else {
      SysCom->SetSource(ZSRC)->Printf(
          "WARNING: Object %s in ZItemContainer %s is not an ZItem or ZItemTemplate", NameOf(object),
          GetShownName());
    }
  }
}

// Contents -----------------------------------------------------------------------------------------

void ZItemContainer::PlaceItem(u32 itemRef) {
  auto* item = dynamic_cast<ZItem*>(GeomOf(itemRef));
  if (!item) return;
  ZItemTemplateContainer* containerTemplate = ContainerTemplate();
  // Checked before anything changes, so a refused item keeps its owner, parent and position.
  if (!containerTemplate || !containerTemplate->IsValidItem(item)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s is not a valid item for container %s", item->GetShownName(),
                                    GetShownName());
    return;
  }
  const u32 self = RefOf(this);
  // With notify on, a different previous owner hears of the removal; another container drops its
  // entry that way.
  item->AttachToOwner(self, this, true);
  if (!RefAlive(self) || !RefAlive(itemRef)) return;
  // The item can be taken from the container.
  item->EnablePickupAction(true);
  SysCom->SetSource(ZSRC)->Printf("Item %s inserted into container %s", item->GetShownName(), GetShownName());
  ZMat3 mat;
  ZVec3 pos;
  PlacingTransform(&mat, &pos);
  item->PlaceAt(mat, pos);
  // Recorded only once the item is attached and positioned, so an item lost while attaching leaves
  // no entry.
  m_contents->Add(uword(itemRef));
  SysCom->SetSource(ZSRC)->Printf("Item %d added", int(itemRef));
}

void ZItemContainer::PlacingTransform(ZMat3* mat, ZVec3* pos) {
  mat->SetIdentity();
  *pos = {};
  // Without a template or a box the identity and zero remain, which puts the item at the
  // container's own origin. With a box at (0, 1, 0) and an unrotated container at (5, 0, 2), the
  // item lands at (5, 1, 2).
  ZItemTemplate* itemTemplate = ContainerTemplate();
  ZGEOM* box = itemTemplate ? itemTemplate->FindChild("PosBox_PlaceItem") : nullptr;
  if (box && box->GetNode()) {
    *mat = box->GetNode()->GetMat();
    *pos = box->GetNode()->GetPos();
  }
  // The box stands in the template's frame: the item goes to the same place on this container.
  LocalToWorldMatPos(mat, pos);
}

void ZItemContainer::RemoveItem(u32 itemRef) { m_contents->Remove(uword(itemRef)); }

void* ZItemContainer::OnMessage(u32 message, uword data) {
  // The data is the reference of the leaving item. Only the table entry goes here, and the base
  // item still receives the message.
  if (message == m_msgRemove) RemoveItem(u32(data));
  return ZItem::OnMessage(message, data);
}
