/*
 * Turns a grid of cell values into the packed octree a pathfinder reads. PathfinderWriter collects
 * the values and pathways; Octree then runs an OctreeBuilder over them, which makes the tree,
 * splits the walkable cells of a node into connected components and records how components of
 * neighbouring nodes meet. The builder first works everything out in memory, then WriteArrays lays
 * it down as arrays that refer to one another by 16-bit index. Index 0 stands for "none" among
 * nodes, leaves, pathways and records, so those arrays open with a blank entry. Data that would
 * not fit the format's counts is refused with an exception.
 */
#include "tools/scenewriter/pathfinderwriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <tuple>

namespace {

// Little-endian bytes appended one field at a time.
class Bytes {
 public:
  // Keeps the low byte; the wider writers build on this, so 0x11223344 comes out as 44 33 22 11.
  void U8(u32 value) { m_bytes.push_back(u8(value)); }
  void U16(u32 value) {
    U8(value);
    U8(value >> 8);
  }
  void U32(u32 value) {
    U16(value);
    U16(value >> 16);
  }
  void Float(float value) {
    u32 bits;
    memcpy(&bits, &value, 4);
    U32(bits);
  }
  void Vec(const ZVec3& v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  void Cell(const ZPfCell& cell) {
    U16(cell.x);
    U16(cell.y);
    U16(cell.z);
  }
  // A count word of the format.
  void Count(size_t count, const char* what) {
    // Counts are 16 bits wide, so a larger one is refused here instead of being cut short.
    if (count > 0xFFFF) throw std::length_error(std::string("pathfinder data: too many ") + what);
    U16(u32(count));
  }
  std::vector<u8>& Out() { return m_bytes; }

 private:
  std::vector<u8> m_bytes;
};

// The number of bit planes needed for values up to this one: 0 needs none, 1 needs one, 5 needs
// three.
int BitLength(u32 value) {
  int bits = 0;
  while (value) ++bits, value >>= 1;
  return bits;
}

// (own component, target component, dx, dy, dz, pathway), ordered as the record lists its links.
using LinkKey = std::tuple<int, int, int, int, int, int>;

// A node or leaf of the tree. Numbers start at 1, and a 0 in parent or children means there is
// none. Nodes and leaves are numbered apart, so a child number counts leaves when the children are
// on the leaf level.
struct TreeNode {
  int level = 0;
  int key[3] = {};  // position in nodes of its level
  u16 number = 0;   // node number, or leaf number at the leaf level
  u16 record = 0;
  u16 parent = 0;
  u16 children[8] = {};
  // Component c has its cell at index c - 1, so the size of this list is the node's component
  // count.
  std::vector<int> firstCell;  // a cell of each component
  // For each own component, in order, the number of the parent's component that contains it.
  std::vector<u8> translation;
  std::set<std::tuple<int, int, int>> connected;  // (axis, neighbour component, own component)
  std::set<LinkKey> links;
  int countPlus[3] = {};  // components of the +cx, +cy, +cz neighbours
};

// The octree of a grid, computed as the writer's header describes.
class OctreeBuilder {
 public:
  // The values are held by reference and must outlive the builder.
  OctreeBuilder(const int res[3], const std::vector<u32>& values, int levels)
      : m_res{res[0], res[1], res[2]}, m_values(values), m_levels(levels) {}

  void Build(const std::vector<PathfinderPathwaySpec>& pathways);
  // Writes the arrays up to and with the translation bytes.
  void WriteArrays(const std::vector<PathfinderPathwaySpec>& pathways, bool flags, bool points,
                   Bytes* out) const;

