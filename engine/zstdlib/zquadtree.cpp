/*
 * Files each object in a linked list at one tree node, chosen by the size and centre of its
 * fixed-point box. Inserting descends from the root and creates missing nodes; moving or resizing
 * rewrites the box first, then relinks the object only if its node no longer suits. Queries walk
 * down from the root, working out cell centres on the way because nodes do not store them, and
 * hand the objects they find to the query's callback. Node indices are 16 bits wide, and 0 doubles
 * as "no child".
 */
#include "engine/zstdlib/zquadtree.h"

#include <algorithm>
#include <bit>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Both ends are included, so 10..13 has extent 4 and BoxCentre puts its centre at 12.
s32 Extent(const u16 box[6], int axis) { return s32(box[axis + 3]) - s32(box[axis]) + 1; }

s32 LargestExtent(const u16 box[6]) { return std::max({Extent(box, 0), Extent(box, 1), Extent(box, 2)}); }

void BoxCentre(const u16 box[6], s32 out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = box[a] + Extent(box, a) / 2;
}

// Stores a box whose coordinates lie in 0..0xFFFF, minimum first on every axis.
void StoreBox(u16 box[6], const s32 in[6]) {
  for (int a = 0; a < 3; ++a) {
    box[a] = u16(std::min(in[a], in[a + 3]));
    box[a + 3] = u16(std::max(in[a], in[a + 3]));
  }
}

// The comparisons are strict, so boxes that only share a boundary value do not overlap. QueryBox
// widens its box to make up for this: 10..20 becomes 9..21 and then meets a box that starts at 20.
bool Overlaps(const s32 query[6], const u16 box[6]) {
  for (int a = 0; a < 3; ++a)
    if (!(query[a] < box[a + 3] && box[a] < query[a + 3])) return false;
  return true;
}

bool SegmentMeetsBox(const ZTreeQuery& q, const u16 box[6]) {
  float t;
  return RayBoxIntersect(box[0], box[1], box[2], box[3], box[4], box[5], q.start.x, q.start.y, q.start.z,
                         q.delta.x, q.delta.y, q.delta.z, t);
}

// The child slot below a node at this depth that holds the point: bit 0 the upper x half, bit 1
// the upper z half.
int ChildSlot(int depth, s32 x, s32 z) {
  // Each level tests the next lower bit of the coordinate. For x 0x9000 and z 0x1000, depth 0
  // tests 0x8000 and gives slot 1, then depth 1 tests 0x4000 and gives slot 0.
  s32 bit = 0x8000 >> depth;
  return ((x & bit) ? 1 : 0) | ((z & bit) ? 2 : 0);
}

}  // namespace

ZQuadTree::ZQuadTree(int nodeCount) {
  nodeCount = std::clamp(nodeCount, 1, int(ZItemPool::MaxItems));
  m_pool.InitOwned(sizeof(ZQuadTreeNode), u32(nodeCount), alignof(ZQuadTreeNode));
  int root;
  // The first item allocated serves as both the root and the base of the node array, so it has to
  // be taken before any other node.
  m_nodes = static_cast<ZQuadTreeNode*>(m_pool.AllocIndex(&root));
  *m_nodes = ZQuadTreeNode{};
  m_nodesInUse = 1;
}

ZQuadTree::~ZQuadTree() { m_pool.Release(); }

// The cell chosen is strictly larger than the size. Size 100 has highest bit 6, giving depth 9 and
// a cell of 128; size 64 gives the same. Sizes 0 and 1 go to the deepest level, and a size of
// 65,536 stays at the root.
int ZQuadTree::DepthForSize(s32 size) {
  if (size < 2) return MaxDepth;
  int highest = std::bit_width(u32(size)) - 1;
  return std::max(MaxDepth - highest, 0);
}

void ZQuadTree::ToFixedBox(s32 out[6], const ZVec3& min, const ZVec3& max) const {
  TreeFixedBox(out, min, max, m_origin, m_scale);
}

ZQuadTreeObject* ZQuadTree::Insert(const ZVec3& min, const ZVec3& max, uword word) {
  s32 b[6];
  ToFixedBox(b, min, max);
  return InsertFixed(b[0], b[1], b[2], b[3], b[4], b[5], word);
}

