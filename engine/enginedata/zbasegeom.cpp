// The scene node's state: flags and their side effects, activation, hiding, the dynamic switch,
// deletion, copying, links, tree groups, forwarders to the owner and the node's save record.
#include "engine/enginedata/zbasegeom.h"

#include <cstring>

#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr u32 MoveOnSplineType = 0x100BBD;
constexpr u16 NoRoom = 0xFFFF;
// CopyFrom: the bits a node keeps of its own, and those it takes from the other node.
constexpr u32 KeptOnCopy = ZBaseGeom::SceneNode | ZBaseGeom::RoomObjects;
// Inactive, Hidden, Dynamic and RoomAssign are not in this mask: CopyFrom applies them at its end
// through their own switches, so that lists and trees follow. SceneNode and RoomObjects are
// missing too, as the node keeps its own.
constexpr u32 TakenOnCopy = 0xB73BA3FF;

ListUser* LightLists() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetListUser() : nullptr;
}

// The first tree group from start upwards that takes members (flag B); none past a self-contained
// one.
ZTreeGroup* ActiveTreeGroupFrom(ZGEOM* start) { return ZGROUP::NearestFlagBTreeGroup(start); }

}  // namespace

u64 ZBaseGeom::s_placementChanges = 0;

ZBaseGeom::ZBaseGeom() {
  // Zeroing the raw bytes leaves links, handles and indices at none in one step. This holds only
  // while the class has no virtual functions and no member that must not be overwritten.
  memset(static_cast<void*>(this), 0, sizeof *this);
  m_mat.SetIdentity();
  m_flags = LightChanged;
  NotePlacementChange();
}

GeomBuffer* ZBaseGeom::Store() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetGeomStore() : nullptr;
}

// Flags ------------------------------------------------------------------------------------------

void ZBaseGeom::ModifyFlags(u32 set, u32 clear) {
  // AddToRoomLists does nothing for a node with NoRoomLists, so the bit must fall before the call.
  // When a caller passes the bit in both masks, set wins and this step is skipped.
  if ((clear & NoRoomLists) && !(set & NoRoomLists) && Has(NoRoomLists)) {
    ChangeFlags(0, NoRoomLists);
    AddToRoomLists(nullptr);
  }
  if ((set & NoRoomLists) && !Has(NoRoomLists)) {
    RemoveFromRoomLists(nullptr);
    ChangeFlags(NoRoomLists, 0);
  }
  if ((set | clear) & TreeBits) {
    ChangeFlags(set & TreeBits, clear & TreeBits);
    // Set bits climb to the ancestors but cleared ones do not, since another child may still carry
    // them. An ancestor's tree bits can therefore name more classes than remain below it.
    if ((set & TreeBits) && m_parent) m_parent->SetLowFlagsUp(set & TreeBits, 0);
  }
  // ModifyLightList compares the request with the old HasLightList bit, so it runs before the bit
  // itself changes with the Others below.
  if ((set | clear) & HasLightList) ModifyLightList(set, clear);
  constexpr u32 Others = ~(NoRoomLists | TreeBits);
  ChangeFlags(set & Others, clear & Others);
}

void ZBaseGeom::SetLowFlagsUp(u32 set, u32 clear) {
  ChangeFlags(set & TreeBits, clear & TreeBits);
  if ((set & TreeBits) && m_parent) m_parent->SetLowFlagsUp(set, 0);
}

bool ZBaseGeom::CanHaveRuntimeLightList() const {
  return m_primitive && (GetTypeId() & (TypeDrawable | TypeLight)) && LightLists();
}

void ZBaseGeom::ModifyLightList(u32 set, u32 clear) {
  // Nodes of the loaded scene come with their light lists; run-time objects get lists of their own.
  ZEngineDataBase* database = EngineDataBase();
  if (!database || database->IsWorldFileScene() || !database->IsRuntimeCreation()) return;
  if (set & HasLightList) {
    if (!Has(HasLightList | SceneNode) && CanHaveRuntimeLightList()) {
      m_lightList = LightLists()->NewRuntimeList(this);
      ChangeFlags(LightChanged, 0);
    }
  } else if ((clear & HasLightList) && Has(HasLightList) && !Has(SceneNode) && CanHaveRuntimeLightList()) {
    // A light stops counting itself into the nodes it lit before its list goes.
    SetLightActive(false);
    LightLists()->FreeRuntimeList(this);
    m_lightList = 0;
    ChangeFlags(LightChanged, 0);
  }
}

