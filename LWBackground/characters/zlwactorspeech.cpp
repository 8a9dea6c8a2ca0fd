// The game actor's speech part: the speech table of its sound set, the lines it speaks with the
// level's character control's leave, their subtitles and squad icons, its audible breathing near the
// player, the heard sounds it hands its script, and the special close-combat moves scripts swap.
//
// The table holds bank offsets of the sound set's entries; it is rebuilt at every start and after a
// load and never saved. The character control is kept as the GeomRef of the geom it is on and found
// again at each use.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "LWBackground/charactercontrol.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zplayerhud.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundeventlist.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

namespace {

// The kinds of heard sound event.
enum HeardKind : u32 { HeardShot = 1, HeardIgnored = 2, HeardPain = 3, HeardStep = 4, HeardUndefined = 5 };
enum : u32 { HeardImpact = 6, HeardDeath = 7 };
constexpr float ShotReach = 1500.0f;
constexpr float StepReach = 1000.0f;
constexpr float ImpactReach = 1500.0f;
constexpr size_t ExtensionLength = 4;

// The sound set's entry of each of the first categories; null: none (20 stays empty, 29 has a
// fallback).
constexpr const char* CategoryNames[ZLWActor::SpeechCategories] = {
    "*Nothing*",     // 0
    "*Pain*",        // 1
    "*Die*",         // 2
    "*Punch*",       // 3
    "*Inhale*",      // 4
    "*Exhale*",      // 5
    "*Vehicle*",     // 6
    "*Relived*",     // 7
    "*Helped*",      // 8
    "*Wounded*",     // 9
    "*ComeWithMe*",  // 10
    "*SpecHints*",   // 11
    "*Panic*",       // 12
    "*Fence*",       // 13
    "*Near*",        // 14
    "*Sewer*",       // 15
    "*Alarm*",       // 16
    "*Attack*",      // 17
    "*Combat*",      // 18
    "*Control*",     // 19
    nullptr,         // 20
    "*Excl*",        // 21
    "*Helped*",      // 22
    "*Generic*",     // 23
    "*HeroDead*",    // 24
    "*Lostsight*",   // 25
    "*Gun*",         // 26
    "*Refuse*",      // 27
    "*Obs*",         // 28
    "*Grenade*",     // 29
    "*Order*",       // 30
    "*Greeting*",    // 31
    "*Accept*",      // 32
    "*Attack*",      // 33
    "*Stay*",        // 34
    "*Cover*",       // 35
    "*Follow*",      // 36
    "*Scout*",       // 37
};
constexpr s32 GrenadeCategory = 29;
constexpr const char* GrenadeFallback = "*Obs*";
// Category 38 + n is the numbered line n; 38 itself stays empty.
constexpr s32 NumberedBase = 38;
constexpr s32 Inhale = 4, Exhale = 5;
// The speech classes (the sound group its lines play in): the player's side apart from the rest.
constexpr u8 SpeechClassOthers = SOUNDGROUP_SPEECH;
constexpr u8 SpeechClassTeamZero = SOUNDGROUP_EXTRA;

constexpr const char* DefaultNameKey = "LW";
constexpr s32 SpeechIcon = 1;
// Where a subtitle is shown: below these vertical and horizontal distances from the player.
constexpr float SubtitleHeight = 350.0f;
constexpr float SubtitleReachSq = 1500.0f * 1500.0f;
constexpr size_t MaxTextKey = 128;

// Breathing.
constexpr float ExertionRise = 50.0f;
constexpr float ExertionFall = 2.5f;
constexpr float BreathReachBase = 300.0f;
constexpr float BreathReachPerExertion = 600.0f;
constexpr float BreathHeight = 150.0f;
constexpr float BreathPause = 10.0f;
constexpr float BreathNear = 1.4f;
constexpr float BreathPitchDrop = 250.0f;
constexpr float BreathRest = 3.5f;
constexpr float AfterInhale = 1.2f;

// A special move is under way in the first frames of its loop.
constexpr float SpecialAnimFrames = 18.0f;

bool IsMultiplayer() { return SysInterface && SysInterface->MultiplayerMode != 0; }
float FrameTime() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

ZSoundObject* SpeechRecord(u32 soundId) {
  ZSoundDllBase* module = EngineSoundModule();
  return module && soundId ? module->GetSoundObject(soundId) : nullptr;
}

// The sound's length; 0 for none.
float Duration(u32 soundId) {
  ZSoundDllBase* module = EngineSoundModule();
  ZSoundObject* record = SpeechRecord(soundId);
  return record ? module->GetDuration(record->sound) : 0.0f;
}

// The name of the wave a playing sound resolved to; null when there is none.
const char* WaveName(u32 soundId) {
  ZSoundDllBase* module = EngineSoundModule();
  ZSoundObject* record = SpeechRecord(soundId);
  const u8* object = record ? module->GetBankObject(record->sound) : nullptr;
  if (!object) return nullptr;
  if (ZSoundBank::KindOf(object) == SOUNDBANK_SOUND)
    return module->GetObjectNameByOffset(ZSoundBank::ReadSound(object).wave);
  return module->GetObjectNameByOffset(record->sound);
}

// The locale's text of the path; null when the locale has none.
const char* LocaleText(const char* path) {
  ZEngineDataBase* database = EngineDataBase();
  LocaleTree* tree = database ? database->GetLocaleTree() : nullptr;
  if (!tree || !tree->IsLoaded() || !tree->Contains(path)) return nullptr;
  return tree->GetText(path);
}

}  // namespace

