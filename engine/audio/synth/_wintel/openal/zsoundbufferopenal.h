// A voice of the OpenAL driver: one source and two buffers queued in turn. The first fill of a
// voice goes into both buffers, each refill into the buffer OpenAL has played last; a refill is
// due whenever a buffer is processed. Fills are written into a scratch block made with the voice
// (never per refill). 2D voices are listener-relative and centred; 3D and panned 3D voices are
// placed in the world.
#pragma once

#include <memory>

#include "engine/audio/synth/_wintel/zsoundbufferwintel.h"

class ZSynthOpenAL;

class ZSoundBufferOpenAL : public ZSoundBufferWintel {
 public:
  explicit ZSoundBufferOpenAL(ZSynthOpenAL* owner);
  ~ZSoundBufferOpenAL() override;

  // The base's binding, then a source, two buffers and the scratch block; false when OpenAL cannot
  // give them.
  bool Create(const WaveHeader* header, s32 mode) override;
  void Start() override;
  void Stop() override;
  void Free() override;
  // Half the buffer when OpenAL processed a buffer (which becomes the next to fill); 0 otherwise.
  u32 GetQueuedStreamSamples() override;

  u32 GetSource() const { return m_source; }

 protected:
  s32 GetPlayPosition() override { return 0; }
  void Pause() override;
  void Resume() override;
  bool LockOutput(u32 offset, u32 length, ZOutputRegions* regions) override;
  void UnlockOutput(const ZOutputRegions& regions) override;
  bool GetRefillRegion(u32* offset) override;
  void Update2D(const SynthCmdStartSound2D& record) override;
  void Update3D(SynthCmdStartSound3D* record) override;
  void UpdateVolumeAndPitch(const SynthCmdStartSound& record) override;
  void ApplyChainFilters() override;

 private:
  void ReleaseSource();
  int Format() const;
  void Queue(u32 buffer, const u8* data, u32 length, const char* dataStep, const char* queueStep);
  void RestartDrySource();
  void LogQueueState();

  u32 m_source = 0;
  u32 m_buffers[2] = {};
  u32 m_nextBuffer = 0;
  bool m_made = false;
  std::unique_ptr<u8[]> m_scratch;
  u32 m_scratchSize = 0;
};
