// The GeomBuffer: the memory of a loaded scene, each part a region sized once when the scene is
// made: the pool of scene nodes, the scene objects (ExtraGeoms), the room member lists, the
// routines (EventBuffer) and the room-list records of dynamic nodes. It creates scene objects
// through their class records, keeps the bookkeeping of objects made from geom resources, and turns
// nodes into GeomRefs and back.
//
// GeomRef: 0 is none; with bit 30 set the low 30 bits are the node's byte offset in the pool at
// the stride of the stored node record (112 bytes), whatever the node's size in memory; otherwise
// it is a handle of the buffer's reference table, for nodes made while the scene runs.
#pragma once

#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/rangealloc.h"
#include "engine/zstdlib/ztypes.h"

class AllocRefTab;
class REFTAB;
class ZBaseGeom;
class ZEventBase;
class ZGEOM;
class ZGEOMCLASSINFO;
class ZGROUP;
class ZLoadGame;
struct ZMemberChunk;
class ZROOM;
class ZSaveGame;

// The rooms a dynamic node stands in (engine/enginedata/zbasegeomrooms.cpp): the first count rooms
// are valid, each of the first three with its weight (0 to 255, the share of the node that stands in
// it); the hint names a room to take instead of searching.
struct ZRoomList {
  static constexpr int MaxRooms = 6;
  static constexpr int WeightedRooms = 3;
  ZROOM* rooms[MaxRooms];
  ZROOM* hint;
  u8 count;
  u8 weights[WeightedRooms];

  bool Contains(const ZROOM* room) const;
  // Closes the gap: the rooms behind move down, the weights of the first three with them.
  void Remove(const ZROOM* room);
  // Appends the room (with the weight int(share * 255.5) in the first three places); false when
  // six rooms are there already.
  bool Push(ZROOM* room, float share);
};

// One region carved by best fit.
class ZQElemsBuffer {
 public:
  static constexpr int Pieces = 1024;

  explicit ZQElemsBuffer(u32 size, int pieces = Pieces);
  ZQElemsBuffer(const ZQElemsBuffer&) = delete;
  ZQElemsBuffer& operator=(const ZQElemsBuffer&) = delete;
  ~ZQElemsBuffer();

  // Offset of a best-fitting free range; RANGEALLOC::NoRange when nothing fits.
  uword Add(u32 size) { return m_free.Alloc(size); }
  void Remove(uword offset, u32 size) { m_free.Free(offset, size); }
  bool Reserve(uword offset, u32 size) { return m_free.Reserve(offset, size); }
  u8* GetMemory() const { return m_memory; }
  u32 GetSize() const { return m_size; }
  bool Contains(const void* address) const {
    auto* at = static_cast<const u8*>(address);
    return m_memory && at >= m_memory && at < m_memory + m_size;
  }
  const RANGEALLOC& GetFree() const { return m_free; }

 private:
  RANGEALLOC m_free;
  u8* m_memory;
  u32 m_size;
};

class GeomBuffer {
 public:
  // The node record's size in every stored form (GeomRef offsets, packed scenes, light lists).
  static constexpr u32 NodeStride = 112;
  // The node's size in memory, where the pool holds its nodes (pointers make it larger).
  static constexpr u32 NodeSize = sizeof(ZBaseGeom);
  static constexpr u32 OffsetRef = 0x40000000;
  static constexpr int RefBits = 13;
  static constexpr int RefSlots = 1 << RefBits;
  static constexpr int RoomListCount = 510;
  static constexpr u32 MemberListBytes = 30720;
  static constexpr int EventPieces = 512;

  // Sizes in bytes; the node bytes count stored node records (NodeStride each).
  GeomBuffer(u32 nodeBytes, u32 extraBytes, u32 memberListBytes, u32 eventBytes);
  GeomBuffer(const GeomBuffer&) = delete;
  GeomBuffer& operator=(const GeomBuffer&) = delete;
  virtual ~GeomBuffer();

