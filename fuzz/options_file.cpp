// Reads arbitrary bytes as an option string and an options file (split at the first byte 0x01):
// the option string is dispatched, the file preprocessed with its directives and expansions, the
// lines stored as options and the portable and pack layers' keys read, as the program starts.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

using FuzzSystem = FuzzSystemBase;

void IgnoreFatal() {}

// The options file of this process.
const std::string& IniPath() {
  static const std::string path = "/tmp/lw_fuzz_options_" + std::to_string(getpid()) + ".ini";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 16)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const void* split = memchr(text, 1, size);
  size_t commandLength = split ? size_t(static_cast<const char*>(split) - text) : 0;
  std::string commandLine(text, commandLength);
  commandLine.erase(std::find(commandLine.begin(), commandLine.end(), '\0'), commandLine.end());
  size_t fileStart = split ? commandLength + 1 : 0;
  if (FILE* file = fopen(IniPath().c_str(), "wb")) {
    fwrite(text + fileStart, 1, size - fileStart, file);
    fclose(file);
  }
  GlobalCom.Clear();
  FuzzSystem system;
  system.ProcessIniFile((commandLine + " @" + IniPath()).c_str());
  system.ReadOptions();
  GlobalCom.Clear();
  return 0;
}
