/*
 * Hands out the engine's scene memory from regions whose sizes are fixed at construction: nodes,
 * the objects on them, routines and room-list records, with growing tables beside them for loose
 * blocks and word pairs. CreateGeom joins the first two: it takes a node if it was given none and
 * has the class build an object on it. StartActiveRefs splits the life of the node pool: nodes
 * made before it belong to the scene and keep their slots when freed, while later ones return to
 * the pool and may hold a table handle, which must end before the slot is used again. Lookups by
 * index count from 1, so that 0 can mean none.
 */
#include "engine/enginedata/geombuffer.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zmemberchunk.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr u32 RoomListBytes = 16320;
constexpr u32 ActiveRefBytes = 32768;
// Shades given to the memory system for its view of the regions: each kind of block has one for
// taken ranges and one for freed ranges.
constexpr u32 NodeColour = 0xAF00AF;
constexpr u32 FreeNodeColour = 0x7F007F;
constexpr u32 GeomColour = 0xAF0000;
constexpr u32 FreeGeomColour = 0x7F0000;
constexpr u32 EventColour = 0x40C0FF;
constexpr u32 FreeEventColour = 0x20A0FF;

const char BaseGeoms[] = "BaseGeoms";
const char ExtraGeoms[] = "ExtraGeoms";
const char EventBuffer[] = "EventBuffer";
// The constructor pairs these names with its list of sizes by position, so both must be kept in
// the same order.
const char* const Areas[] = {"RoomLists", BaseGeoms, ExtraGeoms, "Active GRefs", "ListBuffer", EventBuffer};

// Raises a size to the next multiple of 16: 20 becomes 35, and clearing the low four bits leaves
// 32. 16 and 0 stay as they are.
u32 RoundUp16(u32 size) { return (size + 15) & ~15u; }

// Copies the bytes out, so the word may lie at any alignment in the block.
u32 ReadWord(const u8* at) {
  u32 value;
  memcpy(&value, at, sizeof value);
  return value;
}

// A scope that marks a creation as running.
struct CreationMark {
  // The destructor takes the mark back on whichever return ends the scope, so the early returns of
  // CreateGeom need no clean-up of their own.
  explicit CreationMark(u8* mark) : mark(mark) { *mark = 1; }
  ~CreationMark() { *mark = 0; }
  u8* mark;
};

}  // namespace

// FreeResourceGeom raises the counter of this type. It must hold the type of the geom being
// released before that call, because the node supplies only the resource record.
u32 GeomBuffer::s_releaseType = 0;

// ZQElemsBuffer ----------------------------------------------------------------------------------

ZQElemsBuffer::ZQElemsBuffer(u32 size, int pieces) : m_free(0, size ? size : 1, pieces), m_size(size) {
  // The allocator needs a range; an empty region's one byte is taken at once.
  if (!size) m_free.Reserve(0, 1);
  // An empty region keeps a null pointer, which InstallEventRange and the destructors test before
  // they use the memory.
  m_memory = size ? static_cast<u8*>(EngineAlloc(size)) : nullptr;
  if (size && !m_memory) ZFatalError("ZQElemsBuffer: no memory for %u bytes", size);
  if (m_memory) memset(m_memory, 0, size);
}

ZQElemsBuffer::~ZQElemsBuffer() {
  // Ranges poisoned by their users go back to the heap clean.
  if (m_memory) ASAN_UNPOISON_MEMORY_REGION(m_memory, m_size);
  EngineFree(m_memory);
}

// Construction ----------------------------------------------------------------------------------

