// The sound graph's block checks, tables and route queries (see zsoundgraph.h). Every index read
// from a route was checked against its table when the block was taken, so the queries index the
// tables without further checks; room numbers from callers are checked at each query.
#include "engine/audio/soundengine/zsoundgraph.h"

#include <strings.h>

#include <cstring>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

// Byte offset of the openness float inside an exit record. The record's first four bytes are the
// gate reference ExitGate reads; the rest is carried through unread.
constexpr u32 OpennessOffset = 8;

// The sum is 64-bit because a 32-bit count times 164 can wrap in 32 bits and make a huge table
// look small. One exit, one pair, two rooms and three routes give 16 + 164 + 12 + 16 + 12 = 220,
// which is also where the name block starts.
u64 BlockBytes(u64 exits, u64 pairs, u64 rooms, u64 routes) {
  return ZSoundGraph::HeaderSize + exits * ZSoundGraph::ExitRecordSize +
         pairs * ZSoundGraph::ExitPairRecordSize + rooms * ZSoundGraph::RoomRecordSize +
         routes * ZSoundGraph::RouteSize;
}

}  // namespace

void ZSoundGraph::SetData(const u8* data, u32 size) { m_data.assign(data, data + size); }

bool ZSoundGraph::Refuse(const char* what, u32 offset) const {
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZSoundGraph::Initialize() - sound graph %s at offset %u", what,
                                  offset);
  return false;
}

bool ZSoundGraph::Initialize() {
  // This test comes before Clear, so a second call without new data fails but keeps the tables
  // taken earlier.
  if (m_data.empty()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSoundGraph::Initialize() - No graph data loaded");
    return false;
  }
  // The block moves to a local because Clear empties m_data as well.
  std::vector<u8> data;
  data.swap(m_data);
  Clear();
  const bool good = CheckBlock(data.data(), u32(data.size()));
  if (!good) return false;
  TakeTables(data.data());
  // The names are read from the block before it goes.
  data.swap(m_data);
  // Must run while m_data holds the block: FindName answers -1 without it, and every gate and room
  // would lose its index.
  BindScene();
  m_data.clear();
  return true;
}

void ZSoundGraph::BindScene() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database || database->GetSoundGraphBindingOff()) return;
  ZROOM* rootRoom = database->GetRootGroup();
  ZBaseGeom* root = rootRoom ? rootRoom->GetNode() : nullptr;
  if (!root) return;
  for (ZBaseGeom* node = root->NextInSubtree(root); node; node = node->NextInSubtree(root)) {
    ZGEOM* geom = node->GetOwner();
    // The value found is stored without a range check; GetOpenness and RoutesBetween test it on
    // use, so -1 acts as a closed exit or a room without routes.
    if (auto* gate = dynamic_cast<ZGATE*>(geom)) gate->SetExitIndex(FindName(gate->GetName()));
    if (auto* room = dynamic_cast<ZROOM*>(geom)) room->SetSoundGraphIndex(FindName(room->GetName()));
  }
}

void ZSoundGraph::Clear() {
  m_data.clear();
  m_exits.clear();
  m_exitPairs.clear();
  m_rooms.clear();
  m_routes.clear();
  m_suspend = false;
  // With both counts at zero the old chain entries are out of reach, and the next Update marks
  // every chain as new.
  m_chainCount = m_previousCount = 0;
  m_removedChains.clear();
  m_morph = false;
  m_morphRatio = 0.0f;
  m_morphTarget = 0;
}

// A route packs its index in the low 16 bits, the destination room in the next 14 and the kind in
// the top two. 0x40030005 is exit pair 5 leading to room 3.
bool ZSoundGraph::CheckRoute(u32 route, u32 at) const {
  const u32 index = RouteIndex(route);
  switch (RouteKindOf(route)) {
    case ROUTE_EXIT:
      if (index >= m_exits.size()) return Refuse("route exit out of range", at);
      break;
    case ROUTE_EXITPAIR:
      if (index >= m_exitPairs.size()) return Refuse("route exit pair out of range", at);
      break;
    case ROUTE_ROOM:
      if (index >= m_rooms.size()) return Refuse("route room out of range", at);
      break;
    default:
      return Refuse("route of invalid kind", at);
  }
  if (RouteDestination(route) >= m_rooms.size()) return Refuse("route destination out of range", at);
  return true;
}

