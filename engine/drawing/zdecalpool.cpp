/*
 * Keeps decals in fixed records and saves the heavy work for one pass a frame. The calls that add,
 * remove or fade a decal store values and flags on its record; Update then walks the active list
 * and removes, builds or recolours, in that order. Records stay in place: the active list holds
 * pointers to them, and free ones are chained through their own bytes. A primitive pool has to
 * exist before a decal can name it; Reset keeps the pools, Clear frees them too.
 */
#include "engine/drawing/zdecalpool.h"

#include <cstring>
#include <vector>

#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// (alpha << 24) | white, alpha = (1 - fade) x 255; a value outside 0..255 gives 255.
u32 FadeColour(float fade) {
  float alpha = (1.0f - fade) * 255.0f;
  // A fade of 0.25 gives 191.25, cut to 191, so the colour is 0xBFFFFFFF. The range is tested
  // before the cast because converting a negative or too large float to u32 is undefined; a NaN
  // fails the test as well and gives 255.
  u32 value = alpha >= 0.0f && alpha <= 255.0f ? u32(alpha) : 255u;
  return value << 24 | 0xFFFFFF;
}

}  // namespace

ZDecalPool::ZDecalPool() { Reset(); }

ZDecalPool::~ZDecalPool() { Clear(); }

// Pools -------------------------------------------------------------------------------------------

int ZDecalPool::AddPrimPool(const u32* offsets, int count) {
  if (m_poolCount >= MaxPrimPools || !offsets || count <= 0) return -1;
  // The pool keeps its own copy, so it does not depend on the caller's array after the call.
  auto* copy = static_cast<u32*>(EngineAlloc(size_t(count) * sizeof(u32)));
  if (!copy) return -1;
  memcpy(copy, offsets, size_t(count) * sizeof(u32));
  m_pools[m_poolCount] = {copy, count, 0};
  return m_poolCount++;
}

// With the cursor at 3 in a pool of 4 the search looks at 3, 0, 1, 2, so each primitive is tried
// once before 0 is answered. The pool number is not tested here; AddDecal has checked it.
u32 ZDecalPool::TakeFreePrimitive(int pool) {
  PrimPool& p = m_pools[pool];
  for (int i = 0; i < p.count; ++i) {
    int at = (p.cursor + i) % p.count;
    const u8* record = RendererPrimBuffer().Header(p.offsets[at]);
    if (!record || ZPrimRecord::Get<u16>(record, ZPrimRecord::DrawIdAt) != 0) continue;
    // The next search starts behind it: a primitive taken this frame has no draw id yet.
    p.cursor = (at + 1) % p.count;
    return p.offsets[at];
  }
  return 0;
}

// Records -----------------------------------------------------------------------------------------

ZDecal* ZDecalPool::AddDecal(const ZVec3& centre, const ZVec3& normal, int pool, u32 texture, float halfWidth,
                             float halfHeight, const float rect[4]) {
  if (m_freeHead == NoRecord || pool < 0 || pool >= m_poolCount) return nullptr;
  ZDecal* decal = &m_records[m_freeHead];
  // The link lies over the first bytes of centre, so it has to be read before the fields are
  // filled in.
  u16 next;
  memcpy(&next, decal, sizeof next);
  m_freeHead = next;
  ++m_recordsInUse;
  decal->centre = centre;
  decal->normal = normal;
  decal->pool = u32(pool);
  decal->texture = texture;
  decal->flags = ZDecal::Build;
  decal->halfWidth = halfWidth;
  decal->halfHeight = halfHeight;
  // Without a rectangle the four zeros make the builder lay the texture from 0 to 1 across the
  // square.
  for (int i = 0; i < 4; ++i) decal->rect[i] = rect ? rect[i] : 0.0f;
  decal->fade = 1.0f;
  decal->pairCount = 0;
  m_active[m_activeCount++] = decal;
  return decal;
}

int ZDecalPool::ActiveIndexOf(const ZDecal* decal) const {
  for (int i = 0; i < m_activeCount; ++i) {
    if (m_active[i] == decal) return i;
  }
  return -1;
}

