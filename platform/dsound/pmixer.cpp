#include "platform/dsound/pmixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

constexpr float SampleScale = 1.0f / 32768.0f;
constexpr float FractionScale = 1.0f / 4294967296.0f;
// A 6-channel frame (front left, front right, centre, low frequencies, back left, back right) folds
// into two sides; a full-scale front, centre and back side stays full scale.
constexpr float FoldSide = 0.7071f;
constexpr float FoldNorm = 1.0f / (1.0f + 2.0f * FoldSide);

float Dot(const PVec3& a, const PVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const PVec3& v) { return std::sqrt(Dot(v, v)); }
PVec3 Minus(const PVec3& a, const PVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
PVec3 Cross(const PVec3& a, const PVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// One stored sample as -1 .. 1.
template <int Bits>
float Sample(const uint8_t* data, uint32_t index) {
  if constexpr (Bits == 8) {
    return float(int(data[index]) - 128) * (1.0f / 128.0f);
  } else {
    int16_t value;
    memcpy(&value, data + index * 2, 2);
    return float(value) * SampleScale;
  }
}

// Left and right of a stored frame.
template <int Channels, int Bits>
void Frame(const uint8_t* data, uint32_t frame, float* left, float* right) {
  const uint32_t at = frame * Channels;
  if constexpr (Channels == 1) {
    *left = *right = Sample<Bits>(data, at);
  } else if constexpr (Channels == 2) {
    *left = Sample<Bits>(data, at);
    *right = Sample<Bits>(data, at + 1);
  } else {
    float centre = Sample<Bits>(data, at + 2) * FoldSide;
    *left = (Sample<Bits>(data, at) + centre + Sample<Bits>(data, at + 4) * FoldSide) * FoldNorm;
    *right = (Sample<Bits>(data, at + 1) + centre + Sample<Bits>(data, at + 5) * FoldSide) * FoldNorm;
  }
}

uint64_t StepOf(int hertz) { return (uint64_t(hertz) << 32) / uint64_t(PMixer::Rate); }

// Gain of a cone: 1 inside, the outside gain outside, between them moving in decibels.
float ConeGain(const PMixer3D& source, const PVec3& toListener, float distance) {
  if (source.coneInside >= 360.0f && source.coneOutside >= 360.0f) return 1.0f;
  float orientation = Length(source.coneOrientation);
  if (!(orientation > 0.0f) || !(distance > 0.0f)) return 1.0f;
  float cosine = std::clamp(Dot(source.coneOrientation, toListener) / (orientation * distance), -1.0f, 1.0f);
  float angle = 2.0f * std::acos(cosine) * 57.29578f;  // the full cone angle that reaches the listener
  float inside = std::clamp(source.coneInside, 0.0f, 360.0f);
  float outside = std::clamp(source.coneOutside, inside, 360.0f);
  float outsideGain = std::clamp(source.coneOutsideGain, 0.0f, 1.0f);
  if (angle <= inside) return 1.0f;
  if (angle >= outside || outside <= inside) return outsideGain;
  float t = (angle - inside) / (outside - inside);
  return outsideGain > 0.0f ? std::pow(outsideGain, t) : 1.0f - t;
}

}  // namespace

class PMixer::Voice {
 public:
  std::unique_ptr<uint8_t[]> data;
  uint32_t size = 0;
  uint32_t frames = 0;
  PMixerFormat format;
  bool threeD = false;
  bool alive = true;
  bool playing = false;
  bool looping = false;
  uint64_t cursor = 0;  // frames, 32.32 fixed point
  uint64_t step = 0;
  uint32_t generation = 0;  // changes with every Play, Stop and SetPosition
  float volume = 1.0f;
  float panLeft = 1.0f;
  float panRight = 1.0f;
  PMixer3D placement;
  bool muteAtMax = false;
  PMixerFilter filter;
  float lowLeft = 0.0f;  // the low-pass filter's state
  float lowRight = 0.0f;
};

struct PMixer::Snapshot {
  Voice* voice;
  const uint8_t* data;
  uint32_t frames;
  int channels;
  int bits;
  uint64_t cursor;
  uint64_t step;
  bool looping;
  bool ended;
  float left;
  float right;
  float send;
  float highPass;
  float lowLeft;
  float lowRight;
  uint32_t generation;
};

PMixer::PMixer() {
  m_snapshots.reserve(256);
  m_left.resize(PeriodFrames);
  m_right.resize(PeriodFrames);
  m_wet.resize(PeriodFrames);
  m_voiceLeft.resize(PeriodFrames);
  m_voiceRight.resize(PeriodFrames);
}

PMixer::~PMixer() {
  for (Voice* voice : m_voices) delete voice;
  for (auto& retired : m_retired) delete retired.first;
}

// Voices ------------------------------------------------------------------------------------------

PMixer::Voice* PMixer::CreateVoice(const PMixerFormat& format, uint32_t bytes, bool threeD) {
  bool playable = (format.channels == 1 || format.channels == 2 || format.channels == 6) &&
                  (format.bits == 8 || format.bits == 16) && format.rate > 0;
  uint32_t frameBytes = uint32_t(format.channels * format.bits / 8);
  if (!playable || bytes < frameBytes) return nullptr;
  auto* voice = new Voice();
  voice->format = format;
  voice->frames = bytes / frameBytes;
  voice->size = voice->frames * frameBytes;
  voice->data.reset(new uint8_t[voice->size]);
  // Silence: 0 for signed samples, 128 for unsigned ones.
  memset(voice->data.get(), format.bits == 8 ? 0x80 : 0, voice->size);
  voice->threeD = threeD;
  voice->step = StepOf(std::clamp(format.rate, MinFrequency, MaxFrequency));
  std::lock_guard<std::mutex> lock(m_mutex);
  FreeRetired();
  m_voices.push_back(voice);
  return voice;
}

void PMixer::DestroyVoice(Voice* voice) {
  if (!voice) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = std::find(m_voices.begin(), m_voices.end(), voice);
  if (found == m_voices.end()) return;
  m_voices.erase(found);
  voice->alive = false;
  m_retired.emplace_back(voice, m_periodsStarted);
  FreeRetired();
}

void PMixer::FreeRetired() {
  uint64_t ended = m_periodsEnded.load(std::memory_order_acquire);
  auto safe = [ended](const std::pair<Voice*, uint64_t>& retired) {
    if (retired.second > ended) return false;
    delete retired.first;
    return true;
  };
  m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(), safe), m_retired.end());
}

