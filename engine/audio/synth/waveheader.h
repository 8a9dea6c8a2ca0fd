// One record of the wave header file the synth loads per scene: twelve little-endian u32 fields.
// Start commands name a header by its byte offset in that file (0: no wave). The synth hands out
// headers only at 4-byte aligned offsets whose whole record lies inside the loaded block.
#pragma once

#include <cstddef>

#include "engine/zstdlib/ztypes.h"

// Codings of the format field (its bits 0 to 30).
enum : u32 { WAVECODING_PCM = 1, WAVECODING_IMAADPCM = 17, WAVECODING_OGGVORBIS = 4096 };

struct WaveHeader {
  static constexpr u32 StreamedBit = 0x80000000u;

  u32 unused;
  u32 nameOffset;  // of the wave's NUL-terminated name in the same block
  u32 format;      // coding, and StreamedBit for a wave read from the stream file
  u32 sampleRate;  // Hz
  u32 bitsPerSample;
  u32 pcmSize;     // bytes of the wave as 16-bit PCM
  u32 storedSize;  // bytes of the stored (coded) data
  u32 channels;
  u32 dataOffset;  // of the stored data in the wave bank or the stream file; 0 no data
  u32 frameCount;
  u32 adpcmBlockSize;
  u32 adpcmSamplesPerBlock;

  bool IsStreamed() const { return (format & StreamedBit) != 0; }
  u32 GetCoding() const { return format & ~StreamedBit; }
};

static_assert(sizeof(WaveHeader) == 0x30 && offsetof(WaveHeader, dataOffset) == 0x20);
static_assert(offsetof(WaveHeader, frameCount) == 0x24);
