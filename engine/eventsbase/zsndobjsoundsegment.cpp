/*
 * Plays a sound as a timed segment with start, end, fades, a play probability and an optional
 * subtitle, and has a simpler routine that starts and stops a sound on messages of the same names.
 * For the segment, properties and messages mostly set times and flags, which OnFrameUpdate carries
 * out in order: subtitle, source start, extended settings, fades and the final stop. A base time
 * of 0 marks timing that has not begun. StartSegment and WriteSubtitle can delete the source
 * together with the routine, so nothing of it may be touched after they return false.
 */
#include "engine/eventsbase/zsndobjsoundsegment.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/localeresource.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsndobjsoundambient.h"
#include "engine/eventsbase/zsndobjsoundextend.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundSegment, "SoundSegment", "ZSNDOBJ", 1,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME);
ZROUT_CLASSINFO(ZSNDOBJ_SoundToggle, "SoundToggle", "ZSNDOBJ", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

const char* const StartName = "MSG_SOUNDSEGMENTSTART";
const char* const StopName = "MSG_SOUNDSEGMENTSTOP";

// The display geom of the scene value "rOSD"; null without one.
ZGEOM* SubtitleDisplay() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return nullptr;
  s32 display = 0;
  s32 camera = 0;
  database->GetSceneCom()->GetLongValue("rOSD", &display);
  // Looked up with the display; nothing here uses the dialogue camera.
  database->GetSceneCom()->GetLongValue("DialogCamera", &camera);
  return GeomOfRef(display);
}

}  // namespace

// SoundSegment ------------------------------------------------------------------------------------

ZSNDOBJ_SoundSegment::ZSNDOBJ_SoundSegment()
    : m_msgStart(EngineMessageId(StartName)),
      m_msgStop(EngineMessageId(StopName)),
      m_msgWriteSubtitle(EngineMessageId("MSG_WRITESUBTITLE")),
      m_msgSubtitlesClear(EngineMessageId("SubTitlesClear")) {}

void ZSNDOBJ_SoundSegment::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  // The optional entries are tested by type, so without message entries the ids found by name in
  // the constructor stay in force.
  if (NextEntryIs(reader, DBLK_LONG)) m_active = reader->GetBool();
  if (NextEntryIs(reader, DBLK_ZMSG)) m_msgStart = reader->GetWord();
  if (NextEntryIs(reader, DBLK_ZMSG)) m_msgStop = reader->GetWord();
  m_start = ReadSoundTimeStamp(reader);
  m_end = ReadSoundTimeStamp(reader);
  m_fadeIn = ReadSoundTimeStamp(reader);
  m_fadeOut = ReadSoundTimeStamp(reader);
  if (NextEntryIs(reader, DBLK_FLOAT)) m_probability = float(reader->GetFloat());
  if (NextEntryIs(reader, DBLK_LONG)) m_subtitles = reader->GetBool();
  if (NextEntryIs(reader, DBLK_STRING)) {
    const char* speaker = reader->GetString();
    if (speaker && std::strlen(speaker) > size_t(MaxSpeaker))
      ZLOG("WARNING: SoundSegment speaker %s cut to %d characters", speaker, MaxSpeaker);
    std::snprintf(m_speaker, sizeof(m_speaker), "%s", speaker ? speaker : "");
  }
  MakeKey();
}

// Without subtitles, sound module or record no subtitle becomes pending here; the key is built
// from the module's name for the record's sound.
void ZSNDOBJ_SoundSegment::MakeKey() {
  ZSoundDllBase* module = EngineSoundModule();
  ZSoundObject* record = OwnerSoundRecord(this);
  if (!m_subtitles || !module || !record) return;
  MakeSubtitleKey(module->GetObjectNameByOffset(record->sound), m_key);
  m_subtitlePending = true;
}

void ZSNDOBJ_SoundSegment::SetVolume(float volume) {
  if (ZSoundObject* record = OwnerSoundRecord(this)) record->volumeFactor = volume;
}

void ZSNDOBJ_SoundSegment::ApplyExtend() {
  if (auto* extend = SoundSibling<ZSNDOBJ_SoundExtend>(GetAttachedGeom(), "SoundExtend")) extend->ApplyAll();
  m_applyExtend = false;
}

