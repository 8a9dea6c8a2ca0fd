// The arena's match script, run by the game controller's object: the rules of a king-of-the-hill
// match between player 1 (Westland, team 3) and player 2 (Eastland, team 4).
//
// As the match starts it sets the match's clocks and its limit on the game controller: each team's
// timer (HillSeconds), the match timer (MatchSeconds), both running, and the points limit
// (PointsLimit). Once a second of game time it looks at each living hero: one who stands in a
// bunker holds it, scores PointsPerHold for himself and his team, and puts his team on the hill,
// whose timer then runs down; each score is logged as "Player <n> holds a bunker". The match ends
// when a team reaches the points limit, when the match timer or a team's timer has run out: the
// script asks the controller for the statistics screen and logs "The match is over".
//
// The script logs through "Engine_If"'s debug print, shown while the option ScriptDebugPrint is
// given.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

struct SampleArenaScript {
  // The compiled file below the project folder, as the script block names it.
  static constexpr const char* FileName = "SCRIPTS\\SampleArena.ppo";
  static constexpr float HillSeconds = 60.0f;
  static constexpr float MatchSeconds = 180.0f;
  static constexpr s32 PointsLimit = 8;
  static constexpr s32 PointsPerHold = 1;
  static constexpr float LookInterval = 1.0f;
  // What the script logs, "%d" the player's number.
  static constexpr const char* HoldText = "Player %d holds a bunker";
  static constexpr const char* OverText = "The match is over";

  // The script block: the two heroes (player 1's first) and the two bunkers, by GeomRef.
  static std::vector<u8> Block(const u32 heroes[2], const u32 bunkers[2]);
  static std::string File();
  static bool Write(const std::string& projectFolder);
};
