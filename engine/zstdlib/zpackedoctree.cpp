/*
 * Answers box, point and segment queries from an octree packed into a byte block. Init has the
 * block checked by Fault and Validate, then decodes the items into an array of its own; nodes stay
 * in the block and are decoded at each visit, so the block must outlive the tree's use. Searches
 * descend from the root, work out each child's cell from its parent's, and hand matching items to
 * the query's callback. The walks check no index themselves and rely on Validate having done so.
 */
#include "engine/zstdlib/zpackedoctree.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Strict on both sides, so boxes that only touch do not overlap: 10..20 against 20..30 fails at 20
// < 20.
bool Overlaps(const s32 query[6], const u16 box[6]) {
  for (int a = 0; a < 3; ++a)
    if (!(query[a] < box[a + 3] && box[a] < query[a + 3])) return false;
  return true;
}

}  // namespace

ZPackedOctree::~ZPackedOctree() { Release(); }

void ZPackedOctree::Release() {
  EngineFree(m_items);
  m_items = nullptr;
  m_block = nullptr;
  m_nodeCount = m_itemCount = 0;
}

ZPackedOctree::Node ZPackedOctree::ReadNode(u32 index) const {
  const u8* at = m_block + HeaderSize + NodeSize * index;
  return {LoadLE16(at), LoadLE16(at + 2), LoadLE16(at + 4)};
}

const char* ZPackedOctree::Fault(const void* block, u32 size) {
  const u8* bytes = static_cast<const u8*>(block);
  // The first word is the offset of the items; the nodes fill the space between the header and it.
  // A null or short block yields 0, which the next test refuses.
  const u32 itemOffset = bytes && size >= HeaderSize + NodeSize ? LoadLE32(bytes) : 0;
  if (itemOffset < HeaderSize + NodeSize || itemOffset > size) return "has no room for its nodes";
  ZPackedOctree tree;
  // The temporary tree needs only the block pointer, because Validate takes the counts as
  // arguments and reads nothing but nodes.
  tree.m_block = bytes;
  return tree.Validate(NodeCount(itemOffset), (size - itemOffset) / ItemSize) ? nullptr : "is damaged";
}

bool ZPackedOctree::Init(const void* block, u32 size) {
  // Releasing first means a refused block leaves an empty tree, whose queries return false, and
  // not the previous contents.
  Release();
  if (const char* fault = Fault(block, size)) {
    ZLOG("ERROR: ZPackedOctree::Init: octree block of %u bytes %s", size, fault);
    return false;
  }
  const u8* bytes = static_cast<const u8*>(block);
  const u32 itemOffset = LoadLE32(bytes);
  const u32 itemCount = (size - itemOffset) / ItemSize;
  m_block = bytes;
  m_nodeCount = NodeCount(itemOffset);
  m_itemCount = itemCount;
  m_origin.Set(LoadLEFloat(bytes + 4), LoadLEFloat(bytes + 8), LoadLEFloat(bytes + 12));
  m_scale = LoadLEFloat(bytes + 16);
  if (itemCount) m_items = static_cast<ZTreeItem*>(EngineAlloc(sizeof(ZTreeItem) * itemCount));
  for (u32 i = 0; i < itemCount; ++i) {
    const u8* at = bytes + itemOffset + ItemSize * i;
    // Decoding into a separate array lets ForEach rewrite the words while the caller's block stays
    // unchanged.
    m_items[i].word = LoadLE32(at);
    for (int k = 0; k < 6; ++k) m_items[i].box[k] = LoadLE16(at + 4 + 2 * k);
  }
  return true;
}