// Speech table -----------------------------------------------------------------------------------------

bool ZLWActor::KnownSpeechCategory(s32 category, const char* operation) {
  if (category >= 0 && category < ExtendedSpeechCategories) return true;
  SysCom->SetSource(ZSRC)->Printf("WARNING: ZLWActor::%s() called with unknown speech category %d", operation,
                                  int(category));
  return false;
}

void ZLWActor::InitSpeech() {
  m_speechTable.assign(SpeechCategories, 0);
  if (ZSoundDllBase* module = EngineSoundModule()) {
    module->AddSoundEventListener(this);
    if (GetSoundSet()) {
      SetSoundGroup(GetTeamId() == 0 ? SpeechClassTeamZero : SpeechClassOthers);
      FillSpeechTable(0, SpeechCategories - 1);
    }
  }
  FindCharacterControl();
  m_speechExtended = 0;
  m_targetExertion = 0.0f;
  m_breathingTimer = 0.0f;
  m_breathing = 1;
}

void ZLWActor::FillSpeechTable(s32 first, s32 last) {
  ZSoundDllBase* module = EngineSoundModule();
  const u32 set = u32(GetSoundSet());
  if (!module || !set) return;
  for (s32 category = first; category <= last && category < GetSpeechTableSize(); category++) {
    char numbered[16];
    const char* name = nullptr;
    if (category < SpeechCategories) {
      name = CategoryNames[category];
    } else if (category > NumberedBase) {
      const int n = int(category - NumberedBase);
      std::snprintf(numbered, sizeof numbered, n < 10 ? "*_0%i*" : "*_%i*", n);
      name = numbered;
    }
    if (!name) continue;
    u32 sound = module->FindInSoundSet(set, name);
    if (!sound && category == GrenadeCategory) sound = module->FindInSoundSet(set, GrenadeFallback);
    m_speechTable[size_t(category)] = sound;
  }
}

void ZLWActor::FindCharacterControl() {
  m_characterControl = 0;
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database && database->GetSceneCom()->GetLongValue(ZGROUP_CharacterControl::PublishedName, &ref))
    m_characterControl = u32(ref);
  if (!m_characterControl) SysCom->SetSource(ZSRC)->Printf("WARNING: No CharacterController");
}

ZGROUP_CharacterControl* ZLWActor::GetCharacterControl() const {
  ZGEOM* geom = GeomOf(m_characterControl);
  return geom ? dynamic_cast<ZGROUP_CharacterControl*>(geom->FindEvent(ZGROUP_CharacterControl::RoutineName))
              : nullptr;
}

void ZLWActor::ExtendSpeech() {
  if (m_speechExtended) return;
  // The speech class of the numbered lines stays the team's: the sound module has no fifth group, and
  // a line put there would never be heard.
  m_speechTable.resize(ExtendedSpeechCategories, 0);
  FillSpeechTable(NumberedBase + 1, ExtendedSpeechCategories - 1);
  m_speechExtended = 1;
}

u32 ZLWActor::GetSpeechSound(s32 category) {
  return category >= 0 && category < GetSpeechTableSize() ? m_speechTable[size_t(category)] : 0;
}

// Speaking ---------------------------------------------------------------------------------------------

bool ZLWActor::MaySpeak(s32 category) {
  ZGROUP_CharacterControl* control = GetCharacterControl();
  if (!control || !control->CanSpeak(category, GetTeamId())) return false;
  if (category >= SpeechCategories) ExtendSpeech();
  return true;
}

// Exclusive: a line already running goes on and is the answer.
u32 ZLWActor::StartSpeech(u32 sound) { return sound ? SpeakTimed(sound, GetSpeechParam(), true) : 0; }

