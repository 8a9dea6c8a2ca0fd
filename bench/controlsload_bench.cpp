// Loading a controls file into the user configuration against parsing the same file alone: the
// configuration's share of the work grows with the file as the parse does (linear), so the ratio
// stays the same from 20,000 to 80,000 mappings.
#include <string>

#include "bench/benchratio.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/cconfigfile.h"
#include "engine/system/cconfiguration.h"
#include "engine/zstdlib/zxmlparser.h"

namespace {

// A controls file of mappings of distinct actions, two keys each, in two action maps.
std::string ControlsText(int mappings) {
  std::string text = "<Settings>\n<Controls>\n<ActionMap Name=\"Walking\">\n";
  for (int i = 0; i < mappings; ++i) {
    if (i == mappings / 2) text += "</ActionMap>\n<ActionMap Name=\"Driving\">\n";
    text +=
        "<Mapping Action=\"Action" + std::to_string(i) +
        "\" Activation=\"Hold\">\n"
        "<Key SCode=\"A\" Device=\"Keyboard\"/>\n<Key SCode=\"Space\" Device=\"Keyboard\"/>\n</Mapping>\n";
  }
  return text + "</ActionMap>\n</Controls>\n</Settings>\n";
}

template <int Mappings>
void ControlsLoad_engine(benchmark::State& state) {
  std::string text = ControlsText(Mappings);
  for (auto _ : state) {
    CConfiguration configuration;
    CConfigFile reader(&configuration, "controls.xml");
    benchmark::DoNotOptimize(reader.LoadFromText(text.data(), int(text.size())));
    benchmark::DoNotOptimize(configuration.GetDefinitions().size());
  }
}

// The same text through the XML parser, with handlers that do nothing.
template <int Mappings>
void ControlsLoad_reference(benchmark::State& state) {
  std::string text = ControlsText(Mappings);
  for (auto _ : state) {
    ZXmlParser parser(true);
    benchmark::DoNotOptimize(parser.Parse(text.data(), int(text.size()), true));
  }
}

}  // namespace

BENCHMARK(ControlsLoad_engine<20000>)->Name("ControlsLoad20000/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(ControlsLoad_reference<20000>)->Name("ControlsLoad20000/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(ControlsLoad_engine<80000>)->Name("ControlsLoad80000/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(ControlsLoad_reference<80000>)->Name("ControlsLoad80000/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv);
}
