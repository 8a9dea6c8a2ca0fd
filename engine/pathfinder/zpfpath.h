// A path handed out by the pathfinder: its vertices with their cumulative lengths, and per vertex the
// door crossed there and the pathway traversal of a climb. The record and its arrays come from the
// engine allocator; whoever receives a path owns it and gives it back with Release. A climb's tags
// point into the path's own copies of its traversals, so they stay valid for as long as the path
// lives, whatever searches run after it and whether or not the pathfinder is still there. Paths live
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
  ZPfTraversal* climbs;              // the path's copies of its climbs' traversals (KeepClimb)

  // A path of count vertices, every field zero; null when count is negative or the memory cannot be
  // had.
  static ZPfPath* Create(s32 count);
  // Frees the path and its arrays; null is nothing.
  static void Release(ZPfPath* path);

  // Copies the traversal into the path's own store at the vertex (below count) and answers the copy,
  // which the climb's vertices take as their tag.
  const ZPfTraversal* KeepClimb(s32 vertex, const ZPfTraversal& traversal);

  // Walking along the path (a path of at least one vertex). Moves the cursor to the first vertex
  // whose length lies beyond the distance (the last vertex at most) and answers it.
  s32 FindSegment(float distance);
  // The point at the distance along the path: the first vertex before it, the last one at or past
  // the total length. Moves the cursor.
  ZVec3 PointAt(float distance);
  // The horizontal unit direction of the segment that ends at the vertex (1..count-1); (0, 0, 1) for
  // a path of one vertex or a segment without horizontal extent.
  ZVec3 SegmentDirection(s32 vertex) const;
};
