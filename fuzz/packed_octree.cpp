// Arbitrary bytes bound as a packed octree: a block the checks accept must answer box, point and
// segment queries and ForEach without reading past the block, and every item reported must be one
// of the tree's items.
#include <cstring>
#include <vector>

#include "engine/zstdlib/zpackedoctree.h"

namespace {

struct CountingQuery : ZTreeQuery {
  CountingQuery() { callback = Count; }
  static bool Count(ZTreeItem* item, ZTreeQuery* query) {
    auto* self = static_cast<CountingQuery*>(query);
    volatile u16 sink = item->box[5];
    (void)sink;
    // Lowers the best fraction now and then, so that segment searches cut their children short.
    if (item->word & 1) query->nearest.fraction *= 0.5f;
    ++self->reports;
    return (item->word & 2) != 0;
  }
  int reports = 0;
};

uword Twice(uword word) { return word * 2 + 1; }

float FloatAt(const std::vector<u8>& bytes, size_t at) {
  float value = 0.0f;
  if (at + 4 <= bytes.size()) memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  // A copy of exactly the input's size, so that any read past it is caught.
  std::vector<u8> block(data, data + size);
  ZPackedOctree tree;
  if (!tree.Init(block.data(), u32(block.size()))) return 0;

  CountingQuery all;
  for (int a = 0; a < 3; ++a) {
    all.box[a] = -0x10000;
    all.box[a + 3] = 0x20000;
  }
  tree.QueryBox(&all);
  if (all.reports > tree.GetItemCount()) __builtin_trap();

  // Query shapes taken from the input's own float fields.
  ZVec3 from{FloatAt(block, 4), FloatAt(block, 8), FloatAt(block, 12)};
  ZVec3 to{FloatAt(block, size / 2), FloatAt(block, size / 2 + 4), FloatAt(block, size - 4)};
  CountingQuery point, segment, box;
  tree.QueryPoint(&point, from);
  tree.QuerySegment(&segment, from, to);
  tree.QuerySegment(&segment, to, from);
  for (int a = 0; a < 6; ++a) box.box[a] = s32(block[a % size]) << (a * 2);
  tree.QueryBox(&box);
  tree.ForEach(Twice);
  return 0;
}
