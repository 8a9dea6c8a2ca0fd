/*
 * Turns the sound properties of cut sequences into running events that start, shape and stop
 * sounds. Reading the properties fixes the frame and sound settings of an event, Execute starts
 * the work and notes the time, frame updates carry fades, ramps and waiting further, and the
 * message for the sequence's end reaches OnSequenceEnd. Started sounds are held by id in m_sound
 * and looked up again through SoundRecord before use, so a sound that is gone simply drops out.
 * Timed events measure progress from m_startTime on the engine clock in frames of 25 a second.
 * Saved state holds what a run has changed or derived, and must be read back in the order it was
 * written.
 */
#include "engine/eventsbase/zcutsequencesounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundgraph.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/localeresource.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/eventsbase/zsndobjsoundsegment.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZLIST_CutSequenceSound, "CutSequenceSound", "ZLIST", 1,
                EVENT_INIT | EVENT_START | EVENT_MESSAGE | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZLIST_CutSequenceSoundInRoot, "CutSequenceSoundInRoot", "ZLIST", 1,
                EVENT_INIT | EVENT_START | EVENT_MESSAGE | EVENT_KEEPDATA);
// The three classes that list EVENT_FRAME take it off again in OnInit through EndFrameUpdates.
// Execute then asks for it with UpdateTimer, so OnFrameUpdate does not work from an unset start
// time.
ZROUT_CLASSINFO(ZLIST_CutSequenceSoundStartStop, "CutSequenceSoundStartStop", "ZLIST", 1,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZLIST_CutSequenceSoundEnvironment, "CutSequenceSoundEnvironment", "ZLIST", 1,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZLIST_CutSequenceSoundFXAttenuation, "CutSequenceSoundFXAttenuation", "ZLIST", 1,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZLIST_CutSequenceCharacterSound, "CutSequenceCharacterSound", "ZLIST", 1,
                EVENT_INIT | EVENT_START | EVENT_KEEPDATA);

