// ZPfOctreePacked: cells, components and the queries. The loader is in zpfoctreeloader.cpp.
#include "engine/pathfinder/zpfoctreepacked.h"

#include <algorithm>
#include <cmath>

#include "engine/pathfinder/zpfcellwalker.h"
#include "engine/pathfinder/zpfcursor.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zsyscom.h"

namespace {

// Bounds the loop of WalkStraight. A step moves one cell along cx or cy, so a goal more than 1000
// such moves away (|dx| + |dy| over 1000) answers false even across open floor.
constexpr int MaxWalkSteps = 1000;
// The score a query starts with. FoundLimit lies just below it, so a best score still above
// FoundLimit means that no candidate was taken.
constexpr float NoneFound = 1000000.0f;
constexpr float FoundLimit = 999999.0f;
// A position is looked at this far above the given one (the walker's feet lie below its centre).
constexpr float WalkableRaise = 30.0f;

// Bit `bit` (0..63) of the 64-bit plane that starts at word `word`.
u32 PlaneBit(const std::vector<u32>& words, size_t word, int bit) {
  // A plane is two words: bit 37 is bit 5 of the plane's second word.
  size_t at = word + size_t(bit >> 5);
  return at < words.size() ? (words[at] >> (bit & 31)) & 1 : 0;
}

// The planes' bits of one cell put together, plane k as bit k. Planes past the words read as 0.
u32 PlanesValue(const std::vector<u32>& words, size_t first, int planes, int bit) {
  u32 value = 0;
  // The test covers both words of the last plane, so the loop below cannot run past the array
  // whichever half the bit is in.
  if (first + size_t(2 * planes) <= words.size()) {
    // Every plane inside the words: read without checking each (the search's innermost read).
    const u32* word = words.data() + first + size_t(bit >> 5);
    // word already points into the right half of plane 0, and a stride of 2 keeps to that half.
    // With 3 planes and bit 37 this reads bit 5 of words first + 1, + 3 and + 5; bits 1, 0, 1 give
    // the value 5.
    for (int k = 0; k < planes; ++k) value |= ((word[2 * k] >> (bit & 31)) & 1) << k;
    return value;
  }
  // Near the end of the array, planes that are still inside keep their bits and the rest add 0.
  for (int k = 0; k < planes; ++k) value |= PlaneBit(words, first + size_t(2 * k), bit) << k;
  return value;
}

// The number of planes that can hold the values 0 to value: 3 needs 2, 4 needs 3, and 0 needs
// none.
int BitLength(u32 value) {
  int bits = 0;
  while (value) ++bits, value >>= 1;
  return bits;
}

// Cells of a float count of cells, truncated and kept to what a grid can hold.
int WholeCells(float cells) {
  // Written as a negated comparison so that a NaN also gives 0.
  if (!(cells > 0.0f)) return 0;
  // The clamp comes before the conversion because converting a float too large for int is
  // undefined.
  return cells >= 65536.0f ? 65536 : int(cells);
}

}  // namespace

// Formats ------------------------------------------------------------------------------------------

bool ZPfOctreePacked::PathwayFormatOfMagic(u32 magic, bool* hasFlags, bool* hasPoints) {
  // A format is known by two magics, one the other with its bytes reversed.
  switch (magic) {
    case 0x01923482:
    case 0x82349201:
      *hasFlags = *hasPoints = false;
      return true;
    case 0x01923483:
    case 0x83349201:
      *hasFlags = true;
      *hasPoints = false;
      return true;
    case 0x01923484:
    case 0x84349201:
      *hasFlags = *hasPoints = true;
      return true;
    default:
      // The two outputs are left unset here, so a caller must look at the answer before reading
      // them.
      return false;
  }
}

// Closed wins over everything else. 0x4002 is unusable, while 0x4003 (another low value) and
// 0x0002 (not conditional) are usable.
bool ZPfOctreePacked::IsUsable(u16 flagWord) {
  if (flagWord & PathwayClosed) return false;
  return !((flagWord & PathwayConditional) && (flagWord & 0xFFF) == 2);
}