// Checks counts against the size, then every record against the tables, reading straight from the
// block; the tables are only sized here (TakeTables fills them) so CheckRoute can see the counts.
bool ZSoundGraph::CheckBlock(const u8* data, u32 size) {
  if (size < HeaderSize) return Refuse("block too short", 0);
  const s32 exits = s32(LoadLE32(data)), pairs = s32(LoadLE32(data + 4));
  const s32 rooms = s32(LoadLE32(data + 8)), routes = s32(LoadLE32(data + 12));
  if (exits < 0 || pairs < 0 || rooms < 0 || routes < 0) return Refuse("negative count", 0);
  // Tested before the resizes below, so the tables never grow larger than the block can fill. It
  // also keeps every record offset within u32.
  if (BlockBytes(u64(exits), u64(pairs), u64(rooms), u64(routes)) > size)
    return Refuse("counts exceed block", 0);
  // A route has 14 bits for its destination, so 0x3fff is the highest room it can name.
  if (rooms > 0x4000) return Refuse("too many rooms", 8);
  m_exits.resize(size_t(exits));
  m_exitPairs.resize(size_t(pairs));
  m_rooms.resize(size_t(rooms));
  m_routes.resize(size_t(routes));
  // Exit records are skipped here: their bytes are copied as they are and hold no index into the
  // tables.
  u32 at = HeaderSize + u32(exits) * ExitRecordSize;
  bool good = true;
  for (s32 i = 0; good && i < pairs; ++i, at += ExitPairRecordSize) {
    const s32 first = s32(LoadLE32(data + at)), second = s32(LoadLE32(data + at + 4));
    if (first < 0 || first >= exits || second < 0 || second >= exits)
      good = Refuse("exit pair out of range", at);
  }
  for (s32 i = 0; good && i < rooms; ++i, at += RoomRecordSize) {
    // Widened to 64 bits so that first + count cannot overflow. A room without routes may have
    // first equal to the route count.
    const s64 count = s32(LoadLE32(data + at)), first = s32(LoadLE32(data + at + 4));
    if (count < 0 || first < 0 || first + count > routes) good = Refuse("room routes out of range", at);
  }
  for (s32 i = 0; good && i < routes; ++i, at += RouteSize) good = CheckRoute(LoadLE32(data + at), at);
  // A name entry is text, a zero byte and a four-byte value. "door" at offset 220 has its zero at
  // 224, and the next entry starts at 229. An empty name block passes.
  for (u32 name = at; good && name < size;) {
    const void* end = memchr(data + name, 0, size - name);
    if (!end || u32(static_cast<const u8*>(end) - data) + 5 > size)
      good = Refuse("name entry cut short", name);
    else
      name = u32(static_cast<const u8*>(end) - data) + 5;
  }
  // The tables were already sized, so a failure must empty them again or the queries would see
  // blank records.
  if (!good) Clear();
  return good;
}

// Relies on CheckBlock having sized the tables and checked the block, and walks the records in the
// same order: exits, pairs, rooms, routes.
void ZSoundGraph::TakeTables(const u8* data) {
  u32 at = HeaderSize;
  for (Exit& exit : m_exits) memcpy(exit.bytes, data + at, ExitRecordSize), at += ExitRecordSize;
  for (ExitPair& pair : m_exitPairs) {
    pair = {s32(LoadLE32(data + at)), s32(LoadLE32(data + at + 4)), s32(LoadLE32(data + at + 8))};
    at += ExitPairRecordSize;
  }
  for (Room& room : m_rooms)
    room = {s32(LoadLE32(data + at)), s32(LoadLE32(data + at + 4))}, at += RoomRecordSize;
  for (u32& route : m_routes) route = LoadLE32(data + at), at += RouteSize;
}

s32 ZSoundGraph::FindNameIndex(const char* name, const u8* block, u32 length) {
  for (u32 at = 0; at < length;) {
    const void* end = memchr(block + at, 0, length - at);
    if (!end) return -1;
    const u32 value = u32(static_cast<const u8*>(end) - block) + 1;
    // The four value bytes may end exactly at the block's end, but not beyond it.
    if (value + 4 > length) return -1;
    if (strcasecmp(reinterpret_cast<const char*>(block + at), name) == 0) return s32(LoadLE32(block + value));
    at = value + 4;
  }
  return -1;
}

s32 ZSoundGraph::FindName(const char* name) const {
  if (!name || m_data.size() < HeaderSize) return -1;
  const u8* data = m_data.data();
  // The name block's start is worked out from the block's own header, so the lookup does not
  // depend on the tables.
  const u64 start = BlockBytes(LoadLE32(data), LoadLE32(data + 4), LoadLE32(data + 8), LoadLE32(data + 12));
  if (start > m_data.size()) return -1;
  return FindNameIndex(name, m_data.data() + start, u32(m_data.size() - start));
}

float ZSoundGraph::GetOpenness(s32 exit) const {
  // An unknown exit counts as closed, which covers gates that BindScene left at -1.
  if (exit < 0 || exit >= GetExitCount()) return 0.0f;
  float openness;
  // Copied with memcpy because the record is a plain byte array, which must not be read through a
  // float pointer.
  memcpy(&openness, m_exits[size_t(exit)].bytes + OpennessOffset, sizeof openness);
  return openness;
}

