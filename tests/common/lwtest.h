// Helpers shared by the test suites.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Thrown by the throwing fatal-error hook, so a test can expect a condition that must not happen.
// When the hook was reached through Z_CHECK it carries the failed condition and where it fired
// (empty texts and line 0 for a bare CallFatalErrorHook).
struct FatalErrorHookCalled {
  std::string condition;
  std::string file;
  int line = 0;
};

// Runs the statement and expects the fatal-error hook (a throwing ScopedFatalHook) to be reached
// through the check whose condition text is `cond`, so the test cannot pass for another failure.
#define EXPECT_CHECK_FAILS(statement, cond)                                                            \
  do {                                                                                                 \
    bool lw_reached = false;                                                                           \
    try {                                                                                              \
      statement;                                                                                       \
    } catch (const FatalErrorHookCalled& lw_hook) {                                                    \
      lw_reached = true;                                                                               \
      EXPECT_EQ(lw_hook.condition, cond) << "hook reached at " << lw_hook.file << ":" << lw_hook.line; \
    }                                                                                                  \
    EXPECT_TRUE(lw_reached) << "the fatal-error hook was not reached";                                 \
  } while (0)

// Installs a fatal-error hook for the lifetime of the object and restores the previous one.
class ScopedFatalHook {
 public:
  enum Mode { Throw, Count };
  explicit ScopedFatalHook(Mode mode = Throw);
  ~ScopedFatalHook();
  int calls() const;
  // The failed condition of every call of a counting hook so far, in order; empty texts for bare
  // CallFatalErrorHook. A throwing hook's exception carries its condition instead.
  const std::vector<std::string>& checks() const;

 private:
  void (*m_previous)();
  Mode m_previousMode;
};

// Captures what the log channel writes while the object lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::string& text() const;
  bool Contains(const std::string& part) const { return text().find(part) != std::string::npos; }
  // How often the part occurs in what was captured.
  int Count(const std::string& part) const;
  void Clear();
  // Calls the hook with every text the channel writes from now on, after keeping it, on the
  // writing thread: a test can act at the moment a line is logged. Null removes it; the capture's
  // end removes it too.
  void SetHook(void (*hook)(const char* text));
};

// Watches the log, still printed, for the memory system's report at its end of blocks it still held
// ("At Exit ... was not freed"). It takes the log channel's sink, as LogCapture does: the two do not
// nest.
class UnfreedBlocksWatch {
 public:
  UnfreedBlocksWatch();
  ~UnfreedBlocksWatch();
  UnfreedBlocksWatch(const UnfreedBlocksWatch&) = delete;
  UnfreedBlocksWatch& operator=(const UnfreedBlocksWatch&) = delete;
  bool Reported() const;
};

// How long a test waits for what another thread or process does in its own time before it takes it
// for hung: far longer than anything a test waits for takes on a machine however busy, so only a
// hang reaches it.
constexpr unsigned HangGuardMilliseconds = 120000;

// Polls until the condition holds; false when it still does not after HangGuardMilliseconds.
bool WaitUntil(const std::function<bool()>& holds);

// Runs the program (found on the PATH, without a shell) with the input on its standard input, both
// ends pipes as in a shell pipeline, in this process's environment. Its standard output; nullopt
// when it cannot run or fails.
std::optional<std::string> ProgramOutput(std::vector<const char*> argv, const std::string& input = "");

// Sets an environment variable (a null value unsets it) and gives it back its earlier value, or
// none, at the end of the scope.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const char* value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_before;
};

// A fresh empty folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;

 private:
  std::string m_path;
};

// Brings up the log channel and memory system the core code relies on, for suites that need no
// other singleton. Tears them down at the end.
class CoreEnvironment {
 public:
  CoreEnvironment();
  ~CoreEnvironment();
};

// A block mapped at an address above 4 GB, so code that cuts an address to 32 bits fails visibly.
// The test fails (and data() is null) when the system gives no such address.
class HighAddressBlock {
 public:
  explicit HighAddressBlock(size_t size);
  ~HighAddressBlock();
  HighAddressBlock(const HighAddressBlock&) = delete;
  HighAddressBlock& operator=(const HighAddressBlock&) = delete;
  // The block's start, zero-filled; null once unmapped.
  void* data() const { return m_data; }
  // Gives the block back now: any later access through its addresses faults.
  void Unmap();

 private:
  void* m_data = nullptr;
  size_t m_size = 0;
};

// Sets the C library's number format (LC_NUMERIC) to a locale that writes a decimal comma
// (de_DE.UTF-8, else fr_FR.UTF-8) for the object's lifetime and restores the previous one. The test
// fails (and active() is false) when neither is installed: scripts/install-deps.sh generates
// de_DE.UTF-8, so a set-up machine never skips what depends on it.
class ScopedDecimalCommaLocale {
 public:
  ScopedDecimalCommaLocale();
  ~ScopedDecimalCommaLocale();
  ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
  ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;
  bool active() const { return m_active; }

 private:
  std::string m_previous;
  bool m_active = false;
};
