// The game program.
#include <cstdio>

#include "game_entry/gameentry.h"
#include "game_entry/programarguments.h"
#include "platform/win/pwin.h"

int main(int argc, char** argv) {
  std::string exe = PlatformExecutablePath();
  if (exe.empty() && argc > 0) exe = argv[0];
  // Help, the version and a command line that cannot be run end here, before a window opens.
  if (std::optional<int> end = ProgramArguments::Check(argc - 1, argv + 1, exe, stdout, stderr)) return *end;
  zstring commandLine = JoinCommandLine(argc - 1, argv + 1);
  return GameMain(nullptr, commandLine.c_str(), exe.c_str());
}
