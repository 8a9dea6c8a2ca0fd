// CUnderCarriageCar: the body's height, pitch and roll, the tyre effects, and the save record.
#include <algorithm>
#include <cmath>

#include "engine/enginedata/zeffecttable.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/cundercarriagecar.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"

namespace {

constexpr float MaxTilt = 0.7853982f;  // 45 degrees
constexpr float MaxDrift = 5000.0f;    // above the probe height
// Compared with a random draw every frame, so the ground's material is looked up on some frames
// and the emitters keep their templates on the others.
constexpr float GroundCheckChance = 0.1f;

}  // namespace

// The body --------------------------------------------------------------------------------------

bool CUnderCarriageCar::ComputeBody(bool turn, bool mayReplace) {
  // The height is taken before the drift test, so the test sees this step's result. With a probe
  // height of 100, a mean of 5200 exceeds 5100 and the body goes back to height 100 at its present
  // x and z. The true answer makes Simulate stop its remaining steps for the frame.
  position.y = MeanBodyHeight();
  if (mayReplace && position.y > probeHeight + MaxDrift) {
    SysCom->SetSource(ZSRC)->Printf("WARNING CAR too high above it's spline: Correcting error");
    Place({position.x, probeHeight, position.z}, heading);
    return true;
  }
  // Targets and matrix are renewed on each call, but pitch and roll move only when turn is set.
  // The 5 ms steps pass false, so the turn limit is spent once a frame and not once a step.
  ComputeTargets();
  if (turn) TurnTilts();
  BuildMatrix();
  return false;
}

float CUnderCarriageCar::MeanBodyHeight() const {
  float sum = 0.0f;
  u32 count = 0;
  // The count rises together with the index, so the divisor is the number of dampers really
  // summed, even when a stored count exceeds the array. Body heights of 10 and 12 in front and 14
  // and 16 at the back give 13.
  for (u32 i = 0; i < frontCount && i < MaxAxleWheels; ++i, ++count) sum += frontDampers[i].GetBodyHeight();
  for (u32 i = 0; i < backCount && i < MaxAxleWheels; ++i, ++count) sum += backDampers[i].GetBodyHeight();
  // With no dampers the body keeps the height it has, which also avoids a division by zero.
  return count ? sum / float(count) : position.y;
}

// Roll from the steepest left-to-right pair, pitch from the steeper of the two first front-to-back
// pairs.
void CUnderCarriageCar::ComputeTargets() {
  // Right height minus left height for the pair starting at an even slot, positive when the right
  // side is higher. A pair beyond the count gives 0, so an axle with two wheels adds nothing for
  // slots 2 and 3.
  auto across = [](const CDamper* dampers, u32 count, u32 first) {
    return first + 1 < count ? dampers[first + 1].GetBodyHeight() - dampers[first].GetBodyHeight() : 0.0f;
  };
  u32 front = std::min<u32>(frontCount, MaxAxleWheels), back = std::min<u32>(backCount, MaxAxleWheels);
  float rollRise = Larger(Larger(across(frontDampers, front, 0), across(frontDampers, front, 2)),
                          Larger(across(backDampers, back, 0), across(backDampers, back, 2)));
  float pitchRise = 0.0f;
  // Pitch compares slot 0 with slot 0 and slot 1 with slot 1, so both axles need their first pair.
  // The rise is back minus front, positive when the back is higher.
  if (front >= 2 && back >= 2)
    pitchRise = Larger(backDampers[0].GetBodyHeight() - frontDampers[0].GetBodyHeight(),
                       backDampers[1].GetBodyHeight() - frontDampers[1].GetBodyHeight());
  // The rise is set against the distance it was measured over: track for roll, wheelbase for
  // pitch. Both must come from the wheels' attach points before this runs.
  targetRoll = TiltOf(rollRise, track, MaxTilt);
  targetPitch = TiltOf(pitchRise, wheelbase, MaxTilt);
}

// Effects --------------------------------------------------------------------------------------

