// The hero's game camera: the routine on a player's main camera ("MainCamera", "MainCamera2" to
// "MainCamera4") that orbits the aiming helper's pivot behind the hero. Its short name is
// "LWCamera1"; the hero finds it by that name on its camera and checks its class.
//
// It stands here in its least form: it keeps what the aiming helper hands it (aim view, pointer
// mode, aim point) and answers its distance and position, but does not move yet; the operations the
// hero and the action control map call are declared and do nothing, and the class is not
// registered. Tests attach a subclass under that short name.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class LWCamera1 : public ZRoutineBase {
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
  // The distance from the pivot the camera keeps.
  virtual float GetDistance() { return m_distance; }
  // Where the camera is this frame.
  virtual ZVec3 GetPosition() { return m_position; }

 protected:
  float m_distance = 500.0f;
  ZVec3 m_position{};

 private:
  u8 m_aimView = 0;
  s32 m_pointerMode = 0;
  ZVec3 m_aimPoint{};
};
