// The scene node's rooms: which rooms hold a node, and every operation that moves a node between
// rooms. Two kinds of bookkeeping agree with each other:
// - every room keeps member lists (engine/enginedata/zmemberchunk.h): a static node sits in the static
//   list (or the second static list) of the nearest room above it, unless that room is the scene's
//   root group; a dynamic node, and every node below it, sits in the dynamic lists of its rooms;
// - every dynamic node keeps a room-list record naming up to six rooms, which also list the node as
//   a dynamic member (ZROOM::AddInnerNode); the first three rooms carry the node's share in them.
// A node that is switched off or NoRoomLists is in no member list. A dynamic node with RoomAssign
// finds its rooms through the renderer's collision object whenever it moves.
#include <algorithm>

#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zmemberchunk.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zshape.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zscalar.h"

namespace {

// What the automatic assignment works with: the rooms found, and the gates between them.
constexpr int RoomSearchCapacity = 128;
constexpr int GateListWords = 512;
constexpr u32 MarkedGroupFlag = 0x4000000;

// Scene objects whose nodes join room member lists: shapes and standard objects other than gates,
// bounds and sound objects. Groups hand membership on to their children.
bool JoinsRoomLists(u32 type) {
  if (type == GEOMTYPE_ZSHAPE) return true;
  if (type == GEOMTYPE_ZGATE || type == GEOMTYPE_ZBOUND || type == GEOMTYPE_ZSNDOBJ) return false;
  return (type & GEOMTYPE_STDOBJ) != 0;
}

// A share as a weight byte.
u8 WeightOf(float share) { return u8(std::clamp(int(share * 255.5f), 0, 255)); }

int IndexOf(ZROOM* const* rooms, int count, const ZROOM* room) {
  for (int i = 0; i < count; ++i) {
    if (rooms[i] == room) return i;
  }
  return -1;
}

}  // namespace

// The record ---------------------------------------------------------------------------------------

bool ZRoomList::Contains(const ZROOM* room) const { return IndexOf(rooms, count, room) >= 0; }

void ZRoomList::Remove(const ZROOM* room) {
  int at = IndexOf(rooms, count, room);
  if (at < 0) return;
  for (int i = at + 1; i < count; ++i) {
    rooms[i - 1] = rooms[i];
    if (i < WeightedRooms) weights[i - 1] = weights[i];
  }
  if (at < WeightedRooms) weights[WeightedRooms - 1] = 0;
  rooms[--count] = nullptr;
}

bool ZRoomList::Push(ZROOM* room, float share) {
  if (count >= MaxRooms) return false;
  if (count < WeightedRooms) weights[count] = WeightOf(share);
  rooms[count++] = room;
  return true;
}

ZRoomList* ZBaseGeom::GetRoomList() const {
  GeomBuffer* store = Store();
  return store && !Has(InDynamicGroup) ? store->RoomListFromIndex(m_roomList) : nullptr;
}

void ZBaseGeom::SetRoomList(ZRoomList* record) {
  GeomBuffer* store = Store();
  m_roomList = store ? store->RoomListIndex(record) : 0;
}

ZRoomList* ZBaseGeom::TakeRoomList() {
  if (Has(InDynamicGroup)) return nullptr;
  if (ZRoomList* record = GetRoomList()) return record;
  GeomBuffer* store = Store();
  ZRoomList* record = store ? store->RoomListAlloc() : nullptr;
  if (record) SetRoomList(record);
  return record;
}

int ZBaseGeom::FreeRoomSlots() const {
  ZRoomList* record = GetRoomList();
  return ZRoomList::MaxRooms - (record ? record->count : 0);
}

void ZBaseGeom::ClearRoomList() {
  if (ZRoomList* record = GetRoomList()) {
    record->count = 0;
    record->hint = nullptr;
  }
}

void ZBaseGeom::SetRoomHint(ZROOM* room) {
  if (!Has(Dynamic) || !Has(RoomAssign) || IsSwitchedOff()) return;
  if (ZRoomList* record = TakeRoomList()) record->hint = room;
}

void ZBaseGeom::LeaveRoom(ZROOM* room) {
  if (!room) return;
  if (ZRoomList* record = GetRoomList()) record->Remove(room);
  room->RemoveInnerNode(this);
  RemoveFromRoomLists(room);
}

void ZBaseGeom::ReleaseRoomList() {
  ZRoomList* record = GetRoomList();
  if (!record) return;
  while (record->count > 0) {
    ZROOM* room = record->rooms[0];
    room ? LeaveRoom(room) : record->Remove(nullptr);
  }
  Store()->RoomListFree(record);
  m_roomList = 0;
}

int ZBaseGeom::GetRoomEnvironments(ZGEOM** environments, u8* weights, int capacity) const {
  ZRoomList* record = GetRoomList();
  if (!record || !record->count || capacity <= 0) return 0;
  if (record->weights[0] == 0) {
    ZGEOM* environment = record->rooms[0] ? record->rooms[0]->GetEnvironment() : nullptr;
    if (!environment) return 0;
    environments[0] = environment;
    weights[0] = 255;
    return 1;
  }
  int written = 0;
  for (int i = 0; i < record->count && written < capacity; ++i) {
    ZGEOM* environment = record->rooms[i] ? record->rooms[i]->GetEnvironment() : nullptr;
    if (!environment) continue;
    environments[written] = environment;
    weights[written++] = i < ZRoomList::WeightedRooms ? record->weights[i] : 0;
  }
  return written;
}