 private:
  int CellIndex(int x, int y, int z) const { return (z * m_res[1] + y) * m_res[0] + x; }
  void CellOf(int index, int cell[3]) const {
    cell[0] = index % m_res[0];
    cell[1] = index / m_res[0] % m_res[1];
    cell[2] = index / (m_res[0] * m_res[1]);
  }
  bool Walkable(int x, int y, int z) const {
    return x >= 0 && y >= 0 && z >= 0 && x < m_res[0] && y < m_res[1] && z < m_res[2] &&
           m_values[size_t(CellIndex(x, y, z))] != 0;
  }
  // Position of the cell's node at the level, in nodes of the level.
  void KeyOf(int level, int cell, int key[3]) const {
    int c[3];
    CellOf(cell, c);
    // A leaf spans 8 by 8 by 1 cells, and a level further up doubles all three sides. With three
    // levels, cell (21, 9, 3) lies in leaf (2, 1, 3), in node (1, 0, 1) above it and in the root
    // (0, 0, 0).
    int k = m_levels - 1 - level;
    key[0] = c[0] >> (3 + k), key[1] = c[1] >> (3 + k), key[2] = c[2] >> k;
  }
  // Answers null where no node was made. The pointer leads into m_nodes, so it holds only as long
  // as no node is added; after MakeNodes none is.
  TreeNode* NodeAt(int level, const int key[3]) {
    auto it = m_byKey[size_t(level)].find(std::make_tuple(key[0], key[1], key[2]));
    return it == m_byKey[size_t(level)].end() ? nullptr : &m_nodes[it->second];
  }
  TreeNode* NodeOf(int level, int cell) {
    int key[3];
    KeyOf(level, cell, key);
    return NodeAt(level, key);
  }

  void MakeNodes();
  void NumberNodes();
  void FindSteps();
  void NumberComponents();
  void Connect();
  void LinkPathways(const std::vector<PathfinderPathwaySpec>& pathways);
  void CountNeighbours();
  void AssignRecords();

