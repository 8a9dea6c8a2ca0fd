// The software mixer behind the sound device stand-ins: voices of 8- or 16-bit PCM (1, 2 or 6
// channels, any rate) played into 44,100 Hz stereo 16-bit output, one 1,024-frame period at a time.
// A voice has a looping or one-shot cursor advancing by the frames mixed (linear resampling at its
// frequency), a volume, a 2D pan or a 3D placement relative to the listener (inverse distance,
// muted past the maximum distance when asked, cones, panning by angle), and a filter (direct gain,
// one-pole low-pass, reverb send). The listener's room drives a small reverb.
//
// Threads: any number of callers set parameters and write voice data; one thread renders (the
// output device's callback, or a test calling Render). Render copies what it needs under the
// mixer's lock, mixes without it and writes the cursors back under it, so a caller never waits
// for a period to be mixed. A voice's bytes are written by its owner between Lock and Unlock of the
// region the cursor is not in (the device contract); Unlock takes the lock, so the next period sees
// them. A destroyed voice is retired, not freed, until every period that may have copied it ended.
//
// Nothing here depends on the engine: the sound kit library links the mixer too.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dsound/preverb.h"

struct PVec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// The format of a voice's data.
struct PMixerFormat {
  int channels = 2;  // 1, 2 or 6
  int bits = 16;     // 8 (unsigned) or 16 (signed)
  int rate = 44100;  // the data's own rate; the voice starts playing at it
};

// How a 3D voice is placed.
enum PMixer3DMode { PMIXER3D_NORMAL = 0, PMIXER3D_HEADRELATIVE = 1, PMIXER3D_DISABLED = 2 };

struct PMixer3D {
  PVec3 position;
  PVec3 velocity;  // kept; the mixer has no Doppler shift
  float minDistance = 1.0f;
  float maxDistance = 1e9f;
  float coneInside = 360.0f;  // degrees
  float coneOutside = 360.0f;
  PVec3 coneOrientation{0.0f, 0.0f, 1.0f};
  float coneOutsideGain = 1.0f;  // linear, beyond the outside angle
  int mode = PMIXER3D_NORMAL;
};

struct PMixerListener {
  PVec3 position;
  PVec3 velocity;
  PVec3 front{0.0f, 0.0f, 1.0f};
  PVec3 top{0.0f, 1.0f, 0.0f};
  float rolloff = 1.0f;
};

// The filter of a voice: linear gains.
struct PMixerFilter {
  float direct = 1.0f;      // gain of the dry path
  float highPass = 1.0f;    // 1 passes the highs, towards 0 a one-pole low-pass takes them away
  float reverbSend = 0.0f;  // gain into the reverb
};

class PMixer {
 public:
  static constexpr int Rate = 44100;
  static constexpr int PeriodFrames = 1024;
  static constexpr int MinFrequency = 100;
  static constexpr int MaxFrequency = 200000;

  class Voice;

  PMixer();
  PMixer(const PMixer&) = delete;
  PMixer& operator=(const PMixer&) = delete;
  // Frees every voice; no render may run any more.
  ~PMixer();

  // A new silent, stopped voice of bytes bytes (rounded down to whole frames); 3D voices are placed
  // by their 3D values, others panned. Null for a format the mixer cannot play.
  Voice* CreateVoice(const PMixerFormat& format, uint32_t bytes, bool threeD);
  // Removes the voice; its memory goes once no period can be using it.
  void DestroyVoice(Voice* voice);

  // Voice data: the bytes, their length; write only the region the cursor is not in, then Unlock.
  uint8_t* Data(Voice* voice);
  uint32_t Size(const Voice* voice) const;
  const PMixerFormat& Format(const Voice* voice) const;
  // Marks written data visible to the next period.
  void Unlock();

  // Parameters; each takes the lock briefly.
  void Play(Voice* voice, bool looping);
  void Stop(Voice* voice);
  bool IsPlaying(Voice* voice);
  // The cursor in bytes (whole frames); setting it beyond the end wraps to 0.
  uint32_t GetPosition(Voice* voice);
  void SetPosition(Voice* voice, uint32_t bytes);
  // Playback rate in Hz, MinFrequency .. MaxFrequency (others are clamped).
  void SetFrequency(Voice* voice, int hertz);
  // Linear volume 0 .. 1 and, for a panned voice, the left and right gains.
  void SetVolume(Voice* voice, float gain);
  void SetPan(Voice* voice, float left, float right);
  void Set3D(Voice* voice, const PMixer3D& values, bool muteAtMax);
  void SetFilter(Voice* voice, const PMixerFilter& filter);
  void SetListener(const PMixerListener& listener);
  void SetReverb(const PReverbParams& reverb);

  // Mixes frames of interleaved stereo 16-bit output (in periods of at most PeriodFrames).
  void Render(int16_t* out, int frames);
  // Frames rendered since the mixer was made.
  uint64_t RenderedFrames() const { return m_renderedFrames.load(std::memory_order_relaxed); }
  // Voices alive (retired ones not counted).
  int VoiceCount();

  // 3D placement of a source for the listener: the gains of the left and right sides. Public for
  // the kit library's own tests of the same law.
  static void Place3D(const PMixer3D& source, bool muteAtMax, const PMixerListener& listener, float* left,
                      float* right);

 private:
  struct Snapshot;

  void RenderPeriod(int16_t* out, int frames);
  void TakeSnapshots();
  void MixSnapshot(Snapshot& snapshot, int frames);
  void GiveBackSnapshots();
  void FreeRetired();

  std::mutex m_mutex;
  std::vector<Voice*> m_voices;
  std::vector<std::pair<Voice*, uint64_t>> m_retired;  // voice and the period count it waits for
  std::vector<Snapshot> m_snapshots;
  PMixerListener m_listener;
  PReverbParams m_reverbParams;
  PReverb m_reverb;
  std::vector<float> m_left;
  std::vector<float> m_right;
  std::vector<float> m_wet;
  std::vector<float> m_voiceLeft;  // one voice's period at the output rate, before it is mixed
  std::vector<float> m_voiceRight;
  uint64_t m_periodsStarted = 0;
  std::atomic<uint64_t> m_periodsEnded{0};
  std::atomic<uint64_t> m_renderedFrames{0};
};