ZPfOctreePacked::ZPfOctreePacked(bool hasPathwayFlags, bool hasPathwayPoints)
    : m_hasPathwayFlags(hasPathwayFlags), m_hasPathwayPoints(hasPathwayFlags && hasPathwayPoints) {}

ZPfOctreePacked::~ZPfOctreePacked() = default;

// Setting m_levels to 0 is what makes IsLoaded answer false, on which the position queries rely.
// The format flags and the search pool stay, since they belong to the constructor and
// AllocateSearchPool and not to the loaded data.
void ZPfOctreePacked::Clear() {
  m_planes = 0;
  m_blockWords = 0;
  m_nodes.clear();
  m_leaves.clear();
  m_blocks.clear();
  m_connectivity.clear();
  m_links.clear();
  m_pathways.clear();
  m_pathwayFlags.clear();
  m_pathwayPoints.clear();
  m_componentMaps.clear();
  m_records.clear();
  m_linkCounts.clear();
  m_translation.clear();
  m_res[0] = m_res[1] = m_res[2] = 0;
  m_levels = m_coarseLevels = 0;
  m_nodeNeighbours.clear();
  m_leafNeighbours.clear();
  m_leafWalkable.clear();
  m_nodeInfo.clear();
  m_leafInfo.clear();
  m_faceLinks.clear();
  m_faceRanges.clear();
}

// The search pool ----------------------------------------------------------------------------------

void ZPfOctreePacked::AllocateSearchPool(s32 arraySize) {
  // Pool entries are named by 16-bit indices.
  if (arraySize >= 65536) {
    ZLOG("ERROR! Pathfinder3 arraysize must be lower than 65536.");
    arraySize = 65535;
  }
  // A negative size would turn into a huge one in the size_t conversions below.
  if (arraySize < 0) arraySize = 0;
  ZPfSearchNode untouched;
  ResetSearchNode(&untouched);
  m_pool.assign(size_t(arraySize), untouched);
  // Indexed by pool entry, so it must keep the pool's size.
  openSlots.assign(size_t(arraySize), 0);
  poolCounter = 0;
}

u16 ZPfOctreePacked::TakeSearchNodes(int count) {
  // Added as int so that the sum cannot wrap at 16 bits. With a pool of 100 and the counter at 98,
  // a request for 3 is refused and the counter stays at 98.
  if (int(poolCounter) + count > int(GetPoolSize())) return 0;
  const u16 first = poolCounter;
  ZPfSearchNode untouched;
  ResetSearchNode(&untouched);
  std::fill_n(m_pool.begin() + first, count, untouched);
  poolCounter = u16(poolCounter + count);
  return first;
}

void ZPfOctreePacked::ClearMarks() {
  for (u16 node = 0; node < NodeCount(); ++node) NodeMark(node) = 0;
  for (u16 leaf = 0; leaf < LeafCount(); ++leaf) LeafMark(leaf) = LeafFineBase(leaf) = 0;
}

// Cells ---------------------------------------------------------------------------------------------

u16 ZPfOctreePacked::Descend(int level, int cx, int cy, int cz) const {
  // Picks one child per level from the coordinate bits. With 3 levels, cell (20, 9, 1) takes child
  // 1 of the root (bit 4 of cx set), then child 6 (bit 3 of cy and bit 0 of cz), the leaf with
  // origin (16, 8, 1). Level 0 answers the root without a step.
  const int leafLevel = m_levels - 1;
  u16 index = 1;
  for (int at = 0; at < level && index != 0; ++at) {
    const int k = leafLevel - (at + 1);  // the child level's depth above the leaves
    const int child = ((cx >> (3 + k)) & 1) + 2 * ((cy >> (3 + k)) & 1) + 4 * ((cz >> k) & 1);
    // In the last node level the child words name leaves, so the index changes its meaning there.
    // A 0 ends the loop and becomes the answer.
    index = NodeWord(index, NODE_CHILDREN + child);
  }
  return index;
}

