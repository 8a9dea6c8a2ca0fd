/*
 * Checks the engine's log channel from the caller's side: tests send text through the global
 * SysCom and compare what arrives in the captured log, on a recording console or, when the process
 * ends, on stderr. The log tests share a fixture that sets up the environment and then the
 * capture; a test that needs a console hands its own to a TestSystem before it logs. Many
 * expectations compare the whole log, so an extra line fails as surely as a wrong one. Fatal
 * errors are tested twice, with a hook that takes the failure inside the process and in a child
 * process that really exits.
 */
#include "engine/system/zsyscom.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/common/lwtest.h"

namespace {

class RecordingConsole : public ZConsole {
 public:
  // Cuts a line to 1023 characters. Text and thread id are pushed together, so equal indexes
  // belong together until a test clears lines alone.
  void Printf(const char* format, ...) override {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    lines.push_back(line);
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> lines;
  std::vector<std::thread::id> threads;  // that handed each line over
};

class TestSystem : public ZSysInterface {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  // Answers by presence alone, comparing the exact text; the value parameter is left as it was, so
  // a caller that reads it finds its own initial value.
  bool GetOption(const char* name, zstring*) override {
    for (const std::string& option : options) {
      if (option == name) return true;
    }
    return false;
  }
  // Goes to stderr because that is the output a death test matches; the text also shows that the
  // windows close before the error is shown.
  void CloseRenderWindows() override { fputs("render windows closed\n", stderr); }
  std::vector<std::string> options;
};

// Makes FormatV usable as one expression in a table of cases. The returned string is a copy, so it
// outlives the buffer.
std::string Format(const char* format, ...) {
  char buffer[ZSysCom::MessageSize];
  va_list args;
  va_start(args, format);
  SysCom->FormatV(buffer, format, args);
  va_end(args);
  return buffer;
}

class LogChannelTest : public ::testing::Test {
 protected:
  // Declared before log, so it is built first and destroyed last: the capture begins and ends
  // within the life of the environment.
  CoreEnvironment env;
  LogCapture log;
};

}  // namespace

TEST_F(LogChannelTest, MessagesCarryTheirSourceTag) {
  TestSystem system;
  RecordingConsole console;
  system.SetConsole(&console);
  // The message has no line end, yet a whole line reaches both log and console: the channel adds
  // the tag and the missing newline.
  SysCom->SetSource("alpha", 5)->Printf("x");
  EXPECT_EQ(log.text(), "(alpha:5)x\n");
  EXPECT_EQ(console.lines, std::vector<std::string>{"(alpha:5)x\n"});
  log.Clear();
  // Text that begins with a tag of its own keeps it instead of getting alpha's, and a newline
  // already there is not doubled. The empty message after it still makes a tagged line.
  SysCom->SetSource("alpha", 5)->Printf("(beta:7)y\n");
  SysCom->SetSource("alpha", 6)->Printf("%s", "");
  EXPECT_EQ(log.text(), "(beta:7)y\n(alpha:6)\n");
  log.Clear();
  // LogMessage does not use the source set last, and ConsolePrintf leaves the log alone; both
  // still get their line end.
  SysCom->LogMessage("plain %d", 3);
  SysCom->ConsolePrintf("to the console");
  EXPECT_EQ(log.text(), "plain 3\n");
  EXPECT_EQ(console.lines.back(), "to the console\n");
}

TEST_F(LogChannelTest, OverlongMessagesAreBoundedAndNotReadyDropsThem) {
  std::string format(ZSysCom::MessageSize, 'f');
  // As an argument the long text is cut: tag, text and newline together make MessageSize - 1
  // characters, which leaves room for the terminator, and the newline survives the cut.
  SysCom->SetSource("a", 1)->Printf("%s", format.c_str());
  EXPECT_EQ(log.text().size(), size_t(ZSysCom::MessageSize - 1));
  EXPECT_EQ(log.text().back(), '\n');
  log.Clear();
  SysCom->SetSource("a", 1)->Printf(format.c_str(), 0);  // the format text alone is too long
  EXPECT_EQ(log.text(), "(a:1)[Message too long]\n");
  log.Clear();

  // The global is kept and put back after the block, so that the rest of the test and the teardown
  // use the connected channel whatever a second channel object does to it.
  ZSysCom* connected = SysCom;
  {
    ZSysComWintel quiet;  // not connected: not ready
    quiet.SetSource("a", 1)->Printf("lost");
    EXPECT_FALSE(quiet.PrintfOnce("lost"));
    quiet.LogMessage("LogMessage works from the start");
  }
  SysCom = connected;
  // Comparing the whole log also shows that neither "lost" message left a trace.
  EXPECT_EQ(log.text(), "LogMessage works from the start\n");
}

TEST_F(LogChannelTest, FormatterPrintsVectorsAmongOrdinaryConversions) {
  // Four values, though a plain %v prints three, so that the count a width or precision asks for
  // shows in the output.
  const float v[] = {1, 2, 3, 4};
  const struct {
    // Some wanted texts need working out: 2.25 lies exactly between 2.2 and 2.3 and goes to the
    // even digit; 300 as %hhd keeps its low byte, 300 - 256 = 44; an unknown conversion such as
    // %y, and a per cent sign at the very end, come out as written.
    std::string got, want;
  } cases[] = {
      {Format("%v", v), "[ 1.000000, 2.000000, 3.000000]"},
      {Format("%2.2v", v), "[ 1.000000, 2.000000][ 3.000000, 4.000000]"},
      {Format("%4v|%0v|%.2v", v, v, v),
       "[ 1.000000, 2.000000, 3.000000, 4.000000]|"
       "[ 1.000000, 2.000000, 3.000000]|[ 1.000000, 2.000000]"},
      // Arguments after a vector continue in order, whatever their size.
      {Format("%d %.1f %v %lld %s %c %5.2f%%", -7, 2.25, v, 1ll << 40, "str", 'c', 3.14159),
       "-7 2.2 [ 1.000000, 2.000000, 3.000000] 1099511627776 str c  3.14%"},
      {Format("%*d|%-*d|%.*s|%zu|%hhd|%lx", 4, 1, 3, 2, 2, "abc", size_t(9), 300, 0xABCDEFl),
       "   1|2  |ab|9|44|abcdef"},
      {Format("%y 100%% %"), "%y 100% %"},
      {Format("%v", static_cast<const float*>(nullptr)), "[null]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  char small[8];
  auto bounded = [&small](const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Answers the characters written: a capacity of 8 holds seven and the terminator, so "text and
    // more" gives 7, where snprintf would answer 13. A vector is cut in the middle of a number
    // just the same.
    int n = ZSysCom::FormatBounded(small, sizeof small, format, args);
    va_end(args);
    return n;
  };
  EXPECT_EQ(bounded("%s and more", "text"), 7);
  EXPECT_STREQ(small, "text an");
  EXPECT_EQ(bounded("%v", v), 7);
  EXPECT_STREQ(small, "[ 1.000");
}

TEST_F(LogChannelTest, PrintfOncePrintsATextOnceIgnoringCase) {
  // The tag is part of what is compared: source number 2 makes the same words new, while a change
  // of case alone, in tag or text, does not.
  EXPECT_TRUE(SysCom->SetSource("once", 1)->PrintfOnce("hello %d", 1));
  EXPECT_FALSE(SysCom->SetSource("once", 1)->PrintfOnce("hello %d", 1));
  EXPECT_FALSE(SysCom->SetSource("ONCE", 1)->PrintfOnce("HELLO %d", 1));
  EXPECT_TRUE(SysCom->SetSource("once", 2)->PrintfOnce("hello %d", 1));
  EXPECT_EQ(log.text(), "(once:1)hello 1\n(once:2)hello 1\n");
}

// Lines met over and over (every frame) come once, then as counts at each power of ten, and once
// more with the count in all when the channel is released; other lines between them change nothing.
TEST_F(LogChannelTest, ARepeatedLineIsLoggedOnceWithItsCount) {
  // Both lines share source and format and differ in their arguments, so it is the finished text
  // that tells them apart. 250 rounds pass 10 and 100, and leave a total that is no power of ten.
  for (int frame = 0; frame < 250; ++frame) {
    SysCom->SetSource("input", 7)->PrintfRepeated("ERROR: Action %s depends on %s", "Ghost", "Nobody");
    SysCom->SetSource("input", 7)->PrintfRepeated("ERROR: Action %s depends on %s", "Ping", "Nobody");
    // By frame 3 each line was said four times but logged once, so this one lands after the first
    // pair and before the counts of ten.
    if (frame == 3) SysCom->SetSource("other", 1)->Printf("between");
  }
  // The totals are written by Release, so it has to come before the log is compared.
  SysCom->Release();
  EXPECT_EQ(log.text(),
            "(input:7)ERROR: Action Ghost depends on Nobody\n"
            "(input:7)ERROR: Action Ping depends on Nobody\n"
            "(other:1)between\n"
            "(input:7)ERROR: Action Ghost depends on Nobody [said 10 times so far]\n"
            "(input:7)ERROR: Action Ping depends on Nobody [said 10 times so far]\n"
            "(input:7)ERROR: Action Ghost depends on Nobody [said 100 times so far]\n"
            "(input:7)ERROR: Action Ping depends on Nobody [said 100 times so far]\n"
            "(input:7)ERROR: Action Ghost depends on Nobody [said 250 times in all]\n"
            "(input:7)ERROR: Action Ping depends on Nobody [said 250 times in all]\n");
}

// However many kinds of line come again in turn, each is logged once and then only counted: here
// 300 lines, each said every frame for 50 frames.
TEST_F(LogChannelTest, EveryKindOfRepeatedLineIsCountedHoweverManyComeInTurn) {
  for (int frame = 0; frame < 50; ++frame) {
    for (int i = 0; i < 300; ++i) SysCom->SetSource("x", 1)->PrintfRepeated("line %d", i);
  }
  SysCom->Release();
  EXPECT_EQ(log.Count("(x:1)line 0\n"), 1) << log.text().substr(0, 2000);
  EXPECT_EQ(log.Count("(x:1)line 299\n"), 1);
  // Fifty is no power of ten, so each line has one count on the way, at 10, and its total at the
  // end.
  EXPECT_EQ(log.Count(" [said 10 times so far]\n"), 300);
  EXPECT_EQ(log.Count(" [said 50 times in all]\n"), 300);
  EXPECT_TRUE(log.Contains("(x:1)line 0 [said 50 times in all]\n(x:1)line 1 [said 50 times in all]\n"))
      << "in the order they first came";
}

// Messages from several threads come out whole, each with its own thread's tag.
TEST_F(LogChannelTest, ThreadsNeverInterleaveMessages) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Setting the source and printing are two calls, so another thread can set its own source
      // between them; the tag must still be this thread's.
      for (int i = 0; i < 200; ++i) SysCom->SetSource("thread", t)->Printf("message %d of %d", i, t);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::istringstream lines(log.text());
  std::string line;
  int count = 0;
  // The two groups catch the thread number in the tag and in the text; one digit is enough for
  // threads 0 to 3.
  const std::regex whole(R"(\(thread:(\d)\)message \d+ of (\d))");
  while (std::getline(lines, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    EXPECT_EQ(match[1], match[2]);
    ++count;
  }
  // 4 threads of 200 messages each. The checks in the loop cannot notice a line that is missing;
  // this one does.
  EXPECT_EQ(count, 800);
}

// The console is the main thread's: another thread's lines wait for the main thread's next line or
// frame, and arrive before it, in the order they were logged; none the console would show is lost.
TEST_F(LogChannelTest, OtherThreadsLinesReachTheConsoleOnTheMainThreadInOrder) {
  TestSystem system;
  RecordingConsole console;
  system.SetConsole(&console);
  SysCom->SetSource("main", 1)->Printf("first");
  // Joined at once, so both lines were surely handed over before the next check: if the console
  // lacks them, it is because they wait.
  std::thread([] {
    SysCom->SetSource("sound", 1)->Printf("one");
    SysCom->ConsolePrintf("two");
  }).join();
  EXPECT_EQ(console.lines, std::vector<std::string>{"(main:1)first\n"});
  EXPECT_TRUE(log.Contains("(sound:1)one\n"));  // the log itself does not wait
  SysCom->SetSource("main", 2)->Printf("next");
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"(main:1)first\n", "(sound:1)one\n", "two\n", "(main:2)next\n"}));

