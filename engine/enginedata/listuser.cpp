/*
 * Keeps a two-way relation between scene nodes: when a node is entered in another's light list,
 * the other is entered in its list too. Lists live in one block of 32-bit words and are named by
 * word index: a link word, then packed entries, some standing for runs of nodes, with later
 * additions held in chained chunks. ResolveRefs must run before stored lists are accepted, because
 * it marks where each begins. A caller fills the array from GetScratch and calls SetList, which
 * updates both sides of each link. Entries that cannot be stored are queued, and their other side
 * is removed once the walk is over.
 */
#include "engine/enginedata/listuser.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zquicksort.h"

static_assert(std::endian::native == std::endian::little, "the light-list block is used in place");

namespace {

constexpr u32 Stride = GeomBuffer::NodeStride;

void MarkChanged(ZBaseGeom* node) {
  if (node) node->ModifyFlags(ZBaseGeom::LightChanged, 0);
}

// The 1-based pool index a stored word names; 0 for none (not checked against the pool).
u32 IndexOfEntry(u32 word) {
  // Undoes EntryOfIndex: the word for index 3 holds 2 * Stride - EntryBias, so adding the bias and
  // dividing gives 2, plus 1 is 3. A value that is not a whole multiple of Stride counts as no
  // entry.
  u32 value = word & ~ListUser::FlagBits;
  if (!value) return 0;
  u32 offset = value + ListUser::EntryBias;
  return offset % Stride ? 0 : offset / Stride + 1;
}

u32 EntryOfIndex(u32 index) { return (index - 1) * Stride - ListUser::EntryBias; }

void SortNodes(ZBaseGeom** nodes, int count) {
  // The sort takes an inclusive upper bound, so empty and one-node arrays are left out before
  // count - 1 is formed.
  if (count > 1) QuickSortPointers(reinterpret_cast<void**>(nodes), 0, count - 1);
}

}  // namespace

// Construction -----------------------------------------------------------------------------------

ListUser::ListUser() {
  m_chunkPool.Init(ChunkWords * 4, 0, nullptr, 4);
  m_headPool.Init(HeadWords * 4, 0, nullptr, 4);
  // One allocation serves three node arrays: the first takes SetList's input, the second an
  // expanded list, the third SetList's merged copy.
  m_scratch = static_cast<ZBaseGeom**>(EngineAlloc(3 * ScratchCapacity * sizeof(ZBaseGeom*)));
}

ListUser::ListUser(u8* block, u32 size) : ListUser() {
  m_block = block;
  m_blockBytes = block ? size : 0;
  m_words = reinterpret_cast<u32*>(block);
  if (block && !SetUpAreas()) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Damaged light-list block (%u bytes): the scene keeps no light lists", size);
    // With all three sizes at zero, no handle passes the static or run-time test, so the other
    // methods treat every node as having no list.
    m_listWords = m_chunkWords = m_headWords = 0;
  }
}

// Reads the three area sizes from the block's first words and lays the areas out as lists (header
// included), run-time heads, then chunks. Nothing is set until all sizes fit, so a refused block
// leaves the members as they were.
bool ListUser::SetUpAreas() {
  if (m_blockBytes < HeaderWords * 4) return false;
  u32 a = m_words[0], b = m_words[1], c = m_words[2];
  // The sum is formed in 64 bits because three large 32-bit sizes could wrap round and seem to
  // fit.
  bool fits = a >= HeaderWords && b % ChunkWords == 0 && c % HeadWords == 0 &&
              u64(a) + b + c <= m_blockBytes / 4 && b / ChunkWords <= ZItemPool::MaxItems &&
              c / HeadWords <= ZItemPool::MaxItems;
  if (!fits) return false;
  m_listWords = a;
  m_chunkWords = b;
  m_headWords = c;
  m_chunkPool.Init(ChunkWords * 4, b / ChunkWords, m_words + a + c, 4);
  m_headPool.Init(HeadWords * 4, c / HeadWords, m_words + a, 4);
  // One bit for each word of the list area, set where a list begins.
  m_listStarts = static_cast<u8*>(EngineAlloc(a / 8 + 1));
  memset(m_listStarts, 0, a / 8 + 1);
  return true;
}

