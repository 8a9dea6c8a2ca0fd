// Room portal tables. Rooms see into each other only through gates: level designers put one gate
// on each side of an opening, and each room lists the gates that lie in it. At the end of every
// scene load the gates of all rooms are paired with their twins, each pair gets an id, and every
// room gets a table with one record per paired gate: the opening as a quadrilateral in the room's
// frame and the room on the other side, the records of one neighbour next to each other.
//
// Both records of a pair describe the same opening, taken from the gate processed second, with
// opposite windings and each pushed 0.1 units off the gate's plane into its own room. The working
// tables have fixed sizes and live for the call; a room's records are its only allocation.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr int MostRooms = 256;
constexpr int PairIds = 256;
constexpr int MostPairsPerRoom = 32;
constexpr int MostNeighbours = 31;
constexpr float PortalOffset = 0.1f;

struct GatePair {
  ZGATE* gate;
  ZROOM* neighbour;
};

// A pair id's slot: the record that waits for its twin's corners; null before and after.
struct PairSlot {
  ZRoomPortal* waiting;
};

struct PortalBuild {
  ZROOM* rooms[MostRooms];
  int roomCount = 0;
  PairSlot slots[PairIds] = {};
  int nextPairId = 0;
};

ZGATE* GateOf(ZEngineDataBase* database, uword ref) {
  ZGEOM* geom = database->GeomFromRef(s32(ref));
  return geom && geom->IsKindOf(GEOMTYPE_ZGATE) ? static_cast<ZGATE*>(geom) : nullptr;
}

// The gates of the room's gate table, in table order.
template <class Visit>
void ForEachGate(ZEngineDataBase* database, ZROOM* room, Visit visit) {
  REFTAB* gates = room->GetGateTable();
  for (int i = 0; gates && i < gates->GetCount(); ++i) {
    if (ZGATE* gate = GateOf(database, gates->GetAt(i))) visit(gate);
  }
}

// Every room of the scene tree, depth first.
void CollectRooms(ZROOM* root, PortalBuild* build) {
  ZBaseGeom* node = root->GetNode();
  for (; node; root->GetNextChild(&node)) {
    if (!node->IsKindOf(GEOMTYPE_ZROOM)) continue;
    if (!Z_CHECK(build->roomCount < MostRooms)) return;
    build->rooms[build->roomCount++] = static_cast<ZROOM*>(node->GetOwner());
  }
}

// The twin of a gate, found now when it has none; null when the gate has no twin.
ZGATE* TwinOf(ZGATE* gate, PortalBuild* build) {
  if (ZGATE* twin = gate->GetTwin()) return twin;
  ZGATE* twin = gate->FindTwinGate();
  if (!twin) return nullptr;
  if (!Z_CHECK(build->nextPairId < PairIds)) return nullptr;
  u16 id = u16(build->nextPairId++);
  for (ZGATE* side : {gate, twin}) {
    side->SetPairId(id);
    side->EnableTwinSearch(false);
  }
  gate->SetTwin(twin);
  twin->SetTwin(gate);
  return twin;
}

// The gates of the room that have twins, with the rooms behind them.
int CollectPairs(ZEngineDataBase* database, ZROOM* room, PortalBuild* build, GatePair* pairs) {
  int count = 0;
  ForEachGate(database, room, [&](ZGATE* gate) {
    ZGATE* twin = TwinOf(gate, build);
    if (!twin) return;
    ZROOM* neighbour = twin->GetNode()->GetRoom();
    if (!Z_CHECK(neighbour && neighbour != room)) return;
    if (count == MostPairsPerRoom)
      SysCom->SetSource(ZSRC)->Printf("ERROR: Room %s has more than %d gates with twins",
                                      room->GetShownName(), MostPairsPerRoom);
    if (!Z_CHECK(count < MostPairsPerRoom)) return;
    pairs[count++] = {gate, neighbour};
  });
  return count;
}

// The opening of a pair, when the second of its gates comes: both records get the corners.
void FillPortal(ZRoomPortal* record, ZGATE* gate, PairSlot* slot) {
  if (!slot->waiting) {
    slot->waiting = record;
    return;
  }
  ZRoomPortal* twin = slot->waiting;
  slot->waiting = nullptr;
  ZVec3 c[4];
  gate->GetWorldCorners(c);
  ZVec3 offset = Vec3Cross(c[1] - c[0], c[2] - c[0]).SetLength(PortalOffset);
  for (int i = 0; i < 4; ++i) {
    record->corners[i] = c[i] + offset;
    twin->corners[3 - i] = c[i] - offset;
  }
}

// The room's table: one record per pair, the pairs of one neighbour together.
void BuildRoomTable(ZEngineDataBase* database, ZROOM* room, PortalBuild* build) {
  GatePair pairs[MostPairsPerRoom];
  int count = CollectPairs(database, room, build, pairs);
  if (!count) return;
  std::sort(pairs, pairs + count, [](const GatePair& a, const GatePair& b) {
    return std::less<ZROOM*>()(a.neighbour, b.neighbour);
  });
  auto* records = static_cast<ZRoomPortal*>(EngineAlloc(sizeof(ZRoomPortal) * size_t(count)));
  memset(static_cast<void*>(records), 0, sizeof(ZRoomPortal) * size_t(count));
  room->SetPortals(records, u32(count));
  int neighbours = 0;
  for (int j = 0; j < count; ++j) {
    if (j == 0 || pairs[j].neighbour != pairs[j - 1].neighbour) ++neighbours;
    if (!Z_CHECK(neighbours <= MostNeighbours)) return;
    records[j].neighbour = pairs[j].neighbour;
    FillPortal(&records[j], pairs[j].gate, &build->slots[pairs[j].gate->GetPairId()]);
  }
}

// The corners into each room's own frame.
void MoveIntoRoomFrames(const PortalBuild& build) {
  for (int r = 0; r < build.roomCount; ++r) {
    ZROOM* room = build.rooms[r];
    ZRoomPortal* records = room->GetPortals();
    for (u32 j = 0; records && j < room->GetPortalCount(); ++j) {
      for (ZVec3& corner : records[j].corners) corner = room->GetNode()->WorldToLocalPoint(corner);
    }
  }
}

}  // namespace

void ZEngineDataBase::BuildRoomPortals() {
  if (!m_rootGroup) return;
  auto build = std::make_unique<PortalBuild>();
  CollectRooms(m_rootGroup, build.get());
  // Every gate may look for its twin once.
  for (int r = 0; r < build->roomCount; ++r)
    ForEachGate(this, build->rooms[r], [](ZGATE* gate) { gate->EnableTwinSearch(true); });
  for (int r = 0; r < build->roomCount; ++r) BuildRoomTable(this, build->rooms[r], build.get());
  // A record still waiting names a gate whose twin never produced its side.
  for (const PairSlot& slot : build->slots) {
    if (!Z_CHECK(!slot.waiting)) return;
  }
  MoveIntoRoomFrames(*build);
}
