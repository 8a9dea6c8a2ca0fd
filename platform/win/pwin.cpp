/*
 * Answers small system requests through POSIX, SDL and the CPUID instruction. The quit-signal
 * calls share state: installing saves the old SIGINT and SIGTERM actions, the handler records a
 * signal number, a poll collects it, and the last restore puts the saved actions back.
 */
#include "platform/win/pwin.h"

#include <SDL.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string PlatformExecutablePath() {
  char buffer[4096];
  // readlink adds no terminator, so one byte of the buffer is held back for it.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  buffer[n] = 0;
  return std::string(buffer);
}

std::string PlatformProgramName() {
  std::string path = PlatformExecutablePath();
  // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.substr(0, name.find_last_of('.'));
}

bool PlatformFileReadable(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

bool PlatformHasDisplay() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

PlatformCpuFeatures PlatformGetCpuFeatures() {
  PlatformCpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Gives 0 when the processor lacks this leaf, and both flags then stay false.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    features.mmx = (edx >> 23) & 1;
    features.sse = (edx >> 25) & 1;
  }
#endif
  return features;
}

void PlatformMessageBox(const char* text, const char* caption) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  fflush(stderr);
  if (PlatformHasDisplay()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

void PlatformDebugBreak() { raise(SIGTRAP); }

void PlatformDebugOutput(const char* text) {
  fputs(text, stderr);
  fflush(stderr);
}

void PlatformCreateNamedMutex(const char*) {}

namespace {

volatile sig_atomic_t g_quitSignal = 0;
int g_signalInstalls = 0;
struct sigaction g_previousInt, g_previousTerm;

// A lone sig_atomic_t store is allowed in a signal handler; shutting down is left to the code that
// polls.
void OnQuitSignal(int signal) { g_quitSignal = signal; }

}  // namespace

void PlatformInstallQuitSignals() {
  // Nested installs only count: saving again would record OnQuitSignal as the previous handler,
  // and the last restore would leave it in place.
  if (g_signalInstalls++ > 0) return;
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previousInt);
  sigaction(SIGTERM, &action, &g_previousTerm);
}

void PlatformRestoreQuitSignals() {
  if (g_signalInstalls == 0 || --g_signalInstalls > 0) return;
  sigaction(SIGINT, &g_previousInt, nullptr);
  sigaction(SIGTERM, &g_previousTerm, nullptr);
}

int PlatformTakeQuitSignal() {
  const int signal = g_quitSignal;
  g_quitSignal = 0;
  return signal;
}
