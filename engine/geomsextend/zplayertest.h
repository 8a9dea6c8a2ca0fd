// The engine's own test player: a player steered from the number pad through its own action map
// "PlayerTestControl", so that a level can be walked without the game's hero.
#pragma once

#include "engine/geomsextend/zplayer.h"

class ZPlayerTest : public ZPlayer {
 public:
  static constexpr u32 TypeId = 0x200016;
  static constexpr const char* ActionMapName = "PlayerTestControl";

  // Registers the action map; test players share the one registration (counted).
  ZPlayerTest(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZPlayerTest() override;

  // Up walks (runs with RunModi), down walks backwards; left and right change nothing. Never
  // writes the desired velocity: the movements act on the flags alone.
  void UpdateControl() override;
  void ControlHook(uword, uword, uword, uword) override {}
  // The player's properties, then the end of the test player's own (empty) group.
  void ReadProperties(DBLK* block) override;
};
