// The arena's match script, run by the game controller's object: the rules of a king-of-the-hill
// match between Westland (team 3) and Eastland (team 4), each player on the team the set-up gave him
// (the global value "MP_Player<n>Team", n from 0).
//
// As the match starts it sets the match's clocks and its limit on the game controller: each team's
// timer (HillSeconds), the match timer (MatchSeconds), both running, and the points limit
// (PointsLimit). Once a second of game time it looks at each living hero: one who stands in a
// bunker holds it, scores PointsPerHold for himself and his team, and puts his team on the hill,
// whose timer then runs down; each score is logged as "Player <n> holds a bunker". The match ends
// when a team reaches the points limit, when the match timer or a team's timer has run out: the
// script asks the controller for the statistics screen and logs "The match is over".
//
// The match lasts the minutes of the global value "MP_KOTHLimit" (the set-up window's time limit;
// the game controller's default is 3), logged as MatchText and the seconds. A hero shot dead
// ("MSG_MP_KILL" from the hero, with who killed whom) counts a death for his player and team, logged
// as DeathText, and, when another player shot him, a kill for that player and team, logged as
// KillText.
//
// Each hero has a script of his own (HeroBlock): the respawn message his death sends him after a
// while brings him back to life at his team's spawn point, logged as BackText.
//
// The scripts log through "Engine_If"'s debug print, shown while the option ScriptDebugPrint is
// given.
#pragma once

#include <cstdio>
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
  static constexpr const char* MatchText = "The match runs for seconds:";
  static constexpr const char* DeathText = "Player %d dies";
  static constexpr const char* KillText = "Player %d kills";
  static constexpr const char* BackText = "Player %d is back";
  // The hero's script, below the project folder.
  static constexpr const char* HeroFileName = "SCRIPTS\\SampleArenaHero.ppo";

  // The script block: the heroes (player 1's first, at most four) and the two bunkers, by GeomRef.
  static std::vector<u8> Block(const std::vector<u32>& heroes, const u32 bunkers[2]);
  // The match script for the number of heroes its block names.
  static std::string File(int players);
  // A hero's script block (the script finds its hero through its own object).
  static std::vector<u8> HeroBlock();
  static std::string HeroFile();
  // Writes both scripts, the match's for the number of heroes.
  static bool Write(const std::string& projectFolder, int players);
  // The text of the player's number in one of the logged texts.
  static std::string Line(const char* text, int player) {
    char line[64];
    std::snprintf(line, sizeof line, text, player);
    return line;
  }
};