// Which room -------------------------------------------------------------------------------------

ZROOM* ZBaseGeom::GetRoom() const {
  if (!Has(Dynamic | InDynamicGroup)) {
    for (const ZBaseGeom* node = this; node; node = node->m_parent) {
      if (node->m_owner && node->m_owner->GetTypeId() == GEOMTYPE_ZROOM)
        return static_cast<ZROOM*>(node->m_owner);
    }
    return nullptr;
  }
  const ZBaseGeom* holder = Has(InDynamicGroup) ? GetRoomListNode() : this;
  ZRoomList* record = holder ? holder->GetRoomList() : nullptr;
  if (record && record->count) return record->rooms[0];
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

ZGEOM* ZBaseGeom::GetOwner(bool includeMarkedGroups) const {
  if (Has(Dynamic)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZBaseGeom::GetOwner() called on dynamic object");
    ZEngineDataBase* database = EngineDataBase();
    return database ? database->GetRootGroup() : nullptr;
  }
  if (!m_parent) return m_owner && m_owner->IsGroup() ? m_owner : nullptr;
  for (ZGEOM* geom = m_parent->m_owner; geom; geom = geom->GetParent()) {
    if (geom->GetTypeId() == GEOMTYPE_ZROOM) return geom;
    if (includeMarkedGroups && geom->IsGroup() &&
        (static_cast<ZGROUP*>(geom)->GetGroupFlags() & MarkedGroupFlag))
      return geom;
  }
  return nullptr;
}

ZROOM* ZBaseGeom::EnclosingRoom() const {
  for (const ZBaseGeom* node = m_parent; node; node = node->m_parent) {
    if (node->m_owner && node->m_owner->IsKindOf(GEOMTYPE_ZROOM)) return static_cast<ZROOM*>(node->m_owner);
  }
  return nullptr;
}

// Member lists -----------------------------------------------------------------------------------

void ZBaseGeom::AddToRoomLists(ZROOM* room) { ChangeRoomLists(room, true); }

void ZBaseGeom::RemoveFromRoomLists(ZROOM* room) { ChangeRoomLists(room, false); }

void ZBaseGeom::ChangeRoomLists(ZROOM* room, bool add) {
  if (Has(Inactive | Hidden | NoRoomLists | TreeHidden)) return;
  if (m_owner && m_owner->IsGroup()) {
    for (ZBaseGeom* child = GetFirstChild(); child; child = child->m_nextSibling) {
      ZGEOM* owner = child->m_owner;
      // Nested rooms keep their own members; a self-contained tree group keeps its own too.
      if (owner && owner->IsKindOf(GEOMTYPE_ZROOM)) continue;
      if (owner && owner->IsKindOf(GEOMTYPE_ZTREEGROUP) && static_cast<ZTreeGroup*>(owner)->IsSelfContained())
        continue;
      child->ChangeRoomLists(room, add);
    }
    return;
  }
  if (!JoinsRoomLists(GetTypeId())) return;
  if (!Has(Dynamic | InDynamicGroup)) return ChangeStaticList(add);
  if (room) return ChangeDynamicList(room, add);
  const ZBaseGeom* holder = Has(InDynamicGroup) ? GetRoomListNode() : this;
  ZRoomList* record = holder ? holder->GetRoomList() : nullptr;
  for (int i = 0; record && i < record->count; ++i) {
    if (record->rooms[i]) ChangeDynamicList(record->rooms[i], add);
  }
}

void ZBaseGeom::ChangeDynamicList(ZROOM* room, bool add) {
  GeomBuffer* store = Store();
  if (!store) return;
  ZMemberChunk* list = room->GetMemberList(ZROOM::DynamicList);
  if (add == store->ListContains(list, this)) return;
  room->SetMemberList(ZROOM::DynamicList, add ? store->ListAdd(list, this) : store->ListRemove(list, this));
}

void ZBaseGeom::ChangeStaticList(bool add) {
  ZROOM* room = EnclosingRoom();
  if (!room) return;
  ZEngineDataBase* database = EngineDataBase();
  GeomBuffer* store = Store();
  if (store && database && room != database->GetRootGroup()) {
    ZROOM::MemberList which =
        m_owner && (m_owner->GetFlags() & GEOMDEBUG_BIT20) ? ZROOM::SecondStaticList : ZROOM::StaticList;
    ZMemberChunk* list = room->GetMemberList(which);
    if (add != store->ListContains(list, this))
      room->SetMemberList(which, add ? store->ListAdd(list, this) : store->ListRemove(list, this));
  }
  // The room's drawing record lists the boxes of its static nodes.
  if (ZRenderDraw* window = FirstRenderWindow()) window->MarkNodeDrawItemChanged(room->GetNode());
}

// Assignment -------------------------------------------------------------------------------------

void ZBaseGeom::AssignToParentRoom() {
  if (Has(RoomAssign)) return UpdateRoomAssign();
  EnterParentRoom();
}

void ZBaseGeom::EnterParentRoom() {
  ZROOM* room = EnclosingRoom();
  if (!room) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Geom %s will never be drawn as it is not attached under a room!", GetName());
    return;
  }
  if (IsSwitchedOff()) return;
  ZRoomList* record = TakeRoomList();
  // A room is named once.
  if (!record || record->Contains(room) || !record->Push(room, 0.0f)) return;
  room->AddInnerNode(this);
  AddToRoomLists(room);
}

