// The renderer module's collision object, kept to what the collision cache and the rooms of moving
// nodes ask of it until the scene's collision data and its queries are built: the flagged scene nodes
// inside an oriented box, the collision strips gathered inside one (nothing without collision data),
// and the room queries of automatic room assignment (engine/drawing/zcollisionbaserooms.cpp).
#pragma once

#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZROOM;

// One strip of a gathered-strip buffer: this 24-byte head, then its vertices (three floats each) in
// the box's frame. The next strip follows the last vertex. The scene node is held as its GeomRef so
// that the head keeps its 32-bit fields.
struct ZGatheredStrip {
  u32 vertexCount;
  s32 firstPosition;
  u32 id0;
  u32 id1;
  u32 node;  // GeomRef of the scene node that carries the geometry
  u32 item;  // the strip's item in the node's collision data
};
static_assert(sizeof(ZGatheredStrip) == 24, "the strip head is six words");

class ZCollisionBase {
 public:
  explicit ZCollisionBase(int value = 0);
  ZCollisionBase(const ZCollisionBase&) = delete;
  ZCollisionBase& operator=(const ZCollisionBase&) = delete;
  virtual ~ZCollisionBase();

  // The scene nodes carrying a flag of the mask whose boxes meet the oriented box: at most capacity
  // of them are written; returns how many were written.
  virtual int CollectFlaggedNodesInBox(ZBaseGeom** nodes, int capacity, const ZMat3& orientation,
                                       const ZVec3& centre, const ZVec3& halfSizes, u32 nodeFlagMask);
  // Fills the buffer with the collision strips inside the oriented box and sets the count; false
  // when the buffer was too small for all of them.
  virtual bool GatherStripsInBox(s32* count, void* buffer, u32 bufferBytes, const ZMat3& orientation,
                                 const ZVec3& centre, const ZVec3& halfSizes, u32 queryValue, int reserved);

  // Rooms. Until the scene's room volumes are read, a room's volume is its node's box, and the
  // rooms searched are those below the running scene's root group (the root group itself left out).
  //
  // The innermost rooms whose volume holds the point, or, when none does, whose volume meets the box
  // centred at the point (orientation, half-size); at most end - out are written. Answers how many.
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

  // The scene's collision data, attached at each scene load and released when the scene goes. The
  // blocks stay the engine database's; the object only reads them. Until the collision queries are
  // built the object keeps them and answers nothing from them.
  virtual void AttachVolumeOctree(const u8* block, s32 size);
  virtual void AttachRoomOctree(const u8* block, s32 size);
  virtual void AttachOctreeData(const u8* block, s32 size);
  virtual void AttachStripTreeData(const u8* block, s32 size);
  // One primitive octree block (a 32-bit total size, then the octree): the address after it. The
  // caller has checked that the block lies within its data.
  virtual const u8* ReadPrimOctreeBlock(const u8* block);
  virtual void SetStripData(const u8* data, u32 size);
  virtual void ReleaseSceneData();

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

 private:
  SceneData m_scene = {};
};

// The collision object of the running renderer module; null without renderer or collision object.
ZCollisionBase* GetRendererCollisionObject();
