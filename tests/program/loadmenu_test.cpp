// The sample's load menu played as a person plays it: the profile made with the new-profile menu is
// listed, and "Continue" resumes it: its zone's loading screen swaps itself for the zone, the
// tutorial. A profile whose zone the game does not have is said and stays. (A damaged profile among
// others is said and removed in FrontEndProgram.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LWBackground/cplayerprofile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/optionwindowkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/sampletutorial.h"

namespace {

using Keys = OptionWindowKeys;

// Frames by which each step has long come: the new profile's OK after its menu opened; the profile
// shown once the search and the load have been said (a second each).
constexpr int OkAt = 170, ContinueAt = 310;

std::string Pushed(const std::string& scene) { return "Execute Push Scene " + scene; }

// Makes the offered profile with the new-profile menu, as a person does, in the run's documents
// folder (a folder of the run's folder).
void MakeProfile(ProgramRun& run, const std::string& documents = "documents") {
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(Keys::Press(Keys::MenuAt, "Return") + Keys::Press(OkAt, "Return"))
      .Option("AutoExit 5")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const std::string profiles = run.File(documents + "/Larkspur Wardens/Profiles/");
  ASSERT_TRUE(std::filesystem::exists(profiles + SampleFrontEnd::DefaultPlayerName + ".dat")) << run.Output();
}

// Continues the one profile from the load menu in a new start of the run: its zone's loading screen
// swaps itself for the zone, the tutorial.
void ContinueTheProfile(ProgramRun& run) {
  // Right from "New profile" to "Load profile"; with one profile "Continue" has the focus.
  run.Script(Keys::Press(Keys::MenuAt, "Right") + Keys::Press(Keys::MenuAt + 20, "Return") +
             Keys::Press(ContinueAt, "Return"))
      .Option("AutoExit 10");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const size_t loader = run.Output().find(Pushed(SampleFrontEnd::ResumeLevelLoader));
  ASSERT_NE(loader, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find(Pushed(SampleTutorial::Scene), loader), std::string::npos) << run.Output();
}

// The bands of rows holding a lit pixel, from the top: the lines of text the picture shows.
int TextLines(const TgaPicture& picture) {
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < picture.height; ++y) {
    bool lit = false;
    for (int x = 0; x < picture.width && !lit; ++x) {
      const TgaPicture::Rgb c = picture.At(x, y);
      lit = std::max({c.r, c.g, c.b}) > 100;
    }
    lines += lit && !inLine;
    inLine = lit;
  }
  return lines;
}

// The profile's page: its number, its name, its zone, difficulty and charisma each on a line of its
// own, not written over each other in the layout's corner, every text found in the locale.
TEST(LoadMenuProgram, TheProfilesPageShowsEachOfItsTextsOnALineOfItsOwn) {
  ProgramRun run;
  MakeProfile(run);
  if (HasFatalFailure()) return;
  run.Script(Keys::Press(Keys::MenuAt, "Right") + Keys::Press(Keys::MenuAt + 20, "Return") +
             ProgramRun::Step(ContinueAt + 90, "tap Ctrl+F12"))
      .Option("Resolution 640x480")
      .Option("AutoExit 9");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture page = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(page.empty()) << run.Output();
  EXPECT_GE(TextLines(page), 5);
  // The zone's line names the profile's area by its title and season.
  EXPECT_FALSE(run.OutputContains("failing to get locale resource")) << run.Output();
}

TEST(LoadMenuProgram, AProfileContinuedFromTheLoadMenuLoadsItsZoneThroughItsLoadingScreen) {
  ProgramRun run;
  MakeProfile(run);
  if (HasFatalFailure()) return;

  ContinueTheProfile(run);
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
}

// A documents folder whose name holds a backslash, as the desktop's settings may name it: the
// profile goes to that folder, not to folders the backslash would split it into, and the next start
// finds it there and continues it.
TEST(LoadMenuProgram, AProfileInADocumentsFolderWhoseNameHoldsABackslashIsContinuedAtTheNextStart) {
  ProgramRun run;
  run.Environment("XDG_DOCUMENTS_DIR", run.File("back\\slash"));
  MakeProfile(run, "back\\slash");
  if (HasFatalFailure()) return;
  EXPECT_FALSE(std::filesystem::exists(run.File("back"))) << run.Output();
  ContinueTheProfile(run);
}

// The profile's resume zone ("C01A" after the new-profile menu) made the code of no zone, and the
// file's check made anew, as a hand that mended a damaged profile would leave it.
void DamageZone(ProgramRun& run) {
  const std::string path =
      run.File("documents/Larkspur Wardens/Profiles/") + SampleFrontEnd::DefaultPlayerName + ".dat";
  std::vector<u8> file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(file.size(), size_t(CPlayerProfile::RecordSize) + 4);
  const std::string zone = SampleTutorial::Code;
  const auto at =
      std::search(file.begin(), file.begin() + CPlayerProfile::RecordSize, zone.begin(), zone.end());
  ASSERT_NE(at, file.begin() + CPlayerProfile::RecordSize) << "the profile's zone";
  at[2] = 'q';
  StoreLE32(file.data() + CPlayerProfile::RecordSize,
            u32(crc32(crc32(0, nullptr, 0), file.data(), uInt(CPlayerProfile::RecordSize))));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// "Continue" on a profile whose zone the game does not have says so, and the profile stays in the
// menu: no zone is asked for, its "Ok" leaves the load menu open, and Escape goes back to the game
// menu.
TEST(LoadMenuProgram, AProfileWhoseZoneTheGameDoesNotHaveIsSaidAndStaysInTheMenu) {
  ProgramRun run;
  MakeProfile(run);
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(DamageZone(run));
  const std::string menu = std::string(" wait window ") + SampleFrontEnd::LoadMenu + " within 600\n";
  run.Script(std::string("1 wait window ") + SampleFrontEnd::GameMenu +
             " within 600\n+10 tap Right\n+20 tap Return\n+21" + menu +
             "+10 tap Return\n"
             "+11 wait says Message The profile's zone C0qA is not in the game. within 300\n"
             "+60 tap Return\n+61" +
             menu + "+30 tap Escape\n+31 wait window " + SampleFrontEnd::GameMenu + " within 600\n+10 end\n")
      .Option("AutoExit 40");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_EQ(run.OutputCount("names the zone C0qA, which the game does not have"), 1) << run.Output();
  EXPECT_FALSE(run.OutputContains("Execute Push Scene Singleplayer")) << run.Output();
  EXPECT_FALSE(run.OutputContains("ScratchedDisc")) << run.Output();
}

}  // namespace
