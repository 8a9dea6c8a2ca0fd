#include "engine/eventsbase/zsoundroutine.h"

#include <cstdio>
#include <cstring>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zscalar.h"

namespace {

constexpr int DefaultListenerMode = 3;
constexpr float SecondsPerFrameStamp = 0.04f;

}  // namespace

ZGEOM* SoundListenerGeom() {
  auto* module = dynamic_cast<ZDllSound*>(EngineSoundModule());
  return module ? module->GetListener() : nullptr;
}

int SoundListenerMode() {
  ZSoundDllBase* module = EngineSoundModule();
  return module ? int(module->GetListenerMode()) : DefaultListenerMode;
}

ZSoundObject* OwnerSoundRecord(const ZRoutineBase* routine) {
  ZSNDOBJ* owner = routine->GetOwnerAs<ZSNDOBJ>();
  return owner ? owner->GetRecord() : nullptr;
}

float PanCurve(float a) {
  if (a >= 1.5708f && a < 1.7454f) return (a - 1.5708f) * 11.454753f;
  if (a >= 1.7454f && a < 2.0944f) return (a - 1.7454f) * 17.191978f + 2.0f;
  if (a >= 2.0944f && a <= 3.1416f) return (a - 2.0944f) * 1.9098549f + 8.0f;
  if (a > 1.3962f && a < 1.5708f) return (1.5708f - a) * -11.454753f;
  if (a > 1.0471f && a <= 1.3962f) return -((1.3962f - a) * 17.187054f + 2.0f);
  if (a >= 0.0f && a <= 1.0471f) return -((1.0471f - a) * 1.9100374f + 8.0f);
  return 0.0f;
}

int SoundPlayerCount() {
  ZEngineDataBase* database = EngineDataBase();
  s32 count = 0;
  if (database) database->GetGlobalCom()->GetLongValue("MP_NumberOfPlayers", &count);
  return count < 1 ? 1 : count > VanguardPlayerCount ? VanguardPlayerCount : int(count);
}

void AddSoundRoomLists(ZSoundObject* record, REFTAB* audible, REFTAB* second) {
  if (!record) return;
  for (int i = 0; i < audible->GetCount(); ++i) SetSoundSlotA(record, u32(audible->GetAt(i)));
  for (int i = 0; i < second->GetCount(); ++i) SetSoundSlotB(record, u32(second->GetAt(i)));
}

bool StartOwnerSource(ZRoutineBase* routine) {
  ZSNDOBJ* owner = routine->GetOwnerAs<ZSNDOBJ>();
  if (!owner) return false;
  u32 ref = ZGEOM::RefOf(owner);
  owner->Start();
  return ZGEOM::GeomOf(ref) != nullptr;
}

void MakeSubtitleKey(const char* bankName, char (&key)[MaxSubtitleKey + 1]) {
  key[0] = 0;
  if (!bankName) return;
  const char* from = std::strchr(bankName, '/');
  from = from ? std::strchr(from + 1, '/') : nullptr;
  if (!from) from = bankName;
  size_t length = std::strlen(from);
  if (length > 4) length -= 4;
  if (length > size_t(MaxSubtitleKey)) {
    ZLOG("WARNING: subtitle key of %s cut to %d characters", bankName, MaxSubtitleKey);
    length = MaxSubtitleKey;
  }
  std::memcpy(key, from, length);
  key[length] = 0;
}

ZEventBase* FindSoundSibling(ZGEOM* owner, const char* name) {
  return owner ? owner->FindEvent(name) : nullptr;
}

float ReadSoundTimeStamp(DBREAD* reader) {
  float hours = float(reader->GetInt());
  float minutes = float(reader->GetInt());
  float seconds = float(reader->GetInt());
  float frames = float(reader->GetInt());
  return hours * 3600.0f + minutes * 60.0f + seconds + frames * SecondsPerFrameStamp;
}

bool SoundTimeReached(ZTime now, float seconds) { return s64(now) >= ZTimeTruncatedTicks(seconds); }

float SoundFrameDuration() { return SysInterface ? SysInterface->GetFrameDuration() : 0.0f; }

void ZSoundLevelRoutine::ApplyVolumePan(float volume, float pan) {
  if (!m_enabled) return;
  ZSoundObject* record = OwnerSoundRecord(this);
  if (!record) return;
  record->volumeFactor = volume;
  record->pan = TruncToInt32(pan);
}

void ZSoundLevelRoutine::SetActive(bool on) {
  if (!on) return ClearTimerFlags(EVENT_FRAME, false);
  m_volume = 0.0f;
  UpdateTimer(EVENT_FRAME);
}
