// ZPathfinder3: construction, saved games, the level data, the door and gate quads and the queries.
// The requests and their processing are in zpathfinder3requests.cpp.
#include "engine/pathfinder/zpathfinder3.h"

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/pathfinder/cpathrequestqueue.h"
#include "engine/pathfinder/timeslicing.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

// Turns the level's data into what path searches and path post-processing work on: a packed
// octree, one quad per blocking gate and per door, and one record per door. ReadProperties loads
// the octree through SaveLoad and gathers door refs in m_pDoorList; BuildBlockerQuads later turns
// that list into quads and consumes it, called from PostLoad or when a path is post-processed. The
// frame update only hands control to the request processing, which shares the octree, the quads
// and the queue. The walkability and box queries forward to the octree and answer false or 0 while
// there is none.
ZGEOM_CLASSINFO(ZPathfinder3, "ZSTDOBJ", ZPathfinder3::TypeId, 0);

namespace {

// What the level loads is tagged so the memory display shows it as the pathfinder's.
constexpr u32 PropertiesColour = 0xFF00;
const char DoorPattern[] = "*door*";
const char GarageDoorPattern[] = "*DDoorGarage_0*";

// The LONG entry at the cursor, read.
s32 TakeLong(DBLK* block) {
  // Stays 0 if the read stores nothing; callers test for DBLK_LONG first, since the type is not
  // checked here.
  s32 value = 0;
  block->GetInts(&value, 1);
  return value;
}

// Calls the visit with the geom of every scene node in the store, in store order.
template <class Visit>
void ForEachSceneGeom(Visit visit) {
  ZEngineDataBase* database = EngineDataBase();
  GeomBuffer* store = database ? database->GetGeomStore() : nullptr;
  if (!store) return;
  // Store indices are 1-based, so the count itself is the last valid index. Nodes marked free or
  // without an owner are passed over, so a visit never gets a null geom.
  for (u32 i = 1; i <= store->GetNodeCount(); ++i) {
    ZBaseGeom* node = store->NodeFromIndex(i);
    if (node && !node->Has(ZBaseGeom::Free) && node->GetOwner()) visit(node->GetOwner());
  }
}

// The gate of a node that refuses paths ending at it; null for any other.
ZGATE* BlockingGate(ZGEOM* geom) {
  // The kind test must come first: it is what makes the static_cast below valid.
  if (!geom->IsKindOf(GEOMTYPE_ZGATE)) return nullptr;
  auto* gate = static_cast<ZGATE*>(geom);
  return gate->GetGateFlag3() ? gate : nullptr;
}

// The quad a door spans through its box: in the box's lower-z face, or for garage doors across the
// thinnest axis through the centre.
void DoorCorners(const ZVec3& c, const ZVec3& h, bool garage, ZVec3 out[4]) {
  // Corners run around the edge of the quad, not crosswise, because the ray test splits it into
  // triangles 0-1-2 and 2-3-0. With c = (0, 100, 0) and h = (50, 100, 5) all four lie at z = -5,
  // with x at -50 or 50 and y at 0 or 200.
  if (!garage) {
    out[0] = {c.x + h.x, c.y + h.y, c.z - h.z};
    out[1] = {c.x - h.x, c.y + h.y, c.z - h.z};
    out[2] = {c.x - h.x, c.y - h.y, c.z - h.z};
    out[3] = {c.x + h.x, c.y - h.y, c.z - h.z};
    return;
  }
  // Half sizes (150, 120, 8) lower least to 150, 120 and then 8, so thin ends as 2 and the quad
  // lies at c.z. The strict comparison lets the earlier axis win a tie.
  int thin = 0;
  float least = 1e7f;
  for (int axis = 0; axis < 3; ++axis) {
    if (h[axis] < least) least = h[axis], thin = axis;
  }
  if (thin == 0) {
    out[0] = {c.x, c.y + h.y, c.z + h.z};
    out[1] = {c.x, c.y - h.y, c.z + h.z};
    out[2] = {c.x, c.y - h.y, c.z - h.z};
    out[3] = {c.x, c.y + h.y, c.z - h.z};
  } else if (thin == 1) {
    out[0] = {c.x + h.x, c.y, c.z + h.z};
    out[1] = {c.x - h.x, c.y, c.z + h.z};
    out[2] = {c.x - h.x, c.y, c.z - h.z};
    out[3] = {c.x + h.x, c.y, c.z - h.z};
  } else {
    out[0] = {c.x + h.x, c.y + h.y, c.z};
    out[1] = {c.x - h.x, c.y + h.y, c.z};
    out[2] = {c.x - h.x, c.y - h.y, c.z};
    out[3] = {c.x + h.x, c.y - h.y, c.z};
  }
}

}  // namespace