ListUser::~ListUser() {
  EngineFree(m_scratch);
  EngineFree(m_listStarts);
  // The pools hand out words inside m_block, so they are released before the block is freed.
  m_chunkPool.Release();
  m_headPool.Release();
  EngineFree(m_block);
}

GeomBuffer* ListUser::Nodes() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetGeomStore() : nullptr;
}

u32 ListUser::EntryOf(const ZBaseGeom* node) {
  GeomBuffer* nodes = Nodes();
  u32 index = nodes ? nodes->NodeIndex(node) : 0;
  return index ? EntryOfIndex(index) : 0;
}

ZBaseGeom* ListUser::NodeOfEntry(u32 word) {
  GeomBuffer* nodes = Nodes();
  u32 index = IndexOfEntry(word);
  return nodes && index ? nodes->NodeFromIndex(index) : nullptr;
}

// Areas ------------------------------------------------------------------------------------------

bool ListUser::IsStaticList(u32 handle) const {
  // Only a marked start is accepted, so an index into the middle of a list is refused. Handle 13
  // is tested in byte 1, bit 5.
  return handle >= HeaderWords && handle < m_listWords && (m_listStarts[handle / 8] >> (handle % 8) & 1);
}

bool ListUser::IsRuntimeHead(u32 handle) const {
  // The first comparison keeps the subtraction from wrapping below zero. This tests position only,
  // not whether the head is in use.
  return handle >= m_listWords && handle - m_listWords < m_headWords &&
         (handle - m_listWords) % HeadWords == 0;
}

bool ListUser::IsChunk(u32 word) const {
  u32 start = m_listWords + m_headWords;
  return word >= start && word - start < m_chunkWords && (word - start) % ChunkWords == 0;
}

void ListUser::MarkListStart(u32 handle) { m_listStarts[handle / 8] |= u8(1u << (handle % 8)); }

// Gives the index just past the last packed entry. With handle 10 and LastEntry on word 13 the
// result is 14; an empty list gives 11, so loops starting at handle + 1 do nothing.
u32 ListUser::PackedEnd(u32 handle) {
  u32 end = IsRuntimeHead(handle) ? handle + HeadWords : m_listWords;
  u32 at = handle + 1;
  if (at >= end || Word(at) == EmptyList) return handle + 1;
  for (; at < end; ++at)
    if (Word(at) & LastEntry) return at + 1;
  return end;
}

// Stored lists -----------------------------------------------------------------------------------

void ListUser::ResolveRefs() {
  // A list takes at least two words, the link and one entry or EmptyList. CheckStoredList returns
  // at least handle + 2, so the walk moves forward even over damaged lists.
  for (u32 handle = HeaderWords; handle + 1 < m_listWords;) {
    MarkListStart(handle);
    handle = CheckStoredList(handle);
  }
}

// Checks one stored list and returns where the next one starts. Indices must rise strictly and
// name existing nodes; PackedEnd, the run expansion and SetList's merge depend on this form.
u32 ListUser::CheckStoredList(u32 handle) {
  // The chunk area starts free: a stored link could only name a chunk the pool hands out again.
  Word(handle) = 0;
  u32 at = handle + 1;
  if (Word(at) == EmptyList) return at + 1;
  GeomBuffer* nodes = Nodes();
  u32 previous = 0;
  bool damaged = false, ended = false;
  for (; at < m_listWords && !ended; ++at) {
    u32 word = Word(at);
    u32 index = IndexOfEntry(word);
    ended = (word & LastEntry) != 0;
    damaged = !index || !nodes || !nodes->NodeFromIndex(index) || index <= previous;
    // A run's end entry follows its start and lies at least two nodes further.
    if (!damaged && at > handle + 1 && (Word(at - 1) & RunStart))
      damaged = index < previous + 2 || (word & RunStart);
    // A run start needs an end entry behind it, so it may not be the list's last entry.
    if (!damaged && (word & RunStart)) damaged = ended;
    if (damaged) break;
    previous = index;
  }
  // The loop has already stepped past the last entry here, so this is the next list's handle.
  // Leaving the area without meeting LastEntry counts as damage too.
  if (!damaged && ended) return at;
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Damaged light list at word %u (entry at word %u): the list is emptied", handle, at);
  Word(handle + 1) = EmptyList;
  // The next list starts behind this one's last entry, where that can be found.
  while (at < m_listWords && !(Word(at) & LastEntry)) ++at;
  return at + 1;
}

