// The played runs kept beside the sample content (tools/samplescene/play), replayed with the very
// command a person reads for each: the one its first lines give, which the sample content's guide
// (docs/) gives too. The command's options are those of scripts/run.sh (which starts on the intro,
// with the console and the script's lines on) followed by its own; its input script is the file as
// it stands. Each run plays to its end: every wait holds and nothing logs an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testpaths.h"
#include "tests/common/programrun.h"
#include "tests/program/playscript.h"

namespace playedrunsprogram {

namespace fs = std::filesystem;

const char* const RunCommand = "scripts/run.sh";
const char* const ScriptOption = "InputScript ";
const char* const PlayFolder = "tools/samplescene/play/";

// The options of the command that starts at the text's "scripts/run.sh": each "-o" with its line
// (quoted or one word), until the first word that is no "-o". Blanks and line ends between words
// count as one blank.
std::vector<std::string> CommandOptions(const std::string& text) {
  std::vector<std::string> options;
  size_t at = text.find(RunCommand);
  if (at == std::string::npos) return options;
  at += std::string(RunCommand).size();
  const auto skipBlanks = [&text, &at] {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  };
  for (;;) {
    skipBlanks();
    if (text.compare(at, 3, "-o ") != 0 && text.compare(at, 3, "-o\n") != 0) return options;
    at += 2;
    skipBlanks();
    const bool quoted = at < text.size() && text[at] == '"';
    const size_t end = quoted ? text.find('"', at + 1) : text.find_first_of(" \n`", at);
    const std::string raw = text.substr(at + (quoted ? 1 : 0), end - at - (quoted ? 1 : 0));
    std::string line;
    std::istringstream words(raw);
    for (std::string word; words >> word;) line += (line.empty() ? "" : " ") + word;
    options.push_back(line);
    if (end == std::string::npos) return options;
    at = end + (quoted ? 1 : 0);
  }
}

// The command the played run's first lines give: its comment lines joined, the comment marks and the
// shell's line continuations left out.
std::vector<std::string> FileCommand(const std::string& name) {
  std::istringstream in(PlayScript(name));
  std::string comments;
  for (std::string line; std::getline(in, line) && line.rfind("//", 0) == 0;) {
    line.erase(0, 2);
    if (!line.empty() && line.back() == '\\') line.pop_back();
    comments += line + "\n";
  }
  return CommandOptions(comments);
}

// Every command the README and the pages under docs/ give in backquotes.
std::vector<std::vector<std::string>> DocumentedCommands() {
  // The README stands at the repository's root, three folders above the played runs.
  const fs::path root = fs::path(testpaths::SamplePlay) / ".." / ".." / "..";
  std::vector<fs::path> pages = {root / "README.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs"))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  std::vector<std::vector<std::string>> commands;
  for (const fs::path& page : pages) {
    std::ifstream in(page);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t at = text.find(std::string("`") + RunCommand); at != std::string::npos;
         at = text.find(std::string("`") + RunCommand, at + 1)) {
      const size_t end = text.find('`', at + 1);
      commands.push_back(CommandOptions(text.substr(at + 1, end - at - 1)));
    }
  }
  return commands;
}

// The script a run ends with: the file's own end, else a few frames after its last step (every
// script's last wait has at most 20 frames of steps after it).
std::string EndedScript(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string frame, action, more;
    if (words >> frame >> action && action == "end" && !(words >> more) && frame.rfind("//", 0) != 0)
      return text;
  }
  return text + "+21 end\n";
}

class PlayedRunProgram : public testing::TestWithParam<const char*> {};

const char* const PlayedRuns[] = {"playthetutorial.txt", "winthelevel.txt", "guardswin.txt",
                                  "arenamatch.txt",      "arenafight.txt",  "arenasetup.txt",
                                  "rackandhazards.txt",  "arenafour.txt",   "flythedrone.txt"};

// Every played run in the folder is one of those replayed here.
TEST(PlayedRunsProgram, EveryPlayedRunIsReplayed) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(testpaths::SamplePlay))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  std::vector<std::string> replayed(std::begin(PlayedRuns), std::end(PlayedRuns));
  std::sort(replayed.begin(), replayed.end());
  EXPECT_EQ(files, replayed);
}

TEST_P(PlayedRunProgram, PlaysToItsEndWithTheCommandItsFileAndTheDocsGive) {
  const std::string name = GetParam();
  const std::string script = PlayScript(name);
  ASSERT_FALSE(script.empty()) << name;
  const std::vector<std::string> options = FileCommand(name);
  ASSERT_FALSE(options.empty()) << "no command in the first lines of " << name;
  const std::vector<std::vector<std::string>> documented = DocumentedCommands();
  EXPECT_NE(std::find(documented.begin(), documented.end(), options), documented.end())
      << "the README or a page under docs/ gives the command of " << name;
  ProgramRun run;
  // What scripts/run.sh gives before the caller's options, which come later and win.
  run.Scene("LW-Intro").Option("EnableConsole").Option("ScriptDebugPrint").HangGuard(2400);
  bool scripted = false;
  for (const std::string& option : options) {
    if (option == ScriptOption + (PlayFolder + name)) {
      run.Script(EndedScript(script));
      scripted = true;
    } else {
      run.Option(option);
    }
  }
  ASSERT_TRUE(scripted) << "the command plays " << PlayFolder << name;
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(Files, PlayedRunProgram, testing::ValuesIn(PlayedRuns));

}  // namespace playedrunsprogram
