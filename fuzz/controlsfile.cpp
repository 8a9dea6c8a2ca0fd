// Reads arbitrary bytes as a controls file; the definitions it delivers are kept by a user
// configuration, as when the program loads its settings.
#include <climits>
#include <cstdint>

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/cconfigfile.h"
#include "engine/system/cconfiguration.h"

namespace {

void Discard(const char*) {}

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  auto* log = new ZSysComWintel();
  log->ConnectDebugTool(nullptr);
  ZSysComWintel::SetSink(Discard);
  new ZSysMemWintel(0, -1, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  SetUpOnce();
  CConfiguration owner;
  CConfigFile reader(&owner, "fuzz.xml");
  reader.LoadFromText(reinterpret_cast<const char*>(data), int(size));
  // Whatever was read can be written back.
  for (const auto& definition : owner.GetDefinitions()) {
    for (s32 key : definition->keys) owner.KeyName(key);
  }
  return 0;
}
