// The arena's statistics screen (ZWINDOW_MultiplayerStat) in the level's window system: the winner's
// heading, then for the winning team and the losing one a row of the team's name and totals and a
// row for each of its players (up to three), in the columns points, kills and deaths, a line
// between the two teams, and two buttons: play the arena again or end the match, which hands over
// to the level's end window and its way back to the menu. The game controller opens it when the
// match script asks for it; its texts are the level locale's "Menu/MPStatMenu" section.
#pragma once

class LocaleNode;
class SampleWindowScene;

struct SampleArenaStats {
  static constexpr const char* Name = "MultiplayerStat";
  static constexpr const char* RestartKey = "Menu/Sample/PlayAgain";
  static constexpr const char* EndGameKey = "Menu/Sample/EndMatch";

  // Adds the window to the window system of the index; the end game leads to the window of the
  // index.
  static void Add(SampleWindowScene& windows, int system, int endGameWindow);
  // Adds the screen's texts below the level locale's "Menu" node.
  static void AddLocale(LocaleNode& menu);
};
