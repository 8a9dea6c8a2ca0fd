// The renderer module's collision object: it receives the collision data of every loaded scene from
// the engine database and answers the scene's geometric questions: segments against static and
// moving geoms, the rooms and volumes at a point or in a box, the moving geoms inside an oriented
// box, the spread of rooms through open gates, and the gathering of collision triangle strips into
// a ZCollisionBox. The triangle-level work (strip clipping and strip tests) belongs to the derived
// ZStripColiTreeCompiled; this class keeps the scene's state and the order in which the queries
// consult the scene.
//
// Scene data, handed over at each scene load in this order and released with the scene:
//   "rmc" volume octree and "rmi" room octree: packed octrees (zpackedoctree.h) whose item words
//       are byte offsets of 84-byte ZCollisionVolume records inside the same block;
//   "oct": object collision data; the database reads its primitive octree blocks one by one (a
//       32-bit total size, a 28-byte stored image of the octree object, the octree's data from block
//       offset 32) and hands over the strip data behind them. A mesh's word at +40, when odd, is
//       (offset of its block in the oct data) + 1; an octree item's word is the offset of an 8-byte
//       strip reference in the strip data;
//   "col" collision octree and "gst" strip tree: bound by readers (their headers checked).
// The blocks stay the engine database's; octree objects are kept outside them (the data is read,
// never executed in place), and every offset read from the data is checked against its block.
//
// Queries keep their visited sets in fixed arrays on the stack (the segment query a ring of the 16
// geoms tested last), so nothing is left marked on any way out. Main thread only.
#pragma once

#include <vector>

#include "engine/drawing/zcollisionbox.h"
#include "engine/zstdlib/zmat3.h"

class REFTAB;
class ZBaseGeom;
class ZGEOM;
class ZPackedOctree;
class ZROOM;
class ZTreeGroup;
struct ZStripRefSet;

// A piece of a triangle strip of a mesh record: packed index position, length and parity, and the
// mesh's offset in the primitive buffer.
struct ZStripRef {
  static constexpr u32 LengthMask = 0xFFFF;
  static constexpr u32 PositionShift = 16;
  static constexpr u32 PositionMask = 0x7FFF;
  static constexpr u32 OddParity = 0x80000000;

  u32 packed;
  u32 mesh;

  u32 Length() const { return packed & LengthMask; }
  u32 Position() const { return (packed >> PositionShift) & PositionMask; }
  bool Odd() const { return (packed & OddParity) != 0; }
};
static_assert(sizeof(ZStripRef) == 8, "a strip reference is two words");

// An item of the volume and room octrees: an oriented box owned by a geom.
struct ZCollisionVolume {
  static constexpr u32 Bytes = 84;

  u32 axisAligned;  // the half extents are stored in world axis order
  ZMat3 axes;
  ZVec3 centre;
  ZVec3 primitiveOrigin;  // subtracted before a point goes to the exact test
  ZVec3 halfExtents;
  u32 owner;      // GeomRef of the owning geom
  u32 exactGeom;  // GeomRef of the geom whose primitive decides the inside test; 0: the box alone

  // The record at the offset of the block, read field by field.
  static ZCollisionVolume Read(const u8* record);
  bool Holds(const ZVec3& point) const;
};

// The readers of the compiled collision blocks: origin, scale and the block; the strip tree also
// its strip table. Bind checks the header against the block's size and answers whether it held.
struct ZCollisionOctreeReader {
  static constexpr u32 HeaderBytes = 16;
  ZVec3 origin{};
  float scale = 0.0f;
  const u8* block = nullptr;
  bool Bind(const u8* data, s32 size);
};
struct ZStripTreeReader {
  static constexpr u32 HeaderBytes = 32;
  static constexpr u32 StripTableAt = 24;
  ZVec3 origin{};
  float scale = 0.0f;
  const u8* block = nullptr;
  const u8* stripTable = nullptr;
  bool Bind(const u8* data, s32 size);
};

class ZCollisionBase {
 public:
  static constexpr int DynamicListCapacity = 1024;
  static constexpr int CandidateCapacity = 2048;
  static constexpr int SegmentRingSize = 16;
  static constexpr u32 PrimOctreeImageBytes = 32;  // size word and the stored octree image
  static constexpr u32 QuadNodeFlag = 0x400000;    // nodes tested by their strip chain without octree
  static constexpr u32 LinkedObjectType = 0x200006;

