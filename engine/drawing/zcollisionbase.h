// The renderer module's collision object, kept to what the collision cache asks of it until the
// scene's collision data and its queries are built: the flagged scene nodes inside an oriented box,
// and the collision strips gathered inside one. Without collision data it finds nothing.
#pragma once

#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;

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
