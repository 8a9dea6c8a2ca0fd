/*
 * Runs the spoken briefing of a scene and the player's way from it to the zone map. The first
 * frame marks either a zone briefing or a set of clues as pending, but nothing is said until a
 * CheckInsideEnter message starts the dialogue. From then on OnFrameUpdate advances it: the zone
 * briefing is handed to the characters as a message, while clues are played here one by one with
 * sound and subtitle. The pending flags decide when the dialogue and its music end. The map
 * request is a separate path with its own flag and frame counter.
 */
#include "LWGui/zbriefing.h"

#include <cstdio>
#include <cstring>

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWGui/zspeechsound.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zsndobjsoundsegment.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zactionmap.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zrand.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zwindows.h"

namespace {

// A clue key names its character from this character on ("C03RB_Kettridge_Bridge3A": "Kettridge").
constexpr size_t CharacterNameStart = 6;

bool InHubC08R() {
  ZLWGameData* data = ZLWGameData::Get();
  return data && data->levelController && !std::strcmp(data->levelController->GetLevelName(), "C08R");
}

}  // namespace

// The message ids are looked up by name once here, so OnMessage only has to compare numbers.
ZBriefing::ZBriefing()
    : m_msgWriteSubtitle(EngineMessageId("MSG_WRITESUBTITLE")),
      m_msgCheckInsideEnter(EngineMessageId("CheckInsideEnter")),
      m_msgShowBriefingMenu(EngineMessageId("ShowBriefingMenu")),
      m_msgHideBriefingMenu(EngineMessageId("HideBriefingMenu")),
      m_msgDialogStart(EngineMessageId("Msg_Music_DialogStart")),
      m_msgDialogEnd(EngineMessageId("Msg_Music_DialogEnd")),
      m_msgRebelBaseMode(EngineMessageId("RebelBaseMode")),
      m_msgAddCharacter(EngineMessageId("Msg_AddCharacter")),
      m_msgMumbleClue(EngineMessageId("Msg_MumbleClue")),
      m_msgStopBriefing(EngineMessageId("Msg_StopBriefing")),
      m_msgBriefed(EngineMessageId("Msg_Briefed")) {}

// Set-up ----------------------------------------------------------------------------------------------

void ZBriefing::OnInit() {
  CBaseWindow::OnInit();
  // Publishes this window's reference in the scene's shared values under "rOSD". The window itself
  // is hidden; subtitles appear on the player's HUD instead.
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped("rOSD", s32(ZGEOM::RefOf(GetWindow())), COMTYPE_GEOMREF);
  if (ZGEOM* window = GetWindow()) window->SetHidden(true);
}

void ZBriefing::OnStart() {
  m_levelControllerRef = LiveSceneRef(ZLWLevelController::PublishedName);
  m_zoneMapRef = LiveSceneRef("ZoneMap");
  m_charactersRef = LiveSceneRef("BriefingCharacters");
  m_mapActionText = LocalizedText("Menu/HelpText", "ViewMap");
  SendFromWindow(GetPlayerObject(), m_msgRebelBaseMode);
  if (ZGEOM* raft = ZGEOM::GeomOf(LiveSceneRef("RebelBaseRaft"))) raft->Activate();
  // Frame updates drive the dialogue and the map request, and the first one already uses the
  // references found above.
  EnableFrameUpdates(true);
}

// Gives null both when the reference resolves to nothing and when the object is not a list, so
// callers need one check only.
ZLIST* ZBriefing::GetCharacters() const { return dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_charactersRef)); }

ZGameOSD* ZBriefing::GetPlayerHud() const {
  auto* hero = dynamic_cast<ZLWHERO*>(GetPlayerObject());
  return hero ? hero->GetGameOSD() : nullptr;
}

void ZBriefing::SendToCharacters(u16 message, uword data) {
  ZLIST* characters = GetCharacters();
  ZGEOM* window = GetWindow();
  if (!characters || !window || !message) return;
  for (int i = 0; i < characters->GetMemberCount(); ++i) {
    // A member whose reference no longer resolves is skipped, and the others still get the
    // message.
    if (ZGEOM* character = ZGEOM::GeomOf(characters->GetMember(i)))
      window->SendMessage(character, message, data);
  }
}

// Messages ------------------------------------------------------------------------------------------------