// The tables build on one another: the search entries must be complete and the neighbour tables
// sized before the recursion at the end. That recursion appends to m_faceLinks and m_faceRanges,
// which are not emptied here, so both must be empty on entry.
void ZPfOctreePacked::MakeTables() {
  m_leafWalkable.assign(LeafCount(), 0);
  for (u16 leaf = 0; leaf < LeafCount(); ++leaf) {
    for (int bit = 0; bit < CellsOfLeaf; ++bit) {
      // The one is widened first, as bits 32 to 63 do not fit an int shift.
      if (LeafCellValue(leaf, bit) != 0) m_leafWalkable[leaf] |= u64(1) << bit;
    }
  }
  m_nodeInfo.resize(NodeCount());
  for (u16 node = 0; node < NodeCount(); ++node) m_nodeInfo[node] = InfoOfRecord(NodeWord(node, NODE_RECORD));
  m_leafInfo.resize(LeafCount());
  for (u16 leaf = 0; leaf < LeafCount(); ++leaf) m_leafInfo[leaf] = InfoOfRecord(LeafWord(leaf, LEAF_RECORD));
  // The face links read the counts of both sides.
  m_nodeNeighbours.assign(size_t(NodeCount()) * Around, 0);
  m_leafNeighbours.assign(size_t(LeafCount()) * Around, 0);
  FindNeighboursBelow(1, 0, 0, 0, 0);
}

ZPfOctreePacked::SearchInfo ZPfOctreePacked::InfoOfRecord(u16 record) const {
  // A record out of range gives a count of 0, so the loops over components simply do not run for
  // it.
  if (record >= RecordCount()) return {};
  const ZPfComponentInfo& info = m_records[record];
  return {.count = info.count,
          .countPlusX = info.countPlusX,
          .countPlusY = info.countPlusY,
          .linkCount = m_linkCounts[record],
          .firstLink = info.firstLink,
          .connectivity = info.connectivity,
          .faceRanges = 0};
}

// Appends one range start per component and a closing end, so component c owns the links from
// range c - 1 up to range c. Two components with 3 and 1 links, beginning at link 40, push 40, 43
// and 44. FaceLinksOf depends on these entries being contiguous.
void ZPfOctreePacked::GatherFaceLinks(u16 index, int level, int ox, int oy, int oz) {
  const bool leaves = level == m_levels - 1;
  const SearchInfo* infos = SearchInfos(leaves);
  const SearchInfo& own = infos[index];
  (leaves ? m_leafInfo : m_nodeInfo)[index].faceRanges = u32(m_faceRanges.size());
  const int step[3] = {NodeSize(level), NodeSize(level), NodeHeight(level)};
  for (int component = 1; component <= own.count; ++component) {
    m_faceRanges.push_back(u32(m_faceLinks.size()));
    for (int face = 0; face < Faces; ++face) {
      const int* d = FaceStep[face];
      // The root's box can be larger than the grid; a neighbour whose origin lies past the
      // resolution gets no links.
      if (!InGrid(ox + d[0] * step[0], oy + d[1] * step[1], oz + d[2] * step[2])) continue;
      const u16 there = Neighbour(level, index, d[0], d[1], d[2]);
      if (there == 0) continue;
      const SearchInfo& other = infos[there];
      // The matrix of a face belongs to the node on its lower side.
      const bool upward = face % 2 == 0;
      const SearchInfo& owner = upward ? own : other;
      const int axis = face / 2;
      // The owner's three matrices follow one another in the order +cx, +cy, +cz. With 2
      // components of its own, 3 across +cx and 4 across +cy, they begin at bits 0, 6 and 14.
      const u32 offset = axis == 0   ? 0
                         : axis == 1 ? u32(owner.countPlusX) * owner.count
                                     : (u32(owner.countPlusX) + owner.countPlusY) * owner.count;
      // Component i's bit: first + (i - 1) x stride, growing with i.
      const u32 first = upward ? u32(component - 1) + offset : u32(component - 1) * other.count + offset;
      // A matrix row holds the owner's components and there is a row per upper component, so
      // looking up strides over rows and looking down reads along one. With 2 lower and 3 upper
      // components, lower 2 reads bits 1, 3, 5 and upper 3 reads bits 4, 5; both meet in bit 5,
      // the pair 2 and 3.
      const u32 stride = upward ? own.count : 1;
      ConnectivityFrom(owner.connectivity).ForEachSet(first, stride, other.count, [&](int i) {
        m_faceLinks.push_back({there, u8(i), u8(face)});
        return true;
      });
    }
  }
  m_faceRanges.push_back(u32(m_faceLinks.size()));
}

