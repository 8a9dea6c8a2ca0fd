// The tree group: a group that keeps a spatial index (a quadtree in the group's frame) of the
// dynamic nodes inside it, so that collision lines and box queries need not walk the whole subtree.
// Tree groups nest: a tree group registers with the nearest enclosing one as a sub-tree, and flagged
// tree groups are listed upwards (the A and B lists) so that queries reach them.
#pragma once

#include "engine/geomsbase/zgroup.h"

class ZLoadGame;
class ZQuadTree;
class ZSaveGame;
class ZTreeIndexedObject;
struct ZColiLine;
struct ZTreeListing;

class ZTreeGroup : public ZGROUP {
 public:
  static constexpr int IndexedObjectCount = 5;
  static constexpr int ListACapacity = 256;
  static constexpr int ListBCapacity = 32;
  static constexpr int TreeNodeCount = 10240;
  static constexpr int SegmentCandidates = 2048;

  ZTreeGroup(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}
  ~ZTreeGroup() override;

  int GetCollisionKey() override { return 4; }
  // Refiles every node of the tree.
  void PreInit() override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override { ZGROUP::CopyFrom(other); }

  // Nesting and listing ---------------------------------------------------------------------------
  virtual void SetSelfContained(bool on);
  virtual void AddSubTree(ZTreeGroup* tree);
  virtual void RemoveSubTree(ZTreeGroup* tree);
  virtual REFTAB* GetSubTrees() { return m_subTrees; }
  // The entries of the list and their number (0 without any).
  virtual int GetListA(ZTreeGroup*** entries);
  virtual int GetListB(ZTreeGroup*** entries);
  virtual void OnNodeAdded(ZBaseGeom* node);
  virtual void OnNodeRemoved(ZBaseGeom* node);
  virtual void SetFlagA(bool on);
  // Honoured only on the scene's root group.
  virtual void SetFlagB(bool on);
  virtual bool GetFlagA() { return m_flagA != 0; }
  virtual bool GetFlagB() { return m_flagB != 0; }
  virtual bool IsSelfContained() { return m_selfContained != 0; }