int ZBriefing::OnMessage(u16 message, uword data) {
  if (message == u16(WinEventMessage)) return CBaseWindow::OnMessage(message, data);
  // Turned away before the comparisons, so that message 0 cannot match an id that is itself 0.
  if (message == 0) return 0;
  if (message == m_msgWriteSubtitle) {
    ShowSubtitle(ZMsgRecord<const ZSubtitleRecord>::From(data));
    return 1;
  }
  if (message == m_msgCheckInsideEnter) {
    OnCheckInsideEnter();
  } else if (message == m_msgShowBriefingMenu) {
    m_menuShown = true;
  } else if (message == m_msgHideBriefingMenu) {
    m_menuShown = false;
  } else if (message == m_msgStopBriefing) {
    StopAll();
  }
  return 0;
}

// A write without a record is how a sound segment takes its line down: the text is cleared.
void ZBriefing::ShowSubtitle(const ZSubtitleRecord* record) {
  ZGameOSD* hud = GetPlayerHud();
  if (!hud) return;
  if (!record) {
    hud->ShowDialogText(nullptr, " ", 0.0f);
    return;
  }
  // The record's speaker is a key into the "Names" texts, not the text to show. Without one the
  // HUD gets null and the line has no speaker.
  const char* speaker = record->speaker ? LocalizedText("Names", record->speaker) : nullptr;
  hud->ShowDialogText(speaker, record->text ? record->text : "", record->playLength);
}

void ZBriefing::OnCheckInsideEnter() {
  // A repeated message during a running dialogue is ignored; otherwise it would restart the delay
  // that StepDialog measures from m_dialogStart.
  if (!(m_zoneBriefingPending || m_cluesPending) || m_dialogRunning) return;
  StartDialogMusic();
  m_dialogRunning = true;
  m_dialogStart = Now();
}

void ZBriefing::StartDialogMusic() {
  // m_dialogMusicFree pairs the two music messages: a second start is not sent before an end, nor
  // an end without a start.
  if (!m_dialogMusicFree) return;
  SendFromWindow(ZGEOM::GeomOf(m_levelControllerRef), m_msgDialogStart);
  m_dialogMusicFree = false;
}

void ZBriefing::EndDialogMusic() {
  if (m_dialogMusicFree) return;
  SendFromWindow(ZGEOM::GeomOf(m_levelControllerRef), m_msgDialogEnd);
  m_dialogMusicFree = true;
}

void ZBriefing::StopAll() {
  SendToCharacters(m_msgStopBriefing, 0);
  ZSpeechSound::FadeOut(m_clueSound, Now());
  ZLWGameData* data = ZLWGameData::Get();
  if (ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr) hud->ShowDialogText(nullptr, " ", 0.0f);
  // m_dialogRunning is left set on purpose of flow: once the delay has passed, StepDialog finds
  // nothing pending, clears it and ends the music.
  m_cluesPending = false;
  m_zoneBriefingPending = false;
}

// Frames --------------------------------------------------------------------------------------------------

void ZBriefing::OnFrameUpdate() {
  // The choice between briefing and clues comes first, so the steps below see its pending flags
  // within the same frame. OfferMapAction comes after StepMapRequest, so a request made in this
  // frame starts counting in the next.
  if (m_firstFrame) OnFirstFrame();
  if (m_dialogRunning) StepDialog();
  if (m_mapRequested) StepMapRequest();
  if (m_menuShown) OfferMapAction();
}

// The first frame decides between the zone briefing (first visit) and the clues (later ones).
void ZBriefing::OnFirstFrame() {
  // Cleared before the controller is checked, so the decision is attempted once only, even if
  // there is no controller.
  m_firstFrame = false;
  ZLWLevelController* controller = LevelController();
  if (!controller) return;
  if (controller->GetProfile()->IsFirstTimeInZone()) {
    m_zoneBriefingPending = true;
    return;
  }
  TellReturningCharacters();
  ChooseClues();
}

// The characters learn that the zone was briefed and which characters the area's flags bring along.
void ZBriefing::TellReturningCharacters() {
  SendToCharacters(m_msgBriefed, 0);
  // Not checked for null: OnFirstFrame calls this and ChooseClues only after it has found a
  // controller.
  ZLWLevelController* controller = LevelController();
  s32 flags[4] = {};
  controller->GetProfile()->GetAreaFlags(flags);
  for (s32& flag : flags) {
    if (!flag) continue;
    ZMsgRecord<s32> record(&flag);
    SendToCharacters(m_msgAddCharacter, record.Data());
  }
}

