// The console: output ring and scrolling, line editing, history, tab completion and running lines.
#include "engine/zstdlib/zconsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/lwtest.h"

namespace {

// Logs each run as "name:arguments" in the test's vector, so one comparison covers which commands
// ran, in what order and with what text. A null argument text is logged as "(null)", which keeps
// it distinct from an empty one.
class RecordingCommand : public CConsoleCommand {
 public:
  RecordingCommand(const char* name, std::vector<std::string>* runs)
      : CConsoleCommand(name, ""), m_runs(runs) {}
  void Execute(const char* text) override {
    m_runs->push_back(std::string(GetName()) + ":" + (text ? text : "(null)"));
  }

 private:
  std::vector<std::string>* m_runs;
};

// Runs another line through the console while it runs.
class NestingCommand : public CConsoleCommand {
 public:
  explicit NestingCommand(ZConsole* console) : CConsoleCommand("outer", ""), m_console(console) {}
  // Re-enters ExecuteText while the console is still inside the call that started this command.
  void Execute(const char*) override { m_console->ExecuteText("inner 1"); }

 private:
  ZConsole* m_console;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) console->OnChar(*p, 1);
  }
  void Key(int key, int repeat = 1) { console->OnKeyDown(key, repeat); }
  std::string Input() { return console->GetLine(0); }

  CoreEnvironment env;
  LogCapture log;
  // Created after env and log, and deleted in the destructor's body, so both exist for the
  // console's whole life.
  ZConsole* console = new ZConsole();
  std::vector<std::string> runs;

  ~ConsoleTest() override { delete console; }
};

TEST_F(ConsoleTest, OutputRingKeepsTheLast1000Lines) {
  EXPECT_STREQ(console->GetLine(-1), "");
  EXPECT_STREQ(console->GetLine(-1000), "");
  for (int i = 0; i <= 1000; ++i) console->Printf("line %d", i);
  EXPECT_STREQ(console->GetLine(-1), "line 1000");
  EXPECT_STREQ(console->GetLine(-2), "line 999");
  // The very first line was overwritten; the oldest left is line 1.
  EXPECT_STREQ(console->GetLine(-1000), "line 1");
  // One past either end of the ring reads as an empty line.
  EXPECT_STREQ(console->GetLine(-1001), "");
  EXPECT_STREQ(console->GetLine(1001), "");
}

TEST_F(ConsoleTest, LinesLoseTheirSourcePrefixAndAreCut) {
  console->Printf("file(12) : loaded");
  EXPECT_STREQ(console->GetLine(-1), " : loaded");
  // The cut ends at the first closing bracket, so brackets later in the text survive.
  console->Printf("(engine/x.cpp:7)text (with brackets)");
  EXPECT_STREQ(console->GetLine(-1), "text (with brackets)");
  console->Printf("no bracket");
  EXPECT_STREQ(console->GetLine(-1), "no bracket");

  console->Printf("%s", std::string(300, 'a').c_str());
  EXPECT_EQ(std::string(console->GetLine(-1)), std::string(149, 'a'));
  // A format of 1,024 characters or more adds nothing (the formats here hold no conversions).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
  console->Printf(std::string(1024, 'b').c_str());
  // Still the line of 'a's, which shows that the long format added no line at all.
  EXPECT_EQ(std::string(console->GetLine(-1)), std::string(149, 'a'));
  console->Printf(std::string(1023, 'b').c_str());
  EXPECT_EQ(std::string(console->GetLine(-1)), std::string(149, 'b'));
#pragma GCC diagnostic pop
}

