// Which device each local player plays with. In a split-screen match the players cannot share one
// keyboard and one mouse: player 1 plays with the keyboard and the mouse, and player k (2-4) with
// game controller k - 1 alone. Outside a split-screen match the single player reads both, and the
// "UseGameController" option says whether his view turns by the controller's stick or the mouse.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZPlayerControllers {
 public:
  // Whether the running game is a split-screen match (the global value "Multiplayer").
  static bool SplitScreen();
  // The game controller (1-4, as the "GC1_" ... "GC4_" input nodes number them) a split-screen
  // player plays with; 0 for player 1, who plays with the keyboard and the mouse, and for numbers
  // outside 2-4.
  static s32 ControllerOf(s32 player);
  // Whether the player steers the controller's way (sticks) rather than the mouse's: in a
  // split-screen match every player but the first, otherwise the program's controller option.
  static bool UsesGameController(s32 player);
};