// Fills the node's row of 27 neighbours, gathers its face links, then recurses with the children's
// origins. The loops run dz, dy, dx from outer to inner because Neighbour computes its index in
// that order; the node itself lands in the middle, at entry 13.
void ZPfOctreePacked::FindNeighboursBelow(u16 index, int level, int ox, int oy, int oz) {
  const int leafLevel = m_levels - 1;
  const int size = NodeSize(level), height = NodeHeight(level);
  const int rootSize = NodeSize(0), rootHeight = NodeHeight(0);
  u16* entry = (level == leafLevel ? m_leafNeighbours : m_nodeNeighbours).data() + size_t(index) * Around;
  for (int dz = -1; dz <= 1; ++dz) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = ox + dx * size, y = oy + dy * size, z = oz + dz * height;
        // Descend looks at no bits above the root's size, so a coordinate outside would wrap round
        // to a node on the opposite side; such neighbours are set to 0 instead.
        const bool inRoot = x >= 0 && y >= 0 && z >= 0 && x < rootSize && y < rootSize && z < rootHeight;
        *entry++ = inRoot ? Descend(level, x, y, z) : 0;
      }
    }
  }
  // Must follow the loops above, since it reads this node's row through Neighbour.
  GatherFaceLinks(index, level, ox, oy, oz);
  // A leaf record has other words where a node has its children, so the recursion has to stop
  // here.
  if (level == leafLevel) return;
  const int childSize = NodeSize(level + 1), childHeight = NodeHeight(level + 1);
  for (int child = 0; child < 8; ++child) {
    const u16 below = NodeWord(index, NODE_CHILDREN + child);
    if (below == 0) continue;
    FindNeighboursBelow(below, level + 1, ox + (child & 1) * childSize, oy + ((child >> 1) & 1) * childSize,
                        oz + (child >> 2) * childHeight);
  }
}

bool ZPfOctreePacked::WorldToCell(const ZVec3& position, ZPfCell* cell) const {
  if (!IsLoaded()) return false;
  // Reordered to cx, cy, cz: the grid's second axis is world z and its third is the height, world
  // y.
  const float along[3] = {position.x, position.z, position.y};
  const float low[3] = {m_vMin.x, m_vMin.z, m_vMin.y};
  const float high[3] = {m_vMax.x, m_vMax.z, m_vMax.y};
  u16 coordinate[3];
  for (int axis = 0; axis < 3; ++axis) {
    // The share of the box times the resolution: 33 in a box from 0 to 100 with 50 cells gives
    // 16.5, cell 16. A position past the box's upper side still converts, so the cell may lie
    // outside the grid and needs InGrid before it is used as an index.
    float cells = (along[axis] - low[axis]) / (high[axis] - low[axis]) * float(m_res[axis]);
    // Truncation toward zero keeps (-1, 0) in cell 0; anything else outside 16 bits (or not a
    // number) converts to nothing.
    if (!(cells > -1.0f && cells < 65536.0f)) return false;
    coordinate[axis] = u16(int(cells));
  }
  *cell = {coordinate[0], coordinate[1], coordinate[2]};
  return true;
}

ZVec3 ZPfOctreePacked::CellToWorld(float cx, float cy, float cz) const {
  // The inverse of WorldToCell without its truncation. It divides by the resolution, so the octree
  // must be loaded; the callers here have located a cell first.
  ZVec3 extent = m_vMax - m_vMin;
  return {m_vMin.x + cx / float(m_res[0]) * extent.x, m_vMin.y + cz / float(m_res[2]) * extent.y,
          m_vMin.z + cy / float(m_res[1]) * extent.z};
}