// Switches ---------------------------------------------------------------------------------------

void ZBaseGeom::ForEachChild(void (*step)(ZBaseGeom* child, bool on), bool on) {
  ZBaseGeom* child = GetFirstChild();
  while (child) {
    // The next sibling is read first: the step may unlink the child.
    ZBaseGeom* next = child->m_nextSibling;
    step(child, on);
    child = next;
  }
}

void ZBaseGeom::JoinTreeAndRooms() {
  if (!m_treeHandle) AddToTreeGroup();
  AssignToParentRoom();
}

void ZBaseGeom::LeaveTreeAndRooms() {
  RemoveFromTreeGroup(nullptr);
  ReleaseRoomList();
}

// The Inactive bit falls first because later steps read it: the tree and room steps run only for a
// node no longer switched off, and a child refuses while its parent is inactive. The children are
// all switched on, including one that was switched off by itself before its parent. A node still
// hidden becomes active but stays out of the lists.
void ZBaseGeom::Activate() {
  if (!Has(Inactive)) return;
  if (m_parent && m_parent->Has(Inactive)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Can not activate geom %s when parent %s is inactive", GetName(),
                                    m_parent->GetName());
    return;
  }
  ModifyFlags(0, Inactive);
  if (!IsSwitchedOff() && Has(Dynamic)) JoinTreeAndRooms();
  if (m_owner) m_owner->OnActiveChanged(true);
  ForEachChild([](ZBaseGeom* child, bool) { child->Activate(); }, true);
  if (!IsSwitchedOff()) AddToRoomLists(nullptr);
}

void ZBaseGeom::Deactivate() {
  if (Has(Inactive)) return;
  if (m_lightList && LightLists()) {
    // A light is counted out of the nodes it lit while it still stands in their lists.
    if (GetTypeId() & TypeLight) SetLightActive(false);
    LightLists()->RemoveNode(this);
  }
  RemoveFromRoomLists(nullptr);
  ModifyFlags(Inactive, 0);
  if (m_owner) m_owner->OnActiveChanged(false);
  if (Has(Dynamic)) LeaveTreeAndRooms();
  ForEachChild([](ZBaseGeom* child, bool) { child->Deactivate(); }, false);
}

void ZBaseGeom::SetHidden(bool on) {
  if (on) {
    if (Has(Hidden)) return;
    RemoveFromRoomLists(nullptr);
    if (Has(Dynamic)) LeaveTreeAndRooms();
    ModifyFlags(Hidden, 0);
    return;
  }
  if (!Has(Hidden)) return;
  ModifyFlags(0, Hidden);
  if (IsSwitchedOff()) return;
  if (Has(Dynamic)) {
    // The search starts at the parent's group, or above a parent that is none.
    ZGEOM* parent = GetParentGeom();
    ZGEOM* start = parent && parent->IsGroup() ? parent : (m_parent ? m_parent->GetParentGeom() : nullptr);
    ZTreeGroup* group = start ? ActiveTreeGroupFrom(start) : nullptr;
    if (!m_treeHandle && (m_flags & TreeBits) && group) m_treeHandle = group->InsertNode(this);
    AssignToParentRoom();
  }
  AddToRoomLists(nullptr);
}

void ZBaseGeom::SetTreeHidden(bool on) {
  if (on == Has(TreeHidden)) return;
  if (on) {
    RemoveFromRoomLists(nullptr);
    if (Has(Dynamic)) LeaveTreeAndRooms();
    ModifyFlags(TreeHidden, 0);
  } else {
    ModifyFlags(0, TreeHidden);
    if (IsSwitchedOff()) return;
    if (Has(Dynamic)) JoinTreeAndRooms();
    AddToRoomLists(nullptr);
  }
  ForEachChild([](ZBaseGeom* child, bool hide) { child->SetTreeHidden(hide); }, on);
}

