// A quick save of a sample scene, taken at a frame with nothing of the player's doing, is quick-loaded
// in a second run of the same folder: the load replaces the level without an error, and the picture
// a few frames on is the one the saving run showed as many frames after its save. The frames are
// chosen where a scene's own timed state has moved on: the depot's opening line has ended by frame
// 450. Where a row says so, the whole scene and the save taken again after the load hold what was
// saved too (fightsave.h).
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

// What a row's round trip holds to: the picture, the scene's tree too, or everything, the save taken
// again after the load included.
enum class Holds { Picture, TreeAndPicture, Everything };

struct RoundTrip {
  const char* what;
  const char* scene;
  int saveAt;  // the frame of the quick save
  Holds holds;
};

class QuickSaveRoundTripProgram : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(QuickSaveRoundTripProgram, LoadsIntoTheSameScene) {
  const RoundTrip& row = GetParam();
  const FightSave::Fight still = StillScene(row.holds != Holds::Picture);
  ProgramRun run;
  run.Scene(row.scene).Option("EnableConsole").HangGuard(1200);
  const int saveAt = row.saveAt;
  if (row.holds == Holds::Everything) {
    FightSave::ExpectTheSameFight(run, still, Saving(still, saveAt),
                                  [saveAt](const ProgramRun&) { return saveAt; });
    return;
  }
  ASSERT_EQ(run.Script(Saving(still, saveAt)).Run(), 0) << run.Output();
  const FightSave::Look saved(run, still, saveAt);
  ASSERT_FALSE(saved.picture.empty()) << run.Output();

  ASSERT_EQ(run.Script(still.Loading()).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  const FightSave::Look loaded(run, still, FightSave::ResumedAt);
  EXPECT_EQ(loaded.picture.DifferingPixels(saved.picture, 8), 0) << "the same picture";
  FightSave::ExpectSameLook(still, saved, loaded);
}

// The hub's text and overlay groups are inactive while their objects are not: each object stays as
// active as it was saved, rather than taking its group's state as it joins it again. The arena's
// match (its clocks, and whether its statistics were asked for and shown) is saved with it, so the
// statistics window stays hidden after the load.
// What the rows do not hold to still drifts after the load: the sample scene's and the
// depot-as-sub-zone's routine records (two flag bytes), the tutorial's and the store's rifle lying on
// the ground (its place off by about 1e-4, float rounding of a place computed anew), and in the
// arena the scene's values and the four players' camera helpers.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickSaveRoundTripProgram,
    ::testing::Values(RoundTrip{"SampleScene", SampleScene::Name, 150, Holds::Picture},
                      RoundTrip{"Tutorial", SampleTutorial::Scene, 300, Holds::Picture},
                      RoundTrip{"Hub", SampleHub::HubScene, 150, Holds::Everything},
                      RoundTrip{"Store", SampleLevel::Name, 300, Holds::Picture},
                      RoundTrip{"DepotDuringTheOpeningLine", SampleDepot::Name, 300, Holds::Picture},
                      RoundTrip{"DepotAfterTheOpeningLine", SampleDepot::Name, 600, Holds::Everything},
                      RoundTrip{"DepotAsTheHubsSubZoneAfterTheOpeningLine", SampleDepotEnd::Scene, 600,
                                Holds::Picture},
                      RoundTrip{"Arena", SampleArena::Name, 300, Holds::TreeAndPicture}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.what); });

}  // namespace quicksaveroundtrip