namespace {

// Time codes, FramesSince and the ramp start all use this rate, so frames read from properties and
// frames measured on the clock can be compared directly.
constexpr int FramesPerSecond = 25;
// Record flags the events set and clear.
constexpr u32 ClearedFlags = SOUNDFLAG_OCCLUDABLE;

// Null when there is no sound module or it is of another class, so callers check the result before
// they use the graph or the listener.
ZDllSound* SoundModule() { return dynamic_cast<ZDllSound*>(EngineSoundModule()); }

s32 ClampToS32(s64 value) {
  return s32(std::clamp<s64>(value, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
}

// A float property as an s32 frame, truncated; -1 (never run) for one out of range.
s32 FloatFrame(double value) {
  // The range is tested before the cast because converting a double outside the s32 range is
  // undefined in C++. NaN and infinity are caught by isfinite.
  if (!std::isfinite(value) || value < double(std::numeric_limits<s32>::min()) ||
      value >= double(std::numeric_limits<s32>::max()))
    return -1;
  return s32(value);
}

std::string ReadText(DBREAD* reader) {
  const char* text = reader->GetString();
  // A std::string must not be built from a null pointer, so a missing text becomes an empty one,
  // which FindEmitter takes as no name given.
  return text ? text : "";
}

// Whether the optional ramp block of a start/stop sound follows: two time codes of integers, then
// the float volume. Looking ahead keeps an lMode (an integer too) from being read as a ramp.
bool RampBlockFollows(const DBREAD& reader) {
  // Peeking works on a copy, so the caller's reader stays where it is. Without a ramp block at
  // most four values (mode, two sounds, emitter) come before the emitter's name, so the run of
  // eight integers breaks off early.
  DBREAD ahead = reader;
  for (int i = 0; i < 8; ++i) {
    if (ahead.PeekType() != DBLK_LONG) return false;
    ahead.Skip();
  }
  return ahead.PeekType() == DBLK_FLOAT;
}

// Plays the sound at the emitter's place, added to its parent (to the emitter itself at the root).
u32 PlayAtEmitter(ZGEOM* emitter, u32 sound) {
  ZGEOM* parent = emitter->GetParent();
  ZBaseGeom* node = emitter->GetNode();
  // With no parent or no node there is no local placement to pass on, so the sound hangs on the
  // emitter itself with no matrix and a zero offset.
  if (!parent || !node) return emitter->AddSound3D(nullptr, ZVec3{}, sound, SOUNDKIND_BANKEVENT, 0, 0);
  // The node's matrix and position are relative to the parent, which is why the sound is added to
  // the parent and not to the emitter.
  const ZMat3 mat = node->GetMat();
  return parent->AddSound3D(&mat, node->GetPos(), sound, SOUNDKIND_BANKEVENT, 0, 0);
}

// Plays the sound at the emitter's place, added to the room.
u32 PlayInRoom(ZROOM* room, ZGEOM* emitter, u32 sound) {
  ZMat3 mat;
  ZVec3 pos;
  // The placement goes from the emitter's space to world space and then into the room's own space,
  // since AddSound3D on the room is given room coordinates here.
  emitter->GetWorldMatPos(&mat, &pos);
  room->WorldToLocalMatPos(&mat, &pos);
  return room->AddSound3D(&mat, pos, sound, SOUNDKIND_BANKEVENT, 0, 0);
}

// Whether the listener is a camera standing in another room than the scene's default room.
bool ListenerOutsideDefaultRoom(ZDllSound* module) {
  auto* camera = dynamic_cast<ZCAMERA*>(module->GetListener());
  ZROOM* room = camera ? camera->GetRoom() : nullptr;
  // A listener that is no camera, or a camera without a room, counts as standing in the default
  // room.
  return room && room != ZCAMERA::GetDefaultRoom();
}

}  // namespace

s32 ReadTimeCodeFrames(DBREAD* reader) {
  // The four values are read in separate statements because their order in the stream matters and
  // C++ does not fix the order of operands within one expression.
  const s64 hours = reader->GetInt();
  const s64 minutes = reader->GetInt();
  const s64 seconds = reader->GetInt();
  const s64 frames = reader->GetInt();
  // The sum is made in s64 and clamped afterwards, since an hour alone is 90000 frames. Example: 0
  // hours, 1 minute, 2 seconds, 3 frames gives 62 * 25 + 3 = 1553.
  return ClampToS32(((hours * 60 + minutes) * 60 + seconds) * FramesPerSecond + frames);
}

// 0 dB gives 100, -20 dB gives 10 and -6 dB about 50. The result is above 0 for ordinary levels,
// which lets the start/stop sound keep 0 for "no volume set".
float DecibelsToPercent(float decibels) { return 100.0f * std::pow(10.0f, decibels / 20.0f); }

// Sound events ---------------------------------------------------------------------------------------

CCutSequenceSoundEvent::CCutSequenceSoundEvent() : m_msgEnd(EngineMessageId("CutSequence_End")) {}

int CCutSequenceSoundEvent::OnMessage(u16 message, uword) {
  // Id 0 is left out so that an unset m_msgEnd cannot match a message numbered 0.
  if (message != 0 && message == m_msgEnd) OnSequenceEnd();
  return 0;
}

ZSoundObject* CCutSequenceSoundEvent::SoundRecord() {
  ZSoundDllBase* module = EngineSoundModule();
  ZSoundObject* record = module && m_sound ? module->GetSoundObject(m_sound) : nullptr;
  // A failed lookup clears the id, so a later call does not ask for a stale one. The pointer
  // returned is for use at once; keep the id, not the record.
  if (!record) m_sound = 0;
  return record;
}

void CCutSequenceSoundEvent::StopSound() {
  ZSoundDllBase* module = EngineSoundModule();
  // SoundRecord runs first so that an id that no longer resolves is neither stopped nor freed. The
  // stop comes before the free because it still needs the id to name a record.
  if (module && SoundRecord()) {
    module->StopSoundObject(m_sound);
    module->FreeSoundObjectById(m_sound);
  }
  m_sound = 0;
}

// The reference takes precedence: when one is set but not found, the name is not tried. An emitter
// given neither way is normal for sounds of no place, so the caller decides through warnUnnamed
// whether that deserves a warning.
ZGEOM* CCutSequenceSoundEvent::FindEmitter(REFTAB* duplicates, REFTAB* borrowed, u32 ref,
                                           const std::string& name, bool warnUnnamed) {
  if (ref) {
    if (ZGEOM* emitter = FindObjectByRef(duplicates, ref)) return emitter;
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Emitter %u CutSequence sound (frame %d)not found in duplicate list", ref, GetFrame());
    return nullptr;
  }
  if (!name.empty()) {
    if (ZGEOM* emitter = FindObjectByName(duplicates, borrowed, name.c_str())) return emitter;
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Emitter %s for CutSequence sound (frame %d)not found or not defined.", name.c_str(),
        GetFrame());
    return nullptr;
  }
  if (warnUnnamed) {
    ZGEOM* geom = GetAttachedGeom();
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Emitter for CutSequence sound %s (frame %d)not found or not defined.",
        geom ? geom->GetShownName() : "NULL", GetFrame());
  }
  return nullptr;
}

