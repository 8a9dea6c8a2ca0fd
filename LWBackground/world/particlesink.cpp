/*
 * Reaches the controller in two lookups, template first and then the controller its root reference
 * names; if either fails, the sink converts to false, which Emit tests before it uses the pointer.
 */
#include "LWBackground/particlesink.h"

#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/geomsbase/zparticletemplate.h"

ParticleSink ParticleSink::Of(u32 templateRef) {
  ParticleSink sink;
  ZParticleTemplate* particles = ZParticleTemplate::Of(templateRef);
  if (!particles) return sink;
  u32 controllerRef = 0;
  particles->GetRootRef(&controllerRef, &sink.m_index);
  sink.m_controller = ZParticleController::Of(controllerRef);
  return sink;
}

void ParticleSink::Emit(const ZVec3& position, const ZVec3& velocity, ZTime born) const {
  if (*this) m_controller->Emit(m_index, &position.x, &velocity.x, born);
}
