// The OpenAL driver: each voice is one OpenAL source with two buffers queued in turn, the library
// loaded at run time (zopenallibrary.h) with one device and context from initialisation to close.
// Positions and distances reach OpenAL scaled by 0.01, gain is half the volume fraction, pitch a
// factor. EAX reverb and occlusion go through the library's EAX functions whenever it has them.
//
// Threads: Probe, InitDriver and Close on the main thread while no sound thread runs; the voices
// and the listener on the sound thread, the only one with the context current.
#pragma once

#include "engine/audio/synth/_wintel/zsynthwintel.h"
#include "engine/audio/synth/zsynthlistener.h"

class ZSynthOpenAL : public ZSynthWintel {
 public:
  static constexpr int MaxTestVoices = 128;

  ZSynthOpenAL() = default;
  // Closes OpenAL if Close did not.
  ~ZSynthOpenAL() override;

  // The library, the default device, a context made current, EAX, the clamped inverse distance
  // model.
  bool InitDriver() override;
  ZSoundBuffer* CreateVoice() override;
  bool CreateListener() override;
  // The platform's close, then OpenAL's.
  void Close() override;
  SynthInfo* GetInfo() override;
  // Names the driver, checks EAX and counts the 3D voices that can be made; closes OpenAL again.
  bool Probe() override;

  // Whether the EAX functions are in use.
  bool HasEax() const { return m_eax; }

 private:
  void CloseOpenAL();

  void* m_device = nullptr;
  void* m_context = nullptr;
  bool m_eax = false;
};

// The listener: its place to OpenAL, the room's reverb to EAX.
class ZSynthListenerOpenAL : public ZSynthListener {
 public:
  explicit ZSynthListenerOpenAL(ZSynthOpenAL* synth) : m_synth(synth) {}
  void Update(const SynthCmdUpdateListener& record) override;

 private:
  void UpdateReverb();
  ZSynthOpenAL* m_synth;
};

// Logs a failed OpenAL step as "%s %s" with OpenAL's text for the error; true when there was one.
bool ReportALError(const char* step);
// The pitch factor of OpenAL for a pitch in 1/1200 octave steps (always above 0).
float OpenALPitchFactor(s32 pitch);
// Makes the driver (the sound module's factory).
ZSynthWintel* MakeSynthOpenAL();