float CCutSequenceSoundEvent::FramesSince(ZTime start) {
  // Time differences are turned to seconds before scaling, so the result has fractions: 0.5
  // seconds gives 12.5 frames.
  return ZTimeToSeconds(ZTimeSub(EngineNow(), start)) * float(FramesPerSecond);
}

void CCutSequenceSoundEvent::EndFrameUpdates() { ClearTimerFlags(EVENT_FRAME, false); }

// Subtitles ------------------------------------------------------------------------------------------

CCutSequenceSpeechEvent::CCutSequenceSpeechEvent()
    : m_msgWriteSubtitle(EngineMessageId("MSG_WRITESUBTITLE")) {}

void CCutSequenceSpeechEvent::ShowSubtitle() {
  ZEngineDataBase* database = EngineDataBase();
  ZSoundDllBase* module = EngineSoundModule();
  ZGEOM* display = ZGEOM::GeomOf(SceneRef("rOSD"));
  LocaleTree* tree = database ? database->GetLocaleTree() : nullptr;
  ZGEOM* owner = GetAttachedGeom();
  const u32 sound = SubtitleSound();
  if (!tree || !display || !module || !owner || !sound) return;
  // The path is written before the locale text is looked up, so GetSubtitlePath tells what was
  // asked for even when no text exists.
  MakeSubtitleKey(module->GetObjectNameByOffset(sound), m_subtitlePath);
  LocaleResource resource;
  const char* text = tree->GetResource(m_subtitlePath, &resource) ? resource.GetText() : nullptr;
  if (!text) return;
  // The display takes the text for as long as the sound plays; the events name no speaker.
  ZSubtitleRecord subtitle{module->GetDuration(sound), text, ""};
  // Marked before the message goes out, so a ClearSubtitle that runs while the display answers
  // already finds it shown. The record sent is a local and ends with this call.
  m_subtitleShown = true;
  ZMsgRecord<const ZSubtitleRecord> scope(&subtitle);
  owner->SendMessage(display, m_msgWriteSubtitle, scope.Data());
}

void CCutSequenceSpeechEvent::ClearSubtitle() {
  if (!m_subtitleShown) return;
  // The mark is dropped before the display is looked up. A display that is gone therefore counts
  // as cleared, and repeated calls send a single message.
  m_subtitleShown = false;
  ZGEOM* display = ZGEOM::GeomOf(SceneRef("rOSD"));
  if (ZGEOM* owner = GetAttachedGeom(); display && owner) owner->SendMessage(display, m_msgWriteSubtitle, 0);
}

// Sound at an emitter ----------------------------------------------------------------------------------

void ZLIST_CutSequenceSound::ReadEventProperties(DBREAD* reader) {
  CCutSequenceEvent::ReadEventProperties(reader);
  m_soundRef = u32(reader->GetInt());
  m_soundRef2 = u32(reader->GetInt());
  m_emitter = u32(reader->GetInt());
  m_emitterName = ReadText(reader);
}

void ZLIST_CutSequenceSound::Execute(REFTAB* duplicates, REFTAB* borrowed) {
  ZGEOM* emitter = FindEmitter(duplicates, borrowed, m_emitter, m_emitterName, true);
  if (!emitter) return;
  // The old sound is stopped after the emitter is found, so a run without an emitter leaves it
  // playing. It must stop before m_sound is overwritten, or its id would be lost.
  StopSound();
  m_sound = PlayAtEmitter(emitter, m_soundRef ? m_soundRef : m_soundRef2);
}

