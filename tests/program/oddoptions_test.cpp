// Odd options, options files and controls files given to the built program, as an unlucky or
// hostile user gives them: each is said in a line of its own, the rest still applies, and the run
// ends by itself with exit code 0, never with a signal or a sanitizer's report. Every console
// variable and every numeric option is given values that are no number, or none within any range.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/system/zoptionnumber.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"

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
  const char* option;           // an option line, or null
  const char* console;          // a console line at frame 5, or null
  const char* said;             // what the output must say
  const char* scene = nullptr;  // the scene of the run, the sample scene unless given
};

class OddOptionValue : public ::testing::TestWithParam<OddValue> {};

TEST_P(OddOptionValue, IsSaidAndTheRunEndsCleanly) {
  const OddValue& c = GetParam();
  ProgramRun run;
  run.Option("EnableConsole");
  EndAtAutoExit(run);
  if (c.option) run.Option(c.option);
  if (c.console) run.Script(std::string("5 console ") + c.console + "\n");
  if (c.scene) run.Scene(c.scene);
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
        // Off screen every pixel is drawn by the processor: 16384 x 16384 did not reach its AutoExit.
        OddValue{"ResolutionBeyondIntBothWays", "Resolution 2147483647x2147483647", nullptr,
                 "(1 to 16384 pixels a side): 3840x2160 is used"},
        OddValue{
            "ResolutionBeyondTheScreen", "Resolution 5000x100", nullptr,
            "ERROR: Resolution '5000x100' is larger than the screen shows (3840x2160): 3840x100 is used"},
        // "abc" read as 0, which stopped game time (and AutoExit with it); -1 ran it backwards.
        OddValue{"TimeMultiplierNoNumber", nullptr, "ip_timemultiplier abc",
                 "ERROR: ip_timemultiplier needs a finite number from 0 to 100: 'abc'; it stays 1"},
        OddValue{"TimeMultiplierNegative", nullptr, "ip_timemultiplier -1",
                 "ERROR: ip_timemultiplier needs a finite number from 0 to 100: '-1'; it stays 1"},
        OddValue{"TimeMultiplierZero", nullptr, "ip_timemultiplier 0",
                 "ERROR: ip_timemultiplier 0 would stop game time or run it backwards"},
        // Options read as texts, which anything passed without a word.
        OddValue{"WindowPlaceNoNumbers", "StartUpperPos abc", nullptr,
                 "ERROR: StartUpperPos needs <x>, <y> in whole numbers: 'abc'"},
        OddValue{"WindowPlaceOneNumber", "StartUpperPos 10 x", nullptr,
                 "ERROR: StartUpperPos needs <x>, <y> in whole numbers: '10 x'"},
        OddValue{"ControlModeNoMode", "LWControlMode abc", nullptr,
                 "ERROR: LWControlMode 'abc' is no control mode (a)"},
        OddValue{"SleepNoNumber", "sleep nan", nullptr,
                 "ERROR: sleep needs a finite number from 0 to 1: 'nan'"},
        // The value it keeps (none, -1) lies within the range it says.
        OddValue{"DumpAINoNumber", nullptr, "DumpAI nan",
                 "ERROR: DumpAI needs a finite number from -1 to 1000000: 'nan'; it stays -1",
                 SampleLevel::Name},
        // The controller set-up values read as numbers whatever they were: 5 and -1 turned a switch on.
        OddValue{"ControlSettingBeyond", "ControlSettingP0 99", nullptr,
                 "ERROR: ControlSettingP0 needs a finite number from 0 to 2: '99'; it stays 0",
                 SampleFrontEnd::LoaderScene},
        OddValue{"InvertSwitchBeyond", "InvertHorizontal0 5", nullptr,
                 "ERROR: InvertHorizontal0 needs a finite number from 0 to 1: '5'; it stays 0",
                 SampleFrontEnd::LoaderScene},
        OddValue{"RumbleSwitchNegative", "Rumble0 -1", nullptr,
                 "ERROR: Rumble0 needs a finite number from 0 to 1: '-1'; it stays 1",
                 SampleFrontEnd::LoaderScene},
        // Switches that any text turned on.
        OddValue{"AutoSaveSwitchNoNumber", "AutoSaveDisabled abc", nullptr,
                 "ERROR: AutoSaveDisabled needs a finite number from 0 to 1: 'abc'; it stays 0",
                 SampleLevel::Name},
        OddValue{"DebugSwitchNoNumber", "EnableDebugOptions nan", nullptr,
                 "ERROR: EnableDebugOptions needs a finite number"}),
    [](const ::testing::TestParamInfo<OddValue>& info) { return std::string(info.param.name); });

