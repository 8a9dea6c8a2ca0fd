// Sprays template particles from a point of a geom that is not itself a particle effect: the dust
// and debris of wheels, exhaust smoke, the ground dust under a helicopter. Its user embeds it,
// binds it to a template once its geoms exist, writes the shape fields directly, calls Update once
// a frame and places its save record inside its own.
//
// A plain value: it owns nothing and receives no events. The controller is kept as its GeomRef and
// resolved at every update, so a controller that is gone (or a scene without one) costs nothing:
// no particle and no random draw. Invariant: whenever templateRef is non-zero the owner is set and
// the controller and template index are those the template's registration gave.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;
class ZLoadGame;
class ZSaveGame;

class ZEmitterBinding {
 public:
  // Emission intervals below this emit nothing.
  static constexpr float MinInterval = 0.001f;

  ZEmitterBinding() = default;

  // Binds the owner to a template given by reference (with an empty name) or by name (with
  // reference 0). A name that finds nothing, or a reference that is not a template, is logged and
  // leaves the binding unbound; nothing but the binding fields changes.
  void Bind(u32 templateRef, const char* templateName, ZGEOM* owner);
  // Bind with the stored owner.
  void Rebind(u32 templateRef, const char* templateName) { Bind(templateRef, templateName, owner); }
  // The frame's emission at the system's engine time and frame time.
  void Update();
  // The direction, normalised unless it is the zero vector.
  void SetDirection(const ZVec3& value);
  // The direction spread from three angles in radians: their tangents.
  void SetSpread(const ZVec3& angles);
  // No emission until a caller sets an interval again.
  void Stop() { emissionInterval = 0.0f; }
  // The record in the user's save record; no version, no length. Always true.
  bool Save(ZSaveGame* writer);
  // Reads the record back; an owner that no longer resolves leaves the binding unbound.
  bool Load(ZLoadGame* reader);

  bool IsBound() const { return templateRef != 0; }

  u32 controllerRef = 0;     // the scene's particle controller, from binding or loading
  s32 templateIndex = 0;     // the template's 1-based index at the controller
  u32 templateRef = 0;       // 0: unbound, nothing is emitted
  float accumulator = 0.0f;  // seconds until the next emission; negative: emissions owed
  float emissionInterval = 0.01f;
  float emissionProbability = 1.0f;
  float nextSwitchTime = 0.0f;  // engine time in seconds at which the on/off state is drawn again
  bool emitting = true;
  ZVec3 lastEmissionPoint = {0.0f, 0.0f, 0.0f};  // world point of the last emitting update
  ZGEOM* owner = nullptr;                        // whose frame places and turns the emission
  ZVec3 positionOffset = {0.0f, 0.0f, 0.0f};     // owner's frame
  ZVec3 positionSpread = {0.0f, 0.0f, 0.0f};     // per-axis extent of the random start offset
  ZVec3 direction = {0.0f, 1.0f, 0.0f};          // owner's frame
  ZVec3 directionSpread = {0.0f, 0.0f, 0.0f};    // per-axis tangents of the random deviation
  float baseSpeed = 300.0f;
  float speedRange = 0.0f;              // the speed varies by up to this much either way
  ZVec3 reserved = {0.0f, 0.0f, 0.0f};  // only saved and loaded
  float switchPeriod = 0.0f;            // seconds between two draws of the on/off state
  float switchProbability = 1.0f;       // chance that a draw turns emission on
};
