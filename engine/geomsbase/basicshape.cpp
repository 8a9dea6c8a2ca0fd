/*
 * Builds splines in segment arrays supplied by the caller, evaluates them and re-samples them at
 * even distances. A definition stores the array, resets the length totals and adds each segment's
 * length as it is set up; evaluation by length, the counts and the re-sampling all rest on these
 * totals. Plain evaluation gives each segment an equal share of t, evaluation by length a share
 * that matches its length. A definition replaces m_segments without freeing the former array,
 * while Release frees the current one.
 */
#include "engine/geomsbase/basicshape.h"

#include <cmath>
#include <new>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// A count from a ratio of lengths, rounded; 0 for ratios that are negative or not numbers.
int RoundedCount(double ratio, int most) {
  // The negated test also catches a NaN, which fails every comparison.
  double rounded = ratio + 0.5;
  if (!(rounded >= 0.0)) return 0;
  // Compared before the cast, because converting a double beyond the int range is undefined. An
  // infinite ratio gives the limit.
  return rounded < double(most) ? int(rounded) : most;
}

constexpr int MostSegments = 0x7FFFFFFF;

}  // namespace

// Null for a count below 1 or a failed allocation. FreeSegmentArray runs no destructors, so
// ZSplineSegment must not come to need one.
ZSplineSegment* NewSegmentArray(int count) {
  if (count < 1) return nullptr;
  auto* segments = static_cast<ZSplineSegment*>(EngineAlloc(size_t(count) * sizeof(ZSplineSegment)));
  if (!segments) return nullptr;
  // Each segment starts without a length.
  for (int i = 0; i < count; ++i) new (segments + i) ZSplineSegment();
  return segments;
}

void FreeSegmentArray(ZSplineSegment* segments) {
  ZEngineDataBase* database = EngineDataBase();
  // Arrays inside the loaded scene's data are used in place and never freed.
  if (database) {
    database->FreeSceneMemory(segments);
  } else {
    EngineFree(segments);
  }
}

void BasicShape::Release() {
  FreeSegmentArray(m_segments);
  m_segments = nullptr;
  m_lNrSegments = 0;
}

void BasicShape::ResetLengths() {
  m_totalLength = 0.0f;
  // Larger than any realistic segment, so the first one counted replaces it.
  m_shortestSegment = 1e38f;
}

void BasicShape::CountLength(const ZSplineSegment& segment) {
  m_totalLength += segment.length;
  if (segment.length < m_shortestSegment) m_shortestSegment = segment.length;
}

// Definitions -----------------------------------------------------------------------------------------

const ZShapeKey* BasicShape::DefineBezier(ZSplineSegment* segments, const ZShapeKey* keys, int count,
                                          float step) {
  m_lNrSegments = count > 0 ? count : 0;
  m_segments = segments;
  if (!segments || !keys) return keys;
  ResetLengths();
  for (int i = 0; i < m_lNrSegments; ++i) {
    // A key gives the start and both control points, the next key's position the end. The array
    // must therefore hold count + 1 keys, of which the last is used for its position alone.
    const ZShapeKey& key = keys[i];
    segments[i].InitBezier(key.position, key.control1, key.control2, keys[i + 1].position, step);
    CountLength(segments[i]);
  }
  // The key where the last segment ended, so a following shape can start from it.
  return keys + m_lNrSegments;
}

void BasicShape::DefineCatmullRom(ZSplineSegment* segments, const ZVec3* points, int count, float maxTangent,
                                  float step) {
  // Refused before any member changes, so the shape keeps the segments it had.
  if (count < 3) {
    SysCom->SetSource(ZSRC)->Printf("ERROR BasicShape::DefineCatmullRom, must have at least 3 waypoints");
    return;
  }
  m_lNrSegments = count - 1;
  m_segments = segments;
  if (!segments || !points) return;
  SysCom->SetSource(ZSRC)->Printf("DefineCatmullRom::m_lNrSegments: %d", m_lNrSegments);
  auto tangent = [points, count, maxTangent](int i) {
    // The tangent spans both neighbours, and at the ends the one neighbour there is. Points at x =
    // 0, 10 and 30 give 10, 30 and 20; a limit of 15 makes that 10, 15 and 15.
    ZVec3 t = points[i + 1 < count ? i + 1 : i] - points[i > 0 ? i - 1 : i];
    if (t.Length() > maxTangent) t.SetLength(maxTangent > 0.0f ? maxTangent : 0.0f);
    return t;
  };
  ResetLengths();
  ZVec3 t0 = tangent(0);
  for (int i = 0; i < m_lNrSegments; ++i) {
    ZVec3 t1 = tangent(i + 1);
    segments[i].InitHermite(points[i], points[i + 1], t0, t1, step);
    CountLength(segments[i]);
    // Neighbouring segments share the tangent at their common point, so the curve passes through
    // it without a kink.
    t0 = t1;
  }
}

// Evaluation -----------------------------------------------------------------------------------------

const ZSplineSegment* BasicShape::SegmentAt(float t, float* local) const {
  if (!m_segments || m_lNrSegments <= 0) return nullptr;
  // With 4 segments, t = 0.6 gives x = 2.4, so segment 2 at 0.4. t = 1 gives x = 4, which the
  // clamp turns into segment 3 at 1. A t outside 0 to 1 stays on the end segment with a local
  // value outside that range.
  float x = float(m_lNrSegments) * t;
  s32 k = TruncToInt32(x);
  if (k > m_lNrSegments - 1) k = m_lNrSegments - 1;
  if (k < 0) k = 0;
  *local = x - float(k);
  return m_segments + k;
}

