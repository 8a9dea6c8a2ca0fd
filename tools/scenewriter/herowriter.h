// The game's hero as scenes place it: the animation set it plays (the named animations at 25
// frames a second: no side runs, no backward close-combat walk, a swim idle of a single frame), and
// its property block as a player, for the sample scene and the tests alike.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

struct HeroWriter {
  // The file name the hero's properties give its animation set under in the scene's animation part.
  static constexpr const char* AnimFile = "Hero.anm";

  // A named animation of the set: its travel along the animation's z over its cycle, and its last
  // frame.
  struct Anim {
    const char* name;
    float travel;
    s32 lastFrame = 24;
  };
  // The set's animations, in the set's order; the characters' set plays them too.
  static const std::vector<Anim>& Anims();

  // The animation set file: each animation holds the pelvis still.
  static std::vector<u8> AnimationSet();
  // The hero's sections: the animation set (by its file name), the linked, IK and control objects,
  // the hands, the player's sound set (a sound bank offset; 0 has none) and the player number.
  static std::vector<u8> Block(s32 player = 1, const char* animFile = AnimFile, u32 soundSet = 0);
};
