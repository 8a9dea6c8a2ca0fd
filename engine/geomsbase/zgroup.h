// The group: a geom that owns child nodes and gives the scene its tree. Children are linked through
// their nodes' sibling links; group children always come before all other children, and lookups by
// path rely on that order. The group keeps the union of its children's boxes, its bound children,
// its light children and a few values from the level data.
//
// Debug drawing, helpers, subtree duplication and the dump: engine/geomsbase/zgroupaids.cpp.
#pragma once

#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zvec3.h"

class DEdivuGeom;
class ZTreeGroup;

// Type identifiers of the base scene classes.
enum : u32 {
  GEOMTYPE_ZGEOM = 0,
  GEOMTYPE_ZGROUP = 0x100001,
  GEOMTYPE_ZSTDOBJ = 0x200002,
  GEOMTYPE_ZHELPER = 0x200005,
  GEOMTYPE_ZGATE = 0x200015,
  GEOMTYPE_ZBOUND = 0x20001C,
  GEOMTYPE_ZTREEGROUP = 0x100020,
  GEOMTYPE_ZROOM = 0x100021,
  GEOMTYPE_DEBUGGEOM = 0xE3,
};

// Group flag bits.
enum : u32 {
  GROUPFLAG_MASTERWORLD = 0x2,      // master world file group
  GROUPFLAG_80 = 0x80,              // set by a room's properties
  GROUPFLAG_AMBIENT = 0x200,        // ambient values set
  GROUPFLAG_LOADEDWORLD = 0x800,    // loaded world file group
  GROUPFLAG_BOUNDSMARK = 0x4000,    // marked for the bounds recomputation
  GROUPFLAG_DYNAMIC = 0x8000,       // contains a dynamic node
  GROUPFLAG_LIGHT = 0x10000,        // contains a light
  GROUPFLAG_SHINESIN = 0x1000000,   // lights inside shine in
  GROUPFLAG_SHINESOUT = 0x2000000,  // lights inside shine out
  GROUPFLAG_RESET = 0x40000000,     // origin moved to the bounds centre
  GROUPFLAG_WORLDFILES = GROUPFLAG_MASTERWORLD | GROUPFLAG_LOADEDWORLD,
  GROUPFLAG_DEFAULT = GROUPFLAG_SHINESIN | GROUPFLAG_SHINESOUT,
};