// This works on the Hidden bit of each node in the subtree, where SetTreeHidden has a bit of its
// own. Showing therefore also brings back nodes that had been hidden singly, and the walk
// continues below nodes already in the wanted state.
void ZBaseGeom::SetChildrenHidden(bool on) {
  SetHidden(on);
  ForEachChild([](ZBaseGeom* child, bool hide) { child->SetChildrenHidden(hide); }, on);
}

void ZBaseGeom::SetDynamic(bool on) {
  if (on == Has(Dynamic)) return;
  if (on) {
    // Dynamic groups do not nest, because a node below a dynamic one spends its room-list field on
    // naming that root and has none for a record of its own. The walk up finds the root for the
    // message.
    if (Has(InDynamicGroup)) {
      ZBaseGeom* root = m_parent;
      while (root && !root->Has(Dynamic)) root = root->m_parent;
      SysCom->SetSource(ZSRC)->Printf("ERROR: %s has dynamic parent %s", GetName(),
                                      root ? root->GetName() : "<NONAME>");
      return;
    }
    // The Dynamic bit decides between static and dynamic member lists, so the node leaves its
    // static lists before the bit is set.
    RemoveFromRoomLists(nullptr);
    ModifyFlags(Dynamic, 0);
    SetDynamicGroupRoot(this);
    ZGEOM* parent = GetParentGeom();
    if (parent && parent->IsGroup()) static_cast<ZGROUP*>(parent)->MarkContainsDynamic();
    if (!IsSwitchedOff()) {
      AddToTreeGroup();
      AssignToParentRoom();
    }
    return;
  }
  if (!IsSwitchedOff() && m_treeHandle) RemoveFromTreeGroup(nullptr);
  m_treeHandle = 0;
  ReleaseRoomList();
  // SetRoomAssign accepts only a dynamic node, so it comes before the bit is cleared. Switching it
  // off puts the node back into the room above, which is why the rooms are released again after
  // it.
  SetRoomAssign(false);
  ReleaseRoomList();
  ModifyFlags(0, Dynamic | InDynamicGroup);
  m_roomList = 0;
  ForEachChild([](ZBaseGeom* child, bool) { child->ClearDynamicGroupRoot(); }, false);
  if (!IsSwitchedOff()) AddToRoomLists(nullptr);
}

// The room-list field has two meanings: the index of a room-list record for a dynamic node, and
// the pool index of the root for nodes below it, with InDynamicGroup telling which. The root
// passes through here without the bit, so its own field is left for its record.
void ZBaseGeom::SetDynamicGroupRoot(ZBaseGeom* root) {
  if (this != root) {
    if (Has(Dynamic)) {
      SysCom->SetSource(ZSRC)->Printf("%s is a dynamic object inside dynamic group %s - this must not happen",
                                      GetName(), root->GetName());
      Z_FAIL("no dynamic object lies inside a dynamic group");
      return;
    }
    ChangeFlags(InDynamicGroup, 0);
    SetRoomListNode(root);
  }
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->m_nextSibling)
    child->SetDynamicGroupRoot(root);
}

void ZBaseGeom::ClearDynamicGroupRoot() {
  ChangeFlags(0, InDynamicGroup);
  // The field held the root's pool index. Without InDynamicGroup it would be read as the index of
  // a room-list record, so it is zeroed along with the bit.
  m_roomList = 0;
  ForEachChild([](ZBaseGeom* child, bool) { child->ClearDynamicGroupRoot(); }, false);
}

// Lifetime ---------------------------------------------------------------------------------------

