// The level controller's life cycle, level identity, messages, frame update and saved state.
#include "LWBackground/zlwlevelcontroller.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwsquad.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zstring.h"

// The level data names the class by its owner and short name.
using ZGEOM_ZLWLevelController = ZLWLevelController;
ZROUT_CLASSINFO(ZGEOM_ZLWLevelController, "ZLWLevelController", "ZGEOM", 1,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_MESSAGE | EVENT_RUNWHILEPAUSED);

namespace {

// These names are part of the game's interface: the first two are typed at the console, and the
// third has to match the name of a list directly under the scene's root group.
constexpr const char* ShowSquadsName = "Show_Squads";
constexpr const char* DumpAIName = "DumpAI";
constexpr const char* TrackLinkObjectsName = "TrackLinkObjects";
// DumpAI names a character by its place in the list of tracked characters; -1 names none.
constexpr ZSettingRange CharacterIndexRange{-1.0, 1000000.0};

// Options of the game's tests and demos. The cheat and gate switches count as set when given
// without a value.
const ZOptionNumber DemoOption("Demo", AnyNumberRange);
const ZOptionNumber C08EGateOption("C08E_Gate", AnyNumberRange);
// The hint a player gets at the start of the zone-2 hub.
constexpr s32 HubTwoHint = 37;
// Hubs give the hero this mass, so that it can push movable objects.
constexpr float HubHeroMass = 0.01f;

// WildcardCompare answers 0 for a match, as strcmp does, so the result is turned round here.
bool Matches(const char* text, const char* pattern) { return WildcardCompare(text, pattern) == 0; }

// The name is cut to fit: levelName has five bytes, so at most four characters and the terminator
// are kept.
void SetName(ZLWLevelIdentity* id, const char* name) {
  std::snprintf(id->levelName, sizeof id->levelName, "%s", name);
}

// The "C0" level code at the first place it starts; false when there is none.
bool FindLevelCode(const char* s, ZLWLevelIdentity* id) {
  // The bound i + 4 <= length keeps s[i + 3] inside the text, and a text shorter than four
  // characters never enters the loop. Only the 'C' and the '0' are checked; the next two
  // characters are taken whatever they are, the last in upper case. "x\c08e_main" therefore gives
  // "C08E". The first hit wins, so a "C0" in a folder name comes before one in the file name.
  const size_t length = std::strlen(s);
  for (size_t i = 0; i + 4 <= length; i++) {
    if ((s[i] == 'C' || s[i] == 'c') && s[i + 1] == '0') {
      const char letter = char(std::toupper(static_cast<unsigned char>(s[i + 3])));
      id->levelName[0] = 'C';
      id->levelName[1] = '0';
      id->levelName[2] = s[i + 2];
      id->levelName[3] = letter;
      id->levelName[4] = 0;
      return true;
    }
  }
  return false;
}

// Whether the path starts with the folder's path, in any case and with either separator (a name
// given on the command line keeps its slashes).
bool StartsWithFolder(const char* path, const char* folder, size_t length) {
  // Both characters are brought to one separator and one case before they are compared, so
  // "Scenes/" equals "scenes\".
  auto same = [](char a, char b) {
    if (a == '/') a = '\\';
    if (b == '/') b = '\\';
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  // A path that ends before the folder's text does is no match; testing for its terminator first
  // also stops the loop from reading beyond it.
  for (size_t i = 0; i < length; i++)
    if (!path[i] || !same(path[i], folder[i])) return false;
  return true;
}

}  // namespace

// Level identity -----------------------------------------------------------------------------------

ZLWLevelIdentity ZLWLevelController::ParseLevelName(const char* sceneName, bool demoMode) {
  // The order of the tests decides the result. The playground, startup and end-screen names return
  // before a level code is looked for, and a code found in the path wins over the multiplayer
  // pattern. A name that fits nothing leaves as "NA" with its flags clear.
  ZLWLevelIdentity id;
  if (!sceneName) sceneName = "";
  // The first two characters are never searched (they are the scene folder's drive or prefix).
  const char* s = sceneName[0] && sceneName[1] ? sceneName + 2 : "";
  if (Matches(s, "*_Test\\HeroPlayground*")) {
    SetName(&id, "C00A");
    return id;
  }
  if (Matches(s, "*LW-Startup*")) {
    SetName(&id, "MENU");
    id.menuLevel = 1;
    return id;
  }
  // This sets only the flag and goes on, because such a name still needs its level code, or "NA",
  // from the tests below.
  if (Matches(s, "*LW-DEMO*")) id.demo2A = 1;
  if (Matches(s, "*DemoEndScreen*")) {
    SetName(&id, "MENU");
    id.menuLevel = 1;
    id.demoEndScreen = 1;
    return id;
  }
  if (FindLevelCode(s, &id)) {
    // An 'R' in the fourth place marks a hub.
    if (id.levelName[3] == 'R') {
      id.hub = 1;
      // The last hub runs as the one before it.
      if (id.levelName[2] == '9') {
        // "C09R" leaves here as "C08R", so everything that later compares the level name or reads
        // its zone digit treats it as zone 8; remappedC09R is the one trace of the difference.
        id.levelName[2] = '8';
        id.remappedC09R = 1;
      }
    }
    if (demoMode && std::strcmp(id.levelName, "C07A") == 0) id.demo7A = 1;
    if (demoMode && std::strcmp(id.levelName, "C09A") == 0) id.demo9A = 1;
    return id;
  }
  // No level code was found. For a multiplayer map this name is replaced below, and any map that
  // is neither KOTH_02 nor KOTH_03 becomes "KH04".
  SetName(&id, "NA");
  if (Matches(s, "*LW_MP*")) {
    id.multiplayer = 1;
    SetName(&id, Matches(s, "*KOTH_02*") ? "KH02" : Matches(s, "*KOTH_03*") ? "KH03" : "KH04");
  }
  return id;
}

// The result starts two characters before the folder's end because ParseLevelName skips two. With
// the folder "X:\S\" (5 characters) and the scene "X:\S\C01A", the pointer moves by 3 to "S\C01A",
// and the parse then sees "C01A". A folder shorter than two characters would put the pointer
// before the start of the name, so it is not used.
const char* ZLWLevelController::LevelPartOf(const char* sceneName, const char* scenesPath) {
  if (!sceneName) return "";
  const size_t folder = scenesPath ? std::strlen(scenesPath) : 0;
  if (folder < 2 || !StartsWithFolder(sceneName, scenesPath, folder)) return sceneName;
  return sceneName + folder - 2;
}

// Fills m_identity and m_levelName, on which the menu, hub and multiplayer tests of the other
// methods rest. It runs when the properties are read and again in PostLoad.
void ZLWLevelController::ReadLevelName() {
  // Cleared first, so that a mode left by an earlier multiplayer scene does not stay on; it is set
  // again below only if this scene's name asks for it.
  if (SysInterface) SysInterface->MultiplayerMode = 0;
  // Without the option both members keep their values. This has to come before the parse, which
  // needs the demo mode to set demo7A and demo9A.
  if (DemoOption.Read(&m_demoNumber)) m_demoMode = m_demoNumber != 0 ? 1 : 0;
  ZEngineDataBase* database = EngineDataBase();
  // The local copy keeps the text behind c_str() alive while the scene name is parsed.
  const zstring scenes = SysInterface ? SysInterface->GetScenesPath() : zstring();
  m_identity =
      ParseLevelName(LevelPartOf(database ? database->GetSceneName() : "", scenes.c_str()), m_demoMode != 0);
  std::memcpy(m_levelName, m_identity.levelName, sizeof m_levelName);
  if (m_identity.multiplayer && SysInterface) SysInterface->MultiplayerMode = 1;
  // These values are only put as 1 here; a scene that is no such demo level leaves them as they
  // are.
  if (m_identity.demo2A) CProfileStore::PutLong("DEMO2A", 1);
  if (m_identity.demo7A) CProfileStore::PutLong("DEMO7A", 1);
  if (m_identity.demo9A) CProfileStore::PutLong("DEMO9A", 1);
}

// "C08C" gives 2. A hub such as "C02R" gives SubLevelOther, and so do "MENU", "KH02" and "NA",
// whose fourth characters are 'U', '2' and 0.
int ZLWLevelController::GetSubLevelIndex() const {
  const char letter = m_levelName[3];
  return letter >= 'A' && letter <= 'D' ? letter - 'A' : SubLevelOther;
}

// Construction -------------------------------------------------------------------------------------

ZLWLevelController* ZLWLevelController::Running() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->levelController : nullptr;
}

