// The arena's set-up window (ZWINDOW_MultiplayerKOTH) in the front end, which the game menu's
// "Multiplayer" leads to: a line for each of the four players (the keyboard's player 1, who is in
// from the start, and the players of game controllers 1-3, who join with square and leave with
// circle), the time limit (Left and Right change it while it has the focus, as does Return) and
// "Start", which loads the arena once each team has a player. Back leads to the game menu. Its texts
// are the menu locale's "Menu/Multiplayer" section and the time limit's and prompts' keys of
// "Menu/HelpText".
#pragma once

class LocaleNode;
class SampleWindowScene;

struct SampleArenaSetup {
  static constexpr const char* Name = "MultiplayerKOTH";
  static constexpr const char* ButtonKey = "Menu/Sample/Multiplayer";

  // Adds the window to the window system of the index; answers the window.
  static int Add(SampleWindowScene& windows, int system);
  // Adds the window's texts below the menu locale's "Menu" node.
  static void AddLocale(LocaleNode& menu);
};