void ZLWActor::Speak(s32 category, s32 delayMs, bool onScreen) {
  if (!KnownSpeechCategory(category, "Speak")) return;
  // The on-screen line asks for leave itself, when it is played: asking twice would find the
  // category just spoken and refuse it.
  if (onScreen) {
    if (delayMs <= 0) {
      PlaySound_Enum_On_Screen(category, DefaultNameKey, false);
    } else if (ZGROUP_CharacterControl* control = GetCharacterControl()) {
      control->SpeakLater(this, category, delayMs, DefaultNameKey);
    }
    return;
  }
  if (!MaySpeak(category)) return;
  if (const u32 sound = GetSpeechSound(category)) SpeakTimedDelayed(sound, GetSpeechParam(), delayMs, true);
}

u32 ZLWActor::SpeakCategory(s32 category, bool showIcon, ZGEOM* fallbackPlayer) {
  if (!KnownSpeechCategory(category, "SpeakCategory") || !MaySpeak(category)) return 0;
  const u32 soundId = StartSpeech(GetSpeechSound(category));
  if (!showIcon || !soundId) return soundId;
  ZPlayerHud* osd = m_player ? GetPlayerHud() : HudOf(fallbackPlayer);
  if (osd) osd->AddSquadIcon(this, SpeechIcon, Duration(soundId));
  return soundId;
}

u32 ZLWActor::PlayVoice(s32 category) {
  if (!KnownSpeechCategory(category, "PlayVoice")) return 0;
  return StartSpeech(GetSpeechSound(category));
}

u32 ZLWActor::PlaySound_Enum_On_Screen(s32 category, const char* nameKey, bool showIcon) {
  if (!KnownSpeechCategory(category, "PlaySound_Enum_On_Screen") || !MaySpeak(category)) return 0;
  const u32 sound = GetSpeechSound(category);
  ZGEOM* player = GeomOf(m_player);
  if (!sound || IsMultiplayer() || !player || !PlayerIsNear(player)) return 0;
  const u32 soundId = StartSpeech(sound);
  if (soundId) ShowSubtitle(soundId, nameKey, showIcon);
  return soundId;
}

bool ZLWActor::PlayerIsNear(ZGEOM* player) const {
  const ZVec3 d = WorldPositionOf(player) - WorldPositionOf(const_cast<ZLWActor*>(this));
  return std::fabs(d.y) < SubtitleHeight && d.x * d.x + d.z * d.z < SubtitleReachSq;
}

ZPlayerHud* ZLWActor::HudOf(ZGEOM* player) const {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data || !player) return nullptr;
  for (int i = 0; i < ZLWGameData::Players; i++)
    if (data->GetHero(i) == player) return ZPlayerHud::OfPlayer(i);
  return nullptr;
}

void ZLWActor::ShowSubtitle(u32 soundId, const char* nameKey, bool showIcon) {
  char key[MaxTextKey];
  SubtitleTextKey(WaveName(soundId), key, sizeof key);
  const char* text = LocaleText(key);
  if (!text) {
    SysCom->SetSource(ZSRC)->Printf(
        "IMPORTANT: ZLWActor::PlaySound_Enum_On_Screen -> missing resource text [%s]", key);
    return;
  }
  const char* speaker = nullptr;
  char speakerKey[MaxTextKey];
  if (nameKey) {
    std::snprintf(speakerKey, sizeof speakerKey, "/Names/%s", nameKey);
    speaker = LocaleText(speakerKey);
    if (!speaker) speaker = "";
  }
  ZPlayerHud* osd = GetPlayerHud();
  if (!osd) return;
  const float duration = Duration(soundId);
  osd->ShowDialogText(speaker, text, duration);
  if (showIcon) osd->AddSquadIcon(this, SpeechIcon, duration);
}

// Breathing --------------------------------------------------------------------------------------------

void ZLWActor::UpdateBreathing() {
  if (!EngineSoundModule() || IsMultiplayer()) return;
  m_breathing = 0;
  if (GetSpeechTimeLeft() > 0.0f) return;
  const float frame = FrameTime();
  m_breathingTimer -= frame;
  if (m_breathingTimer >= 0.0f) return;
  // The exertion follows its target quickly up and slowly down, never past it.
  const float gap = m_targetExertion - m_exertion;
  if (gap > 0.0f) m_exertion = std::fmin(m_targetExertion, m_exertion + gap * frame * ExertionRise);
  if (gap < 0.0f) m_exertion = std::fmax(m_targetExertion, m_exertion + gap * frame * ExertionFall);
  ZGEOM* player = GeomOf(m_player);
  if (!player) return;
  const float range = m_exertion * BreathReachPerExertion + BreathReachBase;
  const ZVec3 d = WorldPositionOf(player) - WorldPositionOf(this);
  const float horizontal = std::fabs(d.x) + std::fabs(d.z);
  if (!(std::fabs(d.y) < BreathHeight) || !(horizontal < range)) {
    m_breathingTimer = EngineRandomUnit() * BreathPause;
    return;
  }
  m_breathing = 1;
  const u32 soundId = SpeakCategory(m_inhaleNext ? Inhale : Exhale, false, nullptr);
  if (soundId) ShapeBreath(soundId, horizontal, range);
  m_breathingTimer = (1.0f - m_exertion) * BreathRest + (soundId ? Duration(soundId) * 0.5f : 0.0f);
  m_inhaleNext = m_inhaleNext ? 0 : 1;
  if (!m_inhaleNext) m_breathingTimer *= AfterInhale;
}