ZPfCell ZPfOctreePacked::CellExtent(const ZVec3& halfSize) const {
  if (!IsLoaded()) return {0, 0, 0};
  ZVec3 extent = m_vMax - m_vMin;
  // A partly covered cell counts as a whole one: 2.1 cells give 3. Zero, negative and NaN give 0.
  auto up = [](float cells) -> u16 {
    if (!(cells > 0.0f)) return 0;
    return cells >= 65535.0f ? 65535 : u16(std::ceil(cells));
  };
  return {up(halfSize.x / extent.x * float(m_res[0])), up(halfSize.z / extent.z * float(m_res[1])),
          up(halfSize.y / extent.y * float(m_res[2]))};
}

u32 ZPfOctreePacked::LeafCellValue(u16 leaf, int bit) const {
  u16 block = LeafWord(leaf, LEAF_BLOCK);
  if (block == 0) return 0;
  return PlanesValue(m_blocks, size_t(block) * m_blockWords, m_planes, bit);
}

u32 ZPfOctreePacked::LeafCellComponent(u16 leaf, int bit) const {
  // The number of planes is not stored but follows from the component count: 3 components use 2
  // planes, 4 use 3. The value 0 is left for a cell without a component.
  int planes = BitLength(m_records[LeafWord(leaf, LEAF_RECORD)].count);
  return PlanesValue(m_componentMaps, LeafWord(leaf, LEAF_MAP), planes, bit);
}

u32 ZPfOctreePacked::CellValue(const ZPfCell& cell) const {
  ZPfCursor cursor(this, m_levels);
  return cursor.MoveTo(cell) ? cursor.Value() : 0;
}

// Finds the leaf's component and climbs towards the root. At the top of the loop, record belongs
// to the node at level at, whose component is held, and node is that node's parent. With 4 levels
// and level 1 it translates twice; for the leaf level or deeper it answers the leaf's own
// component.
int ZPfOctreePacked::ComponentAtLevel(const ZPfCell& cell, int level) const {
  ZPfCursor cursor(this, m_levels - 1);
  if (level < 0 || !cursor.MoveTo(cell)) return 0;
  u16 leaf = cursor.Index();
  int component = int(LeafCellComponent(leaf, (cell.y & 7) * 8 + (cell.x & 7)));
  u16 record = LeafWord(leaf, LEAF_RECORD);
  u16 node = LeafWord(leaf, LEAF_PARENT);
  for (int at = m_levels - 1; at > level && component; --at) {
    // Translation uses the record of the lower node, so it has to come before record moves on to
    // the parent.
    component = Translate(record, component);
    record = NodeWord(node, NODE_RECORD);
    node = NodeWord(node, NODE_PARENT);
  }
  return component;
}

// Records -------------------------------------------------------------------------------------------

int ZPfOctreePacked::Translate(u16 record, int component) const {
  // Components count from 1, so component 3 of a record whose bytes start at 40 reads byte 42. The
  // 0 for a missing one ends the climb in ComponentAtLevel.
  if (record >= m_records.size() || component < 1) return 0;
  size_t at = size_t(m_records[record].translation) + size_t(component - 1);
  return at < m_translation.size() ? m_translation[at] : 0;
}

u16 ZPfOctreePacked::PathwayFlag(u16 pathway, int direction) const {
  // Pathway 7 in direction 1 is word 15. The fallback of 0 passes IsUsable, so pathways without
  // flag records count as open.
  size_t at = size_t(pathway) * 2 + size_t(direction & 1);
  return at < m_pathwayFlags.size() ? m_pathwayFlags[at] : 0;
}

ZVec3 ZPfOctreePacked::PathwayPoint(u16 pathway, int end) const {
  size_t at = size_t(pathway) * 2 + size_t(end & 1);
  return at < m_pathwayPoints.size() ? m_pathwayPoints[at] : ZVec3{0.0f, 0.0f, 0.0f};
}

