// Questions about the path's geometry, and the path's save record.
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zshape.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"

// The clamp lets callers pass a parameter that runs past an end, as TurnAngle does with its point
// ahead: 1.2 is evaluated at 1.
ZVec3 CMoveAlongPath::LocalTangent(float param) const {
  ZVec3 tangent;
  Curve().EvalTangent(tangent, MoveClampParam(param));
  return tangent;
}

// The spline is used without a null test, so a caller must have ruled out an empty path first. The
// result isn't normalised here.
ZVec3 CMoveAlongPath::WorldTangent(float param) { return m_spline->LocalToWorldDir(LocalTangent(param)); }

void CMoveAlongPath::GetTangentAt(ZVec3* out, float param) {
  if (!m_spline) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  *out = WorldTangent(param) * m_direction;
  // Normalising comes after the turn into world space, and a zero tangent stays zero instead of
  // being divided by its length.
  out->NormalizeUnlessZero();
}

// The null test can't be left to GetTangentAt, whose answer without a spline is the zero vector
// rather than a usable direction.
void CMoveAlongPath::GetTangent(ZVec3* out) {
  if (!m_spline) {
    *out = {0.0f, 0.0f, 1.0f};
    return;
  }
  GetTangentAt(out, m_splinePos);
}

void CMoveAlongPath::GetTangentToward(ZVec3* out, float param) {
  if (!m_spline) {
    *out = {1.0f, 0.0f, 0.0f};
    return;
  }
  *out = WorldTangent(m_splinePos) * (MoveClampParam(param) < m_splinePos ? -1.0f : 1.0f);
  out->NormalizeUnlessZero();
}

void CMoveAlongPath::GetPointTangent(ZVec3* point, ZVec3* tangent, float param) {
  if (!m_spline) {
    *point = {0.0f, 0.0f, 0.0f};
    *tangent = {0.0f, 0.0f, 0.0f};
    return;
  }
  ZVec3 localPoint, localTangent;
  Curve().EvalPointTangent(localPoint, localTangent, MoveClampParam(param));
  *point = m_spline->LocalToWorldPoint(localPoint);
  *tangent = m_spline->LocalToWorldDir(localTangent) * m_direction;
  tangent->NormalizeUnlessZero();
}

float CMoveAlongPath::TurnAngle(float param, float distance) {
  if (!m_spline) return 0.0f;
  ZVec3 here = LocalTangent(param);
  // The direction factor makes "ahead" mean ahead in travel. The tangents need no such factor,
  // because negating both changes neither the angle between them nor their cross product.
  ZVec3 ahead = LocalTangent(param + ParamOfDistance(distance) * m_direction);
  float angle = MoveAngleBetween(here, ahead);
  // The y of the cross product gives the sign: from (0, 0, 1) to (1, 0, 0) it is +1 and the angle
  // is positive, to (-1, 0, 0) it is -1 and the angle is negative.
  return Vec3Cross(here, ahead).y < 0.0f ? -angle : angle;
}

void CMoveAlongPath::GetChord(ZVec3* out, float param, float distance) {
  if (!m_spline) {
    *out = {1.0f, 0.0f, 0.0f};
    return;
  }
  // The full distance is taken on each side. On a spline of length 100, distance 10 at parameter
  // 0.5 spans 0.4 to 0.6 when driving forward and 0.6 to 0.4 when driving backward. Near an end
  // the clamps shorten one side.
  float half = ParamOfDistance(distance) * m_direction;
  float from = MoveClampParam(param - half);
  ZVec3 first, second;
  Curve().EvalPoint(first, from);
  Curve().EvalPoint(second, MoveClampParam(param + half));
  // Where the chord has no length, its direction is the spline's.
  ZVec3 chord = Vec3DistanceSq(first, second) < MathTooSmall ? LocalTangent(from) : second - first;
  *out = m_spline->LocalToWorldDir(chord);
}

float CMoveAlongPath::ParamNearestTo(const ZVec3& point, float step) {
  ZSHAPE* shape = ShapeOf(m_spline);
  // A followed geom that is not a spline also answers 0, so 0 doesn't prove that a sample was
  // found.
  return shape ? shape->NearestSampleParam(0, point, step) : 0.0f;
}

float CMoveAlongPath::ParamNearestToGeom(u32 ref, float step) {
  ZGEOM* geom = GeomOfRef(ref);
  // -1 lies outside the parameter range, so a caller can tell a missing geom from a position on
  // the path.
  if (!geom) return -1.0f;
  ZMat3 matrix;
  ZVec3 position;
  geom->GetWorldMatPos(&matrix, &position);
  return ParamNearestTo(position, step);
}

// Save record ------------------------------------------------------------------------------------------

bool CMoveAlongPath::Save(ZSaveGame* stream) {
  // Load reads this same sequence with the same types, so a field added, removed or moved here
  // must change there too.
  stream->Write(m_splinePos)->Write(m_worldPos);
  for (float field : {m_direction, m_speed, m_acceleration, m_targetSpeed, m_distToDest})
    stream->Write(field);
  stream->Write(m_arrived)->Write(m_curveState)->Write(m_movingState);
  stream->Write(m_nextStart)->Write(m_brakeAtDest)->Write(m_destination)->Write(m_stopping);
  stream->Write(m_spline)->Write(m_nextSpline);
  for (float field : {m_length, m_cruiseSpeed, m_accelerationRate, m_decelerationRate, m_lookAheadTime})
    stream->Write(field);
  return true;
}

bool CMoveAlongPath::Load(ZLoadGame* stream) {
  stream->Read(&m_splinePos);
  stream->Read(&m_worldPos);
  for (float* field : {&m_direction, &m_speed, &m_acceleration, &m_targetSpeed, &m_distToDest})
    stream->Read(field);
  stream->Read(&m_arrived);
  stream->Read(&m_curveState);
  stream->Read(&m_movingState);
  stream->Read(&m_nextStart);
  stream->Read(&m_brakeAtDest);
  stream->Read(&m_destination);
  stream->Read(&m_stopping);
  // The splines come back as references, not pointers, and must be looked up in the running scene
  // before use; 0 gives no spline.
  s32 spline = 0, nextSpline = 0;
  stream->Read(&spline);
  stream->Read(&nextSpline);
  m_spline = GeomOfRef(u32(spline));
  m_nextSpline = GeomOfRef(u32(nextSpline));
  // The length is restored from the record and not measured again on the resolved spline.
  for (float* field : {&m_length, &m_cruiseSpeed, &m_accelerationRate, &m_decelerationRate, &m_lookAheadTime})
    stream->Read(field);
  // Failure is tested once, after all fields were handled, so a false result can leave the object
  // partly loaded.
  return !stream->HasFailed();
}
