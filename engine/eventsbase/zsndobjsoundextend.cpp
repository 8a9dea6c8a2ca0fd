/*
 * Writes volume, pitch, range, loop and random settings into the sound record of the owning
 * source. The settings come from the properties, a copied routine or a saved game and are held in
 * one struct; ApplyAll pushes the whole struct into the record, while a message renews just a few
 * through ApplyBasic. Several settings have a neutral value that leaves the record as it is. A
 * loop count of two or more also needs frame updates, which count the play time down.
 */
#include "engine/eventsbase/zsndobjsoundextend.h"

#include <cmath>
#include <iterator>

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundExtend, "SoundExtend", "ZSNDOBJ", 0, EVENT_INIT | EVENT_START | EVENT_FRAME);

namespace {

// A loop count from here on is counted down and ends the source.
constexpr s32 CountedLoops = 2;

// Percent volume of a level in decibels (0 dB is 100 %).
float PercentOfDb(float db) { return 100.0f * std::pow(10.0f, db / 20.0f); }

// Whether objects made now belong to a running scene (else the scene is still loading).
bool SceneRuns() {
  ZEngineDataBase* database = EngineDataBase();
  return database && database->IsRuntimeCreation();
}

// An entry of another type is left unread for the next setting. If the FLOAT for startDelay is
// absent, the LONG that follows still reaches loopCount.
float OptionalFloat(DBREAD* reader, float fallback) {
  return NextEntryIs(reader, DBLK_FLOAT) ? float(reader->GetFloat()) : fallback;
}

s32 OptionalLong(DBREAD* reader, s32 fallback) {
  return NextEntryIs(reader, DBLK_LONG) ? reader->GetInt() : fallback;
}

}  // namespace

ZSNDOBJ_SoundExtend::ZSNDOBJ_SoundExtend() : m_msgAnimSoundStart(EngineMessageId("MSG_ANIMSOUNDSTART")) {}

void ZSNDOBJ_SoundExtend::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  Settings& s = m_settings;
  s = Settings{};
  s.volumeDb = float(reader->GetFloat());
  s.pan = reader->GetInt();
  s.pitch = reader->GetInt();
  s.range = float(reader->GetFloat());
  s.extra1 = float(reader->GetFloat());
  s.extra2 = float(reader->GetFloat());
  s.startDelay = OptionalFloat(reader, 0.0f);
  s.loopCount = OptionalLong(reader, 0);
  s.flag10 = OptionalLong(reader, 0) != 0;
  s.randomVolume = OptionalFloat(reader, 0.0f);
  s.randomPitch = OptionalLong(reader, 0);
  s.group = OptionalLong(reader, 0);
  s.keepFlag2 = OptionalLong(reader, 1);
  s.keepFlag4 = OptionalLong(reader, 1);
  s.type = OptionalLong(reader, -1);
  ApplyAll();
}

void ZSNDOBJ_SoundExtend::OnInit() {
  // Off first, because ApplyAll turns the updates on only for a counted loop and does not touch
  // the timer at all for a loop count of 0.
  SettleFrameUpdate(false);
  ApplyAll();
}

void ZSNDOBJ_SoundExtend::SettleFrameUpdate(bool on) {
  if (SceneRuns()) return;
  on ? UpdateTimer(EVENT_FRAME) : ClearTimerFlags(EVENT_FRAME, false);
}

ZSoundObject* ZSNDOBJ_SoundExtend::Record(ZSNDOBJ** owner) {
  *owner = GetOwnerAs<ZSNDOBJ>();
  return *owner ? (*owner)->GetRecord() : nullptr;
}

float ZSNDOBJ_SoundExtend::PitchFactor(s32 cents) { return ZSoundBank::PitchToFactor(cents); }

s32 ZSNDOBJ_SoundExtend::CategoryOfType(s32 type) {
  static constexpr s32 Categories[] = {2, 0, 1, 3, 4};
  return type >= 0 && type < s32(std::size(Categories)) ? Categories[type] : 2;
}

// Unlike ApplyAll this also clears the loop flag when the count is 0, and it leaves timeLeft and
// the random spreads alone, so the message neither lengthens the countdown nor draws new random
// values.
void ZSNDOBJ_SoundExtend::ApplyBasic() {
  ZSNDOBJ* owner = nullptr;
  ZSoundObject* record = Record(&owner);
  if (!record) return;
  const Settings& s = m_settings;
  if (s.loopCount != 0)
    record->flags |= SOUNDFLAG_LOOPING;
  else
    record->flags &= ~u32(SOUNDFLAG_LOOPING);
  if (s.volumeDb <= 0.0f) record->volume = PercentOfDb(s.volumeDb);
  if (s.range != 0.0f) owner->SetRange(s.range);
}

