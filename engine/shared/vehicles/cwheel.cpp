/*
 * Turns speed, acceleration and suspension height into the motion of one wheel geom and its two
 * tyre emitters. Init measures the wheel in its owner's frame and has to come first, because the
 * height range, the rolling angle and the emitter points all rest on that position and radius.
 * After that, Update turns the geom and runs the emitters, while SetHeight moves it up and down
 * within the range set by SetHeightRange.
 */
#include "engine/shared/vehicles/cwheel.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zeffecttable.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/zstdlib/zmat3.h"

namespace {

constexpr float DustSpreadAngle = 0.6108652f;    // 35 degrees
constexpr float DebrisSpreadX = 0.34906587f;     // 20 degrees
constexpr float DebrisSpreadY = 0.2617994f;      // 15 degrees
const ZVec3 EmitterPoint = {0.0f, 20.0f, 0.0f};  // in the owner's frame, above the ground

}  // namespace

bool CWheel::Init(ZGEOM* newOwner, ZGEOM* geom, bool spin) {
  spinAllowed = spin ? 1 : 0;
  wheelGeom = geom;
  owner = newOwner;
  position = owner->WorldToLocalPoint(WorldPositionOf(geom));
  attachPoint = {position.x, 0.0f, position.z};
  radius = geom->GetNode()->GetBoundSize().z;
  // Comes after the radius is set, since the debris point is lowered by it.
  CreateEmitters(newOwner, geom);
  return true;
}

void CWheel::CreateEmitters(ZGEOM* newOwner, ZGEOM* geom) {
  dust.Bind(0, "Asphalt_Tire_Dust", newOwner);
  dust.positionOffset = EmitterPoint;
  dust.SetDirection({0.0f, 1.0f, 0.0f});
  dust.positionSpread = {35.0f, 20.0f, 35.0f};
  dust.SetSpread({DustSpreadAngle, 0.0f, DustSpreadAngle});
  dust.baseSpeed = 0.0f;
  dust.speedRange = 250.0f;
  dust.emissionProbability = 0.4f;

  debris.Bind(0, "Asphalt_Tire_Debris", geom);
  // The point is lowered in world space, so it goes straight down however the owner is tilted, and
  // is then brought into the wheel's own frame. With a radius of 40 and a level owner it ends 20
  // below the owner's origin.
  ZVec3 ground = newOwner->LocalToWorldPoint(EmitterPoint);
  ground.y -= radius;
  debris.positionOffset = geom->WorldToLocalPoint(ground);
  debris.SetDirection({0.0f, 0.5f, -1.0f});
  debris.SetSpread({DebrisSpreadX, DebrisSpreadY, 0.0f});
  debris.speedRange = 250.0f;
}

void CWheel::SetEmitterTemplates(const ZEffectTemplate& record) {
  dust.Rebind(0, record.dustTemplate.c_str());
  debris.Rebind(0, record.debrisTemplate.c_str());
}

void CWheel::Update(float v, float a) {
  if (!wheelGeom) return;
  // A wheel without size cannot roll; its turn would be a division by zero.
  float angle = radius >= MathTooSmall ? MoveFrameSeconds() * v / radius : 0.0f;
  // Locking is tested before spinning and stops the wheel dead, whatever the speed.
  if (a <= skidThreshold) {
    skidState = WHEEL_SKIDDING;
    angle = 0.0f;
  } else if (a >= spinThreshold && spinAllowed) {
    skidState = WHEEL_SPINNING;
    // The turn is at least doubled once the wheel spins: with a threshold of 200, an acceleration
    // of 200 gives a factor of 2 and 300 gives 2.5.
    angle *= a / spinThreshold + 1.0f;
  } else {
    skidState = WHEEL_ROLLING;
  }
  ZMat3 turn;
  Mat3FromAxisAngle(turn, {1.0f, 0.0f, 0.0f}, angle);
  ZMat3 mat = wheelGeom->GetNode()->GetMat();
  Mat3Multiply(mat, turn);
  wheelGeom->SetMat(mat);
  // The game data can switch the dust off; without game data it runs. Debris is not affected by
  // that switch.
  if (!GameData || !GameData->tyreDustOff) dust.Update();
  debris.Update();
}

void CWheel::SetHeightRange(float k) {
  // The range is centred on the height at the time of the call, so a later call after the wheel
  // has moved shifts the limits.
  minHeight = position.y - k * radius;
  maxHeight = position.y + k * radius;
}

void CWheel::SetHeight(float h) {
  if (!wheelGeom) return;
  // With an offset of -4, a radius of 40 and a suspension height of 10 the wheel centre goes to
  // 46, unless a limit cuts it.
  position.y = WheelHeightWithin(heightOffset + radius + h, minHeight, maxHeight);
  wheelGeom->SetPos(position);
}

void CWheel::Save(ZSaveGame* writer) {
  writer->Write(position)->Write(skidState)->Write(radius)->Write(wheelGeom)->Write(attachPoint);
  writer->Write(spinAllowed)->Write(spinThreshold)->Write(skidThreshold)->Write(heightOffset);
  writer->Write(minHeight)->Write(maxHeight);
  dust.Save(writer);
  debris.Save(writer);
}

void CWheel::Load(ZLoadGame* reader) {
  reader->Read(&position);
  reader->Read(&skidState);
  reader->Read(&radius);
  u32 geom = 0;
  reader->Read(&geom);
  wheelGeom = ZGEOM::GeomOf(geom);
  reader->Read(&attachPoint);
  reader->Read(&spinAllowed);
  for (float* value : {&spinThreshold, &skidThreshold, &heightOffset, &minHeight, &maxHeight})
    reader->Read(value);
  dust.Load(reader);
  debris.Load(reader);
}