void ZBaseGeom::Delete() {
  if (m_lightList && LightLists()) LightLists()->RemoveNode(this);
  ModifyFlags(0, HasLightList);
  if (ZRenderDraw* window = m_drawId ? FirstRenderWindow() : nullptr) window->ReleaseNodeDrawItem(this);
  u32 type = OwnerlessType;
  NotePlacementChange();
  if (m_owner) {
    type = m_owner->GetTypeId();
    if (!Has(Deleting)) {
      // Deleting goes up before the owner is destroyed: should the destructor lead back here, the
      // nested call skips the delete.
      ChangeFlags(Deleting, 0);
      delete m_owner;
      // Leaving the rooms below must not ask the deleted object what it was.
      m_owner = nullptr;
    }
  } else {
    if (Has(Dynamic)) LeaveTreeAndRooms();
    ZGEOM* parent = GetParentGeom();
    if (parent && parent->IsGroup()) static_cast<ZGROUP*>(parent)->RemoveChild(this, true);
  }
  if (Has(Dynamic)) ReleaseRoomList();
  m_owner = nullptr;
  if (GeomBuffer* store = Store()) store->SetReleaseType(type);
  // Raising Free counts a reference end in ChangeFlags, so cached references are looked up again.
  // The slot itself goes back to the GeomBuffer only with Release.
  ModifyFlags(Free, 0);
}

void ZBaseGeom::Release() {
  GeomBuffer* store = Store();
  if (!store) return;
  m_resource ? store->FreeResourceGeom(this) : store->FreeNode(this);
}

void ZBaseGeom::CopyFrom(ZBaseGeom* other) {
  SetPrimitive(other->m_primitive);
  u32 flags = (m_flags & KeptOnCopy) | (other->m_flags & TakenOnCopy);
  // The clear mask is every bit missing from flags except InDynamicGroup: a bit set in flags gives
  // 1^1 = 0, a missing one 0^1 = 1, and InDynamicGroup 0^0 = 0. Membership in a dynamic group
  // depends on this node's own place in the tree, so it is not touched here.
  ModifyFlags(flags, flags ^ ~InDynamicGroup);
  ZEngineDataBase* database = EngineDataBase();
  if (database && !database->IsWorldFileScene()) {
    if (m_lightList) {
      ChangeFlags(LightChanged, 0);
    } else if ((other->Has(HasLightList) || (GetTypeId() & TypeLight)) && CanHaveRuntimeLightList()) {
      m_lightList = LightLists()->NewRuntimeList(this);
      ChangeFlags(LightChanged | HasLightList, 0);
    }
  }
  m_pos = other->m_pos;
  SetMat(other->m_mat);
  EnterMovedList();
  m_boundCenter = other->m_boundCenter;
  SetBoundSize(other->m_boundSize);
  m_extent = other->m_extent;
  // The switches wait until placement and box are in, since a room search goes by the box.
  // Inactive and Hidden come before Dynamic so that SetDynamic finds a switched-off node and keeps
  // it out of trees and rooms.
  if (other->Has(Inactive)) Deactivate();
  if (other->Has(Hidden)) SetHidden(true);
  if (other->Has(Dynamic)) SetDynamic(true);
  if (m_parent && m_parent->Has(Dynamic | InDynamicGroup)) {
    ChangeFlags(InDynamicGroup, 0);
    m_parent->Has(Dynamic) ? SetRoomListNode(m_parent) : void(m_roomList = m_parent->m_roomList);
  }
  // Automatic assignment needs a dynamic node and searches the rooms at once, so it comes last.
  if (other->Has(RoomAssign)) SetRoomAssign(true);
}

// Links ------------------------------------------------------------------------------------------

ZGEOM* ZBaseGeom::GetParentGeom() const { return m_parent ? m_parent->m_owner : nullptr; }

ZBaseGeom* ZBaseGeom::GetPrevSibling() const {
  GeomBuffer* store = Store();
  return store ? store->NodeFromIndex(m_prevSibling) : nullptr;
}

void ZBaseGeom::SetPrevSibling(ZBaseGeom* prev) {
  GeomBuffer* store = Store();
  m_prevSibling = store ? store->NodeIndex(prev) : 0;
  NotePlacementChange();
}

ZBaseGeom* ZBaseGeom::GetRoomListNode() const {
  GeomBuffer* store = Store();
  return store && Has(InDynamicGroup) ? store->NodeFromIndex(m_roomList) : nullptr;
}

void ZBaseGeom::SetRoomListNode(ZBaseGeom* node) {
  GeomBuffer* store = Store();
  m_roomList = store ? store->NodeIndex(node) : 0;
}

u32 ZBaseGeom::GetTypeId() const { return m_owner ? m_owner->GetTypeId() : OwnerlessType; }

