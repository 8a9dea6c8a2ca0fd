// Standing: no motion; the idle animations vary through weighted random pickers (the stand set, and
// the drag and sneak idles while dragging or sneaking).
#pragma once

#include <memory>

#include "engine/geomsextend/zanimpicker.h"
#include "engine/geomsextend/zplayer.h"

class ZMovementStand : public ZMovement {
 public:
  // The entries, in the order they are looked up.
  enum Anim { Pose, Idle, IdleLeft, IdleRight, Relax, IdleAgain, DragIdle, SneakIdle, AnimCount };

  explicit ZMovementStand(ZPlayer* owner) : ZMovement(owner, TypeStand) {}

  // Looks the entries up (measuring all but the drag and sneak idles) and fills the pickers anew.
  void FindAnims() override;
  // The picker of the posture picks the idle at the phase; the phase advances by one frame of it.
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;

  const ZMovementAnim& GetEntry(Anim anim) const { return m_anims[anim]; }

 private:
  ZAnimPickerRandom* PickerFor(u32 flags);

  ZMovementAnim m_anims[AnimCount] = {};
  std::unique_ptr<ZAnimPickerRandom> m_standPicker = std::make_unique<ZAnimPickerRandom>();
  std::unique_ptr<ZAnimPickerRandom> m_dragPicker = std::make_unique<ZAnimPickerRandom>();
  std::unique_ptr<ZAnimPickerRandom> m_sneakPicker = std::make_unique<ZAnimPickerRandom>();
};
