// The characters' animation set: the hero's named animations (HeroWriter::Anims) and those the game
// actors, the hands and the hero's hand actions look up (dying, hits, aiming, reloading, picking up,
// taking out and putting away, pointing, talking, close combat, throwing, turning on the spot), each
// keyed in code as a
// few poses of the figure's bones (FigureWriter) that play interpolated at 25 frames a second.
//
// The actors walk through move-type records in the scene's primitives: a column names its animation
// by its place in the scene's animation part, so the records are written once that part is built.
#pragma once

#include <string>
#include <vector>

#include "engine/drawing/zmovetyperecord.h"
#include "tools/scenewriter/animfixtures.h"

class PrimBufferWriter;

struct CharacterAnimWriter {
  // The file name the characters' properties give the set under in the scene's animation part.
  static constexpr const char* AnimFile = "Character.anm";

  // The names of the set's animations, in the set's order.
  static std::vector<std::string> Names();
  // The animation set file.
  static std::vector<u8> AnimationSet();

  // The offset of the set's animation in the scene's animation part (the directory image); 0 when
  // the directory lacks the set or the set the animation.
  static s32 AnimOffset(const std::vector<u8>& directory, const std::string& set, const std::string& anim);

  // The resource ids (primitive-buffer offsets) of a character's walk and run records.
  struct MoveTypes {
    u32 walk = 0;
    u32 run = 0;
  };
  // Writes the walk and run records of the set as it lies in the directory: standing, walking or
  // running forward and backward, and turning on the spot by 45, 90 or 135 degrees either way (an
  // actor that arrives where it was sent turns so to face the way it was asked to).
  static MoveTypes WriteMoveTypes(PrimBufferWriter& prims, const std::vector<u8>& directory);
};
