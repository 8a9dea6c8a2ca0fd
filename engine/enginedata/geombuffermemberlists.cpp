// The GeomBuffer's room member lists: chains of chunks in the member-list region that keep runs of
// pool neighbours (engine/enginedata/zmemberchunk.h). A node joins the run of its kind and parent
// that it borders, so the objects of one level of a scene file, laid out next to each other, cost one
// pair; taking a node out of the middle of a run splits it in two.
#include <cstring>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zmemberchunk.h"
#include "engine/enginedata/zpackedscene.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysmem.h"

namespace {

// The size of a node in memory, not the 112 bytes of its stored record, so neighbours in the pool
// lie exactly this far apart.
constexpr uword Stride = sizeof(ZBaseGeom);
const char ListBuffer[] = "ListBuffer";

// The kind shares the word with the address, which works only while node addresses leave the
// KindBits clear. Address() masks them off again before any comparison.
uword PairWord(uword node, u32 kind) { return node | kind; }
uword Address(uword word) { return word & ~ZMemberChunk::KindBits; }
u32 KindOfNode(const ZBaseGeom* node) { return ListKind(node->GetTypeId()); }

}  // namespace

// Chunks ------------------------------------------------------------------------------------------

ZMemberChunk* GeomBuffer::NewChunk() {
  uword offset = m_memberLists.Add(sizeof(ZMemberChunk));
  if (offset == RANGEALLOC::NoRange) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No more room in the room member lists");
    return nullptr;
  }
  Statistics(ListBuffer, offset, sizeof(ZMemberChunk), true);
  auto* chunk = reinterpret_cast<ZMemberChunk*>(m_memberLists.GetMemory() + offset);
  // Zeroing leaves no words used and all pair counts at 0. AppendPair relies on that when it adds
  // a link or the first pair.
  memset(static_cast<void*>(chunk), 0, sizeof *chunk);
  chunk->capacity = ZMemberChunk::Capacity;
  return chunk;
}

void GeomBuffer::FreeChunk(ZMemberChunk* chunk) {
  uword offset = uword(reinterpret_cast<u8*>(chunk) - m_memberLists.GetMemory());
  m_memberLists.Remove(offset, sizeof(ZMemberChunk));
  Statistics(ListBuffer, offset, sizeof(ZMemberChunk), false);
}

u32 GeomBuffer::GetFreeMemberChunks() const {
  u32 chunks = 0;
  const RANGEALLOC& free = m_memberLists.GetFree();
  // Each free piece is rounded down on its own, since a chunk needs one unbroken range: two pieces
  // of half a chunk each count as none.
  for (int i = 0; i < free.GetPieceCount(); ++i)
    chunks += u32(free.GetPiece(i).length / sizeof(ZMemberChunk));
  return chunks;
}

void GeomBuffer::ListFree(ZMemberChunk* list) {
  while (list && IsInMemberListRegion(list)) {
    // The link lies inside the chunk, so it is read before the chunk goes back to the region.
    ZMemberChunk* next = list->Next();
    FreeChunk(list);
    list = next;
  }
}

// Adding -----------------------------------------------------------------------------------------

ZMemberChunk* GeomBuffer::ListAdd(ZMemberChunk* list, ZBaseGeom* node) {
  u32 kind = KindOfNode(node);
  if (ExtendRun(list, node, kind)) return list;
  return AppendPair(list, uword(node), uword(node), kind);
}

bool GeomBuffer::ExtendRun(ZMemberChunk* list, ZBaseGeom* node, u32 kind) {
  uword at = uword(node);
  for (ZMemberChunk* chunk = list; chunk; chunk = chunk->Next()) {
    if (!chunk->pairCounts[kind]) continue;
    for (int i = chunk->FirstPairWord(); i + 1 < chunk->wordsUsed; i += 2) {
      if (ZMemberChunk::KindOf(chunk->words[i]) != kind) continue;
      uword first = Address(chunk->words[i]), last = Address(chunk->words[i + 1]);
      // The first node's parent stands for the whole run, so the new node's parent must already be
      // set when it is added.
      if (ZMemberChunk::NodeOf(first)->GetParent() != node->GetParent()) continue;
      // With a run over slots 5 to 7, a node in slot 4 makes it 4 to 7. Runs are not merged:
      // adding slot 4 between runs 1 to 3 and 5 to 7 extends whichever is found first, and both
      // pairs stay.
      if (at + Stride == first) {
        chunk->words[i] = PairWord(at, kind);
        return true;
      }
      if (at == last + Stride) {
        chunk->words[i + 1] = PairWord(at, kind);
        return true;
      }
    }
  }
  return false;
}

