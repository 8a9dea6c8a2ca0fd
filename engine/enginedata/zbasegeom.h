// The scene node: the low-level record every scene object sits on. It carries what the engine needs
// without calling into the object: the local transform, the bounding box, the parent and sibling
// links, the state flags, the handles into room lists, tree groups and light lists, and the
// drawable primitive. Nodes live in the node pool of the scene's GeomBuffer, which names them by
// their position in the pool; links inside the pool are 1-based pool indices.
#pragma once

#include <atomic>

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class GeomBuffer;
class ZEngineDataBase;
class ZGEOM;
class ZGROUP;
class ZLoadGame;
class ZROOM;
class ZSaveGame;
class ZTreeGroup;
struct ZRoomList;

class ZBaseGeom {
 public:
  enum Flag : u32 {
    TreeBits = 0x000000FF,        // tree classes; set on a node, also set on every ancestor
    Inactive = 0x00000400,        // the node and its object are switched off
    Hidden = 0x00000800,          // not drawn, out of the room lists
    HasDrawEntry = 0x00001000,    // the drawing core holds a draw entry for it
    NoRoomLists = 0x00002000,     // out of the member lists of its rooms
    RoomAssign = 0x00004000,      // a dynamic node whose rooms are found automatically
    HasLightList = 0x00008000,    // owns a light list
    Dynamic = 0x00040000,         // moves; kept in room lists of its own
    Moved = 0x00100000,           // transform or bounds changed since the last update
    TreeHidden = 0x00200000,      // hidden with a whole subtree
    RoomObjects = 0x00400000,     // a room above keeps run-time objects
    Initialised = 0x00800000,     // the owner has been initialised
    LightChanged = 0x01000000,    // the lighting must be sent to the renderer again
    LightListDirty = 0x02000000,  // the light list must be rebuilt
    Free = 0x04000000,            // the pool slot holds no live node
    SceneNode = 0x08000000,       // made while the scene loaded; its light list comes with the scene
    Marked = 0x10000000,          // transient mark of the drawing and collision passes
    InMovedList = 0x20000000,     // in the moved-node list
    InDynamicGroup = 0x40000000,  // below a dynamic node; the room-list field names that root
    Deleting = 0x80000000,        // the object is being deleted
    SwitchedOff = Inactive | Hidden | TreeHidden,
  };
  // A node without an object reads as a standard object.
  static constexpr u32 OwnerlessType = 0x200002;
  static constexpr u32 TypeDrawable = 0x200000;
  static constexpr u32 TypeLight = 0x800000;
  static constexpr u32 TypeTreeGroup = 0x100020;
  // Box half-sizes are never smaller than this on any axis.
  static constexpr float MinHalfSize = 0.0001220703125f;

  // An empty node: identity matrix, no box, no links, lighting to be sent.
  ZBaseGeom();

  // State and flags -----------------------------------------------------------------------------
  // The one way to change flags with side effects on room lists, tree bits and light lists.
  void ModifyFlags(u32 set, u32 clear);
  void SetLowFlagsUp(u32 set, u32 clear);
  void Activate();
  void Deactivate();
  void SetHidden(bool on);
  void SetTreeHidden(bool on);
  void SetDynamic(bool on);
  void SetNoRoomLists(bool on) { on ? ModifyFlags(NoRoomLists, 0) : ModifyFlags(0, NoRoomLists); }
  void SetChildrenHidden(bool on);
  void SetDynamicGroupRoot(ZBaseGeom* root);
  void ClearDynamicGroupRoot();
  // Ends the object and leaves the slot Free inside the pool.
  void Delete();
  // Gives the slot back to the GeomBuffer.
  void Release();
  // The other node's primitive, flags (but those this node keeps), light-list state, placement and
  // box; the geoms' own state is theirs to copy (ZGEOM::Duplicate).
  void CopyFrom(ZBaseGeom* other);

