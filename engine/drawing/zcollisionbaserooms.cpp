// The collision object's room queries, which automatic room assignment runs for every moving node
// that asks for it: the rooms at a point, the rooms reached from them through open gates, and the
// share of each room in a node standing in a gate.
//
// The rooms at a point come from the scene's room volumes. A scene without them (one written
// without room data) still assigns rooms: a room's volume is then its node's box, and the rooms
// searched are the rooms below the running scene's root group, found by one walk of the tree that
// serves every search until a child is linked into or out of a group. Expanding through gates and weighing
// works on the rooms and gates themselves.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/reftab.h"

namespace {

// Gates further than these from the point give no share.
constexpr float GateReachAlongNormal = 50.0f;
constexpr float GateReachBeside = 25.0f;
constexpr float DepthFalloff = 0.02f;
constexpr float SideFalloff = 0.04f;
// The rooms one gate joins, as many as a room can have neighbours.
constexpr int JoinedRoomCapacity = 32;
// Room volumes looked at for one point.
constexpr int RoomVolumeCapacity = 256;

// A room's volume in the world: the room node's box.
struct RoomVolume {
  ZMat3 axes;
  ZVec3 centre;
  ZVec3 halfSize;
};

bool VolumeOf(ZROOM* room, RoomVolume* volume) {
  ZBaseGeom* node = room->GetNode();
  if (!node || node->GetExtent() == 0.0f) return false;
  ZVec3 pos;
  node->GetWorldMatPos(&volume->axes, &pos);
  volume->centre = node->LocalToWorldPoint(node->GetBoundCenter());
  volume->halfSize = node->GetBoundSize();
  return true;
}

bool Holds(const RoomVolume& volume, const ZVec3& point) {
  ZVec3 local = volume.axes.ParentToLocal(point - volume.centre);
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(local[i]) > volume.halfSize[i]) return false;
  }
  return true;
}

// The nodes of the rooms below the node, in tree order. Only groups are visited: a group's group
// children come before its other children.
void WalkRooms(ZBaseGeom* node, std::vector<ZBaseGeom*>* rooms) {
  for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZGEOM* owner = child->GetOwner();
    if (!owner || !owner->IsGroup()) return;
    if (owner->IsKindOf(GEOMTYPE_ZROOM)) rooms->push_back(child);
    WalkRooms(child, rooms);
  }
}

// The rooms of the list whose volume passes the test, in the list's order.
template <class Test>
int CollectRooms(const std::vector<ZBaseGeom*>& rooms, ZROOM** out, ZROOM** end, Test test) {
  ZROOM** at = out;
  for (ZBaseGeom* node : rooms) {
    if (at >= end) break;
    ZGEOM* owner = node->GetOwner();
    if (!owner || !owner->IsKindOf(GEOMTYPE_ZROOM)) continue;
    auto* room = static_cast<ZROOM*>(owner);
    RoomVolume volume;
    if (VolumeOf(room, &volume) && test(volume)) *at++ = room;
  }
  return int(at - out);
}

bool IsAncestor(const ZROOM* above, const ZROOM* below) {
  for (const ZGEOM* geom = below->GetParent(); geom; geom = geom->GetParent()) {
    if (geom == above) return true;
  }
  return false;
}

// Of nested rooms only the innermost stay; the array is compacted.
int KeepInnermost(ZROOM** rooms, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    bool outer = false;
    for (int j = 0; j < count && !outer; ++j) outer = j != i && IsAncestor(rooms[i], rooms[j]);
    if (!outer) rooms[kept++] = rooms[i];
  }
  return kept;
}

int IndexOf(ZROOM** rooms, int count, const ZROOM* room) {
  for (int i = 0; i < count; ++i) {
    if (rooms[i] == room) return i;
  }
  return -1;
}

// A gate that lets rooms through: open and linked to others.
ZGATE* PassableGate(ZGEOM* geom) {
  if (!geom || !geom->IsKindOf(GEOMTYPE_ZGATE)) return nullptr;
  auto* gate = static_cast<ZGATE*>(geom);
  return gate->IsOpen() && gate->GetLinkedGates() ? gate : nullptr;
}

