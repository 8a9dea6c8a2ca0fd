// Matrix-and-position keys stored with an object: a property list whose item is a 'KEYS' chunk,
// its key tables following it in the scene's buf data.
#pragma once

#include <vector>

#include "engine/zstdlib/zmath.h"
#include "tools/scenewriter/scenewriter.h"

// Keys of a matrix-and-position animation: one key per frame of the list, with its position and
// rotation.
struct MatPosKeys {
  std::vector<u32> frames;
  std::vector<ZVec3> positions;
  std::vector<ZQuat> rotations;
  s32 firstFrame;
  s32 lastFrame;
};

// A property list whose only item is the chunk image; further bytes may follow the item.
std::vector<u8> PropertyList(const std::vector<u8>& item, const std::vector<u8>& behind = {});
// Keys that move an object evenly by the offset over the frames, without turning it (a gate's slide).
MatPosKeys StraightKeys(ZVec3 offset, u32 frames);
// Gives the object a property list holding a 'KEYS' chunk of the keys, its tables behind it. The
// tables are named by their place in the buf data, which every object's name comes before: give
// the keys once the scene has all its objects.
void GiveKeys(SceneWriter& scene, int object, const MatPosKeys& keys);
// The section of the key-framed animation routine that plays an object's keys once, relative to its
// placement and off screen too, when the start message comes (a door's or a gate's lift).
void WriteOneShotKeysSection(DBLKWriter& w, u32 startMessage);
// The same section for keys that play in a loop, from the start or, with a start message, from when
// it comes (a search light's sweep).
void WriteLoopingKeysSection(DBLKWriter& w, u32 startMessage = 0);
