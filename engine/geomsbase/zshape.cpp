/*
 * Builds a Bezier spline from the keys of the node's shape primitive and answers position queries
 * on it. Parameters run from 0 to 1 by key, so each segment takes an equal share of t whatever its
 * length. Key and segment lookups work straight from the primitive's keys, while stepping,
 * sampling and normalising evaluate the spline, which must have been built first. The spline only
 * points at the segment array held here, so every path that replaces the array moves or empties
 * the spline before freeing the old one.
 */
#include "engine/geomsbase/zshape.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZSHAPE, "ZGEOM", GEOMTYPE_ZSHAPE, 0);

namespace {

constexpr float KeyStep = 0.1f;
constexpr float NormalizeStep = 0.01f;
constexpr int SegmentHalvings = 10;
// StepByDistance: the first probe, the end of the refinement, and how close is close enough.
constexpr float FirstProbe = 0.001f;
constexpr float FinestProbe = 1e-6f;
constexpr float DistanceSlack = 0.1f;

void SegmentNotFound() { SysCom->SetSource(ZSRC)->Printf("WARNING: Segment not found"); }

}  // namespace

ZSHAPE::~ZSHAPE() { FreeSegments(); }

void ZSHAPE::FreeSegments() {
  FreeSegmentArray(m_segments);
  m_segments = nullptr;
}

bool ZSHAPE::GetBounds() { return GetNode() && GetNode()->CalcBounds(true); }

void ZSHAPE::ReadProperties(DBLK* block) {
  ZGEOM::ReadProperties(block);
  // The spline takes nothing from the block: its keys come from the primitive.
  block->NextGroup();
  BuildSpline();
}

void ZSHAPE::CopyFrom(ZGEOM* other) {
  ZGEOM::CopyExtraData(other);
  auto* shape = dynamic_cast<ZSHAPE*>(other);
  // A source without segments, or one already sharing this array, leaves this shape as it is; that
  // also covers copying from itself.
  if (!shape || !shape->m_segments || shape->m_segments == m_segments) return;
  // The spline must not keep an array this shape gives up.
  if (m_shape.GetSegments() == m_segments) m_shape.DefineBezier(nullptr, nullptr, 0, KeyStep);
  FreeSegments();
  m_segments = shape->m_segments;
  ZEngineDataBase* database = EngineDataBase();
  // The array now has two holders, so it gains a link, except when it lies in the database's name
  // pool.
  if (SysMem && !(database && database->IsInNamePool(m_segments))) SysMem->AddLink(m_segments);
}

ZShapeKey* ZSHAPE::GetKeys() {
  ZPrimControlBase* prims = GetRendererPrimControl();
  return prims && GetNode() ? prims->GetShapeKeys(GetNode()->GetPrimitive()) : nullptr;
}

int ZSHAPE::GetKeyCount() {
  ZPrimControlBase* prims = GetRendererPrimControl();
  return prims && GetNode() ? prims->GetShapeKeyCount(GetNode()->GetPrimitive()) : 0;
}

void ZSHAPE::BuildSpline() {
  // The spline lets go of the old array first, so that it never evaluates freed segments.
  m_shape.DefineBezier(nullptr, nullptr, 0, KeyStep);
  FreeSegments();
  int count = GetKeyCount();
  ZShapeKey* keys = GetKeys();
  // Each segment joins two neighbouring keys, so n keys give n - 1 segments; with fewer than two,
  // the spline stays empty.
  if (count < 2 || !keys) return;
  m_segments = NewSegmentArray(count - 1);
  if (m_segments) m_shape.DefineBezier(m_segments, keys, count - 1, KeyStep);
}

// Keys and segments ---------------------------------------------------------------------------------------

int ZSHAPE::KeyIndex(const ZShapeKey* key) {
  ZShapeKey* keys = GetKeys();
  int count = GetKeyCount();
  // Membership goes by address: a copy of a key with equal contents is not found.
  if (!key || !keys || key < keys || key >= keys + count) return -1;
  return int(key - keys);
}

ZShapeKey* ZSHAPE::GetSegmentAt(float t, float* local) {
  ZShapeKey* keys = GetKeys();
  int count = GetKeyCount();
  if (local) *local = 0.0f;
  if (!keys || count < 2) return nullptr;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  float last = float(count - 1);
  s32 k = TruncToInt32(t * last);
  // With 5 keys, t = 0.6 gives k = 2 and local 4 * (0.6 - 0.5) = 0.4. At t = 1, k would be 4, the
  // last key, so it drops to 3 with local 1, the end of the last segment.
  if (k > count - 2) k = count - 2;
  if (k < 0) k = 0;
  if (local) *local = t < 1.0f ? last * (t - float(k) / last) : t;
  return keys + k;
}

float ZSHAPE::GetSegmentParam(const ZShapeKey* key) {
  int index = KeyIndex(key);
  if (index < 0) {
    SegmentNotFound();
    return 0.0f;
  }
  int count = GetKeyCount();
  return count > 1 ? float(index) / float(count - 1) : 0.0f;
}

float ZSHAPE::GetSegmentEndParam(const ZShapeKey* key) {
  int index = KeyIndex(key);
  if (index < 0) {
    SegmentNotFound();
    return 0.0f;
  }
  int count = GetKeyCount();
  return count > 1 ? float(index + 1) / float(count - 1) : 0.0f;
}

