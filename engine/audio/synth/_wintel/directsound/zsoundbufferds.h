// A voice of the DirectSound driver: one looping device buffer of the voice's buffer length (16-bit
// PCM in the output's channels and the wave's rate), made for each sound it plays: in hardware
// when the driver may and the wave is not streamed, with a 3D-buffer interface in mode 1 and pan
// control in modes 3 and 10, and with an EAX source on hardware 3D voices while EAX is used.
// Volume goes as millibels, pitch as a frequency held to 100 .. 100,000 Hz; a chain's closed exits
// lower the EAX occlusion, or without EAX the volume by 50 points each.
#pragma once

#include "engine/audio/synth/_wintel/zsoundbufferwintel.h"
#include "platform/dsound/pdsound.h"

class ZEaxSource;
class ZSynthDS;

class ZSoundBufferDS : public ZSoundBufferWintel {
 public:
  explicit ZSoundBufferDS(ZSynthDS* owner);
  ~ZSoundBufferDS() override;

  // The base's binding, then the device buffer; false (the buffer released) when it cannot be made.
  bool Create(const WaveHeader* header, s32 mode) override;
  // From the buffer's start, looping when the voice loops or is streamed.
  void Start() override;
  void Stop() override;
  // The buffer and its interfaces go, then the base's Free.
  void Free() override;

  PDirectSoundBuffer* GetDeviceBuffer() const { return m_buffer; }
  ZEaxSource* GetEaxSource() const { return m_eax; }
  bool IsHardware() const { return m_hardware; }

 protected:
  s32 GetPlayPosition() override;
  void Pause() override;
  void Resume() override;
  bool LockOutput(u32 offset, u32 length, ZOutputRegions* regions) override;
  void UnlockOutput(const ZOutputRegions& regions) override;
  void Update2D(const SynthCmdStartSound2D& record) override;
  void Update3D(SynthCmdStartSound3D* record) override;
  void UpdateVolumeAndPitch(const SynthCmdStartSound& record) override;
  void ApplyChainFilters() override;

 private:
  bool CreateDeviceBuffer(const WaveHeader& header, s32 mode);
  void AttachEax();
  void SetPan(s32 pan);
  void ReleaseDeviceBuffer();

  ZSynthDS* m_ds;
  PDirectSoundBuffer* m_buffer = nullptr;
  PDirectSound3DBuffer* m_3d = nullptr;
  ZEaxSource* m_eax = nullptr;
  bool m_hardware = false;
  float m_volumeLoss = 0.0f;  // points the chain's exits take off without EAX
};