// Walks the tree from the root: every child index and item run must lie inside the block, every
// node must be reached once, a node has at most eight children, and no item belongs to two nodes.
bool ZPackedOctree::Validate(u32 nodeCount, u32 itemCount) const {
  std::vector<u8> reached(nodeCount), claimed(itemCount);
  std::vector<std::pair<u32, int>> pending{{0, 0}};
  reached[0] = 1;
  while (!pending.empty()) {
    auto [index, depth] = pending.back();
    pending.pop_back();
    Node node = ReadNode(index);
    u32 first = node.firstItem, count = u32(node.ItemCount());
    if (first + count > itemCount) return false;
    for (u32 i = first; i < first + count; ++i)
      if (claimed[i]++) return false;
    // Index 0 can mean "no children" because node 0 is the root, which is never a child.
    if (!node.firstChild) continue;
    // This limit also bounds how deep the recursive walks can go.
    if (depth >= MaxDepth) return false;
    for (u32 child = node.firstChild, n = 0;; ++child, ++n) {
      // The range test must come first, as it guards the lookup in reached. The limit on n
      // protects the fixed arrays that ChildIndices fills, and the reached test refuses cycles and
      // shared children.
      if (child >= nodeCount || n >= MaxChildren || reached[child]) return false;
      reached[child] = 1;
      pending.push_back({child, depth + 1});
      if (ReadNode(child).Last()) break;
    }
  }
  return true;
}

int ZPackedOctree::ChildIndices(u32 node, u32 out[MaxChildren]) const {
  u32 child = ReadNode(node).firstChild;
  if (!child) return 0;
  int count = 0;
  // Siblings lie side by side and the run's length is not stored; the node marked last ends it. A
  // nonzero first child means there is at least one, hence the test at the end.
  do out[count++] = child;
  while (!ReadNode(child++).Last());
  return count;
}

int ZPackedOctree::Children(const Cell& parent, Cell out[MaxChildren]) const {
  u32 indices[MaxChildren];
  int count = ChildIndices(parent.node, indices);
  // Child regions are loose: they reach a full child size either side of the centre, twice the
  // plain octant, so siblings overlap. A parent centred at 32768 with size 65536 has children of
  // size 32768 centred at 16384 or 49152, and the lower one covers -16384..49152. Bit a of the
  // octant picks the upper half on axis a, so octant 5 is upper on axes 0 and 2.
  s32 quarter = parent.size / 4;
  for (int i = 0; i < count; ++i) {
    int octant = ReadNode(indices[i]).Octant();
    out[i].node = indices[i];
    out[i].size = parent.size / 2;
    for (int a = 0; a < 3; ++a)
      out[i].centre[a] = parent.centre[a] + ((octant >> a) & 1 ? quarter : -quarter);
  }
  return count;
}

void ZPackedOctree::ForEach(uword (*function)(uword word)) {
  if (m_block) ForEachIn(0, function);
}

void ZPackedOctree::ForEachIn(u32 index, uword (*function)(uword word)) {
  Node node = ReadNode(index);
  for (int i = 0; i < node.ItemCount(); ++i) {
    ZTreeItem& item = m_items[node.firstItem + i];
    // The function's result replaces the word, so later queries hand out items with the new value.
    item.word = function(item.word);
  }
  u32 children[MaxChildren];
  for (int i = 0, n = ChildIndices(index, children); i < n; ++i) ForEachIn(children[i], function);
}

// Reports items without testing their boxes. SearchBox comes here once the query covers a child's
// whole region, which relies on the items below lying within that region.
bool ZPackedOctree::ReportSubtree(u32 index, ZTreeQuery* query) {
  bool hit = false;
  Node node = ReadNode(index);
  for (int i = 0; i < node.ItemCount(); ++i) hit |= query->callback(&m_items[node.firstItem + i], query);
  u32 children[MaxChildren];
  for (int i = 0, n = ChildIndices(index, children); i < n; ++i) hit |= ReportSubtree(children[i], query);
  return hit;
}

bool ZPackedOctree::QueryBox(ZTreeQuery* query) {
  return m_block && query->callback && SearchBox(Root(), query);
}

bool ZPackedOctree::SearchBox(const Cell& cell, ZTreeQuery* query) {
  bool hit = false;
  Node node = ReadNode(cell.node);
  for (int i = 0; i < node.ItemCount(); ++i) {
    ZTreeItem& item = m_items[node.firstItem + i];
    if (Overlaps(query->box, item.box)) hit |= query->callback(&item, query);
  }
  Cell children[MaxChildren];
  const s32* q = query->box;
  for (int i = 0, n = Children(cell, children); i < n; ++i) {
    const Cell& child = children[i];
    bool meets = true, inside = true;
    for (int a = 0; a < 3; ++a) {
      s32 lo = child.centre[a] - child.size, hi = child.centre[a] + child.size;
      // Partly covered children go on with item tests. A query of 0..65535 meets a region of
      // -16384..49152 but does not contain it, since 0 <= -16384 fails.
      meets = meets && q[a] < hi && lo < q[a + 3];
      inside = inside && q[a] <= lo && hi <= q[a + 3];
    }
    if (!meets) continue;
    // Hits are collected with |=, which does not short-circuit, so a hit never ends the walk.
    hit |= inside ? ReportSubtree(child.node, query) : SearchBox(child, query);
  }
  return hit;
}

