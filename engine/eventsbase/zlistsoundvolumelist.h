// The parameters of a random volume variant for a list: read, kept and saved with the game like the
// source's random volume, but no sound is changed by it.
#pragma once

#include "engine/eventsbase/zrandomdip.h"
#include "engine/geomsbase/zroutinebase.h"

class ZLIST_SoundVolumeList : public ZRoutineBase {
 public:
  // DepthDb, Period, Probability, MinFade, MaxFade, the extra step; full base and fade-start
  // volumes, the last update at the extra step.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void CopyFrom(ZEventBase* other) override;

  const ZVolumeDipState& GetState() const { return m_state; }

 private:
  // Its second volume is the current one.
  ZVolumeDipState m_state;
};