void BasicShape::EvalPoint(ZVec3& out, float t) const {
  float local = 0.0f;
  const ZSplineSegment* segment = SegmentAt(t, &local);
  segment ? segment->Evaluate(out, local) : out.Set(0.0f, 0.0f, 0.0f);
}

void BasicShape::EvalTangent(ZVec3& out, float t) const {
  float local = 0.0f;
  const ZSplineSegment* segment = SegmentAt(t, &local);
  segment ? segment->EvaluateTangent(out, local) : out.Set(0.0f, 0.0f, 1.0f);
}

void BasicShape::EvalPointTangent(ZVec3& point, ZVec3& tangent, float t) const {
  EvalPoint(point, t);
  EvalTangent(tangent, t);
}

void BasicShape::EvalPointByLength(ZVec3& out, float t, float step) const {
  // The ends need no search by distance and go straight to the plain evaluation.
  if (t == 0.0f || t == 1.0f || !m_segments || m_lNrSegments <= 0) return EvalPoint(out, t);
  float target = t * m_totalLength;
  float before = 0.0f;
  // With lengths 10 and 30, t = 0.5 aims at distance 20: the walk passes the first segment and
  // leaves (20 - 10) / 30, a third of the second. It stops at the last segment at the latest, so k
  // stays a valid index.
  int k = 0;
  while (k < m_lNrSegments - 1 && before + m_segments[k].length <= target) before += m_segments[k++].length;
  float length = m_segments[k].length;
  m_segments[k].EvaluateAtDistance(out, length > 0.0f ? (target - before) / length : 0.0f, step);
}

// Lengths and re-sampling ------------------------------------------------------------------------------

float BasicShape::RecomputeLength() {
  float sum = 0.0f;
  for (int i = 0; m_segments && i < m_lNrSegments; ++i) sum += m_segments[i].length;
  m_totalLength = sum;
  return sum;
}

int BasicShape::CountSegments(float length) const {
  // A total of 100 and a length of 30 give 3. A length of 0 gives the largest count, or 0 when the
  // total is 0 too.
  return RoundedCount(double(m_totalLength) / double(length), MostSegments);
}

float BasicShape::HalveToFit(float length) const {
  // Halving keeps the total a power-of-two multiple of the result: 100 fitted to 30 goes through
  // 50 to 25. The test against 0 ends the loop for a negative length.
  float fitted = m_totalLength;
  while (fitted > 0.0f && fitted > length + MathTooSmall) fitted *= 0.5f;
  return fitted;
}

int BasicShape::LimitPointCount(float& length, int maxPoints) const {
  if (maxPoints < 2) return 0;
  // A length of 0 would need more points than any limit.
  double ratio = length > 0.0f ? double(m_totalLength) / double(length) : HUGE_VAL;
  int count = RoundedCount(ratio, maxPoints);
  // A limit of n points allows n - 1 segments. With a total of 100, a length of 5 and at most 11
  // points, the 20 segments wanted become 10 and the length is raised to 10.
  if (count > maxPoints - 1) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Normalize Spline exeeded max points. Limiting to %d",
                                    maxPoints);
    length = m_totalLength / float(maxPoints - 1);
    count = maxPoints - 1;
  }
  return count;
}

int BasicShape::SamplePoints(ZVec3* out, int capacity, float spacing, float step) const {
  if (!out || capacity < 1) return 0;
  int count = 0;
  if (capacity > 1) EvalPoint(out[count++], 0.0f);
  // Total 100 and spacing 30 give samples at 0, 0.3, 0.6, 0.9 and 1, so the last gap may be
  // shorter. The loop leaves one place free for the end point, and with room for one point only
  // the end is written.
  float fraction = spacing / m_totalLength;
  if (fraction > 0.0f) {
    for (int k = 1; count < capacity - 1; ++k) {
      float at = float(k) * fraction;
      if (!(at < 1.0f)) break;
      EvalPointByLength(out[count++], at, step);
    }
  }
  EvalPoint(out[count++], 1.0f);
  return count;
}

int BasicShape::Normalize(ZVec3* points, int capacity, ZSplineSegment* newSegments, float newLength,
                          int newCount, float step) {
  float average = m_lNrSegments > 0 ? m_totalLength / float(m_lNrSegments) : 0.0f;
  SysCom->SetSource(ZSRC)->Printf("Avg: %.2f, fNewSegLen : %.f, lNewNrSegments: %d", double(average),
                                  double(newLength), newCount);
  // One point more than segments, the end point always among them, so that the new spline ends
  // where the old one did and fits the new array.
  int room = newCount + 1 < capacity ? newCount + 1 : capacity;
  int count = SamplePoints(points, room, newLength, step);
  // Must follow the sampling, which still reads the old segments. The new length also limits the
  // tangents, which span two gaps and would otherwise be about twice as long.
  DefineCatmullRom(newSegments, points, count, newLength, 0.1f);
  return count;
}

bool BasicShape::IsUniform() const {
  if (!m_segments || m_lNrSegments <= 0) return true;
  float sum = 0.0f;
  for (int i = 0; i < m_lNrSegments; ++i) sum += m_segments[i].length;
  float average = sum / float(m_lNrSegments);
  for (int i = 0; i < m_lNrSegments; ++i) {
    // Allows a quarter either way: an average of 10 accepts lengths from 7.5 to 12.5.
    if (std::fabs(m_segments[i].length - average) > average * 0.25f) return false;
  }
  return true;
}