bool ZPackedOctree::QueryPoint(ZTreeQuery* query, const ZVec3& point) {
  if (!m_block || !query->callback) return false;
  s32 p[3];
  TreeFixedTrunc(p, TreeFixedPoint(point, m_origin, m_scale));
  return SearchPoint(Root(), p, query);
}

bool ZPackedOctree::SearchPoint(const Cell& cell, const s32 point[3], ZTreeQuery* query) {
  bool hit = false;
  Node node = ReadNode(cell.node);
  for (int i = 0; i < node.ItemCount(); ++i) {
    ZTreeItem& item = m_items[node.firstItem + i];
    bool contains = true;
    // Both ends count here, unlike in Overlaps: a point at 20 lies in an item spanning 10..20.
    for (int a = 0; a < 3; ++a) contains = contains && item.box[a] <= point[a] && point[a] <= item.box[a + 3];
    if (contains) hit |= query->callback(&item, query);
  }
  Cell children[MaxChildren];
  for (int i = 0, n = Children(cell, children); i < n; ++i) {
    const Cell& child = children[i];
    bool contains = true;
    for (int a = 0; a < 3; ++a)
      contains =
          contains && child.centre[a] - child.size <= point[a] && point[a] < child.centre[a] + child.size;
    if (contains) hit |= SearchPoint(child, point, query);
  }
  return hit;
}

bool ZPackedOctree::QuerySegment(ZTreeQuery* query, const ZVec3& from, const ZVec3& to) {
  if (!m_block || !query->callback) return false;
  // Both ends are converted once into the space of the stored boxes, so the search compares
  // against them directly.
  query->SetSegment(TreeFixedPoint(from, m_origin, m_scale), TreeFixedPoint(to, m_origin, m_scale));
  return SearchSegment(Root(), query);
}

bool ZPackedOctree::SearchSegment(const Cell& cell, ZTreeQuery* query) {
  bool hit = false;
  Node node = ReadNode(cell.node);
  for (int i = 0; i < node.ItemCount(); ++i) {
    ZTreeItem& item = m_items[node.firstItem + i];
    const u16* b = item.box;
    float t;
    if (RayBoxIntersect(b[0], b[1], b[2], b[3], b[4], b[5], query->start.x, query->start.y, query->start.z,
                        query->delta.x, query->delta.y, query->delta.z, t) &&
        t < query->nearest.fraction)
      hit |= query->callback(&item, query);
  }
  // The children the segment enters, nearest first; once one lies beyond the best hit, so do the
  // rest.
  struct Entry {
    float fraction;
    Cell cell;
  };
  // The standard heap keeps its greatest element in front; the reversed comparison puts the
  // smallest fraction there.
  auto farther = [](const Entry& a, const Entry& b) { return a.fraction > b.fraction; };
  Entry heap[MaxChildren];
  int size = 0;
  Cell children[MaxChildren];
  for (int i = 0, n = Children(cell, children); i < n; ++i) {
    float entry;
    if (!query->EntersRegion(children[i].centre, children[i].size, true, entry)) continue;
    heap[size++] = {entry, children[i]};
    std::push_heap(heap, heap + size, farther);
  }
  while (size > 0) {
    std::pop_heap(heap, heap + size, farther);
    // The reference stays valid through the recursion, since each call has its own heap and
    // nothing is pushed in this loop.
    const Entry& next = heap[--size];
    // The fraction is read afresh after each subtree. With children entered at 0.2, 0.5 and 0.7, a
    // callback that sets it to 0.4 in the first ends the loop at 0.5.
    if (!(next.fraction < query->nearest.fraction)) break;
    hit |= SearchSegment(next.cell, query);
  }
  return hit;
}
