// Writes sound banks for the sample scene and the tests: objects are added one by one and named by the
// offsets they will have in the block; Block hands the finished bank to the sound module. The layout follows
// the bank format (ZSoundBank): objects from byte 4, each followed by its name (and a set by its entry
// table), then the six list tables and the header, whose offset goes into the first word.
//
// WaveFileWriter writes the synth's two wave files of a scene beside the bank: the wave header file
// ("whd") and the wave bank ("wav") that holds the waves' data.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/audio/synth/waveheader.h"
#include "engine/zstdlib/ztypes.h"

class SoundBankWriter {
 public:
  // The reverb words of a room.
  static constexpr int ReverbWords = 22;

  SoundBankWriter();

  u32 AddWave(const char* name, u32 waveWord, float duration);
  u32 AddSound(const char* name, u32 wave, float distance, float volume, u32 flags = 0);
  // A set of the mode (SOUNDSET_*) whose state word starts at the value.
  u32 AddSet(const char* name, u32 mode, const std::vector<u32>& entries, u32 state = 0);
  u32 AddMaterial(const char* name);
  u32 AddMapping(const char* name, u32 object, u32 materialA, u32 materialB);
  u32 AddRoom(const char* name, const float (&reverb)[ReverbWords]);
  // Points an entry of a set written before at another object (a set holding itself, say).
  void SetEntry(u32 set, u32 index, u32 object);
  // Writes a word anywhere (to damage a bank).
  void Poke(u32 offset, u32 value);

  // The finished bank's bytes.
  std::vector<u8> Bytes() const;
  // The same in engine memory, for ZDllSound::SetBankData (which then owns it); its size in size.
  u8* Block(s32* size) const;

 private:
  u32 AddObject(u32 list, u32 kind, const std::vector<u32>& fields, const char* name);
  u32 Append(const void* data, size_t size);
  u32 AppendWord(u32 value);

  std::vector<u8> m_bytes;
  std::vector<u32> m_lists[6];
};

// The wave header file holds an empty name at offset 0, the waves' names, then one record a wave; a
// wave is named by its record's offset, which the names before it decide, so the identifiers are
// known once every wave is in (Headers). The wave bank starts with 16 empty bytes (a data offset of
// 0 means none), then each wave's data in the order added.
class WaveFileWriter {
 public:
  // Adds a wave of the header as it is (a streamed one, say); answers its index in the order added.
  int AddHeader(const char* name, const WaveHeader& header);
  // Adds 16-bit mono PCM samples to the wave bank and their header; answers the wave's index.
  int AddPcm(const char* name, u32 rate, const std::vector<s16>& samples);

  // The header file's bytes; (*ids)[i] is the identifier of the wave of index i (its record's
  // offset; a bank's wave word sets bit 0 on it for a wave that loops).
  std::vector<u8> Headers(std::vector<u32>* ids) const;
  const std::vector<u8>& Bank() const { return m_bank; }

  // The header of a mono 16-bit wave of the frames.
  static WaveHeader MonoHeader(u32 format, u32 rate, u32 frames, u32 dataOffset, u32 storedSize);

 private:
  std::vector<std::pair<std::string, WaveHeader>> m_records;
  std::vector<u8> m_bank = std::vector<u8>(16, 0);
};