void ZDecalPool::RemoveDecal(ZDecal* decal) {
  if (ActiveIndexOf(decal) >= 0) decal->flags |= ZDecal::Remove;
}

void ZDecalPool::SetDecalFade(ZDecal* decal, float fade) {
  if (ActiveIndexOf(decal) < 0) return;
  decal->fade = fade;
  decal->flags |= ZDecal::UpdateColours;
}

// The decal must have left the active list by now, since the link overwrites the start of its
// centre. The record freed last is the first one reused.
void ZDecalPool::FreeRecord(ZDecal* decal) {
  memcpy(decal, &m_freeHead, sizeof m_freeHead);
  m_freeHead = RecordIndex(decal);
  --m_recordsInUse;
}

// Frame -------------------------------------------------------------------------------------------

void ZDecalPool::Update(ZDrawBase* drawBase) {
  if (m_poolCount == 0) return;
  ZPrimControlBase* control = GetRendererPrimControl();
  for (int i = 0; i < m_activeCount;) {
    ZDecal* decal = m_active[i];
    // Removal comes first, so a decal added and removed between two updates is never built.
    if (decal->flags & ZDecal::Remove) {
      RemovePieces(decal, drawBase);
      // The last active decal takes its place, and is looked at next.
      m_active[i] = m_active[--m_activeCount];
      FreeRecord(decal);
      continue;
    }
    if ((decal->flags & ZDecal::Build) && m_budget > 0) {
      decal->flags &= ~ZDecal::Build;
      BuildDecal(decal, drawBase);
      --m_budget;
    }
    // Building writes white vertices, so a fade due in the same pass has to be written after it.
    if ((decal->flags & ZDecal::UpdateColours) && control) {
      decal->flags &= ~ZDecal::UpdateColours;
      WriteColours(decal, control);
    }
    ++i;
  }
  m_budget = 1;
}

void ZDecalPool::RemovePieces(ZDecal* decal, ZDrawBase* drawBase) {
  ZEngineDataBase* database = EngineDataBase();
  for (u32 i = 0; i < decal->pairCount && database && drawBase; ++i) {
    if (ZBaseGeom* node = database->NodeFromRef(decal->nodes[i]))
      drawBase->RemovePrimInst(node, decal->primitives[i]);
  }
  decal->pairCount = 0;
}

void ZDecalPool::WriteColours(ZDecal* decal, ZPrimControlBase* control) {
  u32 colour = FadeColour(decal->fade);
  for (u32 i = 0; i < decal->pairCount; ++i) {
    // The builder gives each triangle three vertices of its own, so a primitive needs at most 32 x
    // 3 = 96 colours.
    u32 vertices = control->GetTriangleCount(decal->primitives[i]) * 3;
    std::vector<u32> colours(vertices, colour);
    if (vertices) control->SetVertexData(decal->primitives[i], PRIMCOMP_COLOUR, colours.data(), vertices);
  }
}

void ZDecalPool::ResetForRebuild() {
  for (int i = 0; i < m_activeCount; ++i) {
    ZDecal* decal = m_active[i];
    // A pending removal stays pending, and a fade is written again over the rebuilt white pieces.
    u32 keep = decal->flags & ZDecal::Remove;
    decal->flags = keep | ZDecal::Build | (decal->fade != 1.0f ? ZDecal::UpdateColours : 0u);
    decal->pairCount = 0;
  }
  m_budget = RebuildBudget;
}

// Pointers from earlier AddDecal calls are void afterwards: the next decal takes record 0 again.
void ZDecalPool::Reset() {
  m_activeCount = 0;
  m_recordsInUse = 0;
  for (int i = 0; i < MaxDecals; ++i) {
    u16 next = i + 1 < MaxDecals ? u16(i + 1) : NoRecord;
    memcpy(&m_records[i], &next, sizeof next);
  }
  m_freeHead = 0;
  m_budget = RebuildBudget;
}

void ZDecalPool::Clear() {
  for (int i = 0; i < m_poolCount; ++i) {
    EngineFree(m_pools[i].offsets);
    m_pools[i] = {};
  }
  m_poolCount = 0;
  Reset();
}
