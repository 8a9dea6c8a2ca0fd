// CUnderCarriageCar: set-up, placing and the frame.
#include "engine/shared/vehicles/cundercarriagecar.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Slots by index: even left, odd right.
const char* const FrontPatterns[CUnderCarriageCar::MaxAxleWheels] = {"*FrontLeft_01*", "*FrontRight_01*",
                                                                     "*FrontLeft_02*", "*FrontRight_02*"};
const char* const BackPatterns[CUnderCarriageCar::MaxAxleWheels] = {"*BackLeft_01*", "*BackRight_01*",
                                                                    "*BackLeft_02*", "*BackRight_02*"};
const char ExhaustPattern[] = "*Exhaust*";
constexpr float ProbeRaise = 150.0f;
constexpr float BrakeLoadLimit = 20.0f;
constexpr float TurnLoadLimit = 3.0f;

const char* NameOf(const ZGEOM* geom) { return geom ? geom->GetShownName() : "<NONAME>"; }

bool Matches(const char* name, const char* pattern) { return WildcardCompare(name, pattern) == 0; }

// The dampers of an axle are its first wheels by slot, so an axle is the first pair (slots 0 and 1)
// or both pairs: two left wheels are no axle, and neither is a second pair alone.
bool IsAxle(const bool filled[CUnderCarriageCar::MaxAxleWheels]) {
  return filled[0] && filled[1] && filled[2] == filled[3];
}

}  // namespace

// Set-up ------------------------------------------------------------------------------------------

bool CUnderCarriageCar::Setup(ZGEOM* carGeom, s32 type, float parameter, u32 exhaustTemplate,
                              bool keepUpdatingFlag) {
  keepUpdating = keepUpdatingFlag ? 1 : 0;
  pitch = roll = 0.0f;
  car = carGeom;
  if (!car) {
    SysCom->SetSource(ZSRC)->Printf("ERROR! CUnderCarriageCar::Setup without a car");
    return false;
  }
  car->GetWorldMatPos(&matrix, &position);
  if (!FindWheels(exhaustTemplate)) return false;
  MeasureAxles();
  SetTypeParameters(type, parameter);
  PlaceDampers();
  simulationTime = EngineSeconds();
  settleUntil = SettleEnd();
  return true;
}

bool CUnderCarriageCar::FindWheels(u32 exhaustTemplate) {
  frontCount = backCount = exhaustCount = 0;
  bool filled[2][MaxAxleWheels] = {};
  ZBaseGeom* node = car->GetNode();
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (ZGEOM* geom = child->GetOwner()) AttachChild(geom, filled, exhaustTemplate);
  }
  if (!IsAxle(filled[0])) {
    SysCom->SetSource(ZSRC)->Printf("ERROR! %s : Has NO Front Wheels", NameOf(car));
    return false;
  }
  if (!IsAxle(filled[1])) {
    SysCom->SetSource(ZSRC)->Printf("ERROR! %s : Has NO Back Wheels", NameOf(car));
    return false;
  }
  return true;
}

// The first pattern that matches decides. A second child for a slot already filled would count the
// axle one wheel too many and replace the first wheel's place: it is left out.
void CUnderCarriageCar::AttachChild(ZGEOM* child, bool filled[2][MaxAxleWheels], u32 exhaustTemplate) {
  const char* name = child->GetShownName();
  for (int axle = 0; axle < 2; ++axle) {
    const char* const* patterns = axle == 0 ? FrontPatterns : BackPatterns;
    for (int i = 0; i < MaxAxleWheels; ++i) {
      if (!Matches(name, patterns[i])) continue;
      if (filled[axle][i]) {
        SysCom->SetSource(ZSRC)->Printf("WARNING: %s : Wheel %s skipped, its place is taken", NameOf(car),
                                        name);
        return;
      }
      // A back wheel counts even when it cannot be set up; a front wheel only when it can.
      if (axle == 0 && !frontWheels[i].Init(car, child, true)) return;
      if (axle == 1) backWheels[i].Init(car, child, true);
      filled[axle][i] = true;
      if (axle == 0)
        ++frontCount;
      else
        ++backCount;
      return;
    }
  }
  if (Matches(name, ExhaustPattern)) AttachExhaust(child, exhaustTemplate);
}