ZQuadTreeObject* ZQuadTree::InsertFixed(s32 minX, s32 minY, s32 minZ, s32 maxX, s32 maxY, s32 maxZ,
                                        uword word) {
  s32 b[6] = {minX, minY, minZ, maxX, maxY, maxZ};
  for (int a = 0; a < 3; ++a)
    if (b[a] > b[a + 3]) std::swap(b[a], b[a + 3]);
  bool outside = false;
  for (s32 v : b) outside = outside || v < 0 || v > MaxFixed;
  if (outside) {
    // Kept in one corner of the space at its size; a box larger than the space loses the excess.
    for (int a = 0; a < 3; ++a) {
      // The size here is maximum minus minimum, so -10..20 gives 30 and becomes 65505..65535. All
      // three axes are moved even if only one was outside.
      s64 size = s64(b[a + 3]) - b[a];
      b[a + 3] = MaxFixed;
      b[a] = s32(std::max<s64>(MaxFixed - size, 0));
    }
  }
  auto* object = static_cast<ZQuadTreeObject*>(EngineAlloc(sizeof(ZQuadTreeObject)));
  *object = ZQuadTreeObject{};
  object->item.word = word;
  StoreBox(object->item.box, b);
  Place(object);
  ++m_objectCount;
  return object;
}

int ZQuadTree::NewChild(int parent, int slot) {
  int index;
  auto* node = static_cast<ZQuadTreeNode*>(m_pool.AllocIndex(&index));
  // Returning 0 for an exhausted pool is unambiguous, since the root is never a child; callers
  // must check for it.
  if (!node) return 0;
  *node = ZQuadTreeNode{};
  node->parent = u16(parent);
  node->depth = u16(m_nodes[parent].depth + 1);
  m_nodes[parent].child[slot] = u16(index);
  ++m_nodesInUse;
  return index;
}

void ZQuadTree::FreeNode(int node) {
  m_pool.FreeIndex(node);
  --m_nodesInUse;
}

void ZQuadTree::LinkObject(ZQuadTreeObject* object, int node) {
  ZQuadTreeObject*& head = m_nodes[node].objects;
  // New objects go to the front. A null prev therefore marks either the head or an unlinked
  // object, which UnlinkObject tells apart by looking at the list head.
  object->prev = nullptr;
  object->next = head;
  if (head) head->prev = object;
  head = object;
  object->node = u16(node);
}

void ZQuadTree::UnlinkObject(ZQuadTreeObject* object) {
  ZQuadTreeObject*& head = m_nodes[object->node].objects;
  // An object that is in no list (unlinked before) is left alone.
  if (!object->prev && head != object) return;
  if (object->prev)
    object->prev->next = object->next;
  else
    head = object->next;
  if (object->next) object->next->prev = object->prev;
  object->next = object->prev = nullptr;
}

void ZQuadTree::Place(ZQuadTreeObject* object) {
  int depth = DepthForSize(LargestExtent(object->item.box));
  s32 centre[3];
  BoxCentre(object->item.box, centre);
  int node = 0;
  while (m_nodes[node].depth < depth) {
    int slot = ChildSlot(m_nodes[node].depth, centre[0], centre[2]);
    int child = m_nodes[node].child[slot];
    if (!child) child = NewChild(node, slot);
    if (!child) {
      if (SysCom)
        SysCom->SetSource(ZSRC)->PrintfOnce(
            "WARNING: Quadtree. Not enough nodes available - object will be placed at non-optimal depth!");
      // The object stays at the deepest node reached. That cell is larger than needed but still
      // contains the centre, so queries find it, only with less culling.
      break;
    }
    node = child;
  }
  LinkObject(object, node);
}

void ZQuadTree::ReleaseEmptyNode(int node) {
  if (node <= 0 || u32(node) >= m_pool.Count()) return;
  const ZQuadTreeNode& n = m_nodes[node];
  if (n.objects || n.child[0] || n.child[1] || n.child[2] || n.child[3] || n.parent == 0) return;
  // Only a node that its parent still holds is given back, so a second call cannot free it twice.
  u16* slot = std::find(m_nodes[n.parent].child, m_nodes[n.parent].child + 4, u16(node));
  if (slot == m_nodes[n.parent].child + 4) return;
  *slot = 0;
  // The slot was cleared first so that the parent can now count as empty. This node is freed last
  // because n, which refers to it, is still read for the parent's index.
  ReleaseEmptyNode(n.parent);
  FreeNode(node);
}