  // Scene objects: each returns the new object's node (its owner is the object), or null.
  virtual ZBaseGeom* CreateGeomByType(const char* name, u32 typeId, ZBaseGeom* node);
  virtual ZBaseGeom* CreateGeom(const char* name, ZGEOMCLASSINFO* info, ZBaseGeom* node, void* memory);
  virtual ZBaseGeom* CreateGeomByClassName(const char* name, const char* className, ZBaseGeom* node,
                                           void* memory);
  // A fresh node from the pool; null, after an error, when the pool is exhausted.
  virtual ZBaseGeom* AllocNode();
  // Zeroed object memory of the size; at an object's old address when given.
  virtual void* GeomAlloc(u32 size, void* at);
  virtual void GeomFree(ZGEOM* object);
  virtual void FreeNode(ZBaseGeom* node);
  virtual ZBaseGeom* AllocResourceGeom(const char* name, u32 resourceId, u32 geomType);
  virtual void FreeResourceGeom(ZBaseGeom* node);
  // The type of the node being deleted, for FreeResourceGeom.
  virtual void SetReleaseType(u32 type) { s_releaseType = type; }
  virtual void LockCreation() { m_creationLock = 1; }
  virtual void UnlockCreation() { m_creationLock = 0; }
  virtual bool IsCreationLocked() { return m_creationLock != 0; }
  // Called for every node constructed in the pool.
  virtual void OnNodeConstructed(ZBaseGeom* node);
  // Routine memory; null, after an error, when the region is exhausted.
  virtual void* EventAlloc(u32 size);
  virtual void EventFree(ZEventBase* routine);
  virtual u8* GetNodeBase() { return m_nodes.GetMemory(); }
  virtual ZRoomList* RoomListAlloc();
  virtual void RoomListFree(ZRoomList* record);
  virtual u16 RoomListIndex(const ZRoomList* record);
  virtual ZRoomList* RoomListFromIndex(u16 index);
  // Room member lists (engine/enginedata/geombuffermemberlists.cpp; the layout is in
  // engine/enginedata/zmemberchunk.h). Add and Remove answer the list's new first chunk. ListAdd
  // extends a run of the node's kind and parent that the node borders, else appends a pair of the
  // node alone, taking a new chunk in front when no chunk has two free words (a full region logs an
  // error and leaves the node out); it does not check that the node is there already. ListRemove
  // shortens, splits or drops the run of the node's kind that holds the node; a node in no such run
  // is a warning and the fatal-error hook.
  virtual ZMemberChunk* ListAdd(ZMemberChunk* list, ZBaseGeom* node);
  virtual ZMemberChunk* ListRemove(ZMemberChunk* list, ZBaseGeom* node);
  // Whether a run of the list, of any kind, holds the node.
  virtual bool ListContains(const ZMemberChunk* list, const ZBaseGeom* node);
  // Gives every chunk of the list back to the region; chunks outside this buffer's region are left
  // alone.
  void ListFree(ZMemberChunk* list);
  bool IsInMemberListRegion(const void* address) const { return m_memberLists.Contains(address); }
  // Chunks the region can still hand out.
  u32 GetFreeMemberChunks() const;
  // Lists of word pairs (a group's light list, a room's draw and pair lists), named by handles (0:
  // none yet). In light lists the low three bits of a word give the kind (2: a range of light
  // nodes, 0: a range of nodes to scan); a light child made while the scene runs enters its group's
  // list as a range of itself. Add answers the list's handle; Remove takes out the first pair whose
  // first word, kind bits aside, is the one given.
  virtual u32 AddWordPair(u32 list, uword first, uword second);
  virtual void RemoveWordPair(u32 list, uword first);
  // The list's pairs, one record each (the second word as its extra word); null while empty.
  virtual REFTAB* GetWordPairList(u32 list);