void ZBriefing::ChooseClues() {
  // The debriefing is local to this call, so the section, keys and samples that NextClue needs
  // over later frames are kept in members.
  CDebriefing debriefing;
  LevelController()->GetProfile()->GetDebriefing(&debriefing);
  m_clueSection = debriefing.section ? debriefing.section : "";
  // Limits the count to 0..MaxClues, the range the loop below may index; a negative count means no
  // clues.
  m_clueCount = debriefing.count < 0 ? 0 : debriefing.count > MaxClues ? MaxClues : debriefing.count;
  for (int i = 0; i < m_clueCount; ++i) {
    const char* key = debriefing.textKeys[i];
    m_clueKeys[i] = key ? key : "";
    // Sample 0 stands for a line without sound; PlayClueLine then shows its text for a fixed time.
    m_clueSamples[i] = key ? FindLocalizedSound(m_clueSection.c_str(), key) : 0;
  }
  m_cluesPending = m_clueCount > 0;
}

void ZBriefing::StepDialog() {
  if (Now() - m_dialogStart < DialogDelay) return;
  if (m_zoneBriefingPending) {
    SendToCharacters(m_msgCheckInsideEnter, 0);
    m_zoneBriefingPending = false;
  }
  if (m_cluesPending) NextClue();
  // Clues keep the dialogue running over many frames, since NextClue starts at most one line per
  // call.
  if (m_zoneBriefingPending || m_cluesPending) return;
  m_dialogRunning = false;
  EndDialogMusic();
}

// One line at a time, each once the previous one and a pause have passed.
void ZBriefing::NextClue() {
  const float now = Now();
  if (now < m_nextClueTime) return;
  if (m_clueIndex < m_clueCount) {
    // An empty key is stepped over without touching m_nextClueTime, so the next clue can start on
    // the following frame.
    if (!m_clueKeys[m_clueIndex].empty()) {
      const float duration =
          PlayClueLine(m_clueSection.c_str(), m_clueKeys[m_clueIndex].c_str(), m_clueSamples[m_clueIndex]);
      // A line of 4 seconds started at 10 holds the next one back until 14 plus ClueGap. A line
      // whose character was not found lasts 0 and costs the gap alone.
      m_nextClueTime = now + ClueGap + duration;
    }
    ++m_clueIndex;
  }
  if (m_clueIndex >= m_clueCount) m_cluesPending = false;
}

// The map opens only once no window is up, a few frames after the choice.
void ZBriefing::StepMapRequest() {
  ZWINDOWS* system = GetWindowSystem();
  // A window on the stack cancels the request rather than delaying it; the player has to choose
  // the map again.
  if (system && !system->GetWindowStack().empty()) {
    m_mapRequested = false;
    m_mapWaitFrames = 0;
    return;
  }
  // The counter is raised before the comparison, so with a MapWaitFrames of 3 the first three
  // calls wait and the fourth opens the map.
  if (++m_mapWaitFrames <= MapWaitFrames) return;
  if (ZGEOM* zoneMap = ZGEOM::GeomOf(m_zoneMapRef); zoneMap && system) system->PushWindow(zoneMap);
  if (ZLWLevelController* controller = LevelController()) {
    controller->GetProfile()->CaptureInventory();
    controller->GetProfile()->SetResumeZone();
  }
  m_mapWaitFrames = 0;
  m_mapRequested = false;
}

void ZBriefing::OfferMapAction() {
  if (auto* hero = dynamic_cast<ZLWHERO*>(GetPlayerObject()))
    hero->OfferContextAction(MapActionKind, MapActionValue, m_mapActionText.c_str());
  // The action is read only while the menu is shown, because OnFrameUpdate calls this method under
  // that condition.
  if (UseFired()) m_mapRequested = true;
}

bool ZBriefing::UseFired() {
  ZInputActions* actions = EngineInputActions();
  ZActionMap* map = actions ? actions->FindActionMap("T1Control") : nullptr;
  ZInputActionBase* use = map ? map->FindAction("TapUse") : nullptr;
  // A non-null action implies that the earlier lookups succeeded, so actions needs no check of its
  // own; a missing link counts as not pressed.
  return use && actions->IsActive(use);
}

