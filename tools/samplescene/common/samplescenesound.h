// The sample scene's sounds: an ambient hum over the whole scene, streamed from an Ogg Vorbis file
// that the writer encodes, and a buzzing source placed in the yard, louder the nearer the camera
// comes. Written as the engine loads a scene's sound: the bank ("snd"), the wave headers ("whd"),
// the wave bank ("wav") and the stream file beside the project's SCENES folder.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class SceneWriter;
class SoundBankWriter;
class WaveFileWriter;

struct SampleSceneSound {
  // The stream file's name, as the engine looks for it by default; the program finds it with the
  // StreamIdxPath option naming the project folder.
  static constexpr const char* StreamFileName = "streams.wav";
  // Where the hum's Ogg stream starts in the stream file (0 would mean no data).
  static constexpr u32 HumOffset = 4096;
  // The hum: a low mono tone whose whole number of periods makes the stream loop without a click.
  // Its rate and quality keep the Ogg headers short enough to be padded to the engine's loop restart
  // offset, so that a loop starts on the first audio page.
  static constexpr int HumRate = 11025;
  static constexpr float HumQuality = 0.4f;
  static constexpr double HumSeconds = 4.0;
  static constexpr double HumFrequency = 110.0;
  // The buzz: a mono 16-bit tone in the wave bank, one second that loops.
  static constexpr int BuzzRate = 44100;
  static constexpr double BuzzFrequency = 440.0;
  // Objects the tests look for, and where the buzz stands in the yard.
  static constexpr const char* HumName = "Hum";
  static constexpr const char* BuzzName = "Buzz";
  static constexpr ZVec3 BuzzPosition = {150, 120, 200};

  // Adds the two sources (the hum at the root, the buzz below the yard) and the scene's sound parts.
  static void Describe(SceneWriter& scene, int yard);
  // The same in two steps, for a scene whose sound parts hold sounds of its own as well: the two
  // waves go into the wave files (their indices there); once the waves' identifiers are known
  // (WaveFileWriter::Headers), the two sounds go into the bank and the two sources into the scene.
  struct Waves {
    int hum, buzz;
  };
  static Waves AddWaves(WaveFileWriter& files);
  static void AddSources(SceneWriter& scene, SoundBankWriter& bank, int yard, const std::vector<u32>& waveIds,
                         Waves waves);
  // The hum's coded bytes, as the stream file holds them.
  static std::string HumStream();
  // Writes the stream file into the project folder; false when it could not be written.
  static bool WriteStreamFile(const std::string& projectFolder);
};