ZMemberChunk* GeomBuffer::AppendPair(ZMemberChunk* list, uword first, uword last, u32 kind) {
  ZMemberChunk* chunk = list;
  while (chunk && chunk->FreeWords() < 2) chunk = chunk->Next();
  if (!chunk) {
    if (!(chunk = NewChunk())) return list;
    // The new chunk goes in front; the old chain hangs behind it.
    if (list) {
      // The link takes word 0 and pairs follow from word 1, so a linked chunk has an odd word
      // count and an unlinked one an even count.
      chunk->words[0] = uword(list);
      chunk->wordsUsed = 1;
    }
    list = chunk;
  }
  chunk->words[chunk->wordsUsed++] = PairWord(first, kind);
  chunk->words[chunk->wordsUsed++] = PairWord(last, kind);
  ++chunk->pairCounts[kind];
  return list;
}

// Removing ---------------------------------------------------------------------------------------

ZMemberChunk* GeomBuffer::ListRemove(ZMemberChunk* list, ZBaseGeom* node) {
  // The kind comes from the node's present type id, so it must match the one the node was added
  // under or its run is passed over.
  u32 kind = KindOfNode(node);
  uword at = uword(node);
  ZMemberChunk* prev = nullptr;
  for (ZMemberChunk* chunk = list; chunk; prev = chunk, chunk = chunk->Next()) {
    if (!chunk->pairCounts[kind]) continue;
    for (int i = chunk->FirstPairWord(); i + 1 < chunk->wordsUsed; i += 2) {
      if (ZMemberChunk::KindOf(chunk->words[i]) != kind) continue;
      uword first = Address(chunk->words[i]), last = Address(chunk->words[i + 1]);
      if (at < first || at > last) continue;
      if (first == last) return DropPair(list, prev, chunk, i, kind);
      if (at == first) {
        chunk->words[i] = PairWord(first + Stride, kind);
      } else if (at == last) {
        chunk->words[i + 1] = PairWord(last - Stride, kind);
      } else {
        // The run splits around the node.
        chunk->words[i + 1] = PairWord(at - Stride, kind);
        // Removing slot 6 from a run 4 to 9 leaves 4 to 5 here and appends 7 to 9. That can put a
        // new chunk in front, so the caller must keep the returned list.
        return AppendPair(list, at + Stride, last, kind);
      }
      return list;
    }
  }
  SysCom->SetSource(ZSRC)->Printf("WARNING: Trying to detach geom from group when geom is not in group list");
  Z_FAIL("the node is in the group's list");
  return list;
}

ZMemberChunk* GeomBuffer::DropPair(ZMemberChunk* list, ZMemberChunk* prev, ZMemberChunk* chunk, int word,
                                   u32 kind) {
  // With 7 words used and the pair at word 3, words 5 and 6 move down to 3 and 4, leaving 5 used.
  memmove(&chunk->words[word], &chunk->words[word + 2], size_t(chunk->wordsUsed - word - 2) * sizeof(uword));
  chunk->wordsUsed = u8(chunk->wordsUsed - 2);
  --chunk->pairCounts[kind];
  if (chunk->wordsUsed > chunk->FirstPairWord()) return list;
  // An empty chunk leaves the chain.
  ZMemberChunk* next = chunk->Next();
  if (!prev) {
    list = next;
  } else if (next) {
    prev->words[0] = uword(next);
  } else {
    // The chunk in front loses its successor: its pairs move down over the link word.
    memmove(&prev->words[0], &prev->words[1], size_t(prev->wordsUsed - 1) * sizeof(uword));
    // Without its link the chunk's pairs start at word 0 again, and the word count is even.
    --prev->wordsUsed;
  }
  FreeChunk(chunk);
  return list;
}

bool GeomBuffer::ListContains(const ZMemberChunk* list, const ZBaseGeom* node) {
  uword at = uword(node);
  // The callback answers false at the run that holds the node, which ends the walk, hence the
  // negation. Both ends of a run are inclusive.
  return !ForEachMemberRun(
      list, [at](ZBaseGeom* first, ZBaseGeom* last, u32) { return at < uword(first) || at > uword(last); });
}