void ZQuadTree::Reinsert(ZQuadTreeObject* object) {
  // Saved because Place overwrites it. The old node is released before placing so that its pool
  // entry can be reused at once.
  int old = object->node;
  UnlinkObject(object);
  ReleaseEmptyNode(old);
  Place(object);
}

void ZQuadTree::Relink(ZQuadTreeObject* object, const s32 oldCentre[3]) {
  int node = object->node;
  s32 cell = CellSize(node);
  s32 centre[3];
  BoxCentre(object->item.box, centre);
  auto sameCell = [&](s32 size) {
    // Cell sizes are powers of two, so the mask strips the offset within a cell. With a cell of
    // 128, centres 100 and 130 fall into different cells but share the 256-unit parent cell, which
    // makes the move a sibling move.
    s32 mask = ~(size - 1);
    return (centre[0] & mask) == (oldCentre[0] & mask) && (centre[2] & mask) == (oldCentre[2] & mask);
  };
  // At the root this always holds, so the code below can rely on the node having a parent.
  if (sameCell(cell)) return;
  if (!sameCell(cell * 2)) {
    Reinsert(object);
    return;
  }
  // Into a sibling under the same parent.
  int parent = m_nodes[node].parent;
  UnlinkObject(object);
  const ZQuadTreeNode& n = m_nodes[node];
  // Only this node is given up, not its parent, which is about to receive the object again.
  // Freeing it before NewChild lets a full pool still supply the sibling. Direct children of the
  // root are kept, as in ReleaseEmptyNode.
  if (!n.objects && !n.child[0] && !n.child[1] && !n.child[2] && !n.child[3] && parent != 0) {
    std::replace(m_nodes[parent].child, m_nodes[parent].child + 4, u16(node), u16(0));
    FreeNode(node);
  }
  int slot = ChildSlot(m_nodes[parent].depth, centre[0], centre[2]);
  int target = m_nodes[parent].child[slot];
  if (!target) target = NewChild(parent, slot);
  // Without a free node the parent takes the object; its larger cell contains the new centre as
  // well.
  LinkObject(object, target ? target : parent);
}

void ZQuadTree::MoveObject(ZQuadTreeObject* object, const ZVec3& centre) {
  s32 c[3];
  TreeFixedTrunc(c, TreeFixedPoint(centre, m_origin, m_scale));
  MoveObjectFixed(object, c[0] + 1, c[1] + 1, c[2] + 1);
}

void ZQuadTree::MoveObjectFixed(ZQuadTreeObject* object, s32 x, s32 y, s32 z) {
  u16* box = object->item.box;
  s32 oldCentre[3];
  // Relink compares the old and new centres, so the old one must be taken before the box is
  // overwritten.
  BoxCentre(box, oldCentre);
  const s32 centre[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    s32 extent = Extent(box, a);
    s32 half = extent / 2;
    // Limits the centre so that the box fits into the space at full size. For extent 4, half is 2
    // and the centre stays within 2..65534, giving boxes from 0..3 to 65532..65535.
    s32 c = std::clamp(centre[a], half, MaxFixed - (extent - 1) + half);
    box[a] = u16(c - half);
    box[a + 3] = u16(c - half + extent - 1);
  }
  Relink(object, oldCentre);
}

void ZQuadTree::SetObjectBox(ZQuadTreeObject* object, const ZVec3& min, const ZVec3& max) {
  s32 b[6];
  ToFixedBox(b, min, max);
  SetObjectBoxFixed(object, b[0], b[1], b[2], b[3], b[4], b[5]);
}