class ZGROUP : public ZGEOM {
 public:
  ZGROUP(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  // Deletes every child node.
  ~ZGROUP() override;

  // Overrides of ZGEOM ----------------------------------------------------------------------------
  // The union of the children's boxes (the root of a scene with debug display starts flat and wide).
  bool GetBounds() override;
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  int GetCollisionKey() override { return 3; }
  // Pre-order walk of the subtree; the iterator starts at the group's own node.
  void GetNextChild(ZBaseGeom** iterator) override;
  ZBaseGeom* FirstChildNode() override { return m_firstChild; }
  void SetDebugBit10(bool on) override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // The group first, then every child in order.
  int ReceivePostedMessage(u32 message, uword data, ZGEOM* sender) override;
  void PreInit() override { ZGEOM::PreInit(); }
  bool ContainsPoint(const ZVec3& point, float margin) override;
  float DistanceToPoint(const ZVec3& point) override;
  ZGEOM* DuplicateInto(ZGROUP* group, DBLK* properties, const char* name, ZGEOMCLASSINFO* info,
                       bool withChildren) override;
  ZGEOM* DuplicateIntoByRef(ZGROUP* group, u32 ref, DBLK* properties, const char* name,
                            bool withChildren) override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;
  void CollectRefs(REFTAB* table, u32 typeMask) override;
  void DebugDump(int indent, int level) override;

  // Group operations --------------------------------------------------------------------------------
  virtual bool IsSpecialGroup() { return false; }
  // Debug drawing through the scene's debug geom: the Create forms make it when missing.
  virtual int DebugDraw3(uword a, uword b, uword c);
  virtual bool DebugDraw4(uword a, uword b, uword c, uword d);
  virtual bool DebugDraw1(uword a);
  virtual ZGEOM* GetDebugGeom();
  virtual int DebugDraw4Create(uword a, uword b, uword c, uword d);
  virtual bool DebugDraw5(uword a, uword b, uword c, uword d, uword e);
  virtual bool DebugDraw1B(uword a);
  virtual ZGEOM* GetDebugGeomB() { return GetDebugGeom(); }
  virtual int DebugDraw5Create(uword a, uword b, uword c, uword d, uword e);
  virtual bool DebugDraw6(uword a, uword b, uword c, uword d, uword e, uword f);
  virtual bool DebugDraw1C(uword a);
  virtual int DebugQuery3(uword a, uword b, uword c) { return (void)a, (void)b, (void)c, 0; }
  virtual int DebugQuery5(uword a, uword b, uword c, uword d, uword e) {
    return (void)a, (void)b, (void)c, (void)d, (void)e, 0;
  }
  // Typed forms of the debug lines and boxes above, through the scene's debug geom (made when
  // missing by the adding forms). A handle of 0 names nothing: removing it does nothing.
  int AddDebugLine(const ZVec3& from, const ZVec3& to, u32 colour);
  void RemoveDebugLine(int handle);
  // A box is its frame, its centre in the world and its half-size along the frame's axes.
  int AddDebugBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize, u32 colour, u32 flags);
  // False when there is no debug geom to ask.
  bool UpdateDebugBox(int handle, const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize, u32 colour,
                      u32 flags);
  void RemoveDebugBox(int handle);
  // A text marker child at the position.
  virtual ZGEOM* CreateHelper(const ZVec3& position, const char* text, u32 colour, const char* name);
  // Whether the line (start and delta in the group's frame) passes the group's box and, with bound
  // children, a bound child.
  virtual bool TestLineThroughBounds(const ZVec3& start, const ZVec3& delta, uword out);
  virtual ZGEOM* FindLoadedWorldGroup(const char* path) {
    return FindGroupByPath(path, GROUPFLAG_LOADEDWORLD);
  }
  virtual ZGEOM* FindMasterWorldGroup(const char* path) {
    return FindGroupByPath(path, GROUPFLAG_MASTERWORLD);
  }
  // A child by path ("A\B\C", '*' wildcards in the last part), or, with after, among the siblings
  // that follow it.
  virtual ZGEOM* FindChild(const char* path, ZBaseGeom* after = nullptr);
  virtual int GetDepth();
  virtual float GetScale() { return m_scale; }
  virtual void AddBound(u32 ref);
  virtual void RemoveBound(u32 ref);
  // Disabled: logs so and answers false.
  virtual bool GetAmbientSettings(float* a, float* b, float* c, float* d);
  virtual void FindOrDuplicateWorldGroup(ZGEOM* geom, ZGROUP** result);
  virtual void SetAmbient(float a, float b);
  virtual void RecalcBoundsDeep();
  virtual void RecalcBounds() { GetBounds(); }
  virtual void MarkContainsDynamic();
  virtual void AddChildGeom(ZGEOM* geom, bool atFront, bool notifyEditor);
  virtual void AddChild(ZBaseGeom* child, bool atFront = false, bool notifyEditor = true);
  // Quiet: the tree groups above are not told.
  virtual void RemoveChild(ZBaseGeom* child, bool quiet);
  virtual ZGEOM* CreateChild(const char* name, const char* className, bool atFront, bool notifyEditor);
  virtual ZGEOM* CreateChildOfType(const char* name, u32 ref, u32 typeId, bool atFront, bool notifyEditor);
  virtual void GetNextGroup(ZBaseGeom** iterator);
  virtual void GetNextChildOutsideRooms(ZBaseGeom** iterator);
  virtual u32 ModifyGroupFlags(u32 set, u32 clear);
  virtual u32 GetGroupFlags() { return m_groupFlags; }
  // The debug grid drawn over the group, switched by the debug keys.
  virtual void SetGridDisplay(bool on) { m_gridDisplay = on; }
  bool GetGridDisplay() const { return m_gridDisplay; }
  // What the group-tree walk of the views reads of the group: its flags word. A group that holds a
  // dynamic node (0x8000) is entered without testing its bounds, which may lag behind that node.
  virtual u32 GetTreeFlags() { return m_groupFlags; }
  // Moves the group's origin to its bound centre (on) or back, the children keeping their places.
  virtual void SetReset(bool on);
  // The group's light list as word pairs, low three bits cleared, while they fit before end.
  virtual uword* CollectLights(uword* out, uword* end);
  virtual bool ReadIsZero(DBLK* block);
  virtual void UpdateBoundsDeep();
  // The union of the children's boxes in the group's frame; a half-size of -1e38 without any.
  virtual void GetChildrenBox(ZVec3* centre, ZVec3* halfSize, bool skipHidden);
  // Box collection: the geoms below the group, in tree order, of the collision kind (GetCollisionKey)
  // whose nodes have a box, carry a node flag of the class mask (0: any) and meet the oriented box
  // given in the group's frame; at most end - out are written. Answers how many were written.
  virtual int CollectGeomsInBox(ZGEOM** out, ZGEOM** end, int kind, const ZMat3& mat, const ZVec3& centre,
                                const ZVec3& halfSize, u32 classMask);
  // The group of the first path segment among the leading group children that has a bit of the
  // mask, or the geom its FindChild finds for the rest of the path.
  virtual ZGEOM* FindGroupByPath(const char* path, u32 groupFlagMask);