// The rooms listed so far with their marks: listed (all of them) and expanded or moved into place.
struct ExpansionList {
  ZROOM** rooms;
  u8* placed;
  int count;
  int capacity;

  bool Full() const { return count >= capacity; }
  void InsertAt(int at, ZROOM* room) {
    for (int i = count; i > at; --i) {
      rooms[i] = rooms[i - 1];
      placed[i] = placed[i - 1];
    }
    rooms[at] = room;
    placed[at] = 1;
    ++count;
  }
  void SwapInto(int at, int from) {
    std::swap(rooms[at], rooms[from]);
    std::swap(placed[at], placed[from]);
    placed[at] = 1;
  }
};

// The query box meets the gate's box, both in the gate's parent's frame.
bool MeetsGate(const ZBaseGeom* gateNode, const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize) {
  const ZMat3& axes = gateNode->GetMat();
  ZVec3 gateCentre = axes.LocalToParent(gateNode->GetBoundCenter()) + gateNode->GetPos();
  return BoxBoxOverlap(axes, gateCentre, gateNode->GetBoundSize(), mat, centre, halfSize);
}

}  // namespace

int ZCollisionBase::FindRoomsAtPoint(ZROOM** out, ZROOM** end, const ZMat3& orientation, const ZVec3& point,
                                     const ZVec3& halfSize) {
  if (end <= out) return 0;
  if (m_roomOctree) return KeepInnermost(out, RoomVolumesAt(out, end, orientation, point, halfSize));
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root || end <= out) return 0;
  const std::vector<ZBaseGeom*>& rooms = TreeRooms(root);
  int count = CollectRooms(rooms, out, end, [&](const RoomVolume& volume) { return Holds(volume, point); });
  if (!count) {
    count = CollectRooms(rooms, out, end, [&](const RoomVolume& volume) {
      return BoxBoxOverlap(volume.axes, volume.centre, volume.halfSize, orientation, point, halfSize);
    });
  }
  return KeepInnermost(out, count);
}

const std::vector<ZBaseGeom*>& ZCollisionBase::TreeRooms(ZROOM* root) {
  // Every moving node asks for its rooms: one walk serves them all until a child comes or goes.
  if (m_treeRooms.root != root || m_treeRooms.treeChanges != ZGROUP::TreeChanges()) {
    m_treeRooms.root = root;
    m_treeRooms.treeChanges = ZGROUP::TreeChanges();
    m_treeRooms.rooms.clear();
    WalkRooms(root->GetNode(), &m_treeRooms.rooms);
  }
  return m_treeRooms.rooms;
}

// The owners of the room volumes holding the point, or meeting the box when none holds it; geoms
// that are not rooms are left out.
int ZCollisionBase::RoomVolumesAt(ZROOM** out, ZROOM** end, const ZMat3& orientation, const ZVec3& point,
                                  const ZVec3& halfSize) {
  ZGEOM* found[RoomVolumeCapacity];
  ZGEOM** foundEnd = found + std::min<ptrdiff_t>(end - out, RoomVolumeCapacity);
  int count = FindVolumesAtPoint(found, foundEnd, m_roomOctree, point);
  if (!count) count = FindVolumesInBox(found, foundEnd, m_roomOctree, orientation, point, halfSize);
  int rooms = 0;
  for (int i = 0; i < count; ++i) {
    if (found[i]->IsKindOf(GEOMTYPE_ZROOM)) out[rooms++] = static_cast<ZROOM*>(found[i]);
  }
  return rooms;
}