int PMixer::VoiceCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return int(m_voices.size());
}

uint8_t* PMixer::Data(Voice* voice) { return voice->data.get(); }

uint32_t PMixer::Size(const Voice* voice) const { return voice->size; }

const PMixerFormat& PMixer::Format(const Voice* voice) const { return voice->format; }

void PMixer::Unlock() { std::lock_guard<std::mutex> lock(m_mutex); }

// Parameters ----------------------------------------------------------------------------------------

void PMixer::Play(Voice* voice, bool looping) {
  std::lock_guard<std::mutex> lock(m_mutex);
  voice->playing = true;
  voice->looping = looping;
  ++voice->generation;
}

void PMixer::Stop(Voice* voice) {
  std::lock_guard<std::mutex> lock(m_mutex);
  voice->playing = false;
  ++voice->generation;
}

bool PMixer::IsPlaying(Voice* voice) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return voice->playing;
}

uint32_t PMixer::GetPosition(Voice* voice) {
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t frameBytes = uint32_t(voice->format.channels * voice->format.bits / 8);
  return uint32_t(voice->cursor >> 32) * frameBytes;
}

void PMixer::SetPosition(Voice* voice, uint32_t bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t frame = bytes / uint32_t(voice->format.channels * voice->format.bits / 8);
  voice->cursor = frame < voice->frames ? uint64_t(frame) << 32 : 0;
  ++voice->generation;
}

