// Odd options, options files and controls files given to the built program, as an unlucky or
// hostile user gives them: each is said in a line of its own, the rest still applies, and the run
// ends by itself with exit code 0, never with a signal or a sanitizer's report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/programrun.h"

namespace {

// What no run may end with: a signal, a sanitizer's report, a trap.
void ExpectCleanEnd(const ProgramRun& run, int exitCode) {
  EXPECT_EQ(exitCode, 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ended by signal")) << run.Output();
  EXPECT_FALSE(run.OutputContains("runtime error")) << run.Output();
  EXPECT_FALSE(run.OutputContains("AddressSanitizer")) << run.Output();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The run ends at AutoExit; a guard keeps a run that does not from holding the suite.
void EndAtAutoExit(ProgramRun& run) { run.Option("AutoExit 0.3").HangGuard(900); }

// Option values ---------------------------------------------------------------------------------

// Values that overflowed a float or an integer conversion (AutoExit's own values are read at the
// options' level: a run without auto-exit has no end of its own).
struct OddValue {
  const char* name;
  const char* option;   // an option line, or null
  const char* console;  // a console line at frame 5, or null
  const char* said;     // what the output must say
};

class OddOptionValue : public ::testing::TestWithParam<OddValue> {};

TEST_P(OddOptionValue, IsSaidAndTheRunEndsCleanly) {
  const OddValue& c = GetParam();
  ProgramRun run;
  run.Option("EnableConsole");
  EndAtAutoExit(run);
  if (c.option) run.Option(c.option);
  if (c.console) run.Script(std::string("5 console ") + c.console + "\n");
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains(c.said)) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
}

const char OutsideTheDevice[] = "is outside what the device makes";

INSTANTIATE_TEST_SUITE_P(
    Program, OddOptionValue,
    ::testing::Values(
        OddValue{"GammaNan", "GammaValue nan", nullptr, "ERROR: GammaValue needs a finite number"},
        OddValue{"ConsoleGammaNan", nullptr, "r_gamma nan", "ERROR: r_gamma needs a finite number"},
        OddValue{"ResolutionBeyondInt", "Resolution 2147483647x100", nullptr, OutsideTheDevice},
        OddValue{"ResolutionZero", "Resolution 0x0", nullptr, OutsideTheDevice},
        OddValue{"ResolutionNegative", "Resolution -5x-5", nullptr, OutsideTheDevice},
        OddValue{"ResolutionWide", "Resolution 65536x1", nullptr, OutsideTheDevice},
        OddValue{"ResolutionHuge", "Resolution 100000x100", nullptr, OutsideTheDevice},
        // "abc" reads as 0, which stopped game time (and AutoExit with it); -1 ran it backwards.
        OddValue{"TimeMultiplierNoNumber", nullptr, "ip_timemultiplier abc",
                 "ERROR: ip_timemultiplier 0 would stop game time or run it backwards"},
        OddValue{"TimeMultiplierNegative", nullptr, "ip_timemultiplier -1",
                 "ERROR: ip_timemultiplier -1 would stop game time or run it backwards"}),
    [](const ::testing::TestParamInfo<OddValue>& info) { return std::string(info.param.name); });

// The option names the menus store as numbers and flags, given as options (texts): the level reads
// them as the numbers they hold and runs to its end.
TEST(OddOptions, MenuValuesGivenAsOptionsKeepTheLevelRunning) {
  ProgramRun run;
  run.Scene("SampleLevel");
  for (const char* line :
       {"WideScreen 1", "Rumble0 1", "InvertHorizontal0 1", "InvertVertical0 1", "AutoLevel0 1",
        "ControlSettingP0 1", "MusicV 50", "SpeechV 50", "SfxV 50", "Multiplayer 0"})
    run.Option(line);
  EndAtAutoExit(run);
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  EXPECT_FALSE(run.OutputContains("GetVal error")) << run.Output();
  EXPECT_FALSE(run.OutputContains("is read as")) << run.Output();
}

// A quote or a line break inside an option's value stays in that value: the rest of it never
// becomes an option of its own (here the console, which would run the script's line).
TEST(OddOptions, AQuoteOrALineBreakInAnOptionNeverMakesAnotherOption) {
  for (const char* line :
       {"DifficultyLevel hard\" -o \"EnableConsole", "DifficultyLevel hard\nEnableConsole"}) {
    SCOPED_TRACE(line);
    ProgramRun run;
    run.Option(line).Script("5 console Dir\n");
    EndAtAutoExit(run);
    ExpectCleanEnd(run, run.Run());
    EXPECT_TRUE(run.OutputContains("ERROR: No console to run 'Dir'")) << run.Output();
    EXPECT_FALSE(run.OutputContains("Unknown Option")) << run.Output();
  }
  ProgramRun run;
  run.Option("DifficultyLevel hard\nEnableConsole");
  EndAtAutoExit(run);
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(
      run.OutputContains("holds a line break; it is left out (give each option with a -o of its own)"))
      << run.Output();
}

TEST(OddOptions, TheCatchAllSwitchIsNoUnknownOption) {
  ProgramRun run;
  run.Argument("-TC").Option("AutoExit 0.2").HangGuard(900);
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  EXPECT_FALSE(run.OutputContains("Unknown Option")) << run.Output();
}

// Options files ---------------------------------------------------------------------------------

struct OddFile {
  const char* name;
  std::string text;
  int extraOptions;  // "-o" lines of their own, "k<n> 1"
  const char* said;
};

std::string ShortLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "k" + std::to_string(i) + " 1\n";
  return text;
}

// Each definition doubles the one before: twenty of them ask for a gigabyte.
std::string ChainedDefines() {
  std::string text = "#define D0 " + std::string(1000, 'x') + "\n";
  for (int i = 1; i <= 20; ++i)
    text +=
        "#define D" + std::to_string(i) + " $D" + std::to_string(i - 1) + "$D" + std::to_string(i - 1) + "\n";
  return text + "Chained $D20\n";
}

class OddOptionsFile : public ::testing::TestWithParam<OddFile> {};

// The options file's damage is said; the command line's options still hold (the sample scene is
// named there), so the scene runs and ends at AutoExit.
TEST_P(OddOptionsFile, IsSaidAndTheCommandLineStillHolds) {
  const OddFile& c = GetParam();
  ProgramRun run;
  WriteFile(run.File("odd.ini"), c.text);
  run.Argument("@" + run.File("odd.ini"));
  EndAtAutoExit(run);
  for (int i = 0; i < c.extraOptions; ++i) run.Option("o" + std::to_string(i) + " 1");
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains(c.said)) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Program, OddOptionsFile,
    ::testing::Values(
        OddFile{"NulByte", std::string("LevelOfDetail 1\nbad\0line\nShadowDetail 1\n", 40), 0,
                "ERROR: Options file line 2 holds a NUL byte"},
        OddFile{"IfdefWithoutEndif", "#ifdef NOTDEFINED\nLevelOfDetail 1\n", 0,
                "ERROR: 1 #ifdef or #ifndef without #endif in the options file"},
        OddFile{"ChainedDefines", ChainedDefines(), 0, "is longer than 15999 bytes; it is left out"},
        OddFile{"StoreFullFromTheFile", ShortLines(1700), 0, "ERROR: The options store is full"},
        OddFile{"StoreFullFromTheCommandLine", "", 3000, "ERROR: The options store is full"}),
    [](const ::testing::TestParamInfo<OddFile>& info) { return std::string(info.param.name); });