GeomBuffer::GeomBuffer(u32 nodeBytes, u32 extraBytes, u32 memberListBytes, u32 eventBytes)
    : m_looseBlocks(new REFTAB(16, 1)),
      m_refTable(new AllocRefTab(RefBits, RefSlots)),
      m_nodes(nodeBytes / NodeStride * NodeSize),
      m_extra(RoundUp16(extraBytes)),
      // The region holds as many chunks as the stored layout would; ours carry pointer-width words.
      m_memberLists(memberListBytes / ZMemberChunk::StoredBytes * u32(sizeof(ZMemberChunk))),
      m_events(eventBytes, EventPieces),
      m_nodeCount(nodeBytes / NodeStride) {
  // A node is constructed in each slot at once and flagged Free, so that code which walks the
  // slots, such as DumpGeomMemory, can read the flags of slots never handed out.
  for (u32 slot = 0; slot < m_nodeCount; ++slot)
    (new (NodeAtSlot(slot)) ZBaseGeom())->ChangeFlags(ZBaseGeom::Free, 0);
  // The array works as a stack of record numbers: the entries from m_roomListsInUse upwards are
  // the free ones, which at the start is all of them.
  for (int i = 0; i < RoomListCount; ++i) m_freeRoomLists[i] = u16(i);
  if (!SysMem) return;
  // The node area is declared in units of NodeStride, not of the NodeSize that a node takes in
  // memory. Statistics for nodes must use the same unit.
  const u32 sizes[] = {RoomListBytes,  m_nodeCount * NodeStride, m_extra.GetSize(),
                       ActiveRefBytes, m_memberLists.GetSize(),  m_events.GetSize()};
  for (size_t i = 0; i < std::size(Areas); ++i) SysMem->CreateArea(Areas[i], sizes[i]);
  InstallEventRange();
}

void GeomBuffer::InstallEventRange() {
  // Routines are named by memory handles that the memory system asks the buffer for.
  if (SysMem && m_events.GetMemory()) {
    SysMem->SetStaticRange(m_events.GetMemory(), m_events.GetMemory() + m_events.GetSize(),
                           &GeomBuffer::EventRef);
  }
}

GeomBuffer::~GeomBuffer() {
  ZBaseGeom::NoteRefEnd();
  if (SysMem) {
    // The range is withdrawn here because the routine memory is released after this body, when the
    // member m_events is destroyed.
    if (m_events.GetMemory()) SysMem->ClearStaticRange();
    for (const char* name : Areas) SysMem->RemoveArea(name);
  }
  REFTABITER it;
  m_looseBlocks->StartLoop(&it);
  // The buffer owns the blocks given to AddLooseBlock. Their addresses stand in the table, so they
  // must be freed before the table goes.
  while (uword* record = m_looseBlocks->GetNextRecordNoCheck(&it))
    EngineFree(reinterpret_cast<void*>(record[0]));
  delete m_looseBlocks;
  delete m_refTable;
  // Lists that RemoveWordPair emptied have left null entries here, which delete ignores.
  for (REFTAB* list : m_wordPairLists) delete list;
  EngineFree(m_resources);
  EngineFree(m_types);
  EngineFree(m_refCache);
}

// The number handed back is the count after the addition, so the first block is 1. The destructor
// gives the block to EngineFree, so it must come from the engine's allocator and the caller must
// not free it.
u32 GeomBuffer::AddLooseBlock(u8* block, u32 size) {
  m_looseBlocks->Add(reinterpret_cast<uword>(block))[1] = size;
  return u32(m_looseBlocks->GetCount());
}

// For number 0 or one past the last block the answer is null and size is left unwritten.
u8* GeomBuffer::GetLooseBlock(u32 index, u32* size) {
  if (index == 0 || index > u32(m_looseBlocks->GetCount())) return nullptr;
  uword* record = m_looseBlocks->GetRecordAt(int(index - 1));
  if (size) *size = u32(record[1]);
  return reinterpret_cast<u8*>(record[0]);
}

void GeomBuffer::Statistics(const char* name, uword offset, u32 size, bool add) {
  if (!SysMem) return;
  add ? SysMem->AddAreaUse(name, u32(offset), size) : SysMem->SubAreaUse(name, u32(offset), size);
}

void GeomBuffer::Colour(const void* address, u32 size, u32 colour) {
  if (SysMem) SysMem->ColourRange(address, size, colour);
}

// Nodes ------------------------------------------------------------------------------------------

u16 GeomBuffer::NodeIndex(const ZBaseGeom* node) const {
  // A node outside the pool gets 0, the same answer as no node, so the index can't tell the two
  // apart.
  if (!node || !IsInNodePool(node)) return 0;
  return u16(SlotOf(node) + 1);
}

// The flags are not looked at: a valid index gives the node of the slot even when it is marked
// Free.
ZBaseGeom* GeomBuffer::NodeFromIndex(u32 index) const {
  return index && index <= m_nodeCount ? NodeAtSlot(index - 1) : nullptr;
}

ZBaseGeom* GeomBuffer::AllocNode() {
  uword offset = m_nodes.Add(NodeSize);
  if (offset == RANGEALLOC::NoRange) {
    PoolExhausted();
    return nullptr;
  }
  return ConstructNodes(offset, 1);
}

