// A read-only loose octree built offline and stored as one block of scene data, queried by box,
// point or segment in the 16-bit fixed-point space of ztreequery.h. Segment queries visit children
// nearest first and stop at the first child that lies beyond the best hit so far.
//
// Block layout (little-endian):
//   0   u32  byte offset of the item array from the start of the block
//   4   3 floats  origin;  16  float  scale
//   20  6-byte nodes, node 0 the root:
//         u16 flags: bits 0-2 octant in the parent (bit 0 upper x, bit 1 upper y, bit 2 upper z),
//                    bits 3-14 item count, bit 15 last of its siblings
//         u16 first child (0 = none; the children are consecutive up to the one with bit 15)
//         u16 first item (the node's items are consecutive)
//   items: 16 bytes each: u32 reference word, six u16 box values (minimum x, y, z, maximum x, y, z)
//
// The block comes from level data, so Init checks every offset, index and count against the block
// size and refuses a block that does not form a tree of at most 16 levels with disjoint item runs.
// The block is never written: the items are copied into a table of pointer-width words (what the
// callbacks receive), which ForEach can turn from stored indices into pointers.
#pragma once

#include <algorithm>

#include "engine/zstdlib/ztreequery.h"

class ZPackedOctree {
 public:
  static constexpr u32 HeaderSize = 20;
  static constexpr u32 NodeSize = 6;
  static constexpr u32 ItemSize = 16;
  static constexpr int MaxDepth = 15;
  static constexpr int MaxChildren = 8;

  ZPackedOctree() = default;
  ZPackedOctree(const ZPackedOctree&) = delete;
  ZPackedOctree& operator=(const ZPackedOctree&) = delete;
  ~ZPackedOctree();

  // Binds the tree to a block of the given size and takes origin and scale from it. A block that
  // fails the checks is refused with an error in the log; the tree is then empty.
  bool Init(const void* block, u32 size);
  // What Init would refuse the block for ("has no room for its nodes", "is damaged"); null when
  // the block forms a tree. Nothing is logged.
  static const char* Fault(const void* block, u32 size);
  void Release();
  bool IsBound() const { return m_block != nullptr; }

  void SetOrigin(const ZVec3& origin) { m_origin = origin; }
  const ZVec3& GetOrigin() const { return m_origin; }
  float GetScale() const { return m_scale; }

  // The caller fills the query's box in fixed units.
  bool QueryBox(ZTreeQuery* query);
  bool QueryPoint(ZTreeQuery* query, const ZVec3& point);
  // Items whose box the segment meets before the query's best fraction (query->nearest).
  bool QuerySegment(ZTreeQuery* query, const ZVec3& from, const ZVec3& to);
  // Replaces every item's word by the function's result for it (turns stored indices into
  // pointers after loading): the root's items first, then the children depth first.
  void ForEach(uword (*function)(uword word));

  // The item of the index in the tree's item table (the order of the block); null past its end.
  const ZTreeItem* GetItem(u32 index) const { return index < m_itemCount ? &m_items[index] : nullptr; }
  // The index of an item a query callback received from this tree.
  u32 ItemIndex(const ZTreeItem* item) const { return u32(item - m_items); }
  int GetNodeCount() const { return int(m_nodeCount); }
  int GetItemCount() const { return int(m_itemCount); }

 private:
  struct Node {
    u16 flags;
    u16 firstChild;
    u16 firstItem;
    int ItemCount() const { return (flags >> 3) & 0xFFF; }
    int Octant() const { return flags & 7; }
    bool Last() const { return (flags & 0x8000) != 0; }
  };
  // A node with its cell: the cell's centre and size. The node's (loose) region is the centre
  // plus or minus the size.
  struct Cell {
    u32 node;
    s32 centre[3];
    s32 size;
  };

  static u32 NodeCount(u32 itemOffset) {
    return std::min<u32>((itemOffset - HeaderSize) / NodeSize, 0x10000);
  }
  Node ReadNode(u32 index) const;
  bool Validate(u32 nodeCount, u32 itemCount) const;
  // The node's children (how many), with their cells.
  int ChildIndices(u32 node, u32 out[MaxChildren]) const;
  int Children(const Cell& parent, Cell out[MaxChildren]) const;
  bool ReportSubtree(u32 node, ZTreeQuery* query);
  void ForEachIn(u32 node, uword (*function)(uword word));
  bool SearchBox(const Cell& cell, ZTreeQuery* query);
  bool SearchPoint(const Cell& cell, const s32 point[3], ZTreeQuery* query);
  bool SearchSegment(const Cell& cell, ZTreeQuery* query);
  static Cell Root() { return {0, {0x8000, 0x8000, 0x8000}, 0x10000}; }

  ZVec3 m_origin{0.0f, 0.0f, 0.0f};
  float m_scale = 1.0f;
  const u8* m_block = nullptr;
  u32 m_nodeCount = 0;
  u32 m_itemCount = 0;
  ZTreeItem* m_items = nullptr;
};
