#include "engine/drawing/zdecalpool.h"

int ZDecalPool::AddPrimPool(const u32* offsets, int count) {
  (void)offsets, (void)count;
  return -1;
}

ZDecal* ZDecalPool::AddDecal(const ZVec3& centre, const ZVec3& normal, int pool, u32 texture, float halfWidth,
                             float halfHeight, const float rect[4]) {
  (void)centre, (void)normal, (void)pool, (void)texture, (void)halfWidth, (void)halfHeight, (void)rect;
  return nullptr;
}

void ZDecalPool::RemoveDecal(ZDecal* decal) { (void)decal; }

void ZDecalPool::SetDecalFade(ZDecal* decal, float fade) { (void)decal, (void)fade; }

void ZDecalPool::Update(ZDrawBase* drawBase) { (void)drawBase; }

void ZDecalPool::ResetForRebuild() {}

void ZDecalPool::Reset() {}

void ZDecalPool::Clear() {}
