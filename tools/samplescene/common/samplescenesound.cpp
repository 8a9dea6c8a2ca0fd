#include "tools/samplescene/common/samplescenesound.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/audio/synth/waveheader.h"
#include "engine/geomsbase/zsndobj.h"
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

// One second of the buzz at half scale.
std::vector<s16> BuzzSamples() {
  std::vector<s16> samples;
  constexpr int Rate = SampleSceneSound::BuzzRate;
  for (int i = 0; i < Rate; ++i) {
    double value = 0.5 * std::sin(2.0 * M_PI * SampleSceneSound::BuzzFrequency * i / Rate);
    samples.push_back(s16(std::lround(value * 32767)));
  }
  return samples;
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

SampleSceneSound::Waves SampleSceneSound::AddWaves(WaveFileWriter& files) {
  const u32 humBytes = u32(HumStream().size());
  const u32 humFrames = u32(HumSeconds * HumRate);
  Waves waves;
  waves.hum =
      files.AddHeader("HumWave", WaveFileWriter::MonoHeader(WAVECODING_OGGVORBIS | WaveHeader::StreamedBit,
                                                            HumRate, humFrames, HumOffset, humBytes));
  waves.buzz = files.AddPcm("BuzzWave", BuzzRate, BuzzSamples());
  return waves;
}

void SampleSceneSound::AddSources(SceneWriter& scene, SoundBankWriter& bank, int yard,
                                  const std::vector<u32>& waveIds, Waves waves) {
  // A wave's identifier is its header's offset, with bit 0 set for a wave that loops.
  // A source scales its sound's bank volume by its own Volume.
  u32 hum = bank.AddSound(HumName, bank.AddWave("HumWave", waveIds[size_t(waves.hum)] | 1, float(HumSeconds)),
                          1.0f, HumVolume, 1);
  u32 buzzSound = bank.AddSound(BuzzName, bank.AddWave("BuzzWave", waveIds[size_t(waves.buzz)] | 1, 1.0f),
                                BuzzNearMetres, BuzzVolume, 1);

  int humSource = scene.Add(HumName, GEOMTYPE_ZSNDOBJ);
  scene[humSource].properties = SourceProperties(SourceAmbient, hum, SourceVolume, 1.0f);
  int buzzSource = scene.Add(BuzzName, GEOMTYPE_ZSNDOBJ, yard);
  scene[buzzSource].position = BuzzPosition;
  scene[buzzSource].properties = SourceProperties(Source3D, buzzSound, SourceVolume, BuzzNearMetres);
}

void SampleSceneSound::Describe(SceneWriter& scene, int yard) {
  WaveFileWriter files;
  const Waves waves = AddWaves(files);
  std::vector<u32> ids;
  scene.SetPart("whd", files.Headers(&ids));
  scene.SetPart("wav", files.Bank());
  SoundBankWriter bank;
  AddSources(scene, bank, yard, ids, waves);
  scene.SetPart("snd", bank.Bytes());
}

bool SampleSceneSound::WriteStreamFile(const std::string& projectFolder) {
  std::string bytes(HumOffset, '\0');
  bytes += HumStream();
  std::ofstream out(std::filesystem::path(projectFolder) / StreamFileName,
                    std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}
