// The set-up of a split-screen king-of-the-hill game for up to four local players: player 1 at the
// keyboard and the mouse, who is in from the start on Westland, and players 2-4 on game controllers
// 1-3. A controller's player joins with square and leaves with circle on it; one who joins again
// changes team, a new player goes to the smaller team (Westland on a tie), and a player whose
// controller is pulled out leaves. Left and right change the time limit (3 to 30 minutes in
// steps of 3) and the map while their button is focused. Starting needs a player on each team: it
// writes the game's set-up into the global values, which outlive the scene, and loads the map.
//
// The join and leave actions come from an action map of the window's own ("MenuAddOn"), present
// only while the window is open and read only while game controllers are in use. The window's
// controls are kept as GeomRefs and resolved at each use; a missing one skips its step.
#pragma once

#include "LWGui/cbasewindow.h"
#include "engine/system/zinputactionbase.h"

class ZActionMap;
class ZInputActionBase;

class CMultiplayerKOTH : public CBaseWindow {
 public:
  static constexpr int Players = 4;
  static constexpr s32 Westland = 3;
  static constexpr s32 Eastland = 4;
  static constexpr int MinutesPerStep = 3;
  static constexpr int TimeSteps = 10;
  static constexpr int MapCount = 3;
  static constexpr u32 CommandStart = 3;
  static constexpr u32 CommandChooseMap = 5;
  static constexpr s32 StartupParamMultiplayer = 3;
  static constexpr const char* AddOnName = "MenuAddOn";
  static constexpr int ButtonTextSize = 1024;

  // The add-on goes with the window when it is still installed.
  ~CMultiplayerKOTH() override;

  // Two references that are not used, the time-limit button, the four players' texts, the window
  // that takes the map choice and the map button. Hides the window.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The base set-up, a 15-minute time game on the first map; publishes the window as
  // "rMULTIPLAYERKOTH"; "Multiplayer" and "UseMultiTap" are cleared.
  void OnInit() override;
  // The base frame step, then the players' joins, leaves and pulled controllers.
  void OnFrameUpdate() override;
  // "DataSelected" with a ZMsgRecord<s32> chooses the map; other messages go to the base.
  int OnMessage(u16 message, uword data) override;
  // 2 and 4 act as the right key, 3 starts, 5 hands the map choice to the choice window.
  bool OnCommand(u32 id) override;
  // Left and right on the time-limit or map button; others as the base window.
  bool OnKey(u32 key) override;
  // Shown: installs the add-on and starts with the keyboard's player alone.
  bool Open(u32 id, bool show) override;
  // Hidden: removes the add-on.
  bool Close(u32 id, bool hide) override;
  void BuildHelpText(zstring* text) override;
  // Backing out of the only window on the stack opens the game menu ("rGameMenu") in its place.
  void RequestClose(u32 nextWindow) override;
  // The set-up's headers show no player number.
  void SetupMultiplayerHeader() override {}

  void UpdateAmountButton();
  void UpdateMapButton();
  void RefreshPlayers();
  // Nothing unless both teams have a player.
  void StartGame();

  // Player 1-4's state; false outside 1-4.
  bool IsJoined(int player) const { return Valid(player) && m_joined[player - 1]; }
  bool IsWestland(int player) const { return Valid(player) && m_westland[player - 1]; }
  int GetTimeIndex() const { return m_timeIndex; }
  int GetMapIndex() const { return m_mapIndex; }
  bool IsAddOnInstalled() { return AddOn() != nullptr; }

 private:
  // The add-on's table; its map starts enabled, or the join and leave actions could never fire.
  class AddOnReceiver : public ZActionMapReceiver {
   public:
    const ZInputActionDesc* GetActionTable() override;
    bool StartsEnabled() override { return true; }
  };

  static bool Valid(int player) { return player >= 1 && player <= Players; }
  static bool UseGameController();
  // The installed add-on; null (and its actions forgotten) when the input actions no longer hold it.
  ZActionMap* AddOn();
  void InstallAddOn();
  void RemoveAddOn();
  void Join(int index);
  // The number of joined players of each team.
  void CountTeams(int* westland, int* eastland) const;
  // Steps of StartGame.
  void WritePlayerValues(int westland, int eastland);
  static const char* LevelOfMap(int mapIndex);

  AddOnReceiver m_receiver;
  bool m_joined[Players] = {};
  bool m_westland[Players] = {};
  bool m_useMultiTap = false;
  bool m_timeAdjustable = true;
  int m_timeIndex = 5;
  int m_pointsIndex = 5;
  int m_mapIndex = 0;
  u32 m_lastControllers = 0;
  ZActionMap* m_addOn = nullptr;
  ZInputActionBase* m_joinActions[Players] = {};
  ZInputActionBase* m_leaveActions[Players] = {};
  u32 m_timeLimitButtonRef = 0;
  u32 m_playerTextRefs[Players] = {};
  u32 m_choiceWindowRef = 0;
  u32 m_mapButtonRef = 0;
};