// An option given again with a value that is refused keeps the value of its line before: the run
// still ends at the first AutoExit.
struct LaterValue {
  const char* name;
  const char* line;
};

class RefusedLaterValue : public ::testing::TestWithParam<LaterValue> {};

TEST_P(RefusedLaterValue, KeepsTheValueOfTheLineBefore) {
  ProgramRun run;
  EndAtAutoExit(run);
  run.Option(GetParam().line);
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("'; it stays 0.3")) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(Program, RefusedLaterValue,
                         ::testing::Values(LaterValue{"NoNumber", "AutoExit nan"},
                                           LaterValue{"Bare", "AutoExit"},
                                           LaterValue{"ThreeNumbers", "AutoExit 1 2 3"}),
                         [](const ::testing::TestParamInfo<LaterValue>& info) {
                           return std::string(info.param.name);
                         });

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

// Numbers that are none, or within no setting's range -------------------------------------------

// What a careless or hostile user types or stores where a number belongs, with a test name for each.
struct OddNumber {
  const char* name;
  const char* text;
};
const OddNumber OddNumbers[] = {{"Nan", "nan"},
                                {"Infinity", "inf"},
                                {"MinusInfinity", "-inf"},
                                {"Huge", "1e11"},
                                {"MinusHuge", "-1e11"},
                                {"BelowTheIntegers", "-2147483649"},
                                {"BeyondTheUnsigned", "4294967296"},
                                {"Empty", ""}};

std::string OddNumberName(const ::testing::TestParamInfo<OddNumber>& info) { return info.param.name; }

// Registered commands that act on the run rather than hold a value: they reload the scene, write a
// screenshot, or print the whole scene or store, which would bury the run's output.
const std::set<std::string> Actions = {
    "Reload",  "ReloadScripts", "Dump",     "Dir",  "Hira",        "DirClip",      "HiraClip",
    "Globals", "ZDefines",      "commands", "Help", "dumpgeommem", "dumpeventmem", "dumpframeupdate"};

// Variables whose numbers met an integer conversion unchecked: each says every number it refuses.
const char* const ConvertedVariables[] = {"DumpAI", "r_font_size", "ListenerMode", "r_show_draw_modes"};

// The names the console's "Help" lists, "[name] : help" a line.
std::vector<std::string> ListedCommands(const std::string& output) {
  static const std::regex listed(R"(\[([^\] ]+)\] : )");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), listed); it != std::sregex_iterator();
       ++it)
    names.push_back((*it)[1]);
  return names;
}

// Whether the output says the variable refused the text.
bool Refused(const std::string& output, const std::string& variable, const std::string& text) {
  const std::string head = "ERROR: " + variable + " needs a finite number from ";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    const std::string line = output.substr(at, output.find('\n', at) - at);
    if (line.find(": '" + text + "'; it stays") != std::string::npos) return true;
  }
  return false;
}

// The frame by which the scene's objects, the menus' included, have registered their variables.
constexpr int ConsoleFrame = 60;

// The console's commands once the scene has started.
std::vector<std::string> SceneCommands(const std::string& scene) {
  ProgramRun run;
  run.Scene(scene).Option("EnableConsole").Script(std::to_string(ConsoleFrame) + " console Help\n");
  run.Option("AutoExit " + std::to_string((ConsoleFrame + 5) * ProgramRun::FrameStep)).HangGuard(900);
  ExpectCleanEnd(run, run.Run());
  return ListedCommands(run.Output());
}

class OddConsoleNumbers : public ::testing::TestWithParam<const char*> {};