bool ZLIST_CutSequenceSound::SaveState(ZSaveGame* writer) {
  CCutSequenceEvent::SaveState(writer);
  // The id is written as an s32 and turned back to u32 on loading, which keeps its bits. LoadState
  // must read in the same order, base class first.
  writer->Write(s32(m_sound));
  return true;
}

bool ZLIST_CutSequenceSound::LoadState(ZLoadGame* reader) {
  CCutSequenceEvent::LoadState(reader);
  s32 sound = 0;
  reader->Read(&sound);
  m_sound = u32(sound);
  return true;
}

// Sound graph held ---------------------------------------------------------------------------------

void ZLIST_CutSequenceSoundInRoot::ReadEventProperties(DBREAD* reader) {
  CCutSequenceEvent::ReadEventProperties(reader);
  // Set after the base class has read lFrame, which would otherwise decide when the event runs.
  SetFrame(0);
  // The value is read and dropped to move the reader past it.
  reader->GetBool();
}

void ZLIST_CutSequenceSoundInRoot::Execute(REFTAB*, REFTAB*) {
  ZDllSound* module = SoundModule();
  if (ZSoundGraph* graph = module ? module->GetSoundGraph() : nullptr) graph->SetSuspend(true);
}

void ZLIST_CutSequenceSoundInRoot::OnSequenceEnd() {
  ZDllSound* module = SoundModule();
  // The flag is cleared without asking whether this event set it, so anything else that suspends
  // the graph is released here too.
  if (ZSoundGraph* graph = module ? module->GetSoundGraph() : nullptr) graph->SetSuspend(false);
}

// Start/stop sound ---------------------------------------------------------------------------------

void ZLIST_CutSequenceSoundStartStop::ReadEventProperties(DBREAD* reader) {
  const s32 start = ReadTimeCodeFrames(reader);
  const s32 out = ReadTimeCodeFrames(reader);
  m_fadeInLength = std::max(0, ReadTimeCodeFrames(reader));
  m_fadeOutLength = std::max(0, ReadTimeCodeFrames(reader));
  SetFrame(start);
  // The out point is kept relative to the start because updates count from the moment the event
  // runs. With start at frame 50 and out at 150 it is 100. An out code not after the start gives
  // 0, which means the sound runs to its own end.
  m_outPoint = out > start ? ClampToS32(s64(out) - start) : 0;
  // A fade of no length is no fade.
  m_fadeInRate = m_fadeInLength > 0 ? 1.0f / float(m_fadeInLength) : 0.0f;
  // A rate is the gain change per frame: a fade of 25 frames gives 0.04. Zero switches the fade-in
  // off in SetUpRecord and OnFrameUpdate; with a zero fade-out length the sound is cut once the
  // out point has passed.
  m_fadeOutRate = m_fadeOutLength > 0 ? 1.0f / float(m_fadeOutLength) : 0.0f;
  if (RampBlockFollows(*reader)) ReadRampBlock(reader);
  if (reader->PeekType() == DBLK_LONG) m_mode = reader->GetInt();
  m_soundRef = u32(reader->GetInt());
  m_soundRef2 = u32(reader->GetInt());
  m_emitter = u32(reader->GetInt());
  m_emitterName = ReadText(reader);
  if (reader->PeekType() == DBLK_LONG) m_soundType = reader->GetInt();
  if (reader->PeekType() == DBLK_LONG) m_stopOnEnd = reader->GetBool();
}

void ZLIST_CutSequenceSoundStartStop::ReadRampBlock(DBREAD* reader) {
  const s32 rampStart = ReadTimeCodeFrames(reader);
  const s32 rampEnd = ReadTimeCodeFrames(reader);
  const float volume = float(reader->GetFloat());
  m_rampTarget = reader->GetInt();
  // Without a positive length m_rampLength stays 0, which keeps the division below from dividing
  // by zero. SetUpRecord then applies the whole target pitch at the start instead of ramping to
  // it.
  if (rampEnd > rampStart) {
    m_rampLength = ClampToS32(s64(rampEnd) - rampStart);
    // The step is a whole number: a target of 1200 over 50 frames gives 24 per frame.
    m_rampStep = m_rampTarget / m_rampLength;
    m_rampStart = float(rampStart) / float(FramesPerSecond);
  }
  // A level that is not finite sets nothing.
  if (std::isfinite(volume) && volume <= 0.0f) m_volume = DecibelsToPercent(volume);
}

