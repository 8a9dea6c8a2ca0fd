// The level controller: every scene of the game (front end, single-player levels, hubs,
// multiplayer maps, demo and test scenes) holds one, attached to a plain geom. It is the level's
// book-keeper: it works out from the scene's name which level runs, owns the player profile for
// the scene (which travels between scenes through the global store), the save device and the
// window coordinator, answers the messages through which every object reads and writes mission
// variables, records the progress of the level's targets, awards charisma for finished work,
// chooses and loads the next scene and drives the demo mode of the front end.
//
// Others reach it by the name "LevelController" in the scene's values (then by message), or
// through the game data's level-controller pointer, which its constructor sets, for the direct
// operations below (Running()); the floors below it see the running level through ZRunningLevel. Message data
// that carries an address arrives in a ZMsgRecord: integer data sent under those names changes nothing.
//
// The class over several files:
//   zlwlevelcontroller.cpp          life cycle, level identity, messages, frame update, saved state
//   zlwlevelcontrollerprogress.cpp  targets, zone completion, next scene, sewer entrances
//   zlwlevelcontrollerdemo.cpp      demo mode and the front end's start
#pragma once

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwsavedevicepc.h"
#include "LWBackground/zrunninglevel.h"
#include "engine/geomsbase/zroutinebase.h"

class CConsoleCommandFloat;
class ZActionMap;
class ZInputActionBase;
class ZGameOSD;
class ZOptionNumber;
struct ZLWOpenSewer;

// What a scene's name says about the level it holds.
struct ZLWLevelIdentity {
  static constexpr int NameSize = 5;
  char levelName[NameSize] = {};
  u8 menuLevel = 0;
  u8 demoEndScreen = 0;
  u8 hub = 0;
  u8 multiplayer = 0;
  u8 remappedC09R = 0;
  // The demo levels the name starts: "DEMO2A", "DEMO7A", "DEMO9A".
  u8 demo2A = 0;
  u8 demo7A = 0;
  u8 demo9A = 0;
};

class ZLWLevelController : public ZRoutineBase, public ZRunningLevel {
 public:
  static constexpr int NextLevelNameSize = 12;
  // The longest scene path the controller requests.
  static constexpr int MaxScenePath = 255;
  static constexpr int CounterCount = 3;
  static constexpr int SubLevelOther = 4;
  static constexpr s32 SavedRecordSize = 1178;
  // The frame an opened sewer entrance's animation jumps to.
  static constexpr s32 OpenSewerFrame = 1000;
  static constexpr const char* PublishedName = LevelObjects::LevelControllerName;

  // The level named by a scene's name with its first two characters skipped. demoMode tells
  // whether the demo levels' values are to be set. The name may be of any length.
  static ZLWLevelIdentity ParseLevelName(const char* sceneName, bool demoMode);
  // The part of a scene's file name its level is read from: what lies below the project's scenes
  // folder, whose own path is the player's (a home or temporary folder named "c0..." would name every
  // level), from the folder's last two characters on, which the parse passes over as it does a drive.
  // A name outside the folder is read whole.
  static const char* LevelPartOf(const char* sceneName, const char* scenesPath);
  // The scene path for a next-level name (at most NextLevelNameSize - 1 characters are read), at
  // most MaxScenePath characters, in out (MaxScenePath + 1 bytes).
  static void BuildScenePath(const char* nextLevel, char* out);
  // The charisma experience and level a zone starts with, by its zone digit.
  static void CharismaStartValues(char zoneDigit, s32* experience, s32* level);
  // The two-digit number at the end of a name, from its last two characters' codes minus '0'; a
  // name shorter than two characters gives -2.
  static s32 SewerNumberOf(const char* name);

  // The level controller of the running scene's game data; null without one.
  static ZLWLevelController* Running();

  ZLWLevelController();
  ~ZLWLevelController() override;

  // Routine events.
  // The controller has no properties: it reads the level's identity instead.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void PostLoad(int pass) override;

  // Level identity: reads the "Demo" option and the running scene's name.
  void ReadLevelName();

  // Mission variables with any value (a message can only set 1).
  s32 GetMissionVar(const char* name) const { return m_profile.GetMissionVar(name); }
  void SetMissionVar(const char* name, s32 value) { m_profile.SetMissionVar(name, value); }

  // Target book-keeping of the running level (zlwlevelcontrollerprogress.cpp). Counter indices
  // 0-2; another index answers 0 and changes nothing.
  s32 NextCounter(int n) override;
  s32 GetTargetCounter(int n) const;
  void SetTargetFlag(int kind, int bit, u8 on) override;
  bool GetTargetFlag(int kind, int bit) const override;
  int CountTargetFlags(int kind) const;
  bool GetTargetValue(int kind) const;
  // 0-3 for the level's sub-level letter 'A'-'D', else 4.
  int GetSubLevelIndex() const;

  // Progress and transitions.
  void OnZoneCompleted();
  bool IsLevelCompleted() const;
  void SetStartZone(const char* levelName);
  // A name longer than NextLevelNameSize - 1 characters is refused with an error; the old name
  // stays.
  void SetNextLevel(const char* name);
  void StartNextLevel();
  void QuitLevel() override;
  ZGEOM* GetSewerController() override;