  // Names the routines of this buffer's routine area by memory handles; a scene that comes back from
  // the scene stack takes the area back from the scene that ran above it.
  void InstallEventRange();
  // count nodes in one piece, for the scene's objects; null, after an error, when they do not fit.
  ZBaseGeom* AllocNodes(u32 count);
  // While on, nodes made above the load-time area are named by handles.
  void EnableActiveRefs();
  void DisableActiveRefs() { m_activeRefs = 0; }
  bool AreActiveRefsOn() const { return m_activeRefs != 0; }

  // The node's GeomRef; 0 for null or a node outside the pool. Inline like NodeFromRef: every
  // message delivery names its receiver by reference.
  u32 RefFromNode(ZBaseGeom* node) {
    if (!node || !IsInNodePool(node)) return 0;
    if (uword* word = CacheWord(node)) return *word ? u32(*word) : NewActiveRef(node, word);
    return SlotOf(node) * NodeStride | OffsetRef;
  }
  u32 RefFromGeom(ZGEOM* geom);
  // The live node a GeomRef names; null for none, a stale handle or a freed slot. Resolved inline:
  // loops over lists of references resolve one per record.
  ZBaseGeom* NodeFromRef(u32 ref) {
    ZBaseGeom* node = nullptr;
    if (ref & OffsetRef) {
      const u32 offset = ref & (OffsetRef - 1);
      // An offset between two records would name the inside of a node.
      if (offset >= m_nodeCount * NodeStride || offset % NodeStride) return BadOffsetRef(offset);
      node = NodeAtSlot(offset / NodeStride);
    } else if (m_refTable->IsLive(ref)) {
      node = m_refSlots[ref & (RefSlots - 1)];
    }
    return node && !node->Has(ZBaseGeom::Free) ? node : nullptr;
  }
  ZGEOM* GeomFromRef(u32 ref);
  bool IsValidRef(u32 ref);

  // The 1-based pool index of a node (0 for null or a node outside the pool) and back.
  u16 NodeIndex(const ZBaseGeom* node) const;
  ZBaseGeom* NodeFromIndex(u32 index) const;
  bool IsInNodePool(const void* address) const { return m_nodes.Contains(address); }
  bool IsInEventArea(const void* address) const { return m_events.Contains(address); }
  u32 GetNodeCount() const { return m_nodeCount; }
  u32 GetHighWater() const { return m_highWater; }

  // Blocks (engine memory) the buffer keeps for the scene and frees with it: the property sections
  // routines keep. Add answers the block's 1-based index; Get answers null for 0 and for indices
  // past the last, and the block's size through size when asked.
  u32 AddLooseBlock(u8* block, u32 size);
  u8* GetLooseBlock(u32 index, u32* size = nullptr);

  // Copies the resource and type tables out of a scene block of the size; false, after an error,
  // when the block does not hold them.
  bool LoadResourceTables(const void* block, u32 size);
  void DumpGeomMemory();
  void DumpEventMemory();

  // Saved games (engine/enginedata/geombuffersave.cpp). SaveGeoms writes the nodes, objects and
  // routines of the running scene into part 3; LoadGeoms brings the same scene, loaded fresh from
  // its files, to the saved state. Both answer false when the save or the scene does not fit.
  bool SaveGeoms(ZSaveGame* writer);
  bool LoadGeoms(ZLoadGame* reader);
  // Whether LoadGeoms could take the part's indices, runs and classes once this running scene is
  // loaded fresh from its files; false, logged as the load logs it, where it would stop. Changes
  // nothing but the reader's positions. The objects' and routines' own records are not read: they
  // are the classes' and can only be read into the objects.
  bool CheckSavedGeoms(ZLoadGame* reader) const;
  // Takes every child out of every group below and including the node's (children first).
  static void DetachAll(ZBaseGeom* node);

  u32 GetEventCount() const { return m_eventCount; }
  u32 GetEventBytesInUse() const { return m_eventBytes; }
  // The memory handle of a routine in the EventBuffer, made on first request.
  static REF EventRef(const void* routine);

 private:
  struct ResourceRecord {
    u32 id;
    u32 firstType;
    u32 typeCount;
  };
  struct TypeEntry {
    u32 type;
    u32 available;
  };
  // In front of every routine in the EventBuffer.
  struct EventHeader {
    u32 blockSize;
    REF handle;
    u32 spare[2];
  };
  static_assert(sizeof(EventHeader) == 16, "routines stay 16-byte aligned");

