/*
 * Shifts the pitch of the sound objects in the owner list by a common offset that fades between a
 * base and a point below it by the depth. Each due step moves the offset, passes the change on to
 * the members in whole cents and then lets the timing decide what comes next. The offset wanted
 * and the offset already handed out are kept apart, so rounding is carried over from step to step.
 */
#include "engine/eventsbase/zlistsoundpitchlist.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZLIST_SoundPitchList, "SoundPitchList", "ZLIST", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

void ZLIST_SoundPitchList::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_depthCents = reader->GetInt();
  m_extra3 = reader->GetInt();
  m_params.depth = float(m_depthCents);
  m_params.period = float(reader->GetFloat());
  m_params.probability = float(reader->GetFloat());
  m_params.minFade = float(reader->GetFloat());
  m_params.maxFade = float(reader->GetFloat());
  m_params.Normalise();
  m_minStep = float(reader->GetFloat());
  m_timing = ZRandomDip{};
  m_timing.lastUpdate = m_minStep;
  m_base = 0;
  m_current = m_applied = 0.0f;
}

void ZLIST_SoundPitchList::OnFrameUpdate() {
  float dt = m_timing.Step(EngineNow(), m_minStep);
  // Zero means no step is due yet, and nothing moves.
  if (dt == 0.0f) return;
  if (m_timing.Fading(dt)) {
    float progress = m_timing.Progress(dt);
    float toBase = float(m_base) - m_current;
    // Progress is applied to the distance still to go. With base 0, depth 100 and the offset at 0,
    // a progress of 0.25 gives -25; from there the remaining distance is 75. Direction 0 leads
    // back to the base, any other value to base minus depth.
    m_current += m_timing.direction == 0 ? toBase * progress : -(m_params.depth - toBase) * progress;
    // A completed fade stands exactly on its end, which rounding could miss by a fraction of a cent
    // that the whole-cent members would keep.
    if (progress >= 1.0f) m_current = float(m_base) - (m_timing.direction == 0 ? 0.0f : m_params.depth);
    ++m_timing.fadeSteps;
  }
  ApplyToMembers();
  // Decided after the members are updated, so a change of the timing takes effect from the next
  // step.
  m_timing.Decide(dt, m_params);
}

// Members get the change, not the offset itself, which keeps their own pitch differences. From
// applied 0 to current -25.6 the delta is 25 and applied becomes -25; at -26.2 the next delta is
// 1. With an empty list nothing is marked as applied, so the change stays due.
void ZLIST_SoundPitchList::ApplyToMembers() {
  auto* list = GetOwnerAs<ZLIST>();
  if (!list || list->GetMemberCount() == 0) return;
  s32 delta = TruncToInt32(m_applied - m_current);
  if (delta == 0) return;
  for (int i = 0; i < list->GetMemberCount(); ++i)
    if (auto* source = dynamic_cast<ZSNDOBJ*>(GeomOfRef(s32(list->GetMember(i)))))
      source->SetTimeValue(source->GetTimeValue() + float(delta));
  // The cut-off fraction stays owed: the members follow the offset exactly, without drifting.
  m_applied -= float(delta);
}

// Settings are copied, but not the current offset or a running fade. A source of another type
// passes only through the base class.
void ZLIST_SoundPitchList::CopyFrom(ZEventBase* other) {
  if (auto* source = dynamic_cast<ZLIST_SoundPitchList*>(other)) {
    m_params = source->m_params;
    m_depthCents = source->m_depthCents;
    m_extra3 = source->m_extra3;
    m_minStep = source->m_minStep;
    m_timing.lastUpdate = m_minStep;
  }
  ZRoutineBase::CopyFrom(other);
}

bool ZLIST_SoundPitchList::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  const ZRandomDipParams& p = m_params;
  writer->Write(m_timing.direction)->Write(m_depthCents)->Write(m_extra3)->Write(m_base)->Write(m_current);
  writer->Write(p.depth)->Write(p.period)->Write(p.probability)->Write(p.minFade)->Write(p.maxFade);
  writer->Write(m_timing.ticks)->Write(m_timing.fadeSteps)->Write(m_minStep)->Write(m_timing.fadeLength);
  writer->Write(m_timing.lastUpdate);
  return true;
}

// The reads must keep the order of SaveState, where integers and floats alternate in groups.
bool ZLIST_SoundPitchList::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ZRandomDipParams& p = m_params;
  for (s32* value : {&m_timing.direction, &m_depthCents, &m_extra3, &m_base}) reader->Read(value);
  for (float* value : {&m_current, &p.depth, &p.period, &p.probability, &p.minFade, &p.maxFade})
    reader->Read(value);
  reader->Read(&m_timing.ticks);
  reader->Read(&m_timing.fadeSteps);
  for (float* value : {&m_minStep, &m_timing.fadeLength, &m_timing.lastUpdate}) reader->Read(value);
  // The offset is in the members' pitches already.
  m_applied = m_current;
  return true;
}