  u32 GetFlags() const { return m_flags; }
  // Counts, over every node, the changes to what a walk of the tree meets and where: a node made,
  // linked, unlinked or deleted, a new place, orientation or box (every change that marks a node
  // Moved), a node switched on or off or hidden or shown, and whatever else a walker's answer
  // depends on and notes here (a group's flags, say). What a walk found still holds while the count
  // stays the same. It never counts backwards; 64 bits never wrap in a program's life.
  static u64 PlacementChanges() { return s_placementChanges; }
  static void NotePlacementChange() { ++s_placementChanges; }
  bool Has(u32 flags) const { return (m_flags & flags) != 0; }
  bool IsSwitchedOff() const { return Has(SwitchedOff); }

  // Links ---------------------------------------------------------------------------------------
  ZBaseGeom* GetParent() const { return m_parent; }
  void SetParent(ZBaseGeom* parent) {
    m_parent = parent;
    NotePlacementChange();
  }
  ZGEOM* GetParentGeom() const;
  ZGEOM* GetOwner() const { return m_owner; }
  void SetOwner(ZGEOM* owner) {
    m_owner = owner;
    NotePlacementChange();
  }
  ZBaseGeom* GetNextSibling() const { return m_nextSibling; }
  void SetNextSibling(ZBaseGeom* next) {
    m_nextSibling = next;
    NotePlacementChange();
  }
  ZBaseGeom* GetPrevSibling() const;
  void SetPrevSibling(ZBaseGeom* prev);
  // The root of the enclosing dynamic group; null unless InDynamicGroup.
  ZBaseGeom* GetRoomListNode() const;
  void SetRoomListNode(ZBaseGeom* node);
  // The owner's class or one of its parents has the type identifier.
  bool IsKindOf(u32 typeId) const;
  u32 GetTypeId() const;
  const char* GetName() const;
  void GetNameString(zstring* out, bool withPath) const;
  // Children of a group owner, first to last; null for a node that is not a group's.
  ZBaseGeom* GetFirstChild() const;
  // The next node of a pre-order walk of root's subtree, root itself left out; null after the last.
  ZBaseGeom* NextInSubtree(const ZBaseGeom* root) const;

  // Tree groups -----------------------------------------------------------------------------------
  ZTreeGroup* FindTreeGroup() const;
  ZTreeGroup* FindActiveTreeGroup() const;
  void AddToTreeGroup();
  void RemoveFromTreeGroup(ZGEOM* hint);
  // The per-frame step for a moved node.
  void UpdateMoved();
  u32 GetTreeHandle() const { return m_treeHandle; }
  // Set by the tree group that holds the node's entry (0: in no tree).
  void SetTreeHandle(u32 handle) { m_treeHandle = handle; }

  // Forwarders to the owner (0 or false without one) ------------------------------------------------
  int CallEvent(int type, uword first, uword second, ZGEOM* sender);
  bool HasEvents() const;
  bool Save(ZSaveGame* writer);
  bool Load(ZLoadGame* reader);
  void PostLoad();
  void PostLoad2();
  void SetDebugDisplay(bool on);
  u32 GetDebugFlags() const;
  void SetDebugFlags(u32 value, u32 mask);

  // Primitive: the offset of the drawable's record in the renderer's primitive buffer, 0 for none.
  // A node that had one and has a draw entry loses the entry (unless it is a light's).
  void SetPrimitive(u32 primitive);
  u32 GetPrimitive() const { return m_primitive; }
  // The drawing core's id of the node's draw entry; 0 while it has none. Only the draw base sets it.
  u16 GetDrawId() const { return m_drawId; }
  void SetDrawId(u16 id) { m_drawId = id; }
  u32 GetLightListHandle() const { return m_lightList; }
  // The light list a loaded scene gives the node.
  void SetLightListHandle(u32 handle) { m_lightList = handle; }
  u8 GetResourceIndex() const { return m_resource; }
  void SetResourceIndex(u8 index) { m_resource = index; }
  u16 GetRoomListIndex() const { return m_roomList; }

