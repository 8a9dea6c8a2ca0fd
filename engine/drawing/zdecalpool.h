// The draw base's pool of decals: flat marks (bullet holes, scorch marks) laid onto the scene's
// geometry. A decal is a point, a normal, a size, a texture and a texture rectangle; the pool cuts it
// out of the triangles the collision object finds around the point, on up to four scene nodes,
// writes the pieces into primitives taken from pre-made primitive pools and adds those primitives to
// the nodes' draw entries.
//
// At most 128 decals live at once, in fixed records (a free record's first u16 links the next free
// one, 0xFFFF ends the list). Building is spread over frames: after a reset or a flush up to 128
// decals are built in one update, afterwards one an update. A decal lives from AddDecal to the update
// after RemoveDecal. A primitive of a pool is free while its draw id (record byte 6) is 0.
//
// Primitive pools keep offsets into the renderer module's primitive buffer, never pointers, so a
// relocated buffer leaves them valid. Main thread only.
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZBaseGeom;
class ZDrawBase;
class ZPrimControlBase;

// A decal record: 26 words.
struct ZDecal {
  static constexpr u32 MaxPairs = 4;
  // flags
  static constexpr u32 UpdateColours = 1;
  static constexpr u32 Build = 2;
  static constexpr u32 Remove = 4;

  ZVec3 centre;  // world
  ZVec3 normal;  // world
  u32 spare;     // not set by the pool
  u32 pool;      // the primitive pool its primitives come from
  u32 texture;   // handed to the primitive control
  u32 flags;
  float halfWidth, halfHeight;
  float rect[4];  // texture rectangle r0..r3
  float fade;     // 1.0 when added
  u32 pairCount;
  u32 nodes[MaxPairs];       // GeomRefs of the nodes carrying the decal
  u32 primitives[MaxPairs];  // the matching primitive offsets
};
static_assert(sizeof(ZDecal) == 104, "a decal record is 26 words");

class ZDecalPool {
 public:
  static constexpr int MaxPrimPools = 16;
  static constexpr int MaxDecals = 128;
  static constexpr int RebuildBudget = 128;  // decals built in the update after a reset or flush
  static constexpr u16 NoRecord = 0xFFFF;

  ZDecalPool();
  ZDecalPool(const ZDecalPool&) = delete;
  ZDecalPool& operator=(const ZDecalPool&) = delete;
  virtual ~ZDecalPool();

  // Makes primitive pool k (k = the pools made so far) of count offsets of the primitive buffer and
  // answers k; -1 when 16 pools exist or count is not positive.
  virtual int AddPrimPool(const u32* offsets, int count);
  // A decal to build at the next update (fade 1.0, no pieces yet); null when all 128 records are in
  // use or no primitive pool of that number exists.
  virtual ZDecal* AddDecal(const ZVec3& centre, const ZVec3& normal, int pool, u32 texture, float halfWidth,
                           float halfHeight, const float rect[4]);
  // The decal goes at the next update; a pointer that is no live decal of this pool is ignored.
  virtual void RemoveDecal(ZDecal* decal);
  // The decal's vertex alpha becomes (1 - fade) x 255 at the next update (255 when that does not fit
  // 0..255).
  virtual void SetDecalFade(ZDecal* decal, float fade);

  // Once a frame from the draw base's RenderViews: removes, builds (within the budget) and recolours
  // the decals due. Nothing while no primitive pool exists. The budget is 1 afterwards.
  virtual void Update(ZDrawBase* drawBase);
  // After a flush (the decals' primitives went with the draw entries) every decal is built again.
  virtual void ResetForRebuild();
  // No decals (the draw base's Init).
  virtual void Reset();
  // No decals and no primitive pools (the draw base's Release).
  virtual void Clear();

  int GetActiveCount() const { return m_activeCount; }
  int GetPrimPoolCount() const { return m_poolCount; }
  ZDecal* GetActive(int i) const { return i >= 0 && i < m_activeCount ? m_active[i] : nullptr; }

 private:
  struct PrimPool {
    u32* offsets;  // owned
    int count;
    int cursor;  // where the round-robin search for a free primitive starts
  };
  class Builder;

  // The index of a live decal record; -1 for anything else.
  int ActiveIndexOf(const ZDecal* decal) const;
  u16 RecordIndex(const ZDecal* decal) const { return u16(decal - m_records); }
  void FreeRecord(ZDecal* decal);
  // Update's steps for one decal.
  void RemovePieces(ZDecal* decal, ZDrawBase* drawBase);
  void WriteColours(ZDecal* decal, ZPrimControlBase* control);
  // Cuts the decal out of the scene around it (zdecalbuild.cpp).
  void BuildDecal(ZDecal* decal, ZDrawBase* drawBase);
  // A free primitive of the pool, round robin from its cursor; 0 when none is free.
  u32 TakeFreePrimitive(int pool);

  PrimPool m_pools[MaxPrimPools] = {};
  s32 m_budget = RebuildBudget;
  int m_poolCount = 0;
  int m_activeCount = 0;
  ZDecal* m_active[MaxDecals] = {};
  ZDecal m_records[MaxDecals] = {};
  u16 m_recordsInUse = 0;
  u16 m_freeHead = 0;
};