// The frame context keeps a raw pointer to the time slice, so m_pTimeSlice must stay declared
// before m_pFrameContext: members are built in declaration order and destroyed in reverse.
ZPathfinder3::ZPathfinder3(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node),
      m_pTimeSlice(std::make_unique<CTimeSlice>(SliceBudget, SliceCount)),
      m_pFrameContext(std::make_unique<CClassFrameUpdateContext>(m_pTimeSlice.get())),
      m_pDiscardedList(std::make_unique<SMALLREFTAB>()),
      m_pRequestQueue(std::make_unique<CPathRequestQueue>()) {
  m_msgFindPath = EngineMessageId("FindPath");
  m_msgPathResponse = EngineMessageId("PathResponse");
  m_msgOpenBoxes = EngineMessageId("msg_OpenBoxes");
  ZEngineDataBase* database = EngineDataBase();
  // Ref 0 means the object is not in the database; nothing is published then, and Published
  // likewise reads 0 as no pathfinder.
  if (u32 ref = database ? database->RefFromGeom(this) : 0)
    database->GetSceneCom()->SetLongTyped(SceneValueName, s32(ref), COMTYPE_REF);
}

ZPathfinder3* ZPathfinder3::Published() {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (!database || !database->GetSceneCom()->GetLongValue(SceneValueName, &ref) || !ref) return nullptr;
  // The scene value is only a number, so the cast checks what it leads to: an object of another
  // class gives null instead of a wrong pointer.
  return dynamic_cast<ZPathfinder3*>(database->GeomFromRef(ref));
}

// The members free the door lists, the frame context, the time slice, the octree, the quads and
// the door records; requests still queued are dropped with the queue.
ZPathfinder3::~ZPathfinder3() = default;

// Saved games ----------------------------------------------------------------------------------------

bool ZPathfinder3::Save(ZSaveGame* writer) {
  // Load reads in exactly this order: base state, request number, queue. A change to one must be
  // made in both.
  if (!ZSTDOBJ::Save(writer)) return false;
  writer->Write(m_nNextRequestId);
  m_pRequestQueue->Save(writer);
  return !writer->HasFailed();
}

bool ZPathfinder3::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  reader->Read(&m_nNextRequestId);
  // By now the base state and the request number have already been replaced, so a failure here
  // leaves a partly loaded object.
  if (!m_pRequestQueue->Load(reader)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s: the saved path request queue is damaged", GetShownName());
    return false;
  }
  return !reader->HasFailed();
}

void ZPathfinder3::PostLoad() {
  ZSTDOBJ::PostLoad();
  m_msgEditorCalcTable = EngineMessageId("MSG_EDITORCALCTABLE");
  BuildBlockerQuads();
}

void ZPathfinder3::PreInit() {
  ZSTDOBJ::PreInit();
  AddClassCall(EVENT_FRAME, 0);
  m_msgEditorCalcTable = EngineMessageId("MSG_EDITORCALCTABLE");
}

void ZPathfinder3::FrameUpdate() {
  // The profiler's counters run only while someone reads them.
  if (SysInterface && SysInterface->GetProfilingConsumers() > 0) {
    ZProfileScope profile("Pathfinder");
    UpdateRequests(false);
    return;
  }
  UpdateRequests(false);
}

// The level's data ----------------------------------------------------------------------------------

// The entries are positional: each is taken only when the next entry has its type, so data written
// for older versions (fewer switches) still reads.
void ZPathfinder3::ReadProperties(DBLK* block) {
  // Lives to the end of the method, so the octree, the door list and the search pool are all
  // allocated under the tag.
  ZSysMemColour tag(PropertiesColour);
  ZSTDOBJ::ReadProperties(block);
  void* data = nullptr;
  // An entry of another type leaves size at 0 and takes the warning branch; the entry is not
  // consumed and the doors and switches are still read.
  u32 size = block->GetType() == DBLK_DATA ? block->GetData(&data) : 0;
  if (size < 1) {
    SysCom->SetSource(ZSRC)->Printf("Warning! Pathfinder3 information not loaded.\n");
    Z_FAIL("the pathfinder has its data");
  } else {
    // The result is not tested: after refused data the remaining entries are still read in their
    // positions.
    SaveLoad(static_cast<const u8*>(data), size);
  }
  ReadDoors(block);
  if (block->GetType() == DBLK_LONG) m_bRetiredFlag = TakeLong(block) != 0;
  if (block->GetType() == DBLK_LONG) {
    s32 value = TakeLong(block);
    // Clamped to 2..10: 1 becomes 2, 7 stays, 12 becomes 10. Without the entry the member keeps
    // its default of 3.
    m_iUnpackedParam = value < 2 ? 2 : (value > 10 ? 10 : value);
  }
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&m_fHeightOffset, 1);
  // Starts as true, so data that lacks this entry also gets the warning.
  bool looseOctree = true;
  if (block->GetType() == DBLK_LONG) looseOctree = TakeLong(block) != 0;
  if (looseOctree)
    SysCom->SetSource(ZSRC)->Printf("WARNING: Pathfinder is slow. Change UseLooseOctree to FALSE.");
  m_pDiscardedList = std::make_unique<SMALLREFTAB>();
  // The table is read into a local and thrown away only to get past it; otherwise the type tests
  // below would meet this entry instead of their own.
  if (block->GetType() == DBLK_GEOMREFTAB) {
    SMALLREFTAB dropped;
    block->GetRefTab(&dropped);
  }
  // Replaces the value SaveLoad took from the pack byte. RequestPath refuses to search while it is
  // false.
  if (block->GetType() == DBLK_LONG) m_bPacked = TakeLong(block) != 0;
  if (block->GetType() == DBLK_LONG) m_iArraySize = TakeLong(block);
  // Has to wait until the array size is known, which is after SaveLoad has made the octree.
  // Without the entry the pool gets DefaultArraySize.
  if (m_pOctree) m_pOctree->AllocateSearchPool(m_iArraySize);
  block->NextGroup();
}

