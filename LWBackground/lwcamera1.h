// The hero's game camera: the routine on a player's main camera ("MainCamera", "MainCamera2" to
// "MainCamera4") that orbits the aiming helper's pivot behind the hero. Its short name is
// "LWCamera1"; the hero finds it by that name on its camera and checks its class.
//
// It stands here in its least form: it keeps what the aiming helper hands it (aim view, pointer
// mode, aim point) and answers its distance and position (LWCam), but does not move yet; the
// operations the hero, the action control map and the helper call are declared and do nothing, and
// the class is not registered. Tests attach a subclass under that short name.
#pragma once

#include "LWBackground/lwcam.h"

class LWCamera1 : public LWCam {
 public:
  static constexpr const char* ShortName = "LWCamera1";

  // Zooming by the player's zoom actions, held and stepped.
  virtual void ZoomIn() {}
  virtual void ZoomOut() {}
  virtual void ZoomInStep() {}
  virtual void ZoomOutStep() {}
  // The test camera's next target.
  virtual void NextTestCamTarget() {}

  // The close over-the-shoulder view used while aiming.
  virtual void SetAimView(bool on) { m_aimView = on ? 1 : 0; }
  bool IsAimView() const { return m_aimView != 0; }
  // The helper's pointer mode of this frame.
  virtual void SetPointerMode(s32 mode) { m_pointerMode = mode; }
  s32 GetPointerMode() const { return m_pointerMode; }
  // The point under the zoomed aim.
  virtual void SetAimPoint(const ZVec3& point) { m_aimPoint = point; }
  const ZVec3& GetAimPoint() const { return m_aimPoint; }
  // Back behind the target at once (the hero was placed anew).
  virtual void ResetToTarget() {}

 private:
  u8 m_aimView = 0;
  s32 m_pointerMode = 0;
  ZVec3 m_aimPoint{};
};