  int m_res[3];
  const std::vector<u32>& m_values;
  int m_levels;
  std::vector<TreeNode> m_nodes;
  std::vector<std::map<std::tuple<int, int, int>, int>> m_byKey;  // per level
  std::vector<int> m_nodeOrder, m_leafOrder;                      // m_nodes indices by number - 1
  std::vector<std::pair<int, int>> m_steps;                       // cell indices
  // Component numbers start at 1; 0 marks a cell that is not walkable.
  std::vector<std::vector<u8>> m_components;                      // per level, per cell
};

// The order matters. Components are joined along the steps, connections and pathway links are
// written in component numbers, neighbour counts need the finished component lists, and records
// follow from the node and leaf numbers.
void OctreeBuilder::Build(const std::vector<PathfinderPathwaySpec>& pathways) {
  MakeNodes();
  NumberNodes();
  FindSteps();
  NumberComponents();
  Connect();
  LinkPathways(pathways);
  CountNeighbours();
  AssignRecords();
}

// A node at every level above every walkable cell; the root always.
void OctreeBuilder::MakeNodes() {
  m_byKey.resize(size_t(m_levels));
  auto add = [&](int level, const int key[3]) {
    // The map takes a key once, so the many cells under one node make it a single time.
    auto [it, fresh] =
        m_byKey[size_t(level)].emplace(std::make_tuple(key[0], key[1], key[2]), int(m_nodes.size()));
    if (!fresh) return;
    TreeNode& node = m_nodes.emplace_back();
    node.level = level;
    for (int axis = 0; axis < 3; ++axis) node.key[axis] = key[axis];
  };
  const int root[3] = {0, 0, 0};
  // The root has to come first: NumberNodes starts from index 0.
  add(0, root);
  for (int cell = 0; cell < int(m_values.size()); ++cell) {
    if (m_values[size_t(cell)] == 0) continue;
    for (int level = 1; level < m_levels; ++level) {
      int key[3];
      KeyOf(level, cell, key);
      add(level, key);
    }
  }
}

// Breadth first from the root, children in index order.
void OctreeBuilder::NumberNodes() {
  std::vector<int> queue = {0};  // the root was made first
  m_nodeOrder.push_back(0);
  m_nodes[0].number = 1;
  for (size_t at = 0; at < queue.size(); ++at) {
    TreeNode& node = m_nodes[size_t(queue[at])];
    int level = node.level + 1;
    for (int child = 0; child < 8; ++child) {
      // The child's bits 0, 1 and 2 pick the upper half along x, y and z. Child 5 of node (1, 0,
      // 1) is therefore (3, 0, 3) one level down.
      int key[3] = {2 * node.key[0] + (child & 1), 2 * node.key[1] + ((child >> 1) & 1),
                    2 * node.key[2] + ((child >> 2) & 1)};
      TreeNode* found = NodeAt(level, key);
      // An octant without walkable cells has no node, and its child number stays 0.
      if (!found) continue;
      int index = int(found - m_nodes.data());
      std::vector<int>& order = level == m_levels - 1 ? m_leafOrder : m_nodeOrder;
      order.push_back(index);
      // One below the 16-bit limit, because the blank entry is counted as well.
      if (order.size() > 0xFFFE) throw std::length_error("pathfinder data: too many nodes or leaves");
      found->number = u16(order.size());
      found->parent = node.number;
      node.children[child] = found->number;
      // Leaves are numbered but not queued, as nothing lies below them.
      if (level < m_levels - 1) queue.push_back(index);
    }
  }
}

// From every walkable cell along +cy, -cy, +cx, -cx: the same height, else one up, else one down.
void OctreeBuilder::FindSteps() {
  static const int directions[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  for (int cell = 0; cell < int(m_values.size()); ++cell) {
    if (m_values[size_t(cell)] == 0) continue;
    int c[3];
    CellOf(cell, c);
    for (const auto& d : directions) {
      int x = c[0] + d[0], y = c[1] + d[1];
      // The first height that fits wins, so a direction yields at most one step. Steps need not be
      // mutual: from height 1 one may step down to a cell whose own step back goes to another cell
      // at height 0. Later passes treat a step as joining both ways.
      for (int dz : {0, 1, -1}) {
        if (!Walkable(x, y, c[2] + dz)) continue;
        m_steps.emplace_back(cell, CellIndex(x, y, c[2] + dz));
        break;
      }
    }
  }
}

// Joins the cells of each level by the steps inside its nodes, from the leaves up (a join inside a
// node holds in its parent as well), and numbers each node's components.
void OctreeBuilder::NumberComponents() {
  std::vector<int> parent(m_values.size());
  std::iota(parent.begin(), parent.end(), 0);
  // Finds the cell that stands for a joined set, shortening the chain as it goes so that later
  // searches are quick.
  auto find = [&](int cell) {
    while (parent[size_t(cell)] != cell) cell = parent[size_t(cell)] = parent[size_t(parent[size_t(cell)])];
    return cell;
  };
  m_components.assign(size_t(m_levels), std::vector<u8>(m_values.size(), 0));
  std::vector<int> number(m_values.size());
  // The joins are kept from level to level and only added to: a set of a leaf can grow or merge
  // further up but does not split.
  for (int level = m_levels - 1; level >= 0; --level) {
    for (const auto& [a, b] : m_steps) {
      int ka[3], kb[3];
      KeyOf(level, a, ka);
      KeyOf(level, b, kb);
      if (ka[0] == kb[0] && ka[1] == kb[1] && ka[2] == kb[2]) parent[size_t(find(a))] = find(b);
    }
    // Numbering starts afresh on a level, while the sets carry over.
    std::fill(number.begin(), number.end(), 0);
    for (int cell = 0; cell < int(m_values.size()); ++cell) {
      if (m_values[size_t(cell)] == 0) continue;
      int root = find(cell);
      // The first cell met of a set gives it the next number in its node. Cells are visited in
      // index order, so component 1 holds the node's walkable cell of lowest index.
      if (number[size_t(root)] == 0) {
        TreeNode* node = NodeOf(level, cell);
        node->firstCell.push_back(cell);
        // Component numbers are stored in a byte, and 0 is taken.
        if (node->firstCell.size() > 255)
          throw std::length_error("pathfinder data: more than 255 components in a node");
        number[size_t(root)] = int(node->firstCell.size());
      }
      m_components[size_t(level)][size_t(cell)] = u8(number[size_t(root)]);
    }
  }
  // Done after the loop because a node's parent level is numbered later than its own. One cell per
  // component is enough, since cells joined in a node are joined in its parent too.
  for (TreeNode& node : m_nodes) {
    if (node.level == 0) continue;
    for (int cell : node.firstCell)
      node.translation.push_back(m_components[size_t(node.level - 1)][size_t(cell)]);
  }
}

// Steps that cross between nodes of a level: through a face into the connectivity matrix of the node
// on the lower side, else as a pair of links without pathway.
void OctreeBuilder::Connect() {
  for (const auto& [a, b] : m_steps) {
    for (int level = 0; level < m_levels; ++level) {
      int ka[3], kb[3];
      KeyOf(level, a, ka);
      KeyOf(level, b, kb);
      int d[3] = {kb[0] - ka[0], kb[1] - ka[1], kb[2] - ka[2]};
      int axes = (d[0] != 0) + (d[1] != 0) + (d[2] != 0);
      // Both cells are in the same node at this level, though they may still part further down: x
      // from 7 to 8 changes leaf but stays within one node above.
      if (axes == 0) continue;
      int ca = m_components[size_t(level)][size_t(a)], cb = m_components[size_t(level)][size_t(b)];
      TreeNode* na = NodeAt(level, ka);
      TreeNode* nb = NodeAt(level, kb);
      if (axes == 1) {
        int axis = d[0] ? 0 : (d[1] ? 1 : 2);
        // The lower node keeps the entry whichever way the step ran, so a pair stepped in both
        // directions lands in the set once.
        bool up = d[axis] > 0;
        (up ? na : nb)->connected.emplace(axis, up ? cb : ca, up ? ca : cb);
      } else {
        // A step that changes height can cross two axes at once and then shares no face. Both
        // nodes get a link, with the offset reversed on the far side, and pathway 0 says that none
        // is involved.
        na->links.emplace(ca, cb, d[0], d[1], d[2], 0);
        nb->links.emplace(cb, ca, -d[0], -d[1], -d[2], 0);
      }
    }
  }
}

void OctreeBuilder::LinkPathways(const std::vector<PathfinderPathwaySpec>& pathways) {
  for (size_t i = 0; i < pathways.size(); ++i) {
    int ends[2];
    for (int e = 0; e < 2; ++e) {
      const ZPfCell& cell = pathways[i].ends[e];
      // Checked when the octree is built, not when the pathway is added, so the cells may be
      // filled in after AddPathway.
      if (!Walkable(cell.x, cell.y, cell.z))
        throw std::invalid_argument("pathfinder data: pathway end not walkable");
      ends[e] = CellIndex(cell.x, cell.y, cell.z);
    }
    // The same number AddPathway answered.
    int number = int(i) + 1;
    for (int level = 0; level < m_levels; ++level) {
      int k0[3], k1[3];
      KeyOf(level, ends[0], k0);
      KeyOf(level, ends[1], k1);
      int c0 = m_components[size_t(level)][size_t(ends[0])],
          c1 = m_components[size_t(level)][size_t(ends[1])];
      int d[3] = {k1[0] - k0[0], k1[1] - k0[1], k1[2] - k0[2]};
      // Within one component the ends are already connected at this level. Two components of one
      // node do get a link, with an offset of 0.
      if (d[0] == 0 && d[1] == 0 && d[2] == 0 && c0 == c1) continue;
      for (int v : d) {
        if (v < -32768 || v > 32767) throw std::length_error("pathfinder data: pathway too long for a link");
      }
      NodeAt(level, k0)->links.emplace(c0, c1, d[0], d[1], d[2], number);
      // The minus sign marks the link as running from the pathway's second end.
      NodeAt(level, k1)->links.emplace(c1, c0, -d[0], -d[1], -d[2], -number);
    }
  }
}

// Only the upper neighbours are counted because the lower node of a pair holds the matrix; these
// counts give the matrices their size.
void OctreeBuilder::CountNeighbours() {
  for (TreeNode& node : m_nodes) {
    for (int axis = 0; axis < 3; ++axis) {
      int key[3] = {node.key[0], node.key[1], node.key[2]};
      ++key[axis];
      TreeNode* neighbour = NodeAt(node.level, key);
      node.countPlus[axis] = neighbour ? int(neighbour->firstCell.size()) : 0;
    }
  }
}

// Record i is node i's, then the leaves' follow.
void OctreeBuilder::AssignRecords() {
  for (int index : m_nodeOrder) m_nodes[size_t(index)].record = m_nodes[size_t(index)].number;
  for (int index : m_leafOrder) {
    // With three nodes, leaf 2 gets record 5.
    m_nodes[size_t(index)].record = u16(m_nodeOrder.size() + m_nodes[size_t(index)].number);
  }
  // A sum past 16 bits may have wrapped in the loop above, but throwing here keeps such records
  // from being written.
  if (m_nodeOrder.size() + m_leafOrder.size() > 0xFFFE)
    throw std::length_error("pathfinder data: too many records");
}

void OctreeBuilder::WriteArrays(const std::vector<PathfinderPathwaySpec>& pathways, bool flags, bool points,
                                Bytes* out) const {
  // The grid has at least one cell, as the PathfinderWriter constructor demands, so there is a
  // largest value to read.
  u32 maxValue = *std::max_element(m_values.begin(), m_values.end());
  // A largest value of 5 takes three planes. One plane is kept even when the whole grid is 0.
  const int planes = std::max(1, BitLength(maxValue));
  out->U32(u32(planes));
  // A plane covers a leaf's 64 cells in two words.
  out->U16(u32(2 * planes));
  std::vector<const TreeNode*> records;  // in record order
  for (int index : m_nodeOrder) records.push_back(&m_nodes[size_t(index)]);
  for (int index : m_leafOrder) records.push_back(&m_nodes[size_t(index)]);

  // Running starts of each record's connectivity words, links and translation bytes.
  std::vector<u32> words(records.size()), firstLink(records.size()), translation(records.size());
  u32 wordCount = 0, linkCount = 0, byteCount = 0;
  for (size_t r = 0; r < records.size(); ++r) {
    const TreeNode& node = *records[r];
    words[r] = wordCount, firstLink[r] = linkCount, translation[r] = byteCount;
    // One bit for each pairing of an own component with one of an upper neighbour: 2 own against
    // 3, 0 and 1 make 8 bits, which round up to one word.
    u32 bits = u32(node.firstCell.size()) * u32(node.countPlus[0] + node.countPlus[1] + node.countPlus[2]);
    wordCount += (bits + 31) / 32;
    // The link counts are written as bytes.
    if (node.links.size() > 255) throw std::length_error("pathfinder data: more than 255 links in a record");
    linkCount += u32(node.links.size());
    byteCount += u32(node.translation.size());
    if (wordCount > 0xFFFF || linkCount > 0xFFFF || byteCount > 0xFFFF) {
      throw std::length_error("pathfinder data: arrays past 16-bit indices");
    }
  }
  // Component map words of each leaf.
  std::vector<u32> mapAt(m_leafOrder.size());
  u32 mapWords = 0;
  for (size_t j = 0; j < m_leafOrder.size(); ++j) {
    mapAt[j] = mapWords;
    // Must agree with what planesOf appends further down: one component takes one plane, or two
    // words, and three components take two planes.
    mapWords += 2 * u32(BitLength(u32(m_nodes[size_t(m_leafOrder[j])].firstCell.size())));
  }

  out->Count(m_nodeOrder.size() + 1, "nodes");
  for (int w = 0; w < ZPfOctreePacked::NODE_WORDS; ++w) out->U16(0);
  for (int index : m_nodeOrder) {
    const TreeNode& node = m_nodes[size_t(index)];
    out->U16(node.record);
    out->U16(0);
    out->U16(node.parent);
    for (u16 child : node.children) out->U16(child);
  }

  out->Count(m_leafOrder.size() + 1, "leaves");
  for (int w = 0; w < ZPfOctreePacked::LEAF_WORDS; ++w) out->U16(0);
  for (size_t j = 0; j < m_leafOrder.size(); ++j) {
    const TreeNode& leaf = m_nodes[size_t(m_leafOrder[j])];
    out->U16(leaf.record);
    out->U16(0);
    out->U16(leaf.parent);
    out->U16(leaf.number);  // its walkability block
    // Only the low 16 bits go out here; the count check on the finished maps refuses a total that
    // would not fit.
    out->U16(mapAt[j]);
    out->U16(0);
  }

  // Walkability blocks and component maps: per leaf, bit planes over its 64 cells.
  auto planesOf = [&](const TreeNode& leaf, int count, auto valueOf, std::vector<u32>* words) {
    for (int k = 0; k < count; ++k) {
      u32 plane[2] = {0, 0};
      for (int bit = 0; bit < 64; ++bit) {
        // Three bits for x, three for y: bit 10 is the cell at (2, 1) within the leaf, and bit 42
        // the one at (2, 5), held as bit 10 of the second word.
        int x = leaf.key[0] * 8 + (bit & 7), y = leaf.key[1] * 8 + (bit >> 3), z = leaf.key[2];
        // A leaf may reach past the grid's edge; those cells stay 0.
        if (x >= m_res[0] || y >= m_res[1] || z >= m_res[2]) continue;
        if ((valueOf(CellIndex(x, y, z)) >> k) & 1) plane[bit >> 5] |= 1u << (bit & 31);
      }
      words->push_back(plane[0]);
      words->push_back(plane[1]);
    }
  };
  // Block 0 is blank because leaves name their block by their number, which starts at 1. The maps
  // need no such entry, as their starts count from 0.
  std::vector<u32> blocks(size_t(2 * planes), 0);
  std::vector<u32> maps;
  const std::vector<u8>& leafComponents = m_components[size_t(m_levels - 1)];
  for (int index : m_leafOrder) {
    const TreeNode& leaf = m_nodes[size_t(index)];
    planesOf(
        leaf, planes, [&](int cell) { return m_values[size_t(cell)]; }, &blocks);
    planesOf(
        leaf, BitLength(u32(leaf.firstCell.size())),
        [&](int cell) { return u32(leafComponents[size_t(cell)]); }, &maps);
  }
  out->Count(m_leafOrder.size() + 1, "walkability blocks");
  for (u32 word : blocks) out->U32(word);

  // Connectivity: per record its +cx, +cy and +cz matrices, one bit per pair of components.
  std::vector<u32> connectivity(wordCount, 0);
  for (size_t r = 0; r < records.size(); ++r) {
    const TreeNode& node = *records[r];
    int own = int(node.firstCell.size());
    for (const auto& [axis, neighbour, component] : node.connected) {
      // The three matrices follow one another, so the offset skips those of the earlier axes.
      int offset =
          axis == 0 ? 0 : (axis == 1 ? node.countPlus[0] : node.countPlus[0] + node.countPlus[1]) * own;
      // A row per neighbour component, a column per own one. With 2 own and neighbours of 3, 0 and
      // 1 components, axis 2, neighbour 1, own 2 gives 6 + 0 + 1 = bit 7, the last of the 8.
      u32 bit = u32(offset + (neighbour - 1) * own + (component - 1));
      connectivity[words[r] + bit / 32] |= 1u << (bit % 32);
    }
  }
  out->Count(connectivity.size(), "connectivity words");
  for (u32 word : connectivity) out->U32(word);

  out->Count(linkCount, "links");
  for (const TreeNode* node : records) {
    for (const auto& [own, target, dx, dy, dz, pathway] : node->links) {
      out->U8(u32(own));
      out->U8(u32(target));
      // Negative offsets and pathway numbers go out in two's complement, -1 as 0xFFFF.
      for (int v : {dx, dy, dz, pathway}) out->U16(u32(u16(s16(v))));
    }
  }

  out->Count(pathways.size() + 1, "pathways");
  out->Cell({0, 0, 0});
  out->Cell({0, 0, 0});
  for (const PathfinderPathwaySpec& pathway : pathways) {
    out->Cell(pathway.ends[0]);
    out->Cell(pathway.ends[1]);
  }
  if (flags) {
    // The two flag words of the blank pathway.
    out->U32(0);
    for (const PathfinderPathwaySpec& pathway : pathways) {
      out->U16(pathway.flags[0]);
      out->U16(pathway.flags[1]);
    }
  }
  if (flags && points) {
    // The blank pathway's two points. Points are written only in a format that has flags as well.
    for (int i = 0; i < 6; ++i) out->Float(0.0f);
    for (const PathfinderPathwaySpec& pathway : pathways) {
      out->Vec(pathway.points[0]);
      out->Vec(pathway.points[1]);
    }
  }

  out->Count(maps.size(), "component map words");
  for (u32 word : maps) out->U32(word);

  out->Count(records.size() + 1, "component records");
  // A blank record, as long as the four bytes and three 16-bit words written for a real one below.
  for (int i = 0; i < 10; ++i) out->U8(0);
  for (size_t r = 0; r < records.size(); ++r) {
    const TreeNode& node = *records[r];
    out->U8(u32(node.firstCell.size()));
    // The +cx and +cy counts are enough to find where all three matrices start.
    out->U8(u32(node.countPlus[0]));
    out->U8(u32(node.countPlus[1]));
    out->U8(0);
    out->U16(translation[r]);
    out->U16(words[r]);
    out->U16(firstLink[r]);
  }
  // The link counts form a byte array of their own, with the blank record's count in front.
  out->U8(0);
  for (const TreeNode* node : records) out->U8(u32(node->links.size()));

  out->Count(byteCount, "translation bytes");
  for (const TreeNode* node : records) {
    for (u8 component : node->translation) out->U8(component);
  }
}

}  // namespace

// Cells start at 0, which means not walkable. An axis needs at least one cell, as the later passes
// rely on a grid that is not empty.
PathfinderWriter::PathfinderWriter(int resX, int resY, int resZ, const ZVec3& min, const ZVec3& max)
    : m_res{resX, resY, resZ},
      m_min(min),
      m_max(max),
      m_values(size_t(resX) * size_t(resY) * size_t(resZ), 0) {
  if (resX < 1 || resY < 1 || resZ < 1 || resX > 65535 || resY > 65535 || resZ > 8192) {
    throw std::invalid_argument("pathfinder data: grid resolution");
  }
}

void PathfinderWriter::Set(int cx, int cy, int cz, u32 value) { m_values[size_t(Index(cx, cy, cz))] = value; }

// The upper bounds are left out: from (0, 0, 0) to (2, 1, 1) sets two cells. Nothing is set when a
// lower bound reaches its upper one.
void PathfinderWriter::Fill(int x0, int y0, int z0, int x1, int y1, int z1, u32 value) {
  for (int z = z0; z < z1; ++z) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) Set(x, y, z, value);
    }
  }
}

