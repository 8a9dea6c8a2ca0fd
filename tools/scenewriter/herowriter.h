// The game's hero as scenes place it: the animation set it plays (the named animations at 25
// frames a second: no side runs, no backward close-combat walk, a swim idle of a single frame), and
// its property block as a player, for the sample scene and the tests alike.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

struct HeroWriter {
  // The file name the hero's properties give its animation set under in the scene's animation part.
  static constexpr const char* AnimFile = "Hero.anm";

  // The animation set file.
  static std::vector<u8> AnimationSet();
  // The hero's sections: the animation set, the linked, IK and control objects, the hands, and the
  // player number.
  static std::vector<u8> Block(s32 player = 1);
};
