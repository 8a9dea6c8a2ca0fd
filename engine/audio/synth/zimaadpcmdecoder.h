// The IMA ADPCM decoder of a voice (mono, the standard block layout: a 4-byte header of the first
// sample as s16 and the step index as a byte, then 4-bit codes, eight to a little-endian 32-bit
// word, low nibble first). Its source is either a static wave's bytes in the wave bank or a stream
// slot it pulls blocks from. It keeps its place between calls, so a refill continues exactly where
// the last one stopped, and it counts the frames it made: at the wave's frame count a looping wave
// starts counting again with the stream's next data (the stream wraps to the wave's start), any
// other writes silence. It never reads past the bytes it was given or a block delivered.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZSoundStream;

// The standard step sizes by step index (0 to 88), and the step index change by a code's low three
// bits.
inline constexpr s32 ImaAdpcmStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr s32 ImaAdpcmIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

class ZImaAdpcmDecoder {
 public:
  // Forgets everything: no source, no place.
  void Clear();
  // Decodes a static wave's bytes: `size` bytes in blocks of blockSize, frameCount frames.
  void SetStatic(const u8* data, u32 size, u32 blockSize, u32 frameCount);
  // Decodes blocks of blockSize pulled from the stream; loops when told to.
  void SetStream(ZSoundStream* stream, u32 blockSize, u32 frameCount, bool looping);
  void SetLooping(bool looping) { m_looping = looping; }
  // Writes `count` samples; those past the end of the data are 0. Answers how many came from data.
  u32 Decode(s16* output, u32 count);
  u32 GetFramesProduced() const { return m_framesProduced; }

 private:
  bool PullBlock();
  bool StartBlock(const u8* block, u32 size);
  s16 DecodeCode(u32 code);

  s32 m_predictor = 0;
  s32 m_stepIndex = 0;
  u32 m_codesLeft = 0;
  u32 m_word = 0;
  const u8* m_source = nullptr;  // next code word of the current block
  u32 m_framesProduced = 0;
  u32 m_bytesLeft = 0;  // in the current block
  ZSoundStream* m_stream = nullptr;
  const u8* m_static = nullptr;  // next block of a static wave
  u32 m_staticLeft = 0;
  u32 m_blockSize = 0;
  u32 m_frameCount = 0;
  bool m_looping = false;
  bool m_ended = false;
};
