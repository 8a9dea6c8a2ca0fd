// A saved game that cannot be loaded, as a person meets it: the quick load of a save whose scene name
// is gone starts the game over from the loader, the menu opens the load error window, its "Ok" leads
// on to the game menu, and the profile saved before is still loaded by the load menu. A save that
// passes every check made before the level is left but fails while it is restored leads to the error
// scene's window and on to the game menu, and leaves none of its program-wide values behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/programrun.h"
#include "tests/common/savepartfile.h"
#include "tools/samplescene/frontend/sampleerrorscene.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// A new profile from the game menu (saved as it is made), then a quick save in its level.
void MakeProfileAndQuickSave(ProgramRun& run) {
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(
          "1 wait window GameMenu within 400\n"
          "+5 tap Return\n"
          "+6 wait window NewMenu within 400\n"
          "+10 tap Return\n"
          "+11 wait health Hero > 0 within 2000\n"
          "+20 tap Ctrl+S\n")
      .Option("AutoExit 12")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
}

// The saved scene name of the quick save's first part made empty, the part's check made anew.
void DropSavedSceneName(ProgramRun& run) {
  const std::string path = run.ProjectPath() + "/Save/1.1";
  SavePartFile part;
  ASSERT_TRUE(part.Read(path)) << run.Output();
  u32 size = 0;
  u8* buffer = part.Buffer(SAVEBUFFER_VERSIONANDSCENENAME, &size);
  ASSERT_GE(size, 9u);
  StoreLE32(buffer + 4, 0);  // after the version: the name's length
  ASSERT_TRUE(part.Write(path));
}

TEST(LoadErrorProgram, ASaveThatCannotBeLoadedIsSaidAndTheProfileStaysLoadable) {
  ProgramRun run;
  ASSERT_NO_FATAL_FAILURE(MakeProfileAndQuickSave(run));
  ASSERT_NO_FATAL_FAILURE(DropSavedSceneName(run));
  // Right leads from "New profile" to "Load profile".
  run.Scene(SampleLevel::Name)
      .Script(
          "1 wait health Hero > 0 within 600\n"
          "+20 tap Ctrl+L\n"
          "+21 wait window LoadError within 1500\n"
          "+5 tap Ctrl+F12\n"
          "+10 tap Return\n"
          "+11 wait window GameMenu within 600\n"
          "+10 tap Right\n"
          "+20 tap Return\n"
          "+21 wait window LoadMenu within 600\n"
          "+5 tap Ctrl+F12\n"
          "+6 end\n")
      .Option("Resolution 640x480")
      .Option("AutoExit 40");  // the first run's 12 s would end it early
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  // The load error window says the failed load; the load menu shows the profile.
  const TgaPicture error = run.Screenshot("pic0001.tga");
  const TgaPicture profile = run.Screenshot("pic0002.tga");
  ASSERT_FALSE(error.empty());
  ASSERT_FALSE(profile.empty());
  EXPECT_GT(error.PixelsNear(0xFFFFFF, 8), 200) << "the message's letters";
  EXPECT_GT(profile.PixelsNear(0xFFFFFF, 8), 200) << "the profile page's letters";
}

// The quick save's game data counts more fence gates than a scene may hold, its part's check made
// anew: nothing read before the level is left looks at the game data, so the restore meets it.
void CountTooManyFenceGates(const std::string& path) {
  SavePartFile part;
  ASSERT_TRUE(part.Read(path));
  u32 size = 0;
  u8* buffer = part.Buffer(SAVEBUFFER_GAMEDATA, &size);
  ASSERT_GE(size, 4u);
  StoreLE32(buffer, 0x7FFFFFFF);  // the first count
  ASSERT_TRUE(part.Write(path));
}

TEST(LoadErrorProgram, ARestoreThatFailsLeavesNothingOfTheSaveAndLeadsToTheGameMenu) {
  // The saving run's mouse is inverted; the loading run, in a folder of its own, has no such option.
  ProgramRun saving;
  saving.Scene(SampleLevel::Name)
      .Option("InvertMouse 1")
      .Script("1 wait health Hero > 0 within 600\n+20 tap Ctrl+S\n+22 end\n")
      .HangGuard(600);
  ASSERT_EQ(saving.Run(), 0) << saving.Output();
  ProgramRun run;
  std::filesystem::create_directories(run.ProjectPath() + "/Save");
  for (const char* part : {"1.1", "1.2", "1.3"})
    std::filesystem::copy_file(saving.ProjectPath() + "/Save/" + part, run.ProjectPath() + "/Save/" + part);
  ASSERT_NO_FATAL_FAILURE(CountTooManyFenceGates(run.ProjectPath() + "/Save/1.3"));
  run.Scene(SampleLevel::Name)
      .Option("EnableConsole")
      .Script(std::string("1 wait health Hero > 0 within 600\n"
                          "+20 tap Ctrl+L\n"
                          "+21 wait window ") +
              SampleErrorScene::WindowName +
              " within 1500\n"
              "+5 console Globals\n"
              "+6 tap Ctrl+F12\n"
              "+10 tap Return\n"
              "+11 wait window GameMenu within 600\n"
              "+5 end\n")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("ERROR: The saved game of slot 1 could not be restored")) << run.Output();
  EXPECT_FALSE(run.OutputContains("name:InvertMouse")) << "the save's options stay behind";
  EXPECT_TRUE(run.OutputContains("name:strErrorScene")) << run.Output();
  const TgaPicture error = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(error.empty()) << run.Output();
  EXPECT_GT(error.PixelsNear(0xFFFFFF, 8), 200) << "the error window's letters";
}

}  // namespace
