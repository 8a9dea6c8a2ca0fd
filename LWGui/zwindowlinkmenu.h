// The link menu: the general menu window of the game, a column of up to six buttons whose commands
// lead to other windows (the link targets, by index 0-5) or carry the game flow: a profile's game,
// the hub, quick load, the demos, resurrection, quitting and the sub-zone map.
//
// The column is rebuilt each time the window lays out: unusable buttons (inactive ones, quick-load
// links on a level without a quick save, the hub button where there is no hub to return to) drop
// out and the rest are linked by their places on screen, so each arrow leads to the button that
// lies its way. The mode (see Mode) gives a menu its special part: the press-start screen, the
// in-game menu, the picture selector, the first window of a scene, the player buttons and the front
// end's way back to the game menu.
//
// Every geom is kept as a GeomRef and resolved at each use; a missing one skips its step, and a
// command whose link target is missing (or lies past the six) does nothing.
#pragma once

#include "LWGui/cbasewindow.h"

class ZActionMap;

class ZWINDOW_LinkMenu : public CBaseWindow {
 public:
  static constexpr int LinkCount = 6;
  static constexpr int TextSize = 64;
  // The buttons that belong to players 1-4 in the player mode.
  static constexpr int PlayerCount = 4;

  enum Mode : s32 {
    ModePlain = 0,
    // Waits for the press-start action, then goes to link 0.
    ModePressStart = 1,
    // The coordinator's in-game menu.
    ModeInGameMenu = 2,
    ModeStartupFive = 3,
    // Links are pictures; a choice is sent and the window closes.
    ModeSelector = 4,
    // Opens itself on its first frame, then plain.
    ModeFirstWindow = 5,
    // The first four buttons follow the connected controllers.
    ModePlayers = 6,
    // Closing the last window hands over to the game menu.
    ModeBackToGameMenu = 7,
  };

  // Commands the menu understands; 0-5 and QuickLoadLinkBase + n choose link n.
  static constexpr u32 CommandMainMenu = 100;
  static constexpr u32 CommandRetry = 200;
  static constexpr u32 CommandSubZoneMapFirst = 300;
  static constexpr u32 CommandSubZoneMapLast = 399;
  static constexpr u32 CommandQuickLoad = 777;
  static constexpr u32 CommandHub = 888;
  static constexpr u32 CommandQuit = 900;
  static constexpr u32 CommandDemo2A = 1000;
  static constexpr u32 CommandDemo7A = 1010;
  static constexpr u32 CommandResurrect = 3000;
  static constexpr u32 CommandNothing = 4000;
  static constexpr u32 CommandProfileInMemory = 7000;
  static constexpr u32 QuickLoadLinkBase = 0xFF0000;
  static constexpr u32 QuickLoadLinkLast = 0xFFFFFF;
  // The demo mode in which the main-menu and quit commands end the level instead.
  static constexpr s32 FixedDemo = 3;
  // The press-start map's action and the two it is made of (Return, a controller's start).
  static constexpr const char* StartGameAction = "STARTGAME";
  static constexpr const char* StartGameKeyAction = "StartGameKey";
  static constexpr const char* StartGamePadAction = "StartGamePad";

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  // The in-game menu registers; the first window of a scene starts its frame updates.
  void OnStart() override;
  void OnFrameUpdate() override;
  // "DataSelected" (data a ZMsgRecord<s32>): the link to focus on open, -1 for a value outside
  // 0-5. Anything else goes to the base.
  int OnMessage(u16 message, uword data) override;
  void Activate() override;
  // Only while open; always false.
  bool OnCommand(u32 id) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  // Selector mode: the picture of the newly focused button.
  bool OnFocusChanged(u32 previous, u32 next) override;
  // The base's alignment, then the button column is rebuilt.
  void AlignAll() override;
  void RequestClose(u32 nextWindow) override;

  // Hides the objects of all six link targets and shows that of the index (when below six).
  void ShowLinkPicture(int index);

  s32 GetMode() const { return m_mode; }
  s32 GetSelectedLink() const { return m_selectedLink; }
  u32 GetFocusTarget(int index) const { return index >= 0 && index < LinkCount ? m_focusTargets[index] : 0; }
  u32 GetLinkTarget(int index) const { return index >= 0 && index < LinkCount ? m_linkTargets[index] : 0; }
  // The buttons left in the column by the last rebuild, in order.
  int GetColumnCount() const { return m_columnCount; }
  u32 GetColumnButton(int index) const { return index >= 0 && index < m_columnCount ? m_column[index] : 0; }

 private:
  // Back button, help group, bars, selection, background and published name.
  void SetUp();
  void RegisterInGameMenu();
  // Picks up the press-start action; true when it fired.
  bool PressStartFired();
  void ReleasePressStart();
  // Enables the buttons of the connected controllers and disables the others; false (and the
  // window closing) with none connected.
  bool UpdatePlayerButtons();
  void FocusFirstPlayerButton();
  void ShowDemoEndState();
  // Steps of the column rebuild.
  int CollectButtons(u32* buttons);
  int DropUnusable(u32* buttons, int count);
  int DropHubButton(u32* buttons, int count);
  void LinkColumn(const u32* buttons, int count);
  // The window's default focus on the first button of the column unless it holds one already.
  void FocusWithinColumn(const u32* buttons, int count);
  // Commands.
  void ChooseLink(u32 index);
  void CloseToLink(u32 index);
  void Retry();
  void GoToHub();
  void Quit();
  void StartDemo(const char* flag, const char* zone);
  void Resurrect();
  void OpenSubZoneMap(u32 id);
  static void RestoreProfileBackup();

  u32 m_focusTargets[LinkCount] = {};
  u32 m_linkTargets[LinkCount] = {};
  u32 m_dataSelectedTarget = 0;
  char m_backgroundName[TextSize] = {};
  char m_publishedName[TextSize] = {};
  s32 m_canPop = 1;
  s32 m_helpGroupKind = 0;
  s32 m_mode = ModePlain;
  s32 m_selectedLink = -1;
  ZActionMap* m_pressStartMap = nullptr;
  u32 m_column[LinkCount] = {};
  int m_columnCount = 0;
};
