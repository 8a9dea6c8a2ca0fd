/*
 * Checks the error log from single pieces of text up to whole engine runs. The first tests write
 * to a file in a temporary folder, either through ErrorLogPrintf or by passing a made-up processor
 * exception to WriteExceptionReport, and compare the text read back. Others raise real faults on a
 * protected page inside PlatformCatchAll, or collect the lines of ZStackTraceReport through
 * callbacks. The last three start the engine, two of them in a child process whose exit code and
 * log the parent examines. The report path, the exception translator and the report callbacks
 * outlive a single test, so whoever sets one has to put it back.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/system/_wintel/zerrorlog.h"
#include "engine/system/_wintel/zexceptionreport.h"
#include "engine/system/_wintel/zstacktracereport.h"
#include "engine/zstdlib/zstring.h"
#include "platform/win/pwin.h"
#include "platform/win/pwinexception.h"
#include "tests/common/lwtest.h"
#include "tests/system/systemfixture.h"

namespace {

// Points the reports at a file of a temporary folder for the lifetime of the object.
class ScopedErrorLog {
 public:
  // ErrorLogReportPath holds a pointer, not a copy, so the text has to live in this object for as
  // long as anything may write to the log. Nested objects must end in reverse order, since each
  // puts back the pointer it found.
  explicit ScopedErrorLog(const std::string& path) : m_path(path.c_str()), m_previous(ErrorLogReportPath) {
    ErrorLogReportPath = &m_path;
  }
  ~ScopedErrorLog() { ErrorLogReportPath = m_previous; }

 private:
  zstring m_path;
  const zstring* m_previous;
};

// A processor exception as the signal handler would see it, with the context of this call.
struct SyntheticException {
  SyntheticException(int signal, int code, void* address, u64 instruction, bool write) {
    memset(&record, 0, sizeof record);
    memset(&context, 0, sizeof context);
    record.si_signo = signal;
    record.si_code = code;
    record.si_addr = address;
    // getcontext fills in real register values, so it has to run after the memset and before the
    // two assignments below, which it would otherwise overwrite.
    getcontext(&context);
    context.uc_mcontext.gregs[REG_RIP] = greg_t(instruction);
    // In the x86 page fault error code, bit 1 (value 2) marks a write; 4 leaves it clear, which
    // makes the access a read. The reports take their "0x1" or "read from" from this choice.
    context.uc_mcontext.gregs[REG_ERR] = write ? 2 : 4;
    // These are addresses of the object's own members: a copy would still point into the object it
    // was copied from, so use each instance where it was built.
    pointers = {&record, &context};
  }
  siginfo_t record;
  ucontext_t context;
  PExceptionPointers pointers;
};

// The function's own address certainly lies within the running executable, so a report has to find
// the program's name for it.
u64 AddressInThisProgram() { return u64(reinterpret_cast<uintptr_t>(&AddressInThisProgram)); }

std::string ProgramFileName() {
  std::string exe = PlatformExecutablePath();
  // Without a '/' find_last_of gives npos, and adding 1 wraps to 0, so the whole string is
  // returned.
  return exe.substr(exe.find_last_of('/') + 1);
}

}  // namespace

TEST(ErrorLogTest, PiecesAreAppendedAfterFourBlanks) {
  TempDir dir;
  {
    ScopedErrorLog log(dir.path() + "\\error.log");  // '\' separates folders as well
    ErrorLogPrintf("first %d\n", 1);
    ErrorLogPrintf("%s", std::string(2000, 'x').c_str());
  }
  std::string text = dir.Read("error.log");
  // The first piece takes 12 characters, 4 blanks and the 8 of "first 1\n"; the thirteenth is
  // already the first blank of the second piece.
  EXPECT_EQ(text.substr(0, 13), "    first 1\n ");
  // The blanks count towards the limit: 4 of them and 1,019 of the 2,000 x make up the 1,023
  // characters that remain of the second piece.
  EXPECT_EQ(text.size(), 12u + 1023u) << "a piece is cut at 1,024 bytes";

  // Without a path the log is "error.log" in the current folder.
  char here[4096];
  // The current folder belongs to the whole process, so it is remembered here and set back before
  // later tests run.
  ASSERT_TRUE(getcwd(here, sizeof here));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  {
    const zstring* saved = ErrorLogReportPath;
    ErrorLogReportPath = nullptr;
    ErrorLogPrintf("here");
    ErrorLogReportPath = saved;
  }
  ASSERT_EQ(chdir(here), 0);
  // The same file is reached through the current folder and appended to, so skipping the length
  // read before leaves just the new piece.
  EXPECT_EQ(dir.Read("error.log").substr(text.size()), "    here");
}

TEST(ErrorLogTest, ThePathIsResolvedAsTheFileSystemResolvesIt) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("Logs").c_str(), 0755), 0);
  dir.Write("Logs/Error.log", "kept\n");
  // Both the folder and the file are spelled in another case than on disk. If the lookup were
  // exact, the text would not end up behind "kept" in the existing file.
  ScopedErrorLog log(dir.path() + "\\logs\\ERROR.LOG");
  ErrorLogPrintf("piece\n");
  // The report inside the signal handler finds the same file.
  SyntheticException fault(SIGILL, ILL_ILLOPC, nullptr, 0x10, false);
  WriteExceptionReport(PEXCEPTION_ILLEGAL_INSTRUCTION, &fault.pointers);
  std::string text = dir.Read("Logs/Error.log");
  // rfind with position 0 can match only at the very start, so this tests a prefix: the old line,
  // the printed piece and the report have to follow each other in this order.
  EXPECT_EQ(text.rfind("kept\n    piece\n    \n\nException intercepted on: ", 0), 0u) << text;
  EXPECT_NE(text.find("(EXCEPTION_ILLEGAL_INSTRUCTION)"), std::string::npos);
}

TEST(ErrorLogTest, TimesAreWrittenAsCtimeWritesThem) {
  // The values probe the calendar arithmetic: the epoch, a leap day in a century year, the last
  // second of a leap year, 1 March of a common year (920246400 is 1999-03-01) and a time beyond 32
  // signed bits.
  const time_t instants[] = {0, 951782400 /* 2000-02-29 */, 1735689599 /* 2024-12-31 23:59:59 */, 920246400,
                             4102444800 /* 2100-01-01 */};
  for (time_t instant : instants) {
    struct tm utc;
    char expected[64];
    asctime_r(gmtime_r(&instant, &utc), expected);
    // The ctime form has a fixed length: 24 characters, a line feed and the terminating zero make
    // 26.
    char written[26];
    ErrorLog::FormatCtime(instant, written);
    EXPECT_STREQ(written, expected);
  }
  // The local time of the reports is the local time of the C library.
  ErrorLog::Refresh();
  for (int attempt = 0; attempt < 3; ++attempt) {
    time_t now = time(nullptr);
    char expected[64];
    ctime_r(&now, expected);
    char written[26];
    ErrorLog::FormatLocalTime(written);
    if (time(nullptr) != now) continue;  // a second went by in between
    EXPECT_STREQ(written, expected);
    break;
  }
}