// Characters and lines ------------------------------------------------------------------------------------

ZGEOM* ZBriefing::FindCharacter(const char* key) {
  ZLIST* characters = GetCharacters();
  // The key needs at least one character after the six-character prefix; "C03RB_" alone finds
  // nobody. The bounded length looks at no more than seven characters.
  if (!key || strnlen(key, CharacterNameStart + 1) <= CharacterNameStart || !characters) return nullptr;
  const char* from = key + CharacterNameStart;
  // The name ends at the next underscore or at the end of the key: "Kettridge" gives 9. Longer
  // names are cut to MaxCharacterName below to fit the buffer.
  const size_t length = strcspn(from, "_");
  char name[MaxCharacterName + 1];
  std::snprintf(name, sizeof name, "%.*s", int(length < MaxCharacterName ? length : MaxCharacterName), from);
  const int count = characters->GetMemberCount();
  if (!std::strcmp(name, "Female") || !std::strcmp(name, "Male")) {
    // Case matters here: every "Female" name contains "male".
    u32 candidates[MaxCandidates];
    int found = 0;
    // Only the first MaxCandidates matches take part in the draw; later members of the list are
    // not considered.
    for (int i = 0; i < count && found < MaxCandidates; ++i) {
      ZGEOM* character = ZGEOM::GeomOf(characters->GetMember(i));
      if (character && std::strstr(character->GetShownName(), name))
        candidates[found++] = ZGEOM::RefOf(character);
    }
    if (!found) return nullptr;
    // The seed changes once per 1024 units of engine time: 4096 to 5119 all give 4. The remainder
    // below needs found above 0, which the return before this line ensures.
    CSrand(unsigned(SysInterface ? SysInterface->GetEngineTime() / 1024 : 0));
    return ZGEOM::GeomOf(candidates[CRand() % found]);
  }
  // Three characters more than the name: two asterisks and the terminator.
  char pattern[MaxCharacterName + 3];
  std::snprintf(pattern, sizeof pattern, "*%s*", name);
  for (int i = 0; i < count; ++i) {
    ZGEOM* character = ZGEOM::GeomOf(characters->GetMember(i));
    // WildcardCompare gives 0 for a match, hence the negation. The first match in list order wins.
    if (character && !WildcardCompare(character->GetShownName(), pattern)) return character;
  }
  SysCom->SetSource(ZSRC)->Printf("Warning, Briefing character %s was not found in briefing characters list",
                                  pattern);
  return nullptr;
}

// Returns a key that ShowSubtitle looks up under "Names", not the final text. The character must
// not be null; PlayClueLine returns earlier in that case.
const char* ZBriefing::SpeakerOf(ZGEOM* character) {
  if (InHubC08R()) return "LW";
  ZGEOM* group = character->GetParent();
  return group ? group->GetShownName() : "";
}

// Returns the seconds the line takes up, which NextClue uses to time the following one. Without a
// character nothing is played or shown and the result is 0.
float ZBriefing::PlayClueLine(const char* section, const char* key, u32 sample) {
  ZGEOM* character = FindCharacter(key);
  if (!character) return 0.0f;
  // Stays in force when there is no sample or no sound module, so the subtitle still gets a
  // display time.
  float duration = SilentLineSeconds;
  ZSoundDllBase* module = EngineSoundModule();
  if (sample && module) {
    // Kept in a member so that StopAll can fade the line out while it is still playing.
    m_clueSound = character->AddSound3D(nullptr, {0.0f, 0.0f, 0.0f}, sample, SOUNDKIND_QUIET, 0, 0);
    ZSpeechSound::Mark(m_clueSound, ClueGroup, ClueVolume);
    duration = module->GetDuration(sample);
  }
  ZSubtitleRecord line = {duration, LocalizedText(section, key), SpeakerOf(character)};
  ZMsgRecord<const ZSubtitleRecord> record(&line);
  // Sent for silent lines too, with the same record that the subtitle is shown from.
  if (ZGEOM* window = GetWindow()) window->SendMessage(character, m_msgMumbleClue, record.Data());
  ShowSubtitle(&line);
  return duration;
}