  // More than the console holds: the newest of them, as it would have scrolled.
  constexpr int Count = ZConsole::OutputLineCount + 5;
  std::thread([] {
    for (int i = 0; i < Count; ++i) SysCom->SetSource("sound", 2)->Printf("line %d", i);
  }).join();
  console.lines.clear();
  SysCom->EchoQueuedLines();
  ASSERT_EQ(console.lines.size(), size_t(ZConsole::OutputLineCount));
  EXPECT_EQ(console.lines.front(), "(sound:2)line 5\n");
  EXPECT_EQ(console.lines.back(), "(sound:2)line " + std::to_string(Count - 1) + "\n");
  // The threads list was not cleared with the lines, so this covers each line handed over since
  // the start of the test.
  for (std::thread::id thread : console.threads) ASSERT_EQ(thread, std::this_thread::get_id());
}

// A console that logs while it takes a line: the nested message is dropped instead of waiting for
// the channel it is already inside.
TEST_F(LogChannelTest, ReentryFromTheSameThreadIsDropped) {
  struct LoggingConsole : RecordingConsole {
    void Printf(const char* format, ...) override {
      // Runs while the channel is still handing over "outer"; if the channel waited for itself
      // here, the test would hang.
      SysCom->SetSource("console", 1)->Printf("nested");
      SysCom->LogMessage("nested too");
      RecordingConsole::Printf("%s", format);
    }
  } console;
  TestSystem system;
  system.SetConsole(&console);
  SysCom->SetSource("outer", 1)->Printf("outer");
  EXPECT_EQ(log.text(), "(outer:1)outer\n");
  EXPECT_EQ(console.lines.size(), 1u);
}

