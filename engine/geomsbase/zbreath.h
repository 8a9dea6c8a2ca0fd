// Breath puffs from characters' heads. Game code finds the scene's one object through the scene value
// "rBreath" and calls Breathe; the puff leaves the mouth when the head is next drawn. Up to 8
// characters breathe at once, 8 particles each; a binding goes when its particles are gone, or when
// it has been idle for over 2184 ticks at the next request.
#pragma once

#include "engine/geomsbase/zboneparticle.h"

class ZBreath : public ZBoneParticle {
 public:
  static constexpr u32 TypeId = 0x2000EC;
  static constexpr int Bindings = 8;
  static constexpr int Particles = 8;
  static constexpr s32 IdleTicks = 2184;

  ZBreath(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZBoneParticle(info, name, node, Bindings, Particles) {}

  // Publishes "rBreath" and empties the bindings.
  void PreInit() override { SetUp("rBreath"); }
  // One more puff from the character's head; ignored when the table is full or the character
  // refuses the attachment.
  virtual void Breathe(ZGEOM* character);
  void DrawBinding(int index, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos) override;

 private:
  void EmitPuff(BoneBinding& binding, const ZMat3& mat, const ZVec3& mouth);
  void Advance(BoneBinding& binding, const ZMat3& mat, const ZVec3& pos, const ZVec3& mouth);
};
