// The small scene: the fewest objects that still have every part of a scene read and drawn, for a
// fuzz target that loads one damaged copy after another. One room holds a camera, a textured crate
// with collision, a vertex-coloured pyramid, the skinned figure posed by its animation and an omni
// light; its parts are the packed geoms, names, resource list, primitives, one small texture, the
// crate's collision, the figure's animation and a few texts.
#pragma once

#include <string>

struct SampleSmallScene {
  // The scene's name; its parts are <project folder>/SCENES/Small.*.
  static constexpr const char* Name = "Small";

  // Writes the scene below the project folder (made if missing, with its SCENES folder); false when a
  // file could not be written.
  static bool Write(const std::string& projectFolder);
};
