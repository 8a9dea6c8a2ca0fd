// Light-list stores for the suites that need one, and what a list holds, by name.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zmalloc.h"

// A store with an empty static area: every list is a run-time list, of heads lists and chunks
// chunks between them.
inline ListUser* MakeRuntimeListStore(u32 heads, u32 chunks) {
  u32 words[4] = {ListUser::HeaderWords, chunks * ListUser::ChunkWords, heads * ListUser::HeadWords, 0};
  u32 size = (words[0] + words[1] + words[2]) * 4;
  auto* block = static_cast<u8*>(EngineAlloc(size));
  memset(block, 0, size);
  memcpy(block, words, sizeof words);
  return new ListUser(block, size);
}

// The names of the nodes of the node's list, in the store's order.
inline std::vector<std::string> LightListNames(ListUser* lists, const ZBaseGeom* node) {
  int count = 0;
  ZBaseGeom** nodes = lists->GetList(&count, node->GetLightListHandle());
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(nodes[i]->GetName());
  return names;
}
