/*
 * Builds a sound bank and the synth's wave files as growing byte vectors. Bank objects refer to
 * each other by the offsets the Add methods return, so a wave comes before the sounds that use it,
 * and what is placed never moves. Bytes appends the list tables and header to a copy, so objects
 * can still be added afterwards. On the wave side, Headers gives the identifiers that go into a
 * bank's wave words, and they hold only once the last wave is in.
 */
#include "tools/scenewriter/soundbankwriter.h"

#include <cstring>

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Keeps the float's bits instead of converting its value: 1.0f becomes 0x3F800000.
u32 FloatWord(float value) {
  u32 word;
  memcpy(&word, &value, sizeof word);
  return word;
}

}  // namespace

// The first word (the header's offset) is filled in by Bytes.
SoundBankWriter::SoundBankWriter() : m_bytes(4, 0) {}

u32 SoundBankWriter::Append(const void* data, size_t size) {
  u32 at = u32(m_bytes.size());
  const u8* bytes = static_cast<const u8*>(data);
  m_bytes.insert(m_bytes.end(), bytes, bytes + size);
  return at;
}

u32 SoundBankWriter::AppendWord(u32 value) {
  u8 bytes[4];
  StoreLE32(bytes, value);
  return Append(bytes, 4);
}

// Lays down the kind, the name's offset and then the fields, so field n lies at byte 8 + 4 * n of
// the object. The name goes behind the fields and its offset is filled in afterwards; a null name
// leaves that word 0.
u32 SoundBankWriter::AddObject(u32 list, u32 kind, const std::vector<u32>& fields, const char* name) {
  u32 at = AppendWord(kind);
  u32 nameField = AppendWord(0);
  for (u32 field : fields) AppendWord(field);
  if (name) Poke(nameField, Append(name, strlen(name) + 1));
  m_lists[list].push_back(at);
  return at;
}

u32 SoundBankWriter::AddWave(const char* name, u32 waveWord, float duration) {
  return AddObject(ZSoundBank::WAVES, SOUNDBANK_WAVE, {waveWord, FloatWord(duration)}, name);
}

u32 SoundBankWriter::AddSound(const char* name, u32 wave, float distance, float volume, u32 flags) {
  return AddObject(ZSoundBank::SOUNDS, SOUNDBANK_SOUND, {wave, FloatWord(distance), FloatWord(volume), flags},
                   name);
}

u32 SoundBankWriter::AddSet(const char* name, u32 mode, const std::vector<u32>& entries, u32 state) {
  // The count takes the low 16 bits and the mode those above: 3 entries in mode 2 give 0x00020003.
  // A count over 65535 would run into the mode.
  u32 countAndMode = u32(entries.size()) | mode << 16;
  u32 at = AddObject(ZSoundBank::SOUNDSETS, SOUNDBANK_SOUNDSET, {countAndMode, 0, 0, state}, name);
  u32 table = u32(m_bytes.size());
  for (u32 entry : entries) AppendWord(entry);
  // Byte 16 is the third field (8 + 2 * 4). It can be set only now, because the table starts
  // behind the name.
  Poke(at + 16, table);
  return at;
}

u32 SoundBankWriter::AddMaterial(const char* name) {
  return AddObject(ZSoundBank::MATERIALS, SOUNDBANK_MATERIAL, {}, name);
}

u32 SoundBankWriter::AddMapping(const char* name, u32 object, u32 materialA, u32 materialB) {
  return AddObject(ZSoundBank::MAPPINGS, SOUNDBANK_MAPPING, {object, materialA, materialB}, name);
}

u32 SoundBankWriter::AddRoom(const char* name, const float (&reverb)[ReverbWords]) {
  std::vector<u32> words;
  for (float value : reverb) words.push_back(FloatWord(value));
  return AddObject(ZSoundBank::ROOMS, SOUNDBANK_ROOM, words, name);
}

void SoundBankWriter::SetEntry(u32 set, u32 index, u32 object) {
  // The set's own table offset is read back, so set must come from AddSet and index must be below
  // its entry count.
  Poke(LoadLE32(&m_bytes[set + 16]) + 4 * index, object);
}

void SoundBankWriter::Poke(u32 offset, u32 value) {
  // A write past the end grows the block, with zeros in any gap.
  if (offset + 4 > m_bytes.size()) m_bytes.resize(offset + 4);
  StoreLE32(&m_bytes[offset], value);
}

std::vector<u8> SoundBankWriter::Bytes() const {
  SoundBankWriter copy = *this;
  u32 tables[6];
  // The tables follow the order of m_lists, which AddObject indexes by the ZSoundBank list
  // numbers.
  for (int list = 0; list < 6; ++list) {
    tables[list] = u32(copy.m_bytes.size());
    for (u32 offset : m_lists[list]) copy.AppendWord(offset);
  }
  u32 header = u32(copy.m_bytes.size());
  for (const std::vector<u32>& list : m_lists) copy.AppendWord(u32(list.size()));
  for (u32 table : tables) copy.AppendWord(table);
  // The header, six counts and then six table offsets, has its place only after the tables are
  // laid down.
  copy.Poke(0, header);
  return copy.m_bytes;
}

u8* SoundBankWriter::Block(s32* size) const {
  std::vector<u8> bytes = Bytes();
  auto* block = static_cast<u8*>(EngineAlloc(bytes.size()));
  memcpy(block, bytes.data(), bytes.size());
  *size = s32(bytes.size());
  return block;
}

// Wave files ----------------------------------------------------------------------------------------

int WaveFileWriter::AddHeader(const char* name, const WaveHeader& header) {
  m_records.emplace_back(name, header);
  return int(m_records.size() - 1);
}

int WaveFileWriter::AddPcm(const char* name, u32 rate, const std::vector<s16>& samples) {
  const u32 at = u32(m_bank.size());
  for (s16 sample : samples) {
    // Low byte first, whatever the host: -2 is stored as FE FF.
    m_bank.push_back(u8(u16(sample)));
    m_bank.push_back(u8(u16(sample) >> 8));
  }
  const u32 frames = u32(samples.size());
  return AddHeader(name, MonoHeader(WAVECODING_PCM, rate, frames, at, frames * 2));
}

std::vector<u8> WaveFileWriter::Headers(std::vector<u32>* ids) const {
  std::vector<u8> bytes(16, 0);
  std::vector<u32> names;
  for (const auto& [name, header] : m_records) {
    names.push_back(u32(bytes.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
  }
  // Rounds up to a multiple of 4, so 21 becomes 24; this leaves the low two bits of each record's
  // offset clear.
  bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
  ids->clear();
  for (size_t i = 0; i < m_records.size(); ++i) {
    WaveHeader header = m_records[i].second;
    // Replaces whatever name offset the caller's header held.
    header.nameOffset = names[i];
    ids->push_back(u32(bytes.size()));
    u32 words[sizeof(WaveHeader) / 4];
    memcpy(words, &header, sizeof words);
    for (u32 word : words) {
      u8 le[4];
      StoreLE32(le, word);
      bytes.insert(bytes.end(), le, le + 4);
    }
  }
  return bytes;
}

WaveHeader WaveFileWriter::MonoHeader(u32 format, u32 rate, u32 frames, u32 dataOffset, u32 storedSize) {
  WaveHeader header{};
  header.format = format;
  header.sampleRate = rate;
  header.bitsPerSample = 16;
  header.channels = 1;
  header.pcmSize = frames * 2;
  header.storedSize = storedSize;
  header.dataOffset = dataOffset;
  header.frameCount = frames;
  return header;
}
