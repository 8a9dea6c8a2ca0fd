/*
 * Allocates, frees and walks a path record. Create zeroes the record and four arrays indexed alike
 * by vertex, and Release gives all five blocks back. FindSegment steps the shared cursor from
 * where the last query left it, so a steady walk costs few steps, and PointAt interpolates within
 * the segment it answers.
 */
#include "engine/pathfinder/zpfpath.h"

#include <algorithm>
#include <cstring>

#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Segments shorter than this count as walked at once.
constexpr float TooSmall = 1.0f / 8192.0f;

// A zeroed block of the engine allocator; at least one byte, so an empty path has arrays too.
void* ZeroedBlock(size_t bytes) {
  void* block = EngineAlloc(bytes ? bytes : 1);
  if (block) memset(block, 0, bytes ? bytes : 1);
  return block;
}

}  // namespace

ZPfPath* ZPfPath::Create(s32 count) {
  if (count < 0) return nullptr;
  auto* path = static_cast<ZPfPath*>(ZeroedBlock(sizeof(ZPfPath)));
  if (!path) return nullptr;
  path->count = count;
  path->vertices = static_cast<ZPfPathVertex*>(ZeroedBlock(sizeof(ZPfPathVertex) * size_t(count)));
  path->doorNumbers = static_cast<s32*>(ZeroedBlock(sizeof(s32) * size_t(count)));
  path->pathwayTags = static_cast<const ZPfTraversal**>(ZeroedBlock(sizeof(ZPfTraversal*) * size_t(count)));
  path->climbs = static_cast<ZPfTraversal*>(ZeroedBlock(sizeof(ZPfTraversal) * size_t(count)));
  // All four allocations are tried before this one test, so a failure in the middle never leaves a
  // half-built path with the caller.
  if (!path->vertices || !path->doorNumbers || !path->pathwayTags || !path->climbs) {
    Release(path);
    return nullptr;
  }
  return path;
}

void ZPfPath::Release(ZPfPath* path) {
  if (!path) return;
  EngineFree(path->vertices);
  EngineFree(path->doorNumbers);
  EngineFree(path->pathwayTags);
  EngineFree(path->climbs);
  EngineFree(path);
}

// Each vertex has its own slot in an array that is never resized, so the answered pointer stays
// good until Release. A second call for the same vertex overwrites what earlier tags point to.
const ZPfTraversal* ZPfPath::KeepClimb(s32 vertex, const ZPfTraversal& traversal) {
  climbs[vertex] = traversal;
  return &climbs[vertex];
}

s32 ZPfPath::FindSegment(float distance) {
  const s32 last = count - 1;
  // A count of 0 makes last -1; the inner max keeps the clamp's range valid, and neither loop then
  // reads a vertex. With lengths 0, 10, 25 and distance 12, a cursor at 2 steps back to 1, then
  // forward to 2.
  cursor = std::clamp(cursor, s32(0), std::max(last, s32(0)));
  while (cursor > 0 && vertices[cursor].length > distance) --cursor;
  while (cursor < last && vertices[cursor].length <= distance) ++cursor;
  return cursor;
}

ZVec3 ZPfPath::PointAt(float distance) {
  if (distance < 0.0f || count < 2) return vertices[0].position;
  if (distance >= totalLength) return vertices[count - 1].position;
  // Segment i joins vertex i - 1 to i, so index 0 would read before the array.
  const s32 i = std::max(FindSegment(distance), s32(1));
  const ZPfPathVertex& from = vertices[i - 1];
  const ZPfPathVertex& to = vertices[i];
  // With lengths 10 and 25 around a distance of 16, the point lies 6 / 15 = 0.4 along the segment.
  const float span = to.length - from.length;
  // A segment too short to divide by counts as walked.
  if (span <= TooSmall) return to.position;
  return from.position + (to.position - from.position) * ((distance - from.length) / span);
}

ZVec3 ZPfPath::SegmentDirection(s32 vertex) const {
  if (count < 2 || vertex < 1 || vertex >= count) return {0.0f, 0.0f, 1.0f};
  ZVec3 d = vertices[vertex].position - vertices[vertex - 1].position;
  // Height goes before normalizing, so a slope still gives a unit vector and a purely vertical
  // segment falls to the +z answer.
  d.y = 0.0f;
  if (d.NormalizeUnlessZero() == 0.0f) return {0.0f, 0.0f, 1.0f};
  return d;
}
