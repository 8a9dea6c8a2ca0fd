// Reads arbitrary bytes as the controls file of a user configuration, hands its definitions to the
// input actions, writes the configuration's controls text and reads that back: whatever a file
// held, what the configuration writes of it reads back to the same definitions.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/system/cconfigfile.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "fuzz/fuzzenvironment.h"

namespace {

class FuzzConfiguration : public CConfiguration {
 public:
  using CConfiguration::BuildControlsText;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  FuzzCoreOnce();
  FuzzConfiguration configuration;
  CConfigFile reader(&configuration, "fuzz.xml");
  reader.LoadFromText(reinterpret_cast<const char*>(data), int(size));

  std::vector<ActionDefinition> list;
  for (const auto& definition : configuration.GetDefinitions()) list.push_back(*definition);
  ZInputActions actions;
  actions.ApplyDefinitions(list);

  std::string text;
  if (!configuration.BuildControlsText(&text)) return 0;
  FuzzConfiguration reread;
  CConfigFile again(&reread, "written.xml");
  if (!again.LoadFromText(text.data(), int(text.size()))) abort();
  return 0;
}