u32 PathfinderWriter::Value(int cx, int cy, int cz) const { return m_values[size_t(Index(cx, cy, cz))]; }

// The answer is the pathway's number counted from 1, as links name it.
int PathfinderWriter::AddPathway(const PathfinderPathwaySpec& pathway) {
  m_pathways.push_back(pathway);
  return int(m_pathways.size());
}

// Finds the fewest levels whose root covers the grid, but at least two, so that the root is not
// itself a leaf. A grid of 100 by 40 by 3 needs five: the side covered grows 16, 32, 64, 128.
int PathfinderWriter::Levels() const {
  int levels = 2;
  while ((8 << (levels - 1)) < std::max(m_res[0], m_res[1]) || (1 << (levels - 1)) < m_res[2]) ++levels;
  return levels;
}

std::vector<u8> PathfinderWriter::Octree() const {
  // The magic decides whether the pathways carry flags and points, so an unknown one is refused
  // before any work is done.
  bool flags = false, points = false;
  if (!ZPfOctreePacked::PathwayFormatOfMagic(magic, &flags, &points)) {
    throw std::invalid_argument("pathfinder data: unknown magic");
  }
  const int levels = Levels();
  OctreeBuilder builder(m_res, m_values, levels);
  builder.Build(m_pathways);
  Bytes out;
  builder.WriteArrays(m_pathways, flags, points, &out);
  out.Vec(unused[0]);
  for (int res : m_res) out.U32(u32(res));
  out.Vec(m_min);
  out.Vec(m_max);
  out.Vec(unused[1]);
  out.U32(u32(levels));
  // With five levels, a setting of 3 is written as 3, while 9 and 0 both become 5.
  out.U32(u32(coarseLevels > 0 ? std::min(coarseLevels, levels) : levels));
  return std::move(out.Out());
}

// Puts the magic and the packed mark in front of the bytes Octree answers.
std::vector<u8> PathfinderWriter::Data() const {
  std::vector<u8> octree = Octree();
  Bytes out;
  out.U32(magic);
  out.U8(1);  // packed
  std::vector<u8>& data = out.Out();
  data.insert(data.end(), octree.begin(), octree.end());
  return std::move(data);
}