ZRunningLevel* ZRunningLevel::Get() { return ZLWLevelController::Running(); }

ZLWLevelController::ZLWLevelController() {
  RegisterConsoleCommands();
  // The controller built last is the one Running() returns.
  if (ZLWGameData* data = ZLWGameData::Get()) data->levelController = this;
}

// The pointer in the game data is cleared only while it still names this object; a controller
// built later may have taken it over, and must stay reachable.
ZLWLevelController::~ZLWLevelController() {
  UnregisterConsoleCommands();
  ReleaseDemoActionMap();
  if (ZLWGameData* data = ZLWGameData::Get(); data && data->levelController == this)
    data->levelController = nullptr;
}

// The commands are given the addresses of m_showSquads and m_dumpAI, so they must not outlive the
// controller; the destructor takes them back first. They are created even without a system
// interface and are then simply not registered.
void ZLWLevelController::RegisterConsoleCommands() {
  m_showSquadsCommand = new CConsoleCommandFloat(ShowSquadsName, "When set squads of enemies are shown.",
                                                 &m_showSquads, AnyNumberRange);
  m_dumpAICommand =
      new CConsoleCommandFloat(DumpAIName, "Dumps ai for actor.", &m_dumpAI, CharacterIndexRange);
  if (SysInterface) {
    SysInterface->RegisterConsoleCommand(m_showSquadsCommand);
    SysInterface->RegisterConsoleCommand(m_dumpAICommand);
  }
}

