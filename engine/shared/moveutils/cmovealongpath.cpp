// Driving along the path: setting splines, destinations and speeds, and the frame update.
#include "engine/shared/moveutils/cmovealongpath.h"

#include <cmath>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zshape.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

// Splines ----------------------------------------------------------------------------------------------

ZSHAPE* CMoveAlongPath::ShapeOf(ZGEOM* geom) {
  return geom && geom->IsKindOf(GEOMTYPE_ZSHAPE) ? static_cast<ZSHAPE*>(geom) : nullptr;
}

// Answers the spline's own shape or a shared empty one, so callers can evaluate it without a null
// check.
const BasicShape& CMoveAlongPath::Curve() const {
  // Evaluates to the origin with tangent +z, the answer of a shape without segments.
  static const BasicShape none;
  ZSHAPE* shape = ShapeOf(m_spline);
  return shape ? *shape->GetShape() : none;
}

float CMoveAlongPath::ParamOfDistance(float distance) const {
  // A spline without length has no parameter for a distance; dividing would spread NaN.
  return m_length < MathTooSmall ? 0.0f : distance / m_length;
}

ZGEOM* CMoveAlongPath::GeomOfRef(u32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GeomFromRef(s32(ref)) : nullptr;
}

ZGEOM* CMoveAlongPath::ResolvePathGeom(u32 ref) {
  ZGEOM* geom = GeomOfRef(ref);
  // A geom of another kind is reported but still answered; Attach then gives it length 0, and
  // distances no longer move the position.
  if (geom && !ShapeOf(geom)) {
    zstring name;
    geom->GetName(&name, true);
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s is not a spline. Vehicle cannot move!!!", name.c_str());
    Z_FAIL("the path geom is a spline");
  }
  return geom;
}

void CMoveAlongPath::Attach(ZGEOM* spline) {
  m_spline = spline;
  // Clearing the queued spline ends the recursion: ChangePath runs Update, which would otherwise
  // find it still queued on a spline without length and switch again.
  m_nextSpline = nullptr;
  ZSHAPE* shape = ShapeOf(spline);
  // A shape whose spline was never built reports a negative length: it has none.
  m_length = shape ? std::max(shape->GetShape()->GetLength(), 0.0f) : 0.0f;
}

void CMoveAlongPath::SetPathByRef(u32 ref, float start) {
  if (ZGEOM* geom = ResolvePathGeom(ref)) SetPath(geom, start);
}

void CMoveAlongPath::SetPath(ZGEOM* spline, float start) {
  if (!spline) {
    m_spline = nullptr;
    return;
  }
  Attach(spline);
  InitAt(start);
}

void CMoveAlongPath::SetNextPath(u32 ref, float start) {
  ZGEOM* geom = ResolvePathGeom(ref);
  if (!geom) return;
  m_nextSpline = geom;
  m_nextStart = start;
}

void CMoveAlongPath::HeadFromEnd(float start) {
  // Any start other than exactly 0 heads for 0, so a start of 0.5 runs backward.
  m_destination = start == 0.0f ? 1.0f : 0.0f;
  m_direction = start == 0.0f ? 1.0f : -1.0f;
}

void CMoveAlongPath::InitAt(float param) {
  m_splinePos = param;
  // From a point between the ends, the previous destination and direction stay in force.
  if (param == 0.0f || param == 1.0f)
    HeadFromEnd(param);
  else
    SysCom->SetSource(ZSRC)->Printf("WARNING: Initializing a spline at a non-end-point (%f)", double(param));
  SetSplinePos(param);
  // The vehicle stands idle after this; SetDestination or Resume gets it going.
  m_speed = 0.0f;
  m_acceleration = 0.0f;
  m_curveState = CURVE_NONE;
  m_movingState = MOVE_IDLE;
  m_stopping = 0;
  m_arrived = 0;
}

void CMoveAlongPath::ChangePath(ZGEOM* spline, float start) {
  SysCom->SetSource(ZSRC)->Printf("ChangePath");
  Attach(spline);
  // Speed and acceleration are kept, unlike in InitAt, so the vehicle rolls on across the joint.
  // The braking check passes over this state until SetDestination or Resume sets driving again.
  m_movingState = MOVE_PATHCHANGED;
  m_splinePos = start;
  HeadFromEnd(start);
  m_arrived = 0;
  Update();
}

