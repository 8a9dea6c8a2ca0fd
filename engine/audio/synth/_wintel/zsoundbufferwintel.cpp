/*
 * Turns start records into pan, volume and driver updates, and writes a wave's sound into the
 * driver's output buffer. Fill picks the byte range, opens the Ogg Vorbis decoder when the wave
 * needs it, locks the range, and passes it to the static or the streamed path, which choose by the
 * wave's coding. Both paths end by zeroing whatever they could not supply. The two halves of a
 * streamed buffer are tracked by m_currentHalf, which GetRefillRegion advances, so the order of
 * refills matters.
 */
#include "engine/audio/synth/_wintel/zsoundbufferwintel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/synth/_wintel/zsynthwintel.h"
#include "engine/audio/synth/zsoundstream.h"
#include "engine/audio/synth/zsynthlistener.h"
#include "engine/system/zsyscom.h"

namespace {

// Unsigned 8-bit samples widened to signed 16-bit ones.
void Widen8(const u8* source, u32 samples, u8* output) {
  for (u32 i = 0; i < samples; ++i) {
    // Maps 0 to -32768, 128 to 0 and 255 to 32512. The memcpy in the next step lets the output sit
    // at an odd address.
    s16 sample = s16((s32(source[i]) - 128) * 256);
    memcpy(output + i * 2, &sample, sizeof sample);
  }
}

// Bytes of stored data one output byte needs (8-bit PCM: half).
u32 StoredBytesFor(const WaveHeader& header, u32 outputBytes) {
  return header.bitsPerSample == 8 ? outputBytes / 2 : outputBytes;
}

// Copies stored PCM data to 16-bit output; answers the output bytes written.
u32 CopyPcm(const WaveHeader& header, const u8* source, u32 sourceBytes, u8* output) {
  // The caller must already have limited sourceBytes; 8-bit data needs twice that room in the
  // output.
  if (header.bitsPerSample == 8) {
    Widen8(source, sourceBytes, output);
    return sourceBytes * 2;
  }
  memcpy(output, source, sourceBytes);
  return sourceBytes;
}

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The pan value (-10 .. 10) for the angle between the way to the listener and its side row.
float PanOfAngle(float a) {
  // Straight pieces that meet at their ends, measured from a right angle (1.5708), where the pan
  // is 0: it reaches 2 at 1.7454, 8 at 2.0944 and 10 at 3.1416, and runs the same way negative
  // below. An angle of 1.92 gives about 0.1746 * 17.19 + 2 = 5.
  if (a >= 1.5708f && a < 1.7454f) return (a - 1.5708f) * 11.454753f;
  if (a >= 1.7454f && a < 2.0944f) return (a - 1.7454f) * 17.191978f + 2.0f;
  if (a >= 2.0944f && a <= 3.1416f) return (a - 2.0944f) * 1.9098549f + 8.0f;
  if (a > 1.3962f && a < 1.5708f) return -(1.5708f - a) * 11.454753f;
  if (a > 1.0471f && a <= 1.3962f) return -((1.3962f - a) * 17.187054f + 2.0f);
  if (a >= 0.0f && a <= 1.0471f) return -((1.0471f - a) * 1.9100374f + 8.0f);
  // Reached for a NaN or an angle outside 0 to 3.1416.
  return 0.0f;
}

}  // namespace

ZSoundBufferWintel::ZSoundBufferWintel(ZSynthWintel* owner) : ZSoundBuffer(owner), m_synth(owner) {}

// Commands --------------------------------------------------------------------------------------------

void ZSoundBufferWintel::ApplyCommand(const u8* record, u32 type) {
  ZSoundBuffer::ApplyCommand(record, type);
  // A copy the panning may change; the synth hands over records of at least their type's size.
  SynthCmdStartSound3D copy{};
  // The volume and pitch steps below read copy.common for both types, so the common values must
  // lie at the same place in the 2D and the 3D record.
  memcpy(&copy, record,
         type == SYNTHCMD_STARTSOUND3D ? sizeof(SynthCmdStartSound3D) : sizeof(SynthCmdStartSound2D));
  if (type == SYNTHCMD_STARTSOUND2D) {
    SynthCmdStartSound2D twoD;
    memcpy(&twoD, record, sizeof twoD);
    Update2D(twoD);
  } else if (type == SYNTHCMD_STARTSOUND3D) {
    Update3D(&copy);
  } else {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSoundBufferWintel::ApplyCommand - not a start record: type %u",
                                    type);
    // The base has taken the record by now, but this class's volume and pan keep their earlier
    // values.
    return;
  }
  m_volume = copy.common.volume;
  ApplyChainFilters();
  // Gets the copy, not the caller's record, so that the driver sees the volume lowered by
  // ComputePan3D.
  UpdateVolumeAndPitch(copy.common);
}

