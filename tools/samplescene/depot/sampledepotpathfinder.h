// The depot's walkable space, as the level editor would compute it: the whole yard within its walls
// in cells of 50 on one layer just below the floor (a character standing on it, searched from 30
// above its feet, finds its cell below), but for the cells the guards' crates stand on
// (SampleDepotCover). The squad, the guards and the civilians walk by it, the cover list keeps the
// spots a character can stand at and the civilians' routes are laid through it.
#pragma once

class SceneWriter;

struct SampleDepotPathfinder {
  static constexpr float CellSize = 50.0f;
  // Adds the pathfinder at the scene's root; call before the characters, which take it as they start.
  static void Add(SceneWriter& scene);
};
