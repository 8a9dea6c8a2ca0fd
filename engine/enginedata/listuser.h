// The light-list store of a scene: for every lit node the lights that light it, and for every light
// the nodes it lights. The relation is kept symmetric: when node N is in light L's list, L is in
// N's list. Nodes reach their list through the light-list handle of their record.
//
// The static store works in the block of precomputed lists that comes with a packed scene (all
// 32-bit words, word 0 lowest; the block is the store's memory and stays in its stored form):
//   0  A: words of the list area (header included)    1  B: words of the chunk area
//   2  C: words of the run-time head area              3  reserved
//   4 .. A-1          static lists, one after the other
//   A .. A+C-1        run-time list heads, 2 words each
//   A+C .. A+C+B-1    overflow chunks, 4 words each
// A list at handle h (the word index of its first word): word h links its first overflow chunk
// (the chunk's word index, 0 for none); words h+1... are packed entries. An entry names a node by
// its byte offset in the node pool at the stored stride of 112, less 96, with flags in the low
// three bits: 1 the last packed entry, 2 a run from this entry's node to the next entry's node,
// every pool node between included. A first packed entry of 1 is an empty list. Packed entries
// ascend by node; runs span at least three nodes. A chunk holds three entries (0: empty, filled in
// order) and the link to the next chunk. A run-time head has room for one packed entry (always 1):
// what run-time lists hold lies in chunks, and packed entries only ever shrink.
//
// Lists of scene nodes start as the scene laid them out and degrade into chunks as nodes leave
// runs. GetList and the scratch arrays are shared: the next call overwrites them. Main thread only.
#pragma once

#include "engine/zstdlib/zitempool.h"
#include "engine/zstdlib/ztypes.h"

class GeomBuffer;
class REFTAB;
class ZBaseGeom;

class ListUser {
 public:
  static constexpr int ScratchCapacity = 512;
  static constexpr u32 HeaderWords = 4;
  static constexpr u32 ChunkWords = 4;
  static constexpr u32 ChunkEntries = 3;
  static constexpr u32 HeadWords = 2;
  static constexpr u32 LastEntry = 0x1;
  static constexpr u32 RunStart = 0x2;
  static constexpr u32 FlagBits = 0x7;
  static constexpr u32 EmptyList = LastEntry;
  // Stored entries are the node's pool offset less this.
  static constexpr u32 EntryBias = 96;

  // A store with no block: empty pools, every run-time list refused.
  ListUser();
  // The static store over a scene's light-list block (engine memory, owned from now on). A block
  // whose header does not fit its size is an error and the store keeps no lists.
  ListUser(u8* block, u32 size);
  ListUser(const ListUser&) = delete;
  ListUser& operator=(const ListUser&) = delete;
  virtual ~ListUser();

  // Replaces the node's list by the count nodes in the scratch array (GetScratch), keeping every
  // other list symmetric; every node whose lighting changed, and the node, get LightChanged.
  virtual void SetList(int count, ZBaseGeom* node);
  // Whether the node is in the list (chunks or packed entries).
  virtual bool Contains(u32 handle, const ZBaseGeom* node);
  // The list expanded into a shared array (packed entries with their runs, then chunk entries);
  // the count through count. An empty list or a handle naming none gives 0.
  virtual ZBaseGeom** GetList(int* count, u32 handle);
  // The array SetList takes its input from, and its capacity.
  virtual ZBaseGeom** GetScratch(int* capacity);
  // Takes the node out of every list of its own list (each gets LightChanged) and empties its own
  // list (chunks given back); the node gets LightChanged.
  virtual void RemoveNode(ZBaseGeom* node);
  // Marks every node of the node's list, and the node, LightChanged.
  virtual void MarkListChanged(ZBaseGeom* node);
  // Checks the stored lists against the scene's node pool; a list that names no node of the pool,
  // does not ascend or has a broken run is an error and becomes empty. Stored chunk links are
  // dropped: the chunk area starts free.
  virtual void ResolveRefs();
  // A + B + C: the words the block's areas take.
  virtual u32 GetSize();
  virtual const u8* GetBlock();
  // The handle of a new, empty run-time list for the node; 0 with "ERROR!: Runtime lightlist buffer
  // full!" when no head is left.
  virtual u32 NewRuntimeList(ZBaseGeom* node);
  // RemoveNode, then the node's run-time head goes back to the pool and its handle becomes 0.
  virtual void FreeRuntimeList(ZBaseGeom* node);