  // The chain of the geom's parents below the root group, by name, below this group: missing groups
  // are copied without their children. Answers the group standing for the geom's parent (this group
  // for a geom right below the root, or when a copy cannot be made).
  ZGROUP* MirrorParentChain(ZGEOM* geom);

  // Accessors -----------------------------------------------------------------------------------------
  ZBaseGeom* GetFirstChild() const { return m_firstChild; }
  ZBaseGeom* GetLastChild() const { return m_lastChild; }
  u32 GetChildCount() const { return m_childCount; }
  REFTAB* GetBoundTable() const { return m_boundTable; }
  u32 GetLightList() const { return m_lightList; }
  s32 GetValueA() const { return m_valueA; }
  void SetValueA(s32 value) { m_valueA = value; }
  s32 GetValueB() const { return m_valueB; }
  void SetValueB(s32 value) { m_valueB = value; }
  const ZVec3& GetBoundSizeCopy() const { return m_boundSize; }
  const ZVec3& GetBoundCenterCopy() const { return m_boundCenter; }
  // The copies of the node's box that the bounds propagation keeps up to date.
  void SetBoundCopies(const ZVec3& halfSize, const ZVec3& centre) {
    m_boundSize = halfSize;
    m_boundCenter = centre;
  }
  void GetAmbient(float* a, float* b) const {
    *a = m_ambient[0];
    *b = m_ambient[1];
  }

  // The nearest tree group at or above the geom's node (rooms are tree groups), and the nearest one
  // with flag B, searched upwards without passing a self-contained one.
  static ZTreeGroup* NearestTreeGroup(ZGEOM* geom);
  static ZTreeGroup* NearestFlagBTreeGroup(ZGEOM* geom);

  // Counts every child linked into or out of any group: what a walk of the tree found still
  // holds while the count stays the same.
  static u32 TreeChanges() { return s_treeChanges; }

 protected:
  // Deletes the children: each node is deleted and given back, which unlinks it.
  void DeleteChildren();
  // The word pairs of one of the store's pair lists, low three bits cleared, while they fit before
  // end.
  uword* CollectPairs(u32 list, uword* out, uword* end);

 private:
  void LinkChild(ZBaseGeom* child, bool atFront);
  void UnlinkChild(ZBaseGeom* child);
  void NoteChildAdded(ZBaseGeom* child);
  // A child's box in the group's frame (a group child's from its own children); false when it
  // gives none.
  bool ChildBox(ZBaseGeom* child, bool skipHidden, ZVec3* low, ZVec3* high);
  ZGEOM* FindChildAfter(const char* path, ZBaseGeom* after);
  ZGEOM* FindChildByPath(const char* path);
  // The scene's debug geom; made below the root group when missing and asked to.
  DEdivuGeom* FindDebugGeom(bool create);
  void WalkSubtree(ZBaseGeom** iterator, bool groupsOnly, bool outsideRooms);
  // The references of the children, in order.
  void CollectChildRefs(REFTAB* refs);
  // Duplicates the children named into the copy, in order.
  void DuplicateChildren(REFTAB* children, ZGEOM* copy, bool byRef, u32 ref);

  ZVec3 m_boundSize = {};
  ZVec3 m_boundCenter = {};
  u32 m_groupFlags = GROUPFLAG_DEFAULT;
  s32 m_valueA = -1;
  s32 m_valueB = 0;
  float m_ambient[2] = {};
  REFTAB* m_boundTable = nullptr;
  u32 m_lightList = 0;
  u32 m_childCount = 0;
  ZBaseGeom* m_firstChild = nullptr;
  ZBaseGeom* m_lastChild = nullptr;
  float m_scale = 1.0f;
  bool m_gridDisplay = false;

  static u32 s_treeChanges;
};
