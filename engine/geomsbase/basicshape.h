// An evaluable spline: an array of cubic segments with their arc lengths, built from the Bezier keys
// of a shape primitive or as a Catmull-Rom spline through points. It is evaluated by a parameter
// that is uniform over the segments or by arc length, and can be re-sampled into segments of equal
// length. The segment array belongs to the caller; the shape frees it only when released.
#pragma once

#include "engine/geomsbase/zsplinesegment.h"

struct ZShapeKey;

// A new array of segments, each without a length yet; null for counts below 1 or without memory.
ZSplineSegment* NewSegmentArray(int count);
// Frees an array through the memory system (one holder less for a shared one); arrays inside the
// loaded scene's data stay.
void FreeSegmentArray(ZSplineSegment* segments);

class BasicShape {
 public:
  BasicShape() = default;
  BasicShape(const BasicShape&) = delete;
  BasicShape& operator=(const BasicShape&) = delete;
  virtual ~BasicShape() = default;

  // Frees the segment array through the memory system.
  virtual void Release();
  virtual bool IsValid() { return true; }

  // count segments, segment i the Bezier from key i to key i + 1 (count + 1 keys are read). Returns
  // the key that ends the last segment.
  const ZShapeKey* DefineBezier(ZSplineSegment* segments, const ZShapeKey* keys, int count, float step);
  // count - 1 segments through the points, their tangents no longer than maxTangent. Fewer than 3
  // points are refused (logged) and leave the shape as it was.
  void DefineCatmullRom(ZSplineSegment* segments, const ZVec3* points, int count, float maxTangent,
                        float step);

  // t from 0 to 1, uniform over the segments whatever their lengths. Without segments the point is
  // the origin and the tangent +z.
  void EvalPoint(ZVec3& out, float t) const;
  void EvalTangent(ZVec3& out, float t) const;
  void EvalPointTangent(ZVec3& point, ZVec3& tangent, float t) const;
  // t as a fraction of the total length.
  void EvalPointByLength(ZVec3& out, float t, float step) const;

  float RecomputeLength();
  float GetLength() const { return m_totalLength; }
  float GetShortestSegment() const { return m_shortestSegment; }
  int GetSegmentCount() const { return m_lNrSegments; }
  ZSplineSegment* GetSegments() const { return m_segments; }
  // Segments of about the length that make up the total.
  int CountSegments(float length) const;
  // The total length halved until it is at most the length.
  float HalveToFit(float length) const;
  // The number of segments of the length that make up the total, at most maxPoints - 1: beyond that
  // (logged) the length grows to fit.
  int LimitPointCount(float& length, int maxPoints) const;
  // The start point, points every spacing of arc length, and the end point, at most capacity of
  // them (the end point always last). Returns the number written.
  int SamplePoints(ZVec3* out, int capacity, float spacing, float step) const;
  // Re-samples the spline every newLength of arc length into points (room for capacity) and
  // redefines it as a Catmull-Rom spline on the new array of newCount segments. Returns the number
  // of points used.
  int Normalize(ZVec3* points, int capacity, ZSplineSegment* newSegments, float newLength, int newCount,
                float step);
  // No segment's length differs from the average by more than a quarter of it.
  bool IsUniform() const;

 private:
  // The segment of the uniform parameter and the parameter inside it.
  const ZSplineSegment* SegmentAt(float t, float* local) const;
  void ResetLengths();
  void CountLength(const ZSplineSegment& segment);

  float m_totalLength = -1.0f;
  float m_shortestSegment = 1e38f;
  ZSplineSegment* m_segments = nullptr;
  s32 m_lNrSegments = 0;
};
