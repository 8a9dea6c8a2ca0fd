// The kinematic core of a spline vehicle: a position on one spline geom kept as a curve parameter
// in [0, 1] and moved each frame by a speed in world units per second. It accelerates toward a
// target speed, brakes so as to come to rest at a destination parameter, hands over to a next
// spline on arrival, restarts a vehicle that braked to rest short of its destination, and watches
// the curve ahead. It also answers geometric questions about the path. A plain member of its
// spline mover, driven on the main thread; the time step is the frame duration of the game clock.
//
// Invariants: the spline position never leaves [0, 1]; distances along the spline become
// parameters by dividing by the length, and on a spline shorter than 2^-13 no distance moves the
// parameter at all (the destination then counts as reached). The spline is normally a ZSHAPE; a
// geom of another class that a caller insisted on (after the fatal-error hook returned) is followed
// as an empty shape at the geom's origin, so nothing is ever read from it as a spline.
#pragma once

#include "engine/zstdlib/zvec3.h"

class BasicShape;
class ZGEOM;
class ZLoadGame;
class ZSaveGame;
class ZSHAPE;

enum : s32 { MOVE_IDLE = 0, MOVE_DRIVING = 1, MOVE_BRAKING = 2, MOVE_PATHCHANGED = 3 };

// Curve states, as the owner reads them.
enum : s32 {
  CURVE_NONE = 0,
  CURVE_AHEAD = 1,     // a sharp curve has just been detected ahead (lasts one frame)
  CURVE_APPROACH = 2,  // waiting for the curve to begin here
  CURVE_IN = 3,        // the path is curving here
  CURVE_ENDED = 4      // the curve has just ended (lasts one frame)
};

class CMoveAlongPath {
 public:
  // Braking for the destination aims to come to rest this far past it.
  static constexpr float BrakeOvershoot = 10.0f;
  // A vehicle at rest at least this far short of its destination while braking is restarted.
  static constexpr float StuckDistance = 5.0f;
  // InCurve measures the turn over this distance ahead.
  static constexpr float CurveProbeDistance = 50.0f;

  CMoveAlongPath() = default;
  CMoveAlongPath(const CMoveAlongPath&) = delete;
  CMoveAlongPath& operator=(const CMoveAlongPath&) = delete;
  virtual ~CMoveAlongPath() = default;

  // Drives toward the destination parameter (clamped to [0, 1]) at cruise speed, braking to stop
  // there when asked; the position already advances by one frame at the current speed.
  virtual void SetDestination(float destination, bool brake);
  // The parameter the signed distance away from the spline position, clamped to [0, 1].
  virtual float ParamAtDistance(float distance);
  // Heads for the target speed with the acceleration magnitude (negated when slowing down).
  virtual void SetSpeed(float target, float acceleration);
  virtual float GetSplinePos() { return m_splinePos; }
  virtual float GetLength() { return m_length; }
  virtual float GetDirection() { return m_direction; }
  virtual float GetDistToDest() { return m_distToDest; }
  virtual ZGEOM* GetSpline() { return m_spline; }
  // Moves to the parameter (clamped to [0, 1]) and refreshes the world position: the spline's point
  // there, or the origin without a spline.
  virtual void SetSplinePos(float param);
  // The deceleration that changes the speed to wanted over distance a: (wanted - speed)^2 / a / 2,
  // 1e38 unless a exceeds 2^-13.
  virtual float CalcDistance(float a, float wanted);

  // One frame: braking for the destination, the move, the speed step and curve watching. Nothing
  // happens without a spline.
  void Update();
  // Follows the geom from an end: null clears the spline and nothing else.
  void SetPath(ZGEOM* spline, float start);
  // As SetPath for a GeomRef; 0 or a reference to no geom leaves the path unchanged. A geom that is
  // not a spline is logged and calls the fatal-error hook; should it return, it is followed anyway.
  void SetPathByRef(u32 ref, float start);
  // The spline to take over on arrival, entered at the start parameter (0 forward, else backward);
  // checked and refused as SetPathByRef.
  void SetNextPath(u32 ref, float start);
  // Switches to the spline at once (0 forward, else backward) and runs one update.
  void ChangePath(ZGEOM* spline, float start);
  // Restarts at rest at the parameter: 0 heads for 1, 1 heads for 0; another parameter is logged
  // and keeps the previous destination and direction.
  void InitAt(float param);
  // Each value below 1.0 is raised to 1.0; while driving, the new cruise speed applies at once.
  void SetSpeedParams(float cruise, float accelerationRate, float decelerationRate);
  // Slows to rest over the distance; a harder stop already in force wins.
  void Stop(float distance);
  // Drives on at cruise speed.
  void Resume();