// Without an owner the match is exact, not by class bits: IsKindOf(TypeDrawable) is false although
// GetTypeId() & TypeDrawable is nonzero, as 0x200002 contains 0x200000.
bool ZBaseGeom::IsKindOf(u32 typeId) const {
  return m_owner ? m_owner->IsKindOf(typeId) : typeId == OwnerlessType;
}

const char* ZBaseGeom::GetName() const {
  const char* name = m_owner ? m_owner->GetName() : nullptr;
  return name ? name : "<NONAME>";
}

void ZBaseGeom::GetNameString(zstring* out, bool withPath) const {
  if (m_owner) return m_owner->GetName(out, withPath);
  *out = GetName();
}

// Asked of the object itself: a group that is being destroyed has none left.
ZBaseGeom* ZBaseGeom::GetFirstChild() const { return m_owner ? m_owner->FirstChildNode() : nullptr; }

// Tree groups ------------------------------------------------------------------------------------

ZTreeGroup* ZBaseGeom::FindTreeGroup() const {
  ZGEOM* start = m_owner && m_owner->IsGroup() ? m_owner : GetParentGeom();
  for (ZGEOM* geom = start; geom; geom = geom->GetParent()) {
    if (geom->IsKindOf(TypeTreeGroup)) return static_cast<ZTreeGroup*>(geom);
  }
  return nullptr;
}

ZTreeGroup* ZBaseGeom::FindActiveTreeGroup() const {
  return ActiveTreeGroupFrom(m_owner && m_owner->IsGroup() ? m_owner : GetParentGeom());
}

void ZBaseGeom::AddToTreeGroup() {
  if (!(m_flags & TreeBits)) return;
  // The search starts at the parent even for a group, unlike FindActiveTreeGroup, so a tree group
  // is not entered into itself.
  if (ZTreeGroup* group = ActiveTreeGroupFrom(GetParentGeom())) m_treeHandle = group->InsertNode(this);
}

void ZBaseGeom::RemoveFromTreeGroup(ZGEOM* hint) {
  if (!m_treeHandle || !(m_flags & TreeBits)) return;
  if (ZTreeGroup* group = ActiveTreeGroupFrom(hint ? hint : GetParentGeom())) group->RemoveNode(this);
  m_treeHandle = 0;
}

void ZBaseGeom::UpdateMoved() {
  if (m_flags & TreeBits) {
    if (ZTreeGroup* group = FindActiveTreeGroup()) group->MoveNode(this);
  }
  if (Has(RoomAssign)) {
    UpdateRoomAssign();
    // A hint serves one assignment. The record is fetched only now because UpdateRoomAssign may
    // take one or give it back.
    if (ZRoomList* record = GetRoomList()) record->hint = nullptr;
  }
}

// Forwarders -------------------------------------------------------------------------------------

int ZBaseGeom::CallEvent(int type, uword first, uword second, ZGEOM* sender) {
  return m_owner ? m_owner->CallEvent(type, first, second, sender) : 0;
}

bool ZBaseGeom::HasEvents() const { return m_owner && m_owner->HasEvents(); }

void ZBaseGeom::PostLoad() {
  if (m_owner) m_owner->PostLoad();
}

void ZBaseGeom::PostLoad2() {
  if (m_owner) m_owner->ExtensionHookB();
}

void ZBaseGeom::SetDebugDisplay(bool on) {
  if (!m_owner) {
    // A node without its geom has no display to switch on.
    Z_CHECK(!on);
    return;
  }
  m_owner->SetDebugDisplay(on);
}

u32 ZBaseGeom::GetDebugFlags() const { return m_owner ? m_owner->GetFlags() : 0; }

void ZBaseGeom::SetDebugFlags(u32 value, u32 mask) {
  if (!Z_CHECK(m_owner)) return;
  m_owner->SetFlags(value, mask);
}