  // Light gathering (engine/enginedata/zbasegeomlights.cpp) ---------------------------------------
  // Which lights light which nodes, kept in the scene's light-list store. Light passes into and out
  // of groups only where their group flags let it (ShinesIn, ShinesOut); rooms let none through.
  //
  // The light byte: for a light, 1 while it is counted into the nodes it lights; for a lit node, how
  // many counted lights light it (at most 255).
  u8 GetLightByte() const { return m_lightByte; }
  // On a light: on counts it into every node of its list once (they get LightChanged); off counts
  // it out, never below 0. Without a light-list store only the light byte changes.
  void SetLightActive(bool on);
  // On a node whose list holds lights: each of them marked LightListDirty is switched off and finds
  // its nodes again; the node's light byte becomes 0.
  void UpdateLitNodes();
  // On a light: the nodes of its rooms that its box reaches, that have a light list and a primitive
  // and that its shine reaches, become its list (at most 512: "WARNING: Light '%s' reaches more
  // than %d geoms! Truncating list to %d geoms!"). LightListDirty is cleared; a light without a
  // list logs "ERROR! Trying to update lightlist for a light that doesn't have one!" and keeps it.
  void UpdateLightList();
  // On a lit node: the lights of its room whose box holds the node and whose shine reaches it become
  // its list (environments never), at most MaxLightsPerNode ("WARNING: Geom '%s' is hit by %d
  // lights! Truncating list to %d lights!"). LightListDirty is cleared.
  void CalcLightList();
  static constexpr int MaxLightsPerNode = 12;
  static constexpr int MaxShineGroups = 64;
  // On a light: the groups its shine reaches into (at most capacity); answers how many.
  int CollectShineGroups(ZGEOM** groups, int capacity) const;
  // Whether this node lies in one of the groups for light (false for none).
  bool IsInShineGroups(int count, ZGEOM* const* groups) const;
  // On a lit node: appends to lights (count of them so far, at most capacity) the lights below the
  // group whose shine reaches this node; answers the new count.
  int AddLightsInGroup(int count, ZBaseGeom** lights, int capacity, ZBaseGeom* group) const;

  // Rooms (engine/enginedata/zbasegeomrooms.cpp) -------------------------------------------------
  // A static node belongs to the nearest room above it and sits in that room's static member lists;
  // a dynamic node names up to six rooms in its room-list record and sits in their dynamic lists,
  // and the nodes below it follow its rooms. Switched-off and NoRoomLists nodes are in no member list.
  //
  // The room of the node for drawing and lighting: for a static node the nearest node upwards, the
  // node itself first, whose owner's class is exactly ZROOM (null when none); for a dynamic node the
  // first room of its record (its dynamic group root's), or the scene's root group when it has none.
  ZROOM* GetRoom() const;
  // The nearest enclosing room of a static node, starting at the parent's owner: the first geom
  // whose class is exactly ZROOM, or, with includeMarkedGroups, a group whose group flags have
  // 0x4000000; null when none. A root answers its own owner when that is a group. A dynamic node is
  // a warning and answers the scene's root group. (GetOwner() without argument is the node's object.)
  ZGEOM* GetOwner(bool includeMarkedGroups) const;
  // The node's room-list record; null without one and for a node below a dynamic root, whose index
  // names that root instead.
  ZRoomList* GetRoomList() const;
  void SetRoomList(ZRoomList* record);
  // 6 less the rooms the record names (6 without a record).
  int FreeRoomSlots() const;
  // Empties the record without telling its rooms.
  void ClearRoomList();
  // For a dynamic, automatically assigned node that is not switched off: the room to take at the next
  // assignment instead of searching (a record is taken when needed).
  void SetRoomHint(ZROOM* room);
  // The node leaves the room: the record, the room's dynamic members and the room's member lists.
  void LeaveRoom(ZROOM* room);
  // Leaves every room of the record, first to last, then gives the record back.
  void ReleaseRoomList();
  // The environments of the node's rooms with their weights, at most capacity of them; rooms without
  // one are skipped. A first weight of 0 means the node stands in its first room alone: that room's
  // environment comes with weight 255. Answers how many were written.
  int GetRoomEnvironments(ZGEOM** environments, u8* weights, int capacity) const;
  // Enters the node, or the members below a group node (not into nested rooms or self-contained tree
  // groups), in the member lists of the room, or of all the node's rooms for null: a static node in
  // the static or second static list of its enclosing room (not the root group's; the first render
  // window is told the room changed), a dynamic node in the dynamic lists. Nothing for switched-off
  // and NoRoomLists nodes or kinds that never join (gates, bounds, sound objects, cameras, lights).
  void AddToRoomLists(ZROOM* room);
  void RemoveFromRoomLists(ZROOM* room);
  // A dynamic node enters the room its place in the hierarchy gives, or with RoomAssign the rooms
  // its box touches; a node under no room is a warning and stays in none.
  void AssignToParentRoom();
  // Switches automatic room assignment of a dynamic node (an error for a static one): on, the rooms
  // are searched at once; off, the node goes back to the room above it.
  void SetRoomAssign(bool on);
  // Finds the rooms of an automatically assigned node again through the renderer's collision object:
  // the hint or the rooms at the node's box, the rooms behind the gates it stands in, and their
  // shares of the node. A switched-off node leaves its rooms. Without a collision object the rooms
  // stay as they are.
  void UpdateRoomAssign();
  // Makes the first six of the rooms (with their shares, the first three weighted) the node's
  // rooms: rooms no longer named are left, new ones entered, the record reordered to follow the list.
  void AdjustRoomList(const float* shares, ZROOM* const* rooms, int count);