void PMixer::SetFrequency(Voice* voice, int hertz) {
  std::lock_guard<std::mutex> lock(m_mutex);
  voice->step = StepOf(std::clamp(hertz, MinFrequency, MaxFrequency));
}

void PMixer::SetVolume(Voice* voice, float gain) {
  std::lock_guard<std::mutex> lock(m_mutex);
  voice->volume = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
}

void PMixer::SetPan(Voice* voice, float left, float right) {
  std::lock_guard<std::mutex> lock(m_mutex);
  voice->panLeft = std::isfinite(left) ? std::clamp(left, 0.0f, 1.0f) : 0.0f;
  voice->panRight = std::isfinite(right) ? std::clamp(right, 0.0f, 1.0f) : 0.0f;
}

void PMixer::Set3D(Voice* voice, const PMixer3D& values, bool muteAtMax) {
  std::lock_guard<std::mutex> lock(m_mutex);
  voice->placement = values;
  voice->muteAtMax = muteAtMax;
}

void PMixer::SetFilter(Voice* voice, const PMixerFilter& filter) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto gain = [](float value, float high) {
    return std::isfinite(value) ? std::clamp(value, 0.0f, high) : 0.0f;
  };
  voice->filter =
      PMixerFilter{gain(filter.direct, 1.0f), gain(filter.highPass, 1.0f), gain(filter.reverbSend, 1.0f)};
}

void PMixer::SetListener(const PMixerListener& listener) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listener = listener;
}

void PMixer::SetReverb(const PReverbParams& reverb) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_reverbParams = reverb;
}

// 3D placement ------------------------------------------------------------------------------------

void PMixer::Place3D(const PMixer3D& source, bool muteAtMax, const PMixerListener& listener, float* left,
                     float* right) {
  PVec3 relative = source.position;
  float side = 0.0f;  // -1 left .. 1 right
  if (source.mode != PMIXER3D_HEADRELATIVE) relative = Minus(source.position, listener.position);
  float distance = Length(relative);
  if (distance > 0.0f && std::isfinite(distance)) {
    if (source.mode == PMIXER3D_HEADRELATIVE) {
      side = relative.x / distance;
    } else {
      PVec3 rightward = Cross(listener.top, listener.front);
      float length = Length(rightward);
      side = length > 0.0f ? Dot(relative, rightward) / (length * distance) : 0.0f;
    }
  }
  float gain = 0.0f;
  float minimum = source.minDistance > 0.0f ? source.minDistance : 1.0f;
  float maximum = std::max(source.maxDistance, minimum);
  if (std::isfinite(distance) && !(muteAtMax && distance > maximum)) {
    float clamped = std::clamp(distance, minimum, maximum);
    float rolloff = std::max(listener.rolloff, 0.0f);
    gain = minimum / (minimum + rolloff * (clamped - minimum));
    PVec3 toListener{-relative.x, -relative.y, -relative.z};
    gain *= ConeGain(source, toListener, distance);
  }
  // Constant power across the sides.
  float angle = (std::clamp(side, -1.0f, 1.0f) + 1.0f) * 0.7853982f;
  *left = gain * std::cos(angle);
  *right = gain * std::sin(angle);
}

// Rendering -----------------------------------------------------------------------------------------

void PMixer::Render(int16_t* out, int frames) {
  while (frames > 0) {
    int period = std::min(frames, int(PeriodFrames));
    RenderPeriod(out, period);
    out += period * 2;
    frames -= period;
  }
}

