// The sample arena's names that its script shares: the players' heroes and the bunkers
// (SampleArena).
#pragma once

struct SampleArenaNames {
  // A variant of the arena holds one to MaxPlayers heroes.
  static constexpr int MaxPlayers = 4;
  // Per player, from player 1: the hero, at the scene's root, under the name the game controller
  // looks for.
  static constexpr const char* HeroNames[MaxPlayers] = {"Hero0", "Hero1", "Hero2", "Hero3"};
  // The bunkers, west and east.
  static constexpr int Bunkers = 2;
  static constexpr const char* BunkerNames[Bunkers] = {"BunkerWest", "BunkerEast"};
};
