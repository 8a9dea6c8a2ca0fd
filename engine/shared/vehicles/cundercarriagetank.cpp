// CUnderCarriageTank: set-up, placing and the frame.
#include "engine/shared/vehicles/cundercarriagetank.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zeffecttable.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Slots by pattern, in the order the children are compared with them; even slots left, odd right.
struct WheelSlot {
  const char* pattern;
  int group;  // 0 front, 1 back
  int index;
};
// The index column, not the row, gives the slot: "*FrontRight_03*" comes before "*FrontLeft_03*"
// but fills slot 5, and the left one slot 4. Loops that take every second slot for one side depend
// on this.
const WheelSlot WheelSlots[] = {
    {"*FrontLeft_01*", 0, 0},  {"*FrontRight_01*", 0, 1}, {"*FrontLeft_02*", 0, 2},
    {"*FrontRight_02*", 0, 3}, {"*FrontRight_03*", 0, 5}, {"*FrontLeft_03*", 0, 4},
    {"*FrontRight_04*", 0, 7}, {"*FrontLeft_04*", 0, 6},  {"*BackLeft_01*", 1, 0},
    {"*BackRight_01*", 1, 1},  {"*BackLeft_02*", 1, 2},   {"*BackRight_02*", 1, 3},
    {"*BackLeft_03*", 1, 4},   {"*BackRight_03*", 1, 5},  {"*BackLeft_04*", 1, 6},
    {"*BackRight_04*", 1, 7}};
const char LeftBeltPattern[] = "*BeltLeft*";
const char RightBeltPattern[] = "*BeltRight*";
const char ExhaustPattern[] = "*Exhaust*";
constexpr float ProbeRaise = 50.0f;
constexpr float TurnLoadLimit = 3.0f;
constexpr float GroundCheckChance = 0.1f;
// Ten steps of 5 ms cover at most 50 ms of game time in one frame.
constexpr int MaxStepsPerFrame = 10;

const char* NameOf(const ZGEOM* geom) { return geom ? geom->GetShownName() : "<NONAME>"; }

// WildcardCompare answers 0 for a match, as a string comparison does.
bool Matches(const char* name, const char* pattern) { return WildcardCompare(name, pattern) == 0; }

// The texture entry a belt scrolls: its primitive's first textured record's; null without one.
ZTextureEntry* BeltTexture(u32 beltRef) {
  // The belt is kept as a reference and looked up on each call, so a belt that no longer resolves
  // simply yields no texture. A nonzero record implies that the primitive control exists, so the
  // last line can use it unchecked.
  ZGEOM* belt = ZGEOM::GeomOf(beltRef);
  ZBaseGeom* node = belt ? belt->GetNode() : nullptr;
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = node ? node->GetPrimitive() : 0;
  u32 record = prims && primitive ? prims->FindPrimByMaterial(primitive, "*") : 0;
  return record ? prims->GetMaterial(record) : nullptr;
}

}  // namespace

// Set-up ------------------------------------------------------------------------------------------

bool CUnderCarriageTank::Setup(ZGEOM* tankGeom, float parameter, u32 exhaustTemplate, bool keepUpdatingFlag) {
  // Cleared first and set again only after the dampers are placed. When set-up fails on the way,
  // Place and Update do nothing.
  ready = 0;
  tank = tankGeom;
  pitch = roll = 0.0f;
  tank->GetWorldMatPos(&matrix, &position);
  FindChildren(exhaustTemplate);
  if (!CheckGroups()) return false;
  keepUpdating = keepUpdatingFlag ? 1 : 0;
  MeasureAndTune(parameter);
  PlaceDampers();
  ready = 1;
  // Simulated time starts at the present, so the first frame has no backlog to catch up.
  simulationTime = EngineSeconds();
  settleUntil = SettleEnd();
  return true;
}

void CUnderCarriageTank::FindChildren(u32 exhaustTemplate) {
  // Counts, belts and filled slots start from nothing, so a repeated set-up doesn't add to the
  // former one.
  frontCount = backCount = exhaustCount = 0;
  leftBelt = rightBelt = 0;
  bool filled[2][MaxGroupWheels] = {};
  ZBaseGeom* node = tank->GetNode();
  // Only direct children are walked; a wheel nested deeper in the hierarchy is not found.
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (ZGEOM* geom = child->GetOwner()) AttachChild(geom, filled, exhaustTemplate);
  }
}

// The first pattern that matches decides. A second child for a slot already filled would count its
// group one wheel too many, past the dampers there are: it is left out.
void CUnderCarriageTank::AttachChild(ZGEOM* child, bool filled[2][MaxGroupWheels], u32 exhaustTemplate) {
  const char* name = child->GetShownName();
  for (const WheelSlot& slot : WheelSlots) {
    if (!Matches(name, slot.pattern)) continue;
    if (filled[slot.group][slot.index]) {
      SysCom->SetSource(ZSRC)->Printf("WARNING: %s : Wheel %s skipped, its place is taken", NameOf(tank),
                                      name);
      return;
    }
    // The slot counts whatever Init answers, unlike a car's front wheel, which counts only when
    // Init succeeds.
    filled[slot.group][slot.index] = true;
    CWheel* wheels = slot.group == 0 ? frontWheels : backWheels;
    wheels[slot.index].Init(tank, child, true);
    ++(slot.group == 0 ? frontCount : backCount);
    return;
  }
  // Belts have no check for a place already taken: when several children match, the last one found
  // is kept.
  if (Matches(name, LeftBeltPattern)) {
    leftBelt = ZGEOM::RefOf(child);
  } else if (Matches(name, RightBeltPattern)) {
    rightBelt = ZGEOM::RefOf(child);
  } else if (Matches(name, ExhaustPattern)) {
    AttachExhaust(child, exhaustTemplate);
  }
}