void ZLWLevelController::UnregisterConsoleCommands() {
  // The loop runs over the addresses of the two members so that it can null the members
  // themselves. Each command is unregistered before it is deleted, or the system would be left
  // holding a dead pointer.
  for (CConsoleCommandFloat** command : {&m_showSquadsCommand, &m_dumpAICommand}) {
    if (SysInterface) SysInterface->UnregisterConsoleCommand(*command);
    delete *command;
    *command = nullptr;
  }
}

// First initialisation -----------------------------------------------------------------------------

void ZLWLevelController::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner, (void)reader;
  // OnInit and OnStart branch on the identity read here, so it must be in place before either of
  // them runs.
  ReadLevelName();
}

void ZLWLevelController::OnInit() {
  // A switch given among the options is read, and a wrong one said, as the level starts.
  CProfileStore::IsAutoSaveDisabled();
  PrepareSaveDevice();
  PublishSelf();
  SetViewValue();
  // Menu and multiplayer scenes stop after this point: no profile is fetched for them, no zone is
  // entered, and m_currentArea stays null.
  const bool gameLevel = !IsMenuLevel() && !IsMultiplayer();
  if (SysInterface) SysInterface->SetGameLevel(gameLevel);
  if (!gameLevel) return;
  FetchProfile();
  // The live text of the stats: entering the zone below may change it.
  m_currentArea = m_profile.GetStats()->GetCurrentArea();
  m_profile.EnterZone(m_levelName);
  if (!m_profileFetched) m_profile.GetStats()->Update();
  // The profile is stored after the zone has been entered, so that the store holds it with this
  // zone's changes.
  m_profile.Store(true);
}

// The device works on the controller's own profile through its address. PostLoad repeats the first
// two steps after a saved game is loaded.
void ZLWLevelController::PrepareSaveDevice() {
  m_saveDevice.InitPaths();
  m_saveDevice.SetProfile(&m_profile);
  if (IsMenuLevel()) m_saveDevice.PrepareFrontEnd();
}

// What is published is the GeomRef of the geom the controller is attached to, not a pointer to the
// controller; others resolve it and then send messages.
void ZLWLevelController::PublishSelf() {
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(ZGEOM::RefOf(GetAttachedGeom())),
                                          COMTYPE_GEOMREF);
}

void ZLWLevelController::SetViewValue() {
  if (ZRenderDraw* window = FirstRenderWindow()) window->SetRedrawFlag(1);
}

