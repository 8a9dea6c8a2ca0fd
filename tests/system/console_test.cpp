// The console behind the system interface: made by "EnableConsole", fed by the log channel, running
// the lines the system hands it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/common/lwtest.h"

namespace {

// Checks that text logged through SysCom and lines executed by the system end up in the console's
// output, which the tests read back by negative offsets. The fixture sets the option, has the
// system read its options and only then asks for the console, so that order matters. GlobalCom is
// shared state: it is cleared before the option is set and again at teardown, while the system
// still exists.
class PortableSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
};

class Shout : public CConsoleCommand {
 public:
  Shout() : CConsoleCommand("shout", "Says it loud") {}
  void Execute(const char* text) override { ZLOG("SHOUT %s", text ? text : ""); }
};

// The console's output lines, oldest first.
std::vector<std::string> Lines(ZConsole* console, int count) {
  std::vector<std::string> lines;
  // Offset -1 is the newest line, so a count of 2 reads -2 and then -1.
  for (int offset = -count; offset < 0; ++offset) lines.push_back(console->GetLine(offset));
  return lines;
}

class SystemConsoleTest : public ::testing::Test {
 protected:
  SystemConsoleTest() {
    GlobalCom.Clear();
    system.SetOption("EnableConsole", "");
    system.ReadOptions();
    console = system.GetConsole();
  }
  ~SystemConsoleTest() override { GlobalCom.Clear(); }

  CoreEnvironment env;
  LogCapture log;
  PortableSystem system;
  ZConsole* console = nullptr;
};

TEST_F(SystemConsoleTest, LogLinesArriveWithoutTheirSource) {
  ASSERT_NE(console, nullptr);
  SysCom->SetSource("engine/enginedata/zscene.cpp", 12)->Printf("loaded %d", 3);
  EXPECT_TRUE(log.Contains("(engine/enginedata/zscene.cpp:12)loaded 3"));
  EXPECT_STREQ(console->GetLine(-1), "loaded 3\n");
  SysCom->ConsolePrintf("only here");
  EXPECT_STREQ(console->GetLine(-1), "only here\n");
}

TEST_F(SystemConsoleTest, CommandsRunThroughTheSystemInterface) {
  ASSERT_NE(console, nullptr);
  Shout shout;
  system.RegisterConsoleCommand(&shout);
  system.ExecuteConsoleLine("shout hey");
  // The command's own output comes before the echo of its line, and only the logged text ends in a
  // newline.
  EXPECT_EQ(Lines(console, 2), (std::vector<std::string>{"SHOUT hey\n", "shout hey"}));

  // The help listing comes first, then the echo of the line.
  system.ExecuteConsoleLine("Help");
  std::vector<std::string> help = Lines(console, 6);
  EXPECT_EQ(help[0].substr(0, 10), "----------");
  EXPECT_EQ(help[4].substr(0, 10), "----------");
  EXPECT_EQ(help[5], "Help");
  // The three lines between the rules are joined so that the test does not depend on the order of
  // the commands.
  std::string listing = help[1] + help[2] + help[3];
  EXPECT_NE(listing.find("[shout] : Says it loud"), std::string::npos);
  EXPECT_NE(listing.find("[commands] : Displays list of all registered commands"), std::string::npos);

  system.ExecuteConsoleLine("shoot");
  EXPECT_STREQ(console->GetLine(-1), "shoot - Unknown command - use <commands> to display list");
  // shout is a local object, so it is unregistered before it goes out of scope; its name is
  // unknown from then on.
  system.UnregisterConsoleCommand(&shout);
  system.ExecuteConsoleLine("shout again");
  EXPECT_STREQ(console->GetLine(-1), "shout - Unknown command - use <commands> to display list");
}

}  // namespace
