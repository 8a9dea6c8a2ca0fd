#include "tests/lwbackground/firetestsupport.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zparticletemplate.h"

ZGEOM_CLASSINFO(CountingParticles, "ZParticleController", CountingParticles::TypeId, 0);
ZGEOM_CLASSINFO(StillHero, "ZLWHERO", StillHero::TypeId, 0);

u32 AddFlameParticles(SceneWriter& scene) {
  scene.Add("Particles", CountingParticles::TypeId);
  return scene.GeomRef(scene.Add("Flames", GEOMTYPE_ZPARTICLETEMPLATE));
}