void ZPathfinder3::ReadDoors(DBLK* block) {
  m_pDoorList = std::make_unique<SMALLREFTAB>();
  ZEngineDataBase* database = EngineDataBase();
  ForEachSceneGeom([&](ZGEOM* geom) {
    // Compares exact type ids, so classes derived from these two are not picked up by name; such a
    // door has to be in the listed table.
    const u32 type = geom->GetTypeId();
    if ((type == GEOMTYPE_ZSTDOBJ || type == GEOMTYPE_ZGROUP) && geom->GetName() &&
        WildcardCompare(geom->GetName(), DoorPattern) == 0)
      m_pDoorList->Add(database->RefFromGeom(geom));
  });
  // Without a table the doors found by name stand alone.
  if (block->GetType() != DBLK_GEOMREFTAB) return;
  SMALLREFTAB listed;
  block->GetRefTab(&listed);
  for (int i = 0; i < listed.GetCount(); ++i) {
    const u32 ref = u32(listed.GetAt(i));
    // Refs that no longer resolve are dropped before numbering. A door's number is its position in
    // this list plus one, so the order of adding decides it.
    if (database && database->GeomFromRef(s32(ref))) m_pDoorList->Add(ref);
  }
}

// The payload is a little-endian 32-bit magic in bytes 0 to 3, the pack byte at 4 and the octree
// from byte 5 on.
bool ZPathfinder3::SaveLoad(const u8* data, u32 size) {
  // New data replaces the old octree whatever it holds.
  m_pOctree.reset();
  if (!data || size < 4) {
    SysCom->SetSource(ZSRC)->Printf("WARNING! Pathfinder info is corrupt! Please recalculate.");
    m_bCorrupt = true;
    return false;
  }
  const u32 magic = LoadLE32(data);
  // These two values only cause a warning; whether the data is accepted is decided by the format
  // test that follows.
  if (magic == 0x01923483 || magic == 0x83349201) {
    SysCom->SetSource(ZSRC)->Printf("WARNING! Pathfinder: This level does not support path way corrections.");
    SysCom->SetSource(ZSRC)->Printf("  Climb animations etc. may be offset incorrectly.");
  }
  // Also sets the two pathway flags, which the octree's constructor needs below, so this has to
  // come before the octree is made.
  if (!ZPfOctreePacked::PathwayFormatOfMagic(magic, &m_bHasPathwayFlags, &m_bHasPathwayPoints)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING! Pathfinder info is corrupt! Please recalculate.");
    m_bCorrupt = true;
    return false;
  }
  m_bCorrupt = false;
  // Data of exactly 4 bytes has no pack byte and counts as unpacked.
  m_bPacked = size > 4 && data[4] != 0;
  // Leaves m_bCorrupt false: unpacked data is told apart by m_bPacked, which has its own message
  // in RequestPath.
  if (!m_bPacked) {
    SysCom->SetSource(ZSRC)->Printf("Don't use unpacked data.\n");
    Z_FAIL("the pathfinder data is packed");
    return false;
  }
  // A set pack byte implies a size of at least 5, so the size - 5 passed to Load cannot wrap below
  // zero.
  m_pOctree = std::make_unique<ZPfOctreePacked>(m_bHasPathwayFlags, m_bHasPathwayPoints);
  // A refused octree stays empty: every search then finds no path.
  return m_pOctree->Load(data + 5, size - 5) != 0;
}

// Doors and gates ------------------------------------------------------------------------------------

