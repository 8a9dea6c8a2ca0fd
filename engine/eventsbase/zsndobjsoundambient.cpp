/*
 * Fades a sound in while any player is in a room where it may be heard, and out otherwise,
 * stopping the source at silence. OnFrameUpdate limits the rate, asks AnyPlayerHears and passes
 * the answer to Fade, which moves m_gain and starts or stops the source. While a fade runs,
 * ApplyGain writes the record's volume and keeps the sibling routines from writing it; once it
 * ends they may write again. The record must be looked up anew after Fade.
 */
#include "engine/eventsbase/zsndobjsoundambient.h"

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsndobjsoundextend.h"
#include "engine/eventsbase/zsndobjsoundrandomvolume.h"
#include "engine/eventsbase/zsndobjsoundspline.h"
#include "engine/eventsbase/zsndobjsoundvolumetricsource.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/system/zengineclock.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundAmbient, "SoundAmbient", "ZSNDOBJ", 0, EVENT_INIT | EVENT_FRAME);

namespace {

constexpr int RoomRecords = 8;
constexpr int MaxPlayers = 4;
// Updates come at most this many ticks apart.
constexpr ZTime UpdateTicks = 72;

// A length of zero is replaced because Fade divides by it.
float FadeLength(float seconds) { return seconds == 0.0f ? ZSNDOBJ_SoundAmbient::MinFade : seconds; }

}  // namespace

ZSNDOBJ_SoundAmbient::ZSNDOBJ_SoundAmbient()
    : m_include(new REFTAB(RoomRecords, 0)), m_exclude(new REFTAB(RoomRecords, 0)) {}

ZSNDOBJ_SoundAmbient::~ZSNDOBJ_SoundAmbient() = default;

void ZSNDOBJ_SoundAmbient::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_include->Clear();
  m_exclude->Clear();
  reader->GetRefTab(m_include.get());
  reader->GetRefTab(m_exclude.get());
  m_fadeIn = FadeLength(float(reader->GetFloat()));
  m_fadeOut = FadeLength(float(reader->GetFloat()));
  m_lastUpdate = -0.7f;
  m_lastApplied = 1.0f;
  // The gain starts at silence while the sound counts as on. A first update with a listener
  // therefore fades in without starting the source, and one without a listener goes straight to
  // the stop.
  m_gain = 0.0f;
  m_soundOn = true;
  m_finished = false;
  m_audible = true;
  m_forceApply = true;
  m_fading = false;
}

void ZSNDOBJ_SoundAmbient::OnInit() {
  // Only 3D sounds take their paths through the sound graph.
  ZSoundObject* record = OwnerSoundRecord(this);
  if (record && record->type != SOUNDTYPE_3D) record->flags &= ~u32(SOUNDFLAG_OCCLUDABLE);
}

void ZSNDOBJ_SoundAmbient::PostLoad(int pass) {
  ZRoutineBase::PostLoad(pass);
  // The flag is cleared again here, because the restored record may not be the one OnInit changed.
  OnInit();
}

bool ZSNDOBJ_SoundAmbient::IsRoomAudible(ZGEOM* room) {
  // The default room is refused before the tables are consulted, so listing it has no effect.
  if (room == ZCAMERA::GetDefaultRoom()) return false;
  uword ref = ZGEOM::RefOf(room);
  // A filled include table decides alone and the exclude table is then ignored. With both empty,
  // every room but the default one is audible.
  if (m_include->GetCount() > 0) return m_include->Contains(ref);
  return !m_exclude->Contains(ref);
}

ZGEOM* ZSNDOBJ_SoundAmbient::GetPlayerRoom(int player) {
  ZGEOM* object = VanguardGround(player);
  ZGEOM* parent = object ? object->GetParent() : nullptr;
  ZBaseGeom* node = parent ? parent->GetNode() : nullptr;
  ZGEOM* room = node ? node->GetRoom() : nullptr;
  // A missing object, parent, node or room ends in the default room, which IsRoomAudible refuses,
  // so such a player hears nothing.
  return room ? room : ZCAMERA::GetDefaultRoom();
}