TEST(ErrorLogTest, ExceptionCodesAndTheirNames) {
  EXPECT_STREQ(GetExceptionCodeName(0xC0000005), "EXCEPTION_ACCESS_VIOLATION");
  EXPECT_STREQ(GetExceptionCodeName(0xC0000008), "EXCEPTION_INVALID_HANDLE");
  EXPECT_STREQ(GetExceptionCodeName(0x12345678), "Unknown");
  // The table ends with an entry whose code is 0, so looking up 0 must not be answered from that
  // end mark.
  EXPECT_STREQ(GetExceptionCodeName(0), "Unknown");
  int named = 0;
  while (ExceptionCodeNames[named].code) ++named;
  // The end mark is not counted. Adding a code to the table or removing one means changing this
  // number too.
  EXPECT_EQ(named, 22);

  // The signal alone does not decide: SIGFPE leads to five different codes, depending on si_code.
  // The rows expecting 0 are signals that stand for no processor exception, such as a SIGFPE sent
  // by a process with SI_USER.
  const struct {
    int signal, code;
    u32 expected;
  } signals[] = {
      {SIGSEGV, SEGV_MAPERR, PEXCEPTION_ACCESS_VIOLATION},
      {SIGSEGV, SEGV_ACCERR, PEXCEPTION_ACCESS_VIOLATION},
      {SIGBUS, BUS_ADRALN, PEXCEPTION_DATATYPE_MISALIGNMENT},
      {SIGBUS, BUS_OBJERR, PEXCEPTION_IN_PAGE_ERROR},
      {SIGFPE, FPE_INTDIV, PEXCEPTION_INT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_INTOVF, PEXCEPTION_INT_OVERFLOW},
      {SIGFPE, FPE_FLTDIV, PEXCEPTION_FLT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_FLTINV, PEXCEPTION_FLT_INVALID_OPERATION},
      {SIGFPE, FPE_FLTSUB, PEXCEPTION_ARRAY_BOUNDS_EXCEEDED},
      {SIGFPE, SI_USER, 0},
      {SIGILL, ILL_ILLOPC, PEXCEPTION_ILLEGAL_INSTRUCTION},
      {SIGILL, ILL_PRVOPC, PEXCEPTION_PRIV_INSTRUCTION},
      {SIGTERM, SI_USER, 0},
  };
  for (const auto& s : signals) {
    EXPECT_EQ(PlatformExceptionCode(s.signal, s.code), s.expected) << s.signal << "/" << s.code;
  }
}