// Controls files --------------------------------------------------------------------------------

TEST(OddControlsFile, RepeatedErrorsAreCountedNotRepeated) {
  ProgramRun run;
  std::string text = "<Settings>";
  for (int i = 0; i < 100000; ++i) text += "<a>";
  for (int i = 0; i < 100000; ++i) text += "</a>";
  text += "</Settings>\n";
  WriteFile(run.File("controls.xml"), text);
  run.Option("ConfigFile " + run.File("controls.xml"));
  EndAtAutoExit(run);
  ExpectCleanEnd(run, run.Run());
  EXPECT_EQ(run.OutputCount("Unknown start tag"), 2) << "the first, and the count of the others";
  EXPECT_TRUE(run.OutputContains("99999 more like \"Unknown start tag\"")) << run.Output();
  EXPECT_LT(run.Output().size(), 200000u);
}

// Input scripts --------------------------------------------------------------------------------

// A script of many bad lines is said in a few lines; a folder named as the script is said.
TEST(OddInputScript, ManyBadLinesAreCountedAndAFolderIsSaid) {
  {
    ProgramRun run;
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "soon tap S\n";
    run.Script(text);
    EndAtAutoExit(run);
    ExpectCleanEnd(run, run.Run());
    EXPECT_TRUE(run.OutputContains("29999 more lines need a frame number from 1; they are left out"))
        << run.Output();
    EXPECT_LT(run.Output().size(), 200000u);
  }
  ProgramRun run;
  mkdir(run.File("script").c_str(), 0700);
  run.Option("InputScript " + run.File("script"));
  EndAtAutoExit(run);
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("(it is a folder); no input is played")) << run.Output();
}

// Files written through a temporary file ----------------------------------------------------------

// A replay recorded into a link: the link stays, the recording goes to where it leads.
TEST(WritesThatReplace, ARecordingIntoALinkWritesItsTarget) {
  ProgramRun run;
  WriteFile(run.File("target.rec"), "old");
  ASSERT_EQ(symlink(run.File("target.rec").c_str(), run.File("link.rec").c_str()), 0);
  run.Option("RecordFile " + run.File("link.rec")).Option("SaveRecordRuntime");
  EndAtAutoExit(run);
  ExpectCleanEnd(run, run.Run());
  struct stat info;
  ASSERT_EQ(lstat(run.File("link.rec").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is not replaced";
  EXPECT_GT(ReadFile(run.File("target.rec")).size(), 100u) << "the recording is in the link's target";
}

// A FIFO without a reader cannot take the recording: that is said, and the FIFO stays.
TEST(WritesThatReplace, ARecordingIntoAFifoLeavesIt) {
  ProgramRun run;
  ASSERT_EQ(mkfifo(run.File("fifo.rec").c_str(), 0600), 0);
  run.Option("RecordFile " + run.File("fifo.rec")).Option("SaveRecordRuntime");
  EndAtAutoExit(run);
  ExpectCleanEnd(run, run.Run());
  struct stat info;
  ASSERT_EQ(lstat(run.File("fifo.rec").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is not replaced";
  EXPECT_TRUE(run.OutputContains("ERROR: Unable to write replay")) << run.Output();
}

// A save slot's part that is a link: the quick save writes through it.
TEST(WritesThatReplace, AQuickSaveIntoALinkWritesItsTarget) {
  ProgramRun run;
  std::string part = run.ProjectPath() + "/Save/1.1";
  mkdir((run.ProjectPath() + "/Save").c_str(), 0700);
  WriteFile(run.File("elsewhere"), "");
  ASSERT_EQ(symlink(run.File("elsewhere").c_str(), part.c_str()), 0);
  run.Option("AutoExit 0.6").Script("20 tap Ctrl+S\n").HangGuard(900);
  ExpectCleanEnd(run, run.Run());
  struct stat info;
  ASSERT_EQ(lstat(part.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is not replaced";
  EXPECT_GT(ReadFile(run.File("elsewhere")).size(), 0u) << run.Output();
}

}  // namespace