float ZSHAPE::ClosestSegmentParam(const ZVec3& position, const ZShapeKey* key) {
  ZShapeKey* keys = GetKeys();
  int count = GetKeyCount();
  int index = 0;
  if (key) {
    index = KeyIndex(key);
    if (!Z_CHECK(index >= 0)) return 0.0f;
  } else {
    float nearest = HUGE_VALF;
    for (int i = 0; keys && i < count; ++i) {
      for (const ZVec3& point : {keys[i].position, keys[i].control1, keys[i].control2}) {
        float distance = Vec3DistanceSq(point, position);
        // On a tie the earlier key wins. The last key can win too, which gives 1.
        if (distance < nearest) {
          nearest = distance;
          index = i;
        }
      }
    }
  }
  return count > 1 ? float(index) / float(count - 1) : 0.0f;
}

float ZSHAPE::SegmentDistance(ZVec3* nearest, const ZShapeKey* key, const ZVec3& position) {
  int index = KeyIndex(key);
  // The last key starts no segment.
  if (index < 0 || index >= GetKeyCount() - 1) {
    SegmentNotFound();
    return -1.0f;
  }
  const ZShapeKey* keys = GetKeys();
  ZSplineSegment segment;
  // A temporary segment is built from the keys, so this works without a built spline. The position
  // is compared in the keys' own space, with no world transform.
  segment.InitBezier(key->position, key->control1, key->control2, keys[index + 1].position, KeyStep);
  return segment.DistanceToPoint(position, *nearest, SegmentHalvings);
}

// Walking and sampling ---------------------------------------------------------------------------------

float ZSHAPE::StepByDistance(ZVec3* point, ZVec3* tangent, float t, const ZVec3& offset) {
  ZVec3 start, direction, probe;
  m_shape.EvalPointTangent(start, direction, t);
  float distance = offset.Length();
  // Probes lie at t - step.
  float step = Vec3Dot(direction, offset) > 0.0f ? -FirstProbe : FirstProbe;
  auto finish = [&](float at) {
    m_shape.EvalPointTangent(*point, *tangent, at);
    return at;
  };
  // Doubles the step until a probe lies farther from the start than the offset's length, measured
  // in a straight line and not along the curve.
  for (;;) {
    float at = t - step;
    if (at < 0.0f || at > 1.0f) {
      // A probe past an end stands at that end: the walk stops there when the end is within reach,
      // else the end is the first probe out of reach.
      float end = at < 0.0f ? 0.0f : 1.0f;
      m_shape.EvalPoint(probe, end);
      if (Vec3Distance(probe, start) <= distance) return finish(end);
      step = t - end;
      break;
    }
    m_shape.EvalPoint(probe, at);
    // Written as a negation so that a NaN distance ends the walk too.
    if (!(Vec3Distance(probe, start) <= distance)) break;
    step *= 2.0f;
  }
  // Bisects back from the probe that was out of reach. If 0.008 is too far, it is undone and 0.004
  // tried; if that is within reach it is kept and 0.002 added, and so on until the distance is
  // within the slack or the step is tiny.
  while (std::fabs(step) > FinestProbe) {
    t -= step;
    m_shape.EvalPoint(probe, t);
    float reached = Vec3Distance(probe, start);
    if (std::fabs(reached - distance) <= DistanceSlack) break;
    float previous = step;
    step *= 0.5f;
    if (reached > distance) t += previous;
  }
  return finish(t);
}

float ZSHAPE::NearestSampleParam(uword, const ZVec3& position, float step) {
  // Steps too small to end the walk are raised.
  if (!(step >= ZSplineSegment::SmallestStep)) step = step > 0.0f ? ZSplineSegment::SmallestStep : 1.0f;
  float best = 0.0f, nearest = HUGE_VALF;
  auto consider = [&](float t) {
    ZVec3 point;
    m_shape.EvalPoint(point, t);
    // Spline points are local, the position is in world space.
    float distance = Vec3DistanceSq(LocalToWorldPoint(point), position);
    if (distance < nearest) {
      nearest = distance;
      best = t;
    }
  };
  for (int i = 0;; ++i) {
    // Multiplying instead of adding up keeps rounding errors from growing over many samples.
    float t = float(i) * step;
    if (!(t < 1.0f)) break;
    consider(t);
  }
  // The loop stops short of 1, so the end is sampled separately: a step of 0.3 tests 0, 0.3, 0.6,
  // 0.9 and 1.
  consider(1.0f);
  return best;
}

void ZSHAPE::Normalize() {
  if (!m_shape.GetSegments() || m_shape.GetSegmentCount() <= 0) return;
  float length = m_shape.HalveToFit(m_shape.GetShortestSegment() * 0.5f);
  int count = m_shape.LimitPointCount(length, MaxNormalizePoints);
  // The old array must stay alive here, because the spline still reads it while the new segments
  // are made.
  ZSplineSegment* fresh = NewSegmentArray(count);
  if (!fresh) return;
  ZVec3 points[MaxNormalizePoints];
  m_shape.Normalize(points, MaxNormalizePoints, fresh, length, count, NormalizeStep);
  // Too few points leave the spline on the old array.
  if (m_shape.GetSegments() != fresh) {
    FreeSegmentArray(fresh);
    return;
  }
  FreeSegments();
  m_segments = fresh;
}
