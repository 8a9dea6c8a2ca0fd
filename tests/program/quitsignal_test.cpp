// A quit signal from a terminal (SIGINT) or a service manager (SIGTERM) ends a run as Quit does: the
// engine shuts down in order and leaves what a run that ends by itself leaves, and the exit code
// tells the signal as the shell tells that of a program the signal ended (128 + its number).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

// The game menu shows: the run has come as far as a player who then closes the terminal.
const std::string AtTheMenu = std::string("1 wait window ") + SampleFrontEnd::GameMenu + " within 600\n";
const char MenuShown[] = "held before frame";

// The files of the run's folder, below it, but for the output and the script the test gave.
std::set<std::string> FilesLeft(const ProgramRun& run) {
  std::set<std::string> files;
  const std::filesystem::path folder = run.File("");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), folder).string());
  return files;
}

struct QuitSignalCase {
  const char* name;
  int signal;
  int exitCode;
};

class QuitSignal : public ::testing::TestWithParam<QuitSignalCase> {};

TEST_P(QuitSignal, EndsTheRunAsQuitDoesWithTheSignalsExitCode) {
  const QuitSignalCase& c = GetParam();
  ProgramRun signalled;
  signalled.Scene(SampleFrontEnd::LoaderScene).Script(AtTheMenu).SignalOnceOutputHas(c.signal, MenuShown);
  EXPECT_EQ(signalled.Run(), c.exitCode) << signalled.Output();
  EXPECT_TRUE(signalled.OutputContains("the program ends as on Quit")) << signalled.Output();
  EXPECT_FALSE(signalled.OutputContains("ended by signal")) << signalled.Output();
  EXPECT_FALSE(signalled.OutputContains("AddressSanitizer")) << signalled.Output();

  ProgramRun ended;
  ended.Scene(SampleFrontEnd::LoaderScene).Script(AtTheMenu + "+1 end\n");
  ASSERT_EQ(ended.Run(), 0) << ended.Output();
  EXPECT_EQ(FilesLeft(signalled), FilesLeft(ended))
      << "a run ended by the signal leaves what a run ended by itself does";
}

INSTANTIATE_TEST_SUITE_P(Program, QuitSignal,
                         ::testing::Values(QuitSignalCase{"Terminate", SIGTERM, 128 + SIGTERM},
                                           QuitSignalCase{"Interrupt", SIGINT, 128 + SIGINT}),
                         [](const ::testing::TestParamInfo<QuitSignalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
