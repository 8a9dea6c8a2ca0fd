// Light gathering: which lights light which nodes, found through the collision object's spatial
// queries and filtered by the group hierarchy, kept in the scene's light-list store. Two directions
// exist: from a light (UpdateLightList: the nodes it reaches) and from a lit node (CalcLightList:
// the lights that reach it). The output list is the store's scratch array.
#include <algorithm>
#include <cstring>

#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listusercomputed.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr u32 EnvironmentType = ListUserComputed::EnvironmentType;

ListUser* LightLists() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetListUser() : nullptr;
}

bool IsLightNode(const ZBaseGeom* node) { return (node->GetTypeId() & GEOMTYPE_LIGHT) != 0; }

u32 GroupFlagsOf(const ZGEOM* owner) {
  return owner && owner->IsGroup() ? const_cast<ZGROUP*>(static_cast<const ZGROUP*>(owner))->GetGroupFlags()
                                   : 0;
}

// The output list of a gather: each node once, at most capacity of them.
struct GatherList {
  GatherList(ZBaseGeom** out, int n, int room) : nodes(out), count(n), capacity(room) {}
  ZBaseGeom** nodes;
  int count;
  int capacity;
  bool overflow = false;

  void Append(ZBaseGeom* node) {
    if (std::find(nodes, nodes + count, node) != nodes + count) return;
    if (count == capacity) {
      overflow = true;
      return;
    }
    nodes[count++] = node;
  }
};

}  // namespace

// Switching ------------------------------------------------------------------------------------------

void ZBaseGeom::SetLightActive(bool on) {
  if (m_lightByte != (on ? 0 : 1)) return;
  m_lightByte = on ? 1 : 0;
  ListUser* lists = LightLists();
  if (!lists || !m_lightList) return;
  int count = 0;
  ZBaseGeom** nodes = lists->GetList(&count, m_lightList);
  for (int i = 0; i < count; ++i) {
    ZBaseGeom* node = nodes[i];
    if (on) {
      if (node->m_lightByte < 0xFF) ++node->m_lightByte;
      node->ModifyFlags(LightChanged, 0);
    } else if (node->m_lightByte > 0) {
      --node->m_lightByte;
    }
  }
}

void ZBaseGeom::UpdateLitNodes() {
  ListUser* lists = LightLists();
  if (lists && m_lightList) {
    // The lights' own updates reuse the store's arrays: the list is copied first.
    int count = 0;
    ZBaseGeom* lights[ListUser::ScratchCapacity];
    ZBaseGeom** list = lists->GetList(&count, m_lightList);
    std::copy(list, list + count, lights);
    for (int i = 0; i < count; ++i) {
      if (!lights[i]->Has(LightListDirty)) continue;
      lights[i]->SetLightActive(false);
      lights[i]->UpdateLightList();
    }
  }
  m_lightByte = 0;
}

// Shine groups ---------------------------------------------------------------------------------------

const ZBaseGeom* ZBaseGeom::RoomHolder() const {
  if (Has(InDynamicGroup)) return GetRoomListNode();
  return Has(Dynamic) ? this : nullptr;
}

int ZBaseGeom::CollectShineGroups(ZGEOM** groups, int capacity) const {
  int count = 0;
  const ZBaseGeom* holder = RoomHolder();
  bool dynamic = Has(Dynamic | InDynamicGroup);
  // A dynamic light walks up to its dynamic node; the light itself when it is that node.
  for (const ZBaseGeom* up = holder == this ? nullptr : m_parent; up && count < capacity; up = up->m_parent) {
    if (up->m_owner && up->m_owner->IsGroup()) {
      u32 flags = GroupFlagsOf(up->m_owner);
      if (!(flags & GROUPFLAG_SHINESOUT)) {
        groups[count++] = up->m_owner;
        return count;
      }
      if (!(flags & GROUPFLAG_SHINESIN)) groups[count++] = up->m_owner;
    }
    if (up == holder) break;
  }
  ZRoomList* record = dynamic && holder ? holder->GetRoomList() : nullptr;
  if (record && record->count && count < capacity) groups[count++] = record->rooms[0];
  return count;
}