// Every console variable of the scene is given each odd number in turn, all of them on one frame,
// and the scene runs on for a while before the next number. The empty value is the name alone.
TEST_P(OddConsoleNumbers, EveryVariableRefusesThemAndTheSceneRunsOn) {
  const std::vector<std::string> names = SceneCommands(GetParam());
  ASSERT_GT(names.size(), 20u);

  constexpr int FramesEach = 10;
  std::string script;
  int frame = ConsoleFrame;
  for (const OddNumber& number : OddNumbers) {
    for (const std::string& name : names) {
      if (!Actions.count(name))
        script += std::to_string(frame) + " console " + name + " " + number.text + "\n";
    }
    frame += FramesEach;
  }
  ProgramRun run;
  run.Scene(GetParam()).Option("EnableConsole").Script(script).HangGuard(900);
  run.Option("AutoExit " + std::to_string((frame + FramesEach) * ProgramRun::FrameStep));
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  for (const char* variable : ConvertedVariables) {
    if (std::find(names.begin(), names.end(), variable) == names.end()) continue;
    for (const OddNumber& number : OddNumbers) {
      if (*number.text)
        EXPECT_TRUE(Refused(run.Output(), variable, number.text)) << variable << " " << number.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Program, OddConsoleNumbers,
                         ::testing::Values(SampleLevel::Name, SampleFrontEnd::LoaderScene),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

class OddOptionNumbers : public ::testing::TestWithParam<OddNumber> {};

// Every numeric option the program reads is given the number in an options file (the command
// line's own options, the end of the run among them, still win); the level runs and ends by itself.
TEST_P(OddOptionNumbers, EveryOptionRefusesItAndTheLevelRuns) {
  ProgramRun run;
  std::string text;
  for (const ZOptionNumber::Entry& option : ZOptionNumber::All())
    text += option.name + " " + GetParam().text + "\n";
  WriteFile(run.File("numbers.ini"), text);
  run.Argument("@" + run.File("numbers.ini")).Scene(SampleLevel::Name);
  EndAtAutoExit(run);
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  EXPECT_TRUE(run.OutputContains(std::string("ERROR: ListenerMode needs a finite number from 0 to 3: '") +
                                 GetParam().text + "'"))
      << run.Output();
}

INSTANTIATE_TEST_SUITE_P(Program, OddOptionNumbers, ::testing::ValuesIn(OddNumbers), OddNumberName);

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

// A damaged copy of a settings file the user keeps: the controls file or the options file, empty,
// cut short or a folder in its place. It is said in a line and the run goes on to its end.
struct DamagedSettings {
  const char* name;
  bool controls;       // the controls file, else the options file
  const char* damage;  // "empty", "cut" or "folder"
  const char* said;
};

class DamagedSettingsFile : public ::testing::TestWithParam<DamagedSettings> {};

TEST_P(DamagedSettingsFile, IsSaidAndTheRunEndsCleanly) {
  const DamagedSettings& c = GetParam();
  ProgramRun run;
  const std::string path = run.File(c.controls ? "controls.xml" : "settings.ini");
  const std::string whole = c.controls ? "<Controls><Mapping Action=\"TapJump\" Activation=\"Hold\"><Key "
                                         "SCode=\"K_SPACE\"/></Mapping></Controls>\n"
                                       : "LevelOfDetail 1\nShadowDetail 1\n";
  const std::string damage = c.damage;
  if (damage == "folder") {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  } else {
    WriteFile(path, damage == "cut" ? whole.substr(0, whole.size() / 2) : "");
  }
  c.controls ? run.Option("ConfigFile " + path) : run.Argument("@" + path);
  EndAtAutoExit(run);
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains(c.said)) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Program, DamagedSettingsFile,
    ::testing::Values(DamagedSettings{"ControlsEmpty", true, "empty", "Unable to read key config file"},
                      DamagedSettings{"ControlsCutShort", true, "cut", "Error in config file"},
                      DamagedSettings{"ControlsFolder", true, "folder", "Unable to read key config file"},
                      DamagedSettings{"OptionsEmpty", false, "empty", "Unable to find"},
                      DamagedSettings{"OptionsCutShort", false, "cut", "AutoExit OK!"},
                      DamagedSettings{"OptionsFolder", false, "folder", "ERROR: Options file"}),
    [](const ::testing::TestParamInfo<DamagedSettings>& info) { return std::string(info.param.name); });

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
