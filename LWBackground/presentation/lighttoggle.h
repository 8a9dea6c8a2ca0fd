// Switches a set of lights and objects on and off: on its switch-on and stop messages, or in a
// timed blink cycle (on for the on time, a random flicker for the flicker time, off for the off
// time, again). Lights are turned on and off, other objects shown and hidden. The cycle switches
// notify another object ("Activate"/"Deactivate") and play the sound at every period-th object
// switched on; the flicker toggles in between do neither. The blink state is saved with the
// routine, so a restored game goes on blinking where it was.
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"

class LightToggle : public ZRoutineBase {
 public:
  enum Mode : s32 { ModeOn = 0, ModeOff = 1, ModeBlinking = 2 };

  // Objects table, mode, switch-on and stop messages, blink-on-message flag, start delay, on,
  // off and flicker times, notify object, sound, sound period.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  // On flag (byte), blink start, next switch, flicker end, flicker accumulator (floats, seconds),
  // flickering flag (byte).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Switches every object; with notify the notify object hears of it. Every period-th object
  // switched on (the first always) plays the sound.
  void Switch(bool on, bool notify);

  // Counts one object switched on; true when it is the one to sound. The counter, 8 bits wide,
  // starts at the period's low byte; standing at the period it sounds and goes back to 0.
  static bool CountSwitchedOn(u8* counter, u16 period);

  bool IsOn() const { return m_on != 0; }
  bool IsFlickering() const { return m_flickering != 0; }

 private:
  void StartBlinking();
  void SwitchObject(ZGEOM* object, bool on);
  void PlaySoundAt(ZGEOM* object);

  // Properties.
  std::vector<u32> m_objects;
  s32 m_mode = ModeOn;
  u16 m_onMessage = 0;
  u16 m_stopMessage = 0;
  bool m_blinkOnMessage = false;
  float m_startDelay = 0.0f;
  float m_onTime = 0.0f;
  float m_offTime = 0.0f;
  float m_flickerTime = 0.0f;
  u32 m_notify = 0;
  u32 m_sound = 0;
  u16 m_soundPeriod = 0;

  // Blink state (saved).
  u8 m_on = 1;
  float m_blinkStart = 0.0f;
  float m_nextSwitch = 0.0f;
  float m_flickerEnd = 0.0f;
  float m_flickerAccumulator = 0.0f;
  u8 m_flickering = 0;
};
