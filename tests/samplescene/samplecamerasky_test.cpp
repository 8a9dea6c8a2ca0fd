// The fog of the sample content's cameras: a camera reads where its fog begins and where the fog hides
// everything as fractions of its far distance, so every sky the writers give must put both within
// (0, 1], the begin before the full; values in units (900, 2400) would lie thousands of far distances
// away and show no fog at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/zstdlib/dblk.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/scene/samplescene.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

struct FogRead {
  float farDistance = 0, begin = 0, full = 0;
  s32 on = 0;
};

// Reads the camera's section as the camera does, up to its fog.
FogRead ReadFog(const SampleRooms::CameraSky& sky) {
  std::vector<u8> block = SceneWriter::Block(
      [&sky](DBLKWriter& w) { SampleRooms::WriteCameraSection(w, SampleScene::CameraNear, sky); });
  DBLK reader(block.data());
  FogRead read;
  float distances[2] = {};
  reader.GetFloats(distances, 2);
  read.farDistance = distances[1];
  s32 skipped[8] = {};
  reader.GetInts(skipped, 3);  // the background's colour
  float lens[2] = {};
  reader.GetFloats(lens, 2);   // target length, field of view
  reader.GetInts(skipped, 4);  // the render window's entries, the aspect
  reader.GetInts(&read.on, 1);
  float fog[2] = {};
  reader.GetFloats(fog, 2);
  read.begin = fog[0];
  read.full = fog[1];
  return read;
}

struct Sky {
  const char* name;
  SampleRooms::CameraSky sky;
};

class SampleCameraSkyTest : public testing::TestWithParam<Sky> {};

TEST_P(SampleCameraSkyTest, TheFogBeginsAndIsFullWithinTheFarDistance) {
  const FogRead read = ReadFog(GetParam().sky);
  EXPECT_EQ(read.on, 1);
  EXPECT_GT(read.farDistance, 0.0f);
  EXPECT_GT(read.begin, 0.0f);
  EXPECT_LT(read.begin, read.full);
  EXPECT_LE(read.full, 1.0f) << "the fog is full at " << read.full * read.farDistance
                             << " units, past the far " << read.farDistance;
}

INSTANTIATE_TEST_SUITE_P(Skies, SampleCameraSkyTest,
                         testing::Values(Sky{"SampleLevel", {}},
                                         Sky{"Depot",
                                             {{SampleDepot::Sky[0], SampleDepot::Sky[1], SampleDepot::Sky[2]},
                                              SampleDepot::FogBegin,
                                              SampleDepot::FogFull}}),
                         [](const testing::TestParamInfo<Sky>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
