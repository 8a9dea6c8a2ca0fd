// The draw base's pool of decals, kept to its interface until decals are built: the draw base
// forwards to it, and without primitive pools it holds no decal (AddDecal answers null).
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZDrawBase;
// A decal record of the pool.
struct ZDecal;

class ZDecalPool {
 public:
  static constexpr int MaxPrimPools = 16;
  static constexpr int MaxDecals = 128;

  ZDecalPool() = default;
  ZDecalPool(const ZDecalPool&) = delete;
  ZDecalPool& operator=(const ZDecalPool&) = delete;
  virtual ~ZDecalPool() = default;

  // Makes the next primitive pool from count offsets of the primitive buffer; its number, -1 when
  // none can be made.
  virtual int AddPrimPool(const u32* offsets, int count);
  // A decal to lay on the scene around the centre; null when none can be had.
  virtual ZDecal* AddDecal(const ZVec3& centre, const ZVec3& normal, int pool, u32 texture, float halfWidth,
                           float halfHeight, const float rect[4]);
  // The decal goes at the next update.
  virtual void RemoveDecal(ZDecal* decal);
  // The decal's vertex alpha becomes (1 - fade) x 255 at the next update.
  virtual void SetDecalFade(ZDecal* decal, float fade);

  // Builds and updates the decals due; once a frame from the draw base's RenderViews.
  virtual void Update(ZDrawBase* drawBase);
  // After a flush every decal is built again.
  virtual void ResetForRebuild();
  // No decals (the draw base's Init).
  virtual void Reset();
  // No decals and no primitive pools (the draw base's Release).
  virtual void Clear();
};