TEST_F(ConsoleTest, ScrollingStopsAtTheRingsEnds) {
  for (int i = 0; i < 5; ++i) console->Printf("line %d", i);
  // Page Up moves the view back one line, to offset -1, so line -1 now reads what was line -2.
  Key(ZConsole::KeyPageUp);
  EXPECT_STREQ(console->GetLine(-1), "line 3");
  Key(ZConsole::KeyPageDown);
  // The second press has nowhere to go: the offset stops at 0, the newest line.
  Key(ZConsole::KeyPageDown);
  EXPECT_EQ(console->GetScrollOffset(), 0);
  for (int i = 0; i < 1001; ++i) Key(ZConsole::KeyPageUp);
  EXPECT_EQ(console->GetScrollOffset(), -1000);
  // The scroll offset is added to the requested line: -1 - 1000 = -1001 lies outside the ring and
  // reads as empty.
  EXPECT_STREQ(console->GetLine(-1), "");
  // Offsets that reach back past the scroll position stay inside the ring.
  EXPECT_STREQ(console->GetLine(1), "");
  // 995 - 1000 = -5, the oldest of the five lines printed.
  EXPECT_STREQ(console->GetLine(995), "line 0");
}

TEST_F(ConsoleTest, EditingKeepsThePromptAndTheLineLimit) {
  EXPECT_EQ(Input(), ">");
  Key(ZConsole::KeyBackspace);
  EXPECT_EQ(Input(), ">");
  Type("abc");
  // Neither the tab character nor a byte above ASCII enters the line; completion comes through
  // OnKeyDown instead.
  console->OnChar('\t', 1);
  console->OnChar(0xE9, 1);
  console->OnChar('x', 0);  // a count of 0 counts as 1
  EXPECT_EQ(Input(), ">abcx");
  // Delete removes from the end of the line just as Backspace does, once per repeat.
  Key(ZConsole::KeyDelete, 2);
  EXPECT_EQ(Input(), ">ab");
  Key(ZConsole::KeyBackspace, 10);
  EXPECT_EQ(Input(), ">");
  console->OnChar('z', 500);
  // The line stops at 198 typed characters, 199 with the prompt, however large the repeat count.
  EXPECT_EQ(Input(), ">" + std::string(198, 'z'));
  Key(ZConsole::KeyEscape);
  EXPECT_EQ(Input(), ">");
}

TEST_F(ConsoleTest, HistoryRecallsAndWrapsAfter20Entries) {
  Key(ZConsole::KeyUp);  // nothing to recall
  EXPECT_EQ(Input(), ">");
  console->AddHistory("one");
  console->AddHistory("two");
  Key(ZConsole::KeyUp);
  EXPECT_EQ(Input(), ">two");
  Key(ZConsole::KeyUp);
  EXPECT_EQ(Input(), ">one");
  // Empty entries are skipped: backwards from the oldest wraps to the newest.
  Key(ZConsole::KeyUp);
  EXPECT_EQ(Input(), ">two");
  // Forwards from the newest entry passes the empty ones and wraps to the oldest.
  Key(ZConsole::KeyDown);
  EXPECT_EQ(Input(), ">one");

  // These 19 entries and the two above make 21, one more than the history holds. Twenty presses of
  // Up then run from entry 21 down to entry 3 and end at "two".
  for (int i = 3; i <= 21; ++i) console->AddHistory(("entry " + std::to_string(i)).c_str());
  // The 21st entry replaced the first.
  std::vector<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    Key(ZConsole::KeyUp);
    seen.push_back(Input());
  }
  EXPECT_EQ(seen.front(), ">entry 21");
  EXPECT_EQ(seen.back(), ">two");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ">one"), 0);
}

TEST_F(ConsoleTest, TabCompletesAndCyclesThroughMatchingNames) {
  RecordingCommand help("help", &runs), hello("Hello", &runs), other("hex", &runs);
  console->RegisterCommand(&help);
  console->RegisterCommand(&hello);
  Type("he");
  Key(ZConsole::KeyTab);
  // Names match without regard to case and are offered in alphabetical order, not in order of
  // registration. The completed name gets a capital first letter and a trailing space.
  EXPECT_EQ(Input(), ">Hello ");
  Key(ZConsole::KeyTab);
  EXPECT_EQ(Input(), ">Help ");
  Key(ZConsole::KeyTab);  // no further name begins with "he"
  EXPECT_EQ(Input(), ">Help ");
  // While Shift is held down, Tab steps backwards through the matches.
  Key(ZConsole::KeyShift);
  Key(ZConsole::KeyTab);
  EXPECT_EQ(Input(), ">Hello ");
  console->OnKeyUp(ZConsole::KeyShift, 1);

  // Another key ends the completion: the next Tab searches the typed text afresh.
  Key(ZConsole::KeyBackspace, 3);
  // Three characters go: the trailing space, then "o" and "l".
  EXPECT_EQ(Input(), ">Hel");
  Key(ZConsole::KeyTab);
  EXPECT_EQ(Input(), ">Hello ");

  // A registration in the middle of a completion does not leave it on the old names.
  console->RegisterCommand(&other);
  console->UnregisterCommand(&hello);
  // The input "Hello " is the prefix of neither remaining name, help or hex, so Tab leaves it as
  // it is.
  Key(ZConsole::KeyTab);
  EXPECT_EQ(Input(), ">Hello ");
  Key(ZConsole::KeyEscape);
  Type("zz");
  Key(ZConsole::KeyTab);
  EXPECT_EQ(Input(), ">zz");
  console->UnregisterCommand(&help);
  console->UnregisterCommand(&other);
}

