// A level's walkable space: a grid of cells organised in an octree whose nodes carry their connected
// components and the connectivity between the components of neighbouring nodes. The level editor
// computes it; the game loads it from the pathfinder's data, keeps it read-only apart from the search
// bookkeeping and the open/closed state of pathway links, and searches it.
//
// Cells: the grid covers the box m_vMin..m_vMax with resX x resY x resZ cells; cx runs along world x,
// cy along world z, cz along world y (height). Levels run from 0 (the root, node 1) to NumLevels() - 1
// (the leaves, 8 x 8 x 1 cells each); a node at level L covers s x s x t cells with
// s = 8 << (NumLevels() - L - 1) and t = 1 << (NumLevels() - L - 1), and its child holding a cell is
// bx + 2 by + 4 bz, the bits of cx, cy (above the child's size) and cz at the child's size. Level
// NumLevels() stands for single cells. A cell's value and component are read from bit planes of 64
// bits, one bit per cell of its leaf at (cy & 7) x 8 + (cx & 7); plane k gives bit k of the value.
//
// Packed layout (little-endian, unaligned; each array's size follows from the count before it):
//   s32 planes, u16 blockWords
//   u16 N, N nodes of 11 u16: record, bookkeeping, parent, 8 children (0 none; leaves below the last
//       node level). Node 0 and leaf 0 are no entry; the root is node 1.
//   u16 count, leaves of 6 u16: record, bookkeeping, parent, walkability block (0 none), word index of
//       the cell component map, fine search base
//   u16 B, B walkability blocks of blockWords u32 (planes planes of 64 bits)
//   u16 count, connectivity u32 words     u16 count, links of 10 bytes (ZPfLink)
//   u16 P, P pathways of 12 bytes (record 0 is no pathway); with pathway flags P x 2 u16 flag words
//       (end 0 to end 1, end 1 to end 0); with flags and points P x 2 ZVec3 (the exact end points)
//   u16 count, component map u32 words
//   u16 R, R component-info records of 10 bytes (ZPfComponentInfo), then R u8 link counts
//   u16 count, translation bytes (per component of a node: its component in the parent node)
//   ZVec3 unused, s32 resX resY resZ, ZVec3 min, ZVec3 max, ZVec3 unused, s32 levels, s32 coarse levels
//
// The data comes from outside, so Load checks it once: every count against the bytes left, every
// index (children, parents, records, links, translation, connectivity and map words, blocks) against
// its array, the child and parent words as one tree, and levels, resolution and extent against each
// other. Data that fails is refused as corrupt and the octree stays empty; reads of connectivity bits
// and translation bytes are bounded as well, so no query reads outside an array. Main thread only.
//
// Loading and its checks: engine/pathfinder/zpfoctreeloader.cpp. Cells, records and the queries:
// engine/pathfinder/zpfoctreepacked.cpp. The path search: engine/pathfinder/zpfoctreesearch.cpp.
#pragma once

#include <vector>

#include "engine/zstdlib/zvec3.h"

class CFindPath3Context_packed;
class CFindPathTwoContext_packed;
struct ZPfPath;

