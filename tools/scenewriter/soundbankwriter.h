// Writes sound banks for the sample scene and the tests: objects are added one by one and named by the
// offsets they will have in the block; Block hands the finished bank to the sound module. The layout follows
// the bank format (ZSoundBank): objects from byte 4, each followed by its name (and a set by its entry
// table), then the six list tables and the header, whose offset goes into the first word.
#pragma once

#include <string>
#include <vector>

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
