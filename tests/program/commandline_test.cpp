// The command line as a person types it: help and the version are answered and the program ends
// with 0; a command line that cannot be run is said in one line and ends with 2 before the engine
// starts; an argument or option whose value is wrong in some other way is said in plain words and
// the run goes on to its end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/arena/samplearena.h"

namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;  // "<run>" stands for the run's folder
  const char* scene;                   // the sample project's scene the game runs on; null: the program alone
  const char* said;                    // a line of the output ("<run>" as above)
  int exitCode;
  const char* notSaid = nullptr;   // what the output must not hold
  const char* alsoSaid = nullptr;  // a further line the output holds
};

std::string InRun(const ProgramRun& run, std::string text) {
  const std::string folder = run.File("");
  for (size_t at = text.find("<run>/"); at != std::string::npos; at = text.find("<run>/", at))
    text.replace(at, 6, folder);
  return text;
}

// Controls that break off on line 2: a tag starts where an attribute belongs.
const char BrokenControls[] = "<Controls>\n<Mapping <Key/>\n</Controls>\n";

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, SaysWhatIsWrongAndEndsWithItsCode) {
  const CommandLineCase& c = GetParam();
  ProgramRun run;
  mkdir(run.File("folder").c_str(), 0700);
  std::ofstream(run.File("controls.xml")) << BrokenControls;
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(InRun(run, argument));
  int exitCode = 0;
  if (c.scene) {
    for (const std::string& argument : arguments) run.Argument(argument);
    exitCode = run.Scene(c.scene).Option("AutoExit 0.3").HangGuard(900).Run();
    EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  } else {
    // The program alone has no end of its own once it runs: these end before it does, and the
    // guard ends a run that does not.
    exitCode = run.HangGuard(60).RunProgram(ProgramRun::ProgramFile(), arguments);
    EXPECT_FALSE(run.OutputContains("Starting engine")) << run.Output();
  }
  EXPECT_EQ(exitCode, c.exitCode) << run.Output();
  EXPECT_TRUE(run.OutputContains(InRun(run, c.said))) << run.Output();
  if (c.notSaid) EXPECT_FALSE(run.OutputContains(c.notSaid)) << run.Output();
  if (c.alsoSaid) EXPECT_TRUE(run.OutputContains(c.alsoSaid)) << run.Output();
  EXPECT_FALSE(run.OutputContains("runtime error")) << run.Output();
  EXPECT_FALSE(run.OutputContains("AddressSanitizer")) << run.Output();
}

const char UsageHead[] = "Usage: LarkspurWarden [@file | -i file] [-o \"key value\"]...";

INSTANTIATE_TEST_SUITE_P(
    Program, CommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, nullptr, UsageHead, 0},
        CommandLineCase{"ShortHelp", {"-h"}, nullptr, "Options file, when the command line names none: ", 0},
        CommandLineCase{"OneDashHelp", {"-o", "Window", "-help"}, nullptr, UsageHead, 0},
        CommandLineCase{"Version", {"--version"}, nullptr, "LarkspurWarden 1.0\n", 0},
        CommandLineCase{"UnknownWord",
                        {"-o", "Window", "--fullscreen"},
                        nullptr,
                        "Unknown Option: --fullscreen (--help lists the options)",
                        2},
        CommandLineCase{
            "OptionsFileSwitchAlone", {"-i"}, nullptr, "ERROR: -i is given without an options file name", 2},
        CommandLineCase{"DefineAlone", {"-D"}, nullptr, "ERROR: -D is given without a name to define", 2},
        CommandLineCase{"OptionLineSwitchAlone",
                        {"-o", "Window", "-o"},
                        nullptr,
                        "ERROR: -o is given without an option line",
                        2},
        CommandLineCase{"OptionsFileGivenAsOptionLine",
                        {"-o", "@/nonexistent"},
                        nullptr,
                        "ERROR: -o takes an option line, and @/nonexistent names an options file: give "
                        "it without -o",
                        2},
        // The scene named before stays.
        CommandLineCase{"EmptyScene",
                        {"-o", "DefaultScene "},
                        "Sample",
                        "ERROR: DefaultScene is given without a scene name; the line is left out",
                        0,
                        nullptr,
                        "SCENES\\Sample"},
        CommandLineCase{"OptionsFileFolder",
                        {"-i", "<run>/folder"},
                        "Sample",
                        "ERROR: Options file <run>/folder is a folder; no options file is read",
                        0,
                        "larger than"},
        CommandLineCase{"IncludedFolder",
                        {"@<run>/folder"},
                        "Sample",
                        "ERROR: Options file <run>/folder is a folder; no options file is read",
                        0,
                        "larger than"},
        CommandLineCase{"ErrorLogOutOfReach",
                        {"-o", "ErrorLog /nonexistent/dir/e.log"},
                        "Sample",
                        "ERROR: The error log cannot be written to /nonexistent/dir/e.log (No such file or "
                        "directory); it goes to ",
                        0},
        CommandLineCase{
            "MissingReplay",
            {"-o", "PlayFile /nonexistent"},
            "Sample",
            "ERROR: Replay /nonexistent is missing; nothing is played back and the run goes on live",
            0,
            "stuff will go wrong"},
        CommandLineCase{"PlayersBeyondTheScreen",
                        {"-o", "Multiplayer 1", "-o", "MP_NumberOfPlayers 5"},
                        SampleArena::Name,
                        "ERROR: MP_NumberOfPlayers needs a finite number from 2 to 4: '5'; it stays 2",
                        0,
                        "cannot share the screen"},
        // The match's limit and kind given as options were read as texts: the match had no time (the
        // script prints its seconds).
        CommandLineCase{"MatchLimitGiven",
                        {"-o", "Multiplayer 1", "-o", "MP_NumberOfPlayers 2", "-o", "MP_KOTHGameType 1", "-o",
                         "MP_KOTHLimit 3", "-o", "ScriptDebugPrint"},
                        SampleArena::Name,
                        "] : 180.000000",
                        0},
        CommandLineCase{"MatchKindNoNumber",
                        {"-o", "Multiplayer 1", "-o", "MP_NumberOfPlayers 2", "-o", "MP_KOTHGameType time",
                         "-o", "MP_KOTHLimit 40"},
                        SampleArena::Name,
                        "ERROR: MP_KOTHGameType needs a finite number from 0 to 1: 'time'; it stays 0",
                        0,
                        nullptr,
                        "ERROR: MP_KOTHLimit needs a finite number from 0 to 30: '40'; it stays 3"},
        CommandLineCase{"BrokenControlsFile",
                        {"-o", "ConfigFile <run>/controls.xml"},
                        "Sample",
                        "Error in config file <run>/controls.xml line 2, column 10: not well-formed (invalid "
                        "token)",
                        0,
                        "(code "}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// Without a scene to start with the window stays black: the program says why, and runs to its end.
TEST(CommandLineProgram, WithoutASceneTheProgramSaysWhyItShowsNothing) {
  ProgramRun run;
  const int code =
      run.HangGuard(120).RunProgram(ProgramRun::ProgramFile(), {"-o", "Window", "-o", "AutoExit 0.3"});
  EXPECT_EQ(code, 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("WARNING: No scene to start with: name one with -o \"DefaultScene <name>\""))
      << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
}

}  // namespace
