// The window coordinator of a level: during play the in-game menu and the in-game map are opened by
// player actions, and the coordinator decides whether such a request may open its window now, opens
// it, or closes what is open. Only one in-game window tree is up at a time, and in a split-screen
// game the menu belongs to the player who opened it. One coordinator is a member of each level's
// controller, which hands out its address through the message "Msg_GetPtrToWindowCoordinator"; the
// menu windows fill in its references when they are activated.
//
// The windows are kept as GeomRefs and resolved at each use; a reference not yet filled in makes its
// step do nothing. There is no queue: a request that comes while the current window is busy is
// dropped. A player number outside 1-4 does nothing. Every window message goes out from the window
// itself; the addresses the messages carry are sent inside ZMsgRecord scopes.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CWindowCoordinator {
 public:
  static constexpr int MaxPlayers = 4;

  CWindowCoordinator() = default;
  CWindowCoordinator(const CWindowCoordinator&) = delete;
  CWindowCoordinator& operator=(const CWindowCoordinator&) = delete;

  // Opens the in-game menu for a local player, or closes the open window tree when that player may.
  // The engine and the sound are paused for every request that gets past roundOver and the sewer
  // menu; when no window is current afterwards (nothing opened) the pause is released at once. While
  // a cut sequence holds the hero nothing opens and nothing is paused: the key skips the sequence.
  // Answers whether a window is current afterwards.
  bool OpenMenu(s32 player);
  // Opens the in-game map, or closes the map or the objectives window when one is current. The
  // engine is not paused. Answers whether a window is current afterwards.
  bool OpenMap(s32 player);

  // Msg_OpenWindow (data 0) to the window from itself.
  static void SendOpenWindow(u32 window);
  // Msg_CloseAllWindows to the window from itself, with the player number's address.
  static void SendCloseAllWindows(u32 window, s32 player);
  // The window's answer to Msg_WindowBusy; true when it does not answer (or does not resolve).
  static bool IsWindowBusy(u32 window);
  // The window's answer to Msg_CanWindowPop; false when it does not answer.
  static bool CanWindowPop(u32 window);
  // Selects the key map of the id (1-4 one player each) on the window's window system.
  static void SetActionMapOf(s32 map, u32 window);

  // The GeomRef of the window open through the coordinator; 0 while none is.
  u32 GetOpenWindow() const { return currentWindow; }

  // Set by the multiplayer statistics window when it opens: nothing opens any more.
  bool roundOver = false;
  // Set by the sewer menu when it opens: the menu action only acts on the missing-controller dialog.
  bool sewerMenuUp = false;
  // The open game window (0 when none), set by every window's Open and cleared by the last Close.
  u32 currentWindow = 0;
  u32 menuWindow = 0;
  u32 mapWindow = 0;
  u32 objectivesWindow = 0;
  u32 controllerDialogWindow = 0;
  u32 controllerWindowA = 0;
  u32 controllerWindow = 0;
  // The local player (1-4) who last opened the menu or the map.
  s32 menuPlayer = 0;

 private:
  // In a multiplayer level: the player's index to both controller windows and its key map on the
  // menu window's window system.
  void SelectPlayer(s32 player);
  // Whether the player may close the current window tree.
  bool MayClose(s32 player) const;
  static void Pause(bool paused);
};