void CUnderCarriageCar::MeasureAxles() {
  const ZVec3& front0 = frontWheels[0].attachPoint;
  const ZVec3& back0 = backWheels[0].attachPoint;
  frontAxle = frontCount == 2 ? front0.z : (front0.z + frontWheels[2].attachPoint.z) / 2.0f;
  backAxle = backCount == 2 ? -back0.z : -(back0.z + backWheels[2].attachPoint.z) / 2.0f;
  track = std::fabs(front0.x - frontWheels[1].attachPoint.x);
  wheelbase = std::fabs(front0.z - back0.z);
  boxSize = {(track + 20.0f) / 2.0f, 50.0f, (wheelbase + 20.0f) / 2.0f};
}

void CUnderCarriageCar::SetTypeParameters(s32 type, float parameter) {
  if (type < 0 || type > 3) return;
  loadScale = 400.0f;
  yawScale = 1.0471976f;
  void (CDamper::*const sets[4])(float) = {&CDamper::SetParams0, &CDamper::SetParams1, &CDamper::SetParams2,
                                           &CDamper::SetParams3};
  void (CWheel::*const presets[4])() = {&CWheel::PresetA, &CWheel::PresetA, &CWheel::PresetB,
                                        &CWheel::PresetC};
  for (int i = 0; i < MaxAxleWheels; ++i) {
    (frontDampers[i].*sets[type])(parameter);
    (backDampers[i].*sets[type])(parameter);
    (frontWheels[i].wheel.*presets[type])();
    (backWheels[i].*presets[type])();
  }
}

void CUnderCarriageCar::Place(const ZVec3& pos, const ZVec3& newHeading) {
  if (car) PlaceBody(pos, newHeading);
}

void CUnderCarriageCar::SetWheelHeightRanges() {
  for (CSteerWheel& wheel : frontWheels) wheel.SetHeightRange(0.5f);
  for (CWheel& wheel : backWheels) wheel.SetHeightRange(0.5f);
}

// The frame --------------------------------------------------------------------------------------

void CUnderCarriageCar::Update(ZMat3* outMat, ZVec3* outPos, const ZVec3& origin, const ZVec3& newHeading,
                               float newSpeed, float newAcceleration, float steer, float newSign) {
  // Without a car (never set up, or gone since a load) nothing moves.
  if (!car) {
    GetBodyTransform(outMat, outPos);
    return;
  }
  if (keepUpdating) {
    UpdateSettling(outMat, outPos);
    return;
  }
  TakeFrameInput(origin, newHeading, newSpeed, newAcceleration, newSign, ProbeRaise);
  steerAngle = steer;
  RunFrame(outMat, outPos);
}

// One front and one back damper probe, in turn; the others keep the ground they found last.
void CUnderCarriageCar::ProbeGround() {
  if (frontCount) nextFrontProbe = (nextFrontProbe + 1) % frontCount;
  if (backCount) nextBackProbe = (nextBackProbe + 1) % backCount;
  float from = probeHeight + 200.0f;
  for (u32 i = 0; i < frontCount && i < MaxAxleWheels; ++i)
    frontDampers[i].SetGround(speed, i == nextFrontProbe, from, nullptr);
  for (u32 i = 0; i < backCount && i < MaxAxleWheels; ++i)
    backDampers[i].SetGround(speed, i == nextBackProbe, from, nullptr);
}

