// Where the fire routines' flames go: the scene's particle controller and the index there of the
// particle template a property names. Made at each use from the template's GeomRef, so a template
// or controller that is gone (or a scene without one) emits nothing.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/zstdlib/zvec3.h"

class ZParticleController;

class ParticleSink {
 public:
  // The sink of the template the GeomRef names; an empty one for anything else.
  static ParticleSink Of(u32 templateRef);

  // Whether particles go anywhere.
  explicit operator bool() const { return m_controller && m_index > 0; }
  // One particle at the world position with the velocity, born at the time; nothing when empty.
  void Emit(const ZVec3& position, const ZVec3& velocity, ZTime born) const;

 private:
  ZParticleController* m_controller = nullptr;
  s32 m_index = 0;
};