void ZSoundGraph::AdjustExit(s32 exit, float openness) {
  // BindScene gives -1 to a gate whose name has no entry, so this is an ordinary case and not
  // worth a log line.
  if (exit == -1) return;
  if (exit < 0 || exit >= GetExitCount()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::AdjustExit - exit index %d out of range", exit);
    return;
  }
  if (openness < 0.0f || openness > 1.0f)
    SysCom->SetSource(ZSRC)->Printf("openness out of range %7.4f", double(openness));
  memcpy(m_exits[size_t(exit)].bytes + OpennessOffset, &openness, sizeof openness);
}

// Openness set through AdjustExit lives in the exit bytes and is saved with them, and the pair's
// third word is written back unchanged. Names are left out, since they are not kept after
// Initialize.
std::vector<u8> ZSoundGraph::SaveData() const {
  std::vector<u8> out(
      size_t(BlockBytes(m_exits.size(), m_exitPairs.size(), m_rooms.size(), m_routes.size())));
  u8* at = out.data();
  for (size_t count : {m_exits.size(), m_exitPairs.size(), m_rooms.size(), m_routes.size()})
    StoreLE32(at, u32(count)), at += 4;
  for (const Exit& exit : m_exits) memcpy(at, exit.bytes, ExitRecordSize), at += ExitRecordSize;
  for (const ExitPair& pair : m_exitPairs)
    StoreLE32(at, u32(pair.first)), StoreLE32(at + 4, u32(pair.second)), StoreLE32(at + 8, u32(pair.unused)),
        at += ExitPairRecordSize;
  for (const Room& room : m_rooms)
    StoreLE32(at, u32(room.routeCount)), StoreLE32(at + 4, u32(room.firstRoute)), at += RoomRecordSize;
  for (u32 route : m_routes) StoreLE32(at, route), at += RouteSize;
  return out;
}

// The routes of min(a, b) with destination max(a, b), as [first, end); first -1 when none.
ZSoundGraph::Span ZSoundGraph::RoutesBetween(s32 a, s32 b) const {
  if (a > b) std::swap(a, b);
  // After the swap a is the smaller, so these two tests cover both rooms, including an index of
  // -1.
  if (a < 0 || b >= GetRoomCount()) return {-1, -1};
  const Room& room = m_rooms[size_t(a)];
  if (room.routeCount == 0) return {-1, -1};
  const s32 end = room.firstRoute + room.routeCount;
  // The routes are sorted by destination, so the first and last bound what the room can reach.
  // With destinations 3, 5, 5, 9 starting at route 10, room 5 gives [11, 13); room 4 passes this
  // test but the scan below finds nothing.
  if (u32(b) < RouteDestination(m_routes[size_t(room.firstRoute)]) ||
      u32(b) > RouteDestination(m_routes[size_t(end - 1)]))
    return {-1, -1};
  s32 first = room.firstRoute;
  while (first < end && RouteDestination(m_routes[size_t(first)]) != u32(b)) ++first;
  if (first == end) return {-1, -1};
  s32 last = first;
  while (last < end && RouteDestination(m_routes[size_t(last)]) == u32(b)) ++last;
  return {first, last};
}

// The exit index must already be valid; callers take it from checked routes or pairs. The position
// is the mean of the gate's four corners. The cast turns away a reference that now leads to
// another kind of geom.
bool ZSoundGraph::ExitGate(s32 exit, ZVec3* position, ZVec3* normal) {
  const u32 ref = LoadLE32(m_exits[size_t(exit)].bytes);
  ZGEOM* geom = ref ? ZGEOM::GeomOf(ref) : nullptr;
  auto* gate = dynamic_cast<ZGATE*>(geom);
  if (!gate) return false;
  ZVec3 corners[4];
  gate->GetWorldCorners(corners);
  *position = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
  *normal = gate->GetWorldNormal();
  return true;
}

float ZSoundGraph::ExitDistanceSq(s32 exit, const ZVec3& listener) {
  ZVec3 position, normal;
  // Close to the largest float, so an exit without its gate loses to one that has it, yet its
  // route can still be chosen.
  if (!ExitGate(exit, &position, &normal)) return 3.0e38f;
  return (position - listener).LengthSq();
}

// The dot product of the direction from listener to gate with the gate's normal: near 1 or -1 when
// looking straight through, near 0 from the side. FindPath takes the absolute value, so the side
// of the gate does not matter.
float ZSoundGraph::GateFacing(const ZVec3& listener, s32 exit) {
  ZVec3 position, normal;
  if (!ExitGate(exit, &position, &normal)) return 0.0f;
  ZVec3 direction = position - listener;
  direction.NormalizeUnlessZero();
  return Vec3Dot(direction, normal);
}