TEST(ErrorLogTest, ReportOfAnAccessViolation) {
  TempDir dir;
  ScopedErrorLog log(dir.File("error.log"));
  u64 instruction = AddressInThisProgram();
  SyntheticException fault(SIGSEGV, SEGV_MAPERR, reinterpret_cast<void*>(0x20), instruction, true);
  WriteExceptionReport(PEXCEPTION_ACCESS_VIOLATION, &fault.pointers);
  std::string text = dir.Read("error.log");

  std::regex head(
      "^    \n\nException intercepted on: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "[0-9]{4}\n~{50}\n    Exception Record \\(0x[0-9a-f]+\\):\n");
  EXPECT_TRUE(std::regex_search(text, head)) << text;
  char hex[32];
  snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(instruction));
  const std::string program = ProgramFileName();
  // Each line is searched for on its own, so a failure names the missing one, but their order is
  // not checked. Rax and R15 are compared without their values, which come from getcontext and
  // differ between runs.
  for (const std::string& line : {
           std::string("       Code  : 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\n"),
           std::string("       Flags : 0x0 (Continuable Exception)\n"),
           "       Addr  : 0x" + std::string(hex) + " (" + program + ")\n",
           std::string("       Info  : \n             : 0x1\n             : 0x20\n"),
           std::string("       Parent: 0x0 (End-of-nesting)\n"),
           std::string("    \n\n    Processor Record:\n       Context Flags: 0x10000f\n"),
           std::string("    \n       Integer registers\n           Rax      : 0x"),
           std::string("           R15      : 0x"),
           "           Rip      : 0x" + std::string(hex) + " (" + program + ")\n",
           std::string("    \n       Segments\n"),
           std::string("    \n       Float registers\n           Control      : 0x37f\n"),
           std::string("           DataSelector : 0x0\n"),
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
}

TEST(ErrorLogTest, UnknownCodesAndAddressesOutsideEveryModule) {
  TempDir dir;
  ScopedErrorLog log(dir.File("error.log"));
  SyntheticException fault(SIGFPE, FPE_INTDIV, nullptr, 0x10, false);
  // The code passed here disagrees with the SIGFPE in the record on purpose: the report has to
  // print the code it is given, not one worked out from the signal.
  WriteExceptionReport(0x12345678, &fault.pointers);
  std::string text = dir.Read("error.log");
  EXPECT_NE(text.find("   Code  : 0x12345678 (Unknown)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   Addr  : 0x10 ([unknown base 0])\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   Info  : None\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Rip      : 0x10 ([unknown base 0])\n"), std::string::npos) << text;
}

namespace {

// RecordingTranslator leaves its arguments here, so that the test can compare them once
// PlatformCatchAll has returned.
u32 g_translatedCode = 0;
void* g_translatedAddress = nullptr;

void RecordingTranslator(u32 code, const PExceptionPointers* pointers) {
  g_translatedCode = code;
  g_translatedAddress = pointers->record->si_addr;
}

// A page that faults on every access.
class GuardPage {
 public:
  // PROT_NONE forbids reading as well as writing, so the address is mapped and still faults.
  GuardPage() : m_page(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
  ~GuardPage() { munmap(m_page, 4096); }
  // volatile keeps the compiler from dropping a store whose result nobody reads. The write goes to
  // the first byte of the page, so the fault address equals Address().
  void Touch() const { *static_cast<volatile int*>(m_page) = 1; }
  void* Address() const { return m_page; }

 private:
  void* m_page;
};

}  // namespace

TEST(ErrorLogTest, CatchAllTakesProcessorAndLanguageExceptions) {
  GuardPage page;
  PExceptionTranslator previous = PlatformSetExceptionTranslator(RecordingTranslator);
  EXPECT_TRUE(PlatformCatchAll([&] { page.Touch(); }));
  EXPECT_EQ(g_translatedCode, PEXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(g_translatedAddress, page.Address());

  // The innermost catch-all takes the exception; the outer one goes on.
  int reached = 0;
  // Both inner calls take their exception themselves, so nothing reaches the outer one and it
  // returns false. The page is touched a second time because a signal left blocked after the first
  // fault would end the process here.
  bool outer = PlatformCatchAll([&] {
    EXPECT_TRUE(PlatformCatchAll([&] { throw 5; }));
    EXPECT_TRUE(PlatformCatchAll([&] { page.Touch(); }));
    reached = 1;
  });
  EXPECT_FALSE(outer);
  EXPECT_EQ(reached, 1);
  EXPECT_FALSE(PlatformCatchAll([] {}));
  PlatformSetExceptionTranslator(previous);
}

namespace {

std::vector<std::string> g_reportLines;

// Stands in for a printf-like output routine. The text is formatted into a local buffer, cut at
// 2,047 characters if longer, and stored as a string of its own.
void CollectLine(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_reportLines.push_back(line);
}

}  // namespace

TEST(ErrorLogTest, StackTraceWriterGivesItsHeaderOnly) {
  // Static, so that the report hook further down can assign to it without a capture.
  static std::string handed;
  std::vector<std::string>& lines = g_reportLines;
  lines.clear();
  ZStackTraceReport::SetOutput([] { g_reportLines.push_back("<begin>"); }, CollectLine,
                               [] { g_reportLines.push_back("<end>"); });
  EXPECT_FALSE(ZStackTraceReport::SymbolStart());
  SyntheticException fault(SIGSEGV, SEGV_ACCERR, reinterpret_cast<void*>(0x40), 0x1234, false);
  ZStackTraceReport::ReportStart(PEXCEPTION_ACCESS_VIOLATION, &fault.pointers);
  // Neither this call nor FunctionDump may add a line; the count of 7 below covers the two marks
  // and the five header lines.
  ZStackTraceReport::StackTrace(&fault.pointers, 32);
  ZStackTraceReport::FunctionDump(0x1234, 5, 5);
  ZStackTraceReport::ReportEnd();
  ZStackTraceReport::SymbolStop();
  const std::string dashes(61, '-');
  // An assertion that stops the test, because the lines are indexed right after it.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "<begin>");
  EXPECT_EQ(lines[1].rfind("Program command line ", 0), 0u);
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("Program compile time [0-9]{8} - [0-9]{2}:[0-9]{2} ")));
  EXPECT_EQ(lines[3], dashes);
  EXPECT_EQ(lines[4], "Exception at 0x1234: ACCESS_VIOLATION (read from 0x40)");
  EXPECT_EQ(lines[5], dashes);
  EXPECT_EQ(lines[6], "<end>");

  char text[64];
  ZStackTraceReport::ExceptionText(PEXCEPTION_INT_DIVIDE_BY_ZERO, nullptr, text, sizeof text);
  EXPECT_STREQ(text, "INTEGER_DIVIDE_BY_ZERO");
  ZStackTraceReport::ExceptionText(0x1234567, nullptr, text, sizeof text);
  EXPECT_STREQ(text, "Unknown exception 0x1234567");

  // The default routines hand the whole report to the report hook.
  ZStackTraceReport::SetOutput(nullptr, nullptr, nullptr);
  ZStackTraceReport::SetReportHook([](const char* report) { handed = report; });
  // With no exception to describe, the line between the two rows of dashes falls away, so the rows
  // follow each other directly.
  ZStackTraceReport::ReportStart(0, nullptr);
  ZStackTraceReport::ReportEnd();
  ZStackTraceReport::SetReportHook(nullptr);
  EXPECT_EQ(handed.rfind("Program command line ", 0), 0u);
  EXPECT_NE(handed.find(dashes + "\n" + dashes + "\n"), std::string::npos) << handed;
  // clear() would keep the allocated storage; swapping with an empty temporary gives it back.
  std::vector<std::string>().swap(g_reportLines);
  std::string().swap(handed);
}

namespace {

// A scene whose frame touches memory it must not.
class FaultingDataBase : public ZEngineDataBase {
 public:
  FaultingDataBase() : ZEngineDataBase("faulting") {}
  // Makes an ordinary engine step run into a processor exception, by way of the write in Touch().
  void Frame(int) override { page.Touch(); }
  GuardPage page;
};

}  // namespace

TEST_F(SystemTest, ErrorLogStartsAfreshOnlyInTryCatchMode) {
  TempDir dir;
  dir.Write("error.log", "earlier\n");
  std::string exe = PlatformExecutablePath();
  // Until an option names another file, the log lies next to the executable; the + 1 keeps the
  // final '/'.
  EXPECT_EQ(std::string(system->GetWintelSettings().errorLog.c_str()),
            exe.substr(0, exe.find_last_of('/') + 1) + "error.log");

  StartEngine("-o \"DrawDll RenderD3D.dll\" -o \"ErrorLog " + dir.File("error.log") + "\"");
  EXPECT_EQ(std::string(system->GetWintelSettings().errorLog.c_str()), dir.File("error.log"));
  EXPECT_EQ(dir.Read("error.log"), "earlier\n") << "without the try/catch mode nothing is started";
  system->RequestQuit();
  system->EngineStep(1, 1);

  StartEngine("-o \"DrawDll RenderD3D.dll\" -o UseTryCatchMainLoop -o \"ErrorLog " + dir.File("error.log") +
              "\"");
  std::string text = dir.Read("error.log");
  // regex_match covers the whole text, so it also proves that "earlier" is gone. The 24 characters
  // are the time without its line feed.
  EXPECT_TRUE(std::regex_match(text, std::regex("    Starting error log on: .{24}\n"))) << text;

  system->ReportErrorLog();
  EXPECT_TRUE(system->IsQuitRequested());
}

TEST_F(SystemTest, ProcessorExceptionInCatchAllModeIsReportedAndEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start: it finds the parent's log through the
  // environment it inherits.
  const char* inherited = getenv("LW_TEST_ERROR_LOG");
  // Stays null in the child, which ends inside EXPECT_EXIT; the code after it, which reads through
  // dir, runs in the parent.
  std::unique_ptr<TempDir> dir;
  std::string path = inherited ? inherited : "";
  if (!inherited) {
    dir = std::make_unique<TempDir>();
    path = dir->File("error.log");
    setenv("LW_TEST_ERROR_LOG", path.c_str(), 1);
  }
  EXPECT_EXIT(
      {
        StartEngine("-o \"DrawDll RenderD3D.dll\" -o UseTryCatchMainLoop -o \"ErrorLog " + path + "\"");
        system->SetEngine(new FaultingDataBase());
        system->EngineStep(1, 1);
      },
      ::testing::ExitedWithCode(1), "");
  // The next test uses the same variable. Left set, it would make that test's parent take itself
  // for a child and go on without a folder of its own.
  unsetenv("LW_TEST_ERROR_LOG");
  std::string text = dir->Read("error.log");
  EXPECT_EQ(text.rfind("    Starting error log on: ", 0), 0u) << text;
  EXPECT_NE(text.find("Exception intercepted on:"), std::string::npos) << text;
  EXPECT_NE(text.find("   Code  : 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)"), std::string::npos) << text;
  EXPECT_NE(text.find("   Info  : \n             : 0x1\n"), std::string::npos) << "a write" << text;
}

// A fatal error that ends the program leaves what ended it in the error log, with the time.
TEST_F(SystemTest, AFatalErrorThatEndsTheProgramIsWrittenToTheErrorLog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start: it finds the parent's log through the
  // environment it inherits.
  const char* inherited = getenv("LW_TEST_ERROR_LOG");
  std::unique_ptr<TempDir> dir;
  std::string path = inherited ? inherited : "";
  if (!inherited) {
    dir = std::make_unique<TempDir>();
    path = dir->File("error.log");
    setenv("LW_TEST_ERROR_LOG", path.c_str(), 1);
  }
  // UseTryCatchMainLoop is left out here: a fatal error has to reach the log without that mode.
  // The message is expected on stderr as well, along with exit code 255.
  EXPECT_EXIT(StartEngine("-o \"DrawDll Software.dll\" -o \"ErrorLog " + path + "\""),
              ::testing::ExitedWithCode(255), "Render 'Software.dll' is not supported.");
  unsetenv("LW_TEST_ERROR_LOG");
  const std::string text = dir->Read("error.log");
  EXPECT_TRUE(std::regex_search(
      text, std::regex("    Fatal error on .{24}: Render 'Software.dll' is not supported.\n")))
      << text;
}