  explicit ZCollisionBase(int value = 0);
  ZCollisionBase(const ZCollisionBase&) = delete;
  ZCollisionBase& operator=(const ZCollisionBase&) = delete;
  virtual ~ZCollisionBase();

  // Always 0.
  virtual u32 GetCount() { return 0; }

  // Scene data --------------------------------------------------------------------------------------
  // A size of -1 does nothing; otherwise binds the volume (room) octree over the block. A block whose
  // tree or volume records do not fit is refused with an error; queries on it answer nothing.
  virtual void AttachVolumeOctree(const u8* block, s32 size);
  virtual void AttachRoomOctree(const u8* block, s32 size);
  // Deletes both octrees, the primitive octrees and the readers.
  virtual void ReleaseSceneData();
  // The object collision data the primitive octree blocks and the meshes' octree words lie in.
  void SetObjectCollisionData(const u8* data, u32 size);
  // Binds the octree of one primitive octree block (kept outside the block); answers the address
  // after the block. The caller has checked that the block's size word fits its data.
  virtual const u8* ReadPrimOctreeBlock(const u8* block);
  virtual void SetStripData(const u8* data, u32 size);
  // Bind the readers of the "col" and "gst" blocks; nothing for a null block.
  void AttachOctreeData(const u8* block, s32 size);
  void AttachStripTreeData(const u8* block, s32 size);

  // Volumes and rooms ---------------------------------------------------------------------------------
  // The owners of the volumes of the octree that meet the oriented box (or hold the point), each
  // once, at most end - out of them. Answer how many were written.
  virtual int FindVolumesInBox(ZGEOM** out, ZGEOM** end, ZPackedOctree* octree, const ZMat3& orientation,
                               const ZVec3& centre, const ZVec3& halfExtents);
  virtual int FindVolumesAtPoint(ZGEOM** out, ZGEOM** end, ZPackedOctree* octree, const ZVec3& point);
  virtual int FindRoomVolumesInBox(ZGEOM** out, ZGEOM** end, const ZMat3& orientation, const ZVec3& centre,
                                   const ZVec3& halfExtents);
  virtual int FindGeomVolumesInBox(ZGEOM** out, ZGEOM** end, const ZMat3& orientation, const ZVec3& centre,
                                   const ZVec3& halfExtents);
  // The innermost rooms whose volume holds the point, or, when none does, whose volume meets the box
  // centred at the point; at most end - out are written. Answers how many. Without room volumes a
  // room's volume is its node's box, searched below the running scene's root group.
  virtual int FindRoomsAtPoint(ZROOM** out, ZROOM** end, const ZMat3& orientation, const ZVec3& point,
                               const ZVec3& halfSize);
  // Adds to the first seedCount rooms those reached through open, linked gates whose boxes meet the
  // query box, each reached room right after the room whose gate leads to it. For every listed room,
  // positions[i] is where its gate list starts in gateLists: the gate nodes it passed (as words),
  // then a 0 word; GateListEnd ends the output. throughGate is set when any gate was passed. Nothing
  // is added unless 0 < seedCount < end - rooms. Answers the number of rooms listed.
  static constexpr uword GateListEnd = ~uword(0);
  virtual int ExpandRoomsThroughGates(bool* throughGate, ZROOM** rooms, ZROOM** end, int seedCount,
                                      uword* gateLists, uword* gateListsEnd, int* positions,
                                      const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfSize);
  // Shares of the point among the rooms (weights may be null): each open, linked gate of a room's
  // gate list near the point gives the room w and the room behind it 1 - w, w falling from 1 in
  // front of the gate to 0 behind it; a room behind a gate where w < 0.5 changes places with the
  // room (with its position and weight) when it stood later.
  virtual void WeighRoomsAtGates(float* weights, ZROOM** rooms, int count, const uword* gateLists,
                                 int* positions, const ZVec3& point);