void PMixer::RenderPeriod(int16_t* out, int frames) {
  PReverbParams reverb;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_periodsStarted;
    TakeSnapshots();
    reverb = m_reverbParams;
  }
  std::fill_n(m_left.begin(), frames, 0.0f);
  std::fill_n(m_right.begin(), frames, 0.0f);
  std::fill_n(m_wet.begin(), frames, 0.0f);
  for (Snapshot& snapshot : m_snapshots) MixSnapshot(snapshot, frames);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    GiveBackSnapshots();
    m_periodsEnded.store(m_periodsStarted, std::memory_order_release);
  }
  m_reverb.SetParams(reverb);
  m_reverb.Process(m_wet.data(), m_left.data(), m_right.data(), frames);
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = int16_t(std::lrint(std::clamp(m_left[size_t(i)] * 32768.0f, -32768.0f, 32767.0f)));
    out[2 * i + 1] = int16_t(std::lrint(std::clamp(m_right[size_t(i)] * 32768.0f, -32768.0f, 32767.0f)));
  }
  m_renderedFrames.fetch_add(uint64_t(frames), std::memory_order_relaxed);
}

void PMixer::TakeSnapshots() {
  m_snapshots.clear();
  for (Voice* voice : m_voices) {
    if (!voice->playing || voice->volume <= 0.0f) continue;
    float left = voice->panLeft;
    float right = voice->panRight;
    if (voice->threeD && voice->placement.mode != PMIXER3D_DISABLED)
      Place3D(voice->placement, voice->muteAtMax, m_listener, &left, &right);
    const float gain = voice->volume * voice->filter.direct;
    const float sendGain = voice->volume * voice->filter.reverbSend * (left + right) * 0.5f;
    m_snapshots.push_back(Snapshot{voice, voice->data.get(), voice->frames, voice->format.channels,
                                   voice->format.bits, voice->cursor, voice->step, voice->looping, false,
                                   left * gain, right * gain, sendGain, voice->filter.highPass,
                                   voice->lowLeft, voice->lowRight, voice->generation});
  }
}

namespace {

// Blends a stored frame with the next one to be played after it, at fraction 0 .. 1 between them.
// A mono voice writes only the left side: both sides are alike.
template <int Channels, int Bits>
void ResampleFrame(const uint8_t* data, uint32_t index, uint32_t next, float fraction, float* left,
                   float* right) {
  float l0, r0, l1, r1;
  Frame<Channels, Bits>(data, index, &l0, &r0);
  Frame<Channels, Bits>(data, next, &l1, &r1);
  *left = l0 + (l1 - l0) * fraction;
  if constexpr (Channels != 1) *right = r0 + (r1 - r0) * fraction;
}

// Frames from the cursor at on whose stored frame is followed by the next one in the data: no
// wrap and no end to look for inside the run.
template <int Channels, int Bits>
void ResampleFrames(const uint8_t* data, uint64_t at, uint64_t step, float* left, float* right, int frames) {
  for (int n = 0; n < frames; ++n) {
    const uint32_t index = uint32_t(at >> 32);
    ResampleFrame<Channels, Bits>(data, index, index + 1, float(uint32_t(at)) * FractionScale, left + n,
                                  right + n);
    at += step;
  }
}

#if defined(__SSE2__)
// Four frames at a time for 16-bit voices, the common ones, with the scalar path's arithmetic step
// by step, so both give the same bits: the cursors advance in 64-bit lanes, a frame and the one
// after it come in one load, and conversions and blends are vector operations.
class FourCursors {
 public:
  FourCursors(uint64_t at, uint64_t step)
      : m_first(_mm_set_epi64x(int64_t(at + step), int64_t(at))),
        m_second(_mm_set_epi64x(int64_t(at + 3 * step), int64_t(at + 2 * step))),
        m_advance(_mm_set1_epi64x(int64_t(4 * step))) {}

