/*
 * Answers stick and button reads from protected arrays that derived classes can fill, and hands
 * vibration calls to the player it owns. The stick and button counts bound these reads and start
 * at 0, so everything reads 0 until they are set. Init and Update drive the player, so an override
 * has to keep calling them.
 */
#include "engine/system/zinputgamecontroller.h"

#include <cmath>

#include "engine/system/zvibrationplayer.h"

ZInputGameController::ZInputGameController()
    : ZInputDevice(INPUTDEVICE_GAMECONTROLLER), m_vibration(new ZVibrationPlayer(this)) {}

ZInputGameController::~ZInputGameController() = default;

bool ZInputGameController::Init(void*) {
  m_vibration->Init();
  return true;
}

void ZInputGameController::Update() { m_vibration->Update(); }

float ZInputGameController::GetAxisX(int stick) {
  return stick >= 0 && stick < m_stickCount ? m_axes[stick] : 0.0f;
}

float ZInputGameController::GetAxisY(int stick) {
  return stick >= 0 && stick < m_stickCount ? m_axes[MaxSticks + stick] : 0.0f;
}

float ZInputGameController::GetButton(int index) {
  return index >= 0 && index < m_buttonCount ? m_buttons[index] : 0.0f;
}

void ZInputGameController::SetDeadZone(float deadZone) {
  // A dead zone of the whole travel would leave nothing to rescale.
  if (deadZone >= 1.0f) return;
  m_deadZone = deadZone;
  m_deadZoneScale = 1.0f / (1.0f - deadZone);
}

bool ZInputGameController::StartVibration(int effect) {
  return m_vibration->StartEffect({effect, 0.0f, 1.0f});
}

void ZInputGameController::StopVibration() { m_vibration->StopAll(); }

void ZInputGameController::SetVibrationWhilePaused(bool flag) { m_vibration->SetPlayWhilePaused(flag); }

void ZInputGameController::ApplyDeadZone(float* x, float* y) const {
  float r = std::sqrt(*x * *x + *y * *y);
  if (r < m_deadZone || r == 0.0f) {
    *x = 0.0f;
    *y = 0.0f;
    return;
  }
  // The angle is measured from the y axis, as x is the first argument; that is why sin gives x
  // back and cos gives y.
  float angle = std::atan2(*x / r, *y / r);
  if (r > 1.0f) r = 1.0f;
  // With a dead zone of 0.3 a deflection of 0.65 becomes 0.35 / 0.7 = 0.5, and full travel stays
  // 1.
  float scaled = (r - m_deadZone) * m_deadZoneScale;
  *x = scaled * std::sin(angle);
  *y = scaled * std::cos(angle);
}