bool ZSNDOBJ_SoundAmbient::AnyPlayerHears() {
  bool heard = false;
  // Every player counted is asked, as the rooms are looked up for each of them.
  for (int player = 0, count = SoundPlayerCount(); player < count && player < MaxPlayers; ++player)
    heard = IsRoomAudible(GetPlayerRoom(player)) || heard;
  return heard;
}

// Called only when audibility changes, unlike SetSiblingsWriting, which follows the fade.
void ZSNDOBJ_SoundAmbient::SetSiblingsActive(bool on) {
  ZGEOM* owner = GetAttachedGeom();
  if (auto* spline = SoundSibling<ZSNDOBJ_SoundSpline>(owner, "SoundSpline")) spline->SetActive(on);
  if (auto* box = SoundSibling<ZSNDOBJ_SoundVolumetricSource>(owner, "SoundVolumetricSource"))
    box->SetActive(on);
  if (auto* random = SoundSibling<ZSNDOBJ_SoundRandomVolume>(owner, "SoundRandomVolume"))
    random->SetActive(on);
}

// Decides whether the siblings may write the volume, so that they and ApplyGain do not overwrite
// each other.
void ZSNDOBJ_SoundAmbient::SetSiblingsWriting(bool on) {
  ZGEOM* owner = GetAttachedGeom();
  if (auto* spline = SoundSibling<ZSNDOBJ_SoundSpline>(owner, "SoundSpline")) spline->SetEnabled(on);
  if (auto* box = SoundSibling<ZSNDOBJ_SoundVolumetricSource>(owner, "SoundVolumetricSource"))
    box->SetEnabled(on);
  if (auto* random = SoundSibling<ZSNDOBJ_SoundRandomVolume>(owner, "SoundRandomVolume"))
    random->SetEnabled(on);
}

void ZSNDOBJ_SoundAmbient::OnFrameUpdate() {
  ZSNDOBJ* owner = GetOwnerAs<ZSNDOBJ>();
  if (!owner) return;
  // A sound that is playing again clears the finished mark, which otherwise ends the work of this
  // routine for good.
  if (owner->IsPlaying()) m_finished = false;
  if (m_finished) return;
  ZTime now = EngineNow();
  // An update less than 72 ticks after the last one is skipped.
  if (s64(ZTimeSub(now, ZTimeSecondsToTicks(m_lastUpdate))) < UpdateTicks) return;
  m_lastUpdate = ZTimeToSeconds(now);
  // The source was started by something other than Fade. It is taken over as on, and the next gain
  // is composed afresh.
  if (owner->IsPlaying() && !m_soundOn) {
    m_soundOn = true;
    m_forceApply = true;
  }
  // False means that the source could not be started. The gain is still 0, so the next update with
  // a listener tries again.
  if (!Fade(owner->GetRecord(), AnyPlayerHears())) return;
  // The stop may have freed the record: it is looked up again.
  if (m_fading) return ApplyGain(OwnerSoundRecord(this));
  SetSiblingsWriting(true);
}

bool ZSNDOBJ_SoundAmbient::Fade(ZSoundObject* record, bool audible) {
  float dt = SoundFrameDuration();
  if (audible) {
    // Only a source stopped by an earlier fade out is started; one caught halfway down just has
    // its gain raised again.
    if (m_gain == 0.0f && !m_soundOn) {
      if (!StartOwnerSource(this)) return false;
      if (auto* extend = SoundSibling<ZSNDOBJ_SoundExtend>(GetAttachedGeom(), "SoundExtend"))
        extend->ApplyAll();
      m_soundOn = true;
      m_forceApply = true;
    }
    // With a frame of 0.1 and a fade in of 2, each pass adds 0.05, so a full fade takes about 20
    // passes.
    m_gain += dt / m_fadeIn;
    // The siblings are switched on the change alone, not on every pass.
    if (!m_audible) {
      m_audible = true;
      SetSiblingsActive(true);
    }
  } else {
    m_gain -= dt / m_fadeOut;
    if (m_audible) {
      m_audible = false;
      SetSiblingsActive(false);
    }
  }
  m_fading = true;
  if (m_gain > 1.0f) {
    m_gain = 1.0f;
    m_fading = false;
  } else if (m_gain <= 0.0f) {
    if (m_soundOn) {
      // The record is fetched again because starting or stopping a source can replace it; it may
      // be null.
      record = OwnerSoundRecord(this);
      if (record) record->volumeFactor = 0.0f;
      // The looping flag is read before Stop, as the record may be gone afterwards.
      bool looping = record && (record->flags & SOUNDFLAG_LOOPING);
      ZSNDOBJ* owner = GetOwnerAs<ZSNDOBJ>();
      if (owner && owner->IsPlaying()) owner->Stop();
      m_soundOn = false;
      m_forceApply = false;
      // A sound that does not loop is not restarted when a listener returns. A looping one stays
      // unfinished and starts again through the branch above.
      if (!looping) m_finished = true;
    }
    // The gain must be exactly 0 here, since the start condition compares it with 0.
    m_gain = 0.0f;
    m_fading = false;
  }
  return true;
}