  struct SaveContext;
  struct LoadedCounts;
  struct SceneRoutines;
  struct SavedRefs;
  struct SavedNewGeom;
  struct SavedRoutine;
  struct PoolModel;

  ZBaseGeom* NodeAtSlot(u32 slot) const {
    return reinterpret_cast<ZBaseGeom*>(m_nodes.GetMemory() + size_t(slot) * sizeof(ZBaseGeom));
  }
  // Logs the offset that names no node of the scene; answers null.
  ZBaseGeom* BadOffsetRef(u32 offset) const;
  // Member lists.
  ZMemberChunk* NewChunk();
  void FreeChunk(ZMemberChunk* chunk);
  bool ExtendRun(ZMemberChunk* list, ZBaseGeom* node, u32 kind);
  // Appends the pair first..last; the list's new first chunk, or the list unchanged (after an error)
  // when the region is full.
  ZMemberChunk* AppendPair(ZMemberChunk* list, uword first, uword last, u32 kind);
  // Takes out the pair at the word index of the chunk (prev: the chunk in front, null for the first);
  // a chunk left without pairs leaves the chain.
  ZMemberChunk* DropPair(ZMemberChunk* list, ZMemberChunk* prev, ZMemberChunk* chunk, int word, u32 kind);
  // One flag per node slot: set where the node pool's allocator has the slot taken.
  std::vector<u8> TakenSlots() const;
  // Saving.
  void SaveGeomTree(SaveContext* context, ZBaseGeom* node);
  void WriteNewGeom(ZSaveGame* writer, ZBaseGeom* node);
  void WriteAttachTable(ZSaveGame* writer, ZBaseGeom* group);
  void SaveEvents(SaveContext* context, ZBaseGeom* node);
  void WriteRefTable(ZSaveGame* writer);
  // Loading, in its order.
  bool ReadCounts(ZLoadGame* reader, LoadedCounts* counts) const;
  // The serials of deleted scene routines; false when the list is cut short.
  static bool ReadDeletedSerials(ZLoadGame* reader, std::vector<u32>* serials);
  bool DeleteSavedEvents(ZLoadGame* reader);
  void DismantleTrees();
  // The slots of deleted scene nodes; false, logged, for an index outside the pool.
  bool ReadDeletedGeoms(ZLoadGame* reader, std::vector<u32>* slots) const;
  bool DeleteSavedGeoms(ZLoadGame* reader);
  void ApplyCounts(const LoadedCounts& counts);
  // The saved reference table, read whole; false, logged, when it does not fit the pool.
  bool ReadSavedRefs(ZLoadGame* reader, SavedRefs* refs) const;
  bool ReadRefTable(ZLoadGame* reader);
  // The next slot of NEWGEOMS (EndOfList at the end); false, logged, for one outside the pool.
  bool ReadNewGeomSlot(ZLoadGame* reader, s32* index) const;
  bool ReadNewGeoms(ZLoadGame* reader);
  // The record behind the slot; false when it is cut short, has no name or names property data
  // outside the scene's.
  bool ReadSavedNewGeom(ZLoadGame* reader, SavedNewGeom* geom) const;
  bool ReadNewGeom(ZLoadGame* reader, u32 slot);
  // Each node's rank in the save's walk of the trees, by slot; -1 for a node the walk did not name.
  using WalkRanks = std::vector<u32>;
  // The nodes' records, in the save's walk order, which goes into the ranks.
  bool ReadGeomsData(ZLoadGame* reader, WalkRanks* ranks);
  // Calls onGroup (u16 index) for each group and onChild (u32 slot) for each slot of its runs;
  // false when either answers false or a run does not fit the pool.
  template <class Group, class Child>
  bool WalkAttachTable(ZLoadGame* reader, Group onGroup, Child onChild) const;
  bool ReadAttachTable(ZLoadGame* reader, const WalkRanks& ranks);
  // Adds the children to the group so that its chain holds them in the order of their ranks.
  void AttachInWalkOrder(ZGROUP* group, std::vector<ZBaseGeom*>* children, const WalkRanks& ranks) const;
  bool ReadEvents(ZLoadGame* reader);
  // The next entry of a node's routine list; false when it is cut short.
  static bool ReadSavedRoutine(ZLoadGame* reader, SavedRoutine* routine);
  bool ReadNodeEvents(ZLoadGame* reader, ZBaseGeom* node, const SceneRoutines& scene);
  // A routine made at run time made again on its geom, under its saved serial; null when its class
  // is unknown.
  static ZEventBase* MakeRoutineAgain(ZGEOM* owner, const SavedRoutine& saved);
  // One past the highest serial of the database's routines (0 without any).
  static u32 SerialEnd();
  void PostLoadTrees();
  // Checking ahead, over the pool as the restore would find it.
  PoolModel FreshPoolModel() const;
  bool CheckNewGeoms(ZLoadGame* reader, PoolModel* pool) const;
  bool CheckGeomsData(ZLoadGame* reader, const PoolModel& pool) const;
  bool CheckAttachTable(ZLoadGame* reader, PoolModel* pool) const;
  bool CheckEvents(ZLoadGame* reader, const PoolModel& pool) const;
  // The live node of a saved 0-based index; null (and an error) when it names none.
  ZBaseGeom* SavedNode(s32 index, const char* what);
  u32 SlotOf(const ZBaseGeom* node) const {
    return u32((reinterpret_cast<const u8*>(node) - m_nodes.GetMemory()) / NodeSize);
  }
  ZBaseGeom* ConstructNodes(uword offset, u32 count);
  void PoolExhausted();
  // Active references on, for the nodes above the load-time area (bytes of the node pool).
  void StartActiveRefs(u32 loadTimeArea);
  void ReleaseActiveRef(ZBaseGeom* node);
  // The node's word of the active-reference cache; null when the node has none (active references
  // off, or the node below the load-time area).
  uword* CacheWord(const ZBaseGeom* node) {
    if (!m_activeRefs || !m_refCache || !IsInNodePool(node)) return nullptr;
    const u32 slot = SlotOf(node), first = m_loadTimeArea / NodeSize;
    return slot >= first && slot - first < m_refCacheCount ? &m_refCache[slot - first] : nullptr;
  }
  // Takes a handle for the node and caches it in its word; 0 when the table is full.
  u32 NewActiveRef(ZBaseGeom* node, uword* word);
  ResourceRecord* FindResource(u32 id);
  TypeEntry* FindTypeEntry(const ResourceRecord* record, u32 type);
  void Statistics(const char* name, uword offset, u32 size, bool add);
  void Colour(const void* address, u32 size, u32 colour);

  REFTAB* m_looseBlocks;
  AllocRefTab* m_refTable;
  ZBaseGeom* m_refSlots[RefSlots] = {};
  ZQElemsBuffer m_nodes;
  ZQElemsBuffer m_extra;
  ZQElemsBuffer m_memberLists;
  u32 m_highWater = 0;
  u8 m_activeRefs = 0;
  u32 m_loadTimeArea = 0;
  ZQElemsBuffer m_events;
  u32 m_eventCount = 0;
  u32 m_eventBytes = 0;
  ResourceRecord* m_resources = nullptr;
  TypeEntry* m_types = nullptr;
  u32 m_resourceCount = 0;
  u32 m_typeCount = 0;
  u8 m_creationLock = 0;
  u8 m_creating = 0;
  ZRoomList m_roomLists[RoomListCount] = {};
  u16 m_freeRoomLists[RoomListCount];
  u32 m_roomListsInUse = 0;
  uword* m_refCache = nullptr;
  u32 m_refCacheCount = 0;
  u32 m_nodeCount;
  std::vector<REFTAB*> m_wordPairLists;

  static u32 s_releaseType;
};