void ZSoundBufferWintel::Update3D(SynthCmdStartSound3D* record) {
  if (m_voiceMode == SYNTHVOICE_3DPANNED) m_pan = ComputePan3D(record);
}

s32 ZSoundBufferWintel::ComputePan3D(SynthCmdStartSound3D* record) {
  const ZSynthListener* listener = m_synth->GetListener();
  if (!listener) return 0;
  float v[3];
  for (int i = 0; i < 3; ++i) v[i] = listener->Position()[i] - record->position[i];
  float distance = Length(v);
  float sideLength = Length(listener->SideRow());
  // Written as negated comparisons so that a NaN length also ends here.
  if (!(distance > 0.0f) || !(sideLength > 0.0f)) return 0;  // no direction to pan to
  const float* side = listener->SideRow();
  float cosine = (v[0] * side[0] + v[1] * side[1] + v[2] * side[2]) / (distance * sideLength);
  // Rounding can carry the cosine just past 1 or -1, where acos would answer NaN.
  float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
  float pan = PanOfAngle(angle);
  float minimum = record->minDistance;
  // A minimum distance of 0 or less pans fully and keeps the volume.
  float k = minimum > 0.0f ? distance / minimum : 1.0f;
  // Inside the minimum distance the pan fades towards the centre and the volume stays. With a
  // minimum of 4 and a raw pan of 8, distance 2 gives k = 0.5 and pan 400; distance 8 gives k = 2,
  // pan 800 and half the volume.
  if (k < 1.0f) return s32(pan * k * 100.0f);
  if (k > 1.0f) record->common.volume /= k;
  return s32(pan * 100.0f);
}

void ZSoundBufferWintel::Stop() {
  m_vorbis.Close();
  ZSoundBuffer::Stop();
}

void ZSoundBufferWintel::Free() {
  m_vorbis.Close();
  ZSoundBuffer::Free();
}

// Fills ------------------------------------------------------------------------------------------------

bool ZSoundBufferWintel::GetRefillRegion(u32* offset) {
  u32 half = GetBufferLength() / 2;
  if (half == 0) return false;
  // A negative play position counts as the first half.
  int playing = u32(std::max(m_playPosition, 0)) < half ? 0 : 1;
  if (playing == m_currentHalf) return false;
  *offset = u32(m_currentHalf) * half;
  // A true answer already moves on to the other half, so each call claims its region. With a half
  // of 0x2000, the first half due and the play position at 0x2100, the offset is 0, and the second
  // half comes due once playback is back below 0x2000.
  m_currentHalf ^= 1;
  return true;
}

bool ZSoundBufferWintel::ChooseRegion(u32* offset, u32* length) {
  *offset = 0;
  if (m_kind == KIND_STATIC) {
    *length = GetBufferLength();
  } else if (m_ready) {
    // Only a streamed voice that is already m_ready goes by halves; until then it gets the whole
    // buffer.
    if (!GetRefillRegion(offset)) return false;
    *length = GetBufferLength() / 2;
  } else {
    *length = GetBufferLength();
  }
  return *length != 0;
}

bool ZSoundBufferWintel::Fill() {
  if (!m_header) return false;
  u32 offset = 0;
  u32 length = 0;
  if (!ChooseRegion(&offset, &length)) return false;
  u32 coding = m_header->GetCoding();
  // A coding with no decoder here is answered as done, without locking or writing anything.
  if (coding != WAVECODING_PCM && coding != WAVECODING_IMAADPCM && coding != WAVECODING_OGGVORBIS)
    return true;
  if (coding == WAVECODING_OGGVORBIS) {
    if (!m_stream) return false;
    m_vorbis.SetSource(m_stream);
    // Opened before the lock, so a failure leaves no region locked.
    if (!m_vorbis.Open()) return false;
  }
  ZOutputRegions regions;
  // Once the lock succeeds, nothing below returns early, so UnlockOutput is reached.
  if (!LockOutput(offset, length, &regions)) return false;
  if (m_kind == KIND_STATIC) {
    FillStatic(regions);
  } else {
    FillStreamed(regions);
  }
  UnlockOutput(regions);
  return true;
}

