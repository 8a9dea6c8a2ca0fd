// The sample scene's sounds: the hum's Ogg Vorbis stream as the writer leaves it in the stream
// file, decoded by the engine's Vorbis stream; and the program heard headless through SDL's disk
// audio driver, which writes the mixed output to a file, once with the camera in the hall (the hum
// only, the buzz far off) and once beside the buzzing source in the yard.
#include "tools/samplescene/common/samplescenesound.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/synth/waveheader.h"
#include "engine/audio/synth/zsoundstream.h"
#include "engine/audio/synth/zvorbisstream.h"
#include "tests/audio/memorystreamer.h"
#include "tests/common/lwtest.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/scene/samplescene.h"

extern char** environ;

namespace {

// The rate of the program's mixed output.
constexpr int Rate = 44100;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<s16> Samples(const std::string& bytes) {
  std::vector<s16> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

double Rms(const std::vector<s16>& samples) {
  double sum = 0;
  for (s16 sample : samples) sum += double(sample) * sample;
  return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// The amplitude of one frequency in mono samples (a single-bin Fourier sum).
double Level(const std::vector<s16>& samples, double frequency, int rate = Rate) {
  double re = 0, im = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    double phase = 2.0 * M_PI * frequency * double(i) / rate;
    re += samples[i] * std::cos(phase);
    im += samples[i] * std::sin(phase);
  }
  return samples.empty() ? 0.0 : 2.0 * std::hypot(re, im) / double(samples.size());
}

// The hum's header in the scene's wave header file (the streamed one); null when there is none.
const WaveHeader* FindStreamedHeader(const std::string& headers, WaveHeader* out) {
  for (size_t at = 16; at + sizeof(WaveHeader) <= headers.size(); at += 4) {
    memcpy(out, headers.data() + at, sizeof *out);
    if (out->format == (WAVECODING_OGGVORBIS | WaveHeader::StreamedBit) && out->nameOffset < at) return out;
  }
  return nullptr;
}

TEST(SampleSceneSoundFile, TheHumDecodesThroughTheEnginesVorbisStreamAndLoopsWithoutAGap) {
  TempDir dir;
  ASSERT_TRUE(SampleScene::Write(dir.path()));
  CoreEnvironment core;
  LogCapture log;
  WaveHeader header;
  ASSERT_NE(FindStreamedHeader(ReadFile(dir.File("SCENES/Sample.whd")), &header), nullptr);
  const std::string stream = ReadFile(dir.File(SampleSceneSound::StreamFileName));
  EXPECT_EQ(header.dataOffset, SampleSceneSound::HumOffset);
  EXPECT_EQ(u64(header.dataOffset) + header.storedSize, stream.size());
  EXPECT_EQ(header.channels, 1u);
  EXPECT_EQ(header.sampleRate, u32(SampleSceneSound::HumRate));

  // Looped once and a half: every frame of the first pass, then on through the loop without a gap
  // or a complaint from the decoder.
  MemoryStreamer streamer(stream);
  ZSoundStream* slot = streamer.OpenStream(header.dataOffset, header.storedSize, ZVorbisStream::WorkSize);
  ASSERT_NE(slot, nullptr);
  slot->SetLooping(true);
  slot->ResetBlocks(ZSoundStream::RESTART);
  streamer.ServiceStreams();
  ZVorbisStream vorbis;
  vorbis.SetSource(slot);
  // The slot completes its first blocks over a few services.
  for (int service = 0; service < 8 && !vorbis.Open(); ++service) streamer.ServiceStreams();
  ASSERT_TRUE(vorbis.IsOpen()) << log.text();
  EXPECT_EQ(vorbis.GetChannels(), 1);
  // A loop starts again with the first audio page, right after the headers.
  EXPECT_EQ(stream.substr(header.dataOffset + vorbis.GetAudioStart(), 4), "OggS");
  const size_t length = size_t(SampleSceneSound::HumSeconds * SampleSceneSound::HumRate);
  std::vector<u8> output(0x1000);
  std::vector<s16> left;
  for (int pass = 0; pass < 10000 && left.size() < length * 3 / 2; ++pass) {
    streamer.ServiceStreams();
    u32 written = 0;
    vorbis.Run(output.data(), u32(output.size()), &written);
    for (u32 i = 0; i + 4 <= written; i += 4) left.push_back(s16(output[i] | output[i + 1] << 8));
  }
  slot->Release();
  ASSERT_GE(left.size(), length * 3 / 2);
  EXPECT_FALSE(log.Contains("Corrupt")) << log.text();
  const std::vector<s16> first(left.begin(), left.begin() + long(length));
  const std::vector<s16> again(left.begin() + long(length), left.end());
  // A sine at half scale: RMS near 0.354 of full scale, its energy at the hum's frequency; after the
  // loop the same tone in the same phase.
  const int rate = SampleSceneSound::HumRate;
  const double hum = SampleSceneSound::HumFrequency;
  EXPECT_NEAR(Rms(first), 0.354 * 32767, 600);
  EXPECT_NEAR(Level(first, hum, rate), 0.5 * 32767, 1000);
  EXPECT_NEAR(Level(again, hum, rate), 0.5 * 32767, 1000);
  // The steepest step of the tone is 1027; a seam would jump further.
  for (size_t i = 1; i < left.size(); ++i)
    ASSERT_LT(std::abs(left[i] - left[i - 1]), 1400) << "a step at " << i;
}

// Starts the program with the arguments and the environment entries added; its process id (0 when
// it could not start).
pid_t StartProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  for (char** entry = environ; *entry; ++entry) {
    if (strncmp(*entry, "SDL_AUDIODRIVER=", 16) != 0) envp.push_back(*entry);
  }
  envp.push_back(nullptr);
  pid_t child = 0;
  return posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? child : 0;
}

// Waits for the started program to end; once `enough` holds it is told to end (SIGTERM, as from a
// terminal). Its exit code; -1 when it did not exit by itself or could not be waited for.
int RunUntil(pid_t child, const std::function<bool()>& enough) {
  int status = -1;
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) return -1;
    if (ended == 0 && enough()) {
      kill(child, SIGTERM);
      while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
      }
      // Told to end, the program ends as on Quit, with the signal's exit code.
      return WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM ? 0 : -1;
    }
    usleep(20000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both sides of interleaved stereo mixed down.
std::vector<s16> MixedDown(const std::vector<s16>& stereo) {
  std::vector<s16> mono;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) mono.push_back(s16((stereo[i] + stereo[i + 1]) / 2));
  return mono;
}