  // Demo mode and the front end (zlwlevelcontrollerdemo.cpp).
  void StartMenu();
  // After a game started over because a saved game could not be loaded, the menu opens the load
  // error window (when the scene has one), which leads on to the game menu; false otherwise.
  bool OpenLoadError();
  void ToggleDemo();
  // Switches every cheat off.
  void ResetPlayState();

  CPlayerProfile* GetProfile() override { return &m_profile; }
  ZLWSaveDevicePC* GetSaveDevice() { return &m_saveDevice; }
  CWindowCoordinator* GetWindowCoordinator() { return &m_windowCoordinator; }
  const char* GetLevelName() const override { return m_levelName; }
  const char* GetNextLevelName() const { return m_nextLevelName; }
  const ZLWLevelIdentity& GetIdentity() const { return m_identity; }
  bool IsMenuLevel() const { return m_identity.menuLevel != 0; }
  bool IsHub() const { return m_identity.hub != 0; }
  bool IsMultiplayer() const override { return m_identity.multiplayer != 0; }
  bool IsDemoMode() const { return m_demoMode != 0; }
  bool IsDemoEndScreen() const { return m_identity.demoEndScreen != 0; }
  s32 GetDemoNumber() const override { return m_demoNumber; }
  s32 GetSewerEntranceState() const { return m_sewerEntranceState; }
  bool WasProfileFetched() const { return m_profileFetched != 0; }
  // Set while the multiplayer statistics are shown: window headers name the local player.
  bool IsMultiplayerStatisticsShown() const { return m_multiplayerStatistics != 0; }
  void SetMultiplayerStatisticsShown(bool on) { m_multiplayerStatistics = on ? 1 : 0; }
  // Set once the sub-zone completed screen has been shown in this level. Not saved.
  bool IsSubzoneCompletedShown() const { return m_subzoneCompletedShown != 0; }
  void NoteSubzoneCompletedShown() { m_subzoneCompletedShown = 1; }
  // Set by the statistics window while it sets itself up, cleared when it opens.
  bool IsMultiplayerHeader() const { return m_multiplayerHeader != 0; }
  void SetMultiplayerHeader(bool on) { m_multiplayerHeader = on ? 1 : 0; }
  // The local player (1-4) the level's windows speak for.
  s32 GetLocalPlayer() const { return m_localPlayer; }
  void SetLocalPlayer(s32 player) { m_localPlayer = player; }
  // The sub-zone value: -3 while an area's last sub-zone runs; 0 until set. Not saved.
  s32 GetSubZoneValue() const { return m_subZoneValue; }
  void SetSubZoneValue(s32 value) { m_subZoneValue = value; }
  float GetShowSquads() const { return m_showSquads; }
  float GetDumpAI() const { return m_dumpAI; }

 private:
  // Life-cycle steps.
  void RegisterConsoleCommands();
  void UnregisterConsoleCommands();
  void PrepareSaveDevice();
  void PublishSelf();
  void SetViewValue();
  void FetchProfile();
  void OpenTestMenu();
  void PassDemoNumber();
  void EnableCheatButtons();
  void OpenC08EGate();
  void StartDemoLevels();
  void HandOverCharisma(ZGameOSD* hud);
  void AwardPendingLevelBits(ZGameOSD* hud);
  void SetZoneEffectFlag();
  void FirstUpdate();
  void FirstUpdateOfLevel();
  void UpdateSquadDisplay();
  void UpdateAIDump();

  // Messages.
  void AnswerMissionVar(uword data);
  void SetMissionVarByMessage(uword data);
  void SaveHeroPosMat(u32 entranceRef);

  // Sewer entrances.
  void OpenNearestSewer(const ZVec3& heroPosition);
  void OpenNumberedSewer(s32 number);
  void OpenSewer(ZLWOpenSewer* record);

  static void ActivateNamed(const char* name, bool on);
  // Whether the engine option is present with a value other than 0 (or with none).
  static bool OptionSet(const ZOptionNumber& option);
  void ReleaseDemoActionMap();
  // "SetWindowStatus", then "Msg_OpenWindow", each with the status 5.
  void OpenWindow(const char* name);
  u16 Message(const char* name) const;

  char m_levelName[ZLWLevelIdentity::NameSize] = {};
  const char* m_currentArea = nullptr;
  char m_nextLevelName[NextLevelNameSize] = {};
  CPlayerProfile m_profile;
  u8 m_firstUpdatePending = 1;
  u8 m_profileFetched = 0;
  u8 m_demoMode = 0;
  ZLWLevelIdentity m_identity;
  s32 m_demoNumber = 0;
  u8 m_multiplayerStatistics = 0;
  u8 m_subzoneCompletedShown = 0;
  u8 m_multiplayerHeader = 0;
  s32 m_localPlayer = 1;
  s32 m_subZoneValue = 0;
  s32 m_sewerEntranceState = ZSewerControl::StateNoEntrance;
  u32 m_currentSewerEntrance = 0;
  float m_showSquads = 0.0f;
  float m_dumpAI = -1.0f;
  CConsoleCommandFloat* m_showSquadsCommand = nullptr;
  CConsoleCommandFloat* m_dumpAICommand = nullptr;
  ZLWSaveDevicePC m_saveDevice;
  CWindowCoordinator m_windowCoordinator;
  ZInputActionBase* m_demoAction = nullptr;
  ZActionMap* m_demoActionMap = nullptr;
};