// The nodes come as one unbroken run, so the caller reaches the others by counting on from the
// returned pointer. A count of 0 ends like a full pool: it is reported and answered with null.
ZBaseGeom* GeomBuffer::AllocNodes(u32 count) {
  uword offset = count ? m_nodes.Add(count * NodeSize) : RANGEALLOC::NoRange;
  if (offset == RANGEALLOC::NoRange) {
    PoolExhausted();
    return nullptr;
  }
  return ConstructNodes(offset, count);
}

ZBaseGeom* GeomBuffer::ConstructNodes(uword offset, u32 count) {
  // Keeps the furthest end in bytes that any run has reached; freeing nodes never lowers it. Two
  // nodes placed from slot 3 raise it to at least 5 * NodeSize. EnableActiveRefs takes it as the
  // border between the scene's nodes and later ones.
  m_highWater = std::max(m_highWater, u32(offset + count * NodeSize));
  for (u32 i = 0; i < count; ++i) {
    auto* node = new (m_nodes.GetMemory() + offset + i * NodeSize) ZBaseGeom();
    // The slot may have held another node before, so its cached handle is cleared before the new
    // node can be asked for a reference.
    OnNodeConstructed(node);
    // This choice decides what FreeNode does later: a SceneNode keeps its slot for good, while a
    // node made after the active references were started gives it back.
    node->ModifyFlags(m_activeRefs ? ZBaseGeom::Moved : ZBaseGeom::SceneNode, 0);
  }
  // The offset is turned into a slot number and then into the accounting unit: slot 3 lies at 3 *
  // NodeSize in memory but is booked at 3 * NodeStride.
  Statistics(BaseGeoms, offset / NodeSize * NodeStride, count * NodeStride, true);
  Colour(m_nodes.GetMemory() + offset, count * NodeSize, NodeColour);
  return reinterpret_cast<ZBaseGeom*>(m_nodes.GetMemory() + offset);
}

void GeomBuffer::PoolExhausted() {
  printf("ZQElemsBuffer::Add: Out of memory\n");
  fflush(stdout);
  SysCom->SetSource(ZSRC)->Printf("ERROR: No more room for scene nodes (%u nodes)", m_nodeCount);
  Z_FAIL("the node pool has room for the node");
  DumpGeomMemory();
}

// Gives up the node alone; the memory of its object goes through GeomFree. A node from outside the
// pool is ignored.
void GeomBuffer::FreeNode(ZBaseGeom* node) {
  if (!node || !IsInNodePool(node)) return;
  node->ChangeFlags(ZBaseGeom::Free, 0);
  // Nodes of the loaded scene keep their place: the scene's references name them by offset.
  if (node->Has(ZBaseGeom::SceneNode)) return;
  // The handle has to end before the range is given back. Otherwise it would still lead to this
  // slot once another node had been put there.
  ReleaseActiveRef(node);
  uword offset = uword(SlotOf(node)) * NodeSize;
  m_nodes.Remove(offset, NodeSize);
  Statistics(BaseGeoms, offset / NodeSize * NodeStride, NodeStride, false);
  Colour(node, NodeSize, FreeNodeColour);
}

// Nodes without a cache word, for which CacheWord answers null, need nothing.
void GeomBuffer::OnNodeConstructed(ZBaseGeom* node) {
  if (uword* word = CacheWord(node)) *word = 0;
}

// References -------------------------------------------------------------------------------------

void GeomBuffer::EnableActiveRefs() {
  // Once on, the cache holds the references of the run-time nodes: it is not made again.
  if (!m_activeRefs || !m_refCache) StartActiveRefs(m_highWater);
}

// The argument is a length in bytes from the start of the pool and must not exceed it, since the
// number of cache words is what remains behind it. With 1000 slots and a border at 300 * NodeSize,
// 700 words are made. An existing cache is dropped and the new one starts with no handles.
void GeomBuffer::StartActiveRefs(u32 loadTimeArea) {
  m_loadTimeArea = loadTimeArea;
  m_activeRefs = 1;
  EngineFree(m_refCache);
  m_refCacheCount = m_nodeCount - m_loadTimeArea / NodeSize;
  m_refCache = static_cast<uword*>(EngineAlloc(std::max<size_t>(m_refCacheCount, 1) * sizeof(uword)));
  if (m_refCache) memset(m_refCache, 0, m_refCacheCount * sizeof(uword));
}

