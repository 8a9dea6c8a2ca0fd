// A room's member list: the nodes that belong to a room, kept as runs of nodes that are neighbours
// in the scene's node pool, so that the objects a scene file laid out together cost one pair.
//
// A list is a chain of chunks taken from the GeomBuffer's member-list region and is held by its
// first chunk; null is the empty list. A chunk counts its pairs per kind, the words it uses (two
// per pair, plus one when it has a successor, whose address is then its first word) and its
// capacity. A pair (first, last) names every node from first to last at the node pool's stride;
// both words carry the members' kind in their low three bits (ListKind: 0 group, 1 standard object
// or shape, 2 light, 3 the rest). The nodes of one pair share their parent and their kind.
//
// Only the GeomBuffer changes lists (ListAdd, ListRemove, ListFree); rooms hold them and readers
// such as the drawing core walk them with ForEachMemberRun.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZBaseGeom;

struct ZMemberChunk {
  static constexpr int Kinds = 8;
  static constexpr int Capacity = 8;
  static constexpr uword KindBits = 7;
  // The size of a chunk in the stored layout the region's capacity is counted in.
  static constexpr u32 StoredBytes = 48;

  u8 pairCounts[Kinds];
  u8 wordsUsed;
  u8 capacity;
  uword words[Capacity];

  bool HasNext() const { return (wordsUsed & 1) != 0; }
  // The next chunk of the chain; null for the last.
  ZMemberChunk* Next() const { return HasNext() ? reinterpret_cast<ZMemberChunk*>(words[0]) : nullptr; }
  // The index of the first word of the first pair.
  int FirstPairWord() const { return HasNext() ? 1 : 0; }
  int FreeWords() const { return capacity - wordsUsed; }
  // The node a pair word names, its kind bits cleared.
  static ZBaseGeom* NodeOf(uword word) { return reinterpret_cast<ZBaseGeom*>(word & ~KindBits); }
  static u32 KindOf(uword word) { return u32(word & KindBits); }
};

// Calls step(first, last, kind) for every run of the list, chunk by chunk and in each chunk in
// order, until step answers false; answers whether the walk reached the end.
template <class Step>
bool ForEachMemberRun(const ZMemberChunk* list, Step step) {
  for (const ZMemberChunk* chunk = list; chunk; chunk = chunk->Next()) {
    for (int i = chunk->FirstPairWord(); i + 1 < chunk->wordsUsed; i += 2) {
      uword first = chunk->words[i], last = chunk->words[i + 1];
      if (!step(ZMemberChunk::NodeOf(first), ZMemberChunk::NodeOf(last), ZMemberChunk::KindOf(first)))
        return false;
    }
  }
  return true;
}
