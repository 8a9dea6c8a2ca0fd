// Groups: scene objects with child nodes, kept to what the scene nodes use until the scene-object
// layer is built. Children form a chain from the first child through the nodes' next-sibling links.
#pragma once

#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zvec3.h"

// Group flag bits.
enum : u32 { GROUPFLAG_BOUNDSMARK = 0x4000 };

class ZGROUP : public ZGEOM {
 public:
  ZGROUP(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  // The children stay where they are, without a parent.
  ~ZGROUP() override;

  // Merges the boxes of the children that count into the group's box.
  bool GetBounds() override;
  void GetNextChild(ZBaseGeom** iterator) override;
  // Appends the node to the children and makes this group its parent.
  virtual void AddChild(ZBaseGeom* child, bool atFront = false, bool notifyEditor = true);
  // Takes the node out of the children.
  virtual void RemoveChild(ZBaseGeom* child, bool quiet);
  virtual ZGEOM* CreateChild(const char* name, const char* className, bool atFront, bool notifyEditor);
  virtual ZGEOM* CreateChildOfType(const char* name, u32 ref, u32 typeId, bool atFront, bool notifyEditor);
  // Told when a child became dynamic.
  virtual void OnChildDynamic(ZBaseGeom* child) { (void)child; }
  // The order in which marked groups recompute their bounds: deeper groups first.
  virtual s32 GetBoundsSortKey();

  ZBaseGeom* GetFirstChild() const { return m_firstChild; }
  ZBaseGeom* GetLastChild() const { return m_lastChild; }
  u32 GetGroupFlags() const { return m_groupFlags; }
  void SetGroupFlags(u32 value, u32 mask) { m_groupFlags = (m_groupFlags & ~mask) | (value & mask); }
  // The copies of the node's box that the bounds propagation keeps up to date.
  void SetBoundCopies(const ZVec3& halfSize, const ZVec3& centre) {
    m_boundSize = halfSize;
    m_boundCenter = centre;
  }
  const ZVec3& GetBoundSizeCopy() const { return m_boundSize; }

 private:
  ZBaseGeom* m_firstChild = nullptr;
  ZBaseGeom* m_lastChild = nullptr;
  ZVec3 m_boundSize = {};
  ZVec3 m_boundCenter = {};
  u32 m_groupFlags = 0x3000000;
};

// Groups with a spatial tree of their members. The tree itself is not built yet: nothing is
// inserted and no handle is given.
class ZTreeGroup : public ZGROUP {
 public:
  ZTreeGroup(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}

  virtual bool AcceptsMembers() { return true; }
  virtual bool BlocksSearch() { return false; }
  // The member's handle in the tree, 0 when not inserted.
  virtual u32 InsertNode(ZBaseGeom* node) {
    (void)node;
    return 0;
  }
  virtual void UpdateNode(ZBaseGeom* node) { (void)node; }
  virtual void RemoveNode(ZBaseGeom* node) { (void)node; }
};

// Rooms: tree groups that keep member lists of the nodes in them.
class ZROOM : public ZTreeGroup {
 public:
  ZROOM(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZTreeGroup(info, name, node) {}

  virtual void RemoveDynamicMember(ZBaseGeom* node) { (void)node; }
};

// Type identifiers of the base scene classes.
enum : u32 {
  GEOMTYPE_ZGEOM = 0,
  GEOMTYPE_ZGROUP = 0x100001,
  GEOMTYPE_ZSTDOBJ = 0x200002,
  GEOMTYPE_ZTREEGROUP = 0x100020,
  GEOMTYPE_ZROOM = 0x100021,
};
