// A small room reverb for the mixer: the input (one channel, the voices' reverb sends) passes a
// pre-delay (the room's reflections delay), four feedback combs whose feedback gives the room's
// decay time, and two all-passes per side, and is added to the output at the room's level. The
// parameters are limited to stable values (decay 0.1 .. 20 s, delay 0 .. 0.3 s), so whatever is
// asked, the output stays finite. One thread uses it (the mixer's render).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

struct PReverbParams {
  bool on = false;
  float level = 0.0f;               // linear gain of the reverberated sound
  float decayTime = 1.49f;          // seconds for the tail to fall 60 dB
  float reflectionsDelay = 0.007f;  // seconds before the tail starts
};

class PReverb {
 public:
  static constexpr float MaxDelay = 0.3f;

  PReverb();
  // Takes new parameters (limited as above); the tail already in the combs goes on.
  void SetParams(const PReverbParams& params);
  // Adds the reverberated input to left and right (frames values each).
  void Process(const float* input, float* left, float* right, int frames);
  // Empties every delay line.
  void Clear();

 private:
  struct Line {
    std::vector<float> buffer;
    std::size_t at = 0;
    float feedback = 0.0f;
    float Step(float in);  // comb: output + feedback x delayed into the line
    float AllPass(float in);
  };

  PReverbParams m_params;
  std::vector<float> m_preDelay;
  std::size_t m_preAt = 0;
  std::size_t m_preLength = 1;
  std::array<Line, 4> m_combs;
  std::array<Line, 2> m_leftPasses;
  std::array<Line, 2> m_rightPasses;
};