// Destination and speed --------------------------------------------------------------------------------

void CMoveAlongPath::SetDestination(float destination, bool brake) {
  m_brakeAtDest = brake ? 1 : 0;
  m_destination = MoveClampParam(destination);
  // Needs the clamped destination and the present position; equal values count as forward.
  m_direction = m_destination < m_splinePos ? -1.0f : 1.0f;
  m_curveState = InCurve() ? CURVE_IN : CURVE_NONE;
  m_stopping = 0;
  m_movingState = MOVE_DRIVING;
  SetSpeed(m_cruiseSpeed, m_accelerationRate);
  // A destination at the present position counts as reached here, and a queued spline is then
  // switched to at once.
  UpdateDistToDest();
  SetSplinePos(m_splinePos + ParamOfDistance(MoveFrameSeconds() * m_speed) * m_direction);
}

float CMoveAlongPath::ParamAtDistance(float distance) {
  // The distance is signed along the spline, not along the travel: positive leads toward parameter
  // 1 even when driving backward.
  return MoveClampParam(m_splinePos + ParamOfDistance(distance));
}

void CMoveAlongPath::SetSpeed(float target, float acceleration) {
  m_targetSpeed = target;
  // Callers pass a magnitude and the sign is set here: at speed 20 with target 0, a rate of 5
  // becomes -5.
  m_acceleration = target < m_speed ? -acceleration : acceleration;
}

void CMoveAlongPath::SetSpeedParams(float cruise, float accelerationRate, float decelerationRate) {
  m_cruiseSpeed = std::max(cruise, 1.0f);
  m_accelerationRate = std::max(accelerationRate, 1.0f);
  m_decelerationRate = std::max(decelerationRate, 1.0f);
  // Only a driving vehicle takes the new values at once; one that is braking keeps the
  // deceleration worked out for its destination.
  if (m_movingState == MOVE_DRIVING) SetSpeed(m_cruiseSpeed, m_accelerationRate);
}

void CMoveAlongPath::SetSplinePos(float param) {
  m_splinePos = MoveClampParam(param);
  if (!m_spline) {
    m_worldPos = {0.0f, 0.0f, 0.0f};
    return;
  }
  ZVec3 point;
  Curve().EvalPoint(point, m_splinePos);
  m_worldPos = m_spline->LocalToWorldPoint(point);
}

float CMoveAlongPath::CalcDistance(float a, float wanted) {
  // v^2 / (2a) works both ways: a deceleration gives the stopping distance, a distance gives the
  // deceleration needed. Both callers here pass a distance: speed 20 over 50 units needs 4. No
  // distance left answers MathHuge.
  float diff = wanted - m_speed;
  return a > MathTooSmall ? diff * diff / a * 0.5f : MathHuge;
}

void CMoveAlongPath::Stop(float distance) {
  float needed = CalcDistance(distance, 0.0f);
  // Repeated calls can only tighten a stop: a gentler demand than the present rate is dropped, and
  // the stop time stays that of the first call.
  if (m_stopping && std::fabs(m_acceleration) > needed) return;
  SetSpeed(0.0f, needed);
  if (!m_stopping) m_stopTime = EngineSeconds();
  m_stopping = 1;
}

void CMoveAlongPath::Resume() {
  SetSpeed(m_cruiseSpeed, m_accelerationRate);
  m_movingState = MOVE_DRIVING;
  m_stopping = 0;
}

// The frame --------------------------------------------------------------------------------------------

void CMoveAlongPath::Update() {
  if (!m_spline) return;
  float dt = MoveFrameSeconds();
  // The distance must be fresh before the braking check reads it. The position then moves at the
  // speed reached last frame, and the speed changes afterwards.
  UpdateDistToDest();
  CheckBrakeForDestination();
  SetSplinePos(m_splinePos + ParamOfDistance(dt * m_speed) * m_direction);
  UpdateSpeedStep(dt);
  if (m_lookAheadTime != 0.0f) UpdateCurveState();
}