int ZCollisionBase::ExpandRoomsThroughGates(bool* throughGate, ZROOM** rooms, ZROOM** end, int seedCount,
                                            uword* gateLists, uword* gateListsEnd, int* positions,
                                            const ZMat3& orientation, const ZVec3& centre,
                                            const ZVec3& halfSize) {
  if (gateListsEnd <= gateLists) return seedCount;
  // The last word is kept for the end mark, so every gate list read from its start meets an end.
  uword* gateOut = gateLists;
  uword* lastWord = gateListsEnd - 1;
  auto emit = [&](uword word) {
    if (gateOut < lastWord) *gateOut++ = word;
  };
  u8 placed[256] = {};
  int capacity = std::min(int(end - rooms), int(sizeof placed));
  if (seedCount <= 0 || seedCount >= capacity) {
    *gateOut = GateListEnd;
    return seedCount;
  }
  ExpansionList list{rooms, placed, seedCount, capacity};
  for (int j = 0; j < list.count; ++j) {
    positions[j] = int(gateOut - gateLists);
    list.placed[j] = 1;
    ZROOM* room = list.rooms[j];
    REFTAB* gates = room->GetGateTable();
    // The query box in the room's frame.
    ZMat3 mat = orientation;
    ZVec3 pos = centre;
    if (gates) room->GetNode()->WorldToLocalMatPos(&mat, &pos);
    for (int g = 0; gates && g < gates->GetCount() && !list.Full(); ++g) {
      ZGATE* gate = PassableGate(ZGEOM::GeomOf(u32(gates->GetAt(g))));
      if (!gate || !MeetsGate(gate->GetNode(), mat, pos, halfSize)) continue;
      ZROOM* joined[JoinedRoomCapacity];
      int joinedCount = gate->GetJoinedRooms(joined, JoinedRoomCapacity);
      for (int k = 0; k < joinedCount && !list.Full(); ++k) {
        int at = IndexOf(list.rooms, list.count, joined[k]);
        if (at < 0) {
          list.InsertAt(j + 1, joined[k]);
        } else if (!list.placed[at]) {
          list.SwapInto(j + 1, at);
        }
      }
      emit(uword(gate->GetNode()));
      *throughGate = true;
    }
    emit(0);
  }
  *gateOut = GateListEnd;
  return list.count;
}

void ZCollisionBase::WeighRoomsAtGates(float* weights, ZROOM** rooms, int count, const uword* gateLists,
                                       int* positions, const ZVec3& point) {
  if (weights) std::fill(weights, weights + count, 0.0f);
  for (int b = 0; b < count; ++b) {
    ZVec3 local = rooms[b]->GetNode()->WorldToLocalPoint(point);
    for (const uword* word = gateLists + positions[b]; *word && *word != GateListEnd; ++word) {
      auto* gateNode = reinterpret_cast<ZBaseGeom*>(*word);
      ZGATE* gate = PassableGate(gateNode->GetOwner());
      if (!gate) continue;
      const ZVec3* c = gate->GetCorners();
      ZVec3 across = (c[0] - c[1]) * 0.5f, up = (c[0] - c[3]) * 0.5f;
      float acrossLength = across.Length(), upLength = up.Length();
      if (acrossLength < MathTooSmall || upLength < MathTooSmall) continue;
      ZVec3 normal = Vec3Cross(across, up);
      normal.NormalizeUnlessZero();
      ZVec3 r = gateNode->GetMat().ParentToLocal(local - gateNode->GetPos()) - gate->GetCentre();
      float depth = Vec3Dot(normal, r);
      if (std::fabs(depth) >= GateReachAlongNormal) continue;
      float outX = std::max(std::fabs(Vec3Dot(r, across) / acrossLength) - acrossLength, 0.0f);
      float outY = std::max(std::fabs(Vec3Dot(r, up) / upLength) - upLength, 0.0f);
      if (outX >= GateReachBeside || outY >= GateReachBeside) continue;
      float spread = DepthFalloff * depth * DepthFalloff * depth + SideFalloff * outX * SideFalloff * outX +
                     SideFalloff * outY * SideFalloff * outY;
      float w = 0.5f + (depth < 0.0f ? -0.5f : 0.5f) * spread;
      ZROOM* joined[JoinedRoomCapacity];
      int joinedCount = gate->GetJoinedRooms(joined, JoinedRoomCapacity);
      for (int k = 0; k < joinedCount; ++k) {
        int i = IndexOf(rooms, count, joined[k]);
        if (i < 0) continue;
        if (weights) {
          weights[b] += w;
          weights[i] += 1.0f - w;
        }
        if (w < 0.5f && b < i) {
          std::swap(rooms[b], rooms[i]);
          std::swap(positions[b], positions[i]);
          if (weights) std::swap(weights[b], weights[i]);
        }
      }
    }
  }
}