// Queries --------------------------------------------------------------------------------------------

namespace {

// The query of FindNearestWalkableCell: a box of cells (lows inclusive, highs exclusive) and the best
// candidate so far.
struct NearestQuery {
  // FindNearestWalkableCell fills this struct by position, so the order of the first four members
  // matters.
  int low[3], high[3];
  ZPfCell from;
  float heightWeight;
  float best = NoneFound;
  ZPfCell found = {};

  bool Overlaps(const int boxLow[3], const int boxHigh[3]) const {
    for (int axis = 0; axis < 3; ++axis) {
      // Both boxes exclude their highs, so boxes that merely touch, such as 0..8 and 8..16, do not
      // overlap.
      if (!(boxLow[axis] < high[axis] && low[axis] < boxHigh[axis])) return false;
    }
    return true;
  }
  void Offer(int cx, int cy, int cz) {
    float dx = float(cx - from.x), dy = float(cy - from.y), dz = float(cz - from.z);
    float score = std::sqrt(dx * dx + dy * dy) + std::fabs(dz) * heightWeight;
    // Strictly less, so that of equal scores the first one visited stays and the result depends on
    // the visiting order.
    if (score < best) {
      best = score;
      found = {u16(cx), u16(cy), u16(cz)};
    }
  }
};

}  // namespace

// Walks the tree from the root and skips subtrees outside the query box, scoring the walkable
// cells of the leaves that remain. The box ends below the given cell's own layer, so a cell in
// layer 0 finds nothing, and neither does a radius or depth of 0.
bool ZPfOctreePacked::FindNearestWalkableCell(const ZPfCell& cell, int depth, int radius, float heightWeight,
                                              ZPfCell* found) const {
  if (!IsLoaded()) return false;
  // 65536 already spans the 16-bit coordinates, and the limit keeps the sums below within int.
  radius = radius < 0 ? 0 : (radius > 65536 ? 65536 : radius);
  depth = depth < 0 ? 0 : (depth > 65536 ? 65536 : depth);
  NearestQuery query{{cell.x - radius, cell.y - radius, cell.z - depth},
                     {cell.x + radius, cell.y + radius, int(cell.z)},
                     cell,
                     heightWeight};
  // Depth first from the root, children in index order, each leaf's cells in bit order.
  struct Visit {
    const ZPfOctreePacked& tree;
    NearestQuery& query;
    void Node(u16 index, int level, const int origin[3]) {
      int size[3] = {tree.NodeSize(level), tree.NodeSize(level), tree.NodeHeight(level)};
      int low[3] = {origin[0], origin[1], origin[2]};
      int high[3];
      for (int axis = 0; axis < 3; ++axis) {
        high[axis] =
            origin[axis] + size[axis] < tree.m_res[axis] ? origin[axis] + size[axis] : tree.m_res[axis];
      }
      if (!query.Overlaps(low, high)) return;
      if (level == tree.m_levels - 1) return Leaf(index, origin);
      for (int child = 0; child < 8; ++child) {
        u16 next = tree.NodeWord(index, NODE_CHILDREN + child);
        if (next == 0) continue;
        // The product is taken before the halving, giving 0 or half the node's size. Nodes above
        // the leaves are at least 2 layers high, so the half is exact along cz too.
        int at[3] = {origin[0] + (child & 1) * size[0] / 2, origin[1] + ((child >> 1) & 1) * size[1] / 2,
                     origin[2] + ((child >> 2) & 1) * size[2] / 2};
        Node(next, level + 1, at);
      }
    }
    void Leaf(u16 leaf, const int origin[3]) {
      if (tree.LeafWord(leaf, LEAF_BLOCK) == 0) return;
      for (int bit = 0; bit < 64; ++bit) {
        int cx = origin[0] + (bit & 7), cy = origin[1] + (bit >> 3), cz = origin[2];
        // Overlap tells that the leaf touches the box, not that this cell is in it, so the cells
        // are tested one by one.
        if (cx < query.low[0] || cx >= query.high[0] || cy < query.low[1] || cy >= query.high[1]) continue;
        if (cz < query.low[2] || cz >= query.high[2] || !tree.InGrid(cx, cy, cz)) continue;
        if (tree.LeafCellValue(leaf, bit) != 0) query.Offer(cx, cy, cz);
      }
    }
  };
  const int root[3] = {0, 0, 0};
  Visit{*this, query}.Node(1, 0, root);
  if (!(query.best <= FoundLimit)) return false;
  // The result may be null, as it is when IsWalkable wants just the yes or no.
  if (found) *found = query.found;
  return true;
}