void ZLIST_CutSequenceSoundStartStop::OnInit() { EndFrameUpdates(); }

void ZLIST_CutSequenceSoundStartStop::Execute(REFTAB* duplicates, REFTAB* borrowed) {
  ZDllSound* module = SoundModule();
  if (!module) return;
  const bool listenerInDefaultRoom = !ListenerOutsideDefaultRoom(module);
  m_startTime = EngineNow();
  // Reset for each run, since the same event may execute again and has to fade in anew.
  m_fadedIn = false;
  StopSound();
  const u32 sound = m_soundRef ? m_soundRef : m_soundRef2;
  // No warning is asked for when no emitter is named, because a sound of no place can do without
  // one.
  ZGEOM* emitter = FindEmitter(duplicates, borrowed, m_emitter, m_emitterName, false);
  if (!emitter || dynamic_cast<ZIKLNKOBJ*>(emitter)) {
    // A character speaks through its own head sound: only a sound of no place is played here.
    if (m_mode == NonPositional) m_sound = SoundPlayOnce(sound);
  } else if (m_mode == Positional) {
    ZROOM* room = ZCAMERA::GetDefaultRoom();
    // When the listener is outside the default room, the sound goes into that room at the
    // emitter's place. Otherwise, or with no default room, it hangs next to the emitter.
    m_sound =
        !listenerInDefaultRoom && room ? PlayInRoom(room, emitter, sound) : PlayAtEmitter(emitter, sound);
  } else if (m_mode == NonPositional) {
    m_sound = SoundPlayOnce(sound);
  }
  if (ZSoundObject* record = SoundRecord()) SetUpRecord(record, listenerInDefaultRoom);
  // Updates are asked for even if nothing was started; the first one finds no record and ends them
  // again.
  UpdateTimer(EVENT_FRAME);
}

void ZLIST_CutSequenceSoundStartStop::SetUpRecord(ZSoundObject* record, bool listenerInDefaultRoom) {
  record->type = m_soundType;
  record->flags = (record->flags | SOUNDFLAG_GROUPCHECK) & ~ClearedFlags;
  if (listenerInDefaultRoom) record->flags |= SOUNDFLAG_SKIPOUTSIDE;
  if (m_rampTarget != 0 && m_rampLength == 0) SetSoundPitchOffset(record, m_rampTarget);
  // 0 stands for "not set", not for silence.
  if (m_volume != 0.0f) record->volume = m_volume;
  // The sound starts silent, and the frame updates raise the factor from there. Setting it later
  // would let the first moments be heard at full gain.
  if (m_fadeInRate > 0.0f) record->volumeFactor = 0.0f;
  if (m_soundType == SubtitleSoundType) {
    record->flags &= ~SOUNDFLAG_LOOPING;
    // The display may answer by changing the scene: the record is not touched after it.
    ShowSubtitle();
  }
}