void ZSNDOBJ_SoundExtend::ApplyAll() {
  ZSNDOBJ* owner = nullptr;
  ZSoundObject* record = Record(&owner);
  if (!record) return;
  const Settings& s = m_settings;
  // A positive level keeps the record's volume. 0 dB writes 100, and -20 dB writes 100 * 10^-1 =
  // 10.
  if (s.volumeDb <= 0.0f) record->volume = PercentOfDb(s.volumeDb);
  if (s.pan != 0) record->pan = s.pan;
  if (s.pitch != 0) owner->SetTimeValue(float(s.pitch));
  if (s.range != 0.0f) owner->SetRange(s.range);
  if (s.startDelay != 0.0f) record->startDelay = s.startDelay * 0.001f;
  if (s.loopCount != 0) {
    record->flags |= SOUNDFLAG_LOOPING;
    bool counted = s.loopCount >= CountedLoops;
    if (counted) record->timeLeft *= float(s.loopCount);
    SettleFrameUpdate(counted);
  }
  if (s.flag10) record->flags |= SOUNDFLAG_TRAVELTIME;
  // A positive spread is a linear fraction: 0.4 with a draw of 0.5 gives a factor of 0.8. A
  // negative one is in decibels and converted first: -20 becomes 0.1, so the same draw gives 0.95.
  if (s.randomVolume > 0.0f) record->volumeFactor = 1.0f - EngineRandomUnit() * s.randomVolume;
  if (s.randomVolume < 0.0f)
    record->volumeFactor = 1.0f - EngineRandomUnit() * std::pow(10.0f, s.randomVolume / 20.0f);
  // This replaces the time value set from the pitch above, which is why the pitch is added again.
  // A spread of 200, a draw of 0.75 and a pitch of 100 give 50 + 100 = 150.
  if (s.randomPitch != 0)
    owner->SetTimeValue(float(TruncToInt32((EngineRandomUnit() - 0.5f) * float(s.randomPitch)) + s.pitch));
  // Group 0 cannot be forced: it is the value that changes nothing.
  if (s.group > 0 && s.group < SoundGroupCount) {
    record->group = s.group;
    record->flags |= SOUNDFLAG_GROUPCHECK;
  }
  if (s.keepFlag2 == 0) record->flags &= ~u32(SOUNDFLAG_FREEWHENENDED);
  if (s.keepFlag4 == 0) record->flags &= ~u32(SOUNDFLAG_OCCLUDABLE);
  record->priorityClass = CategoryOfType(s.type);
}

void ZSNDOBJ_SoundExtend::OnFrameUpdate() {
  if (m_settings.loopCount < CountedLoops || !SysInterface) return;
  ZSNDOBJ* owner = nullptr;
  ZSoundObject* record = Record(&owner);
  // The module may have freed the record since the last frame.
  if (!record) return;
  ZTime now = SysInterface->GetClockTime();
  ZTime start = ZTimeAddSeconds(record->startTime, record->startDelay);
  if (now < start) return;
  // A pitch change rescales the time left once and is then reset to 0, whose factor is 1. With
  // 6.02 seconds left, a frame of 0.02 and a change of 1200 cents (factor 2), 3 seconds remain.
  record->timeLeft =
      (record->timeLeft - SysInterface->GetRealFrameDuration()) / PitchFactor(record->pitchChange);
  record->pitchChange = 0;
  // The test below holds once timeLeft is zero or negative, but also when it is too small to
  // change elapsed in float precision or is not a number, so such a value cannot keep the source
  // alive.
  float elapsed = ZTimeToSeconds(ZTimeSub(now, start));
  // Deleting the source deletes this routine: nothing of it is read afterwards.
  if (!(elapsed + record->timeLeft > elapsed)) delete owner;
}

int ZSNDOBJ_SoundExtend::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgAnimSoundStart)) ApplyBasic();
  return ZRoutineBase::OnMessage(message, data);
}

void ZSNDOBJ_SoundExtend::CopyFrom(ZEventBase* other) {
  if (auto* source = dynamic_cast<ZSNDOBJ_SoundExtend*>(other)) m_settings = source->m_settings;
  ZRoutineBase::CopyFrom(other);
}

bool ZSNDOBJ_SoundExtend::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  const Settings& s = m_settings;
  // The type is stored before the two keep flags, unlike in the properties, and LoadState relies
  // on exactly this order.
  writer->Write(s.volumeDb)->Write(s.pan)->Write(s.pitch)->Write(s.range)->Write(s.extra1)->Write(s.extra2);
  writer->Write(s.startDelay)->Write(s.loopCount);
  WriteFlag(writer, s.flag10);
  writer->Write(s.randomVolume)->Write(s.randomPitch)->Write(s.group)->Write(s.type);
  writer->Write(s.keepFlag2)->Write(s.keepFlag4);
  return true;
}

bool ZSNDOBJ_SoundExtend::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  SettleFrameUpdate(false);
  Settings& s = m_settings;
  reader->Read(&s.volumeDb);
  reader->Read(&s.pan);
  reader->Read(&s.pitch);
  for (float* value : {&s.range, &s.extra1, &s.extra2, &s.startDelay}) reader->Read(value);
  reader->Read(&s.loopCount);
  ReadFlag(reader, &s.flag10);
  reader->Read(&s.randomVolume);
  for (s32* value : {&s.randomPitch, &s.group, &s.type, &s.keepFlag2, &s.keepFlag4}) reader->Read(value);
  ApplyAll();
  return true;
}