void ZSNDOBJ_SoundSegment::OnStart() {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  if (node && !node->Has(ZBaseGeom::Inactive)) StartSegment();
}

// False means that the source was deleted because the draw exceeded the probability: with 0.25, a
// draw of 0.4 deletes the sound. Both callers make this their last step for that reason.
bool ZSNDOBJ_SoundSegment::StartSegment() {
  if (m_active) {
    if (EngineRandomUnit() > m_probability) {
      delete GetAttachedGeom();
      return false;
    }
    if (ZSoundObject* record = OwnerSoundRecord(this)) record->startDelay = m_start;
    m_applyExtend = true;
    // A segment that starts at once is silent until its first frame update, which sets the volume
    // to 1 when there is no fade-in.
    if (m_start == 0.0f) SetVolume(0.0f);
  } else {
    Stop();
    m_started = false;
    ClearTimerFlags(EVENT_FRAME, false);
  }
  if (m_fadeIn != 0.0f) SetVolume(0.0f);
  return true;
}

void ZSNDOBJ_SoundSegment::Stop() {
  ZSNDOBJ* owner = GetOwnerAs<ZSNDOBJ>();
  if (!owner) return;
  ZSoundObject* record = owner->GetRecord();
  // The requested sound is noted before stopping, and the record is looked up again afterwards
  // rather than reusing the earlier pointer. An offset of 0 means that nothing was noted, and the
  // sound stays as it is.
  if (record) m_bankOffset = record->requestedSound;
  if (owner->IsPlaying()) owner->Stop();
  // A sound changed while the segment played is undone.
  record = owner->GetRecord();
  if (record && m_bankOffset != 0) record->sound = m_bankOffset;
}

void ZSNDOBJ_SoundSegment::OnFrameUpdate() {
  if (!m_active) return;
  ZTime now = EngineNow();
  float dt = SoundFrameDuration();
  // This has to come before the base time is set, since a base time of 0 is what marks the first
  // frame.
  if (m_start == 0.0f && m_fadeIn == 0.0f && m_baseTime == 0.0f) SetVolume(1.0f);
  if (m_baseTime == 0.0f) {
    // Taking one frame off makes the current frame count as already played: at 100 seconds with a
    // frame of 0.02 the base is 99.98.
    m_baseTime = ZTimeToSeconds(now) - dt;
    ZSoundObject* record = OwnerSoundRecord(this);
    m_gain = record ? record->volumeFactor : 0.0f;
  }
  if (!SoundTimeReached(now, m_baseTime + m_start)) return;
  if (m_subtitlePending) {
    m_subtitlePending = false;
    if (!WriteSubtitle()) return;
  }
  if (!m_started) {
    // Set before the call so that no member is touched after a false result.
    m_started = true;
    if (!StartOwnerSource(this)) return;
  }
  if (m_applyExtend) ApplyExtend();
  Fade(now, dt);
}

void ZSNDOBJ_SoundSegment::Fade(ZTime now, float dt) {
  // With no end time and no stop request the sound plays on. Otherwise, with base 100, end 5 and
  // fade-out 2, the gain falls from 105 and the sound is stopped past 107; with a fade-out of 0 it
  // is cut just after the end.
  if (m_end != 0.0f || m_stopping) {
    if (s64(now) > ZTimeTruncatedTicks(m_baseTime + m_end + m_fadeOut)) {
      m_stopping = false;
      Stop();
      m_started = false;
      m_active = false;
      ClearTimerFlags(EVENT_FRAME, false);
      ClearSubtitle();
      return;
    }
    if (m_fadeOut != 0.0f && SoundTimeReached(now, m_baseTime + m_end)) {
      ZSoundObject* record = OwnerSoundRecord(this);
      // The fade-out starts from the volume the record really has, read once. From 0.6, a fade-out
      // of 2 seconds takes off 0.01 per frame of 0.02 seconds, so silence comes after 1.2 seconds.
      if (m_captureGain && record) {
        m_gain = record->volumeFactor;
        m_captureGain = false;
      }
      m_gain = std::max(0.0f, m_gain - dt / m_fadeOut);
      SetVolume(m_gain);
    }
  }
  // No fade-in step runs during a stop, or both fades would move m_gain against each other.
  if (m_fadeIn != 0.0f && !m_stopping && s64(now) <= ZTimeTruncatedTicks(m_baseTime + m_start + m_fadeIn)) {
    m_gain = std::min(1.0f, m_gain + dt / m_fadeIn);
    SetVolume(m_gain);
  }
}

