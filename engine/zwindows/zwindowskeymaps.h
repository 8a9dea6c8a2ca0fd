// The window systems' default action maps: ZWINDOWSKEYS_1 to ZWINDOWSKEYS_4 (one player's
// keyboard and controller each) and ZWINDOWSKEYS_ALL (all four players). Each holds the navigation
// actions of the keyboard and, beside them, the controller's: the pad's directions, cross to select
// and triangle to cancel (square and circle stay free for the game). The controls file can remap
// both.
#pragma once

#include "engine/system/zinputactionbase.h"

class ZWindowsKeyMaps {
 public:
  static constexpr int MapCount = 5;
  // The navigation actions by key code 256 to 261 (down, up, left, right, select, cancel).
  static constexpr int NavigationCount = 6;
  static const char* const KeyActionNames[NavigationCount];
  static const char* const PadActionNames[NavigationCount];

  // The map's name; null for an id outside 1 to 5.
  static const char* MapName(int id);
  // The owner of the map's table; null for an id outside 1 to 5.
  static ZActionMapReceiver* Receiver(int id);
};