// A cell of the grid.
struct ZPfCell {
  u16 x, y, z;  // cx (world x), cy (world z), cz (world y)
};
inline bool operator==(const ZPfCell& a, const ZPfCell& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// What a node or leaf knows of its components.
struct ZPfComponentInfo {
  u8 count;       // its components
  u8 countPlusX;  // components of the +cx neighbour node of the same level
  u8 countPlusY;  // components of the +cy neighbour node
  u8 unused;
  u16 translation;   // index of its components' translation bytes
  u16 connectivity;  // word index of its connectivity matrices
  u16 firstLink;
};

// A link from a component of a node to a component of the node at the offset (in nodes of the level).
struct ZPfLink {
  u8 own;
  u8 target;
  s16 dx, dy, dz;
  s16 pathway;  // 0 none, +n pathway n from end 0 to end 1, -n from end 1 to end 0
};

struct ZPfPathway {
  ZPfCell end[2];
};

// An entry of the search node pool; index 0 is none. 16 bytes: a search resets the entries it used
// and follows chains of them.
struct ZPfSearchNode {
  u16 index;  // node or leaf
  u8 component;
  u8 flags;         // bit 0: reached through a pathway
  ZPfCell cell;     // at coarse levels the node's origin cell
  u16 predecessor;  // through a pathway: its traversal record
  float cost;       // estimated total cost; ZPfOctreePacked::UntouchedCost when untouched
};
static_assert(sizeof(ZPfSearchNode) == 16);

// An entry of a search's open list (a binary heap, zpfoctreesearch.cpp): the node's cost, and a stamp
// that orders nodes of equal cost.
struct ZPfOpenEntry {
  float cost;
  s32 stamp;
  u16 node;
};

// A pathway taken by a fine search.
struct ZPfTraversal {
  u16 predecessor;
  u16 flags;        // the pathway's flag word for the direction taken
  ZVec3 arrival;    // exact point at the arrival end
  ZVec3 departure;  // exact point at the departure end
  s32 pathway;
};

class ZPfOctreePacked {
 public:
  // Words of a node record and of a leaf record.
  enum : int { NODE_RECORD = 0, NODE_MARK = 1, NODE_PARENT = 2, NODE_CHILDREN = 3, NODE_WORDS = 11 };
  enum : int {
    LEAF_RECORD = 0,
    LEAF_MARK = 1,
    LEAF_PARENT = 2,
    LEAF_BLOCK = 3,
    LEAF_MAP = 4,
    LEAF_FINE_BASE = 5,
    LEAF_WORDS = 6
  };
  static constexpr u16 CorridorMark = 0xFFFF;
  static constexpr float UntouchedCost = 100000.0f;
  static constexpr int TraversalCapacity = 100;
  static constexpr int MaxLevels = 14;  // cell coordinates are 16-bit
  static constexpr int CellsOfLeaf = 64;
  // Flag word bits of a pathway direction.
  static constexpr u16 PathwayClosed = 0x8000;
  static constexpr u16 PathwayConditional = 0x4000;

  // Which optional pathway records a data magic carries; false for a magic that is not known.
  static bool PathwayFormatOfMagic(u32 magic, bool* hasFlags, bool* hasPoints);
  // A direction is unusable when closed, or conditional with 2 in its low 12 bits.
  static bool IsUsable(u16 flagWord);

  // The pathway records the data holds, as its magic says (points only together with flags).
  ZPfOctreePacked(bool hasPathwayFlags, bool hasPathwayPoints);
  ZPfOctreePacked(const ZPfOctreePacked&) = delete;
  ZPfOctreePacked& operator=(const ZPfOctreePacked&) = delete;
  ~ZPfOctreePacked();

  // Loads the packed octree; answers the bytes consumed, 0 for data refused as corrupt (logged with
  // what failed and where; the octree is then empty).
  u32 Load(const u8* data, u32 size);
  bool IsLoaded() const { return m_levels > 0; }
  bool HasPathwayFlags() const { return m_hasPathwayFlags; }
  bool HasPathwayPoints() const { return m_hasPathwayPoints; }

  // Allocates the search node pool, every node reset; 65536 or more logs an error and gives 65535,
  // a negative size none.
  void AllocateSearchPool(s32 arraySize);
  u16 GetPoolSize() const { return u16(m_pool.size()); }
  // The pool entry, index below GetPoolSize().
  ZPfSearchNode& PoolNode(u16 index) { return m_pool[index]; }
  static void ResetSearchNode(ZPfSearchNode* node) {
    *node = {};
    node->cost = UntouchedCost;
  }
  // Hands out the next count entries, reset, and answers the first; 0, nothing handed out, when the
  // pool cannot hold them. An entry is reset when handed out, where the search is about to use it,
  // so a new search only sets the counter back.
  u16 TakeSearchNodes(int count);
  u16 poolCounter = 0;
  ZPfTraversal traversals[TraversalCapacity] = {};
  int traversalCount = 0;
  // The open list of the search under way (kept here, as the pool is, while a search is resumed in
  // a later slice), the last stamp it gave, and by pool entry the entry's slot in it while it is
  // there (as many as the pool's entries).
  std::vector<ZPfOpenEntry> openList;
  s32 openStamp = 0;
  std::vector<u16> openSlots;

  // The grid ----------------------------------------------------------------------------------------
  int NumLevels() const { return m_levels; }
  int CoarseLevels() const { return m_coarseLevels; }
  int ResX() const { return m_res[0]; }
  int ResY() const { return m_res[1]; }
  int ResZ() const { return m_res[2]; }
  const ZVec3& GetMin() const { return m_vMin; }
  const ZVec3& GetMax() const { return m_vMax; }
  // Cells along cx and cy (s) and cz (t) of a node of the level; 1 at the cell level.
  int NodeSize(int level) const { return level >= m_levels ? 1 : 8 << (m_levels - level - 1); }
  int NodeHeight(int level) const { return level >= m_levels ? 1 : 1 << (m_levels - level - 1); }
  // Whether the cell lies inside the grid. The resolution is never negative, so a negative
  // coordinate, read unsigned, lies past it.
  bool InGrid(int cx, int cy, int cz) const {
    return u32(cx) < u32(m_res[0]) && u32(cy) < u32(m_res[1]) && u32(cz) < u32(m_res[2]);
  }
  // The node (at a level above the leaves') or leaf (at the leaves') holding the cell, found from the
  // root; 0 when there is none. The cell lies inside the root's box.
  u16 Descend(int level, int cx, int cy, int cz) const;
  // The node or leaf of the same level at the offset (-1..1 of its sizes along each axis) from the
  // node or leaf given, itself at 0, 0, 0; 0 when there is none. The table is made when the tree is
  // loaded, so a walk from cell to cell or node to node does not descend the tree per step.
  u16 Neighbour(int level, u16 index, int dx, int dy, int dz) const {
    const std::vector<u16>& table = level >= m_levels - 1 ? m_leafNeighbours : m_nodeNeighbours;
    return table[size_t(index) * Around + size_t((dz + 1) * 9 + (dy + 1) * 3 + (dx + 1))];
  }

  // The cell of a world position (truncated); false for a position below the grid by a cell or more,
  // 65536 cells or more above it, or not finite: such a position finds nothing.
  bool WorldToCell(const ZVec3& position, ZPfCell* cell) const;
  // The world position of cell coordinates (not truncated: + 0.5 is a cell's centre).
  ZVec3 CellToWorld(float cx, float cy, float cz) const;
  ZVec3 CellCentre(const ZPfCell& cell) const {
    return CellToWorld(cell.x + 0.5f, cell.y + 0.5f, cell.z + 0.5f);
  }
  // The cell extent of a world half-size, rounded up (clamped to 0..65535).
  ZPfCell CellExtent(const ZVec3& halfSize) const;

  // The cell's value (0 not walkable; 0 outside the grid and where no leaf is).
  u32 CellValue(const ZPfCell& cell) const;
  // Value and component of a leaf's cell, bit = (cy & 7) x 8 + (cx & 7).
  u32 LeafCellValue(u16 leaf, int bit) const;
  u32 LeafCellComponent(u16 leaf, int bit) const;
  // Whether the leaf's cell has a value (is walkable), from a mask made when the tree is loaded.
  bool LeafCellWalkable(u16 leaf, int bit) const { return (m_leafWalkable[leaf] >> bit) & 1; }
  // The cell's component at the level (its leaf's component translated up through the ancestors);
  // 0 when it has none.
  int ComponentAtLevel(const ZPfCell& cell, int level) const;

  // The arrays -------------------------------------------------------------------------------------
  u16 NodeCount() const { return u16(m_nodes.size() / NODE_WORDS); }
  u16 LeafCount() const { return u16(m_leaves.size() / LEAF_WORDS); }
  // A word of a node or leaf record, index below the count.
  u16 NodeWord(u16 node, int word) const { return m_nodes[node * NODE_WORDS + word]; }
  u16 LeafWord(u16 leaf, int word) const { return m_leaves[leaf * LEAF_WORDS + word]; }
  // The search bookkeeping words.
  u16& NodeMark(u16 node) { return m_nodes[node * NODE_WORDS + NODE_MARK]; }
  u16& LeafMark(u16 leaf) { return m_leaves[leaf * LEAF_WORDS + LEAF_MARK]; }
  u16& LeafFineBase(u16 leaf) { return m_leaves[leaf * LEAF_WORDS + LEAF_FINE_BASE]; }
  // Clears the bookkeeping words of every node and leaf.
  void ClearMarks();

  u16 RecordCount() const { return u16(m_records.size()); }
  // Record index below the count.
  const ZPfComponentInfo& Record(u16 record) const { return m_records[record]; }
  u8 LinkCount(u16 record) const { return m_linkCounts[record]; }
  // Link index below the link count (a record's links: firstLink .. firstLink + LinkCount - 1).
  const ZPfLink& Link(u32 index) const { return m_links[index]; }
  u16 LinkTotal() const { return u16(m_links.size()); }
  // The parent-node component of component c (1-based) of the record; 0 outside the bytes.
  int Translate(u16 record, int component) const;
  // Bit b of the record's connectivity matrices (word connectivity + b / 32, bit b % 32); false outside
  // the words.
  bool ConnectivityBit(u16 record, u32 bit) const { return Connectivity(record).Test(bit); }
  // The record's connectivity matrices: the words from its first to the end of the array.
  struct ConnectivityBits {
    const u32* words;
    u32 bits;  // readable bits
    bool Test(u32 bit) const { return bit < bits && ((words[bit / 32] >> (bit % 32)) & 1); }
    // Calls visit(i) for each i of 1..count, in order, whose bit first + (i - 1) x stride is set,
    // up to the first bit past the readable ones; answers false as soon as visit does.
    template <class Visit>
    bool ForEachSet(u32 first, u32 stride, int count, Visit visit) const {
      if (stride != 1) {
        for (int i = 1; i <= count; ++i) {
          const u32 bit = first + u32(i - 1) * stride;
          if (bit >= bits) break;
          if (Test(bit) && !visit(i)) return false;
        }
        return true;
      }
      // Neighbouring bits: a word at a time.
      const u32 end = first + u32(count) < bits ? first + u32(count) : bits;
      for (u32 bit = first; bit < end;) {
        const u32 span = 32 - bit % 32 < end - bit ? 32 - bit % 32 : end - bit;
        u32 set = words[bit / 32] >> (bit % 32);
        if (span < 32) set &= (u32(1) << span) - 1;
        for (; set; set &= set - 1) {
          if (!visit(int(bit - first) + __builtin_ctz(set) + 1)) return false;
        }
        bit += span;
      }
      return true;
    }
  };
  ConnectivityBits Connectivity(u16 record) const {
    if (record >= m_records.size()) return {nullptr, 0};
    return ConnectivityFrom(m_records[record].connectivity);
  }
  // The connectivity matrices from the word (a record's first, checked at load) to the end.
  ConnectivityBits ConnectivityFrom(u16 word) const {
    return {m_connectivity.data() + word, u32(m_connectivity.size() - word) * 32};
  }

  // What the search reads of a node's or leaf's record, gathered by index when the tree is loaded, so
  // that a step reads one entry instead of the record word and then the record.
  struct SearchInfo {
    u8 count;  // its components
    u8 countPlusX;
    u8 countPlusY;
    u8 linkCount;
    u16 firstLink;
    u16 connectivity;  // its first connectivity word
    u32 faceRanges;    // its first component's entry in the face connections' ranges
  };
  // The entries of the nodes, or of the leaves, by index (a record out of range reads as none).
  const SearchInfo* SearchInfos(bool leaves) const { return (leaves ? m_leafInfo : m_nodeInfo).data(); }

  // A face of a node or leaf: 0 +cx, 1 -cx, 2 +cy, 3 -cy, 4 +cz, 5 -cz.
  static constexpr int Faces = 6;
  static constexpr int FaceStep[Faces][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                             {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  // A component of the node or leaf across a face that the connectivity matrices join to one of the
  // node's own.
  struct FaceLink {
    u16 index;  // the node or leaf across the face
    u8 component;
    u8 face;
  };
  // The face links of a component (1 .. its node's count) of the node or leaf whose entry is given:
  // by face, then by the other component, as the connectivity matrices give them. Gathered with the
  // neighbour tables when the tree is loaded.
  struct FaceLinks {
    const FaceLink* begin;
    const FaceLink* end;
  };
  FaceLinks FaceLinksOf(const SearchInfo& info, int component) const {
    const u32* range = m_faceRanges.data() + info.faceRanges + u32(component - 1);
    return {m_faceLinks.data() + range[0], m_faceLinks.data() + range[1]};
  }

  u16 PathwayCount() const { return u16(m_pathways.size()); }
  // Pathway index below the count; direction 0 from end 0 to end 1, 1 back.
  const ZPfPathway& Pathway(u16 pathway) const { return m_pathways[pathway]; }
  // 0 without flag records.
  u16 PathwayFlag(u16 pathway, int direction) const;
  // The exact point at the end; zero without point records.
  ZVec3 PathwayPoint(u16 pathway, int end) const;

  // Queries ----------------------------------------------------------------------------------------
  // Among the walkable cells cx - radius .. cx + radius - 1, cy - radius .. cy + radius - 1 and the
  // layers cz - depth .. cz - 1, the one of least sqrt(dx² + dy²) + |dz| x heightWeight (the first
  // found of equals); false when there is none.
  bool FindNearestWalkableCell(const ZPfCell& cell, int depth, int radius, float heightWeight,
                               ZPfCell* found) const;
  // The walkable cell of a position by the walkability rule (raised by 30, depth 10, radius 1).
  bool LocateWalkable(const ZVec3& position, ZPfCell* cell) const;
  // The walkable cell of a search's end point (depth 10, radius 3, else depth 15, radius 15, weight
  // 0.1); inCell tells whether the point lies in that cell's column.
  bool LocateEndpoint(const ZVec3& position, ZPfCell* cell, bool* inCell) const;
  bool IsWalkable(const ZVec3& position) const { return LocateWalkable(position, nullptr); }
  // Moves the position to the corner of the nearest walkable cell (keeping x and z where the cell's
  // column did not change); false, the position unchanged, when there is none. Depth and radius are
  // truncated to whole cells.
  bool FindNearestWalkable(ZVec3* position, float depth, float radius, float heightWeight) const;
  // Whether a walker gets from cell a to cell b along the line between them, one cell up or down per
  // step, keeping within 5 cells below and 2 above the line, in at most 1000 steps. leafOfA: the leaf
  // holding a when the caller has it (a search node's), so that the walk need not look it up; 0 when
  // not.
  bool WalkStraight(const ZPfCell& a, const ZPfCell& b, u16 leafOfA = 0) const;
  // The straight walk between two positions located by the walkability rule.
  bool CanWalkStraight(const ZVec3& from, const ZVec3& to) const;
  // A path of the two positions (y on top of their cells) when the straight walk holds; null else.
  // The caller owns the path (ZPfPath::Release).
  ZPfPath* FindStraightPath(const ZVec3& start, const ZVec3& goal) const;
  // Opens or closes (bit 0x8000 of both flag words) every pathway with an end inside the inclusive
  // box centre - halfExtent .. centre + halfExtent; answers the number of pathways set. Without flag
  // records nothing changes.
  int SetLinkState(const ZPfCell& centre, const ZPfCell& halfExtent, bool open);

  // The search (zpfoctreesearch.cpp) ----------------------------------------------------------------
  // It runs from the goal back to the start: A* over the components of the coarse levels, each level
  // kept to a corridor around the answer of the one above, then a uniform-cost search over the cells
  // of the leaves the last coarse level marked, following open pathways, then smoothing by straight
  // walks. One search at a time: the pool, the bookkeeping words and the traversal table are shared.
  //
  // The path from start to goal. Resumable in the context (engine/pathfinder/timeslicing.h): the
  // arguments are taken at its first step; once the context has finished its path is the answer
  // (null: no path), which the caller then owns. maxCost 0 is unlimited; without the start (goal)
  // point flag the exact start (goal) becomes a vertex when it lies outside its cell.
  void FindPath(CFindPath3Context_packed& ctx, const ZVec3& start, const ZVec3& goal, float maxCost,
                bool noStartPoint, bool noGoalPoint);
  // One coarse level from the goal's node to the start's: 1 found (the chain's nodes, or the 3 x 3 x 3
  // blocks around them, marked as the next level's corridor), 0 the open list ran out, -1 failed (no
  // component, pool exhausted, maxCost exceeded). Kind 2 expands only nodes inside the corridor.
  int FindPathCoarse(const ZPfCell& goal, const ZPfCell& start, float maxCost, int level, int kind);
  // The cells inside the corridor, from the goal cell to the start cell, smoothed. Resumable; once
  // finished the context's result is the start cell's search node (0: no path).
  void FindPathFine(CFindPathTwoContext_packed& ctx, const ZPfCell& goal, const ZPfCell& start,
                    float maxCost);
  // Pool entries a search may use before the count is logged.
  static constexpr int VisitedNodesLogged = 20000;

 private:
  friend class ZPfOctreeLoader;

  void Clear();
  // The neighbour tables, walkable masks and search entries of the loaded tree.
  void MakeTables();
  // The search entry of a node's or leaf's record.
  SearchInfo InfoOfRecord(u16 record) const;
  // The table's entries and the face links of the node or leaf of the level whose origin cell is
  // given, then its children's.
  void FindNeighboursBelow(u16 index, int level, int ox, int oy, int oz);
  // The face links of each component of the node or leaf, its neighbour table made.
  void GatherFaceLinks(u16 index, int level, int ox, int oy, int oz);

  static constexpr int Around = 27;

  bool m_hasPathwayFlags;
  bool m_hasPathwayPoints;

  int m_planes = 0;
  u16 m_blockWords = 0;
  std::vector<u16> m_nodes;
  std::vector<u16> m_leaves;
  std::vector<u32> m_blocks;
  std::vector<u32> m_connectivity;
  std::vector<ZPfLink> m_links;
  std::vector<ZPfPathway> m_pathways;
  std::vector<u16> m_pathwayFlags;     // two a pathway
  std::vector<ZVec3> m_pathwayPoints;  // two a pathway
  std::vector<u32> m_componentMaps;
  std::vector<ZPfComponentInfo> m_records;
  std::vector<u8> m_linkCounts;
  std::vector<u8> m_translation;
  ZVec3 m_vUnused1 = {};
  int m_res[3] = {};
  ZVec3 m_vMin = {};
  ZVec3 m_vMax = {};
  ZVec3 m_vUnused2 = {};
  int m_levels = 0;
  int m_coarseLevels = 0;

  std::vector<ZPfSearchNode> m_pool;
  // Around entries a node (leaf), by index: see Neighbour.
  std::vector<u16> m_nodeNeighbours;
  std::vector<u16> m_leafNeighbours;
  std::vector<u64> m_leafWalkable;  // a leaf's walkable cells, bit (cy & 7) x 8 + (cx & 7)
  std::vector<SearchInfo> m_nodeInfo;
  std::vector<SearchInfo> m_leafInfo;
  std::vector<FaceLink> m_faceLinks;
  // Per node and leaf with components, count + 1 entries: where each component's face links begin,
  // then where the last one's end.
  std::vector<u32> m_faceRanges;
};
