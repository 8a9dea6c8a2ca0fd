// Helpers shared by the test suites.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Thrown by the throwing fatal-error hook, so a test can expect a condition that must not happen.
struct FatalErrorHookCalled {};

// Installs a fatal-error hook for the lifetime of the object and restores the previous one.
class ScopedFatalHook {
public:
  enum Mode { Throw, Count };
  explicit ScopedFatalHook(Mode mode = Throw);
  ~ScopedFatalHook();
  int calls() const;

private:
  void (*m_previous)();
};

// Captures what the log channel writes while the object lives.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  const std::string& text() const;
  bool Contains(const std::string& part) const { return text().find(part) != std::string::npos; }
  void Clear();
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
