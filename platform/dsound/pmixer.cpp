#include "platform/dsound/pmixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

struct MixTarget {
  float* left;
  float* right;
  float* wet;
};

// Mixes one voice's frames; answers false when a one-shot voice ran past its end.
template <int Channels, int Bits>
bool MixFrames(const uint8_t* data, uint32_t count, uint64_t* cursor, uint64_t step, bool looping,
               float gainLeft, float gainRight, float send, float highPass, float* lowLeft, float* lowRight,
               const MixTarget& target, int frames) {
  const bool filtered = highPass < 1.0f;
  const uint64_t end = uint64_t(count) << 32;
  uint64_t at = *cursor;
  for (int n = 0; n < frames; ++n) {
    if (at >= end) {
      if (!looping) {
        *cursor = 0;
        return false;
      }
      at %= end;
    }
    uint32_t index = uint32_t(at >> 32);
    uint32_t next = index + 1 < count ? index + 1 : (looping ? 0 : index);
    float fraction = float(uint32_t(at)) * FractionScale;
    float l0, r0, l1, r1;
    Frame<Channels, Bits>(data, index, &l0, &r0);
    Frame<Channels, Bits>(data, next, &l1, &r1);
    float l = l0 + (l1 - l0) * fraction;
    float r = r0 + (r1 - r0) * fraction;
    if (filtered) {
      *lowLeft += highPass * (l - *lowLeft);
      *lowRight += highPass * (r - *lowRight);
      l = *lowLeft;
      r = *lowRight;
    }
    target.left[n] += l * gainLeft;
    target.right[n] += r * gainRight;
    if (send > 0.0f) target.wet[n] += (l + r) * send;
    at += step;
  }
  *cursor = at >= end && looping ? at % end : at;
  return true;
}

template <int Channels>
bool MixChannels(int bits, const uint8_t* data, uint32_t count, uint64_t* cursor, uint64_t step, bool looping,
                 float gainLeft, float gainRight, float send, float highPass, float* lowLeft, float* lowRight,
                 const MixTarget& target, int frames) {
  if (bits == 8)
    return MixFrames<Channels, 8>(data, count, cursor, step, looping, gainLeft, gainRight, send, highPass,
                                  lowLeft, lowRight, target, frames);
  return MixFrames<Channels, 16>(data, count, cursor, step, looping, gainLeft, gainRight, send, highPass,
                                 lowLeft, lowRight, target, frames);
}

}  // namespace

void PMixer::MixSnapshot(Snapshot& s, int frames) {
  MixTarget target{m_left.data(), m_right.data(), m_wet.data()};
  bool going = true;
  switch (s.channels) {
    case 1:
      going = MixChannels<1>(s.bits, s.data, s.frames, &s.cursor, s.step, s.looping, s.left, s.right, s.send,
                             s.highPass, &s.lowLeft, &s.lowRight, target, frames);
      break;
    case 2:
      going = MixChannels<2>(s.bits, s.data, s.frames, &s.cursor, s.step, s.looping, s.left, s.right, s.send,
                             s.highPass, &s.lowLeft, &s.lowRight, target, frames);
      break;
    default:
      going = MixChannels<6>(s.bits, s.data, s.frames, &s.cursor, s.step, s.looping, s.left, s.right, s.send,
                             s.highPass, &s.lowLeft, &s.lowRight, target, frames);
      break;
  }
  s.ended = !going;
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