bool ZBaseGeom::IsInShineGroups(int count, ZGEOM* const* groups) const {
  if (count <= 0) return false;
  auto listed = [&](const ZGEOM* geom) {
    return geom && std::find(groups, groups + count, geom) != groups + count;
  };
  const ZBaseGeom* holder = RoomHolder();
  bool dynamic = Has(Dynamic | InDynamicGroup);
  for (const ZBaseGeom* up = holder == this ? nullptr : m_parent; up; up = up->m_parent) {
    if (listed(up->m_owner)) return true;
    if (up == holder) break;
    // Light does not pass into a group that does not let it in.
    if (up->m_owner && up->m_owner->IsGroup() && !(GroupFlagsOf(up->m_owner) & GROUPFLAG_SHINESIN))
      return false;
  }
  ZRoomList* record = dynamic && holder ? holder->GetRoomList() : nullptr;
  return record && record->count && listed(record->rooms[0]);
}

bool ZBaseGeom::IsLitBy(const ZBaseGeom* light) const {
  if (!light->m_lightList) return false;
  ZGEOM* groups[MaxShineGroups];
  int count = light->CollectShineGroups(groups, MaxShineGroups);
  return IsInShineGroups(count, groups);
}

int ZBaseGeom::AddLightsInGroup(int count, ZBaseGeom** lights, int capacity, ZBaseGeom* group) const {
  GatherList out{lights, count, capacity};
  for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->m_nextSibling) {
    if (child->Has(Inactive | Hidden | NoRoomLists)) continue;
    if (child->m_owner && child->m_owner->IsGroup()) {
      out.count = AddLightsInGroup(out.count, lights, capacity, child);
    } else if (IsLightNode(child) && !child->IsKindOf(EnvironmentType) && IsLitBy(child)) {
      out.Append(child);
    }
  }
  return out.count;
}

// From a light ---------------------------------------------------------------------------------------

int ZBaseGeom::LightRooms(ZROOM** rooms, int capacity) const {
  int count = 0;
  if (Has(Dynamic | InDynamicGroup)) {
    const ZBaseGeom* holder = RoomHolder();
    ZRoomList* record = holder ? holder->GetRoomList() : nullptr;
    for (int i = 0; record && i < record->count && count < capacity; ++i) rooms[count++] = record->rooms[i];
    ZEngineDataBase* database = EngineDataBase();
    if (!count && database && database->GetRootGroup()) rooms[count++] = database->GetRootGroup();
    return count;
  }
  ZGEOM* owner = GetOwner(false);
  if (owner && owner->IsKindOf(GEOMTYPE_ZROOM) && capacity > 0) rooms[count++] = static_cast<ZROOM*>(owner);
  return count;
}

int ZBaseGeom::TakeLitNodes(ZGEOM* const* candidates, int found, ZROOM* const* rooms, int roomCount,
                            ZBaseGeom** out, int count, int capacity, bool* overflow) const {
  ZGEOM* groups[ZRoomList::MaxRooms];
  roomCount = std::min(roomCount, ZRoomList::MaxRooms);
  std::copy(rooms, rooms + roomCount, groups);
  GatherList list{out, count, capacity};
  // A static light's shine ends in its room or below it, at a group that lets none out: the nodes
  // it lights lie in its shine groups too, as the lit node's own gathering finds.
  bool staticLight = !Has(Dynamic | InDynamicGroup);
  for (int i = 0; i < found; ++i) {
    ZBaseGeom* node = candidates[i] ? candidates[i]->GetNode() : nullptr;
    if (node && !IsLightNode(node) && node->m_lightList && node->m_primitive &&
        node->IsInShineGroups(roomCount, groups) && (!staticLight || node->IsLitBy(this)))
      list.Append(node);
  }
  *overflow = *overflow || list.overflow;
  return list.count;
}

