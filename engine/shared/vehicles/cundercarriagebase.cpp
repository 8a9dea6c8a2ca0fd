// CUnderCarriageBase: the frame's order, placing, settling, the body matrix and the exhausts.
#include "engine/shared/vehicles/cundercarriagebase.h"

#include <algorithm>
#include <cmath>

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"

namespace {

const char ExhaustTemplateName[] = "Car_Default_Exhaust";

}  // namespace

float CUnderCarriageBase::TurnToward(float angle, float target, float maxStep) {
  float gap = target - angle;
  // Steps of 0.2 from 0 toward 0.5 give 0.2, 0.4, 0.5. The gap is a plain difference, with no wrap
  // at a full turn.
  if (std::fabs(gap) - maxStep <= MathTooSmall) return target;
  return gap > 0.0f ? angle + maxStep : angle - maxStep;
}

ZTime CUnderCarriageBase::SettleEnd() { return ZTimeAdd(EngineNow(), SettleTicks); }

float CUnderCarriageBase::Larger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

float CUnderCarriageBase::TiltOf(float rise, float run, float maxTilt) {
  // A rise of 20 over a run of 100 gives about 0.197 radians. A negative run also gives 0.
  return run >= MathTooSmall ? std::clamp(std::atan(rise / run), -maxTilt, maxTilt) : 0.0f;
}

// Placing and settling -------------------------------------------------------------------------------

void CUnderCarriageBase::PlaceBody(const ZVec3& pos, const ZVec3& newHeading) {
  ZGEOM* body = BodyGeom();
  position = pos;
  heading = {newHeading.x, 0.0f, newHeading.z};
  previousHeading = heading;
  Mat3FromDirection(matrix, &heading, nullptr);
  // The geom must stand at the new pose before PlaceDampers, which turns the attach points into
  // world points through it.
  body->SetRootTM(matrix, position);
  PlaceDampers();
  SettlePose();
  // SettlePose works out a new pose from the dampers, so the geom is moved again before the wheels
  // are set.
  body->SetRootTM(matrix, position);
  SetWheelHeights();
  SetWheelHeightRanges();
  body->SetRootTM(matrix, position);
  // Simulated time starts at the present, so time from before the placing is not made up.
  simulationTime = EngineSeconds();
  settleUntil = SettleEnd();
}

void CUnderCarriageBase::Impact(float strength, const ZVec3& point) {
  settleUntil = SettleEnd();
  for (u32 i = 0; i < DamperCount(); ++i) {
    float distance = Vec3Distance(point, AttachPointAt(i));
    // Dampers within 100 units take the full kick, one at 400 a quarter of it. The test on
    // distance avoids dividing by 0.
    float share = distance > 0.0f ? std::min(1.0f, 100.0f / distance) : 1.0f;
    DamperAt(i).Kick(strength * share);
  }
}

void CUnderCarriageBase::UpdateSettling(ZMat3* outMat, ZVec3* outPos) {
  ZGEOM* body = BodyGeom();
  if (ZTimeSub(EngineNow(), settleUntil) >= 0) {
    // Once settled, the answer comes from the geom; matrix and position keep their last values.
    body->GetWorldMatPos(outMat, outPos);
    return;
  }
  // A shorter sequence than RunFrame's: there is no call to ProbeGround, SetLoadFactors,
  // TurnWheels or the effects. The geom is moved here, before CorrectDampers.
  Simulate();
  SetWheelHeights();
  body->SetRootTM(matrix, position);
  CorrectDampers();
  GetBodyTransform(outMat, outPos);
}

void CUnderCarriageBase::PlaceDampers() {
  ZGEOM* body = BodyGeom();
  for (u32 i = 0; i < DamperCount(); ++i) DamperAt(i).PlaceAt(body->LocalToWorldPoint(AttachPointAt(i)));
}

void CUnderCarriageBase::FollowBody() {
  ZGEOM* body = BodyGeom();
  // Sideways movement only. PlaceAt would put the masses back at rest and lose their motion.
  for (u32 i = 0; i < DamperCount(); ++i) DamperAt(i).SetXZ(body->LocalToWorldPoint(AttachPointAt(i)));
}

