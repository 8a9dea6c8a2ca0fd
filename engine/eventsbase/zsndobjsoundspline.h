// A sound spread along splines (a river, a road): the splines are sampled at a fixed spacing, every
// sample gets a level and a left-right balance relative to the listener, and the samples' levels
// are summed in decibels into two channel levels. The sum is spread over frames, about an eighth of
// the samples a frame; when a pass is complete the volume and pan go into the source's record (the
// last result is written in between). Fewer than 8 samples in all are never evaluated: the source
// stays silent. A spacing of 0 or less (or not a number) is refused at init and the routine removes
// itself. The spline list comes from the kept property section, read again after a load.
#pragma once

#include <memory>

#include "engine/eventsbase/zsoundroutine.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZSHAPE;

class ZSNDOBJ_SoundSpline : public ZSoundLevelRoutine {
 public:
  // A level of this many decibels of attenuation or more is silence.
  static constexpr float Silent = 100.0f;

  ZSNDOBJ_SoundSpline();

  // Splines (optional table), one more spline, Spacing, Rolloff, PanScale, an optional extra.
  void ReadProperties(DBREAD* reader) override;
  // Counts the samples; a spacing that is not above 0 is refused.
  void OnInit() override;
  void OnFrameUpdate() override;
  void OnDeinit() override;
  bool LoadState(ZLoadGame* reader) override;

  // A channel level combined with a sample's level (decibels of attenuation): the louder one less
  // a correction of up to 3 dB when they lie within 15 dB, else the louder alone.
  static float Combine(float level, float sample);

  s32 GetTotalSamples() const { return m_total; }
  s32 GetSamplesPerFrame() const { return m_perFrame; }
  s32 GetNextSample() const { return m_next; }

 private:
  struct Batch {
    ZSHAPE* shape;
    s32 first;  // the spline's first sample index
    s32 count;  // its samples
  };

  void ReadSplines(DBREAD* reader);
  void CountSamples();
  // The spline that holds the sample; false when none does.
  bool FindBatch(s32 sample, Batch* batch);
  // Resets the levels and takes the listener by the listener mode; false when a geom it needs is
  // missing.
  bool StartPass();
  void Slice();
  // Evaluates samples first.. of the batch's spline (k counted within the spline).
  void EvaluateSamples(const Batch& batch, s32 k, s32 n);
  void AddSample(float attenuation, float balance);
  void FinishPass();

  std::unique_ptr<REFTAB> m_splines;
  float m_spacing = 1.0f;
  float m_rolloff = 0.0f;
  float m_panScale = 0.0f;
  float m_extra5 = 0.0f;

  float m_levelA = Silent;
  float m_levelB = Silent;
  s32 m_total = 0;
  s32 m_next = 0;
  s32 m_perFrame = 0;
  ZMat3 m_listenerMat{};
  ZVec3 m_listenerPos{};
  ZVec3 m_secondPos{};
  bool m_hasSecond = false;
  // The previous sample's values this frame, kept by samples nearer than half the spacing.
  float m_lastAttenuation = 0.0f;
  float m_lastBalance = 0.0f;
};
