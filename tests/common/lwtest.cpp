/*
 * Gives tests scoped control of process-wide state: the fatal-error hook, the log sink,
 * environment variables, the number locale and the two core singletons. Constructors put a
 * replacement in place and destructors undo it, so the objects must end in the reverse order of
 * their creation. Hooks and sinks are plain functions without an object, which is why their
 * results are kept in file-level variables that the objects read. The rest waits for conditions,
 * keeps temporary folders, maps high memory and pipes text through other programs.
 */
#include "tests/common/lwtest.h"

#include <ftw.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsyscom.h"

extern char** environ;

namespace {

// The count and the conditions are shared by all ScopedFatalHook objects: a new one clears them,
// and its end restores the hook and mode but not the earlier count.
int g_fatalCalls = 0;
std::vector<std::string> g_fatalChecks;
ScopedFatalHook::Mode g_fatalMode = ScopedFatalHook::Throw;
std::string* g_captured = nullptr;
// Nested captures share one text; the sink is set by the outermost and taken away when that one
// ends.
int g_captureDepth = 0;
void (*g_captureHook)(const char*) = nullptr;

void FatalHook() {
  ++g_fatalCalls;
  const ZCheckSite site = CurrentFailedCheck();
  // A throwing hook keeps nothing: the exception carries the site, and a test of the memory
  // system's figures sees no block of the hook's own.
  if (g_fatalMode != ScopedFatalHook::Throw) {
    g_fatalChecks.push_back(site.condition ? site.condition : "");
    return;
  }
  throw FatalErrorHookCalled{site.condition ? site.condition : "", site.file ? site.file : "", site.line};
}

void CaptureSink(const char* text) {
  if (g_captured) *g_captured += text;
  if (g_captureHook) g_captureHook(text);
}

bool g_unfreedReported = false;

void UnfreedWatchSink(const char* text) {
  if (strstr(text, "At Exit")) g_unfreedReported = true;
  fputs(text, stdout);
}

// A nonzero answer from remove would stop the walk at that entry.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

ScopedFatalHook::ScopedFatalHook(Mode mode) : m_previous(FatalErrorHook), m_previousMode(g_fatalMode) {
  g_fatalCalls = 0;
  g_fatalChecks.clear();
  g_fatalMode = mode;
  FatalErrorHook = FatalHook;
}

// A hook nested in another (a throwing one inside a counting fixture) hands the outer one its mode
// back.
ScopedFatalHook::~ScopedFatalHook() {
  FatalErrorHook = m_previous;
  g_fatalMode = m_previousMode;
}

int ScopedFatalHook::calls() const { return g_fatalCalls; }

const std::vector<std::string>& ScopedFatalHook::checks() const { return g_fatalChecks; }

LogCapture::LogCapture() {
  if (g_captureDepth++ == 0) {
    g_captured = new std::string();
    ZSysComWintel::SetSink(CaptureSink);
  }
}

LogCapture::~LogCapture() {
  if (--g_captureDepth == 0) {
    ZSysComWintel::SetSink(nullptr);
    delete g_captured;
    g_captured = nullptr;
    g_captureHook = nullptr;
  }
}

const std::string& LogCapture::text() const { return *g_captured; }

void LogCapture::Clear() { g_captured->clear(); }

int LogCapture::Count(const std::string& part) const {
  int count = 0;
  // Moving on by one character counts overlapping matches, so "aa" occurs twice in "aaa". An empty
  // part counts as 0.
  for (size_t at = text().find(part); !part.empty() && at != std::string::npos;
       at = text().find(part, at + 1))
    ++count;
  return count;
}

UnfreedBlocksWatch::UnfreedBlocksWatch() {
  // The flag outlives the object, so each watch has to start by clearing it.
  g_unfreedReported = false;
  ZSysComWintel::SetSink(UnfreedWatchSink);
}

UnfreedBlocksWatch::~UnfreedBlocksWatch() { ZSysComWintel::SetSink(nullptr); }

bool UnfreedBlocksWatch::Reported() const { return g_unfreedReported; }

void LogCapture::SetHook(void (*hook)(const char* text)) { g_captureHook = hook; }

bool WaitUntil(const std::function<bool()>& holds) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangGuardMilliseconds);
  // The condition is tested before the clock, so one that already holds returns at once without
  // sleeping.
  while (!holds()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lwtest.XXXXXX";
  // mkdtemp writes the folder's name over the six X's, so it needs a writable, zero-terminated
  // copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data())) abort();
  m_path = buffer.data();
}

