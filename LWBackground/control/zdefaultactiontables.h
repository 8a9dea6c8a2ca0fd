// The default action tables of the players' action maps: "T1Control" for the single-player game and
// "P1Control" to "P4Control" for the four players of a split-screen game. Player 1's split-screen
// table binds the keyboard and the mouse only; the others are one table of controller rows with the
// number of the player's own controller (ZPlayerControllers) in every node. None of the tables
// binds a menu button (cross, triangle, square, circle) to a play action.
//
// Each table stands behind a receiver that lives for the whole program, so the input runtime may
// keep pointing into it. Its maps start enabled: a player's map is read from the first frame on.
#pragma once

class ZActionMapReceiver;

class ZDefaultActionTables {
 public:
  // Index 0 is the single-player table, 1-4 the split-screen player's.
  static constexpr int SinglePlayer = 0;
  static constexpr int Count = 5;

  // The map name of a table ("T1Control", "P1Control" ...); null outside 0-4.
  static const char* MapName(int index);
  // The receiver of a table; null outside 0-4.
  static ZActionMapReceiver* Receiver(int index);
};