u32 ListUser::GetSize() { return m_listWords + m_chunkWords + m_headWords; }

const u8* ListUser::GetBlock() { return m_block; }

// Reading --------------------------------------------------------------------------------------------

template <class Visit>
bool ListUser::ForEachPacked(u32 handle, Visit visit) {
  // Entry 5 with RunStart followed by entry 9 visits nodes 5 to 9. Pool indices without a node are
  // skipped, and a visitor returning false stops the walk.
  GeomBuffer* nodes = Nodes();
  if (!nodes) return true;
  u32 end = PackedEnd(handle);
  for (u32 at = handle + 1; at < end;) {
    u32 word = Word(at);
    u32 first = IndexOfEntry(word);
    u32 last = first;
    if ((word & RunStart) && at + 1 < end) last = IndexOfEntry(Word(++at));
    ++at;
    for (u32 index = first; index && index <= last; ++index) {
      ZBaseGeom* node = nodes->NodeFromIndex(index);
      if (node && !visit(node)) return false;
    }
  }
  return true;
}

template <class Visit>
bool ListUser::ForEachInChunks(u32 handle, Visit visit) {
  // A chain cannot be longer than the number of chunks, so this bound ends the walk even if links
  // form a circle.
  u32 steps = m_chunkWords / ChunkWords;
  for (u32 c = FirstChunk(handle); c && steps; c = NextChunk(c), --steps) {
    for (u32 k = 0; k < ChunkEntries && Word(c + k); ++k) {
      ZBaseGeom* node = NodeOfEntry(Word(c + k));
      if (node && !visit(node)) return false;
    }
  }
  return true;
}

// Writes packed nodes first, then chunk nodes, and stops at ScratchCapacity. The packed count
// tells SetList which part is already in order, so that only the rest needs sorting.
int ListUser::Expand(u32 handle, ZBaseGeom** out, int* packed) {
  int n = 0;
  auto take = [&](ZBaseGeom* node) {
    out[n++] = node;
    return n < ScratchCapacity;
  };
  ForEachPacked(handle, take);
  *packed = n;
  if (n < ScratchCapacity) ForEachInChunks(handle, take);
  return n;
}

ZBaseGeom** ListUser::GetList(int* count, u32 handle) {
  int packed = 0;
  *count = IsList(handle) ? Expand(handle, Scratch(1), &packed) : 0;
  // The array is reused by the next GetList or SetList call, so the result must be read before
  // either.
  return Scratch(1);
}

ZBaseGeom** ListUser::GetScratch(int* capacity) {
  *capacity = ScratchCapacity;
  // This is the array SetList takes its nodes from; fill it, then pass the number filled.
  return Scratch(0);
}

bool ListUser::Contains(u32 handle, const ZBaseGeom* node) {
  return IsList(handle) &&
         (RemoveFromChunks(handle, node, false) || RemoveFromPacked(handle, nullptr, node, false));
}

// Changing one list ------------------------------------------------------------------------------

void ListUser::ReportOutOfMemory() {
  SysCom->SetSource(ZSRC)->Printf(
      "DEADLY WARNING!!! You've run out of lightlist memory (causes a ZASSERT failed in debug mode), "
      "probably "
      "caused by not deleting unused lights in scene. If this ever happens lights will fail\n");
}