void CMoveAlongPath::UpdateDistToDest() {
  // Multiplying by the direction makes the distance left positive either way and negative past the
  // destination. On 200 units, from 0.9 toward 0, it is -0.9 * 200 * -1 = 180.
  m_distToDest = m_length < MathTooSmall ? 0.0f : (m_destination - m_splinePos) * m_length * m_direction;
  if (m_distToDest <= MathTooSmall) {
    // The switch runs the new spline's first update within this frame.
    if (m_nextSpline) ChangePath(m_nextSpline, m_nextStart);
    // Set after a switch as well, although the nested update may just have cleared it, so arrival
    // shows for that frame too.
    m_arrived = 1;
  } else {
    m_arrived = 0;
  }
  // A vehicle that braked to a standstill too far short would never arrive; driving again lets it
  // approach and brake anew.
  if (m_distToDest >= StuckDistance && m_movingState == MOVE_BRAKING && std::fabs(m_speed) <= MathTooSmall) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING CMoveAlongPath : DistToDest: %.2f, Speed: %.2f. Trying to fix ...", double(m_distToDest),
        double(m_speed));
    Resume();
  }
}

void CMoveAlongPath::CheckBrakeForDestination() {
  if (!m_brakeAtDest || m_movingState != MOVE_DRIVING) return;
  // At speed 20 and a rate of 10 the stop takes 20 units, so braking starts once 20 or fewer are
  // left.
  float stop = m_decelerationRate == 0.0f ? 0.0f : m_speed * m_speed / m_decelerationRate * 0.5f;
  if (stop < m_distToDest) return;
  // Aimed to come to rest a little past the destination, so that it is surely reached.
  SetSpeed(0.0f, CalcDistance(m_distToDest + BrakeOvershoot, 0.0f));
  // Leaving the driving state makes this a single decision per approach, with one constant
  // deceleration.
  m_movingState = MOVE_BRAKING;
}

void CMoveAlongPath::UpdateSpeedStep(float dt) {
  m_speed += dt * m_acceleration;
  // Stops at the target from either side. Speed 0.3 at -5 over 0.1 s would be -0.2, which would
  // drive the vehicle backward; it becomes 0.
  if ((m_acceleration > 0.0f && m_speed > m_targetSpeed) ||
      (m_acceleration < 0.0f && m_speed < m_targetSpeed)) {
    m_speed = m_targetSpeed;
    m_acceleration = 0.0f;
  }
}

// Curve watching ---------------------------------------------------------------------------------------

bool CMoveAlongPath::SharpCurveAhead() {
  // The probe distance grows with speed: 2 s at speed 20 looks 40 units ahead, while at a
  // standstill both tangents coincide and no curve is seen.
  float ahead = m_splinePos + ParamOfDistance(m_lookAheadTime * m_speed) * m_direction;
  ZVec3 here, there;
  GetTangentAt(&here, m_splinePos);
  GetTangentAt(&there, ahead);
  // A quarter of pi is 45 degrees between the two tangents.
  return MoveAngleBetween(here, there) > MathPi * 0.25f;
}

bool CMoveAlongPath::InCurve() {
  // A bend to either side counts, from one degree over the probe distance.
  return std::fabs(TurnAngle(m_splinePos, CurveProbeDistance)) > MathDegToRad;
}

void CMoveAlongPath::UpdateCurveState() {
  // At most one step per update, so the ahead and ended states each last until the next update,
  // long enough to be polled. The approach state waits until the bend is really entered.
  switch (m_curveState) {
    case CURVE_NONE:
      if (SharpCurveAhead()) m_curveState = CURVE_AHEAD;
      break;
    case CURVE_AHEAD:
      m_curveState = CURVE_APPROACH;
      break;
    case CURVE_APPROACH:
      if (InCurve()) m_curveState = CURVE_IN;
      break;
    case CURVE_IN:
      if (!InCurve()) m_curveState = CURVE_ENDED;
      break;
    case CURVE_ENDED:
      m_curveState = CURVE_NONE;
      break;
    default:
      break;
  }
}