void GeomBuffer::ReleaseActiveRef(ZBaseGeom* node) {
  uword* word = CacheWord(node);
  // A zero word means that the node was never given a handle, so there is nothing to end.
  if (!word || !*word) return;
  REF handle = REF(*word);
  // The low bits of a handle choose its slot. The slot is emptied only when the table accepts the
  // release, so a handle the table refuses can't wipe an entry that is in use by another node.
  if (m_refTable->FreeRef(handle)) m_refSlots[handle & (RefSlots - 1)] = nullptr;
  *word = 0;
  ZBaseGeom::NoteRefEnd();
}

u32 GeomBuffer::NewActiveRef(ZBaseGeom* node, uword* word) {
  REF handle = m_refTable->AllocRef();
  // A handle whose serial reached bit 30 would read as an offset: its slot is retired for good.
  while (handle & OffsetRef) handle = m_refTable->AllocRef();
  // A 0 from the table carries no OffsetRef bit and so also ends the loop above. Nothing has been
  // stored at this point, so the word stays as it was and a later request can try again.
  if (!handle) return 0;
  // The link is kept both ways: the slot leads from the handle to the node, and the word leads
  // from the node to its handle. ReleaseActiveRef undoes both.
  m_refSlots[handle & (RefSlots - 1)] = node;
  *word = handle;
  return handle;
}

u32 GeomBuffer::RefFromGeom(ZGEOM* geom) { return geom ? RefFromNode(geom->GetNode()) : 0; }

ZBaseGeom* GeomBuffer::BadOffsetRef(u32 offset) const {
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: An object reference names offset %x, which is no object of the scene; it is taken as none",
      offset);
  return nullptr;
}

ZGEOM* GeomBuffer::GeomFromRef(u32 ref) {
  ZBaseGeom* node = NodeFromRef(ref);
  return node ? node->GetOwner() : nullptr;
}

// An offset reference is accepted by its form alone, without a check that a node lies there. A
// table handle is checked against the table.
bool GeomBuffer::IsValidRef(u32 ref) {
  if (!ref) return false;
  return (ref & OffsetRef) || m_refTable->IsValid(ref);
}

// Scene objects ----------------------------------------------------------------------------------

ZBaseGeom* GeomBuffer::CreateGeomByType(const char* name, u32 typeId, ZBaseGeom* node) {
  return CreateGeom(name, ZEngineDataBase::FindGeomClassInfoByTypeId(typeId), node, nullptr);
}

ZBaseGeom* GeomBuffer::CreateGeomByClassName(const char* name, const char* className, ZBaseGeom* node,
                                             void* memory) {
  auto* info = static_cast<ZGEOMCLASSINFO*>(ZEngineDataBase::FindClassInfo(className, CLASSINFO_GEOM));
  return CreateGeom(name, info, node, memory);
}

// With a null node one is taken from the pool; otherwise the object is built on the caller's node,
// which stays the caller's to free if the creation fails. The creation lock is reported but
// doesn't stop the creation.
ZBaseGeom* GeomBuffer::CreateGeom(const char* name, ZGEOMCLASSINFO* info, ZBaseGeom* node, void* memory) {
  const char* shown = name ? name : "<NONAME>";
  if (m_creationLock)
    SysCom->SetSource(ZSRC)->Printf("ERROR: Creating Geom %s when geom creation is locked!!!", shown);
  if (m_creating) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Trying to alloc geom %s in a constructor- savegame & probably alot more won't work", shown);
    Z_FAIL("no geom is made inside a geom's constructor");
  }
  CreationMark mark(&m_creating);
  // A class that was not found ends here, before a node has been taken.
  if (!info) return nullptr;
  // Remembered now because node is overwritten by the allocation in the next step, and the failure
  // path must know whose it is.
  bool ownNode = !node;
  if (ownNode && !(node = AllocNode())) return nullptr;
  if (!info->CreateInstance(name, node, memory)) {
    // No object: a node of our own goes back rather than being handed out empty.
    if (ownNode) FreeNode(node);
    return nullptr;
  }
  return node;
}

