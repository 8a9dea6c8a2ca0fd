/*
 * Draws a mesh several times between its previous and its current transform, with one trail
 * remembered for each pair of keys. Draw and DrawAttached only choose the keys and where the
 * primitive comes from; both go through DrawTrail, which finds the trail, lets TrailCopies work
 * out the transforms and passes each one to DrawCopy. The first draw of a trail only notes where
 * the object stands, so nothing is drawn until the next one.
 */
#include "engine/geomsbase/zmotionblur.h"

#include <cmath>

#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZMotionBlur, "ZSTDOBJ", ZMotionBlur::TypeId, 0);

ZMotionBlur::ZMotionBlur(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node) {
  // The table holds each trail slot exactly once: the first m_trailCount pointers are in use, the
  // rest are free.
  for (int i = 0; i < MaxTrails; ++i) m_table[i] = &m_trails[i];
}

void ZMotionBlur::PreInit() {
  if (ZBaseGeom* node = GetNode()) node->SetTreeHidden(true);
}

bool ZMotionBlur::Load(ZLoadGame* reader) {
  const bool loaded = ZSTDOBJ::Load(reader);
  PreInit();
  return loaded;
}

void ZMotionBlur::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  block->GetInts(PreCalcPrim, MaxCopies);
  block->NextGroup();
}

ZMotionBlur::Trail* ZMotionBlur::FindTrail(uword key, uword secondKey) {
  const ZTime now = EngineNow();
  // Age is measured from the previous frame and not from now, so one long frame does not drop
  // trails that were drawn just before it.
  const ZTime previousFrame = SysInterface ? SysInterface->GetPreviousEngineTime() : 0;
  Trail* found = nullptr;
  for (int i = 0; i < m_trailCount && !found;) {
    Trail* trail = m_table[i];
    // The keys are compared before the age, so a trail that is asked for again is kept however old
    // it is.
    if (trail->key == key && trail->secondKey == secondKey) {
      found = trail;
    } else if (ZTimeSub(previousFrame, trail->lastUse) > StaleTicks) {
      // Stale: the last one takes its place and is looked at next.
      --m_trailCount;
      m_table[i] = m_table[m_trailCount];
      // The dropped slot moves to the free end; overwriting its pointer alone would lose the slot
      // for good.
      m_table[m_trailCount] = trail;
    } else {
      ++i;
    }
  }
  if (!found) {
    if (m_trailCount >= MaxTrails) return nullptr;
    found = m_table[m_trailCount++];
    *found = {};
    found->key = key;
    found->secondKey = secondKey;
    found->fresh = true;
  }
  found->lastUse = now;
  return found;
}

int ZMotionBlur::TrailCopies(Trail& trail, const ZMat3& mat, const ZVec3& pos, ZMatPos* out) {
  int n = 0;
  if (!trail.fresh) {
    // A move of 10 units gives 10 * 0.25 + 1 = 3.5, so 3 copies at e = 1, 2/3 and 1/3. The first
    // copy stands at the new transform and none at the previous one. An object at rest gets one
    // copy.
    const float steps = Vec3Distance(pos, trail.previousPos) * 0.25f + 1.0f;
    // A position gone bad (NaN, infinity) draws the object once where it is.
    n = std::isfinite(steps) ? (steps >= float(MaxCopies) ? MaxCopies : int(steps)) : 1;
    const float s = 1.0f / float(n);
    for (int k = 0; k < n; ++k) {
      const float e = 1.0f - float(k) * s;
      out[k].pos = trail.previousPos + (pos - trail.previousPos) * e;
      Mat3Interpolate(out[k].mat, trail.previousMat, mat, e);
    }
    if (!std::isfinite(steps)) out[0] = {mat, pos};
  }
  trail.previousMat = mat;
  trail.previousPos = pos;
  trail.fresh = false;
  return n;
}

int ZMotionBlur::DrawTrail(ZViewBase* view, uword key, uword secondKey, const ZMat3& mat, const ZVec3& pos,
                           bool bonePrims) {
  Trail* trail = FindTrail(key, secondKey);
  if (!trail) return 0;
  ZMatPos copies[MaxCopies];
  const int n = TrailCopies(*trail, mat, pos, copies);
  ZBaseGeom* node = GetNode();
  for (int k = 0; k < n; ++k) {
    const u32 primitive = bonePrims ? u32(PreCalcPrim[k]) : (node ? node->GetPrimitive() : 0);
    DrawCopy(view, primitive, k, copies[k]);
  }
  return n;
}

void ZMotionBlur::DrawCopy(ZViewBase* view, u32 primitive, int copy, const ZMatPos& at) {
  ZBaseGeom* node = GetNode();
  // Record k is shared by all trails. Its values come from the node alone, so another trail writes
  // the same ones again.
  CopyRecord& record = m_copies[copy];
  record.alpha = 255;
  record.centre = node ? node->GetBoundCenter() : ZVec3{};
  record.extent = node ? node->GetExtent() : 0.0f;
  if (view && primitive) view->GetDrawContext()->AddPrimInst(primitive, &record, at.mat, at.pos, 0, false);
}

void ZMotionBlur::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  (void)drawList;
  DrawTrail(view, uword(GetNode()), 0, mat, pos, false);
}

bool ZMotionBlur::DrawAttached(int bone, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos,
                               u32 flags) {
  (void)flags;
  DrawTrail(view, uword(carrier ? carrier->GetNode() : nullptr), uword(bone), mat, pos, true);
  return true;
}
