// The sample scene: content of our own for the program and fixtures for the tests, written in the
// engine's formats. Two rooms joined by a gate, each a textured shell with collision, a crate and a
// vertex-coloured pyramid, a skinned figure posed by a short animation, a camera, an omni light, a
// spot light and an environment light with fog, a locale file, and the level's pathfinder over both
// floors. The hall's crate runs the compiled script of samplescenescript.h; the hero stands in the
// hall, walks where the player's keys send it, and its HUD is drawn over the camera's view
// (samplescenehud.h).
#pragma once

#include <string>

#include "tools/samplescene/common/samplenames.h"

class SceneWriter;

struct SampleScene : SampleSceneNames {
  // The scene's name; its parts are <project folder>/SCENES/Sample.*.
  static constexpr const char* Name = "Sample";
  // The object paths the tests look for (and the rooms' paths, SampleSceneNames).
  static constexpr const char* PathfinderPath = "PathFinder";
  // Writes the scene below the project folder (made if missing, with its SCENES folder) and the
  // stream file of its sounds; answers false when a file could not be written.
  static bool Write(const std::string& projectFolder, CameraStart camera = CameraStart::Hall);
};