// Without an address, space is taken from the object store. With one, that place is used and, when
// it lies in the store, marked as taken. Either way the memory is cleared, so earlier contents at
// the address are lost. A size of 0 changes nothing and answers the address as given.
void* GeomBuffer::GeomAlloc(u32 size, void* at) {
  if (size == 0) return at;
  size = RoundUp16(size);
  if (at) {
    if (m_extra.Contains(at)) m_extra.Reserve(uword(static_cast<u8*>(at) - m_extra.GetMemory()), size);
  } else {
    uword offset = m_extra.Add(size);
    if (offset == RANGEALLOC::NoRange) {
      printf("ZQElemsBuffer::Add: Out of memory\n");
      fflush(stdout);
      Z_FAIL("the object store has room for the geom");
      return nullptr;
    }
    at = m_extra.GetMemory() + offset;
    Statistics(ExtraGeoms, offset, size, true);
    Colour(at, size, GeomColour);
  }
  memset(at, 0, size);
  return at;
}

// The size is not stored with the object but computed again from its class, with the rounding of
// GeomAlloc. The object must therefore still be able to name its class when it is passed in, and
// no destructor is run here.
void GeomBuffer::GeomFree(ZGEOM* object) {
  if (!object || !m_extra.Contains(object) || !object->GetClassInfo()) return;
  u32 size = RoundUp16(object->GetClassInfo()->GetInstanceSize());
  uword offset = uword(reinterpret_cast<u8*>(object) - m_extra.GetMemory());
  m_extra.Remove(offset, size);
  Statistics(ExtraGeoms, offset, size, false);
  Colour(object, size, FreeGeomColour);
}

// Geom resources ---------------------------------------------------------------------------------

bool GeomBuffer::LoadResourceTables(const void* block, u32 size) {
  // The block is checked completely before anything is replaced, so a block that fails leaves the
  // tables loaded earlier in use.
  const auto* bytes = static_cast<const u8*>(block);
  auto table = [&](u32 headerWord, u32 recordBytes, u32* count) -> const u8* {
    // The two table offsets are header words 8 and 9, which end at byte 40. The minimum also keeps
    // size - 4 below from wrapping.
    if (!bytes || size < 40) return nullptr;
    u32 offset = ReadWord(bytes + headerWord * 4);
    if (offset > size - 4) return nullptr;
    *count = ReadWord(bytes + offset);
    // A table is a count followed by its records. With offset 40 and two records of 12 bytes, 24
    // bytes must fit behind byte 44, so the block needs at least 68. The product is taken in 64
    // bits so that a huge count can't wrap and pass.
    return u64(*count) * recordBytes <= size - offset - 4 ? bytes + offset + 4 : nullptr;
  };
  u32 resourceCount = 0, typeCount = 0;
  const u8* resources = table(8, sizeof(ResourceRecord), &resourceCount);
  const u8* types = table(9, sizeof(TypeEntry), &typeCount);
  bool valid = resources && types;
  for (u32 i = 0; valid && i < resourceCount; ++i) {
    u32 first = ReadWord(resources + i * 12 + 4), n = ReadWord(resources + i * 12 + 8);
    // The run of types must lie inside the type table, as FindTypeEntry indexes it without a
    // check. With 5 types, a run of 2 from 3 passes and a run of 3 fails. Subtracting avoids a sum
    // of first and n that could overflow.
    valid = first <= typeCount && n <= typeCount - first;
  }
  if (!valid) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The geom resource tables do not fit their scene block");
    return false;
  }
  EngineFree(m_resources);
  EngineFree(m_types);
  // The tables are copied because AllocResourceGeom and FreeResourceGeom change the counters in
  // them; the loaded block itself is left as it was.
  m_resources =
      static_cast<ResourceRecord*>(EngineAlloc(std::max<size_t>(resourceCount, 1) * sizeof(ResourceRecord)));
  m_types = static_cast<TypeEntry*>(EngineAlloc(std::max<size_t>(typeCount, 1) * sizeof(TypeEntry)));
  memcpy(m_resources, resources, resourceCount * sizeof(ResourceRecord));
  memcpy(m_types, types, typeCount * sizeof(TypeEntry));
  m_resourceCount = resourceCount;
  m_typeCount = typeCount;
  return true;
}

// If an id occurs twice, the first record is the one found.
GeomBuffer::ResourceRecord* GeomBuffer::FindResource(u32 id) {
  for (u32 i = 0; i < m_resourceCount; ++i) {
    if (m_resources[i].id == id) return &m_resources[i];
  }
  return nullptr;
}