bool ZSNDOBJ_SoundSegment::WriteSubtitle() {
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* display = SubtitleDisplay();
  m_msgWriteSubtitle = EngineMessageId("MSG_WRITESUBTITLE");
  LocaleTree* tree = database ? database->GetLocaleTree() : nullptr;
  // A missing display, tree or text is no failure: true only says that the routine still exists.
  if (!tree || !display) return true;
  LocaleResource resource;
  if (!tree->GetResource(m_key, &resource)) return true;
  m_subtitleShown = true;
  ZSoundObject* record = OwnerSoundRecord(this);
  ZSubtitleRecord subtitle{record ? record->timeLeft : 0.0f, resource.GetText(), m_speaker};
  ZGEOM* owner = GetAttachedGeom();
  // The reference is kept in a local so that the owner's survival can be tested after the message
  // without reading a member.
  u32 ownerRef = ZGEOM::RefOf(owner);
  ZMsgRecord<const ZSubtitleRecord> scope(&subtitle);
  display->ReceiveMessage(m_msgWriteSubtitle, scope.Data(), owner);
  // The display may have deleted the source, and this routine with it.
  return ownerRef != 0 && ZGEOM::GeomOf(ownerRef) != nullptr;
}

void ZSNDOBJ_SoundSegment::ClearSubtitle() {
  if (!m_subtitleShown) return;
  ZGEOM* display = SubtitleDisplay();
  m_msgWriteSubtitle = EngineMessageId("MSG_WRITESUBTITLE");
  m_subtitleShown = false;
  if (display) display->ReceiveMessage(m_msgWriteSubtitle, 0, GetAttachedGeom());
}

int ZSNDOBJ_SoundSegment::OnMessage(u16 message, uword) {
  if (!GetOwnerAs<ZSNDOBJ>()) return 0;
  if (IsMessage(message, m_msgStart))
    OnStartMessage();
  else if (IsMessage(message, m_msgStop))
    OnStopMessage();
  return 0;
}

void ZSNDOBJ_SoundSegment::OnStartMessage() {
  ZSoundObject* record = OwnerSoundRecord(this);
  // A looping sound is left running so that its timing can restart without a gap; any other sound
  // is stopped and starts over.
  if (!record || !(record->flags & SOUNDFLAG_LOOPING)) {
    Stop();
    m_started = false;
  }
  if (m_subtitles) m_subtitlePending = true;
  if (m_started) {
    // A looping sound already running: the timing restarts, the sound plays on.
    m_baseTime = 0.0f;
    m_stopping = false;
    m_active = true;
    m_captureGain = true;
    UpdateTimer(EVENT_FRAME);
    return;
  }
  // Unlike in StartSegment a failed draw keeps the source, so a later message can draw again.
  if (EngineRandomUnit() > m_probability) return;
  m_active = true;
  m_applyExtend = true;
  m_captureGain = true;
  m_baseTime = 0.0f;
  m_gain = 0.0f;
  m_stopping = false;
  if (m_fadeIn != 0.0f) SetVolume(0.0f);
  UpdateTimer(EVENT_FRAME);
}

// Nothing stops here: the next frame update takes a new base time, and with an end of 0 the end
// time equals it, so the fade-out is counted from that base rather than from the end set before.
void ZSNDOBJ_SoundSegment::OnStopMessage() {
  m_baseTime = 0.0f;
  m_end = 0.0f;
  m_stopping = true;
  m_captureGain = true;
}