void ZBaseGeom::SetPrimitive(u32 primitive) {
  if (primitive == m_primitive) return;
  // The draw entry was built from the old primitive; a light's entry keeps no primitive.
  if (m_primitive && m_drawId && !(GetTypeId() & TypeLight)) {
    if (ZRenderDraw* window = FirstRenderWindow()) window->ReleaseNodeDrawItemAlways(this);
  }
  m_primitive = primitive;
  // Save writes the primitive only for nodes marked Moved, so the mark also carries the new
  // primitive into the save record. ChangeFlags counts it as a placement change.
  ChangeFlags(Moved, 0);
}

// Save record ------------------------------------------------------------------------------------

bool ZBaseGeom::Save(ZSaveGame* writer) {
  // Load reads these values in the same order and sizes. The masked flags are written first and
  // then tested here, so both sides take the same branches.
  writer->Write(m_resource);
  u32 flags = m_flags & ~(HasDrawEntry | InDynamicGroup);
  if (m_owner && m_owner->IsKindOf(MoveOnSplineType)) flags &= ~InMovedList;
  writer->Write(s32(flags));
  if (flags & Moved) {
    writer->WriteBytes(&m_mat, sizeof m_mat);
    writer->WriteBytes(&m_pos, sizeof m_pos);
    writer->WriteBytes(&m_boundCenter, sizeof m_boundCenter);
    writer->WriteBytes(&m_boundSize, sizeof m_boundSize);
    writer->WriteBytes(&m_extent, sizeof m_extent);
    writer->WriteBytes(&m_primitive, sizeof m_primitive);
  }
  if (flags & Dynamic) {
    ZRoomList* record = GetRoomList();
    // Only the first room is stored, as its pool index less 1: index 1 is written as 0, and 0xFFFF
    // stands for no room. Load adds the 1 back and gives the room as a hint.
    u16 room = NoRoom;
    if (record && record->count && record->rooms[0])
      room = u16(Store()->NodeIndex(record->rooms[0]->GetNode()) - 1);
    writer->WriteBytes(&room, sizeof room);
  }
  return !m_owner || m_owner->Save(writer);
}

bool ZBaseGeom::Load(ZLoadGame* reader) {
  reader->Read(&m_resource);
  s32 saved = 0;
  reader->Read(&saved);
  u32 flags = u32(saved) & ~InDynamicGroup;
  if (flags & Moved) {
    reader->ReadBytes(&m_mat, sizeof m_mat);
    reader->ReadBytes(&m_pos, sizeof m_pos);
    reader->ReadBytes(&m_boundCenter, sizeof m_boundCenter);
    reader->ReadBytes(&m_boundSize, sizeof m_boundSize);
    reader->ReadBytes(&m_extent, sizeof m_extent);
    reader->ReadBytes(&m_primitive, sizeof m_primitive);
  }
  if (flags & Dynamic) {
    u16 room = NoRoom;
    // The two bytes are read even when the room goes unused, or all later reads would be shifted.
    reader->ReadBytes(&room, sizeof room);
    GeomBuffer* store = Store();
    if (room != NoRoom && store && Has(Dynamic) && Has(RoomAssign) && !IsSwitchedOff()) {
      ZBaseGeom* roomNode = store->NodeFromIndex(u32(room) + 1);
      ZRoomList* record = GetRoomList();
      if (!record && (record = store->RoomListAlloc())) m_roomList = store->RoomListIndex(record);
      if (record && roomNode && roomNode->IsKindOf(GEOMTYPE_ZROOM))
        record->hint = static_cast<ZROOM*>(roomNode->m_owner);
    }
  }
  // The owner's answer is held back so that the flags are restored even when its load fails.
  bool loaded = !m_owner || m_owner->Load(reader);
  // The restored flags come into force with every side effect.
  u32 value = flags | LightChanged;
  ModifyFlags(value, ~value);
  return loaded;
}

// Walks ------------------------------------------------------------------------------------------

ZBaseGeom* ZBaseGeom::NextInSubtree(const ZBaseGeom* root) const {
  // With root R, its children A and B, and A1 below A, the walk goes A, A1, B, then null. The
  // climb tests for root before it looks at siblings, so root's own siblings are not entered.
  if (ZBaseGeom* child = GetFirstChild()) return child;
  for (const ZBaseGeom* node = this; node && node != root; node = node->m_parent) {
    if (node->m_nextSibling) return node->m_nextSibling;
  }
  return nullptr;
}
