// The mixer's output frame by frame against a plain model of what it plays: each stored frame
// folded to two sides, blended linearly at the cursor's fraction, stepped at the voice's rate,
// wrapping to the first frame when looping and silent after the last when not, through the
// one-pole low-pass when asked. The cases run over several periods and many wraps, with buffers
// shorter than a step, a single frame, every channel count and both sample sizes.
#include "platform/dsound/pmixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct MixCase {
  const char* name;
  int channels;
  int bits;
  uint32_t frames;  // stored
  int hertz;
  bool looping;
  float highPass;
};

// A 6-channel frame keeps a full-scale front, centre and back side at full scale.
constexpr double FoldSide = 0.7071;
constexpr double FoldNorm = 1.0 / (1.0 + 2.0 * FoldSide);
constexpr float Volume = 0.25f;  // four full-scale samples in a blend stay below clipping
constexpr int Rendered = 3 * PMixer::PeriodFrames + 100;

class StoredSound {
 public:
  explicit StoredSound(const MixCase& c) : m_case(c), m_bytes(c.frames * uint32_t(c.channels * c.bits / 8)) {
    uint32_t seed = 12345;
    for (uint8_t& byte : m_bytes) {
      seed = seed * 1103515245u + 12345u;
      byte = uint8_t(seed >> 16);
    }
  }

  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  // Left and right of a stored frame, -1 .. 1.
  void Sides(uint32_t frame, double* left, double* right) const {
    auto at = [&](int channel) { return Sample(frame * uint32_t(m_case.channels) + uint32_t(channel)); };
    if (m_case.channels == 1) {
      *left = *right = at(0);
    } else if (m_case.channels == 2) {
      *left = at(0);
      *right = at(1);
    } else {
      *left = (at(0) + at(2) * FoldSide + at(4) * FoldSide) * FoldNorm;
      *right = (at(1) + at(2) * FoldSide + at(5) * FoldSide) * FoldNorm;
    }
  }

 private:
  double Sample(uint32_t index) const {
    if (m_case.bits == 8) return (int(m_bytes[index]) - 128) / 128.0;
    int16_t value;
    memcpy(&value, &m_bytes[index * 2], 2);
    return value / 32768.0;
  }

  MixCase m_case;
  std::vector<uint8_t> m_bytes;
};

int16_t OutputOf(double value) { return int16_t(std::lrint(std::clamp(value * 32768.0, -32768.0, 32767.0))); }

// What the mixer should write for the case, interleaved stereo.
std::vector<int16_t> Modelled(const MixCase& c, const StoredSound& sound) {
  std::vector<int16_t> out(size_t(Rendered) * 2, 0);
  const double step = double(c.hertz) / PMixer::Rate;
  double at = 0.0;
  double low[2] = {0.0, 0.0};
  for (size_t n = 0; n < size_t(Rendered); ++n) {
    if (at >= c.frames) {
      if (!c.looping) break;
      at = std::fmod(at, double(c.frames));
    }
    uint32_t index = uint32_t(at);
    uint32_t next = index + 1 < c.frames ? index + 1 : (c.looping ? 0 : index);
    double fraction = at - index;
    double sides[2][2];
    sound.Sides(index, &sides[0][0], &sides[0][1]);
    sound.Sides(next, &sides[1][0], &sides[1][1]);
    for (int side = 0; side < 2; ++side) {
      double value = sides[0][side] + (sides[1][side] - sides[0][side]) * fraction;
      if (c.highPass < 1.0f) value = low[side] += c.highPass * (value - low[side]);
      out[2 * n + size_t(side)] = OutputOf(value * Volume);
    }
    at += step;
  }
  return out;
}

class MixerOutputTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixerOutputTest, FollowsThePlainModelWithinOneStep) {
  const MixCase& c = GetParam();
  StoredSound sound(c);
  PMixer mixer;
  PMixer::Voice* voice =
      mixer.CreateVoice(PMixerFormat{c.channels, c.bits, 44100}, uint32_t(sound.Bytes().size()), false);
  ASSERT_NE(voice, nullptr);
  std::copy(sound.Bytes().begin(), sound.Bytes().end(), mixer.Data(voice));
  mixer.Unlock();
  mixer.SetFrequency(voice, c.hertz);
  mixer.SetVolume(voice, Volume);
  mixer.SetFilter(voice, PMixerFilter{1.0f, c.highPass, 0.0f});
  mixer.Play(voice, c.looping);
  std::vector<int16_t> out(size_t(Rendered) * 2);
  // In uneven pieces, so the cursor carries over inside periods as well as between them.
  for (int done = 0, piece = 700; done < Rendered; done += piece)
    mixer.Render(out.data() + 2 * done, std::min(piece, Rendered - done));

  std::vector<int16_t> expected = Modelled(c, sound);
  int worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    int difference = std::abs(int(out[i]) - int(expected[i]));
    if (difference <= worst) continue;
    worst = difference;
    worstAt = i;
  }
  EXPECT_LE(worst, 1) << "sample " << worstAt << " (frame " << worstAt / 2 << "): " << out[worstAt]
                      << " instead of " << expected[worstAt];
  // A one-shot voice that ran out stops and rewinds.
  const bool ranOut = !c.looping && double(c.frames) * PMixer::Rate / c.hertz < Rendered;
  EXPECT_EQ(mixer.IsPlaying(voice), !ranOut);
  if (ranOut) EXPECT_EQ(mixer.GetPosition(voice), 0u);
}

const MixCase MixCases[] = {
    {"MonoWordsShorterThanAStep", 1, 16, 3, 200000, true, 1.0f},
    {"MonoWordsOneFrame", 1, 16, 1, 30000, true, 1.0f},
    {"MonoWordsSlowest", 1, 16, 40, 100, true, 1.0f},
    {"MonoWordsOneShotFiltered", 1, 16, 1500, 37000, false, 0.3f},
    {"MonoBytesAtTheOutputRate", 1, 8, 777, 44100, true, 1.0f},
    {"MonoBytesOneShot", 1, 8, 1024, 44100, false, 1.0f},
    {"StereoWordsWrappingMidPeriod", 2, 16, 1000, 48000, true, 1.0f},
    {"StereoWordsOneShotFast", 2, 16, 900, 150000, false, 1.0f},
    {"StereoBytesFiltered", 2, 8, 333, 11025, true, 0.5f},
    {"SixWordsHalfRate", 6, 16, 500, 22050, true, 1.0f},
    {"SixBytesFilteredOneShot", 6, 8, 97, 44100, false, 0.7f},
    {"SixBytesShorterThanAStep", 6, 8, 2, 123456, true, 1.0f},
};

INSTANTIATE_TEST_SUITE_P(Voices, MixerOutputTest, ::testing::ValuesIn(MixCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
