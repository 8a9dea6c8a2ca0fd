// Arbitrary room reverbs from the sound bank: the frame's record converted into an EAX 3.0
// listener record must lie within the EAX 3.0 ranges, and the mixer's reverb set from it (or from
// the unconverted values) must give finite output for any input sound.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/synth/_wintel/zeaxproperties.h"
#include "platform/dsound/pdsobjects.h"

namespace {

void CheckReverb(const uint8_t* listenerRecord, const std::vector<float>& input) {
  PReverb reverb;
  reverb.SetParams(PDSEaxReverb(listenerRecord));
  std::vector<float> left(input.size(), 0.0f);
  std::vector<float> right(input.size(), 0.0f);
  for (int pass = 0; pass < 2; ++pass) {
    reverb.Process(input.data(), left.data(), right.data(), int(input.size()));
    for (size_t i = 0; i < input.size(); ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SynthReverbRecord record{};
  memcpy(&record, data, std::min(size, sizeof record));
  Eax3ListenerProperties listener = EaxListenerFromReverb(record);
  if (!IsValidEaxListener(listener)) __builtin_trap();
  Eax3ListenerProperties blended;
  if (!InterpolateEaxListener(listener, EaxGenericListener(), 0.5f, true, &blended)) __builtin_trap();
  // The rest of the input is the sound that reaches the reverb, at full scale.
  std::vector<float> input(512, 0.0f);
  for (size_t i = sizeof record; i < size && i - sizeof record < input.size(); ++i)
    input[i - sizeof record] = float(int(data[i]) - 128) / 128.0f;
  CheckReverb(reinterpret_cast<const uint8_t*>(&listener), input);
  Eax3ListenerProperties raw = ReverbToEaxListener(record);
  CheckReverb(reinterpret_cast<const uint8_t*>(&raw), input);
  return 0;
}
