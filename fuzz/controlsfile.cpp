// Reads arbitrary bytes as a controls file; the definitions it delivers are kept by a user
// configuration, as when the program loads its settings.
#include <climits>
#include <cstdint>

#include "engine/system/cconfigfile.h"
#include "engine/system/cconfiguration.h"
#include "fuzz/fuzzenvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  FuzzCoreOnce();
  CConfiguration owner;
  CConfigFile reader(&owner, "fuzz.xml");
  reader.LoadFromText(reinterpret_cast<const char*>(data), int(size));
  // Whatever was read can be written back.
  for (const auto& definition : owner.GetDefinitions()) {
    for (s32 key : definition->keys) owner.KeyName(key);
  }
  return 0;
}