// Adds nodes behind the last chunk entry; packed entries are not extended. Returns how many were
// stored, stopping at a node without an entry or when no chunk is left; those already stored stay,
// so the caller must undo them if it needs all or nothing.
int ListUser::AppendEntries(ZBaseGeom* owner, ZBaseGeom* const* nodes, int n) {
  u32 handle = owner->GetLightListHandle();
  if (!IsList(handle)) return 0;
  u32 last = 0;
  u32 steps = m_chunkWords / ChunkWords;
  for (u32 c = FirstChunk(handle); c && steps; c = NextChunk(c), --steps) last = c;
  // Without a chunk, k starts as if one were full, so the first node allocates one.
  u32 k = ChunkEntries;
  if (last)
    for (k = 0; k < ChunkEntries && Word(last + k);) ++k;
  int done = 0;
  for (; done < n; ++done) {
    u32 entry = EntryOf(nodes[done]);
    if (!Z_CHECK(entry)) break;
    if (k == ChunkEntries) {
      auto* item = static_cast<u32*>(m_chunkPool.Alloc());
      if (!item) break;
      u32 c = u32(item - m_words);
      // Zeroed words mark both the end of the entries and the end of the chain.
      memset(item, 0, ChunkWords * 4);
      Word(last ? last + ChunkEntries : handle) = c;
      last = c;
      k = 0;
    }
    Word(last + k++) = entry;
  }
  return done;
}

bool ListUser::RemoveFromChunks(u32 handle, const ZBaseGeom* node, bool remove) {
  u32 target = EntryOf(node);
  if (!target) return false;
  u32 steps = m_chunkWords / ChunkWords;
  u32 before = 0;
  for (u32 c = FirstChunk(handle); c && steps; before = c, c = NextChunk(c), --steps) {
    for (u32 k = 0; k < ChunkEntries && Word(c + k); ++k) {
      if (Word(c + k) != target) continue;
      if (remove) CloseChunkGap(handle, before, c, k);
      return true;
    }
  }
  return false;
}

// Moves every later entry one place forward, across chunk borders, so that only the last chunk is
// partly filled. With four entries to a chunk, removing B from A B C D, E leaves A C D E and an
// empty second chunk, which is unlinked and freed.
void ListUser::CloseChunkGap(u32 handle, u32 before, u32 c, u32 k) {
  for (;;) {
    u32 next = NextChunk(c);
    u32 following = k + 1 < ChunkEntries ? Word(c + k + 1) : (next ? Word(next) : 0);
    Word(c + k) = following;
    if (!following) break;
    if (++k == ChunkEntries) {
      before = c;
      c = next;
      k = 0;
    }
  }
  // Only the last chunk can empty: every chunk before it is full.
  if (Word(c)) return;
  Word(before ? before + ChunkEntries : handle) = 0;
  Word(c + ChunkEntries) = 0;
  m_chunkPool.FreeItem(&Word(c));
}

// The owner is used only when a run is split, so a pure search may pass null for it.
bool ListUser::RemoveFromPacked(u32 handle, ZBaseGeom* owner, const ZBaseGeom* node, bool remove) {
  GeomBuffer* nodes = Nodes();
  u32 index = nodes ? nodes->NodeIndex(node) : 0;
  if (!index) return false;
  u32 end = PackedEnd(handle);
  for (u32 at = handle + 1; at < end;) {
    u32 word = Word(at);
    u32 first = IndexOfEntry(word);
    if ((word & RunStart) && at + 1 < end) {
      u32 last = IndexOfEntry(Word(at + 1));
      if (index >= first && index <= last) {
        if (remove) SplitRun(owner, at, index);
        return true;
      }
      at += 2;
      continue;
    }
    if (first == index) {
      if (remove) DropPackedEntry(handle, at, end);
      return true;
    }
    ++at;
  }
  return false;
}

void ListUser::DropPackedEntry(u32 handle, u32 at, u32 end) {
  if (at + 1 == end) {
    // The last entry: its predecessor becomes the last, or the list becomes empty.
    if (at == handle + 1) {
      Word(at) = EmptyList;
    } else {
      // Without the flag on the new last entry, PackedEnd would read on into the following list.
      Word(at - 1) |= LastEntry;
      Word(at) = 0;
    }
    return;
  }
  // Flags travel with their words, so LastEntry ends up one place earlier.
  for (u32 i = at; i + 1 < end; ++i) Word(i) = Word(i + 1);
  Word(end - 1) = 0;
}

