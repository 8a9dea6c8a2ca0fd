// A quick save of a sample scene, taken at a frame with nothing of the player's doing, is quick-loaded
// in a second run of the same folder (fightsave.h): the load replaces the level without an error,
// the scene's tree and picture a few frames on are those of the saving run as many frames after its
// save, and a save on the frame after the load holds the first save's bytes. The frames are chosen
// where a scene's own timed state has moved on: the depot's opening line has ended by then.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/program/fightsave.h"
#include "tools/samplescene/sampledepot.h"

namespace quicksaveroundtrip {

struct RoundTrip {
  const char* what;
  const char* scene;
  int saveAt;  // the frame of the quick save
};

// Frames after the save at which the scene is looked at.
constexpr int LookAfter = 10;

class QuickSaveRoundTripProgram : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(QuickSaveRoundTripProgram, LoadsIntoTheSamePicture) {
  const RoundTrip& row = GetParam();
  FightSave::Fight still;
  still.lookAfter = LookAfter;
  still.wholeScene = true;
  const std::string saving = ProgramRun::Step(row.saveAt, "tap Ctrl+S") +
                             still.FromTheSave([&row](int n) { return std::to_string(row.saveAt + n); });

  ProgramRun run;
  run.Scene(row.scene).Option("EnableConsole").HangGuard(1200);
  FightSave::ExpectTheSameFight(run, still, saving, [&row](const ProgramRun&) { return row.saveAt; });
}

INSTANTIATE_TEST_SUITE_P(Table, QuickSaveRoundTripProgram,
                         ::testing::Values(
                             // The opening's subtitle has run out at frame 450.
                             RoundTrip{"DepotAfterTheOpeningLine", SampleDepot::Name, 600}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace quicksaveroundtrip
