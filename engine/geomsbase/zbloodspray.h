// Blood spurts from a hit bone of a character, or a short column of drops at a world point. Game code
// finds the scene's one object through the scene value "rBloodSpray". Up to 4 bones bleed at once,
// 12 particles each; at most two spurts wait for the next draw. Bindings go only when a later spray
// finds them expired: 547 ticks after their last request, or created and not drawn by the next
// frame.
#pragma once

#include "engine/geomsbase/zboneparticle.h"

class ZBloodSpray : public ZBoneParticle {
 public:
  static constexpr u32 TypeId = 0x2000ED;
  static constexpr int Bindings = 4;
  static constexpr int Particles = 12;
  static constexpr s32 ExpiryTicks = 547;

  ZBloodSpray(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZBoneParticle(info, name, node, Bindings, Particles) {}

  // Publishes "rBloodSpray" and empties the bindings.
  void PreInit() override { SetUp("rBloodSpray"); }
  // Queues a spurt from the bone (a BoneId) along the direction (normalised; zero stays zero).
  // Nothing with blood switched off, with suppress set, with the table full, when the character
  // refuses the attachment or when two spurts already wait.
  virtual void Spray(ZGEOM* character, u32 boneKey, const ZVec3& direction, bool suppress);
  // Six drops at once in a column below the world point, on the character's GROUND binding.
  virtual void SprayAt(ZGEOM* character, const ZVec3& point, const ZVec3& direction, bool suppress);
  void DrawBinding(int index, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos) override;

 private:
  // The blood guard and the expiry pass; false when nothing may happen.
  bool PrepareRequest(bool suppress, ZTime now);
  // The binding of (character, bone), made with its intensity when there is none; -1 when refused.
  int BindingFor(ZGEOM* character, u32 boneKey, ZTime now);
  static ZVec3 RandomVelocity();
  void EmitSpurt(BoneBinding& binding, const ZVec3& direction, const ZVec3& at);
  void Advance(BoneBinding& binding);
};
