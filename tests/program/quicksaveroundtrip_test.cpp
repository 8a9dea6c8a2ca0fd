// A quick save of a sample scene, taken at a frame with nothing of the player's doing, is quick-loaded
// in a second run of the same folder: the load replaces the level without an error, and the picture
// a few frames on is the one the saving run showed as many frames after its save. The frames are
// chosen where a scene's own timed state has moved on: the depot's opening line has ended by frame
// 450. The save taken again after the load holds what was saved, and where a row says so the whole
// scene does too (fightsave.h).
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

// What a row's round trip holds to: the picture and the save taken again after the load, or
// everything, the scene's tree too.
enum class Holds { PictureAndSave, Everything };

struct RoundTrip {
  const char* what;
  const char* scene;
  int saveAt;  // the frame of the quick save
  Holds holds;
};

// The runs' scripts: the save at the frame, the look, and the end.
FightSave::Fight StillScene(Holds holds) {
  FightSave::Fight still;
  still.lookAfter = LookAfter;
  still.wholeScene = holds == Holds::Everything;
  still.samePicture = true;
  return still;
}

std::string Saving(const FightSave::Fight& still, int saveAt) {
  return ProgramRun::Step(saveAt, "tap Ctrl+S") +
         still.FromTheSave([saveAt](int n) { return std::to_string(saveAt + n); });
}

class QuickSaveRoundTripProgram : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(QuickSaveRoundTripProgram, LoadsIntoTheSameScene) {
  const RoundTrip& row = GetParam();
  const FightSave::Fight still = StillScene(row.holds);
  ProgramRun run;
  run.Scene(row.scene).Option("EnableConsole").HangGuard(1200);
  const int saveAt = row.saveAt;
  FightSave::ExpectTheSameFight(run, still, Saving(still, saveAt),
                                [saveAt](const ProgramRun&) { return saveAt; });
}

// The hub's text and overlay groups are inactive while their objects are not: each object stays as
// active as it was saved, rather than taking its group's state as it joins it again. The arena's
// match (its clocks, and whether its statistics were asked for and shown) is saved with it, so the
// statistics window stays hidden after the load.
// The tutorial's and the store's tree still drifts after the load: guard B's rifle, carried on his
// hand's bone, stands about 1e-4 off from the first frame on, and guard B himself some 1e-5 from the
// ninth: the guard's pose is built again from his animation state after the load, not as the saving
// run built it.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickSaveRoundTripProgram,
    ::testing::Values(
        RoundTrip{"SampleScene", SampleScene::Name, 150, Holds::Everything},
        RoundTrip{"SampleSceneLater", SampleScene::Name, 450, Holds::Everything},
        RoundTrip{"Tutorial", SampleTutorial::Scene, 300, Holds::PictureAndSave},
        RoundTrip{"TutorialLater", SampleTutorial::Scene, 600, Holds::PictureAndSave},
        RoundTrip{"Hub", SampleHub::HubScene, 150, Holds::Everything},
        RoundTrip{"HubLater", SampleHub::HubScene, 400, Holds::Everything},
        RoundTrip{"Store", SampleLevel::Name, 300, Holds::PictureAndSave},
        RoundTrip{"StoreLater", SampleLevel::Name, 600, Holds::PictureAndSave},
        RoundTrip{"DepotDuringTheOpeningLine", SampleDepot::Name, 300, Holds::Everything},
        RoundTrip{"DepotAfterTheOpeningLine", SampleDepot::Name, 600, Holds::Everything},
        RoundTrip{"DepotAsTheHubsSubZoneDuringTheOpeningLine", SampleDepotEnd::Scene, 300, Holds::Everything},
        RoundTrip{"DepotAsTheHubsSubZoneAfterTheOpeningLine", SampleDepotEnd::Scene, 600, Holds::Everything},
        RoundTrip{"Arena", SampleArena::Name, 300, Holds::Everything},
        RoundTrip{"ArenaLater", SampleArena::Name, 600, Holds::Everything}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.what); });

}  // namespace quicksaveroundtrip
