// A quick save cut off while its parts took the slot's place, as a program ended between those moves
// leaves it: the first two parts of the new save in the slot, the third of the save before, and the
// new save's third part staged beside it ("1.3.new"). The quick load in the next run finishes the new
// save and loads it into the picture the saving run showed; with the staged part gone, the slot is
// refused in plain words and the level goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/scene/samplescene.h"

namespace {

constexpr int EarlierSaveAt = 150;
constexpr int SaveAt = 300;
constexpr int LookAfter = 10;
constexpr int LoadAt = 20;

std::string SaveAndLook(int saveAt) {
  return ProgramRun::Step(saveAt, "tap Ctrl+S") + ProgramRun::Step(saveAt + LookAfter, "tap Ctrl+F12") +
         ProgramRun::Step(saveAt + LookAfter + 2, "end");
}

// The slot as the program leaves it when it ends after the second part moved in.
void CutOffAfterTheSecondMove(ProgramRun& run) {
  run.Scene(SampleScene::Name).HangGuard(1200);
  ASSERT_EQ(run.Script(SaveAndLook(EarlierSaveAt)).Run(), 0) << run.Output();
  const std::string part3 = run.ProjectPath() + "/Save/1.3";
  const std::string earlier = run.File("earlier.3");
  std::filesystem::copy_file(part3, earlier);
  ASSERT_EQ(run.Script(SaveAndLook(SaveAt)).Run(), 0) << run.Output();
  std::filesystem::rename(part3, part3 + ".new");
  std::filesystem::rename(earlier, part3);
}

std::string Loading() {
  return ProgramRun::Step(LoadAt, "tap Ctrl+L") + ProgramRun::Step(LoadAt + 1 + LookAfter, "tap Ctrl+F12") +
         ProgramRun::Step(LoadAt + 1 + LookAfter + 2, "end");
}

TEST(QuickSaveCutOffProgram, TheCutOffSaveIsFinishedAndLoadsIntoItsPicture) {
  ProgramRun run;
  ASSERT_NO_FATAL_FAILURE(CutOffAfterTheSecondMove(run));
  const TgaPicture saved = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(saved.empty()) << run.Output();
  ASSERT_EQ(run.Script(Loading()).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  EXPECT_FALSE(std::filesystem::exists(run.ProjectPath() + "/Save/1.3.new"));
  EXPECT_EQ(run.Screenshot("pic0001.tga").DifferingPixels(saved, 8), 0) << "the picture of the later save";
}

TEST(QuickSaveCutOffProgram, ASlotOfTwoSavesThatCannotBeFinishedIsRefusedAndTheLevelGoesOn) {
  ProgramRun run;
  ASSERT_NO_FATAL_FAILURE(CutOffAfterTheSecondMove(run));
  std::filesystem::remove(run.ProjectPath() + "/Save/1.3.new");
  ASSERT_EQ(run.Script(Loading()).Run(), 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("ERROR: Savegame slot 1 holds parts of different saves")) << run.Output();
  EXPECT_TRUE(run.OutputContains("nothing was loaded and the game goes on")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 0) << "the level was not left";
}

}  // namespace
