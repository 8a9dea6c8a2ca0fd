// The player's cheat values, global to the program: invisibility (the console float "Invisible",
// which the sight checks read) and god mode (the console float "God", which the hero's damage
// reads). Both are 1.0 while on and 0 while off. These are the values themselves, not copies: the
// console, the cheat keys and the level controller all write the same float.
#pragma once

class ZLWCheats {
 public:
  static float& Invisible();
  static float& GodMode();
};
