// Random pitch swings of a list of sound sources: an offset in cents fades between 0 and minus the
// depth on the random timing of ZRandomDip, and every change of its whole-cent part is added with
// the opposite sign to the pitch of each member source (an offset moving to -100 raises every
// member by 100 cents). The whole cents applied are tracked, so the members return exactly to their
// pitches when the offset does. Updates closer together than MinStep are skipped.
#pragma once

#include "engine/eventsbase/zrandomdip.h"
#include "engine/geomsbase/zroutinebase.h"

class ZLIST_SoundPitchList : public ZRoutineBase {
 public:
  // DepthCents, an extra integer, Period, Probability, MinFade, MaxFade, MinStep.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void CopyFrom(ZEventBase* other) override;

  float GetOffset() const { return m_current; }
  const ZRandomDip& GetTiming() const { return m_timing; }

 private:
  // Adds the change of the offset since it was last applied to every member's pitch.
  void ApplyToMembers();

  ZRandomDipParams m_params;
  ZRandomDip m_timing;
  s32 m_depthCents = 0;
  s32 m_extra3 = 0;
  float m_minStep = 0.0f;
  s32 m_base = 0;
  float m_current = 0.0f;
  float m_applied = 0.0f;
};