bool ZPfOctreePacked::LocateWalkable(const ZVec3& position, ZPfCell* cell) const {
  ZVec3 raised = position;
  raised.y += WalkableRaise;
  ZPfCell from;
  if (!WorldToCell(raised, &from)) return false;
  // From raised cell (20, 20, 12) this looks at columns 19 and 20 along both axes and at layers 2
  // to 11: the box's high side is exclusive, so radius 1 reaches towards the lower side alone.
  return FindNearestWalkableCell(from, 10, 1, 1.0f, cell);
}

bool ZPfOctreePacked::LocateEndpoint(const ZVec3& position, ZPfCell* cell, bool* inCell) const {
  ZPfCell from;
  *inCell = false;
  if (!WorldToCell(position, &from)) return false;
  if (FindNearestWalkableCell(from, 10, 3, 1.0f, cell)) {
    *inCell = cell->x == from.x && cell->y == from.y;
    return true;
  }
  // The wide search weighs ten layers like one cell sideways, so it favours a near column over a
  // near height. inCell stays false here, even if the cell turns out to be 11 to 15 layers down in
  // the point's own column.
  return FindNearestWalkableCell(from, 15, 15, 0.1f, cell);
}

bool ZPfOctreePacked::FindNearestWalkable(ZVec3* position, float depth, float radius,
                                          float heightWeight) const {
  ZPfCell from, found;
  if (!WorldToCell(*position, &from)) return false;
  if (!FindNearestWalkableCell(from, WholeCells(depth), WholeCells(radius), heightWeight, &found))
    return false;
  // The position is written after both lookups have succeeded, which keeps it unchanged on
  // failure. The height becomes the underside of the cell, unlike in FindStraightPath, which uses
  // the top.
  ZVec3 corner = CellToWorld(found.x, found.y, found.z);
  if (found.x != from.x) position->x = corner.x;
  if (found.y != from.y) position->z = corner.z;
  position->y = corner.y;
  return true;
}

namespace {

// A walk arrives when it stands in the goal's column within 5 cells above and 2 below the goal.
bool ArrivesAt(const ZPfCell& b, int z) { return z - b.z >= -2 && z - b.z <= 5; }

}  // namespace

bool ZPfOctreePacked::WalkStraight(const ZPfCell& a, const ZPfCell& b, u16 leafOfA) const {
  if (a == b) return true;
  // Two cells of one column: the walk stands in the goal's column before its first step.
  if (a.x == b.x && a.y == b.y) return ArrivesAt(b, a.z);
  // 64 bits because products of two 16-bit differences can exceed a 32-bit int.
  const s64 dx = s64(b.x) - a.x, dy = s64(b.y) - a.y, dz = s64(b.z) - a.z;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  // Only a line that rises or falls needs its length.
  const float lengthSq = dz == 0 ? 0.0f : float(dx * dx + dy * dy + dz * dz);
  // (x - a.x) dy - (y - a.y) dx, kept as the walker steps: how far off the line it stands.
  s64 across = 0;
  // What one move adds to across: sx dy for a move along cx, minus sy dx for one along cy. With dx
  // 4 and dy 2 these are 2 and 4, and the moves come out x, y, x, x, y, x, ending with across at
  // 0.
  const s64 acrossX = sx * dy, acrossY = sy * dx;
  ZPfCellWalker walker(*this, a, leafOfA);
  for (int step = 0; step < MaxWalkSteps; ++step) {
    const int x = walker.Cell().x, y = walker.Cell().y, z = walker.Cell().z;
    // Of the two moves take the one that stays closer to the line (the x move only when strictly).
    const bool alongX = std::llabs(across + acrossX) < std::llabs(across - acrossY);
    const int nx = alongX ? x + sx : x;
    const int ny = alongX ? y : y + sy;
    // The level step is tried first, then one up, then one down; the later ones are reached when
    // those before them fail.
    if (!walker.StepTo(nx, ny, z) && !walker.StepTo(nx, ny, z + 1) && !walker.StepTo(nx, ny, z - 1)) {
      return false;
    }
    // On a level line the expected height is a's.
    const int expected =
        dz == 0 ? a.z : int(float(a.z) + float((x + sx - a.x) * dx + (y - a.y) * dy) / lengthSq * float(dz));
    const int deviation = expected - walker.Cell().z;
    // With an expected height of 12 the walker may stand from 7 to 14.
    if (deviation > 5 || deviation < -2) return false;
    across += alongX ? acrossX : -acrossY;
    // Reaching the goal's column settles the answer: at the wrong height, on another storey for
    // instance, the walk fails rather than going on.
    if (nx == b.x && ny == b.y) return ArrivesAt(b, walker.Cell().z);
  }
  return false;
}