void CUnderCarriageCar::UpdateTyreEffects() {
  float draw = EngineRandomUnit();
  if (draw <= GroundCheckChance) {
    // The ground under the first back damper stands for the whole car. Without a material the
    // wheels keep the templates they had.
    if (const ZEffectTemplate* ground = backDampers[0].GetGroundMaterial()) {
      for (CSteerWheel& wheel : frontWheels) wheel.wheel.SetEmitterTemplates(*ground);
      for (CWheel& wheel : backWheels) wheel.SetEmitterTemplates(*ground);
    }
  }
  float driven = sign * speed;
  float v = std::fabs(driven);
  // Intervals shrink as speed grows: at 200 dust gets 0.5 and debris 0.35. The threshold of 20
  // also keeps a standing car from dividing by zero.
  float dustInterval = v > 20.0f ? 100.0f / v : 0.0f;
  float debrisInterval = v > 20.0f ? 70.0f / v : 0.0f;
  // Positive z points to the front of the car, so driving forward throws debris up and backward,
  // and reversing throws it forward.
  ZVec3 direction = {0.0f, 1.0f, driven < 0.0f ? 1.0f : -1.0f};
  float probability = 1.0f;
  // A locked wheel throws at road speed.
  float debrisSpeed = v;
  // The first back wheel's state decides for all wheels. Skidding and spinning replace the
  // speed-based intervals with a fixed 0.03, so they apply even at a speed of 20 or less.
  switch (backWheels[0].skidState) {
    case WHEEL_SKIDDING:
      dustInterval = debrisInterval = 0.03f;
      // A skidding wheel throws the other way from a rolling one: forward while the car drives
      // forward.
      direction.z = -direction.z;
      break;
    case WHEEL_SPINNING:
      dustInterval = debrisInterval = 0.03f;
      debrisSpeed = v + acceleration;
      break;
    default:
      probability = 0.4f;
      // A wheel that rolls normally throws more weakly: at speed 100 the debris starts from 30.
      debrisSpeed = v * 0.3f;
      break;
  }
  auto apply = [&](CWheel& wheel) {
    wheel.dust.emissionInterval = dustInterval;
    wheel.debris.emissionInterval = debrisInterval;
    wheel.debris.emissionProbability = probability;
    wheel.debris.SetDirection(direction);
    wheel.debris.baseSpeed = debrisSpeed;
  };
  for (u32 i = 0; i < frontCount && i < MaxAxleWheels; ++i) apply(frontWheels[i].wheel);
  for (u32 i = 0; i < backCount && i < MaxAxleWheels; ++i) apply(backWheels[i]);
}

// The record ----------------------------------------------------------------------------------------

bool CUnderCarriageCar::Save(ZSaveGame* writer) {
  // Load reads the fields back in exactly this order and with the same types. A field added, moved
  // or removed here needs the same change there, or everything after it is read from the wrong
  // place.
  writer->Write(position)->Write(matrix)->Write(pitch)->Write(targetPitch)->Write(roll)->Write(targetRoll);
  writer->Write(nextFrontProbe)
      ->Write(nextBackProbe)
      ->Write(simulationTime)
      ->Write(heading)
      ->Write(previousHeading);
  for (float value : {probeHeight, speed, acceleration, yawChange, yawRate, steerAngle, sign, bottomedOut})
    writer->Write(value);
  writer->Write(car)->Write(frontCount)->Write(backCount);
  for (float value : {loadScale, yawScale, step, frontAxle, backAxle, track, wheelbase}) writer->Write(value);
  writer->Write(boxSize)->Write(keepUpdating);
  // Every slot is written, filled or not, so the number of entries doesn't depend on the wheel
  // counts.
  for (CDamper& damper : frontDampers) damper.Save(writer);
  for (CDamper& damper : backDampers) damper.Save(writer);
  for (CSteerWheel& wheel : frontWheels) wheel.Save(writer);
  for (CWheel& wheel : backWheels) wheel.Save(writer);
  for (ZEmitterBinding& exhaust : exhausts) exhaust.Save(writer);
  writer->Write(exhaustCount);
  return true;
}

bool CUnderCarriageCar::Load(ZLoadGame* reader) {
  reader->Read(&position);
  reader->Read(&matrix);
  for (float* value : {&pitch, &targetPitch, &roll, &targetRoll}) reader->Read(value);
  reader->Read(&nextFrontProbe);
  reader->Read(&nextBackProbe);
  reader->Read(&simulationTime);
  reader->Read(&heading);
  reader->Read(&previousHeading);
  for (float* value :
       {&probeHeight, &speed, &acceleration, &yawChange, &yawRate, &steerAngle, &sign, &bottomedOut})
    reader->Read(value);
  // The car is stored as a reference and looked up again. If the lookup yields null, Update just
  // hands back the stored transform and Place does nothing.
  u32 carRef = 0;
  reader->Read(&carRef);
  car = ZGEOM::GeomOf(carRef);
  // The counts are taken as read, which is why loops over the wheels also stop at MaxAxleWheels.
  reader->Read(&frontCount);
  reader->Read(&backCount);
  for (float* value : {&loadScale, &yawScale, &step, &frontAxle, &backAxle, &track, &wheelbase})
    reader->Read(value);
  reader->Read(&boxSize);
  reader->Read(&keepUpdating);
  for (CDamper& damper : frontDampers) damper.Load(reader);
  for (CDamper& damper : backDampers) damper.Load(reader);
  for (CSteerWheel& wheel : frontWheels) wheel.Load(reader);
  for (CWheel& wheel : backWheels) wheel.Load(reader);
  for (ZEmitterBinding& exhaust : exhausts) exhaust.Load(reader);
  reader->Read(&exhaustCount);
  return true;
}