void ZQuadTree::SetObjectBoxFixed(ZQuadTreeObject* object, s32 minX, s32 minY, s32 minZ, s32 maxX, s32 maxY,
                                  s32 maxZ) {
  s32 oldCentre[3];
  BoxCentre(object->item.box, oldCentre);
  s32 b[6] = {minX, minY, minZ, maxX, maxY, maxZ};
  // Coordinates outside the space are cut off here, so the box can shrink, whereas InsertFixed
  // shifts it.
  for (s32& v : b) v = std::clamp(v, 0, MaxFixed);
  StoreBox(object->item.box, b);
  s32 size = LargestExtent(object->item.box);
  s32 cell = CellSize(object->node);
  // A cell of 128 keeps sizes 64 to 128. At exactly 128 DepthForSize would pick the next larger
  // cell, but the box still reaches at most half a cell out, so the node can stay.
  if (size <= cell && size >= cell / 2)
    Relink(object, oldCentre);
  else
    Reinsert(object);
}

bool ZQuadTree::ReportSubtree(int node, ZTreeQuery* query) {
  bool hit = false;
  for (ZQuadTreeObject *object = m_nodes[node].objects, *next; object; object = next) {
    // Read before the callback, which may unlink the object and thereby clear its next pointer.
    next = object->next;
    hit |= query->callback(&object->item, query);
  }
  for (u16 child : m_nodes[node].child)
    if (child) hit |= ReportSubtree(child, query);
  // Callback results are only combined: a true result does not end the walk.
  return hit;
}

bool ZQuadTree::ForEach(ZTreeQuery* query) { return query->callback && ReportSubtree(0, query); }

bool ZQuadTree::QueryBox(ZTreeQuery* query, const ZVec3& min, const ZVec3& max) {
  // Widened by one unit below the truncated minimum and two above the truncated maximum.
  ToFixedBox(query->box, min, max);
  for (int a = 0; a < 3; ++a) {
    query->box[a] -= 1;
    query->box[a + 3] += 1;
  }
  return query->callback && SearchBox(0, 0x8000, 0x8000, query);
}

bool ZQuadTree::SearchBox(int node, s32 cx, s32 cz, ZTreeQuery* query) {
  bool hit = false;
  for (ZQuadTreeObject *object = m_nodes[node].objects, *next; object; object = next) {
    next = object->next;
    if (Overlaps(query->box, object->item.box)) hit |= query->callback(&object->item, query);
  }
  const s32* q = query->box;
  // This is the child's cell size. Child centres lie half of it from the parent's centre, and
  // centre plus or minus the full size is the loose region: below the root, child 0 has centre
  // 0x4000 and covers -0x4000..0xC000.
  s32 cell = CellSize(node) / 2;
  for (int i = 0; i < 4; ++i) {
    int child = m_nodes[node].child[i];
    if (!child) continue;
    s32 x = cx + ((i & 1) ? cell / 2 : -cell / 2);
    s32 z = cz + ((i & 2) ? cell / 2 : -cell / 2);
    if (!(q[0] < x + cell && x - cell < q[3] && q[2] < z + cell && z - cell < q[5])) continue;
    if (q[0] <= x - cell && x + cell <= q[3] && q[2] <= z - cell && z + cell <= q[5])
      hit |= ReportSubtree(child, query);
    else
      hit |= SearchBox(child, x, z, query);
  }
  return hit;
}

bool ZQuadTree::QuerySegment(ZTreeQuery* query, const ZVec3& from, const ZVec3& to) {
  query->SetSegment(TreeFixedPoint(from, m_origin, m_scale), TreeFixedPoint(to, m_origin, m_scale));
  return query->callback && SearchSegment(0, 0x8000, 0x8000, query);
}

bool ZQuadTree::SearchSegment(int node, s32 cx, s32 cz, ZTreeQuery* query) {
  bool hit = false;
  for (ZQuadTreeObject *object = m_nodes[node].objects, *next; object; object = next) {
    next = object->next;
    if (SegmentMeetsBox(*query, object->item.box)) hit |= query->callback(&object->item, query);
  }
  s32 cell = CellSize(node) / 2;
  for (int i = 0; i < 4; ++i) {
    int child = m_nodes[node].child[i];
    if (!child) continue;
    const s32 centre[3] = {cx + ((i & 1) ? cell / 2 : -cell / 2), 0, cz + ((i & 2) ? cell / 2 : -cell / 2)};
    float entry;
    // The entry value is not used for ordering: children are visited in slot order, so hits do not
    // arrive sorted by distance.
    if (query->EntersRegion(centre, cell, false, entry))
      hit |= SearchSegment(child, centre[0], centre[2], query);
  }
  return hit;
}
