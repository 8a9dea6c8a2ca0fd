// Switches the broadcast's TV on and off with a black picture: a routine on the camera that shows
// the set's "BlackPic" over the TV area. "TVTurnOn" shows the black picture for half a second and
// then switches both cameras off, so the picture behind appears; "TVTurnOff" keeps it until the next
// turn-on. Nothing is saved.
#pragma once

#include "LWBackground/tvarea.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"

class TVOnOff : public ZRoutineBase {
 public:
  enum State : s32 { StateIdle = 0, StateTurningOn = 1, StateOff = 2 };
  // Ticks the black picture stays after "TVTurnOn" (0.5 s).
  static constexpr ZTime TurnOnTicks = 512;
  static constexpr u32 BlackCameraFlags = 0x210000;
  static constexpr u32 BlackSetFlag = 0x400;
  static constexpr float BlackPicSize = 50.0f;

  // The second camera (GeomRef).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;

  s32 GetState() const { return m_state; }

 private:
  void SetupBlackCamera(ZCAMERA* camera);
  void Turn(State state);

  u32 m_secondRef = 0;
  s32 m_state = StateIdle;
  ZTime m_stateTime = 0;
  TVArea m_area;
  u16 m_turnOn = 0;
  u16 m_turnOff = 0;
};
