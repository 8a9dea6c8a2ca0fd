// Scene and level names from outside (level data, the menus, scripts): whatever the bytes, working
// out the level a scene holds reads nothing past the name and gives a level name of at most four
// characters, and the path of the next scene stays within its bound, terminated.
#include <cstdlib>
#include <cstring>
#include <string>

#include "LWBackground/zlwlevelcontroller.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  if (size == 0) return 0;
  const bool demoMode = (data[0] & 1) != 0;
  // An exact-size copy, so that a read past the name's end is caught.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* name = text.c_str();

  const ZLWLevelIdentity id = ZLWLevelController::ParseLevelName(name, demoMode);
  Check(std::strlen(id.levelName) == 4 || std::strcmp(id.levelName, "NA") == 0);
  Check(!id.remappedC09R || id.hub);

  char path[ZLWLevelController::MaxScenePath + 1];
  for (const char* next : {name, static_cast<const char*>(id.levelName)}) {
    std::memset(path, 0x55, sizeof path);
    ZLWLevelController::BuildScenePath(next, path);
    Check(std::memchr(path, 0, sizeof path) != nullptr);
    Check(std::strchr(path, '/') == nullptr);
  }
  const s32 number = ZLWLevelController::SewerNumberOf(name);
  Check(std::strlen(name) >= 2 || number == -2);
  return 0;
}
