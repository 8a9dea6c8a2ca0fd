// A dynamic loose quadtree for moving objects over the 16-bit fixed-point space of ztreequery.h.
// The horizontal plane (x and z) is subdivided; y is kept with every object and tested by the
// queries, but never subdivided.
//
// An object sits in the node whose cell is the power of two above its largest extent, found by its
// centre. Since the object then reaches at most half a cell beyond that cell, every node's query
// region is its cell widened by half a cell on each side. Nodes come from a fixed pool made at
// construction, so moving objects allocates nothing; only the object records are allocated.
#pragma once

#include "engine/zstdlib/zitempool.h"
#include "engine/zstdlib/ztreequery.h"

struct ZQuadTreeObject;

struct ZQuadTreeNode {
  ZQuadTreeObject* objects;  // head of the node's object list
  u16 child[4];              // pool indices, 0 = none (index 0 is the root, never a child)
  u16 parent;
  u16 depth;  // root 0, at most 15; the cell is 0x10000 >> depth units in x and z
};

// One inserted object, allocated through EngineAlloc. The owner keeps it and frees it with
// EngineFree after taking it out (UnlinkObject, then ReleaseEmptyNode of its node).
struct ZQuadTreeObject {
  ZQuadTreeObject* next;
  ZQuadTreeObject* prev;
  ZTreeItem item;  // what query callbacks receive: the owner's word and the box
  u16 node;        // the node that holds it; left as it was by UnlinkObject
};

class ZQuadTree {
 public:
  static constexpr int MaxDepth = 15;
  static constexpr s32 MaxFixed = 0xFFFF;

  // The node count includes the root; it is kept within 1 to 65,536.
  explicit ZQuadTree(int nodeCount);
  ZQuadTree(const ZQuadTree&) = delete;
  ZQuadTree& operator=(const ZQuadTree&) = delete;
  ~ZQuadTree();

  void SetOrigin(const ZVec3& origin) { m_origin = origin; }
  const ZVec3& GetOrigin() const { return m_origin; }
  void SetScale(float scale) { m_scale = scale; }
  float GetScale() const { return m_scale; }

  // The box is converted with the minimum truncated and the maximum truncated + 1.
  ZQuadTreeObject* Insert(const ZVec3& min, const ZVec3& max, uword word);
  // A box reaching outside 0..0xFFFF is moved, keeping its size, so that its maximum is 0xFFFF on
  // every axis.
  ZQuadTreeObject* InsertFixed(s32 minX, s32 minY, s32 minZ, s32 maxX, s32 maxY, s32 maxZ, uword word);

  // The object keeps its size; its centre is converted truncated + 1 on each axis.
  void MoveObject(ZQuadTreeObject* object, const ZVec3& centre);
  void MoveObjectFixed(ZQuadTreeObject* object, s32 x, s32 y, s32 z);
  void SetObjectBox(ZQuadTreeObject* object, const ZVec3& min, const ZVec3& max);
  void SetObjectBoxFixed(ZQuadTreeObject* object, s32 minX, s32 minY, s32 minZ, s32 maxX, s32 maxY, s32 maxZ);

  // Every object whose box overlaps the world box; the query box is widened by 1 below and 2 above
  // in fixed units. Subtrees whose region lies inside it are reported without tests.
  bool QueryBox(ZTreeQuery* query, const ZVec3& min, const ZVec3& max);
  // Every object whose box the segment meets.
  bool QuerySegment(ZTreeQuery* query, const ZVec3& from, const ZVec3& to);
  // Every object: each node's own, then its children 0 to 3, depth first from the root.
  bool ForEach(ZTreeQuery* query);

  // Takes the object out of its node's list.
  void UnlinkObject(ZQuadTreeObject* object);
  // Gives an empty node back to the pool, and its parent when that became empty too. The root and
  // its children, and nodes that hold objects or children, stay.
  void ReleaseEmptyNode(int node);

  // The owner lowers the count when it takes an object out for good.
  int GetObjectCount() const { return m_objectCount; }
  void SetObjectCount(int count) { m_objectCount = count; }
  const ZQuadTreeNode& GetNode(int index) const { return m_nodes[index]; }
  int GetNodesInUse() const { return m_nodesInUse; }

  // Depth of an object whose largest extent (maximum - minimum + 1) is the given size.
  static int DepthForSize(s32 size);

 private:
  s32 CellSize(int node) const { return 0x10000 >> m_nodes[node].depth; }
  int NewChild(int parent, int slot);
  void FreeNode(int node);
  void LinkObject(ZQuadTreeObject* object, int node);
  // Descends from the root by the object's centre to the depth its size asks for.
  void Place(ZQuadTreeObject* object);
  // Moves an object whose box changed but whose size still suits its node's cell.
  void Relink(ZQuadTreeObject* object, const s32 oldCentre[3]);
  void Reinsert(ZQuadTreeObject* object);
  void ToFixedBox(s32 out[6], const ZVec3& min, const ZVec3& max) const;
  bool SearchBox(int node, s32 cx, s32 cz, ZTreeQuery* query);
  bool SearchSegment(int node, s32 cx, s32 cz, ZTreeQuery* query);
  bool ReportSubtree(int node, ZTreeQuery* query);

  ZItemPool m_pool;
  ZQuadTreeNode* m_nodes = nullptr;  // the pool's items; the root is index 0
  int m_nodesInUse = 0;
  int m_objectCount = 0;
  float m_scale = 0.125f;
  ZVec3 m_origin{0.0f, 0.0f, 0.0f};
};