  // The bytes of the block as it came.
  u32 GetBlockSize() const { return m_blockBytes; }
  // The stored word naming the node (0 for a node outside the pool) and back (null for a word that
  // names no node of the pool).
  static u32 EntryOf(const ZBaseGeom* node);
  static ZBaseGeom* NodeOfEntry(u32 word);

 protected:
  // The running scene's node pool; null without one.
  static GeomBuffer* Nodes();
  ZBaseGeom** Scratch(int which) { return m_scratch + which * ScratchCapacity; }

 private:
  // A link that could not be kept while a run was split with the chunks full; the other side is
  // taken out too, so the relation stays symmetric.
  struct LostLink {
    ZBaseGeom* owner;
    ZBaseGeom* node;
  };
  static constexpr int LostCapacity = 64;

  bool SetUpAreas();
  bool IsStaticList(u32 handle) const;
  bool IsRuntimeHead(u32 handle) const;
  bool IsList(u32 handle) const { return IsStaticList(handle) || IsRuntimeHead(handle); }
  bool IsChunk(u32 word) const;
  u32& Word(u32 index) { return m_words[index]; }
  // The word after the list's last packed entry (h + 1 for an empty list).
  u32 PackedEnd(u32 handle);
  // Expands the list into out (at most ScratchCapacity); packed through packed, chunk entries after.
  int Expand(u32 handle, ZBaseGeom** out, int* packed);
  // Calls visit(node) for the packed entries (runs expanded) and the chunk entries, in that order,
  // until it answers false; answers whether the walk went to the end.
  template <class Visit>
  bool ForEachPacked(u32 handle, Visit visit);
  template <class Visit>
  bool ForEachInChunks(u32 handle, Visit visit);
  // The chunk that follows c in a list; 0 at the end.
  u32 NextChunk(u32 c) { return IsChunk(Word(c + ChunkEntries)) ? Word(c + ChunkEntries) : 0; }
  u32 FirstChunk(u32 handle) { return IsChunk(Word(handle)) ? Word(handle) : 0; }
  // Checks one stored list; answers the word after it, with an empty list made of a damaged one.
  u32 CheckStoredList(u32 handle);
  void MarkListStart(u32 handle);

  // Appends to the overflow chunks of the owner's list, taking chunks from the pool; answers how
  // many fit.
  int AppendEntries(ZBaseGeom* owner, ZBaseGeom* const* nodes, int n);
  bool AddEntry(ZBaseGeom* owner, ZBaseGeom* node) { return AppendEntries(owner, &node, 1) == 1; }
  // Search the owner's list for the node, taking it out when remove is set; true when found.
  bool RemoveFromChunks(u32 handle, const ZBaseGeom* node, bool remove);
  bool RemoveFromPacked(u32 handle, ZBaseGeom* owner, const ZBaseGeom* node, bool remove);
  // Moves every chunk entry behind slot k of chunk c one place down; an emptied last chunk goes back
  // to the pool (before: the chunk linking c, 0 when the head does).
  void CloseChunkGap(u32 handle, u32 before, u32 c, u32 k);
  bool RemoveEntry(ZBaseGeom* owner, ZBaseGeom* node);
  // Takes the single packed entry at word at out of the list.
  void DropPackedEntry(u32 handle, u32 at, u32 end);
  // Splits the run at words at, at + 1 around the node (pool slot index).
  void SplitRun(ZBaseGeom* owner, u32 at, u32 nodeIndex);
  // Moves pool nodes first..last into the owner's chunks.
  void MoveToChunks(ZBaseGeom* owner, u32 first, u32 last);
  // Takes node out of owner's list and owner out of node's; both get LightChanged.
  void Unlink(ZBaseGeom* owner, ZBaseGeom* node);
  void UnlinkLost();
  void ClearList(ZBaseGeom* node);
  static void ReportOutOfMemory();

  u8* m_block = nullptr;
  u32 m_blockBytes = 0;
  u32* m_words = nullptr;
  u32 m_listWords = 0;   // A
  u32 m_chunkWords = 0;  // B
  u32 m_headWords = 0;   // C
  ZItemPool m_chunkPool;
  ZItemPool m_headPool;
  // One bit per word of the list area: a static list starts there.
  u8* m_listStarts = nullptr;
  // S1 (SetList's input), S2 (GetList's answer) and S3 (SetList's merge), one allocation.
  ZBaseGeom** m_scratch = nullptr;
  LostLink m_lost[LostCapacity];
  int m_lostCount = 0;
};