  // Geometry; every direction is in world space. Without a spline the answers are fixed values.
  // Unit tangent times direction at the spline position; (0, 0, 1) without a spline.
  void GetTangent(ZVec3* out);
  // Unit tangent times direction at the parameter; zero without a spline.
  void GetTangentAt(ZVec3* out, float param);
  // Unit tangent at the spline position, pointing toward the parameter; (1, 0, 0) without a spline.
  void GetTangentToward(ZVec3* out, float param);
  // World point and unit tangent times direction at the parameter; both zero without a spline.
  void GetPointTangent(ZVec3* point, ZVec3* tangent, float param);
  // The chord over distance on either side of the parameter (the tangent where it has no length),
  // not normalised; (1, 0, 0) without a spline.
  void GetChord(ZVec3* out, float param, float distance);
  // The signed angle (radians; negative when turning about -y) between the spline's own tangents at
  // the parameter and the distance ahead of it; 0 without a spline.
  float TurnAngle(float param, float distance);
  // The parameter of the spline sample (every step) nearest to the world point; 0 without a spline.
  float ParamNearestTo(const ZVec3& point, float step);
  // As ParamNearestTo for the geom's world position; -1 when the reference names no geom.
  float ParamNearestToGeom(u32 ref, float step);
  // True when the tangent turns by more than 45 degrees over the look-ahead time of travel.
  bool SharpCurveAhead();
  // True when the path turns by more than one degree over the next 50 units.
  bool InCurve();

  // The record in field order; the splines as GeomRefs resolved on load. Load returns false when
  // the reader ran out of data.
  bool Save(ZSaveGame* stream);
  bool Load(ZLoadGame* stream);

  // What the owners read and set directly.
  const ZVec3& GetWorldPos() const { return m_worldPos; }
  float GetSpeed() const { return m_speed; }
  float GetAcc() const { return m_acceleration; }
  float GetTargetSpeed() const { return m_targetSpeed; }
  float GetDestination() const { return m_destination; }
  bool IsArrived() const { return m_arrived != 0; }
  bool IsStopping() const { return m_stopping != 0; }
  float GetStopTime() const { return m_stopTime; }
  s32 GetCurveState() const { return m_curveState; }
  s32 GetMovingState() const { return m_movingState; }
  ZGEOM* GetNextSpline() const { return m_nextSpline; }
  float GetCruiseSpeed() const { return m_cruiseSpeed; }
  float GetAccelerationRate() const { return m_accelerationRate; }
  float GetDecelerationRate() const { return m_decelerationRate; }
  // Seconds of travel over which sharp curves are looked for; 0 switches curve watching off.
  void SetLookAheadTime(float seconds) { m_lookAheadTime = seconds; }
  float GetLookAheadTime() const { return m_lookAheadTime; }

 private:
  // The geom a GeomRef names in the running scene; null for 0 or a reference to nothing.
  static ZGEOM* GeomOfRef(u32 ref);
  // The spline geom of a reference, checked to be a spline (logged and the fatal-error hook when
  // not); null when the reference names no geom.
  static ZGEOM* ResolvePathGeom(u32 ref);
  // The shape of a spline geom; null for a geom of another class.
  static ZSHAPE* ShapeOf(ZGEOM* geom);
  // The curve of the spline, an empty one for a geom that is not a spline.
  const BasicShape& Curve() const;
  // The parameter change of a distance along the spline; 0 on a spline without length.
  float ParamOfDistance(float distance) const;
  // Points the path at the spline with its length; the next spline is dropped.
  void Attach(ZGEOM* spline);
  // Destination and direction of a start at an end: 0 heads for 1, anything else for 0.
  void HeadFromEnd(float start);
  void UpdateDistToDest();
  void CheckBrakeForDestination();
  void UpdateSpeedStep(float dt);
  void UpdateCurveState();
  // The spline's own-frame tangent at the clamped parameter.
  ZVec3 LocalTangent(float param) const;
  ZVec3 WorldTangent(float param);

  float m_splinePos = 0.0f;
  ZVec3 m_worldPos = {1.0f, 1.0f, 1.0f};
  float m_direction = 1.0f;
  float m_speed = 0.0f;
  float m_acceleration = 0.0f;
  float m_targetSpeed = 1.0f;
  float m_distToDest = 0.0f;
  u8 m_arrived = 1;
  s32 m_curveState = CURVE_NONE;
  s32 m_movingState = MOVE_IDLE;
  float m_nextStart = 0.0f;
  u8 m_brakeAtDest = 0;
  float m_destination = 1.0f;
  u8 m_stopping = 0;
  float m_stopTime = 0.0f;  // not saved
  ZGEOM* m_spline = nullptr;
  ZGEOM* m_nextSpline = nullptr;
  float m_length = 0.0f;
  float m_cruiseSpeed = 1.0f;
  float m_accelerationRate = 1.0f;
  float m_decelerationRate = 1.0f;
  float m_lookAheadTime = 0.0f;
};
