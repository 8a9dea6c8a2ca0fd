#include "tools/samplescene/arena/samplearenasound.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

namespace {

// A call: a tone gliding from one pitch to another over its length, rising in and dying out, with a
// little of its octave for a voice's edge.
std::vector<s16> Chirp(double from, double to, double seconds) {
  const double rate = SampleLevelSound::Rate;
  std::vector<s16> out;
  double phase = 0.0;
  const int count = int(std::lround(seconds * rate));
  for (int i = 0; i < count; ++i) {
    const double t = i / rate;
    phase += 2.0 * M_PI * (from + (to - from) * t / seconds) / rate;
    const double envelope = std::min({1.0, t / 0.01, (seconds - t) / (0.25 * seconds)});
    const double value = 0.6 * envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)) / 1.3;
    out.push_back(s16(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0)));
  }
  return out;
}

struct Call {
  const char* name;
  double from, to, seconds;
};

// Heard across the whole arena at full volume.
constexpr float CallMetres = 40.0f;
constexpr float CallVolume = 90.0f;

}  // namespace

SampleLevelSound::Given SampleArenaSound::Describe(SceneWriter& scene) {
  const Call calls[] = {
      {StartupSound, 440, 880, 0.6},        {"Hud_1min", 660, 660, 0.4},
      {"Hud_30sec", 770, 770, 0.3},         {"Hud_Countdown", 990, 990, 0.2},
      {BunkerTakeoverSound, 523, 784, 0.5}, {FlagWestlandSound, 392, 587, 0.5},
      {FlagEastlandSound, 587, 392, 0.5},
  };
  std::vector<SampleLevelSound::Extra> extra;
  for (const Call& call : calls)
    extra.push_back({call.name, Chirp(call.from, call.to, call.seconds), CallMetres, CallVolume, true});
  // The arena has no yard: neither hum nor buzz.
  return SampleLevelSound::Describe(scene, -1, extra);
}
