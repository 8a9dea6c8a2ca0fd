// Sound routines on sound sources: a scene of geoms with the sound module of the audio tests
// installed and a bank of two waves built in code, "Hum" (2 s) and "Drone" (3 s). The routines are
// attached and given their properties by hand; FrameAt moves both clocks on. Shapes can be added.
#pragma once

#include <functional>
#include <vector>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zsndobj.h"
#include "tests/audio/soundscenetest.h"
#include "tests/geomsbase/primtestsupport.h"

class SoundRoutineTest : public PrimTest, public TestSoundModule {
 protected:
  SoundRoutineTest();
  ~SoundRoutineTest() override;

  // A sound source of "Hum"; started (pre-initialised as the scene does it) when asked.
  ZSNDOBJ* AddSource(const char* name = "Hum", bool start = true, ZGEOM* parent = nullptr);
  // The routine of the class attached to the geom, given the properties the writer writes (then a
  // group end) and, when asked, its init event.
  template <class T>
  T* Attach(ZGEOM* geom, const char* className, const std::function<void(Properties&)>& write,
            bool init = true) {
    return static_cast<T*>(AttachRoutine(geom, className, write, init));
  }
  ZEventBase* AttachRoutine(ZGEOM* geom, const char* className, const std::function<void(Properties&)>& write,
                            bool init);
  // One frame: the engine time and the real-time clock at the ticks, the frame lasting the seconds.
  void FrameAt(ZTime time, float seconds = 0.1f);
  // The record of a source; null once the module freed it.
  static ZSoundObject* RecordOf(ZSNDOBJ* source) { return source->GetRecord(); }

  // Saves the routine's state and loads it into the other routine.
  static bool CopyState(ZEventBase* from, ZEventBase* to);

  SoundBankWriter bank;
  u32 hum = 0;
  u32 drone = 0;
  std::vector<u32> sources;
};
