/*
 * Converts world boxes and segments to the fixed units of the spatial trees and supplies two
 * ready-made query callbacks. A caller fills in a query's box or segment, and the tree hands each
 * item it finds to the callback, which casts the query back to its own type and stores the item's
 * word or node. Node queries share one file-wide set of links, so SetLinks has to run before they
 * can collect.
 */
#include "engine/zstdlib/ztreequery.h"

#include "engine/zstdlib/reftab.h"

namespace {

ZTreeNodeLinks g_nodeLinks;

}  // namespace

s32 TreeFixedTrunc(float fixed) {
  // The limits are tested before the cast, because converting a NaN or a float beyond the s32
  // range is undefined.
  constexpr float Limit = 1073741824.0f;
  if (!(fixed == fixed)) return 0;
  if (fixed < -Limit) return -0x40000000;
  if (fixed > Limit) return 0x40000000;
  return s32(fixed);
}

void ZTreeQuery::SetSegment(const ZVec3& from, const ZVec3& to) {
  start = from;
  end = to;
  delta = to - from;
  for (int a = 0; a < 3; ++a) invDelta[a] = delta[a] == 0.0f ? 0.0f : 1.0f / delta[a];
}

bool ZTreeQuery::EntersRegion(const s32 centre[3], s32 half, bool withY, float& entry) const {
  float lo[3], hi[3];
  bool inside = true;
  for (int a = 0; a < 3; ++a) {
    lo[a] = float(centre[a] - half);
    hi[a] = float(centre[a] + half);
    if (a != 1 || withY) inside = inside && lo[a] <= start[a] && start[a] <= hi[a];
  }
  if (inside) {
    entry = 0.0f;
    return true;
  }
  // The entry into the region is the latest entry into its slabs; an axis along which the segment
  // does not move either holds it throughout or never does.
  float t = -1.0f;
  int latest = -1;
  for (int a = 0; a < 3; ++a) {
    if (a == 1 && !withY) continue;
    if (delta[a] == 0.0f) {
      if (start[a] < lo[a] || start[a] > hi[a]) return false;
      continue;
    }
    // The face met first is lo when moving up the axis and hi when moving down: from 0 with delta
    // 10 and lo 5, ta is 0.5.
    float ta = ((delta[a] < 0.0f ? hi[a] : lo[a]) - start[a]) * invDelta[a];
    if (latest < 0 || ta > t) {
      t = ta;
      latest = a;
    }
  }
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  for (int a = 0; a < 3; ++a) {
    // The latest axis lies on its own face at t, where rounding could put it just outside, so only
    // the other axes are tested.
    if (a == latest || (a == 1 && !withY)) continue;
    float p = start[a] + t * delta[a];
    if (p < lo[a] || p > hi[a]) return false;
  }
  entry = t;
  return true;
}

ZTreeRefTabQuery::ZTreeRefTabQuery(REFTAB* target) : table(target) { callback = AddWord; }

bool ZTreeRefTabQuery::AddWord(ZTreeItem* item, ZTreeQuery* query) {
  static_cast<ZTreeRefTabQuery*>(query)->table->Add(item->word);
  return true;
}

ZTreeNodeQuery::ZTreeNodeQuery(ZBaseGeom** array, int arrayCapacity, u32 flagMask)
    : nodes(array), capacity(arrayCapacity), mask(flagMask) {
  callback = CollectNode;
}

void ZTreeNodeQuery::SetLinks(const ZTreeNodeLinks& links) { g_nodeLinks = links; }

bool ZTreeNodeQuery::CollectNode(ZTreeItem* item, ZTreeQuery* query) {
  auto* self = static_cast<ZTreeNodeQuery*>(query);
  if (!g_nodeLinks.nodeFromRef || !g_nodeLinks.nodeFlags) return false;
  ZBaseGeom* node = g_nodeLinks.nodeFromRef(item->word);
  if (!node) return false;
  u32 flags = g_nodeLinks.nodeFlags(node);
  if ((flags & (NodeInactive | NodeHidden)) || !(flags & self->mask)) return false;
  // Answering false here keeps a dropped node from counting as a find.
  if (self->count >= self->capacity) return false;
  self->nodes[self->count++] = node;
  return true;
}

void TreeFixedBox(s32 out[6], const ZVec3& min, const ZVec3& max, const ZVec3& origin, float scale) {
  TreeFixedTrunc(out, TreeFixedPoint(min, origin, scale));
  TreeFixedTrunc(out + 3, TreeFixedPoint(max, origin, scale));
  // Truncation alone would cut the box short: a maximum of 12.3 becomes 12, then 13.
  for (int a = 3; a < 6; ++a) out[a] += 1;
}
