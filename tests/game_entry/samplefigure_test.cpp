// The sample scene's skinned figure in the running engine (headless OpenGL): a linked object with
// the skeleton of its primitive, drawn with skinning matrices of its pose, and posed anew by its
// looping animation as game time goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zdrawentry.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsysinterface.h"
#include "game_entry/gameentry.h"
#include "tests/common/lwtest.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/scene/samplescene.h"

namespace {

// Enough frames for the scene to load and for any machine to reach the game time asked for.
constexpr int MaxFrames = 3000;

class SampleFigureInEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine takes a scene name with a dot for a file name: the folder has none.
    project = std::filesystem::temp_directory_path() / ("lw-samplefigure-" + std::to_string(getpid()));
    ASSERT_TRUE(SampleScene::Write(project.string()));
    ASSERT_TRUE(EngineBringUp(nullptr, nullptr));
    up = true;
    const std::string options = "-o \"RawProjectPath " + project.string() +
                                "/\" -o \"DefaultScene Sample\" -o \"Resolution 160x120\" -o Window";
    SysInterface->SetCommandLine(options.c_str());
    if (!SysInterface->IsRestartPending()) SysInterface->RestartEngine();
  }
  void TearDown() override {
    if (up) {
      SysInterface->RequestQuit();
      SysInterface->EngineStep(1, 1);
      EngineTeardown();
      EXPECT_FALSE(unfreed.Reported()) << "the engine went down with blocks of its heap still held";
    }
    std::error_code ignored;
    std::filesystem::remove_all(project, ignored);
  }

  // Runs frames until the figure has a skinned draw entry; null when it never gets one.
  ZGeomEntry* RunUntilFigureDrawn() {
    for (int frame = 0; frame < MaxFrames && SysInterface->EngineStep(1, 1); ++frame) {
      if (ZGeomEntry* entry = FigureEntry()) return entry;
    }
    return nullptr;
  }
  ZLNKOBJ* Figure() {
    ZEngineDataBase* database = EngineDataBase();
    ZROOM* root = database ? database->GetRootGroup() : nullptr;
    return root ? dynamic_cast<ZLNKOBJ*>(root->FindChild(SampleFigure::Path)) : nullptr;
  }
  ZGeomEntry* FigureEntry() {
    ZLNKOBJ* figure = Figure();
    ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
    ZDrawBase* draw = window ? window->GetDrawBase() : nullptr;
    u32 id = figure ? figure->GetNode()->GetDrawId() : 0;
    auto* entry = draw && id ? static_cast<ZGeomEntry*>(draw->GetDrawItem(id)) : nullptr;
    return entry && entry->kind == DRAWKIND_GEOM && entry->skin ? entry : nullptr;
  }
  // Runs frames until the engine time has gone on by the ticks.
  void RunFor(ZTime ticks) {
    const ZTime start = SysInterface->GetEngineTime();
    for (int frame = 0; frame < MaxFrames && SysInterface->GetEngineTime() - start < ticks; ++frame)
      ASSERT_TRUE(SysInterface->EngineStep(1, 1));
  }

  std::filesystem::path project;
  bool up = false;
  UnfreedBlocksWatch unfreed;
};

float Largest(const ZMatPos& m) {
  float largest = 0.0f;
  for (const float f : {m.mat.r[0].x, m.mat.r[0].y, m.mat.r[0].z, m.mat.r[1].x, m.mat.r[1].y, m.mat.r[1].z,
                        m.mat.r[2].x, m.mat.r[2].y, m.mat.r[2].z})
    largest = std::max(largest, std::fabs(f));
  return largest;
}

TEST_F(SampleFigureInEngine, IsDrawnSkinnedAndWavesAsGameTimeGoesOn) {
  ZGeomEntry* entry = RunUntilFigureDrawn();
  ASSERT_NE(entry, nullptr) << "the figure was never drawn";
  ZLNKOBJ* figure = Figure();
  const ZSkeletonData* skeleton = figure->GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->boneCount, 2);
  EXPECT_EQ(figure->GetBoneCount(), 2);
  ASSERT_EQ(entry->boneCount, 2);
  ASSERT_NE(figure->GetBoneModifier(), nullptr);
  ASSERT_EQ(figure->GetJobs().size(), 1u) << "the start routine plays the figure's animation";
  EXPECT_STREQ(figure->GetJobs()[0]->name, SampleFigure::Anim);
  EXPECT_EQ(figure->GetJobs()[0]->boneCount, 2) << "it drives both bones";
  EXPECT_EQ(figure->GetJobs()[0]->endFrame, ZLnkAnimJob::Forever) << "and loops";

  RunFor(64);
  // The skinning matrices (three rows of four floats a bone) carry a rotation for both bones.
  auto skinning = [&] {
    const float* m = reinterpret_cast<const float*>(entry->skin->GetBoneMatrices2(entry->boneCount));
    return std::vector<float>(m, m + 24);
  };
  const std::vector<float> before = skinning();
  for (int bone = 0; bone < 2; ++bone) {
    float largest = 0.0f;
    for (int i = 0; i < 12; ++i) largest = std::max(largest, std::fabs(before[size_t(bone * 12 + i)]));
    EXPECT_GT(largest, 0.5f) << "bone " << bone;
  }
  const ZMatPos armBefore = entry->skin->GetBoneMatrices()[1];
  EXPECT_GT(Largest(armBefore), 0.5f);

  // A quarter of the wave later the arm has turned; the body stands still.
  RunFor(256);
  const ZMatPos armAfter = entry->skin->GetBoneMatrices()[1];
  float change = 0.0f;
  for (int row = 0; row < 3; ++row)
    change = std::max(change, (armAfter.mat.r[row] - armBefore.mat.r[row]).Length());
  EXPECT_GT(change, 0.02f);
  const std::vector<float> after = skinning();
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(after[size_t(i)], before[size_t(i)]) << i;
}

// The figure takes no vertex colours of the scene: it is lit by the lights its light list names.
TEST_F(SampleFigureInEngine, IsLitByTheYardsSpotLight) {
  ZGeomEntry* entry = RunUntilFigureDrawn();
  ASSERT_NE(entry, nullptr) << "the figure was never drawn";
  RunFor(512);
  ZBaseGeom* node = Figure()->GetNode();
  ListUser* lists = EngineDataBase()->GetListUser();
  ASSERT_NE(lists, nullptr);
  ASSERT_NE(node->GetLightListHandle(), 0u);
  int count = 0;
  ZBaseGeom** lights = lists->GetList(&count, node->GetLightListHandle());
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(lights[i]->GetName());
  EXPECT_EQ(names, std::vector<std::string>{"Spot"}) << "the hall's lamp does not reach the yard";
  ASSERT_NE(entry->skin, nullptr);
  // The first light slot's colour (record floats 4 to 6): the spot's bluish white, not black.
  const float* record = entry->skin->light;
  EXPECT_GT(record[4] + record[5] + record[6], 0.5f);
  EXPECT_GT(record[6], record[4]) << "the spot light is bluer than it is red";
}

}  // namespace