// Every frame one damper of each group probes the ground, chosen round the group: a group without a
// wheel has none to choose.
bool CUnderCarriageTank::CheckGroups() {
  if (frontCount == 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s : tank has no front wheels, it moves without suspension",
                                    NameOf(tank));
    return false;
  }
  if (backCount == 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s : tank has no back wheels, it moves without suspension",
                                    NameOf(tank));
    return false;
  }
  return true;
}

void CUnderCarriageTank::MeasureAndTune(float parameter) {
  track = std::fabs(frontWheels[0].attachPoint.x - frontWheels[1].attachPoint.x);
  length = std::fabs(frontWheels[0].attachPoint.z - backWheels[0].attachPoint.z);
  // Across and along, the box gets half the measured span plus 10: a track of 200 gives 110.
  boxSize = {(track + 20.0f) / 2.0f, 50.0f, (length + 20.0f) / 2.0f};
  // These divide acceleration and yaw rate in SetLoadFactors: an acceleration of 400, or a turn of
  // 120 degrees a second (2.0943952 radians), adds 1 to the load factor.
  loadScale = 400.0f;
  yawScale = 2.0943952f;
  // All slots are tuned, including those without a wheel, so tuning doesn't depend on which
  // children were found.
  for (int i = 0; i < MaxGroupWheels; ++i) {
    for (CWheel* wheel : {&frontWheels[i], &backWheels[i]}) {
      wheel->dust.emissionProbability = 0.38f;
      wheel->dust.baseSpeed = 100.0f;
      wheel->debris.emissionProbability = 0.5f;
      wheel->debris.baseSpeed = 500.0f;
      wheel->PresetD();
    }
    frontDampers[i].SetParamsTank(parameter);
    backDampers[i].SetParamsTank(parameter);
  }
}

void CUnderCarriageTank::Place(const ZVec3& pos, const ZVec3& newHeading) {
  if (ready) PlaceBody(pos, newHeading);
}

void CUnderCarriageTank::SetWheelHeightRanges() {
  ForEachWheel([](CWheel& wheel, u32) { wheel.SetHeightRange(3.0f); });
}

// The frame --------------------------------------------------------------------------------------

void CUnderCarriageTank::Update(ZMat3* outMat, ZVec3* outPos, const ZVec3& origin, const ZVec3& newHeading,
                                float newSpeed, float newAcceleration, float newSign) {
  // Without a finished set-up the outputs are not written, so the caller's matrix and position
  // stay as they were.
  if (!ready) return;
  // While this flag is set, the frame's origin, heading and speed are not taken in.
  if (keepUpdating) {
    UpdateSettling(outMat, outPos);
    return;
  }
  TakeFrameInput(origin, newHeading, newSpeed, newAcceleration, newSign, ProbeRaise);
  RunFrame(outMat, outPos);
}

// One front and one back damper probe, in turn; the others keep the ground they found last.
void CUnderCarriageTank::ProbeGround() {
  // The remainder needs a nonzero count. CheckGroups ensures that before ready is set, and Update
  // doesn't get here without ready. With four wheels the turn goes 0, 1, 2, 3 and back to 0.
  nextFrontProbe = (nextFrontProbe + 1) % frontCount;
  nextBackProbe = (nextBackProbe + 1) % backCount;
  for (u32 i = 0; i < GroupSize(frontCount); ++i)
    frontDampers[i].SetGround(speed, i == nextFrontProbe, probeHeight, nullptr);
  for (u32 i = 0; i < GroupSize(backCount); ++i)
    backDampers[i].SetGround(speed, i == nextBackProbe, probeHeight, nullptr);
}

// Braking loads the front, speeding up the back, without limit; a turn loads the outer side.
void CUnderCarriageTank::SetLoadFactors() {
  float drive = sign * acceleration;
  // An acceleration of 200 against a scale of 400 gives 1.5 for the end that is loaded; the other
  // end stays at 1.
  float extra = 1.0f + std::fabs(acceleration) / loadScale;
  for (int i = 0; i < MaxGroupWheels; ++i) {
    // Assigned afresh each frame, so the turn's share added below doesn't pile up from frame to
    // frame.
    frontDampers[i].loadFactor = drive < 0.0f ? extra : 1.0f;
    backDampers[i].loadFactor = drive > 0.0f ? extra : 1.0f;
  }
  float turn = std::clamp(std::fabs(yawRate) / yawScale, 0.0f, TurnLoadLimit);
  // Odd slots are the right side. On a straight course this picks the right side too, but the
  // turn's share is then 0 and changes nothing.
  int outer = yawRate * sign <= 0.0f ? 1 : 0;
  for (int i = outer; i < MaxGroupWheels; i += 2) {
    frontDampers[i].loadFactor += turn;
    backDampers[i].loadFactor += turn;
  }
}