// The frame ------------------------------------------------------------------------------------------

void CUnderCarriageBase::TakeFrameInput(const ZVec3& origin, const ZVec3& newHeading, float newSpeed,
                                        float newAcceleration, float newSign, float probeRaise) {
  position = origin;
  probeHeight = origin.y + probeRaise;
  // Saved before heading is overwritten, since the turn below is measured between the two.
  previousHeading = heading;
  heading = {newHeading.x, 0.0f, newHeading.z};
  speed = newSpeed;
  acceleration = newAcceleration;
  sign = newSign;
  yawChange = MoveAngleBetween(previousHeading, heading);
  // The angle has no sign, so the cross product's vertical part supplies it: turning from +z to +x
  // counts as positive, from +z to -x as negative.
  if (heading.x * previousHeading.z - heading.z * previousHeading.x < 0.0f) yawChange = -yawChange;
  // A paused frame has no duration and no turn rate.
  float seconds = MoveFrameSeconds();
  yawRate = seconds > 0.0f ? yawChange / seconds : 0.0f;
}

// The ground and load factors are input to Simulate, and the dampers must be under their attach
// points before it runs. The result is handed back without being set on the geom here.
void CUnderCarriageBase::RunFrame(ZMat3* outMat, ZVec3* outPos) {
  ProbeGround();
  SetLoadFactors();
  FollowBody();
  Simulate();
  SetWheelHeights();
  TurnWheels();
  UpdateTyreEffects();
  UpdateExhausts();
  CorrectDampers();
  GetBodyTransform(outMat, outPos);
}

// The body matrix ------------------------------------------------------------------------------------

void CUnderCarriageBase::TurnTilts() {
  float maxStep = MoveFrameSeconds() * TiltRate;
  roll = TurnToward(roll, targetRoll, maxStep);
  pitch = TurnToward(pitch, targetPitch, maxStep);
}

void CUnderCarriageBase::BuildMatrix() {
  ZVec3 flat = {heading.x, 0.0f, heading.z};
  // Rebuilt from the heading every time, so the tilts never add up over frames.
  Mat3FromDirection(matrix, &flat, nullptr);
  ZMat3 turn;
  Mat3FromAxisAngle(turn, matrix.ZAxis(), roll);
  Mat3Multiply(matrix, turn);
  // The side axis is read after the roll, so the pitch turns about the rolled axis; swapping the
  // two turns would give a different pose.
  Mat3FromAxisAngle(turn, matrix.XAxis(), pitch);
  Mat3Multiply(matrix, turn);
}

// Exhausts -------------------------------------------------------------------------------------------

void CUnderCarriageBase::AttachExhaust(ZGEOM* child, u32 exhaustTemplate) {
  if (exhaustCount >= MaxExhausts) {
    ZGEOM* body = BodyGeom();
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s : Exhaust %s ignored, two are in use",
                                    body ? body->GetShownName() : "<NONAME>", child->GetShownName());
    return;
  }
  ZEmitterBinding& exhaust = exhausts[exhaustCount++];
  exhaust.Bind(exhaustTemplate, ExhaustTemplateName, child);
  exhaust.SetDirection({0.0f, 0.0f, -1.0f});
  exhaust.baseSpeed = 50.0f;
  exhaust.speedRange = 50.0f;
  exhaust.emissionProbability = 0.9f;
  exhaust.directionSpread = {0.3490658f, 0.3490658f, 0.0f};
}

void CUnderCarriageBase::UpdateExhausts() {
  // Speed 200 gives 0.025 and speed 1000 gives 0.005, the shortest interval allowed. At 100 the
  // formula meets the idle value 0.05, so there is no jump; strong acceleration goes straight to
  // the shortest.
  float interval = speed > 100.0f ? 5.0f / speed : 0.05f;
  if (acceleration > 50.0f || interval < 0.005f) interval = 0.005f;
  // The second test keeps the index inside the array whatever the public exhaustCount holds.
  for (u32 i = 0; i < exhaustCount && i < MaxExhausts; ++i) {
    exhausts[i].emissionInterval = interval;
    exhausts[i].Update();
  }
}