  // The stored frames the four cursors stand on.
  void Indices(uint32_t* indices) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices), Halves<_MM_SHUFFLE(3, 1, 3, 1)>());
  }
  // Their fractions, 0 .. 1. A 32-bit fraction converts as two exact 16-bit halves whose sum is
  // rounded once, as the scalar conversion rounds it.
  __m128 Fractions() const {
    const __m128i fractions = Halves<_MM_SHUFFLE(2, 0, 2, 0)>();
    const __m128 high = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 16)), _mm_set1_ps(65536.0f));
    const __m128 low = _mm_cvtepi32_ps(_mm_and_si128(fractions, _mm_set1_epi32(0xffff)));
    return _mm_mul_ps(_mm_add_ps(high, low), _mm_set1_ps(FractionScale));
  }
  void Advance() {
    m_first = _mm_add_epi64(m_first, m_advance);
    m_second = _mm_add_epi64(m_second, m_advance);
  }

 private:
  // One 32-bit half of each cursor: Order picks the low (2, 0, 2, 0) or the high ones (3, 1, 3, 1).
  template <int Order>
  __m128i Halves() const {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(m_first), _mm_castsi128_ps(m_second), Order));
  }

  __m128i m_first;   // cursors 0 and 1
  __m128i m_second;  // cursors 2 and 3
  __m128i m_advance;
};

__m128 Samples(__m128i values) { return _mm_mul_ps(_mm_cvtepi32_ps(values), _mm_set1_ps(SampleScale)); }

__m128 Blend(__m128 from, __m128 to, __m128 fraction) {
  return _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), fraction));
}

// Mono: a frame and its successor are one 32-bit word, the first sample in its low half.
int ResampleMono16(const uint8_t* data, FourCursors& cursors, float* left, int frames) {
  int n = 0;
  for (; n + 4 <= frames; n += 4) {
    uint32_t indices[4];
    int32_t pairs[4];
    cursors.Indices(indices);
    for (int k = 0; k < 4; ++k) memcpy(&pairs[k], data + size_t(indices[k]) * 2, 4);
    const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
    const __m128 from = Samples(_mm_srai_epi32(_mm_slli_epi32(both, 16), 16));
    const __m128 to = Samples(_mm_srai_epi32(both, 16));
    _mm_storeu_ps(left + n, Blend(from, to, cursors.Fractions()));
    cursors.Advance();
  }
  return n;
}

// Stereo: a frame and its successor are one 64-bit word (left, right, next left, next right); four
// of them, widened and transposed, give the four sides to blend.
int ResampleStereo16(const uint8_t* data, FourCursors& cursors, float* left, float* right, int frames) {
  int n = 0;
  for (; n + 4 <= frames; n += 4) {
    uint32_t indices[4];
    cursors.Indices(indices);
    __m128 rows[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + size_t(indices[k]) * 4));
      rows[k] = Samples(_mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16));
    }
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
    const __m128 fractions = cursors.Fractions();
    _mm_storeu_ps(left + n, Blend(rows[0], rows[2], fractions));
    _mm_storeu_ps(right + n, Blend(rows[1], rows[3], fractions));
    cursors.Advance();
  }
  return n;
}
#endif

template <int Channels, int Bits>
void ResampleRun(const uint8_t* data, uint64_t at, uint64_t step, float* left, float* right, int frames) {
  int done = 0;
#if defined(__SSE2__)
  if constexpr (Bits == 16 && Channels != 6) {
    FourCursors cursors(at, step);
    if constexpr (Channels == 1)
      done = ResampleMono16(data, cursors, left, frames);
    else
      done = ResampleStereo16(data, cursors, left, right, frames);
  }
#endif
  ResampleFrames<Channels, Bits>(data, at + uint64_t(done) * step, step, left + done, right + done,
                                 frames - done);
}

