/*
 * Picks a folder for output files by trying the executable's own folder, then a per-user state
 * folder. Nothing is cached, so each call probes the disk again and may create folders.
 */
#include "platform/win/pwinpaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/win/pwin.h"

namespace {

// Makes the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder) {
  // Starts past the leading slash, so /a/b/c makes /a and then /a/b. Failures are ignored because
  // parents usually exist; the last mkdir decides.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0755);
  }
  return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

std::string StateFolder() {
  const char* state = getenv("XDG_STATE_HOME");
  // A relative value is ignored, as if unset.
  if (state && *state == '/') return std::string(state) + "/LarkspurWarden";
  const char* home = getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.local/state/LarkspurWarden";
  return std::string();
}

}  // namespace

std::string PlatformOutputFolder() {
  std::string exe = PlatformExecutablePath();
  size_t slash = exe.find_last_of('/');
  if (slash != std::string::npos) {
    std::string folder = exe.substr(0, slash + 1);
    if (access(folder.c_str(), W_OK) == 0) return folder;
  }
  std::string state = StateFolder();
  if (!state.empty() && MakeFolders(state) && access(state.c_str(), W_OK) == 0) return state + "/";
  return std::string();
}