TEST_F(LogChannelTest, FatalErrorReachesTheHook) {
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(SysCom->FatalError("boom %d", 7), "boom 7");
  EXPECT_EQ(hook.calls(), 1);
  // The source line number between these two pieces changes with the engine's code, so the tag is
  // matched in parts.
  EXPECT_TRUE(log.Contains("zsyscomwintel.cpp:"));
  EXPECT_TRUE(log.Contains(")ERROR: boom 7\n"));
}

TEST_F(LogChannelTest, FailedCheckNamesItsConditionToTheLogAndTheHook) {
  ScopedFatalHook hook;
  int* missing = nullptr;
  EXPECT_CHECK_FAILS(Z_CHECK(missing != nullptr), "missing != nullptr");
  EXPECT_TRUE(log.Contains("ERROR: Check failed: missing != nullptr ("));
  EXPECT_TRUE(log.Contains("zsyscom_test.cpp:"));
  EXPECT_EQ(CurrentFailedCheck().condition, nullptr) << "the site is cleared once the hook unwinds";
}

TEST_F(LogChannelTest, HeldCheckAnswersTrueAndReportsNothing) {
  // In this mode a failed check is counted and execution goes on, which lets the test see the
  // false that Z_CHECK answers.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_TRUE(Z_CHECK(1 + 1 == 2));
  EXPECT_FALSE(Z_CHECK(1 + 1 == 3));
  EXPECT_EQ(hook.calls(), 1);
}

