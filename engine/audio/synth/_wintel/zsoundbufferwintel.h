// The voice base of this platform, from which every driver's voice derives. It writes the wave's
// sound into the driver's output buffer: a static wave once, whole; a streamed wave whole at its
// first fill, then half a buffer at a time whenever the driver is done playing a half. The output
// is always 16-bit signed PCM: PCM waves keep their channels (8-bit data is widened), IMA ADPCM
// waves are mono, Ogg Vorbis waves stereo. Where data is missing (a stream that ended, was not read
// in time or failed, a decoder that broke) the output gets silence. Fills never read past the wave
// bank, a stream block or the ring, never write past the regions the driver locked and never
// allocate.
//
// What a driver supplies: its output buffer of GetBufferLength() bytes, made in its Create after
// this one's (and released in Stop and Free before this one's); LockOutput and UnlockOutput over
// it; its play position (GetPlayPosition); Start, Pause and Resume; and the parameter updates
// Update2D, Update3D, UpdateVolumeAndPitch and ApplyChainFilters, which ApplyCommand calls in that
// order for every start record. GetRefillRegion answers by halves at the play position unless the
// driver refills otherwise.
#pragma once

#include "engine/audio/synth/synthcmd.h"
#include "engine/audio/synth/zsoundbuffer.h"
#include "engine/audio/synth/zvorbisstream.h"

// The output bytes a lock gave: one region, or two when the locked range wraps round the buffer's
// end (the second then starts at the buffer's start). Lengths are even.
class ZSynthWintel;

struct ZOutputRegions {
  u8* first = nullptr;
  u32 firstLength = 0;
  u8* second = nullptr;
  u32 secondLength = 0;
};

class ZSoundBufferWintel : public ZSoundBuffer {
 public:
  static constexpr u32 VorbisBufferSize = 0x40000;

  explicit ZSoundBufferWintel(ZSynthWintel* owner);

  // Takes the start record's values: the base's, then Update2D (type SYNTHCMD_STARTSOUND2D) or
  // Update3D (SYNTHCMD_STARTSOUND3D), the volume (after Update3D, which lowers it for a panned 3D
  // voice), ApplyChainFilters and UpdateVolumeAndPitch.
  void ApplyCommand(const u8* record, u32 type) override;
  // Also closes the Ogg Vorbis decoder.
  void Stop() override;
  void Free() override;

  // The pan of a panned 3D voice (mode SYNTHVOICE_3DPANNED) in hundredths of a decibel, at most
  // +-1000, from the source's direction to the listener's side row and its distance; lowers the
  // record's volume by distance / minimum distance beyond the minimum distance.
  s32 ComputePan3D(SynthCmdStartSound3D* record);
  // Stream samples the driver has queued but not yet played; 0 in the base.
  virtual u32 GetQueuedStreamSamples() { return 0; }
  // Volume in percent of the last start record (after panning).
  float GetVolume() const { return m_volume; }
  // The pan the last record set: its own for a 2D voice, ComputePan3D's for a panned 3D voice.
  s32 GetPan() const { return m_pan; }

 protected:
  // The driver's parameter updates; empty in the base, except that a panned 3D voice's pan is
  // computed here first (drivers call the base).
  virtual void Update3D(SynthCmdStartSound3D* record);
  virtual void Update2D(const SynthCmdStartSound2D& record) { m_pan = record.pan; }
  virtual void UpdateVolumeAndPitch(const SynthCmdStartSound& record) { (void)record; }
  virtual void ApplyChainFilters() {}
  // The output bytes [offset, offset + length) of the buffer, wrapping at its end; false when the
  // driver cannot give them (nothing is written then).
  virtual bool LockOutput(u32 offset, u32 length, ZOutputRegions* regions) = 0;
  virtual void UnlockOutput(const ZOutputRegions& regions) { (void)regions; }
  // Where the next refill of half a buffer goes: the half the play position has left since the
  // last refill. False while the device still plays the half that is due.
  virtual bool GetRefillRegion(u32* offset);
  bool Fill() override;

 private:
  bool ChooseRegion(u32* offset, u32* length);
  void FillStatic(const ZOutputRegions& regions);
  void FillStreamed(const ZOutputRegions& regions);
  void FillPcmFromStream(u8* output, u32 length);
  void FillVorbis(u8* output, u32 length);

  ZSynthWintel* m_synth;
  ZVorbisStream m_vorbis;
  float m_volume = 0.0f;
  s32 m_pan = 0;
};