void ZLWLevelController::FetchProfile() {
  m_profileFetched = m_profile.Fetch(false) ? 1 : 0;
  // With no profile to fetch, the options and the charisma start values are left out and nothing
  // is stored here; OnInit updates the stats instead.
  if (!m_profileFetched) return;
  m_profile.GetMissions()->ReadLevelVarsFromOptions();
  CPlayerStats* stats = m_profile.GetStats();
  stats->ReadRecruitsOption();
  s32 experience = 0, level = 0;
  // The charisma the fetched profile brought along is replaced by the fixed values of the zone, so
  // what was earned beyond them does not carry over.
  CharismaStartValues(m_levelName[2], &experience, &level);
  stats->SetCharismaExperience(experience);
  stats->SetCharismaLevel(level);
  // A flag, as the menus' auto-save switch keeps it.
  CProfileStore::PutFlag("AutoSaveDisabled", true);
  CProfileStore::PutLong(CPlayerProfile::InMemoryKey, 1);
  m_profile.Store(false);
}

// A digit outside the table gives 0 and 0. '2' gives experience 25 at level 1. The hub "C09R"
// arrives as "C08R" and so takes the row of '8': experience 0 at level 12.
void ZLWLevelController::CharismaStartValues(char zoneDigit, s32* experience, s32* level) {
  struct Start {
    char digit;
    s32 experience;
    s32 level;
  };
  static constexpr Start Table[] = {{'1', 75, 0}, {'2', 25, 1}, {'3', 0, 3},  {'4', 0, 4}, {'5', 0, 6},
                                    {'6', 0, 7},  {'7', 0, 7},  {'8', 0, 12}, {'9', 0, 8}};
  *experience = 0;
  *level = 0;
  for (const Start& start : Table) {
    if (start.digit != zoneDigit) continue;
    *experience = start.experience;
    *level = start.level;
  }
}

// Second initialisation ----------------------------------------------------------------------------

void ZLWLevelController::OnStart() {
  if (IsMenuLevel()) OpenTestMenu();
  PassDemoNumber();
  EnableCheatButtons();
  OpenC08EGate();
  // The front end ends here, since the steps below work on a running level's stats and HUD.
  if (IsMenuLevel()) {
    ResetPlayState();
    return;
  }
  StartDemoLevels();
  if (!IsMultiplayer()) {
    ZLWGameData* data = ZLWGameData::Get();
    ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr;
    // The HUD must have the stats' charisma before the awards are added to it; in the other order
    // the hand-over would overwrite them.
    HandOverCharisma(hud);
    AwardPendingLevelBits(hud);
    GetSewerController();
    CPlayerStats* stats = m_profile.GetStats();
    // Both carriers are emptied once they have been credited, so that the next level start does
    // not award the same work again.
    stats->SetAllPrisonersFreed(false);
    stats->SetLevelBits(0);
  }
  SetZoneEffectFlag();
}

// The false makes ActivateNamed deactivate the object, here as for the "Demo7AButton" below.
void ZLWLevelController::OpenTestMenu() { ActivateNamed("TestMenu", false); }

void ZLWLevelController::PassDemoNumber() {
  if (ZLWGameData* data = ZLWGameData::Get()) data->DemoNumber = m_demoNumber;
  if (IsMenuLevel() && m_demoNumber == 3) ActivateNamed("Demo7AButton", false);
}

void ZLWLevelController::EnableCheatButtons() {
  if (SysInterface && SysInterface->GetSettings().cheats) ActivateNamed("ResurrectButton", true);
}

void ZLWLevelController::OpenC08EGate() {
  if (std::strcmp(m_levelName, "C08E") != 0) return;
  // The gate is activated when all four zones have a value other than 0. If one is missing, the
  // C08E_Gate option alone is enough.
  bool done = true;
  for (const char* zone : {"C08A_Completed", "C08B_Completed", "C08C_Completed", "C08D_Completed"})
    done = done && GetMissionVar(zone) != 0;
  if (!done && !OptionSet(C08EGateOption)) return;
  if (ZGEOM* gate = ZLWGameData::FindNamed("8E_GATE"))
    GetAttachedGeom()->SendMessage(gate, Message("Activate"), 0);
}