// Where the first sound is; the end when there is none.
size_t FirstSound(const std::vector<s16>& samples) {
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  return first;
}

// The measure's median over the tenths of a second of the samples. The program's output is written
// in real time by SDL's thread while the engine's own threads refill the streamed hum: on a busy
// machine a refill may come late, so a tenth may repeat or miss a piece of the hum. Such tenths are
// few and the median leaves them out. A tenth holds whole periods of both tones (110 and 440 Hz),
// so one tone does not leak into the other's level.
double Steady(const std::vector<s16>& samples,
              const std::function<double(const std::vector<s16>&)>& measure) {
  constexpr size_t Tenth = Rate / 10;
  std::vector<double> measures;
  for (size_t at = 0; at + Tenth <= samples.size(); at += Tenth)
    measures.push_back(
        measure(std::vector<s16>(samples.begin() + long(at), samples.begin() + long(at + Tenth))));
  if (measures.empty()) return 0.0;
  std::nth_element(measures.begin(), measures.begin() + long(measures.size() / 2), measures.end());
  return measures[measures.size() / 2];
}

double SteadyRms(const std::vector<s16>& samples) { return Steady(samples, Rms); }

double SteadyLevel(const std::vector<s16>& samples, double frequency) {
  return Steady(samples, [frequency](const std::vector<s16>& tenth) { return Level(tenth, frequency); });
}

class SampleSceneSoundHeard : public ::testing::Test {
 protected:
  // Two seconds of the program's mixed output (both sides mixed down), from a second after the first
  // sound on, with the camera where the scene was written to start. By then the streamed hum plays
  // too, and its first loop (four seconds of it) is not over.
  // SDL's disk driver writes at the pace of real time, the program's frames keep game time, and on
  // a busy machine either may fall behind the other: the program runs until its output holds the
  // two seconds, however long that takes. Its own AutoExit only ends a run that never sounds.
  // The project goes beside the test program: the engine takes a dot in the project folder's path
  // (as temporary folders have) for the start of the scene name's extension.
  std::vector<s16> Listen(SampleScene::CameraStart camera, const std::string& name) {
    const std::string project = (std::filesystem::current_path() / name).string();
    std::filesystem::remove_all(project);
    EXPECT_TRUE(SampleScene::Write(project, camera));
    const std::string output = project + "/mixed.raw";
    const pid_t child =
        StartProgram({ProgramRun::ProgramFile(), "-o", "RawProjectPath " + project, "-o",
                      "StreamIdxPath " + project + "/", "-o", "DefaultScene Sample", "-o", "AutoExit 60"},
                     {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output});
    EXPECT_NE(child, 0);
    if (child == 0) return {};
    const size_t offset = Rate, count = 2 * Rate;
    auto enough = [&] {
      std::error_code missing;
      if (std::filesystem::file_size(output, missing) < (offset + count) * 4 || missing) return false;
      const std::vector<s16> mono = MixedDown(Samples(ReadFile(output)));
      return mono.size() >= FirstSound(mono) + offset + count;
    };
    EXPECT_EQ(RunUntil(child, enough), 0);
    std::vector<s16> mono = MixedDown(Samples(ReadFile(output)));
    const size_t from = FirstSound(mono) + offset;
    EXPECT_GE(mono.size(), from + count)
        << "the output holds " << mono.size() << " frames, sound from " << FirstSound(mono);
    if (mono.size() < from + count) return {};
    return std::vector<s16>(mono.begin() + long(from), mono.begin() + long(from + count));
  }
};

TEST_F(SampleSceneSoundHeard, TheHumIsHeardEverywhereAndTheBuzzIsLouderNearItsSource) {
  std::vector<s16> far = Listen(SampleScene::CameraStart::Hall, "heard-in-hall");
  std::vector<s16> near = Listen(SampleScene::CameraStart::BesideBuzz, "heard-beside-buzz");
  ASSERT_FALSE(far.empty());
  ASSERT_FALSE(near.empty());
  EXPECT_GT(SteadyRms(far), 500.0);
  EXPECT_GT(SteadyRms(near), 1.4 * SteadyRms(far));
  const double hum = SampleSceneSound::HumFrequency, buzz = SampleSceneSound::BuzzFrequency;
  EXPECT_GT(SteadyLevel(far, hum), 800.0);
  EXPECT_GT(SteadyLevel(near, buzz), SteadyLevel(near, hum));
  EXPECT_NEAR(SteadyLevel(near, hum), SteadyLevel(far, hum), 0.2 * SteadyLevel(far, hum));
  EXPECT_GT(SteadyLevel(near, buzz), 4.0 * SteadyLevel(far, buzz));
  std::cout << "RMS far " << SteadyRms(far) << ", near " << SteadyRms(near) << "; hum "
            << SteadyLevel(far, hum) << " / " << SteadyLevel(near, hum) << ", buzz " << SteadyLevel(far, buzz)
            << " / " << SteadyLevel(near, buzz) << "\n";
}

}  // namespace