// Fixed 5 ms steps up to the game time, at most ten; a longer backlog is dropped. The hull is
// worked out once a frame, after the steps.
void CUnderCarriageTank::Simulate() {
  // The engine clock counts 1024 ticks a second while simulationTime is in seconds. The difference
  // is taken in double, so small steps survive at large clock values.
  double ticks = double(EngineNow()) - double(simulationTime) * 1024.0;
  double due = ticks / 1024.0 / double(step);
  // The limit is tested before the conversion to int, so a huge backlog can't overflow it, and a
  // negative one gives no steps. A frame of 16 ms is 3.2 steps: three are run.
  int steps = due >= MaxStepsPerFrame ? MaxStepsPerFrame : due >= 1.0 ? int(due) : 0;
  for (int i = 0; i < steps; ++i) {
    bool bottomed = false;
    ForEachDamper([&](CDamper& damper, CWheel&, u32) {
      damper.Step(step);
      bottomed |= damper.bottomedOut != 0;
    });
    // Each step overwrites the flag, so it tells whether any damper bottomed out in the last step
    // run. A frame without steps keeps the former value.
    bottomedOut = bottomed ? 1.0f : 0.0f;
  }
  if (steps > 0)
    simulationTime = steps < MaxStepsPerFrame ? simulationTime + float(steps) * step : EngineSeconds();
  ComputeHull();
}

void CUnderCarriageTank::SetWheelHeights() {
  ForEachDamper([this](CDamper& damper, CWheel& wheel, u32) {
    // The damper works in world space and the wheel's height is relative to the hull, so the point
    // is converted with the hull's transform as it stands.
    ZVec3 point = damper.GetWheelPoint();
    WorldToBody(&point);
    wheel.SetHeight(point.y);
  });
}

void CUnderCarriageTank::TurnWheels() {
  float forward = sign * speed;
  // Half the track times the yaw rate is the extra speed of each side. With a track of 200, a yaw
  // rate of 0.5 and a forward speed of 300, the left runs at 350 and the right at 250. Turning on
  // the spot, the two sides run in opposite directions.
  float spread = track * yawRate * 0.5f;
  leftTrackSpeed = forward + spread;
  rightTrackSpeed = forward - spread;
  ForEachWheel([this](CWheel& wheel, u32 i) {
    wheel.Update(i % 2 == 0 ? leftTrackSpeed : rightTrackSpeed, acceleration);
  });
  // Comes after the two track speeds are set, because the belts scroll by them.
  ScrollBelts();
}

void CUnderCarriageTank::ScrollBelts() {
  // The offsets add up from frame to frame and advance even when a belt has no texture to receive
  // them.
  rightBeltOffset += rightTrackSpeed * BeltScrollPerUnit;
  leftBeltOffset += leftTrackSpeed * BeltScrollPerUnit;
  if (ZTextureEntry* texture = BeltTexture(rightBelt)) texture->vOffset = -rightBeltOffset;
  if (ZTextureEntry* texture = BeltTexture(leftBelt)) texture->vOffset = -leftBeltOffset;
}

void CUnderCarriageTank::UpdateTyreEffects() {
  float draw = EngineRandomUnit();
  if (draw <= GroundCheckChance) {
    if (const ZEffectTemplate* ground = backDampers[0].GetGroundMaterial())
      ForEachWheel([ground](CWheel& wheel, u32) { wheel.SetEmitterTemplates(*ground); });
  }
  // Uses the speed TurnWheels stored, with the left track standing for both sides. At 40 the
  // interval is 0.1; at 10 or less it is 0, which also avoids dividing by zero.
  float v = std::fabs(leftTrackSpeed);
  float interval = v > 10.0f ? 4.0f / v : 0.0f;
  // The direction follows the driving direction, not the speed of a single track, so it stays the
  // same for all wheels in a turn.
  ZVec3 direction = {0.0f, 0.5f, sign * speed < 0.0f ? 1.0f : -1.0f};
  ForEachWheel([&](CWheel& wheel, u32) {
    wheel.dust.emissionInterval = interval;
    wheel.debris.emissionInterval = interval;
    wheel.debris.SetDirection(direction);
  });
}

// A damper whose body mass fell below its wheel mass starts again at its wheel's place.
void CUnderCarriageTank::CorrectDampers() {
  ForEachDamper([this](CDamper& damper, CWheel& wheel, u32) {
    // Equal heights still count as in order; only a body mass strictly below its wheel mass is
    // reset.
    if (damper.GetBodyHeight() >= damper.GetWheelHeight()) return;
    // BodyToWorld changes the point in place, so it works on a copy. The wheel's own attach point
    // must stay in body space.
    ZVec3 point = wheel.attachPoint;
    BodyToWorld(&point);
    damper.Reset(point);
  });
}