  // Segments ------------------------------------------------------------------------------------------
  // The nearest hit of start + t delta (t below hit->t) on static geoms (through the volume octree)
  // and moving geoms (through the root group's tree); the hit's point in world space. Class mask 0
  // hits nothing. A non-zero surface kind byte makes back faces count.
  virtual bool CollideSegment(ZCollisionBoxHit* hit, int kind, const ZVec3& start, const ZVec3& delta,
                              u32 classMask, s32 surfaceKind, bool testStatic, bool testMoving);
  // Hit bits of the node (a group: of its visible, active children) against the segment. A character
  // answers through its own body test, which names the part hit.
  virtual int CollideGeom(ZCollisionBoxHit* hit, ZBaseGeom* node, int kind, const ZVec3& start,
                          const ZVec3& delta, u32 classMask, s32 surfaceKind);
  // The moving geoms of the tree group along the segment, each through CollideGeom. A hit on a part
  // of a character gets a contact frame toward that bone in place of a triangle.
  virtual bool CollideDynamicGeoms(ZCollisionBoxHit* hit, ZTreeGroup* group, int kind, const ZVec3& start,
                                   const ZVec3& delta, u32 classMask, s32 surfaceKind);
  // The node's type-0 primitive through its octree's strips. False without one ("NOTIFY" when the
  // primitive has no octree).
  virtual bool CollideGeomOctree(ZCollisionBoxHit* hit, ZBaseGeom* node, const ZVec3& start,
                                 const ZVec3& delta, s32 surfaceKind, u32 classMask);

  // Boxes ---------------------------------------------------------------------------------------------
  // The moving geoms (through the root group's tree) in the oriented box that meet the class mask
  // (0: any) and are of the kind, groups with their children; with exact, only those whose own box
  // meets the query box. More than 1024 listed nodes: an error per extra node, which is still
  // appended. Answers how many were written.
  virtual int FindDynamicGeomsInBox(ZGEOM** out, ZGEOM** end, int kind, const ZMat3& orientation,
                                    const ZVec3& centre, const ZVec3& halfExtents, u32 classMask, bool exact);
  // The same, once per room, keeping the nodes that stand in that room.
  virtual int FindDynamicGeomsInRooms(ZGEOM** out, ZGEOM** end, int kind, ZROOM** rooms, int roomCount,
                                      const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfExtents,
                                      u32 classMask, bool exact);
  // Static geoms (the box collections of the volume geoms in the box), then moving ones.
  virtual int CollectGeomsInBox(ZGEOM** out, ZGEOM** end, int kind, const ZMat3& orientation,
                                const ZVec3& centre, const ZVec3& halfExtents, u32 classMask, bool testStatic,
                                bool testMoving, bool exact);
  // The same for one given group, then the moving geoms.
  virtual int CollectGeomInBox(ZGEOM** out, ZGEOM** end, ZGEOM* geom, int kind, const ZMat3& orientation,
                               const ZVec3& centre, const ZVec3& halfExtents, u32 classMask, bool exact);
  // The moving nodes carrying a flag of the mask whose boxes meet the oriented box, whatever their
  // kind: at most capacity of them are written; answers how many.
  virtual int CollectFlaggedNodesInBox(ZBaseGeom** nodes, int capacity, const ZMat3& orientation,
                                       const ZVec3& centre, const ZVec3& halfSizes, u32 nodeFlagMask);

  // Strip gathering -----------------------------------------------------------------------------------
  // Fills the buffer with the strips (in the box's frame) of the candidate geoms' meshes whose flags
  // meet the class mask and sets the count. Each strip is clipped only while at least 228 bytes
  // remain; false when fewer remain at the end (the strips that fitted stay usable).
  virtual bool GatherStripsInBox(s32* count, void* buffer, u32 bufferBytes, const ZMat3& orientation,
                                 const ZVec3& centre, const ZVec3& halfSizes, u32 classMask, int kind);
  bool IsGathering() const { return m_box.IsGathering(); }
  // Hands out the object's box: gathering, the buffer installed, no strips.
  ZCollisionBox* BeginGather(void* buffer, s32 size);
  void EndGather() { m_box.EndGather(); }
  // The collision octree of the node's type-0 primitive; null when it has none.
  ZPackedOctree* GetNodeOctree(ZBaseGeom* node);
  // The octree a mesh's octree word names: (offset of its block in the object collision data) + 1;
  // null for any other word.
  ZPackedOctree* FindPrimOctree(u32 octreeWord);

