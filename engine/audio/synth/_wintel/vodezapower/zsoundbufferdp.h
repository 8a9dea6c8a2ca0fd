// A voice of the VodezaPower driver: one kit buffer of the voice's buffer length (16-bit, in the
// output's channels and the wave's rate), 3D in mode 1 and 2D otherwise. Pan goes to the kit in
// hundredths of a decibel on both paths, volume linear, pitch as an unclamped frequency; a chain's
// closed exits take 50 volume points each.
#pragma once

#include "engine/audio/synth/_wintel/zsoundbufferwintel.h"

class VPBuffer;
class ZSynthDP;

class ZSoundBufferDP : public ZSoundBufferWintel {
 public:
  explicit ZSoundBufferDP(ZSynthDP* owner);
  ~ZSoundBufferDP() override { ReleaseKitBuffer(); }

  // The base's binding, then the kit buffer; false, logging the kit's error, without one.
  bool Create(const WaveHeader* header, s32 mode) override;
  void Start() override;
  void Stop() override;
  void Free() override;

  VPBuffer* GetKitBuffer() const { return m_buffer; }

 protected:
  s32 GetPlayPosition() override;
  void Pause() override;
  void Resume() override;
  bool LockOutput(u32 offset, u32 length, ZOutputRegions* regions) override;
  void Update2D(const SynthCmdStartSound2D& record) override;
  void Update3D(SynthCmdStartSound3D* record) override;
  void UpdateVolumeAndPitch(const SynthCmdStartSound& record) override;
  void ApplyChainFilters() override;

 private:
  void ReleaseKitBuffer();
  void SetPan(s32 pan);

  ZSynthDP* m_dp;
  VPBuffer* m_buffer = nullptr;
  float m_volumeLoss = 0.0f;
};
