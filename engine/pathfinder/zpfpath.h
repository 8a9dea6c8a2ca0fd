// A path handed out by the pathfinder: its vertices with their cumulative lengths, and per vertex the
// door crossed there and the pathway traversal of a climb. The record and its three arrays come from
// the engine allocator; whoever receives a path owns it and gives it back with Release. Paths live
// in memory only and are never saved.
#pragma once

#include "engine/zstdlib/zvec3.h"

struct ZPfTraversal;

struct ZPfPathVertex {
  float length;  // cumulative, from the first vertex
  ZVec3 position;
};

struct ZPfPath {
  s32 cursor;         // the receiver's current segment
  float totalLength;  // the last vertex's cumulative length
  s32 count;
  ZPfPathVertex* vertices;
  s32* doorNumbers;                  // 1-based door record, 0 none
  const ZPfTraversal** pathwayTags;  // the traversal of a climb vertex, else null

  // A path of count vertices, every field zero; null when count is negative or the memory cannot be
  // had.
  static ZPfPath* Create(s32 count);
  // Frees the path and its arrays; null is nothing.
  static void Release(ZPfPath* path);
};
