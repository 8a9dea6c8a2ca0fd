// A quick save of a sample scene, taken at a frame with nothing of the player's doing, is quick-loaded
// in a second run of the same folder: the load replaces the level without an error, and the picture
// a few frames on is the one the saving run showed as many frames after its save. The frames are
// chosen where a scene's own timed state has moved on: the depot's opening line has ended by frame
// 450. There, the whole scene and the save taken again after the load hold what was saved too
// (fightsave.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/program/fightsave.h"
#include "tools/samplescene/arena/samplearena.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotend.h"
#include "tools/samplescene/hub/samplehub.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/samplescene/level/sampletutorial.h"
#include "tools/samplescene/scene/samplescene.h"

namespace quicksaveroundtrip {

// Frames after the save at which the scene is looked at.
constexpr int LookAfter = 10;

// The runs' scripts: the save at the frame, the look, and the end.
FightSave::Fight StillScene(bool wholeScene) {
  FightSave::Fight still;
  still.lookAfter = LookAfter;
  still.wholeScene = wholeScene;
  return still;
}

std::string Saving(const FightSave::Fight& still, int saveAt) {
  return ProgramRun::Step(saveAt, "tap Ctrl+S") +
         still.FromTheSave([saveAt](int n) { return std::to_string(saveAt + n); });
}

struct RoundTrip {
  const char* what;
  const char* scene;
  int saveAt;  // the frame of the quick save
};

class QuickSaveRoundTripProgram : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(QuickSaveRoundTripProgram, LoadsIntoTheSamePicture) {
  const RoundTrip& row = GetParam();
  const FightSave::Fight still = StillScene(false);
  ProgramRun run;
  run.Scene(row.scene).Option("EnableConsole").HangGuard(1200);
  ASSERT_EQ(run.Script(Saving(still, row.saveAt)).Run(), 0) << run.Output();
  const TgaPicture saved = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(saved.empty()) << run.Output();

  ASSERT_EQ(run.Script(still.Loading()).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  EXPECT_EQ(run.Screenshot("pic0001.tga").DifferingPixels(saved, 8), 0) << "the same picture";
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuickSaveRoundTripProgram,
    ::testing::Values(RoundTrip{"SampleScene", SampleScene::Name, 150},
                      RoundTrip{"Tutorial", SampleTutorial::Scene, 300},
                      RoundTrip{"Hub", SampleHub::HubScene, 150}, RoundTrip{"Store", SampleLevel::Name, 300},
                      RoundTrip{"DepotDuringTheOpeningLine", SampleDepot::Name, 300},
                      RoundTrip{"DepotAsTheHubsSubZoneAfterTheOpeningLine", SampleDepotEnd::Scene, 600},
                      RoundTrip{"Arena", SampleArena::Name, 300}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.what); });

// The scene saved at the frame loads into the same tree, picture and save bytes.
void ExpectTheSameScene(const char* scene, int saveAt) {
  const FightSave::Fight still = StillScene(true);
  ProgramRun run;
  run.Scene(scene).Option("EnableConsole").HangGuard(1200);
  FightSave::ExpectTheSameFight(run, still, Saving(still, saveAt),
                                [saveAt](const ProgramRun&) { return saveAt; });
}

TEST(QuickSaveRoundTripDepotProgram, ASaveAfterTheOpeningLineLoadsIntoTheSameScene) {
  ExpectTheSameScene(SampleDepot::Name, 600);
}

// The hub's text and overlay groups are inactive while their objects are not: each object stays as
// active as it was saved, rather than taking its group's state as it joins it again.
TEST(QuickSaveRoundTripHubProgram, ASaveLoadsIntoTheSameScene) {
  ExpectTheSameScene(SampleHub::HubScene, 150);
}

}  // namespace quicksaveroundtrip