GeomBuffer::TypeEntry* GeomBuffer::FindTypeEntry(const ResourceRecord* record, u32 type) {
  for (u32 i = 0; i < record->typeCount; ++i) {
    if (m_types[record->firstType + i].type == type) return &m_types[record->firstType + i];
  }
  return nullptr;
}

// Each type of a resource has a counter of geoms that may still be made. It is lowered only once
// the object exists, so no failure on the way uses one up.
ZBaseGeom* GeomBuffer::AllocResourceGeom(const char* name, u32 resourceId, u32 geomType) {
  ResourceRecord* record = FindResource(resourceId);
  if (!record) return nullptr;
  TypeEntry* entry = FindTypeEntry(record, geomType);
  if (!entry) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: GeomType %d does not exist in geomresource %d", geomType,
                                    resourceId);
    return nullptr;
  }
  if (entry->available == 0) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Too many allocresourcegeoms with Id %d allocated!, Name: %s",
                                    resourceId, name ? name : "");
    return nullptr;
  }
  ZBaseGeom* node = AllocNode();
  if (!node) return nullptr;
  if (!CreateGeomByType(name, geomType, node)) {
    // CreateGeom was given this node and so doesn't free it on failure; it has to go back from
    // here.
    FreeNode(node);
    return nullptr;
  }
  --entry->available;
  // Stored as the record's place plus one, so that 0 marks a node that came from no resource.
  node->SetResourceIndex(u8(record - m_resources + 1));
  return node;
}

// If the type to release is not in the node's record, the node is kept and its index stays set, so
// the release can be repeated with the right type.
void GeomBuffer::FreeResourceGeom(ZBaseGeom* node) {
  if (!node || !node->GetResourceIndex() || node->GetResourceIndex() > m_resourceCount) return;
  const ResourceRecord& record = m_resources[node->GetResourceIndex() - 1];
  TypeEntry* entry = FindTypeEntry(&record, s_releaseType);
  if (!entry) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: GeomType %d does not exist in geomresource %d, so it can not be freed", s_releaseType,
        record.id);
    return;
  }
  ++entry->available;
  // Cleared so that a second release of the same node stops at the first test instead of raising
  // the counter again.
  node->SetResourceIndex(0);
  FreeNode(node);
}

// Routines ---------------------------------------------------------------------------------------

void* GeomBuffer::EventAlloc(u32 size) {
  // The header stands in front of the routine and is part of the block: 40 bytes wanted make 48
  // plus the header. The caller receives the address behind it.
  u32 blockSize = RoundUp16(size) + u32(sizeof(EventHeader));
  uword offset = m_events.Add(blockSize);
  if (offset == RANGEALLOC::NoRange) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No more room for routines (%u bytes wanted, %u in use)", size,
                                    m_eventBytes);
    return nullptr;
  }
  ++m_eventCount;
  m_eventBytes += blockSize;
  u8* block = m_events.GetMemory() + offset;
  // EventFree poisons what it returns, so a reused block must be opened before the clearing below
  // writes to it.
  ASAN_UNPOISON_MEMORY_REGION(block, blockSize);
  Statistics(EventBuffer, offset, blockSize, true);
  Colour(block, blockSize, EventColour);
  // Clearing also sets the header's handle to 0, which tells EventRef that none has been made. The
  // block size must be written after this.
  memset(block, 0, blockSize);
  reinterpret_cast<EventHeader*>(block)->blockSize = blockSize;
  return block + sizeof(EventHeader);
}

// The pointer must be one that EventAlloc returned, because the header is read directly in front
// of it. The destructor isn't run here.
void GeomBuffer::EventFree(ZEventBase* routine) {
  if (!routine || !m_events.Contains(routine)) return;
  auto* header = reinterpret_cast<EventHeader*>(routine) - 1;
  // The handle ends before the block is given back, so it can't lead to a routine placed there
  // later.
  if (header->handle && SysMem) SysMem->FreeRef(header->handle);
  uword offset = uword(reinterpret_cast<u8*>(header) - m_events.GetMemory());
  u32 blockSize = header->blockSize;
  header->handle = 0;
  m_events.Remove(offset, blockSize);
  Statistics(EventBuffer, offset, blockSize, false);
  Colour(header, blockSize, FreeEventColour);
  // A routine freed is poisoned in sanitizer builds, so that whatever still reads it is caught.
  ASAN_POISON_MEMORY_REGION(header, blockSize);
  --m_eventCount;
  m_eventBytes -= blockSize;
}