// Writes the first region only: a static fill starts at offset 0 and covers the buffer once, so it
// has no wrapped part.
void ZSoundBufferWintel::FillStatic(const ZOutputRegions& regions) {
  const WaveHeader& header = *m_header;
  const u8* data = m_synth->GetWaveData(header.dataOffset);
  // The subtraction below is unsigned, so dataOffset must lie within the bank whenever GetWaveData
  // gives data.
  u32 bank = m_synth->GetWaveBankSize();
  // The stored data as far as the bank holds it.
  u32 stored = data ? std::min(header.storedSize, bank - header.dataOffset) : 0;
  u8* output = regions.first;
  u32 length = regions.firstLength;
  u32 written = 0;
  if (header.GetCoding() == WAVECODING_IMAADPCM) {
    m_decoder.SetStatic(data, stored, header.adpcmBlockSize, header.frameCount);
    s16 samples[512];
    // The output may sit at any address: decode in pieces and copy.
    while (written + 2 <= length) {
      // At most 512 samples a round: 1500 bytes take rounds of 512 and 238 samples.
      u32 count = std::min<u32>(512, (length - written) / 2);
      m_decoder.Decode(samples, count);
      memcpy(output + written, samples, count * 2);
      written += count * 2;
    }
  } else if (data) {
    // Limited by both the data and the room: 1000 stored 8-bit bytes for 4096 output bytes write
    // 2000, and the other 2096 become silence.
    written = CopyPcm(header, data, std::min(stored, StoredBytesFor(header, length)), output);
  }
  memset(output + written, 0, length - written);
}

void ZSoundBufferWintel::FillStreamed(const ZOutputRegions& regions) {
  u8* parts[2] = {regions.first, regions.second};
  u32 lengths[2] = {regions.firstLength, regions.secondLength};
  // The order counts: the stream or decoder carries on in the second region where the first one
  // ended.
  for (int i = 0; i < 2; ++i) {
    if (!parts[i] || lengths[i] == 0) continue;
    switch (m_header->GetCoding()) {
      case WAVECODING_IMAADPCM: {
        s16 samples[512];
        for (u32 done = 0; done + 2 <= lengths[i];) {
          u32 count = std::min<u32>(512, (lengths[i] - done) / 2);
          m_decoder.Decode(samples, count);
          memcpy(parts[i] + done, samples, count * 2);
          done += count * 2;
        }
        break;
      }
      case WAVECODING_OGGVORBIS:
        FillVorbis(parts[i], lengths[i]);
        break;
      // Only PCM gets here, as Fill turns other codings away.
      default:
        FillPcmFromStream(parts[i], lengths[i]);
        break;
    }
  }
}

void ZSoundBufferWintel::FillPcmFromStream(u8* output, u32 length) {
  u32 written = 0;
  bool more = m_stream != nullptr;
  while (more && written < length) {
    // Worked out anew each round from the room left, because a call may deliver less than was
    // wanted.
    u32 wanted = StoredBytesFor(*m_header, length - written);
    if (wanted == 0) break;
    u32 delivered = 0;
    const u8* data = nullptr;
    int answer = m_stream->GetData(nullptr, wanted, &delivered, &data);
    written += CopyPcm(*m_header, data, delivered, output + written);
    // Tested after the copy, so data that comes with the last answer is still used. A round that
    // delivers nothing ends the loop even when more is promised, so a late stream gives silence
    // instead of a spin.
    more = answer == ZSoundStream::DATA_MORE && delivered > 0;
  }
  memset(output + written, 0, length - written);
}

void ZSoundBufferWintel::FillVorbis(u8* output, u32 length) {
  u32 written = 0;
  m_vorbis.Run(output, length, &written);
  // Covers a decoder that stops early: whatever Run did not report as written becomes silence.
  memset(output + written, 0, length - written);
}
