// A pathfinder's DATA entry from outside: magic, pack byte, packed octree. Whatever the bytes hold, the
// octree either refuses them or answers nearest-walkable, walkability and straight-walk questions and
// opens and closes its pathways without reading outside its arrays. The bytes behind the octree choose
// more query positions and cells.
#include <cstring>
#include <limits>
#include <vector>

#include "engine/pathfinder/zpfcursor.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/zstdlib/zlittleendian.h"
#include "fuzz/fuzzenvironment.h"

namespace {

// Values taken one after another from the bytes behind the octree; zero once they run out.
class Tail {
 public:
  Tail(const u8* data, size_t size) : m_data(data), m_size(size) {}
  u16 U16() {
    if (m_at + 2 > m_size) return 0;
    m_at += 2;
    return LoadLE16(m_data + m_at - 2);
  }
  float Float() {
    if (m_at + 4 > m_size) return 0.0f;
    m_at += 4;
    return LoadLEFloat(m_data + m_at - 4);
  }
  ZPfCell Cell() {
    u16 x = U16(), y = U16();
    return {x, y, U16()};
  }
  bool More() const { return m_at < m_size; }

 private:
  const u8* m_data;
  size_t m_size;
  size_t m_at = 0;
};

void AskAt(ZPfOctreePacked& tree, const ZVec3& position, float depth, float radius, float weight) {
  tree.IsWalkable(position);
  ZVec3 moved = position;
  tree.FindNearestWalkable(&moved, depth, radius, weight);
  ZPfCell cell;
  bool inCell;
  tree.LocateEndpoint(position, &cell, &inCell);
}

void WalkBetween(ZPfOctreePacked& tree, const ZVec3& from, const ZVec3& to) {
  tree.CanWalkStraight(from, to);
  ZPfPath::Release(tree.FindStraightPath(from, to));
}

// Cells of the tree and its records, read the ways a search reads them.
void ReadCell(ZPfOctreePacked& tree, const ZPfCell& cell) {
  tree.CellValue(cell);
  for (int level = 0; level <= tree.NumLevels(); ++level) {
    int component = tree.ComponentAtLevel(cell, level);
    ZPfCursor cursor(&tree, level);
    if (!cursor.MoveTo(cell)) continue;
    cursor.Move(1, 0, 0);
    cursor.Move(0, -1, 1);
    if (cursor.GetKind() == ZPfCursor::CURSOR_CELL) continue;
    u16 index = cursor.Index();
    u16 record = cursor.GetKind() == ZPfCursor::CURSOR_LEAF
                     ? tree.LeafWord(index, ZPfOctreePacked::LEAF_RECORD)
                     : tree.NodeWord(index, ZPfOctreePacked::NODE_RECORD);
    tree.Translate(record, component);
    tree.ConnectivityBit(record, u32(component) * 7);
    for (u32 i = 0; i < tree.LinkCount(record); ++i) {
      const ZPfLink& link = tree.Link(tree.Record(record).firstLink + i);
      int pathway = link.pathway < 0 ? -link.pathway : link.pathway;
      tree.PathwayFlag(u16(pathway), link.pathway < 0);
      tree.PathwayPoint(u16(pathway), 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  if (size < 5 || size > (1u << 22)) return 0;
  std::vector<u8> entry(data, data + size);
  bool flags = false, points = false;
  if (!ZPfOctreePacked::PathwayFormatOfMagic(LoadLE32(entry.data()), &flags, &points) || entry[4] == 0)
    return 0;
  ZPfOctreePacked tree(flags, points);
  u32 used = tree.Load(entry.data() + 5, u32(size - 5));
  if (!used) return 0;
  Tail tail(entry.data() + 5 + used, size - 5 - used);

  // The grid's corners and centre, and positions outside it.
  const ZVec3 low = tree.GetMin(), high = tree.GetMax();
  const ZVec3 centre = (low + high) * 0.5f;
  const float inf = std::numeric_limits<float>::infinity();
  const ZVec3 fixed[] = {
      low, high, centre, {low.x, high.y, centre.z}, {-inf, 0.0f, 0.0f}, {1e30f, 1e30f, -1e30f}};
  for (const ZVec3& position : fixed) AskAt(tree, position, 10.0f, 3.0f, 1.0f);
  WalkBetween(tree, low, high);
  WalkBetween(tree, centre, {high.x, centre.y, low.z});
  for (int i = 0; i < 16 && tail.More(); ++i) {
    ZVec3 a = {tail.Float(), tail.Float(), tail.Float()};
    ZVec3 b = {tail.Float(), tail.Float(), tail.Float()};
    AskAt(tree, a, tail.Float(), tail.Float(), tail.Float());
    WalkBetween(tree, a, b);
    ZPfCell from = tail.Cell(), to = tail.Cell();
    tree.WalkStraight(from, to);
    ReadCell(tree, from);
    ZPfCell found;
    tree.FindNearestWalkableCell(from, tail.U16(), tail.U16(), tail.Float(), &found);
    tree.SetLinkState(from, tail.Cell(), (i & 1) != 0);
  }
  ReadCell(tree, {0, 0, 0});
  tree.SetLinkState({0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}, false);
  tree.SetLinkState({0x8000, 0x8000, 0x8000}, {0xFFFF, 0xFFFF, 0xFFFF}, true);
  return 0;
}