void ZSNDOBJ_SoundAmbient::ApplyGain(ZSoundObject* record) {
  if (!record) return;
  // A factor that differs from the last one applied was written by someone else or composed with a
  // sibling's volume, so it is composed again. The first sibling found supplies the volume, in the
  // order spline, volumetric source, random volume. A spline volume of 0.5 at a gain of 0.4 writes
  // 0.2 but remembers 0.4, so the next pass composes again.
  if (m_forceApply || record->volumeFactor != m_lastApplied) {
    m_forceApply = false;
    ZGEOM* owner = GetAttachedGeom();
    if (auto* spline = SoundSibling<ZSNDOBJ_SoundSpline>(owner, "SoundSpline")) {
      // The sibling is stopped from writing before its volume is scaled, or it could put the
      // unscaled value back.
      spline->SetEnabled(false);
      record->volumeFactor = spline->GetVolume() * m_gain;
    } else if (auto* box = SoundSibling<ZSNDOBJ_SoundVolumetricSource>(owner, "SoundVolumetricSource")) {
      box->SetEnabled(false);
      record->volumeFactor = box->GetVolume() * m_gain;
    } else if (auto* random = SoundSibling<ZSNDOBJ_SoundRandomVolume>(owner, "SoundRandomVolume")) {
      random->SetEnabled(false);
      // The volume at the fade's start is used, which holds still while the random volume itself
      // is fading.
      record->volumeFactor = random->GetFadeStart() * m_gain;
    } else {
      m_lastApplied = record->volumeFactor * m_gain;
      record->volumeFactor = m_lastApplied;
      return;
    }
  } else {
    record->volumeFactor = m_gain;
  }
  m_lastApplied = m_gain;
}

bool ZSNDOBJ_SoundAmbient::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // Two reserved words come first; LoadState reads them and drops them to stay in step.
  writer->Write(u16(0))->Write(u16(0));
  writer->Write(m_lastUpdate)->Write(m_lastApplied)->Write(m_gain);
  for (bool flag : {m_soundOn, m_finished, m_audible, m_forceApply, m_fading}) WriteFlag(writer, flag);
  writer->Write(m_fadeIn)->Write(m_fadeOut);
  writer->WriteRefTabRefs(m_include.get());
  writer->WriteRefTabRefs(m_exclude.get());
  return true;
}

bool ZSNDOBJ_SoundAmbient::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u16 reserved = 0;
  reader->Read(&reserved);
  reader->Read(&reserved);
  reader->Read(&m_lastUpdate);
  reader->Read(&m_lastApplied);
  reader->Read(&m_gain);
  // The flags must keep the order in which SaveState lists them.
  for (bool* flag : {&m_soundOn, &m_finished, &m_audible, &m_forceApply, &m_fading}) ReadFlag(reader, flag);
  reader->Read(&m_fadeIn);
  reader->Read(&m_fadeOut);
  // The tables are emptied so that entries from before the load do not remain among the restored
  // ones.
  m_include->Clear();
  m_exclude->Clear();
  reader->ReadRefTabRefs(m_include.get());
  reader->ReadRefTabRefs(m_exclude.get());
  return true;
}
