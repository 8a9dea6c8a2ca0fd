/*
 * Emits particles at a steady average rate, whatever the frame rate. Bind looks up the template
 * and takes the controller and index from it; Update then counts the frame time down in an
 * accumulator and emits until the debt is paid. An on/off state, drawn at random each switch
 * period, can interrupt the stream. Save and Load carry the whole state in one fixed order.
 */
#include "engine/shared/zemitterbinding.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"

namespace {

const char* OwnerName(const ZGEOM* owner) { return owner ? owner->GetShownName() : "<NONAME>"; }

ZVec3 Product(const ZVec3& a, const ZVec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

ZVec3 RandomUnit() {
  ZVec3 v;
  Vec3RandomUnit(v);
  return v;
}

}  // namespace

void ZEmitterBinding::Bind(u32 ref, const char* templateName, ZGEOM* newOwner) {
  owner = newOwner;
  templateRef = ref;
  // A given reference wins; the name is looked up only when the reference is 0. With neither, the
  // binding becomes unbound without a log line.
  if (templateRef == 0 && templateName && *templateName) {
    templateRef = ZParticleTemplate::Find(templateName);
    if (templateRef == 0)
      ZLOG("WARNING: Can't find template %s for owner %s", templateName, OwnerName(owner));
  }
  if (templateRef == 0) return;
  if (ZParticleTemplate* tmpl = ZParticleTemplate::Of(templateRef)) {
    tmpl->GetRootRef(&controllerRef, &templateIndex);
    return;
  }
  ZLOG("WARNING: Not a ParticleTemplate for %s", OwnerName(owner));
  templateRef = 0;
}

void ZEmitterBinding::Update() {
  // The interval test also keeps the loop below finite, since each pass adds at least MinInterval
  // to the accumulator.
  if (!templateRef || emissionInterval < MinInterval) return;
  ZParticleController* controller = ZParticleController::Of(controllerRef);
  if (!controller || !owner) return;
  ZTime now = SysInterface->GetEngineTime();
  // The switch time starts at 0, so the first update after engine time 0 already draws the state.
  if (ZTimeSecondsToTicks(nextSwitchTime) < now) {
    emitting = SysInterface->RandomFloat(ZSRC) <= switchProbability;
    nextSwitchTime = ZTimeToSeconds(ZTimeAddSeconds(now, switchPeriod));
  }
  // While off, the accumulator keeps its value: no backlog builds up.
  if (!emitting) return;
  // The cap matters when the interval has been shortened: a wait of 0.5 seconds left from a slow
  // rate drops to the new interval. With interval 0.01, accumulator 0.004 and a frame of 0.033 the
  // result is -0.029; at probability 1 two particles follow, at -0.029 and -0.009, and 0.011 is
  // left.
  accumulator = std::min(accumulator, emissionInterval) - SysInterface->GetTimeDelta();
  ZMat3 orientation;
  ZVec3 unused;
  owner->GetWorldMatPos(&orientation, &unused);
  ZVec3 point = owner->LocalToWorldPoint(positionOffset);
  while (accumulator < 0.0f) {
    // A pass that emits advances by two intervals, one that does not by one.
    if (SysInterface->RandomFloat(ZSRC) <= emissionProbability) {
      // The point is already in the world, so the random offset is only rotated by the owner's
      // frame, not moved by it.
      ZVec3 start = point + orientation.LocalToParent(Product(RandomUnit(), positionSpread));
      ZVec3 deviated = direction + Product(RandomUnit(), directionSpread);
      // Base 300 and range 50 give speeds from 250 to 350. A range above the base can turn the
      // speed negative and reverse the direction.
      float speed = SysInterface->RandomFloatSigned(ZSRC) * speedRange + baseSpeed;
      ZVec3 velocity = orientation.LocalToParent(deviated * speed);
      // Births are dated back by the time still owed, so the particles of a long frame are spread
      // over it instead of all starting now.
      ZTime birth = ZTimeSub(now, ZTimeSecondsToTicks(-accumulator));
      controller->Emit(templateIndex, &start.x, &velocity.x, birth);
      accumulator += emissionInterval;
    }
    accumulator += emissionInterval;
  }
  lastEmissionPoint = point;
}

void ZEmitterBinding::SetDirection(const ZVec3& value) {
  direction = value;
  // A zero vector has no length to divide by. It stays zero, and the particles then move by the
  // spread alone.
  if (!direction.IsZero()) direction.Normalize();
}

void ZEmitterBinding::SetSpread(const ZVec3& angles) {
  // The deviation is added to a direction of length 1, so a tangent gives the sideways share: 45
  // degrees gives 1, as much sideways as ahead.
  directionSpread = {std::tan(angles.x), std::tan(angles.y), std::tan(angles.z)};
}

bool ZEmitterBinding::Save(ZSaveGame* writer) {
  // The record holds no field names, so Load must read the same fields in the same order and
  // widths.
  writer->Write(controllerRef)->Write(templateIndex)->Write(templateRef);
  writer->Write(accumulator)->Write(emissionInterval)->Write(emissionProbability)->Write(nextSwitchTime);
  writer->Write(u8(emitting ? 1 : 0))->Write(lastEmissionPoint)->Write(owner);
  writer->Write(positionOffset)->Write(positionSpread)->Write(direction)->Write(directionSpread);
  writer->Write(baseSpeed)->Write(speedRange)->Write(reserved)->Write(switchPeriod)->Write(switchProbability);
  return true;
}

bool ZEmitterBinding::Load(ZLoadGame* reader) {
  reader->Read(&controllerRef);
  reader->Read(&templateIndex);
  reader->Read(&templateRef);
  for (float* value : {&accumulator, &emissionInterval, &emissionProbability, &nextSwitchTime})
    reader->Read(value);
  u8 flag = 0;
  reader->Read(&flag);
  emitting = flag != 0;
  reader->Read(&lastEmissionPoint);
  u32 ownerRef = 0;
  reader->Read(&ownerRef);
  // The owner is stored as a reference and resolved here, so its geom must exist before the
  // binding is loaded.
  owner = ZGEOM::GeomOf(ownerRef);
  for (ZVec3* value : {&positionOffset, &positionSpread, &direction, &directionSpread}) reader->Read(value);
  reader->Read(&baseSpeed);
  reader->Read(&speedRange);
  reader->Read(&reserved);
  reader->Read(&switchPeriod);
  reader->Read(&switchProbability);
  // Without its owner a binding has no frame to emit from.
  if (!owner) templateRef = 0;
  return true;
}