// Resamples up to frames frames of a voice to the output rate into left and right, in runs that do
// not wrap; answers the frames made, fewer when a one-shot voice ran past its end (its cursor then
// goes back to 0).
template <int Channels, int Bits>
int ResampleVoice(const uint8_t* data, uint32_t count, uint64_t* cursor, uint64_t step, bool looping,
                  float* left, float* right, int frames) {
  const uint64_t end = uint64_t(count) << 32;
  // From the last stored frame on, the frame blended with is the first (looping) or the last again.
  const uint64_t last = end - (uint64_t(1) << 32);
  uint64_t at = *cursor;
  int made = 0;
  while (made < frames) {
    if (at >= end) {
      if (!looping) {
        *cursor = 0;
        return made;
      }
      at %= end;
    }
    if (at < last) {
      const uint64_t untilLast = (last - at + step - 1) / step;
      const int run = int(std::min(uint64_t(frames - made), untilLast));
      ResampleRun<Channels, Bits>(data, at, step, left + made, right + made, run);
      at += uint64_t(run) * step;
      made += run;
    } else {
      ResampleFrame<Channels, Bits>(data, count - 1, looping ? 0 : count - 1,
                                    float(uint32_t(at)) * FractionScale, left + made, right + made);
      at += step;
      ++made;
    }
  }
  *cursor = at >= end && looping ? at % end : at;
  return made;
}

using Resampler = int (*)(const uint8_t*, uint32_t, uint64_t*, uint64_t, bool, float*, float*, int);

template <int Channels>
Resampler ResamplerOf(int bits) {
  return bits == 8 ? &ResampleVoice<Channels, 8> : &ResampleVoice<Channels, 16>;
}

Resampler ResamplerOf(int channels, int bits) {
  if (channels == 1) return ResamplerOf<1>(bits);
  if (channels == 2) return ResamplerOf<2>(bits);
  return ResamplerOf<6>(bits);
}

// The one-pole low-pass over one side, in place; low is its state.
void LowPass(float* samples, int frames, float highPass, float* low) {
  float state = *low;
  for (int n = 0; n < frames; ++n) {
    state += highPass * (samples[n] - state);
    samples[n] = state;
  }
  *low = state;
}

// Adds a side at its gain to the output; the loop is plain so the compiler vectorises it.
void MixSide(const float* __restrict samples, float gain, float* __restrict out, int frames) {
  for (int n = 0; n < frames; ++n) out[n] += samples[n] * gain;
}

void MixSend(const float* __restrict left, const float* __restrict right, float send, float* __restrict wet,
             int frames) {
  for (int n = 0; n < frames; ++n) wet[n] += (left[n] + right[n]) * send;
}

}  // namespace

// A voice's period is resampled into the voice sides, filtered there, then added to the mix.
void PMixer::MixSnapshot(Snapshot& s, int frames) {
  float* left = m_voiceLeft.data();
  float* right = s.channels == 1 ? left : m_voiceRight.data();
  const int made =
      ResamplerOf(s.channels, s.bits)(s.data, s.frames, &s.cursor, s.step, s.looping, left, right, frames);
  s.ended = made < frames;
  if (s.highPass < 1.0f) {
    // The sides keep filter states of their own, so a mono voice's right side needs its own copy.
    if (right == left) {
      right = m_voiceRight.data();
      std::copy_n(left, made, right);
    }
    LowPass(left, made, s.highPass, &s.lowLeft);
    LowPass(right, made, s.highPass, &s.lowRight);
  }
  MixSide(left, s.left, m_left.data(), made);
  MixSide(right, s.right, m_right.data(), made);
  if (s.send > 0.0f) MixSend(left, right, s.send, m_wet.data(), made);
}

void PMixer::GiveBackSnapshots() {
  for (const Snapshot& s : m_snapshots) {
    Voice* voice = s.voice;
    // A voice destroyed, restarted, stopped or moved meanwhile keeps what its owner set.
    if (!voice->alive || voice->generation != s.generation) continue;
    voice->cursor = s.cursor;
    voice->lowLeft = s.lowLeft;
    voice->lowRight = s.lowRight;
    if (s.ended) voice->playing = false;
  }
}
