// The routine that runs a split-screen multiplayer match of up to four local players. It declares the
// match settings in the global values (their defaults only while "Multiplayer" is not yet set), splits
// the render window into one view per player by the players' slots, gives the spare quarter of a
// three-player match a roving overview camera, keeps a record per team (ids 3-6) and per player
// (1-4), keeps for each team the bunkers it owns, runs the team and match timers and the points or
// kills limit, plays the match's announcements on player 0's HUD and opens the statistics window
// once when asked. The level script attached to the controller's geom decides the scoring: the
// controller tells it "MSG_MP_TIMEREND" and "MSG_MP_POINTKILLEND", each at most once a match.
//
// Published: its memory handle under "GameController_Rout" in the scene's values, and itself in the
// game data's multiplayer-controller slot. A saved game keeps the match as it stood: its rules, clocks,
// records, the bunkers each team holds, what was said and sent, and whether the statistics were
// asked for and shown. Main thread only.
#pragma once

#include <memory>

#include "LWBackground/zmatchclock.h"
#include "engine/geomsbase/zroutinebase.h"

class REFTAB;
class ZCAMERA;
class ZCAMERA_MainCameraControl;
class ZGEOM;
class ZLIST;
class ZLWHERO;
class ZRenderDraw;
struct MPObjectTeam;

struct MPTeamRecord {
  u8 bControlsMap = 0;   // holds the map (raised the flag); one team at a time
  u8 bReachedLimit = 0;  // set by the limit checks, never cleared by the controller
  s32 iPoints = 0;
  s32 iKills = 0;
  s32 iTally = 0;
  float fTimeLeft = 0.0f;
};

struct MPPlayerRecord {
  s32 iScore = 0;
  s32 iTally1 = 0;
  s32 iTally2 = 0;
  s32 iTally3 = 0;
};

class MP_GameController : public ZRoutineBase, public ZMatchClock {
 public:
  static constexpr int Teams = 4;
  static constexpr s32 FirstTeam = 3;
  static constexpr int Players = 4;
  static constexpr float DefaultSwitchTime = 10.0f;
  static constexpr float OverviewFovDegrees = 50.0f;
  static constexpr u32 DisplayCountersOff = 0x10000000;
  static constexpr u32 EndScreenGroupFlag = 0x400;

  // Announcer sounds of the HUD's table.
  enum Announcement : s32 {
    AnnounceStartup = 7,
    Announce1Min = 8,
    Announce30Sec = 9,
    AnnounceCountdown = 10,
    AnnounceBunkerTakeover = 11,
    AnnounceFlagWestland = 13,
    AnnounceFlagEastland = 14,
  };

  // Takes the game data's controller slot, declares the match defaults while "Multiplayer" is unset
  // or false, sets the multiplayer mode, registers the messages and publishes the handle.
  MP_GameController();
  ~MP_GameController() override;

  // The overview camera's switch time, the position list and the spare reference.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Clears the match: rules, records and sent flags; resolves the two references.
  void OnInit() override;
  // Splits the screen (see SplitScreen) and plays the start call.
  void OnStart() override;
  // A restore starts no routine, and the views went with the scene it replaced: the restored match
  // splits the screen again, without the start call.
  void PostLoad(int pass) override;
  void CopyFrom(ZEventBase* other) override;
  // Overview camera, team timers, match timer, limits and the statistics, in that order.
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  // The match after the routine's own record, headed by SavedMatchTag; a record saved without it
  // leaves the match as the load made it.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  static constexpr u32 SavedMatchTag = 0x4347504D;  // "MPGC"

  // Moves the overview camera to pair k of the list (place 2k, target 2k + 1); nothing without the
  // overview camera, the list, or either entry resolving.
  void ShowOverviewPosition(ZLIST* list, s32 k);

  // Lookups; each answers null outside its range (players 1-4, team ids 3-6).
  MPPlayerRecord* GetPlayerRecord(s32 player);
  // The record of a ZLWHERO of player 1-4 (its first field is the score).
  MPPlayerRecord* GetPlayerScore(ZGEOM* geom);
  MPTeamRecord* GetTeam(s32 team);
  REFTAB* GetTeamSpawnList(s32 team);
  // The team record of the game actor or hero the reference names, by its team id.
  MPTeamRecord* GetTeamOf(u32 ref);
  MPTeamRecord* GetHeroTeam(ZLWHERO* hero);
  bool GetHeroTeamState(ZLWHERO* hero, TeamState* state) override;

  // What the multiplayer script interface sets. A negative time or value leaves its rule alone.
  void SetTeamTime(float seconds);
  void SetMatchTime(float seconds);
  void SetTimers(bool teamTimers, bool matchTimer);
  // One shared limit: a points value not negative sets points mode, then a kills value not
  // negative sets kills mode in its place.
  void SetLimit(s32 points, s32 kills);
  void SetControlsMap(s32 team, bool on);
  void RequestStats() { m_bShowStats = 1; }
  // Game over: set, the controller pauses the scene and opens the statistics next frame.
  void SetGameOver(bool on) { m_bShowStats = on ? 1 : 0; }