TEST_F(ConsoleTest, ExecutingRunsTheCommandAndEchoesIt) {
  RecordingCommand fog("r_fog", &runs), god("god", &runs);
  console->RegisterCommand(&fog);
  console->RegisterCommand(&god);
  Type("R_FOG 1 2");
  Key(ZConsole::KeyEnter);
  Type("god");
  Key(ZConsole::KeyEnter);
  console->ExecuteText("xyz 3");
  // The upper-case line found r_fog, which got the text after its name; a name alone passes null.
  EXPECT_EQ(runs, (std::vector<std::string>{"r_fog:1 2", "god:(null)"}));
  EXPECT_STREQ(console->GetLine(-3), "R_FOG 1 2");
  EXPECT_STREQ(console->GetLine(-2), "god");
  // An unknown command prints this message in place of the echo, since the line before it is still
  // "god".
  EXPECT_STREQ(console->GetLine(-1), "xyz - Unknown command - use <commands> to display list");
  EXPECT_EQ(Input(), ">");
  // Every executed line went to the history.
  Key(ZConsole::KeyUp);
  EXPECT_EQ(Input(), ">xyz 3");

  // A line of blanks runs nothing.
  console->ExecuteText("   ");
  EXPECT_EQ(runs.size(), 2u);
  console->UnregisterCommand(&fog);
  console->UnregisterCommand(&god);
}

TEST_F(ConsoleTest, ACommandMayRunAnotherLine) {
  NestingCommand outer(console);
  RecordingCommand inner("inner", &runs);
  console->RegisterCommand(&outer);
  console->RegisterCommand(&inner);
  console->ExecuteText("outer now");
  EXPECT_EQ(runs, std::vector<std::string>{"inner:1"});
  // The echo is printed after the command has run, so the inner line comes first. The outer line
  // must also survive the nested call intact to be echoed correctly.
  EXPECT_STREQ(console->GetLine(-2), "inner 1");
  EXPECT_STREQ(console->GetLine(-1), "outer now");
  console->UnregisterCommand(&outer);
  console->UnregisterCommand(&inner);
}

TEST_F(ConsoleTest, SlidesOpenAndShut) {
  EXPECT_FALSE(console->IsVisible());
  EXPECT_TRUE(console->Toggle());
  for (int i = 0; i < 3; ++i) console->Update();
  EXPECT_TRUE(console->IsVisible());
  // Each update slides by 0.2, so three give 0.6; the five that follow would overshoot and stop at
  // exactly 1.
  EXPECT_NEAR(console->GetSlidePosition(), 0.6f, 1e-6f);
  for (int i = 0; i < 5; ++i) console->Update();
  EXPECT_EQ(console->GetSlidePosition(), 1.0f);
  EXPECT_FALSE(console->Toggle());
  console->Update();
  // Visibility follows the slide position rather than the toggle: one update after closing, the
  // console is still at 0.8.
  EXPECT_TRUE(console->IsVisible());  // still sliding shut
  for (int i = 0; i < 5; ++i) console->Update();
  EXPECT_EQ(console->GetSlidePosition(), 0.0f);
  EXPECT_FALSE(console->IsVisible());
}

}  // namespace
