// Random volume dips of a sound source: now and then the sound's linear volume fades down by a depth
// (given in decibels) from its level at init and later back up, on the random timing of ZRandomDip.
// The ambient routine can stop the writing (SetEnabled) while it fades the sound itself, and switch
// the updates off altogether (SetActive). The record is looked up at every use.
#pragma once

#include "engine/eventsbase/zrandomdip.h"
#include "engine/geomsbase/zroutinebase.h"

class ZSNDOBJ_SoundRandomVolume : public ZRoutineBase {
 public:
  // DepthDb, Period, Probability, MinFade, MaxFade and the extra step.
  void ReadProperties(DBREAD* reader) override;
  // Takes the sound's volume as the base; the first fade dips.
  void OnInit() override;
  // At most every 0.08 s: a fade step, then the decision.
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void CopyFrom(ZEventBase* other) override;

  // While false the updates run but write nothing.
  void SetEnabled(bool on) { m_enabled = on; }
  // Switches the frame updates on or off.
  void SetActive(bool on);

  // The volume the current fade started from (the depth before the first fade).
  float GetFadeStart() const { return m_state.second; }
  const ZVolumeDipState& GetState() const { return m_state; }
  bool IsEnabled() const { return m_enabled; }

 private:
  // Its second volume is the fade start.
  ZVolumeDipState m_state;
  bool m_enabled = true;
};