void ZLWLevelController::HandOverCharisma(ZGameOSD* hud) {
  if (!hud) return;
  const CPlayerStats* stats = m_profile.GetStats();
  hud->SetCharismaExperience(stats->GetCharismaExperience());
  hud->SetCharismaLevel(stats->GetCharismaLevel());
}

// The previous level's finished targets, carried in the stats' level bits and all-prisoners byte,
// are credited as the next level starts.
void ZLWLevelController::AwardPendingLevelBits(ZGameOSD* hud) {
  // m_currentArea is null where OnInit fetched no profile, and "NA" names no area; neither has
  // anything to credit.
  if (!m_currentArea || std::strcmp(m_currentArea, "NA") == 0) return;
  CPlayerStats* stats = m_profile.GetStats();
  const ZVec3 nowhere{};
  // Each set level bit earns one award of kind 0, and freeing all prisoners one of kind 1. Without
  // a HUD the awards are dropped, but the mission variable is still set and the bits are still
  // merged.
  if (hud)
    for (int i = stats->CountLevelBits(); i > 0; i--) hud->CharismaAddExperience(0, nowhere, 0, -1);
  if (stats->GetAllPrisonersFreed()) {
    if (hud) hud->CharismaAddExperience(1, nowhere, 0, -1);
    char name[32];
    // The area is held without its "C0": "2B" gives "C02B_PrisonersFreed". The precision .2 takes
    // at most two characters.
    std::snprintf(name, sizeof name, "C0%.2s_PrisonersFreed", m_currentArea);
    SetMissionVar(name, 1);
  }
  // The second character is read only if the first is not the terminator, so an empty area is not
  // read past its end. "2B" gives index 1.
  const char letter = m_currentArea[0] ? m_currentArea[1] : 0;
  stats->MergeLevelBits(letter >= 'A' && letter <= 'D' ? letter - 'A' : SubLevelOther);
}

// Applies to the levels of zones 4 to 6 but not to their hubs: "C05A" sets the flag, "C05R" does
// not. The flag is only set here, never cleared.
void ZLWLevelController::SetZoneEffectFlag() {
  const char digit = m_levelName[2];
  if (IsHub() || (digit != '4' && digit != '5' && digit != '6')) return;
  if (ZLWGameData* data = ZLWGameData::Get()) data->ZoneEffectFlag = 1;
}

// Frame update -------------------------------------------------------------------------------------

void ZLWLevelController::OnFrameUpdate() {
  // The flag is part of the saved state, so a game saved after the first frame does not run these
  // steps again when it is loaded.
  if (m_firstUpdatePending) FirstUpdate();
  if (IsMenuLevel() && m_demoActionMap) {
    ZInputActions* actions = EngineInputActions();
    if (actions && m_demoAction && actions->IsActive(m_demoAction)) ToggleDemo();
  }
  UpdateSquadDisplay();
  UpdateAIDump();
}

void ZLWLevelController::FirstUpdate() {
  if (IsMenuLevel())
    StartMenu();
  else if (!IsMultiplayer())
    FirstUpdateOfLevel();
  m_firstUpdatePending = 0;
}

void ZLWLevelController::FirstUpdateOfLevel() {
  m_profile.SetupDemoInventory();
  ZLWGameData* data = ZLWGameData::Get();
  ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr;
  if (!IsHub()) {
    ZOnScreenDisplay* display = hud ? hud->GetDisplay() : nullptr;
    // The record is that of this level's sub-level, with index 4 for any letter outside 'A' to
    // 'D'. The display is left alone if either it or the record is missing.
    const s32* record = m_profile.GetStats()->GetAreaRecord(GetSubLevelIndex());
    if (display && record) {
      u32 stats[ZOnScreenDisplay::StatCount];
      for (int i = 0; i < ZOnScreenDisplay::StatCount; i++) stats[i] = u32(record[i]);
      display->SetStats(stats);
    }
  } else if (auto* hero = dynamic_cast<ZPlayer*>(VanguardGround())) {
    // The cast also fails on a null pointer, so without a player character the mass is simply not
    // set.
    hero->SetMass(HubHeroMass);
  }
  if (hud && std::strcmp(m_levelName, "C02R") == 0) hud->ShowHint(HubTwoHint, 0);
}

