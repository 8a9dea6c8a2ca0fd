/*
 * Turns IMA ADPCM blocks into 16-bit samples, from memory or from a stream slot. Decode drives it:
 * it takes codes from the current word, loads the next word when that one is used up, and has
 * PullBlock fetch a block when no words are left. The predictor and step index carry over from
 * code to code, and each block header sets both anew.
 */
#include "engine/audio/synth/zimaadpcmdecoder.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/synth/zsoundstream.h"
#include "engine/zstdlib/zlittleendian.h"

void ZImaAdpcmDecoder::Clear() { *this = ZImaAdpcmDecoder(); }

void ZImaAdpcmDecoder::SetStatic(const u8* data, u32 size, u32 blockSize, u32 frameCount) {
  Clear();
  m_static = data;
  m_staticLeft = data ? size : 0;
  m_blockSize = blockSize;
  m_frameCount = frameCount;
}

void ZImaAdpcmDecoder::SetStream(ZSoundStream* stream, u32 blockSize, u32 frameCount, bool looping) {
  Clear();
  m_stream = stream;
  m_blockSize = blockSize;
  m_frameCount = frameCount;
  m_looping = looping;
}

u32 ZImaAdpcmDecoder::Decode(s16* output, u32 count) {
  u32 made = 0;
  while (made < count && !m_ended) {
    // Tested before a block is pulled, so with a nonzero frame count the padding after the last
    // frame stays out of the output. A count of 0 sets no limit.
    if (m_frameCount && m_framesProduced >= m_frameCount) {
      if (!m_looping || !m_stream) {
        m_ended = true;
        break;
      }
      // The stream goes on from the wave's start; the rest of this block is padding.
      m_framesProduced = 0;
      m_bytesLeft = m_codesLeft = 0;
    }
    if (m_codesLeft == 0 && m_bytesLeft < 4) {
      // At the end of the data StartBlock has set m_ended; when the stream is merely late it stays
      // false, and the next Decode call tries again.
      if (!PullBlock()) break;
      output[made++] = s16(m_predictor);  // the header's sample
      ++m_framesProduced;
      continue;
    }
    if (m_codesLeft == 0) {
      m_word = LoadLE32(m_source);
      m_source += 4;
      m_bytesLeft -= 4;
      m_codesLeft = 8;
    }
    output[made++] = DecodeCode(m_word & 0xF);
    m_word >>= 4;
    --m_codesLeft;
    ++m_framesProduced;
  }
  std::fill(output + made, output + count, s16(0));
  return made;
}

bool ZImaAdpcmDecoder::PullBlock() {
  if (m_static) {
    u32 size = std::min(m_blockSize, m_staticLeft);
    const u8* block = m_static;
    m_static += size;
    m_staticLeft -= size;
    return StartBlock(block, size);
  }
  if (!m_stream) return StartBlock(nullptr, 0);
  u32 delivered = 0;
  const u8* block = nullptr;
  int answer = m_stream->GetData(nullptr, m_blockSize, &delivered, &block);
  if (answer == ZSoundStream::DATA_NOT_READY) return false;  // may come later
  return StartBlock(block, delivered);
}

bool ZImaAdpcmDecoder::StartBlock(const u8* block, u32 size) {
  if (!block || size < 4) {
    m_ended = true;
    return false;
  }
  m_predictor = s16(LoadLE16(block));
  // A larger index from the header would read past the 89 entries of the step table.
  m_stepIndex = std::min<s32>(block[2], 88);
  m_source = block + 4;
  // Whole code words only; the header is the block's first sample.
  m_bytesLeft = (size - 4) & ~3u;
  m_codesLeft = 0;
  return true;
}

// At step index 8 (step 16), code 5 adds 2 + 16 + 4 = 22 and moves the index to 12; code 13 has
// bit 3 set as well and subtracts the same 22.
s16 ZImaAdpcmDecoder::DecodeCode(u32 code) {
  s32 step = ImaAdpcmStepTable[m_stepIndex];
  s32 diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  m_predictor = std::clamp(code & 8 ? m_predictor - diff : m_predictor + diff, -32768, 32767);
  m_stepIndex = std::clamp(m_stepIndex + ImaAdpcmIndexAdjust[code & 7], 0, 88);
  return s16(m_predictor);
}