// Takes one node out of a run without needing more packed words. From 10 to 20, removing 12 moves
// 10 and 11 to chunks and keeps 13 to 20; removing 18 moves 19 and 20 and keeps 10 to 17. Removing
// 6 from 5 to 7 leaves 5 and 7 as single entries.
void ListUser::SplitRun(ZBaseGeom* owner, u32 at, u32 index) {
  u32 first = IndexOfEntry(Word(at));
  u32 last = IndexOfEntry(Word(at + 1));
  // The shorter side moves into the chunks; the middle of a three-node run just ends the run.
  bool middleOfThree = index == first + 1 && last == first + 2;
  if (index - first < last - index) {
    // When the node is the run's first, this range is empty and nothing is moved.
    MoveToChunks(owner, first, index - 1);
    first = index + 1;
  } else if (!middleOfThree) {
    MoveToChunks(owner, index + 1, last);
    last = index - 1;
  }
  // A run of fewer than three nodes is kept as its two ends.
  bool run = last - first >= 2 && !middleOfThree;
  Word(at) = EntryOfIndex(first) | (run ? RunStart : 0);
  Word(at + 1) = EntryOfIndex(last) | (Word(at + 1) & LastEntry);
}

void ListUser::MoveToChunks(ZBaseGeom* owner, u32 first, u32 last) {
  GeomBuffer* nodes = Nodes();
  bool reported = false;
  for (u32 index = first; index <= last && index >= first; ++index) {
    ZBaseGeom* node = nodes->NodeFromIndex(index);
    if (!node || AddEntry(owner, node)) continue;
    if (!reported) ReportOutOfMemory();
    reported = true;
    if (m_lostCount < LostCapacity)
      m_lost[m_lostCount++] = {owner, node};
    else
      SysCom->SetSource(ZSRC)->Printf("ERROR: Light lists out of step: %s left out of a light list",
                                      node->GetName());
  }
}

bool ListUser::RemoveEntry(ZBaseGeom* owner, ZBaseGeom* node) {
  u32 handle = owner->GetLightListHandle();
  if (!IsList(handle)) return false;
  return RemoveFromChunks(handle, node, true) || RemoveFromPacked(handle, owner, node, true);
}

void ListUser::Unlink(ZBaseGeom* owner, ZBaseGeom* node) {
  RemoveEntry(owner, node);
  RemoveEntry(node, owner);
  MarkChanged(owner);
  MarkChanged(node);
}

void ListUser::UnlinkLost() {
  // Each pass takes a link out of the relation, so the cascade ends.
  while (m_lostCount) {
    // Copied out first, because RemoveEntry can split another run and put a new link in this slot.
    LostLink link = m_lost[--m_lostCount];
    RemoveEntry(link.node, link.owner);
    MarkChanged(link.node);
    MarkChanged(link.owner);
  }
}

// Empties only this node's own list; entries for it in other lists must be removed beforehand, as
// RemoveNode does.
void ListUser::ClearList(ZBaseGeom* node) {
  u32 handle = node->GetLightListHandle();
  if (!IsList(handle)) return;
  u32 steps = m_chunkWords / ChunkWords;
  for (u32 c = FirstChunk(handle); c && steps; --steps) {
    // Read before the chunk is cleared and given back, after which its link is gone.
    u32 next = NextChunk(c);
    Word(c + ChunkEntries) = 0;
    m_chunkPool.FreeItem(&Word(c));
    c = next;
  }
  Word(handle) = 0;
  Word(handle + 1) = EmptyList;
}

// The relation -------------------------------------------------------------------------------------