  // Transforms (engine/enginedata/zbasegeomtransform.cpp) ----------------------------------------
  void SetMat(const ZMat3& mat);
  void SetPos(const ZVec3& pos);
  void SetMatMoved(const ZMat3& mat);
  void SetPosMoved(const ZVec3& pos);
  void SetMatPos(const ZMat3& mat, const ZVec3& pos);
  void SetMatPosQuiet(const ZMat3& mat, const ZVec3& pos);
  void SetMatPosFrom(const ZBaseGeom* other);
  void SetWorldMatPos(const ZMat3& mat, const ZVec3& pos);
  void SetWorldPos(const ZVec3& pos);
  void SetRandomOrientation();
  const ZVec3& GetPos() const { return m_pos; }
  const ZMat3& GetMat() const { return m_mat; }
  const ZVec3& GetMatPos(ZMat3* mat) const;

  ZVec3 LocalToWorldPoint(const ZVec3& point) const;
  ZVec3 LocalToWorldDir(const ZVec3& dir) const;
  void LocalToWorldMat(ZMat3* mat) const;
  void LocalToWorldMatPos(ZMat3* mat, ZVec3* pos) const;
  void LocalToWorldPointDir(ZVec3* point, ZVec3* dir) const;
  void GetWorldMatPos(ZMat3* mat, ZVec3* pos) const;
  // A world point or direction into the node's frame: the inverse of LocalToWorld, every transform
  // up to and including the root's undone.
  ZVec3 WorldToLocalPoint(const ZVec3& point) const;
  ZVec3 WorldToLocalDir(const ZVec3& dir) const;
  void WorldToLocalMat(ZMat3* mat) const;
  void WorldToLocalMatPos(ZMat3* mat, ZVec3* pos) const;
  void WorldToLocalPointDir(ZVec3* point, ZVec3* dir) const;
  // Where the world segment start + t delta (t in [0, 1]) enters the node's box: false when it
  // misses; *entry is 0 when it starts inside.
  bool SegmentEntersBox(const ZVec3& start, const ZVec3& delta, float* entry) const;
  ZVec3 RotateByTranspose(const ZVec3& dir) const { return m_mat.ParentToLocal(dir); }

  // Bounds --------------------------------------------------------------------------------------
  void SetBoundCenter(const ZVec3& centre);
  void SetBoundSize(const ZVec3& halfSize);
  void SetBoundRadius(float extent) { m_extent = extent; }
  const ZVec3& GetBoundCenter() const { return m_boundCenter; }
  const ZVec3& GetBoundSize() const { return m_boundSize; }
  float GetExtent() const { return m_extent; }
  // A box: the centre, the half-size (clamped) and the extent that goes with it.
  void SetBox(const ZVec3& centre, const ZVec3& halfSize);
  // No box: extent 0, centre at the origin, the smallest half-size.
  void ClearBox();
  bool CalcBounds(bool fromPrimitive);
  void UpdateBounds();
  // Merges child's box into node's and walks up while boxes grow.
  static void PropagateBounds(ZBaseGeom* node, ZBaseGeom* child);
  bool GetBoundsInParent(ZVec3* centre, ZVec3* halfSize) const;
  bool CanPropagateBounds() const;
  bool IsDynamicOrUnbounded() const;
  void GetWorldBox(ZVec3* centre, ZVec3* halfSize) const;