void ZLIST_CutSequenceSoundStartStop::OnFrameUpdate() {
  ZSoundObject* record = SoundRecord();
  // Written as a negated test so that a time left that is not a number also counts as over.
  if (!record || !(record->timeLeft > 0.0f)) {
    ClearSubtitle();
    EndFrameUpdates();
    return;
  }
  // Held at 0 or more so that a start time ahead of the clock cannot give a negative gain.
  const float t = std::max(0.0f, FramesSince(m_startTime));
  if (m_fadeInRate > 0.0f && !m_fadedIn) {
    // The last step of the fade lands on full gain even when no update falls on its frame.
    record->volumeFactor = std::min(1.0f, t * m_fadeInRate);
    m_fadedIn = record->volumeFactor >= 1.0f;
  }
  // The fade-out is applied after the fade-in and overwrites its factor if both overlap. Example:
  // out point 100, length 50 and rate 0.02 give a gain of 0.5 at frame 125, and past frame 150 the
  // sound is finished.
  if (m_outPoint > 0 && t > float(m_outPoint)) {
    if (t > float(m_outPoint) + float(m_fadeOutLength)) return Finish();
    record->volumeFactor = 1.0f - std::min(1.0f, (t - float(m_outPoint)) * m_fadeOutRate);
  }
  const float rampFrom = m_rampStart * float(FramesPerSecond);
  if (m_rampLength > 0 && t >= rampFrom) {
    // Elapsed time is capped at the ramp's length, so the pitch holds its end value afterwards,
    // and cut to whole frames. With a step of 24, 10.7 frames into the ramp gives 240.
    const s64 elapsed = s64(std::min(t - rampFrom, float(m_rampLength)));
    const s32 pitch = ClampToS32(elapsed * m_rampStep);
    // The pitch is set when the whole-frame value changes, not at every update.
    if (record->pitch != pitch) SetSoundPitchOffset(record, pitch);
  }
}

void ZLIST_CutSequenceSoundStartStop::OnSequenceEnd() {
  // Without m_stopOnEnd the sound is left playing and its updates are not ended here, so fades and
  // the clearing of the subtitle remain with OnFrameUpdate.
  if (m_stopOnEnd) Finish();
}

void ZLIST_CutSequenceSoundStartStop::Finish() {
  StopSound();
  ClearSubtitle();
  EndFrameUpdates();
}

bool ZLIST_CutSequenceSoundStartStop::SaveState(ZSaveGame* writer) {
  CCutSequenceEvent::SaveState(writer);
  // Order and types must match LoadState field by field; a change on one side shifts every value
  // read after it.
  writer->Write(s32(m_startTime))->Write(m_fadeInRate)->Write(m_fadeOutRate);
  writer->Write(m_fadeInLength)->Write(m_fadeOutLength)->Write(s32(m_sound))->Write(m_rampStart);
  writer->Write(m_outPoint)->Write(m_rampLength)->Write(m_rampStep)->Write(m_mode);
  return true;
}

bool ZLIST_CutSequenceSoundStartStop::LoadState(ZLoadGame* reader) {
  CCutSequenceEvent::LoadState(reader);
  s32 start = 0, sound = 0;
  reader->Read(&start);
  reader->Read(&m_fadeInRate);
  reader->Read(&m_fadeOutRate);
  reader->Read(&m_fadeInLength);
  reader->Read(&m_fadeOutLength);
  reader->Read(&sound);
  reader->Read(&m_rampStart);
  reader->Read(&m_outPoint);
  reader->Read(&m_rampLength);
  reader->Read(&m_rampStep);
  reader->Read(&m_mode);
  m_startTime = start;
  m_sound = u32(sound);
  // Damaged rates or lengths fade nothing rather than divide or run away.
  if (!std::isfinite(m_fadeInRate) || m_fadeInRate < 0.0f) m_fadeInRate = 0.0f;
  if (!std::isfinite(m_fadeOutRate) || m_fadeOutRate < 0.0f) m_fadeOutRate = 0.0f;
  if (!std::isfinite(m_rampStart)) m_rampStart = 0.0f;
  m_fadeInLength = std::max(0, m_fadeInLength);
  m_fadeOutLength = std::max(0, m_fadeOutLength);
  return true;
}

// Cut-scene environment ----------------------------------------------------------------------------

void ZLIST_CutSequenceSoundEnvironment::ReadEventProperties(DBREAD* reader) {
  CCutSequenceEvent::ReadEventProperties(reader);
  reader->GetInt();
  // Compared with the frames since this event ran, so it acts as a duration: 50 keeps the
  // environment for two seconds, whatever frame the event started at.
  m_endFrame = reader->GetInt();
  reader->GetInt();
  m_environment = reader->GetInt();
}

void ZLIST_CutSequenceSoundEnvironment::OnInit() { EndFrameUpdates(); }