  // The controller a handle published as "GameController_Rout" names; null for any other handle.
  static MP_GameController* FromHandle(u32 handle);

  s32 GetGameType() const override { return m_iGameType; }
  float GetTeamTime() const { return m_fTeamTime; }
  float GetMatchTime() const override { return m_fMatchTime; }
  s32 GetLimit() const { return m_iLimit; }
  bool PointsLimitOn() const { return m_bPointsLimit != 0; }
  bool TeamTimersOn() const override { return m_bTeamTimers != 0; }
  bool MatchTimerOn() const override { return m_bMatchTimer != 0; }
  bool IsGameOver() const { return m_bShowStats != 0; }
  bool KillsLimitOn() const { return m_bKillsLimit != 0; }
  bool StatsShown() const { return m_bStatsShown != 0; }
  // The spare quarter's camera while it exists; null outside a three-player match.
  ZCAMERA* GetOverviewCamera() const;
  s32 GetCamIndex() const { return m_iCamIndex; }
  float GetSwitchTime() const { return m_fSwitchTime; }

 private:
  void DeclareDefaults();
  // The match's options, given as texts, read through their ranges: an "MP_NumberOfPlayers" outside
  // 2 to 4 is said and becomes 2, an "MP_KOTHGameType" but 0 or 1 becomes 0, an "MP_KOTHLimit"
  // outside 0 to 30 becomes 3; the limit is stored as minutes or points as the game type asks.
  void TakeGivenMatch();
  void RegisterMessages();
  void Publish();
  // One view per player of the match's count (2 to 4; another count is a fatal error and false), the
  // end screen's view, the players' listeners and the overview camera in its place.
  bool SplitScreen(bool levelStart);
  void SetUpPlayer(ZRenderDraw* window, int n, s32 playerCount);
  void ShowPlayerView(ZRenderDraw* window, int n, ZCAMERA* camera, s32 slot, bool spare, s32 playerCount);
  void SetUpEndScreen(ZRenderDraw* window);
  // The frame's steps.
  void MoveOverviewCamera(float dt);
  ZCAMERA_MainCameraControl* OverviewControl() const;
  ZLIST* PositionList() const;
  void RunTeamTimers(float dt);
  void RunMatchTimer(float dt);
  void CheckLimit(bool kills);
  void OpenStats();
  // Plays 1min, 30sec or Countdown once a match when the time stands on 60, 30 or 5 seconds.
  void AnnounceTime(float seconds);
  void Announce(s32 index);
  // Sends the message to the controller's own geom, where the level script hears it.
  void TellScript(u16 message, uword data);
  void TakeMapControl(const MPObjectTeam* record);
  void TakeBunker(const MPObjectTeam* record);
  void RequestSpawn(const MPObjectTeam* record, uword data);
  // The match's fields in their saved order, each given to the function (a writer's or a reader's).
  template <class Visit>
  void VisitMatch(Visit&& visit);

  s32 m_iGameType = 0;
  float m_fTeamTime = 0.0f;
  float m_fMatchTime = 0.0f;
  s32 m_iLimit = 0;
  u8 m_bTeamTimers = 0;
  u8 m_bMatchTimer = 0;
  u8 m_bPointsLimit = 0;
  u8 m_bKillsLimit = 0;
  u8 m_bShowStats = 0;
  u8 m_bStatsShown = 0;
  u8 m_bSaid1Min = 0;
  u8 m_bSaid30Sec = 0;
  u8 m_bSaidCountdown = 0;
  MPTeamRecord m_Teams[Teams];
  MPPlayerRecord m_Players[Players];
  std::unique_ptr<REFTAB> m_pSpawnLists[Teams];
  u16 m_msgReturnRef = 0;
  u16 m_msgMapControl = 0;
  u16 m_msgTimeEnd = 0;
  u16 m_msgPoint = 0;
  u16 m_msgKill = 0;
  u16 m_msgBunkerControl = 0;
  u16 m_msgSpawn = 0;
  u16 m_msgRequestSpawn = 0;
  u16 m_msgPointKillEnd = 0;
  u8 m_bTimeEndSent = 0;
  u8 m_bLimitEndSent = 0;
  // The overview camera, the position list and the spare reference are kept as GeomRefs and
  // resolved at each use, so a geom deleted meanwhile is skipped.
  u32 m_rOverviewCam = 0;
  float m_fSwitchTime = DefaultSwitchTime;
  u32 m_rCamPositions = 0;
  u32 m_rSpareRef = 0;
  float m_fSwitchTimer = 0.0f;
  s32 m_iCamIndex = 0;
};