  // References -----------------------------------------------------------------------------------
  // Counts the changes that can make a GeomRef stop naming its node: a node freed, a reference
  // handle let go, the scene's store or database changed. While the count stays the same, a
  // reference that named a live node still names it (ZGeomLiveRef answers without a look-up). One
  // count for the process, so that a new store never repeats one.
  static u64 RefEnds() { return s_refEnds.load(std::memory_order_relaxed); }
  static void NoteRefEnd() { s_refEnds.fetch_add(1, std::memory_order_relaxed); }

 private:
  friend class GeomBuffer;

  static GeomBuffer* Store();
  static inline std::atomic<u64> s_refEnds{0};
  // Every flag change without side effects goes through here.
  void ChangeFlags(u32 set, u32 clear) {
    const u32 flags = (m_flags & ~clear) | set;
    if ((set & Moved) || ((flags ^ m_flags) & (Inactive | Hidden))) NotePlacementChange();
    if (set & Free & ~m_flags) NoteRefEnd();
    m_flags = flags;
  }
  void ModifyLightList(u32 set, u32 clear);
  bool CanHaveRuntimeLightList() const;
  // Light gathering: the node whose room-list record holds this node's rooms (itself or its
  // dynamic root); null for a static node.
  const ZBaseGeom* RoomHolder() const;
  int LightRooms(ZROOM** rooms, int capacity) const;
  // Appends the candidates that a light lights (not lights, with a list and a primitive, inside one
  // of the rooms for light); answers the new count.
  int TakeLitNodes(ZGEOM* const* candidates, int found, ZROOM* const* rooms, int roomCount, ZBaseGeom** out,
                   int count, int capacity, bool* overflow) const;
  // Whether the light counts for this node: a light with a list whose shine reaches the node.
  bool IsLitBy(const ZBaseGeom* light) const;
  // Rooms.
  // The nearest node above whose owner is a room (the scene's root group counts); null when none.
  ZROOM* EnclosingRoom() const;
  // Adds the node to, or removes it from, the member lists of the room (all its rooms for null).
  void ChangeRoomLists(ZROOM* room, bool add);
  void ChangeDynamicList(ZROOM* room, bool add);
  void ChangeStaticList(bool add);
  // The node's record, taken from the GeomBuffer when it has none; null when none is left.
  ZRoomList* TakeRoomList();
  // Enters the nearest enclosing room (AssignToParentRoom without automatic assignment).
  void EnterParentRoom();
  // Marks the node as moved and enters it in the moved-node list.
  void EnterMovedList();
  // Dynamic nodes coming into and out of their tree group and rooms.
  void JoinTreeAndRooms();
  void LeaveTreeAndRooms();
  void ForEachChild(void (*step)(ZBaseGeom* child, bool on), bool on);
  // The parent chain's transform of a parent-space point, up to and including the root.
  ZVec3 ParentToWorldPoint(const ZVec3& point) const;
  ZVec3 ParentToWorldDir(const ZVec3& dir) const;

  ZMat3 m_mat;
  ZVec3 m_pos;
  ZVec3 m_boundCenter;
  u32 m_flags;
  ZVec3 m_boundSize;
  float m_extent;
  ZBaseGeom* m_parent;
  ZGEOM* m_owner;
  u8 m_lightByte;
  u8 m_resource;
  u16 m_drawId;
  u16 m_roomList;
  u16 m_prevSibling;
  ZBaseGeom* m_nextSibling;
  u32 m_treeHandle;
  u32 m_lightList;
  u32 m_primitive;

  static u64 s_placementChanges;
};

// In memory a node is 128 bytes (its links are pointers); stored forms keep the 112-byte stride
// through the GeomBuffer, which converts between the two.
static_assert(sizeof(ZBaseGeom) == 128, "the node pool's stride");
