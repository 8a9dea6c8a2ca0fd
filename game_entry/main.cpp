// The game program.
#include "game_entry/gameentry.h"
#include "platform/win/pwin.h"

int main(int argc, char** argv) {
  zstring commandLine = JoinCommandLine(argc - 1, argv + 1);
  std::string exe = PlatformExecutablePath();
  return GameMain(nullptr, commandLine.c_str(), exe.empty() ? argv[0] : exe.c_str());
}