void ListUser::SetList(int count, ZBaseGeom* node) {
  // Applies only the difference between the old list and the wanted one. With old nodes A, C, D
  // and wanted B, C, the links to A and D are cut, C stays untouched and B is added on both sides.
  u32 handle = node ? node->GetLightListHandle() : 0;
  if (!IsList(handle)) return;
  ZBaseGeom** wanted = Scratch(0);
  ZBaseGeom** old = Scratch(1);
  ZBaseGeom** merged = Scratch(2);
  count = std::clamp(count, 0, ScratchCapacity);
  SortNodes(wanted, count);
  // A node is listed once, never in its own list, and only when it has a list to be entered in.
  count = int(std::unique(wanted, wanted + count) - wanted);
  count =
      int(std::remove_if(wanted, wanted + count,
                         [&](ZBaseGeom* n) { return !n || n == node || !IsList(n->GetLightListHandle()); }) -
          wanted);
  int packed = 0;
  // The old list is copied out first, because Unlink rewrites it during the loop below.
  int total = Expand(handle, old, &packed);
  SortNodes(old + packed, total - packed);
  std::merge(old, old + packed, old + packed, old + total, merged);
  int w = 0;
  for (int i = 0; i < total; ++i) {
    ZBaseGeom* entry = merged[i];
    MarkChanged(entry);
    while (w < count && wanted[w] < entry) ++w;
    if (w < count && wanted[w] == entry)
      wanted[w++] = nullptr;
    else
      Unlink(node, entry);
  }
  count = int(std::remove(wanted, wanted + count, nullptr) - wanted);
  int fitted = AppendEntries(node, wanted, count);
  if (fitted < count) {
    ReportOutOfMemory();
    // All new nodes or none: the ones that fitted are taken out again, leaving just the links kept
    // from the old list.
    for (int i = 0; i < fitted; ++i) {
      RemoveEntry(node, wanted[i]);
      MarkChanged(wanted[i]);
    }
    count = 0;
  }
  for (int i = 0; i < count; ++i) {
    ZBaseGeom* entry = wanted[i];
    MarkChanged(entry);
    if (AddEntry(entry, node)) continue;
    // The other side had no room, so this side is withdrawn to keep the relation two-way.
    RemoveEntry(node, entry);
    ReportOutOfMemory();
  }
  MarkChanged(node);
  UnlinkLost();
}

void ListUser::RemoveNode(ZBaseGeom* node) {
  u32 handle = node->GetLightListHandle();
  if (IsList(handle)) {
    // Walked in place: a list may hold more nodes than the scratch arrays.
    auto leave = [&](ZBaseGeom* other) {
      // Changes only the other node's list, so the list being walked stays intact; an entry for
      // the node itself is left to ClearList.
      if (other != node) RemoveEntry(other, node);
      MarkChanged(other);
      return true;
    };
    ForEachPacked(handle, leave);
    ForEachInChunks(handle, leave);
    ClearList(node);
  }
  MarkChanged(node);
  // Must follow the walk, since splitting runs in other lists may have queued links.
  UnlinkLost();
}

// Flags the node and everything in its list without altering any list.
void ListUser::MarkListChanged(ZBaseGeom* node) {
  u32 handle = node->GetLightListHandle();
  if (IsList(handle)) {
    auto mark = [](ZBaseGeom* other) {
      MarkChanged(other);
      return true;
    };
    ForEachPacked(handle, mark);
    ForEachInChunks(handle, mark);
  }
  MarkChanged(node);
}

// Run-time lists -------------------------------------------------------------------------------------

u32 ListUser::NewRuntimeList(ZBaseGeom* node) {
  (void)node;
  auto* head = static_cast<u32*>(m_headPool.Alloc());
  if (!head) {
    SysCom->SetSource(ZSRC)->Printf("ERROR!: Runtime lightlist buffer full!");
    return 0;
  }
  head[0] = 0;
  head[1] = EmptyList;
  // The handle is not stored in the node here; the caller has to do that. Heads lie behind the
  // header and lists, so 0 stays free to mean failure.
  return u32(head - m_words);
}

void ListUser::FreeRuntimeList(ZBaseGeom* node) {
  u32 handle = node->GetLightListHandle();
  // Comes before the head is freed, because the list is still read through the handle. A static
  // list is only emptied, and its words stay in place.
  RemoveNode(node);
  if (IsRuntimeHead(handle)) m_headPool.FreeItem(&Word(handle));
  node->SetLightListHandle(0);
}