bool ZPfOctreePacked::CanWalkStraight(const ZVec3& from, const ZVec3& to) const {
  ZPfCell a, b;
  return LocateWalkable(from, &a) && LocateWalkable(to, &b) && WalkStraight(a, b);
}

ZPfPath* ZPfOctreePacked::FindStraightPath(const ZVec3& start, const ZVec3& goal) const {
  ZPfCell a, b;
  if (!LocateWalkable(start, &a) || !LocateWalkable(goal, &b) || !WalkStraight(a, b)) return nullptr;
  // x and z stay as the caller gave them and just the heights are replaced, so the length further
  // down is measured between the adjusted points.
  ZVec3 from = start, to = goal;
  // On top of the cells.
  from.y = CellToWorld(0.0f, 0.0f, float(a.z + 1)).y;
  to.y = CellToWorld(0.0f, 0.0f, float(b.z + 1)).y;
  ZPfPath* path = ZPfPath::Create(2);
  if (!path) return nullptr;
  float length = (to - from).Length();
  path->vertices[0] = {0.0f, from};
  path->vertices[1] = {length, to};
  path->totalLength = length;
  return path;
}

int ZPfOctreePacked::SetLinkState(const ZPfCell& centre, const ZPfCell& halfExtent, bool open) {
  if (!m_hasPathwayFlags) return 0;
  // Computed as int so that a box near the grid's edge can go below 0: centre 2 with extent 5
  // gives -3, where 16 bits would wrap.
  const int low[3] = {centre.x - halfExtent.x, centre.y - halfExtent.y, centre.z - halfExtent.z};
  const int high[3] = {centre.x + halfExtent.x, centre.y + halfExtent.y, centre.z + halfExtent.z};
  auto inside = [&](const ZPfCell& cell) {
    const int at[3] = {cell.x, cell.y, cell.z};
    for (int axis = 0; axis < 3; ++axis) {
      if (at[axis] < low[axis] || at[axis] > high[axis]) return false;
    }
    return true;
  };
  int changed = 0;
  // Record 0 is no pathway: links without one read its flag word, which stays open.
  for (u16 pathway = 1; pathway < PathwayCount(); ++pathway) {
    if (!inside(m_pathways[pathway].end[0]) && !inside(m_pathways[pathway].end[1])) continue;
    for (int direction = 0; direction < 2; ++direction) {
      u16& flag = m_pathwayFlags[size_t(pathway) * 2 + size_t(direction)];
      // The other bits survive, so a conditional 0x4002 becomes 0xC002 when closed and 0x4002
      // again when opened, which IsUsable still refuses.
      flag = open ? u16(flag & ~PathwayClosed) : u16(flag | PathwayClosed);
    }
    // Counts the pathways in the box, including those that already had the wanted state.
    ++changed;
  }
  return changed;
}