// Braking loads the front, speeding up the back, and a turn the outer side.
void CUnderCarriageCar::SetLoadFactors() {
  for (int i = 0; i < MaxAxleWheels; ++i) frontDampers[i].loadFactor = backDampers[i].loadFactor = 1.0f;
  if (!(speed > MathTooSmall)) return;
  float drive = sign * acceleration;
  float extra = 1.0f + std::min(BrakeLoadLimit, std::fabs(acceleration) / loadScale);
  for (int i = 0; i < MaxAxleWheels; ++i) {
    if (drive < 0.0f) frontDampers[i].loadFactor = extra;
    if (drive > 0.0f) backDampers[i].loadFactor = extra;
  }
  float turn = std::clamp(std::fabs(yawRate) / yawScale, 0.0f, TurnLoadLimit);
  int outer = sign * yawRate <= 0.0f ? 1 : 0;
  for (int i = outer; i < MaxAxleWheels; i += 2) {
    frontDampers[i].loadFactor += turn;
    backDampers[i].loadFactor += turn;
  }
}

// Fixed 5 ms steps up to the game time, at most ten; a longer backlog is dropped. The body turns
// toward its pitch and roll once a frame, by no more than the frame's share of 60 degrees a second.
void CUnderCarriageCar::Simulate() {
  double ticks = double(EngineNow()) - double(simulationTime) * 1024.0;
  double due = ticks / 1024.0 * 200.0;
  int steps = due >= 10.0 ? 10 : due >= 1.0 ? int(due) : 0;
  for (int i = 0; i < steps; ++i) {
    // A fresh placement starts the simulation again from now.
    if (SimulationStep()) return;
  }
  if (steps > 0) simulationTime = steps < 10 ? simulationTime + float(steps) * step : EngineSeconds();
  ComputeBody(true, true);
}

bool CUnderCarriageCar::SimulationStep() {
  bool bottomed = false;
  for (u32 i = 0; i < DamperCount(); ++i) {
    DamperAt(i).Step(step);
    bottomed |= DamperAt(i).bottomedOut != 0;
  }
  bottomedOut = bottomed ? 1.0f : 0.0f;
  return ComputeBody(false, true);
}

void CUnderCarriageCar::SetWheelHeights() {
  for (u32 i = 0; i < frontCount && i < MaxAxleWheels; ++i) {
    ZVec3 point = frontDampers[i].GetWheelPoint();
    WorldToBody(&point);
    frontWheels[i].SetHeight(point.y);
  }
  for (u32 i = 0; i < backCount && i < MaxAxleWheels; ++i) {
    ZVec3 point = backDampers[i].GetWheelPoint();
    WorldToBody(&point);
    backWheels[i].SetHeight(point.y);
  }
}

// The back wheels of the outer side of a turn roll faster than the inner ones.
void CUnderCarriageCar::TurnWheels() {
  float forward = speed * sign;
  float spread = track * yawRate * 0.5f;
  for (u32 i = 0; i < frontCount && i < MaxAxleWheels; ++i) {
    frontWheels[i].wheel.Update(forward, acceleration);
    frontWheels[i].UpdateSteer(steerAngle * sign);
  }
  for (u32 i = 0; i < backCount && i < MaxAxleWheels; ++i)
    backWheels[i].Update(i % 2 == 0 ? forward + spread : forward - spread, acceleration);
}

// A damper whose body mass fell below its wheel mass starts again at its wheel's place.
void CUnderCarriageCar::CorrectDampers() {
  for (u32 i = 0; i < frontCount && i < MaxAxleWheels; ++i) {
    if (frontDampers[i].GetBodyHeight() >= frontDampers[i].GetWheelHeight()) continue;
    ZVec3 point = frontWheels[i].attachPoint;
    BodyToWorld(&point);
    frontDampers[i].Reset(point);
  }
  for (u32 i = 0; i < backCount && i < MaxAxleWheels; ++i) {
    if (backDampers[i].GetBodyHeight() >= backDampers[i].GetWheelHeight()) continue;
    SysCom->SetSource(ZSRC)->Printf("Correcting Back Damper");
    ZVec3 point = backWheels[i].attachPoint;
    BodyToWorld(&point);
    backDampers[i].Reset(point);
  }
}
