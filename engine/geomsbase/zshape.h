// The spline shape: a path placed in the scene. Vehicles follow it; characters and game logic ask
// for the nearest point or step along it. Its control points are the keys of the node's shape
// primitive; the shape owns the segment array of its spline.
#pragma once

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/geomsbase/basicshape.h"
#include "engine/geomsbase/zgeom.h"

enum : u32 { GEOMTYPE_ZSHAPE = 0x4000022 };

class ZSHAPE : public ZGEOM {
 public:
  // Normalising re-samples into at most this many points.
  static constexpr int MaxNormalizePoints = 1000;

  ZSHAPE(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  ~ZSHAPE() override;

  // The box of the primitive.
  bool GetBounds() override;
  void ReadProperties(DBLK* block) override;
  // Shares the other shape's segment array; the spline itself is not copied.
  void CopyFrom(ZGEOM* other) override;

  // Rebuilds the spline from the primitive's keys.
  void BuildSpline();
  ZShapeKey* GetKeys();
  int GetKeyCount();
  // The key that starts the segment of t (0 to 1, by keys) and the parameter inside it; null
  // without a segment.
  ZShapeKey* GetSegmentAt(float t, float* local);
  // The parameter at which the key's segment starts, and at which it ends; 0 (logged) for a key that
  // is not the shape's.
  float GetSegmentParam(const ZShapeKey* key);
  float GetSegmentEndParam(const ZShapeKey* key);
  // The start parameter of the key's segment, or, without a key, of the key nearest to the position
  // by its point or control points. A key that is not the shape's is a fault.
  float ClosestSegmentParam(const ZVec3& position, const ZShapeKey* key);
  // The point of the key's segment nearest to the position and its distance; -1 (logged, nearest
  // untouched) for a key that starts no segment of the shape.
  float SegmentDistance(ZVec3* nearest, const ZShapeKey* key, const ZVec3& position);
  // From the point at t, the parameter whose point lies |offset| away, walking the way the offset
  // points along the spline. The point and tangent there are written out.
  float StepByDistance(ZVec3* point, ZVec3* tangent, float t, const ZVec3& offset);
  // The sample at t = 0, step, 2 step, ... and 1 nearest to the world position.
  float NearestSampleParam(uword ignored, const ZVec3& position, float step);
  // Re-samples the spline into segments of equal length.
  void Normalize();
  void DrawDebug(uword a, uword b) { (void)a, (void)b; }

  BasicShape* GetShape() { return &m_shape; }
  ZSplineSegment* GetSegmentArray() const { return m_segments; }

 private:
  // The key's index among the shape's keys; -1 when it is none of them.
  int KeyIndex(const ZShapeKey* key);
  void FreeSegments();

  ZSplineSegment* m_segments = nullptr;
  BasicShape m_shape;
};