void ZPathfinder3::BuildBlockerQuads() {
  // The list doubles as the run-once flag: PostProcessPath calls this for every path it checks,
  // and after the first build the call returns here.
  if (!m_pDoorList) return;
  BuildGateQuads();
  BuildDoorQuads();
  m_pDoorList.reset();
}

void ZPathfinder3::BuildGateQuads() {
  // One pass counts and a second fills, since the array has a fixed size. m_nGateQuads is the fill
  // index and ends as the number of quads.
  int count = 0;
  ForEachSceneGeom([&](ZGEOM* geom) { count += BlockingGate(geom) ? 1 : 0; });
  m_pGateQuads = std::make_unique<BlockerQuad[]>(size_t(count));
  m_nGateQuads = 0;
  ForEachSceneGeom([&](ZGEOM* geom) {
    ZGATE* gate = BlockingGate(geom);
    if (!gate || m_nGateQuads >= count) return;
    BlockerQuad& quad = m_pGateQuads[size_t(m_nGateQuads++)];
    const ZVec3* corners = gate->GetCorners();
    // Converted to world space once, so the ray tests need no transform; the quad holds the gate's
    // placement at this moment.
    for (int i = 0; i < 4; ++i) quad.corners[i] = gate->LocalToWorldPoint(corners[i]);
    quad.doorNumber = 0;
  });
}

void ZPathfinder3::BuildDoorQuads() {
  // Quads and records share one index, the door number minus one: door 3 is at index 2 in both.
  // Skipping an entry would shift the numbers of later doors.
  m_nDoorQuads = m_pDoorList->GetCount();
  m_pDoorQuads = std::make_unique<BlockerQuad[]>(size_t(m_nDoorQuads));
  m_pDoorRecords = std::make_unique<DoorRecord[]>(size_t(m_nDoorQuads));
  ZEngineDataBase* database = EngineDataBase();
  for (int n = 1; n <= m_nDoorQuads; ++n) {
    const u32 ref = u32(m_pDoorList->GetAt(n - 1));
    BlockerQuad& quad = m_pDoorQuads[size_t(n - 1)];
    // Set before the door is looked up, so even the quad of a missing door carries its number.
    quad.doorNumber = n;
    ZGEOM* door = database ? database->GeomFromRef(s32(ref)) : nullptr;
    // A door gone since it was collected keeps an empty quad that nothing crosses.
    if (!door || !door->GetNode()) continue;
    const bool garage = door->GetName() && WildcardCompare(door->GetName(), GarageDoorPattern) == 0;
    // The corners are chosen in the door's local box and transformed afterwards, so a rotated door
    // still gets its own thinnest axis and not one of the world's.
    DoorCorners(door->GetNode()->GetBoundCenter(), door->GetNode()->GetBoundSize(), garage, quad.corners);
    for (ZVec3& corner : quad.corners) corner = door->LocalToWorldPoint(corner);
    // Reached only for doors that still exist; the record of a missing one is there but never gets
    // a ref.
    m_pDoorRecords[size_t(n - 1)].SetDoor(ref);
  }
}

DoorRecord* ZPathfinder3::GetDoorRecord(s32 doorNumber) {
  // Before the quads are built m_nDoorQuads is 0, so every number gives null.
  if (doorNumber < 1 || doorNumber > m_nDoorQuads || !m_pDoorRecords) return nullptr;
  return &m_pDoorRecords[size_t(doorNumber - 1)];
}

// Queries --------------------------------------------------------------------------------------------

bool ZPathfinder3::FindNearestWalkable(ZVec3* position, float depth, float radius, float heightWeight) {
  return m_pOctree && m_pOctree->FindNearestWalkable(position, depth, radius, heightWeight);
}

int ZPathfinder3::SetBoxState(const ZVec3& centre, const ZVec3& halfSize, bool open) {
  ZPfCell cell;
  // A centre the octree cannot map to a cell gives 0, the same answer as a box that changes no
  // link.
  if (!m_pOctree || !m_pOctree->WorldToCell(centre, &cell)) return 0;
  return m_pOctree->SetLinkState(cell, m_pOctree->CellExtent(halfSize), open);
}

bool ZPathfinder3::IsWalkable(const ZVec3& position) { return m_pOctree && m_pOctree->IsWalkable(position); }

bool ZPathfinder3::CanWalkStraight(const ZVec3& from, const ZVec3& to) {
  return m_pOctree && m_pOctree->CanWalkStraight(from, to);
}

// Scripts reach it: a warning, not the end of the program.
float ZPathfinder3::FindPathLength(const ZVec3& from, const ZVec3& to) {
  (void)from, (void)to;
  SysCom->SetSource(ZSRC)->Printf("WARNING: FindPathLength() currently unsupported. Will be back later .");
  return 0.0f;
}