void ZSNDOBJ_SoundSegment::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZSNDOBJ_SoundSegment*>(other);
  if (!source) return;
  m_active = source->m_active;
  m_msgStart = source->m_msgStart;
  m_msgStop = source->m_msgStop;
  m_probability = source->m_probability;
  m_subtitles = source->m_subtitles;
  std::memcpy(m_speaker, source->m_speaker, sizeof(m_speaker));
  m_subtitlePending = source->m_subtitlePending;
  std::memcpy(m_key, source->m_key, sizeof(m_key));
  m_start = source->m_start;
  m_end = source->m_end;
  m_fadeIn = source->m_fadeIn;
  m_fadeOut = source->m_fadeOut;
  m_bankOffset = source->m_bankOffset;
  m_started = source->m_started;
  m_applyExtend = source->m_applyExtend;
  // This comes last because StartSegment can delete the source and this routine. Base time, gain
  // and stop state are not copied, so the copy keeps its own timing.
  if (EngineSoundModule()) StartSegment();
}

bool ZSNDOBJ_SoundSegment::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_bankOffset)->Write(m_msgStart)->Write(m_msgStop);
  for (bool flag : {m_started, m_active, m_applyExtend, m_stopping, m_captureGain}) WriteFlag(writer, flag);
  for (float value : {m_baseTime, m_start, m_end, m_gain, m_fadeIn, m_fadeOut, m_probability})
    writer->Write(value);
  for (bool flag : {m_subtitles, m_subtitleShown, m_subtitlePending}) WriteFlag(writer, flag);
  return true;
}

bool ZSNDOBJ_SoundSegment::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_bankOffset);
  reader->Read(&m_msgStart);
  reader->Read(&m_msgStop);
  for (bool* flag : {&m_started, &m_active, &m_applyExtend, &m_stopping, &m_captureGain})
    ReadFlag(reader, flag);
  for (float* value : {&m_baseTime, &m_start, &m_end, &m_gain, &m_fadeIn, &m_fadeOut, &m_probability})
    reader->Read(value);
  for (bool* flag : {&m_subtitles, &m_subtitleShown, &m_subtitlePending}) ReadFlag(reader, flag);
  return true;
}

// SoundToggle -------------------------------------------------------------------------------------

ZSNDOBJ_SoundToggle::ZSNDOBJ_SoundToggle()
    : m_msgStart(EngineMessageId(StartName)), m_msgStop(EngineMessageId(StopName)) {}

void ZSNDOBJ_SoundToggle::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_playing = reader->GetBool();
}

// Notes the sound to restore after a stop and looks the message ids up by name; after a load this
// rebuilds what the routine does not save.
void ZSNDOBJ_SoundToggle::Remember() {
  ZSoundObject* record = OwnerSoundRecord(this);
  m_bankOffset = record ? record->requestedSound : 0;
  m_msgStart = EngineMessageId(StartName);
  m_msgStop = EngineMessageId(StopName);
}

void ZSNDOBJ_SoundToggle::OnInit() {
  ZSNDOBJ* owner = GetOwnerAs<ZSNDOBJ>();
  if (owner && !m_playing && owner->IsPlaying()) owner->Stop();
  Remember();
}

bool ZSNDOBJ_SoundToggle::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  Remember();
  return true;
}

int ZSNDOBJ_SoundToggle::OnMessage(u16 message, uword) {
  ZSNDOBJ* owner = GetOwnerAs<ZSNDOBJ>();
  if (!owner) return 0;
  ZSoundObject* record = owner->GetRecord();
  if (IsMessage(message, m_msgStart)) {
    // A start is ignored while the ambient sibling fades, since that routine then writes the
    // volume itself, and while the sound already plays.
    auto* ambient = SoundSibling<ZSNDOBJ_SoundAmbient>(owner, "SoundAmbient");
    if ((ambient && ambient->IsFading()) || (record && record->state == SOUNDSTATE_PLAYING)) return 0;
    if (!StartOwnerSource(this)) return 0;
    if (auto* extend = SoundSibling<ZSNDOBJ_SoundExtend>(owner, "SoundExtend")) extend->ApplyAll();
  } else if (IsMessage(message, m_msgStop)) {
    if (owner->IsPlaying()) owner->Stop();
    // The record is looked up again after the stop, and a sound swapped during play goes back to
    // the noted one.
    if ((record = owner->GetRecord()) && m_bankOffset != 0) record->sound = m_bankOffset;
  }
  return 0;
}
