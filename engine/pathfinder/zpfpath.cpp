#include "engine/pathfinder/zpfpath.h"

#include <cstring>

#include "engine/zstdlib/zmalloc.h"

namespace {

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
  if (!path->vertices || !path->doorNumbers || !path->pathwayTags) {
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
  EngineFree(path);
}