// The handle is made on the first request and kept in the header, so later requests get the same
// one. Without a memory system the answer is 0.
REF GeomBuffer::EventRef(const void* routine) {
  auto* header = const_cast<EventHeader*>(static_cast<const EventHeader*>(routine) - 1);
  if (!header->handle && SysMem) header->handle = SysMem->NewRef(const_cast<void*>(routine));
  return header->handle;
}

// Room-list records ------------------------------------------------------------------------------

ZRoomList* GeomBuffer::RoomListAlloc() {
  if (m_roomListsInUse >= RoomListCount) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No more room for dynamic object's room lists!");
    return nullptr;
  }
  // Takes the entry at the top of the stack and moves the border past it. The record's count and
  // hint are reset because an earlier user may have left values in them.
  ZRoomList* record = &m_roomLists[m_freeRoomLists[m_roomListsInUse++]];
  record->count = 0;
  record->hint = nullptr;
  return record;
}

void GeomBuffer::RoomListFree(ZRoomList* record) {
  if (!record || m_roomListsInUse == 0) return;
  // The number goes into the last entry in use. With three in use, freeing record 1 writes 1 to
  // entry 2 and leaves two in use, so the next allocation gets record 1 again. A record must be
  // given back once per allocation.
  m_freeRoomLists[--m_roomListsInUse] = u16(record - m_roomLists);
}

u16 GeomBuffer::RoomListIndex(const ZRoomList* record) { return record ? u16(record - m_roomLists + 1) : 0; }

ZRoomList* GeomBuffer::RoomListFromIndex(u16 index) {
  return index && index <= RoomListCount ? &m_roomLists[index - 1] : nullptr;
}

// Word-pair lists --------------------------------------------------------------------------------

namespace {

// These low three bits of a pair's first word are ignored when RemoveWordPair compares, so 0x1003
// finds a pair stored under 0x1000.
constexpr uword PairKindBits = 7;
constexpr int PairRecords = 8;

}  // namespace

// A list number of 0, or one beyond the last, starts a new list at the end: with three lists, both
// 0 and 9 give list 4. The caller must keep the number that is returned.
u32 GeomBuffer::AddWordPair(u32 list, uword first, uword second) {
  if (!list || list > m_wordPairLists.size()) {
    m_wordPairLists.push_back(nullptr);
    list = u32(m_wordPairLists.size());
  }
  // The reference is taken after push_back, which may move the vector's storage. A list emptied
  // earlier gets a new table here under its old number.
  REFTAB*& pairs = m_wordPairLists[list - 1];
  if (!pairs) pairs = new REFTAB(PairRecords, 1);
  pairs->Add(first)[1] = second;
  return list;
}

void GeomBuffer::RemoveWordPair(u32 list, uword first) {
  REFTAB* pairs = GetWordPairList(list);
  if (!pairs) return;
  REFTABITER it;
  pairs->StartLoop(&it);
  while (uword* record = pairs->GetNextRecordNoCheck(&it)) {
    if ((record[0] & ~PairKindBits) == (first & ~PairKindBits)) {
      pairs->RemoveAt(&it);
      // At most one pair is removed, even if several match.
      break;
    }
  }
  if (pairs->GetCount() == 0) {
    delete pairs;
    // The entry stays in the vector as null, since erasing it would shift the numbers of the lists
    // behind it. A table pointer obtained from GetWordPairList ends here too.
    m_wordPairLists[list - 1] = nullptr;
  }
}

REFTAB* GeomBuffer::GetWordPairList(u32 list) {
  return list && list <= m_wordPairLists.size() ? m_wordPairLists[list - 1] : nullptr;
}

// Memory dumps -----------------------------------------------------------------------------------

std::vector<u8> GeomBuffer::TakenSlots() const {
  // Every slot, less the free ranges of the node allocator.
  std::vector<u8> taken(m_nodeCount, 1);
  const RANGEALLOC& free = m_nodes.GetFree();
  for (int i = 0; i < free.GetPieceCount(); ++i) {
    const RANGEPIECE& piece = free.GetPiece(i);
    // Pieces are measured in bytes: one that starts at 4 * NodeSize and is 2 * NodeSize long
    // clears slots 4 and 5.
    for (uword slot = piece.start / NodeSize; slot < (piece.start + piece.length) / NodeSize; ++slot) {
      if (slot < m_nodeCount) taken[slot] = 0;
    }
  }
  return taken;
}

