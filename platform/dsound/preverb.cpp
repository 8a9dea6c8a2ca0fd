/*
 * Turns a mono send into a stereo reverb tail added onto the left and right mix. Each frame passes
 * a pre-delay ring, then four parallel feedback combs whose sum feeds one all-pass chain per side;
 * the chains' different lengths make the sides differ. The lines keep their contents between
 * calls, so a tail carries across blocks and parameter changes.
 */
#include "platform/dsound/preverb.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Rate = 44100;
// Comb and all-pass lengths in frames, mutually prime so their echoes do not line up.
constexpr size_t CombLengths[4] = {1117, 1189, 1277, 1357};
constexpr size_t LeftPassLengths[2] = {557, 223};
constexpr size_t RightPassLengths[2] = {577, 241};
constexpr float AllPassGain = 0.5f;

// Values this small are silence; keeping them would leave the lines full of denormals, which the
// processor works through many times slower.
float Flushed(float value) { return std::fabs(value) < 1e-15f ? 0.0f : value; }

// Tests for finite values first, because a NaN would pass through clamp and reach the feedback.
float Limited(float value, float low, float high, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, low, high);
}

}  // namespace

float PReverb::Line::Step(float in) {
  float out = buffer[at];
  buffer[at] = Flushed(in + out * feedback);
  at = at + 1 == buffer.size() ? 0 : at + 1;
  return out;
}

// A single 1 comes out as -0.5 at once, 0.75 one buffer length later, then 0.375, halving with
// each further pass.
float PReverb::Line::AllPass(float in) {
  float delayed = buffer[at];
  float into = Flushed(in + delayed * AllPassGain);
  buffer[at] = into;
  at = at + 1 == buffer.size() ? 0 : at + 1;
  return delayed - into * AllPassGain;
}

PReverb::PReverb() : m_preDelay(size_t(MaxDelay * Rate) + 1, 0.0f) {
  for (size_t i = 0; i < m_combs.size(); ++i) m_combs[i].buffer.assign(CombLengths[i], 0.0f);
  for (size_t i = 0; i < 2; ++i) {
    m_leftPasses[i].buffer.assign(LeftPassLengths[i], 0.0f);
    m_rightPasses[i].buffer.assign(RightPassLengths[i], 0.0f);
  }
  // Needs the buffers sized first: comb feedback depends on their lengths.
  SetParams(m_params);
}

void PReverb::SetParams(const PReverbParams& params) {
  m_params.on = params.on;
  m_params.level = Limited(params.level, 0.0f, 4.0f, 0.0f);
  m_params.decayTime = Limited(params.decayTime, 0.1f, 20.0f, 1.49f);
  m_params.reflectionsDelay = Limited(params.reflectionsDelay, 0.0f, MaxDelay, 0.0f);
  // At least one slot, so a delay of 0 still holds the input back one frame.
  m_preLength = std::clamp<size_t>(size_t(m_params.reflectionsDelay * Rate), 1, m_preDelay.size());
  // A shortened ring can leave the position outside it, where the wrap test in Process would not
  // match.
  if (m_preAt >= m_preLength) m_preAt = 0;
  for (Line& comb : m_combs) {
    // Each pass round the comb loses its share of the 60 dB the decay time allows.
    float seconds = float(comb.buffer.size()) / Rate;
    // For 1117 frames and a 1.49 s decay, a pass takes 0.0253 s and the feedback is about 0.89.
    comb.feedback = std::pow(10.0f, -3.0f * seconds / m_params.decayTime);
  }
}

void PReverb::Clear() {
  std::fill(m_preDelay.begin(), m_preDelay.end(), 0.0f);
  for (Line& line : m_combs) std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
  for (Line& line : m_leftPasses) std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
  for (Line& line : m_rightPasses) std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
}

void PReverb::Process(const float* input, float* left, float* right, int frames) {
  // The lines stand still while the reverb is off, so an unfinished tail resumes later unless
  // Clear empties them.
  if (!m_params.on || m_params.level <= 0.0f) return;
  const float gain = m_params.level * 0.25f;
  for (int i = 0; i < frames; ++i) {
    float delayed = m_preDelay[m_preAt];
    m_preDelay[m_preAt] = input[i];
    m_preAt = m_preAt + 1 == m_preLength ? 0 : m_preAt + 1;
    float sum = 0.0f;
    for (Line& comb : m_combs) sum += comb.Step(delayed);
    float l = sum;
    float r = sum;
    for (Line& pass : m_leftPasses) l = pass.AllPass(l);
    for (Line& pass : m_rightPasses) r = pass.AllPass(r);
    left[i] += l * gain;
    right[i] += r * gain;
  }
}