void ZBaseGeom::UpdateLightList() {
  ListUser* lists = LightLists();
  if (!lists) {
    ChangeFlags(0, LightListDirty);
    return;
  }
  if (!m_lightList) {
    SysCom->SetSource(ZSRC)->Printf("ERROR! Trying to update lightlist for a light that doesn't have one!");
    return;
  }
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (collision) {
    ZROOM* rooms[ZRoomList::MaxRooms];
    int roomCount = LightRooms(rooms, ZRoomList::MaxRooms);
    ZMat3 mat;
    ZVec3 pos;
    GetWorldMatPos(&mat, &pos);
    ZVec3 centre = LocalToWorldPoint(m_boundCenter);
    int capacity = 0;
    ZBaseGeom** out = lists->GetScratch(&capacity);
    ZGEOM* candidates[ZCollisionBase::CandidateCapacity];
    ZGEOM** end = candidates + ZCollisionBase::CandidateCapacity;
    bool overflow = false;
    int found = collision->FindDynamicGeomsInRooms(candidates, end, 0, rooms, roomCount, mat, centre,
                                                   m_boundSize, 0, true);
    int count = TakeLitNodes(candidates, found, rooms, roomCount, out, 0, capacity, &overflow);
    for (int r = 0; r < roomCount; ++r) {
      found = collision->CollectGeomInBox(candidates, end, rooms[r], 0, mat, centre, m_boundSize, 0, true);
      count = TakeLitNodes(candidates, found, rooms + r, 1, out, count, capacity, &overflow);
    }
    if (overflow)
      SysCom->SetSource(ZSRC)->Printf(
          "WARNING: Light '%s' reaches more than %d geoms! Truncating list to %d geoms!", GetName(), capacity,
          capacity);
    lists->SetList(count, this);
  }
  ChangeFlags(0, LightListDirty);
}

// From a lit node ------------------------------------------------------------------------------------

void ZBaseGeom::CalcLightList() {
  ListUser* lists = LightLists();
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!lists || Has(TreeHidden) || !collision) {
    ChangeFlags(0, LightListDirty);
    return;
  }
  ZGEOM* room = Has(Dynamic | InDynamicGroup) ? GetRoom() : GetOwner(false);
  int capacity = 0;
  ZBaseGeom** out = lists->GetScratch(&capacity);
  GatherList lights(out, 0, capacity);
  if (room) {
    ZMat3 mat;
    ZVec3 pos;
    GetWorldMatPos(&mat, &pos);
    ZVec3 centre = LocalToWorldPoint(m_boundCenter);
    ZGEOM* candidates[ZCollisionBase::CandidateCapacity];
    int found = collision->CollectGeomInBox(candidates, candidates + ZCollisionBase::CandidateCapacity, room,
                                            1, mat, centre, m_boundSize, 0, true);
    for (int i = 0; i < found; ++i) {
      ZBaseGeom* node = candidates[i] ? candidates[i]->GetNode() : nullptr;
      if (!node || node->Has(Inactive) || candidates[i]->IsKindOf(EnvironmentType)) continue;
      if (IsLightNode(node)) {
        if (IsLitBy(node)) lights.Append(node);
      } else if (node->Has(Dynamic) && (GroupFlagsOf(candidates[i]) & GROUPFLAG_LIGHT)) {
        lights.count = AddLightsInGroup(lights.count, lights.nodes, capacity, node);
      }
    }
  }
  if (lights.count > MaxLightsPerNode) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Geom '%s' is hit by %d lights! Truncating list to %d lights!",
                                    GetName(), lights.count, MaxLightsPerNode);
    lights.count = MaxLightsPerNode;
  }
  lists->SetList(lights.count, this);
  ChangeFlags(0, LightListDirty);
}