void ZBaseGeom::SetRoomAssign(bool on) {
  if (!Has(Dynamic)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Can't make object AutoRoomAssign (is not dynamic): %s",
                                    GetName());
    return;
  }
  if (on == Has(RoomAssign)) return;
  if (on) {
    ModifyFlags(RoomAssign, 0);
    if (!IsSwitchedOff()) UpdateRoomAssign();
    return;
  }
  ModifyFlags(0, RoomAssign);
  ReleaseRoomList();
  EnterParentRoom();
}

namespace {

// Puts the room first (with its gate-list position when there are positions).
void MoveToFront(ZROOM** rooms, int count, const ZROOM* room, int* positions) {
  int at = room ? IndexOf(rooms, count, room) : -1;
  if (at <= 0) return;
  std::swap(rooms[0], rooms[at]);
  if (positions) std::swap(positions[0], positions[at]);
}

}  // namespace

void ZBaseGeom::UpdateRoomAssign() {
  if (IsSwitchedOff()) return ReleaseRoomList();
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!collision) return;
  ZRoomList* record = GetRoomList();
  ZROOM* preferred =
      record ? (record->hint ? record->hint : (record->count ? record->rooms[0] : nullptr)) : nullptr;
  // The node's box in the world.
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  ZVec3 centre = LocalToWorldPoint(m_boundCenter);
  ZROOM* rooms[RoomSearchCapacity];
  int count = 0;
  if (record && record->hint) {
    rooms[count++] = record->hint;
  } else {
    count = collision->FindRoomsAtPoint(rooms, rooms + RoomSearchCapacity, mat, centre, m_boundSize);
  }
  MoveToFront(rooms, count, preferred, nullptr);
  bool throughGate = false;
  uword gateLists[GateListWords];
  int positions[RoomSearchCapacity];
  count =
      collision->ExpandRoomsThroughGates(&throughGate, rooms, rooms + RoomSearchCapacity, count, gateLists,
                                         gateLists + GateListWords, positions, mat, centre, m_boundSize);
  MoveToFront(rooms, count, preferred, positions);
  float shares[RoomSearchCapacity];
  collision->WeighRoomsAtGates(shares, rooms, count, gateLists, positions, centre);
  AdjustRoomList(shares, rooms, count);
}

void ZBaseGeom::AdjustRoomList(const float* shares, ZROOM* const* rooms, int count) {
  if (count > ZRoomList::MaxRooms) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZBaseGeom::AdjustRoomList lNrInnerRooms>MAXNRROOMSINROOMLIST");
    // Only the rooms the record can name are entered, so that record and rooms agree.
    count = ZRoomList::MaxRooms;
  }
  int weighted = std::min(count, int(ZRoomList::WeightedRooms));
  int firstZero = weighted;
  float total = 0.0f;
  for (int i = 0; i < weighted; ++i) {
    if (shares[i] == 0.0f) {
      firstZero = i;
      break;
    }
    total += shares[i];
  }
  if (total < MathTooSmall) total = MathTooSmall;

  // Rooms no longer named are left.
  ZRoomList* record = GetRoomList();
  for (int i = 0; record && i < record->count;) {
    ZROOM* room = record->rooms[i];
    if (room && IndexOf(rooms, count, room) >= 0) {
      ++i;
      continue;
    }
    record->Remove(room);
    if (room) {
      room->RemoveInnerNode(this);
      RemoveFromRoomLists(room);
    }
  }
  // New rooms are entered while the record has places.
  int places = ZRoomList::MaxRooms - (record ? record->count : 0);
  for (int i = 0; i < count && places > 0; ++i) {
    if (record && record->Contains(rooms[i])) continue;
    --places;
    if (IsSwitchedOff() || !(record = TakeRoomList())) continue;
    if (!record->Push(rooms[i], 0.0f)) continue;
    rooms[i]->AddInnerNode(this);
    AddToRoomLists(rooms[i]);
  }
  if (!record) return;
  // The record follows the order of the list, each of the first three with its weight.
  int at = 0;
  for (int i = 0; i < count && at < record->count; ++i) {
    int found = IndexOf(record->rooms + at, record->count - at, rooms[i]);
    if (found < 0) continue;
    std::swap(record->rooms[at], record->rooms[at + found]);
    if (at < ZRoomList::WeightedRooms) record->weights[at] = i < firstZero ? WeightOf(shares[i] / total) : 0;
    ++at;
  }
  for (; at < ZRoomList::WeightedRooms; ++at) record->weights[at] = 0;
}