void GeomBuffer::DumpGeomMemory() {
  SysCom->SetSource(ZSRC)->Printf("----------------- Geom Memory Dump -------------------");
  std::vector<u8> taken = TakenSlots();
  struct ClassCount {
    ZGEOMCLASSINFO* info;
    u32 count;
    // Counts the instance size as the class gives it, without the rounding to 16 that the object
    // store adds.
    u32 Total() const { return count * (info->GetInstanceSize() + NodeStride); }
  };
  std::vector<ClassCount> counts;
  for (u32 slot = 0; slot < m_nodeCount; ++slot) {
    ZBaseGeom* node = NodeAtSlot(slot);
    // Both tests are needed: a freed scene node keeps its slot taken but carries Free. A node
    // without an object has no class to count.
    if (!taken[slot] || node->Has(ZBaseGeom::Free) || !node->GetOwner()) continue;
    ZGEOMCLASSINFO* info = node->GetOwner()->GetClassInfo();
    if (!info) continue;
    auto found =
        std::find_if(counts.begin(), counts.end(), [info](const ClassCount& c) { return c.info == info; });
    found == counts.end() ? counts.push_back({info, 1}) : void(++found->count);
  }
  // The largest total comes first. Classes with equal totals stay in the order in which the slots
  // first showed them.
  std::stable_sort(counts.begin(), counts.end(),
                   [](const ClassCount& a, const ClassCount& b) { return a.Total() > b.Total(); });
  for (const ClassCount& c : counts) {
    SysCom->SetSource(ZSRC)->Printf("%30s (%7d):  %6d * ( %3d (BaseGeom) + %7d (ExtraGeom) )",
                                    c.info->GetName(), int(c.Total()), int(c.count), int(NodeStride),
                                    int(c.info->GetInstanceSize()));
  }
  SysCom->SetSource(ZSRC)->Printf("----------------- end of Geom Memory Dump -------------------");
}

void GeomBuffer::DumpEventMemory() {
  SysCom->SetSource(ZSRC)->Printf("----------------- Event Memory Dump -------------------");
  struct ClassCount {
    ZROUTCLASSINFO* info;
    u32 count;
    // Taken from the first routine met of the class and used for all of them in the total; it
    // includes the header and the rounding.
    u32 blockSize;
    u32 Total() const { return count * blockSize; }
  };
  std::vector<ClassCount> counts;
  ZEngineDataBase* database = EngineDataBase();
  // The routines are reached through the database's chain of update objects, so this count covers
  // what is in that chain rather than the blocks of the buffer.
  for (ZEventBase* routine = database ? database->GetFirstUpdateObject() : nullptr; routine;
       routine = ZEngineDataBase::GetNextUpdateObject(routine)) {
    // The scene's own routines: in this buffer and on a live node of it.
    ZBaseGeom* node = routine->GetOwner() ? routine->GetOwner()->GetNode() : nullptr;
    ZROUTCLASSINFO* info = routine->GetClassInfo();
    // The area test must come before the block size is read, because only a routine placed by
    // EventAlloc has a header in front of it.
    if (!info || !IsInEventArea(routine) || !IsInNodePool(node) || node->Has(ZBaseGeom::Free)) continue;
    u32 blockSize = (reinterpret_cast<EventHeader*>(routine) - 1)->blockSize;
    auto found =
        std::find_if(counts.begin(), counts.end(), [info](const ClassCount& c) { return c.info == info; });
    found == counts.end() ? counts.push_back({info, 1, blockSize}) : void(++found->count);
  }
  std::stable_sort(counts.begin(), counts.end(),
                   [](const ClassCount& a, const ClassCount& b) { return a.Total() > b.Total(); });
  for (const ClassCount& c : counts) {
    SysCom->SetSource(ZSRC)->Printf("%30s (%7d):  %6d * %7d", c.info->GetName(), int(c.Total()), int(c.count),
                                    int(c.blockSize));
  }
  SysCom->SetSource(ZSRC)->Printf("----------------- end of Event Memory Dump -------------------");
}
