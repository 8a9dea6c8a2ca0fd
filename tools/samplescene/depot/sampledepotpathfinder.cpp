/*
 * Builds a grid of cells over the yard, opens all of it, blocks the cells under the crates and
 * gives the result to a pathfinder object in the scene.
 */
#include "tools/samplescene/depot/sampledepotpathfinder.h"

#include "tools/samplescene/common/samplescenepathfinder.h"
#include "tools/samplescene/depot/sampledepotcover.h"
#include "tools/samplescene/depot/sampledepotnames.h"
#include "tools/scenewriter/pathfinderwriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

constexpr float Half = SampleDepotNames::HalfYard, Cell = SampleDepotPathfinder::CellSize;
constexpr int Cells = int(2 * Half / Cell);
// The cast drops the fraction, which rounds down as long as at is not below -Half: x = -800 gives
// (-800 + 2000) / 50 = cell 24.
constexpr int CellOf(float at) { return int((at + Half) / Cell); }

std::vector<u8> YardData() {
  PathfinderWriter writer(Cells, Cells, 1, {-Half, -Cell, -Half}, {Half, 0.0f, Half});
  writer.Fill(0, 0, 0, Cells, Cells, 1);
  const ZVec3 half = SampleDepotCover::CrateHalf;
  // Crates come after the whole-yard fill, which would otherwise open their cells again.
  for (const ZVec3& at : SampleDepotCover::CratesAt)
    writer.Fill(CellOf(at.x - half.x), CellOf(at.z - half.z), 0, CellOf(at.x + half.x), CellOf(at.z + half.z),
                1, 0);
  return writer.Data();
}

}  // namespace

void SampleDepotPathfinder::Add(SceneWriter& scene) {
  const int pathfinder = scene.Add(SampleScenePathfinder::Name, SampleScenePathfinder::TypeId);
  scene[pathfinder].properties = SampleScenePathfinder::Properties(YardData());
}
