#include "tools/samplescene/samplescenesound.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/synth/waveheader.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tools/scenewriter/oggwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/soundbankwriter.h"

namespace {

// Source types of the sound-source object's Type property.
constexpr s32 Source3D = 0, SourceAmbient = 5;
// The hum stays under the buzz, so that coming near the buzz is heard (the sounds' bank volumes).
constexpr float HumVolume = 25, BuzzVolume = 100;
// The sources play their sounds as loud as the bank has them.
constexpr float SourceVolume = 100;
// The buzz is at full strength within this many metres and fades with distance beyond.
constexpr float BuzzNearMetres = 1.5f;

// The wave header file: an empty name at offset 0, the wave names, then the records.
class WaveHeaderFile {
 public:
  void Add(const char* name, WaveHeader header) { m_records.push_back({name, header}); }
  // The file's bytes; offsets[i] is where the i-th record lies, which is that wave's identifier.
  std::vector<u8> Bytes(std::vector<u32>* offsets) const {
    std::vector<u8> bytes(16, 0);
    std::vector<u32> names;
    for (const auto& [name, header] : m_records) {
      names.push_back(u32(bytes.size()));
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.push_back(0);
    }
    bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
    for (size_t i = 0; i < m_records.size(); ++i) {
      WaveHeader header = m_records[i].second;
      header.nameOffset = names[i];
      offsets->push_back(u32(bytes.size()));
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

 private:
  std::vector<std::pair<std::string, WaveHeader>> m_records;
};

WaveHeader MonoHeader(u32 format, u32 rate, u32 frames, u32 dataOffset, u32 storedSize) {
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

// One second of the buzz as 16-bit little-endian samples at half scale.
std::vector<u8> BuzzSamples() {
  std::vector<u8> bytes;
  constexpr int Rate = SampleSceneSound::BuzzRate;
  for (int i = 0; i < Rate; ++i) {
    double value = 0.5 * std::sin(2.0 * M_PI * SampleSceneSound::BuzzFrequency * i / Rate);
    u16 sample = u16(s16(std::lround(value * 32767)));
    bytes.push_back(u8(sample));
    bytes.push_back(u8(sample >> 8));
  }
  return bytes;
}

// The properties of a looping sound source of the type, in the order the class reads them.
std::vector<u8> SourceProperties(s32 type, u32 sound, float volume, float nearMetres) {
  return SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteLong(type);
    w.WriteSndRef(sound);
    for (float value : {360.0f, 360.0f, 0.0f, 0.0f}) w.WriteFloat(value);  // cones, low-pass
    w.WriteLong(0);                                                        // AutoAttach
    w.WriteLong(1);                                                        // Loop
    w.WriteFloat(volume);
    w.WriteFloat(nearMetres);
    w.WriteLong(0);  // SourceGroup
    w.WriteLong(0);  // Delete
    w.WriteFloat(0);
    w.WriteGroup();
  });
}

}  // namespace

std::string SampleSceneSound::HumStream() {
  return EncodeOggTone(1, HumRate, HumSeconds, HumFrequency, HumQuality);
}

void SampleSceneSound::Describe(SceneWriter& scene, int yard) {
  const u32 humBytes = u32(HumStream().size());
  const u32 humFrames = u32(HumSeconds * HumRate);
  const std::vector<u8> buzz = BuzzSamples();
  constexpr u32 BuzzOffset = 16;  // in the wave bank; 0 would mean no data
  WaveHeaderFile headers;
  headers.Add("HumWave", MonoHeader(WAVECODING_OGGVORBIS | WaveHeader::StreamedBit, HumRate, humFrames,
                                    HumOffset, humBytes));
  headers.Add("BuzzWave",
              MonoHeader(WAVECODING_PCM, BuzzRate, u32(buzz.size() / 2), BuzzOffset, u32(buzz.size())));
  std::vector<u32> at;
  scene.SetPart("whd", headers.Bytes(&at));
  std::vector<u8> waves(BuzzOffset, 0);
  waves.insert(waves.end(), buzz.begin(), buzz.end());
  scene.SetPart("wav", std::move(waves));

  // A wave's identifier is its header's offset, with bit 0 set for a wave that loops.
  SoundBankWriter bank;
  // A source scales its sound's bank volume by its own Volume.
  u32 hum = bank.AddSound(HumName, bank.AddWave("HumWave", at[0] | 1, float(HumSeconds)), 1.0f, HumVolume, 1);
  u32 buzzSound =
      bank.AddSound(BuzzName, bank.AddWave("BuzzWave", at[1] | 1, 1.0f), BuzzNearMetres, BuzzVolume, 1);
  std::vector<u8> bankBytes = bank.Bytes();
  scene.SetPart("snd", std::move(bankBytes));

  int humSource = scene.Add(HumName, GEOMTYPE_ZSNDOBJ);
  scene[humSource].properties = SourceProperties(SourceAmbient, hum, SourceVolume, 1.0f);
  int buzzSource = scene.Add(BuzzName, GEOMTYPE_ZSNDOBJ, yard);
  scene[buzzSource].position = BuzzPosition;
  scene[buzzSource].properties = SourceProperties(Source3D, buzzSound, SourceVolume, BuzzNearMetres);
}

bool SampleSceneSound::WriteStreamFile(const std::string& projectFolder) {
  std::string bytes(HumOffset, '\0');
  bytes += HumStream();
  std::ofstream out(std::filesystem::path(projectFolder) / StreamFileName,
                    std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}