// FTW_DEPTH visits a folder's contents before the folder, which remove can delete only when empty.
// FTW_PHYS keeps the walk from following symbolic links out of the folder.
TempDir::~TempDir() { nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void TempDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream out(File(name), std::ios::binary);
  out << content;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CoreEnvironment::CoreEnvironment() {
  // Neither object is kept in a member; the destructor reaches them through SysCom and SysMem.
  auto* log = new ZSysComWintel();
  log->ConnectDebugTool(nullptr);
  new ZSysMemWintel(0, -1, 0);
}

CoreEnvironment::~CoreEnvironment() {
  // As the program's teardown: the log gives back its tables while the memory system still exists.
  if (SysCom) SysCom->Release();
  delete SysMem;
  delete SysCom;
}

HighAddressBlock::HighAddressBlock(size_t size) : m_size(size) {
  // A hint well above 4 GB (and above the sanitizers' shadow); the system may place the block
  // elsewhere, so the address is checked rather than trusted.
  void* hint = reinterpret_cast<void*>(uintptr_t(0x3000) << 32);
  void* block = mmap(hint, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    ADD_FAILURE() << "no block could be mapped";
    return;
  }
  // Kept before the address is checked, so that Unmap can give back a block that lies too low.
  m_data = block;
  if (reinterpret_cast<uintptr_t>(block) <= UINT32_MAX) {
    ADD_FAILURE() << "the block was mapped below 4 GB";
    Unmap();
  }
}

HighAddressBlock::~HighAddressBlock() { Unmap(); }

void HighAddressBlock::Unmap() {
  if (m_data) munmap(m_data, m_size);
  // Cleared so that the destructor does nothing after an early Unmap.
  m_data = nullptr;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const char* value) : m_name(name) {
  // Copied, because setenv may invalidate the text getenv returned. A variable that was set but
  // empty comes back empty, while an absent one is unset again.
  if (const char* before = getenv(name)) m_before = before;
  value ? setenv(name, value, 1) : unsetenv(name);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  m_before ? setenv(m_name.c_str(), m_before->c_str(), 1) : unsetenv(m_name.c_str());
}

std::optional<std::string> ProgramOutput(std::vector<const char*> argv, const std::string& input) {
  // A program that stops reading early ends the write with an error, not the test.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe(in) != 0) return std::nullopt;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The program must not keep its own copy of the input's write end, or it would never see the end
  // of its input.
  for (int end : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, end);
  // posix_spawnp finds the end of the arguments by a null pointer.
  argv.push_back(nullptr);
  pid_t child;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // While this process held the output's write end, the read loop below would never reach the end
  // of the output.
  close(out[1]);
  // The input is written while the output is read, so neither pipe can fill and stall the program.
  std::thread writer([&] {
    // A pipe may take only part of the text, so writing resumes at the first byte not yet taken.
    for (size_t done = 0; spawned == 0 && done < input.size();) {
      ssize_t n = write(in[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    // Closing the pipe tells the program that its input is complete.
    close(in[1]);
  });
  std::string output;
  char buffer[4096];
  ssize_t n;
  while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
  close(out[0]);
  writer.join();
  int status = 0;
  if (spawned == 0) waitpid(child, &status, 0);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

// The name is copied into a string because the next setlocale call may overwrite the text returned
// here.
ScopedDecimalCommaLocale::ScopedDecimalCommaLocale() : m_previous(setlocale(LC_NUMERIC, nullptr)) {
  m_active = setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  if (!m_active) {
    ADD_FAILURE() << "no locale with a decimal comma is installed (scripts/install-deps.sh generates "
                     "de_DE.UTF-8)";
  }
}

ScopedDecimalCommaLocale::~ScopedDecimalCommaLocale() { setlocale(LC_NUMERIC, m_previous.c_str()); }
