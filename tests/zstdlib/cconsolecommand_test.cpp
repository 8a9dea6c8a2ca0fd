#include "engine/zstdlib/cconsolecommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/zstdlib/cconsolecommandlist.h"
#include "tests/common/lwtest.h"

namespace {

class ConsoleCommandTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

// Records what it was run with.
class RecordingCommand : public CConsoleCommand {
 public:
  RecordingCommand(const char* name, const char* help, std::vector<std::string>* runs)
      : CConsoleCommand(name, help), m_runs(runs) {}
  void Execute(const char* text) override {
    m_runs->push_back(std::string(GetName()) + ":" + (text ? text : "(null)"));
  }

 private:
  std::vector<std::string>* m_runs;
};

// Unregisters (and deletes) another command of its list when run.
class UnregisteringCommand : public CConsoleCommand {
 public:
  UnregisteringCommand(CConsoleCommandList* list, CConsoleCommand** victim)
      : CConsoleCommand("god", ""), m_list(list), m_victim(victim) {}
  void Execute(const char*) override {
    m_list->Unregister(*m_victim);
    delete *m_victim;
    *m_victim = nullptr;
  }

 private:
  CConsoleCommandList* m_list;
  CConsoleCommand** m_victim;
};

TEST_F(ConsoleCommandTest, VariableCommandsSetOrShowTheirVariable) {
  float f = 2.0f;
  CConsoleCommandFloat floatCommand("ip_timemultiplier", "time scale", &f, {0.0, 100.0});
  floatCommand.Execute(nullptr);
  EXPECT_TRUE(log.Contains("ip_timemultiplier(0x"));
  EXPECT_TRUE(log.Contains(") = 2.000000"));
  floatCommand.Execute("0.5");
  EXPECT_EQ(f, 0.5f);
  log.Clear();
  floatCommand.Execute("  ");
  EXPECT_EQ(f, 0.5f) << "blanks, as a completed name leaves them, show the value";
  EXPECT_TRUE(log.Contains(") = 0.500000"));
  floatCommand.Execute("abc");
  EXPECT_EQ(f, 0.5f);
  EXPECT_TRUE(
      log.Contains("ERROR: ip_timemultiplier needs a finite number from 0 to 100: 'abc'; it stays 0.5"));

  u8 flag = 0;
  CConsoleCommandBool boolCommand("r_fog", "fog", &flag);
  struct Case {
    const char* text;
    u8 value;
  } cases[] = {{"1", 1}, {"2", 1}, {"0", 0}, {"x", 0}, {"-1", 0}, {"1.0", 1}, {"0.5", 0}};
  for (const Case& c : cases) {
    boolCommand.Execute(c.text);
    EXPECT_EQ(flag, c.value) << c.text;
  }
  log.Clear();
  flag = 1;
  boolCommand.Execute(nullptr);
  EXPECT_TRUE(log.Contains(") = 1"));

  s32 count = 5;
  CConsoleCommandInt intCommand("ActorInfo", "", &count, AnyNumberRange);
  intCommand.Execute("-7.9");
  EXPECT_EQ(count, -7) << "a whole number is the number's whole part";
  intCommand.Execute("2147483648");
  EXPECT_EQ(count, -7);
  EXPECT_TRUE(
      log.Contains("ERROR: ActorInfo needs a finite number from -2147483648 to 2147483647: '2147483648'"));

  zstring text = "old";
  CConsoleCommandSZ stringCommand("sound_envdef", "environment", &text);
  stringCommand.Execute("cave");
  EXPECT_STREQ(text.c_str(), "cave");
  stringCommand.Execute(nullptr);
  EXPECT_STREQ(text.c_str(), "");
}

TEST_F(ConsoleCommandTest, CommandsOfOneNameRunInRegistrationOrder) {
  std::vector<std::string> runs;
  CConsoleCommandList list;
  RecordingCommand lower("god", "makes you immortal", &runs);
  RecordingCommand upper("GOD", "other help", &runs);
  list.Register(&lower);
  list.Register(&upper);
  EXPECT_TRUE(list.Execute("God", "1"));
  EXPECT_EQ(runs, (std::vector<std::string>{"god:1", "GOD:1"}));
  EXPECT_NE(list.Find("GOD"), nullptr);
  EXPECT_FALSE(list.Execute("nobody", nullptr));

  list.Execute("Help", "god");
  EXPECT_TRUE(log.Contains("makes you immortal"));
  EXPECT_FALSE(log.Contains("other help"));
  list.Unregister(&lower);
  list.Unregister(&upper);
  list.Unregister(&upper);  // not registered any more: nothing happens
}

TEST_F(ConsoleCommandTest, HelpShowsOneCommandOrAll) {
  std::vector<std::string> runs;
  CConsoleCommandList list;
  RecordingCommand silent("quiet", "", &runs);
  list.Register(&silent);
  list.Execute("help", " quiet ");
  EXPECT_TRUE(log.Contains("No help available"));
  list.Execute("help", "missing");
  EXPECT_TRUE(log.Contains("Command 'missing' not found"));

  log.Clear();
  list.Execute("help", nullptr);
  std::string dashes(79, '-');
  std::string text = log.text();
  size_t first = text.find(dashes);
  ASSERT_NE(first, std::string::npos);
  size_t commands = text.find("[commands] : Displays list of all registered commands");
  size_t help = text.find("[Help] : Displays info about a command");
  size_t quiet = text.find("[quiet] : No help available");
  size_t last = text.rfind(dashes);
  EXPECT_LT(first, commands);
  EXPECT_LT(commands, help);
  EXPECT_LT(help, quiet);
  EXPECT_LT(quiet, last);
  list.Unregister(&silent);
}

TEST_F(ConsoleCommandTest, UnregisteringTheLastCommandRemovesTheName) {
  std::vector<std::string> runs;
  CConsoleCommandList list;
  RecordingCommand zoom("zoom", "", &runs);
  RecordingCommand alpha("alpha", "", &runs);
  list.Register(&zoom);
  list.Register(&alpha);
  list.Execute("commands", nullptr);
  std::string text = log.text();
  EXPECT_LT(text.find("alpha"), text.find("commands"));
  EXPECT_LT(text.find("Help"), text.find("zoom"));

  list.Unregister(&zoom);
  log.Clear();
  list.Execute("commands", nullptr);
  EXPECT_FALSE(log.Contains("zoom"));
  EXPECT_FALSE(list.Execute("zoom", nullptr));
  EXPECT_EQ(list.Find("zoom"), nullptr);
  list.Unregister(&alpha);
}

TEST_F(ConsoleCommandTest, ACommandMayUnregisterAnotherWhileItsNameRuns) {
  std::vector<std::string> runs;
  CConsoleCommandList list;
  CConsoleCommand* victim = new RecordingCommand("god", "", &runs);
  UnregisteringCommand killer(&list, &victim);
  list.Register(&killer);
  list.Register(victim);
  EXPECT_TRUE(list.Execute("god", nullptr));
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(victim, nullptr);
  list.Unregister(&killer);
}

TEST_F(ConsoleCommandTest, DestroyingTheListReportsCommandsStillRegistered) {
  std::vector<std::string> runs;
  RecordingCommand left("leftover", "", &runs);
  {
    CConsoleCommandList list;
    list.Register(&left);
  }
  EXPECT_TRUE(log.Contains("Commands still registered at the console 1:"));
  EXPECT_TRUE(log.Contains("  leftover"));
  left.Execute("still alive");
  EXPECT_EQ(runs.back(), "leftover:still alive");
}

}  // namespace