  // Queries ---------------------------------------------------------------------------------------
  // The GeomRefs of the flagged nodes the renderer's collision object finds in the oriented box.
  virtual void CollectInBox(REFTAB* table, const ZMat3& mat, const ZVec3& pos, const ZVec3& halfSize, uword a,
                            uword b, u32 flag);
  // The scene's line query, answered by the renderer's collision object for the whole scene (static
  // geoms through its volume octree, moving ones through the root group's tree), whichever tree
  // group is asked: the collision kind (callers pass 0), the class mask that the node flags of a hit
  // must meet, the surface kind (a non-zero low byte counts back faces; -1 does), then whether
  // static and whether moving geoms are tested. A hit nearer than the line's fraction fills the
  // line's hit point, fraction, object and triangle (in the object's frame) and answers true; false,
  // with the line unchanged, for no hit, an inactive group or no collision object.
  virtual bool CollideQueryWithRenderer(ZColiLine* query, uword kind, uword classMask, uword surfaceKind,
                                        uword testStatic, uword testMoving);
  virtual bool ExtensionQueryM(uword a, uword b, uword c, uword d, uword e, uword f) {
    return (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, false;
  }
  // The segment (world start and delta) against the tree in the group's frame, then against every
  // B-listed tree group.
  virtual bool CollideLineLocal(ZColiLine* query, uword value, const ZVec3& start, const ZVec3& delta,
                                uword testValue, u32 nodeMask, u32 classMask);
  // The segment against the tree, the group's frame taken to be the world's.
  virtual bool CollideSegment(ZColiLine* query, uword value, const ZVec3& start, const ZVec3& delta,
                              uword testValue, u32 nodeMask, u32 classMask);
  // The visible, active nodes of the tree inside the oriented box that carry a flag of the mask.
  virtual int CollectNodesInBox(ZBaseGeom** nodes, ZBaseGeom** end, u32 flagMask, const ZMat3& mat,
                                const ZVec3& centre, const ZVec3& halfSize, uword a, uword b);

  // The index -------------------------------------------------------------------------------------
  virtual ZQuadTree* GetTree() { return m_tree; }
  // Enters every dynamic node below the node into the tree, skipping self-contained tree groups and
  // other tree groups with flag B.
  virtual void InsertSubtree(ZBaseGeom* node);
  virtual void RemoveSubtreeFromTree(ZBaseGeom* node);
  // The node's entry in the tree (a memory handle), 0 without tree.
  virtual u32 InsertNode(ZBaseGeom* node);
  virtual void MoveNode(ZBaseGeom* node);
  virtual void RemoveNode(ZBaseGeom* node);
  // A new tree over the group's box, filled with the dynamic nodes below; the same for every
  // B-listed tree group.
  virtual void BuildTree();
  virtual void FreeTree();

  // Indexed objects -------------------------------------------------------------------------------
  virtual void SaveIndexedObjects(ZSaveGame* writer, s32 value);
  virtual bool LoadIndexedObjects(ZLoadGame* reader);
  virtual void FreeIndexedObjects();
  virtual void IndexedOperationA(int index, uword value);
  virtual void IndexedOperationB(int index, uword a, uword b, uword c);
  virtual ZTreeIndexedObject* GetIndexedObject(int index);
  void SetIndexedObject(int index, ZTreeIndexedObject* object);
  s32 GetLastValue() const { return m_lastValue; }

  // Object collision records: a tree group whose class keeps records of its own in the scene's
  // object collision part says so, and reads them from the position it is given (never past end);
  // it answers the position after them, or null when they do not fit. The base keeps none.
  virtual bool TakesCollisionRecords() { return false; }
  virtual const u8* ReadCollisionRecords(const u8* at, const u8* end) {
    (void)end;
    return at;
  }

  // The group's box in its own frame, widened by the boxes of every node below.
  void GetTreeBox(ZVec3* low, ZVec3* high);

 private:
  ZTreeGroup* EnclosingTreeGroup();
  // Appends the entry to the A or B list and, unless this group stands for its entries
  // (self-contained, that list's flag, or no parent), lists it above as well. Overflow is logged and
  // dropped.
  void AddToList(bool listB, ZTreeGroup* entry);
  void RemoveFromList(bool listB, ZTreeGroup* entry);
  void AddToListA(ZTreeGroup* entry) { AddToList(false, entry); }
  void RemoveFromListA(ZTreeGroup* entry) { RemoveFromList(false, entry); }
  void AddToListB(ZTreeGroup* entry) { AddToList(true, entry); }
  void RemoveFromListB(ZTreeGroup* entry) { RemoveFromList(true, entry); }
  // Sets or clears the A or B flag: the group then stands above for its own entries of that list,
  // or hands them back.
  void SetListFlag(bool listB, bool on);
  ZTreeListing* Listing(bool make);
  void ReleaseListingIfEmpty();
  // The node's box in this group's frame.
  void NodeBox(ZBaseGeom* node, ZVec3* low, ZVec3* high);
  bool QueryAndTest(ZColiLine* query, const ZVec3& from, const ZVec3& to, const ZVec3& start,
                    const ZVec3& delta, uword testValue, u32 nodeMask, u32 classMask);
  bool TestCandidate(ZColiLine* query, ZBaseGeom* node, const ZVec3& start, const ZVec3& delta,
                     uword testValue, u32 nodeMask, u32 classMask);
  void WalkTreeGroups(ZBaseGeom* node, bool add);
  bool SkipsInSubtree(ZBaseGeom* node);

  u8 m_selfContained = 0;
  ZTreeIndexedObject* m_indexed[IndexedObjectCount] = {};
  ZQuadTree* m_tree = nullptr;
  u8 m_flagA = 0;
  u8 m_flagB = 0;
  REFTAB* m_subTrees = nullptr;
  ZTreeListing* m_listing = nullptr;
  s32 m_lastValue = -1;
};
