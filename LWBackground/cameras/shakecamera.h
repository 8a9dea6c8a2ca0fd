// Shakes the game camera of every local view: on its trigger message (or once at start) it sends
// "msgShakeCamera" with {amplitude, its geom's world position, radius} to the camera that each of
// "MainCamera" .. "MainCamera4" shows through its "MainCameraControl" routine. The cameras decide
// from their distance to the source how much to shake.
//
// The four cameras are kept as GeomRefs (found once at the first initialisation, saved so) and
// resolved at each shake: a camera that is gone, or shows nothing, is skipped.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ShakeCamera : public ZRoutineBase {
 public:
  static constexpr int Views = 4;

  // Registers "msgShakeCamera" and the default trigger, "Activate".
  ShakeCamera();

  // Amplitude (float), trigger message (16-bit), shake-at-start flag (integer), radius (float).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Finds the four cameras; shakes at once with the shake-at-start flag.
  void OnInit() override;
  // The trigger message shakes; others are ignored.
  int OnMessage(u16 message, uword data) override;
  // The four camera references, in view order.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Sends the shake record to each view's shown camera, MainCamera first.
  void Shake();

  float GetAmplitude() const { return m_amplitude; }
  float GetRadius() const { return m_radius; }
  u32 GetCameraRef(int view) const { return m_cameras[view]; }

 private:
  u16 m_shakeMessage = 0;
  float m_amplitude = 0.5f;
  u16 m_trigger = 0;
  bool m_shakeAtStart = false;
  float m_radius = 0.0f;
  u32 m_cameras[Views] = {};
};