void ZLIST_CutSequenceSoundEnvironment::Execute(REFTAB*, REFTAB*) {
  m_startTime = EngineNow();
  ZSoundDllBase* module = EngineSoundModule();
  if (!module) {
    SysCom->SetSource(ZSRC)->Printf("Default NO SOUNDDLL");
    return;
  }
  // Updates are asked for after the environment is set, because their one task is to set it back.
  module->SetCutSceneEnvironment(u32(m_environment));
  UpdateTimer(EVENT_FRAME);
}

void ZLIST_CutSequenceSoundEnvironment::OnFrameUpdate() {
  if (FramesSince(m_startTime) < float(m_endFrame)) return;
  if (ZSoundDllBase* module = EngineSoundModule()) module->SetCutSceneEnvironment(0);
  // Reached with or without a sound module, so the updates do not go on when there is nothing left
  // to reset.
  EndFrameUpdates();
}

bool ZLIST_CutSequenceSoundEnvironment::SaveState(ZSaveGame* writer) {
  CCutSequenceEvent::SaveState(writer);
  writer->Write(s32(m_startTime));
  return true;
}

bool ZLIST_CutSequenceSoundEnvironment::LoadState(ZLoadGame* reader) {
  CCutSequenceEvent::LoadState(reader);
  s32 start = 0;
  reader->Read(&start);
  m_startTime = start;
  return true;
}

// Attenuation window -------------------------------------------------------------------------------

void ZLIST_CutSequenceSoundFXAttenuation::ReadEventProperties(DBREAD* reader) {
  const double start = reader->GetFloat();
  // Read as a double so that the range check sees the value before it is narrowed. A start of 12.9
  // runs the event at frame 12, while m_start keeps the fraction.
  SetFrame(FloatFrame(start));
  m_start = float(start);
  m_end = float(reader->GetFloat());
  m_length = float(reader->GetFloat());
  const float decibels = float(reader->GetFloat());
  // Positive decibels make the sound quieter here, opposite to DecibelsToPercent: 20 gives a
  // factor of 0.1. A value that is not finite leaves the factor at 1.
  if (std::isfinite(decibels)) m_attenuation = 1.0f / std::pow(10.0f, decibels * 0.05f);
}

void ZLIST_CutSequenceSoundFXAttenuation::OnInit() { EndFrameUpdates(); }

void ZLIST_CutSequenceSoundFXAttenuation::Execute(REFTAB*, REFTAB*) {
  m_startTime = EngineNow();
  m_done = false;
  UpdateTimer(EVENT_FRAME);
}

void ZLIST_CutSequenceSoundFXAttenuation::OnFrameUpdate() {
  // m_end is measured from the time the event ran, and the window is still open when exactly that
  // many frames have passed.
  if (!(FramesSince(m_startTime) > m_end)) return;
  m_done = true;
  EndFrameUpdates();
}

bool ZLIST_CutSequenceSoundFXAttenuation::SaveState(ZSaveGame* writer) {
  CCutSequenceEvent::SaveState(writer);
  writer->Write(s32(m_startTime))->Write(u8(m_done ? 1 : 0));
  return true;
}

bool ZLIST_CutSequenceSoundFXAttenuation::LoadState(ZLoadGame* reader) {
  CCutSequenceEvent::LoadState(reader);
  s32 start = 0;
  u8 done = 0;
  reader->Read(&start);
  reader->Read(&done);
  m_startTime = start;
  m_done = done != 0;
  return true;
}

// Character speech ---------------------------------------------------------------------------------

ZLIST_CutSequenceCharacterSound::ZLIST_CutSequenceCharacterSound()
    : m_msgLastFrame(EngineMessageId("CutSequence_LastFrame")) {}

void ZLIST_CutSequenceCharacterSound::ReadEventProperties(DBREAD* reader) {
  m_character = u32(reader->GetInt());
  m_speech = u32(reader->GetInt());
  // The frame stands third among these properties, so it is read here and not by the base class,
  // which would take the first value for it.
  SetFrame(ReadTimeCodeFrames(reader));
  m_mode = reader->GetInt();
  m_range = float(reader->GetFloat());
  const float volume = float(reader->GetFloat());
  // A positive number is already a percentage, so 60 stays 60. Zero and below are decibels: 0
  // becomes 100 and -20 becomes 10.
  m_volume = volume > 0.0f ? volume : DecibelsToPercent(volume);
  m_subtitle = reader->GetBool();
  m_waitForEnd = reader->GetBool();
  if (reader->PeekType() == DBLK_LONG) m_stopAtEnd = reader->GetBool();
}