// A value of 0 draws once more (to switch the drawing off) and then stops.
void ZLWLevelController::UpdateSquadDisplay() {
  // A negative value means off. The member starts at 0, so the first frame makes one such last
  // draw before it goes to -1.
  if (m_showSquads < 0.0f) return;
  if (ZLWGameData* data = ZLWGameData::Get())
    for (ZLWSquadRecord& squad : data->squads) ZLWSquad(squad).DebugDraw(m_showSquads);
  if (m_showSquads == 0.0f) m_showSquads = -1.0f;
}

void ZLWLevelController::UpdateAIDump() {
  if (m_dumpAI < 0.0f) return;
  // The fraction is cut off, so 3.7 asks for member 3. The test above has already ruled out
  // negative values, which leaves only the upper end to check against the list.
  const int n = int(m_dumpAI);
  // Reset before the dump, so that one command gives one dump and not one each frame.
  m_dumpAI = -1.0f;
  ZEngineDataBase* database = EngineDataBase();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  auto* list = root ? dynamic_cast<ZLIST*>(root->FindChild(TrackLinkObjectsName)) : nullptr;
  ZGEOM* entry = list && n < list->GetMemberCount() ? ZGEOM::GeomOf(list->GetMember(n)) : nullptr;
  // A missing list, a number past its end and a member that is no actor all end as a null actor
  // and give the same warning.
  if (auto* actor = dynamic_cast<ZActor*>(entry))
    actor->DumpAI();
  else
    SysCom->SetSource(ZSRC)->Printf("WARNING: Cannot dump AI for non-actors");
}

// Messages -----------------------------------------------------------------------------------------

u16 ZLWLevelController::Message(const char* name) const {
  // Gives 0 without an engine database, which OnMessage relies on being no real message.
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->RegisterMessageName(name, 0, ZSRC) : 0;
}

int ZLWLevelController::OnMessage(u16 message, uword data) {
  // Without a database every name below would also be 0, and a message of 0 would be taken for the
  // first of them.
  if (message == 0) return 0;
  if (message == Message("Msg_GetPtrToPlayerProfile")) {
    // Replies go back through the address in the sender's record; data that is no such record
    // gives null and is ignored. The return value is 0 in every case, so it does not tell the
    // sender whether an answer was written.
    if (CPlayerProfile** slot = ZMsgRecord<CPlayerProfile*>::From(data)) *slot = &m_profile;
  } else if (message == Message("GETMISSIONVAR")) {
    AnswerMissionVar(data);
  } else if (message == Message("SETMISSIONVAR")) {
    SetMissionVarByMessage(data);
  } else if (message == Message("Msg_GetDifficultyLevel")) {
    if (s32* slot = ZMsgRecord<s32>::From(data)) *slot = m_profile.GetStats()->GetDifficulty();
  } else if (message == Message("Msg_GetPtrToWindowCoordinator")) {
    if (CWindowCoordinator** slot = ZMsgRecord<CWindowCoordinator*>::From(data)) *slot = &m_windowCoordinator;
  } else if (message == Message("Msg_SaveHeroPosMat")) {
    // Here the data is itself a GeomRef, not the address of a record.
    SaveHeroPosMat(u32(data));
  }
  return 0;
}

void ZLWLevelController::AnswerMissionVar(uword data) {
  MissionVarRequest* request = ZMsgRecord<MissionVarRequest>::From(data);
  if (request && request->name) request->value = GetMissionVar(request->name);
}

void ZLWLevelController::SetMissionVarByMessage(uword data) {
  if (const char* name = ZMsgRecord<const char>::From(data)) SetMissionVar(name, 1);
}

// Named objects ------------------------------------------------------------------------------------

void ZLWLevelController::ActivateNamed(const char* name, bool on) {
  ZGEOM* geom = ZLWGameData::FindNamed(name);
  // A scene need not hold the named object, so a missing one is passed over in silence.
  if (!geom) return;
  if (on)
    geom->Activate();
  else
    geom->Deactivate();
}

bool ZLWLevelController::OptionSet(const ZOptionNumber& option) {
  bool on = false;
  option.ReadPresenceSwitch(&on);
  return on;
}