// Louder with exertion, fainter with distance, lower while rested, heard straight.
void ZLWActor::ShapeBreath(u32 soundId, float horizontal, float range) {
  ZSoundObject* record = SpeechRecord(soundId);
  if (!record) return;
  float v = m_exertion * 9.0f + 0.1f;
  if (horizontal > BreathNear) v *= 1.0f - (horizontal - BreathNear) / range;
  record->volume = v * 0.25f;
  SetSoundRange(record, range, record->volume);
  SetSoundPitchOffset(record, record->pitch - s32(std::trunc((1.0f - m_exertion) * BreathPitchDrop)));
  record->flags &= ~u32(SOUNDFLAG_OCCLUDABLE);
}

// Subtitles -------------------------------------------------------------------------------------------

void ZLWActor::SubtitleTextKey(const char* waveName, char* key, size_t size) {
  if (!key || size == 0) return;
  key[0] = '\0';
  const char* first = waveName ? strchr(waveName, '/') : nullptr;
  const char* second = first ? strchr(first + 1, '/') : nullptr;
  if (!second) return;
  const size_t length = strlen(second);
  // A part no longer than its extension gives the empty key, never a negative length.
  if (length <= ExtensionLength) return;
  std::snprintf(key, size, "%.*s", int(length - ExtensionLength), second);
}

// Special animations -------------------------------------------------------------------------------

s32 ZLWActor::ReplaceSpecialAnim(const char* move, s32 offset) {
  if (offset == 0) return 0;
  const ZAnimRecord** slot = nullptr;
  if (move && strcasecmp(move, "cc_punch") == 0) slot = &m_punchAnim;
  if (move && strcasecmp(move, "cc_kick") == 0) slot = &m_kickAnim;
  if (!slot) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ReplaceSpecialAnim() called with unknown special move: '%s'",
                                    move ? move : "");
    return 0;
  }
  const s32 old = AnimToId(*slot);
  *slot = AnimFromId(offset);
  return old;
}

bool ZLWActor::IsSpecialAnimFinished() {
  if (!m_specialAnim) return true;
  const ZLnkAnimJob* job = FindJob(m_specialAnim);
  if (!job || job->boneCount == ZLnkAnimJob::Ended || job->frameCount <= 0) return true;
  return !(std::fmod(job->frame, float(job->frameCount)) < SpecialAnimFrames);
}

// Heard sounds ---------------------------------------------------------------------------------------

void ZLWActor::HandleSoundEvent(const ZHeardSoundEvents& events) {
  TeamMember* own = GetTeamMember();
  for (int i = 0; i < events.count; i++) {
    const ZHeardSoundEvent& event = events.entries[i];
    auto* source = dynamic_cast<ZPlayer*>(GeomOf(event.first));
    if (!source) continue;
    const TeamMember* sourceTeam = source->GetTeamMember();
    const bool hostile = own && sourceTeam && own->IsHostileTo(sourceTeam->GetTeamId());
    const char* message = nullptr;
    switch (event.type) {
      case HeardShot:
        if (event.distance <= ShotReach && hostile) message = "Msg_Sound_Shot";
        break;
      case HeardIgnored:
        break;
      case HeardPain:
        message = "Msg_Sound_Pain";
        break;
      case HeardStep:
        if (event.distance <= StepReach && GetTeamId() == 1 && hostile) message = "Msg_Sound_FootStep";
        break;
      case HeardUndefined:
        SysCom->SetSource(ZSRC)->Printf("WARNING: undefined sound event");
        return;
      case HeardImpact:
        if (event.distance <= ImpactReach) message = "Msg_Sound_Impact";
        break;
      case HeardDeath:
        message = "Msg_Sound_Die";
        break;
      default:
        break;
    }
    if (!message) continue;
    // Position, distance / 100, the source and the event's last word, as the script reads them.
    ZScriptEventSender heard(message,
                             {event.position.x, event.position.y, event.position.z, event.distance * 0.01f,
                              event.first, event.second},
                             ZScriptEventSender::Name::Own);
    heard.SendTo(this, this);
  }
}