void ZLIST_CutSequenceCharacterSound::Execute(REFTAB* duplicates, REFTAB*) {
  if (m_subtitle) {
    m_startTime = EngineNow();
    if (m_waitForEnd) UpdateTimer(EVENT_FRAME);
    // Shown before the character is looked up, so the subtitle appears even when the speaker is
    // not found or no speech can start.
    ShowSubtitle();
  }
  ZSoundDllBase* module = EngineSoundModule();
  ZGEOM* target = module && ZGEOM::GeomOf(m_character) ? FindObjectByRef(duplicates, m_character) : nullptr;
  if (!target) return;
  if (auto* character = dynamic_cast<ZIKLNKOBJ*>(target)) {
    // In this mode m_speech is a plain on/off value: anything but 0 enables the character's
    // speech, and no sound is started.
    if (m_mode == SpeechSwitch) character->SetSpeechEnabled(m_speech != 0);
    if (m_mode != HeadSound) return;
    m_sound = character->StartHeadSound(m_speech, SOUNDKIND_QUIET, 0);
    ZSoundObject* record = SoundRecord();
    // Volume, range and flags are set for waves; for any other kind of sound the record is left as
    // StartHeadSound made it.
    if (!record || !module->IsWave(m_speech)) return;
    SetVolumeAndRange(record);
    record->flags = (record->flags | SOUNDFLAG_SKIPOUTSIDE) & ~ClearedFlags;
    return;
  }
  StopSound();
  m_sound = PlayAtEmitter(target, m_speech);
  if (ZSoundObject* record = SoundRecord()) {
    record->type = SpeechType;
    record->flags = (record->flags | SOUNDFLAG_GROUPCHECK | SOUNDFLAG_SKIPOUTSIDE) & ~ClearedFlags;
    SetVolumeAndRange(record);
  }
}

void ZLIST_CutSequenceCharacterSound::SetVolumeAndRange(ZSoundObject* record) {
  // Both values are refused together, because the range is set along with the volume and one bad
  // number would spoil both.
  if (!std::isfinite(m_volume) || !std::isfinite(m_range)) return;
  record->volume = m_volume;
  SetSoundRange(record, m_range * SoundMetresToUnits, m_volume);
}

void ZLIST_CutSequenceCharacterSound::OnFrameUpdate() {
  if (!m_waitForEnd) return EndFrameUpdates();
  ZSoundObject* record = SoundRecord();
  // While the speech has time left the subtitle stays. If no sound was started there is no record,
  // and the first update clears the subtitle.
  if (record && record->timeLeft > 0.0f) return;
  ClearSubtitle();
  EndFrameUpdates();
}

int ZLIST_CutSequenceCharacterSound::OnMessage(u16 message, uword data) {
  // The mark must be made before the sequence's end is handled, as OnSequenceEnd decides by it
  // whether the speech may go on.
  if (message != 0 && message == m_msgLastFrame && !SkippedBeforeItsEnd()) m_endedEarly = false;
  return CCutSequenceSoundEvent::OnMessage(message, data);
}

bool ZLIST_CutSequenceCharacterSound::SkippedBeforeItsEnd() {
  // The list tells of its last frame when the player skips too: then it is short of its length.
  CCutSequenceList* list = GetList();
  // One frame of slack allows for a last frame reported slightly early. With a length of 100,
  // frame 98.5 counts as skipped and 99.2 as played to the end. Without a list nothing counts as
  // skipped.
  return list && list->FrameAt(EngineNow()) + 1.0f < list->GetLength();
}

void ZLIST_CutSequenceCharacterSound::OnSequenceEnd() {
  // With m_stopAtEnd off and the last frame reached, subtitle and speech are left to run on past
  // the sequence.
  if (m_stopAtEnd || m_endedEarly) {
    ClearSubtitle();
    StopSound();
  }
  // The next run of the sequence has not reached its last frame either.
  m_endedEarly = true;
}