void ZLWLevelController::OpenWindow(const char* name) {
  ZGEOM* window = ZLWGameData::FindNamed(name);
  if (!window) return;
  s32 status = 5;
  // Both messages carry the address of the local status, so the record has to stay in scope until
  // the second one has been sent.
  ZMsgRecord<s32> record(&status);
  GetAttachedGeom()->SendMessage(window, Message("SetWindowStatus"), record.Data());
  GetAttachedGeom()->SendMessage(window, Message("Msg_OpenWindow"), record.Data());
}

// Saved state --------------------------------------------------------------------------------------

bool ZLWLevelController::SaveState(ZSaveGame* writer) {
  // LoadState reads these fields in exactly this order and size, the objective counters as 1, 0,
  // 2. A change on one side needs the same change on the other.
  ZRoutineBase::SaveState(writer);
  CPlayerStats* stats = m_profile.GetStats();
  writer->WriteBytes(m_levelName, sizeof m_levelName);
  writer->Write(m_firstUpdatePending);
  writer->Write(ZGEOM::GeomOf(m_currentSewerEntrance));
  writer->Write(stats->GetObjectiveCount(1))
      ->Write(stats->GetObjectiveCount(0))
      ->Write(stats->GetObjectiveCount(2));
  u8 record[CPlayerProfile::RecordSize];
  m_profile.SaveProfileToBuffer(record, false);
  writer->WriteBytes(record, sizeof record);
  // Zeroed first because the whole buffer is written, including the bytes behind the name.
  char fileName[CPlayerProfile::FileNameSize] = {};
  std::snprintf(fileName, sizeof fileName, "%s", m_profile.GetFileName());
  writer->WriteBytes(fileName, sizeof fileName);
  writer->Write(m_profile.GetSaveSlot());
  return true;
}

bool ZLWLevelController::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->ReadBytes(m_levelName, sizeof m_levelName);
  // The terminator is forced, since the bytes come from the file and the name is used as a C
  // string; the same is done for the file name below.
  m_levelName[sizeof m_levelName - 1] = 0;
  reader->Read(&m_firstUpdatePending);
  s32 entrance = 0;
  reader->Read(&entrance);
  // A reference that no longer resolves to a geom becomes 0, no entrance.
  m_currentSewerEntrance = ZGEOM::GeomOf(u32(entrance)) ? u32(entrance) : 0;
  s32 counters[CounterCount] = {};
  reader->Read(&counters[1]);
  reader->Read(&counters[0]);
  reader->Read(&counters[2]);
  u8 record[CPlayerProfile::RecordSize];
  reader->ReadBytes(record, sizeof record);
  char fileName[CPlayerProfile::FileNameSize];
  reader->ReadBytes(fileName, sizeof fileName);
  fileName[sizeof fileName - 1] = 0;
  s32 slot = 0;
  reader->Read(&slot);
  // The profile's values are held in locals until here, so a failed read leaves the profile as it
  // was.
  if (reader->HasFailed()) return false;
  m_profile.TakeRecord(record);
  // The counters after the record: loading the record starts the objectives over.
  for (int i = 0; i < CounterCount; i++) m_profile.GetStats()->SetObjectiveCount(i, counters[i]);
  // An empty saved name keeps the file name the profile already has.
  if (fileName[0]) m_profile.SetFileName(fileName);
  m_profile.SetSaveSlot(slot);
  return true;
}

// After a saved game is back: what the level start set up that the saved state does not hold.
void ZLWLevelController::PostLoad(int pass) {
  // The work is done once, on the first pass.
  if (pass != 0) return;
  // The identity is not among the fields SaveState writes, so it is worked out again from the
  // scene's name. This comes first because ResumeInZone and SetZoneEffectFlag below use the level
  // name.
  ReadLevelName();
  // The saved record holds the zone as the level's start entered it; entering it again would take
  // the load for a second visit.
  m_profile.ResumeInZone(m_levelName);
  SetViewValue();
  m_saveDevice.InitPaths();
  m_saveDevice.SetProfile(&m_profile);
  CProfileStore::PutLong("SaveGameOnThisLevel", 1);
  m_profile.FetchSerialNumber();
  SetZoneEffectFlag();
}
