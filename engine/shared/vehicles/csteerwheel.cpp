/*
 * Steers a front wheel about the up axis and moves it up and down within limits, leaving the
 * rolling to the wheel inside. Init comes first: it stores the height and sets up the inner wheel,
 * whose radius the height methods use. Each frame UpdateSteer advances the angle and hands it to
 * SetSteer.
 */
#include "engine/shared/vehicles/csteerwheel.h"

#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmat3.h"

namespace {

constexpr float MaxSteer = 0.7853982f;   // 45 degrees
constexpr float SteerRate = 1.0471976f;  // 60 degrees a second
const char WheelChildPattern[] = "*wh*";

const char* NameOf(const ZGEOM* geom) { return geom ? geom->GetShownName() : "<NONAME>"; }

ZGEOM* WheelChildOf(ZGEOM* geom) {
  return geom && geom->IsGroup() ? static_cast<ZGROUP*>(geom)->FindChild(WheelChildPattern) : nullptr;
}

}  // namespace

bool CSteerWheel::Init(ZGEOM* owner, ZGEOM* geom, bool spin) {
  steerGeom = geom;
  ZMat3 mat;
  ZVec3 world;
  geom->GetWorldMatPos(&mat, &world);
  position = owner->WorldToLocalPoint(world);
  attachPoint = {position.x, 0.0f, position.z};
  ZGEOM* child = WheelChildOf(geom);
  // The steering geom and position are already stored here, so after a failure SetSteer still
  // turns the geom.
  if (!child) {
    SysCom->SetSource(ZSRC)->Printf("ERROR! %s::%s : Contains NO Wheel", NameOf(owner), NameOf(geom));
    return false;
  }
  return wheel.Init(geom, child, spin);
}

void CSteerWheel::SetHeightRange(float k) {
  // The limits centre on the height held at the time of the call: height 30, radius 20 and k 0.5
  // give 20 to 40. After SetHeight that is the moved height, not the one Init found.
  minHeight = position.y - k * wheel.radius;
  maxHeight = position.y + k * wheel.radius;
}

void CSteerWheel::SetHeight(float h) {
  if (!steerGeom) return;
  position.y = WheelHeightWithin(wheel.heightOffset + wheel.radius + h, minHeight, maxHeight);
  steerGeom->SetPos(position);
}

void CSteerWheel::SetSteer(float angle) {
  if (!steerGeom) return;
  ZMat3 mat;
  Mat3FromAxisAngle(mat, {0.0f, 1.0f, 0.0f}, std::clamp(angle, -MaxSteer, MaxSteer));
  steerGeom->SetMat(mat);
}

// Reaching the target or passing it both arrive: a step that overshot would otherwise swing about
// the target for ever and never take the next one.
void CSteerWheel::UpdateSteer(float t) {
  // A frame of 0.02 s allows about 0.021 radians; a paused frame allows 0.
  float step = MoveFrameSeconds() * SteerRate;
  if (steerAngle > steerTarget) {
    steerAngle -= step;
    // From 0.10 toward 0.09 a step of 0.021 would land at 0.079, so the angle is put on 0.09 and t
    // becomes the target for the next frame.
    if (steerAngle < steerTarget + MathTooSmall) {
      steerAngle = steerTarget;
      steerTarget = t;
    }
  } else if (steerAngle < steerTarget) {
    steerAngle += step;
    if (steerAngle > steerTarget - MathTooSmall) {
      steerAngle = steerTarget;
      steerTarget = t;
    }
  } else {
    steerTarget = t;
  }
  SetSteer(steerAngle);
}

void CSteerWheel::Save(ZSaveGame* writer) {
  writer->Write(position)->Write(steerGeom)->Write(attachPoint)->Write(minHeight)->Write(maxHeight);
  wheel.Save(writer);
}

void CSteerWheel::Load(ZLoadGame* reader) {
  reader->Read(&position);
  u32 geom = 0;
  reader->Read(&geom);
  // The record holds a reference, not a pointer, so the geom is looked up again.
  steerGeom = ZGEOM::GeomOf(geom);
  reader->Read(&attachPoint);
  reader->Read(&minHeight);
  reader->Read(&maxHeight);
  wheel.Load(reader);
}