TEST(LogChannelDeathTest, FatalErrorClosesWindowsShowsTheBoxAndExits) {
  // In this style the child runs the test program afresh instead of going on from a fork, which
  // matters once other threads have been started.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto fatal = [](bool tryCatch) {
    CoreEnvironment env;
    TestSystem system;
    if (tryCatch) system.options.push_back("UseTryCatchMainLoop");
    SysCom->FatalError("boom %s", "here");
  };
  EXPECT_EXIT(fatal(false), ::testing::ExitedWithCode(255), "render windows closed\nFatal error: boom here");
  // With the option set nothing may follow the window line: the $ stands for the end of stderr, so
  // the "Fatal error" text of the case before must be absent.
  EXPECT_EXIT(fatal(true), ::testing::ExitedWithCode(255), "render windows closed\n$");
  EXPECT_EXIT(ZFatalError("without a channel"), ::testing::ExitedWithCode(255), "ERROR: without a channel");
}

TEST(UserAccount, DomainAndAccount) {
  zstring name = GetUserAccountName();
  EXPECT_NE(strchr(name.c_str(), '\\'), nullptr);
  // The length counts the backslash itself, so more than 1 means that an account name follows it.
  EXPECT_GT(strlen(strchr(name.c_str(), '\\')), 1u);
}
