/*
 * Hands the one integer read from the properties to the owning ZLWActor; without such an owner
 * nothing is read.
 */
#include "LWBackground/zlwactor_setfootstepvolume.h"

#include "LWBackground/zlwactor.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZLWActor_SetFootstepVolume, "SetFootstepVolume", "ZLWActor", 0, 0);

void ZLWActor_SetFootstepVolume::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  auto* actor = GetOwnerAs<ZLWActor>();
  if (actor) actor->SetMoveSoundPercent(reader->GetInt());
}
