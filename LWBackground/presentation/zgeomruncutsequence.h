// A scene that is one cut sequence: the routine starts the cut sequence attached to its own geom two
// seconds after the scene starts, or as soon as the sound is ready ("msg_SoundReady", which starts
// it again when it already runs), and loads the next scene when the cut sequence ends. The scene
// plays on the plain frame clock; the clock comes back when the cut ends or the routine goes. A game
// saved during the scene keeps the routine's times and the clock it held.
#pragma once

#include "LWBackground/zmovieclock.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_RunCutsequence : public ZRoutineBase {
 public:
  static constexpr ZTime StartDelay = 2048;

  ZGEOM_RunCutsequence();

  // The next scene, a flag nobody reads, and optionally a geom that keeps the frame updates on.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Wakes two seconds from now.
  void OnInit() override;
  // The plain clock and the effects volume.
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  // Wake time, start time, started flag and the clock.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // A loaded game initialises no routine: the first pass holds the clock again when the save did.
  void PostLoad(int pass) override;

  bool IsStarted() const { return m_started; }
  ZTime GetWakeTime() const { return m_wakeTime; }
  ZTime GetStartTime() const { return m_startTime; }
  const char* GetNextScene() const { return m_nextScene; }
  bool HoldsClock() const { return m_clock.IsHeld(); }

 private:
  void Start();
  // Without a keep-running geom the frame updates end once the cut sequence was started.
  void StopUpdatesUnlessKept();

  u16 m_msgCutStart;
  u16 m_msgCutEnd;
  u16 m_msgSoundReady;
  char m_nextScene[ZMovieClock::SceneNameCapacity] = {};
  bool m_unusedFlag = false;
  u32 m_keepRunningRef = 0;
  ZTime m_wakeTime = 0;
  ZTime m_startTime = 0;
  bool m_started = false;
  ZMovieClock m_clock;
};