// Takes the most open route, or the nearest one when all are closed. A pair's openness is the
// product of its exits, so 0.5 and 0.5 give 0.25 and lose to a single exit at 0.4. At most two
// items are written, which leaves RouteRecord room for a reverb.
bool ZSoundGraph::FindPath(s32 a, s32 b, const ZVec3& listener, SoundChainItem* items, s32* keys,
                           int* count) {
  *count = 0;
  const Span span = RoutesBetween(a, b);
  if (span.first < 0) return false;
  s32 best = -1, nearest = -1;
  float bestOpenness = -1.0f, nearestDistance = 0.0f;
  for (s32 i = span.first; i < span.end; ++i) {
    const u32 route = m_routes[size_t(i)];
    const s32 index = s32(RouteIndex(route));
    float distance, openness;
    if (RouteKindOf(route) == ROUTE_EXIT) {
      distance = ExitDistanceSq(index, listener);
      openness = GetOpenness(index);
    } else if (RouteKindOf(route) == ROUTE_EXITPAIR) {
      const ExitPair& pair = m_exitPairs[size_t(index)];
      distance = std::min(ExitDistanceSq(pair.first, listener), ExitDistanceSq(pair.second, listener));
      openness = GetOpenness(pair.first) * GetOpenness(pair.second);
    } else {
      continue;  // through a room: not followed here
    }
    // Starting from -1 lets a closed route count as best, so best stays -1 only when all the
    // routes lead through rooms. On equal openness the later route wins, while nearest keeps the
    // earlier one.
    if (openness >= bestOpenness) bestOpenness = openness, best = i;
    if (nearest < 0 || distance < nearestDistance) nearestDistance = distance, nearest = i;
  }
  if (best < 0) return false;
  const bool closed = bestOpenness == 0.0f;
  const u32 route = m_routes[size_t(closed ? nearest : best)];
  const s32 index = s32(RouteIndex(route));
  auto add = [&](s32 value, s32 kind, float parameter, s32 key) {
    items[*count] = {value, kind, parameter};
    keys[*count] = key;
    ++*count;
  };
  if (RouteKindOf(route) == ROUTE_EXIT) {
    // An open exit has two items and a closed one has one, so opening or closing it changes the
    // item list and gives the sound a different chain.
    add(index, ITEM_OCCLUSION, 0.0f, index);
    if (!closed) add(index, ITEM_OBSTRUCTION, std::abs(GateFacing(listener, index)), index);
  } else {
    // Both items carry the pair's index as key. Pair 3 still differs from exit 3, because its
    // second item is another occlusion and not an obstruction.
    add(m_exitPairs[size_t(index)].first, ITEM_OCCLUSION, 0.0f, index);
    add(m_exitPairs[size_t(index)].second, ITEM_OCCLUSION, 0.0f, index);
  }
  return true;
}

// Not for room routes: any kind other than a single exit is looked up in the pair table.
bool ZSoundGraph::RouteOpen(u32 route) const {
  const s32 index = s32(RouteIndex(route));
  if (RouteKindOf(route) == ROUTE_EXIT) return GetOpenness(index) > 0.0f;
  const ExitPair& pair = m_exitPairs[size_t(index)];
  return GetOpenness(pair.first) > 0.0f && GetOpenness(pair.second) > 0.0f;
}

bool ZSoundGraph::DumpConnections(s32 a, s32 b, bool log) {
  if (a == b) return true;
  const Span span = RoutesBetween(a, b);
  if (log) {
    SysCom->SetSource(ZSRC)->Printf(span.first < 0 ? "%d %d NOT CONNECTED" : "%d %d CONNECTED", a, b);
    return span.first >= 0;
  }
  if (span.first < 0) return false;
  // Only the first route of the span decides; later ones to the same room are not looked at.
  const u32 route = m_routes[size_t(span.first)];
  if (RouteKindOf(route) != ROUTE_ROOM) return RouteOpen(route);
  // Through room c: connected when the route of (c, a) or of (c, b) is open.
  const s32 c = s32(RouteIndex(route));
  // Goes one room deep: a route that itself leads through a room is not followed, so the search
  // cannot loop.
  for (s32 other : {a, b}) {
    const Span via = c == other ? Span{-1, -1} : RoutesBetween(c, other);
    if (via.first >= 0 && RouteKindOf(m_routes[size_t(via.first)]) != ROUTE_ROOM &&
        RouteOpen(m_routes[size_t(via.first)]))
      return true;
  }
  return false;
}