  // Strip operations of the derived class (nothing here) ----------------------------------------------
  // The nearest hit on the strips of every mesh of the chain whose flags meet the mask.
  virtual bool CollidePrimChainLine(ZCollisionBoxHit* hit, u32 chain, const ZVec3& start, const ZVec3& delta,
                                    bool twoSided, u32 mask);
  // The nearest hit on the triangles of one strip piece.
  virtual bool CollideStripRefLine(ZCollisionBoxHit* hit, ZStripRef ref, const ZVec3& start,
                                   const ZVec3& delta, bool twoSided, u32 mask);
  // The strip sets of the primitive's meshes (positions in the primitive's frame), a list the caller
  // owns and gives back with ZStripColiTreeCompiled::FreeStripRefSets; null when there are none.
  virtual ZStripRefSet* GetPrimitiveStrips(u32 primitive) {
    (void)primitive;
    return nullptr;
  }
  // Whether the strip reference names a piece of a mesh that the strip operations can read: always
  // here, where there are none.
  virtual bool StripRefFits(ZStripRef ref) const {
    (void)ref;
    return true;
  }
  // Writes the piece clipped to the box as one gathered strip at out (the caller has written the
  // node and item words); answers the position after it, out itself when nothing was kept.
  virtual u8* ClipStripToBox(u8* out, ZStripRef ref, u32 mask, const ZMat3& orientation, const ZVec3& centre,
                             const ZVec3& halfSizes);

  // What is attached: the volume and room octrees, the collision octree, the strip tree, the strip
  // data (null while none) and the number of primitive octree blocks read.
  struct SceneData {
    const u8* volumeOctree;
    const u8* roomOctree;
    const u8* octreeData;
    const u8* stripTree;
    const u8* stripData;
    u32 stripDataSize;
    int primOctreeBlocks;
  };
  const SceneData& GetSceneData() const { return m_scene; }
  ZPackedOctree* GetVolumeOctree() const { return m_volumeOctree; }
  ZPackedOctree* GetRoomOctree() const { return m_roomOctree; }
  const ZCollisionOctreeReader& GetOctreeReader() const { return m_octreeReader; }
  const ZStripTreeReader& GetStripTreeReader() const { return m_stripTreeReader; }
  // The strip reference at the offset of the strip data; false when it does not fit.
  bool ReadStripRef(uword offset, ZStripRef* ref) const;

 private:
  ZPackedOctree* BindVolumeOctree(const u8* block, s32 size);
  const u8* VolumeBlockOf(const ZPackedOctree* octree) const;
  int RoomVolumesAt(ZROOM** out, ZROOM** end, const ZMat3& orientation, const ZVec3& point,
                    const ZVec3& halfSize);
  // The nodes of the rooms below the root group, in the order the search without room volumes meets
  // them; walked again only when the root or the tree has changed since the last walk.
  const std::vector<ZBaseGeom*>& TreeRooms(ZROOM* root);
  void ReleasePrimOctrees();
  template <class Out>
  int CollectDynamic(Out* out, Out* end, int kind, const ZMat3& orientation, const ZVec3& centre,
                     const ZVec3& halfExtents, u32 classMask, bool exact, ZROOM* room, bool anyKind);
  int GatherNodeStrips(ZBaseGeom* node, u8** at, u8* end, const ZMat3& orientation, const ZVec3& centre,
                       const ZVec3& halfSizes, u32 classMask);

  ZCollisionBox m_box;
  SceneData m_scene = {};
  ZPackedOctree* m_volumeOctree = nullptr;
  ZPackedOctree* m_roomOctree = nullptr;
  const u8* m_objectData = nullptr;
  u32 m_objectSize = 0;
  REFTAB* m_primOctrees = nullptr;  // block address -> its octree
  ZCollisionOctreeReader m_octreeReader;
  ZStripTreeReader m_stripTreeReader;
  // The last walk of TreeRooms: the root it began at and the tree's change count then.
  struct TreeRoomWalk {
    const ZROOM* root = nullptr;
    u32 treeChanges = 0;
    std::vector<ZBaseGeom*> rooms;
  };
  TreeRoomWalk m_treeRooms;
};

// The collision object of the running renderer module; null without renderer or collision object.
ZCollisionBase* GetRendererCollisionObject();
