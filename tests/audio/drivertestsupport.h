// The drivers' fixture: a scene's wave files holding generated tones, written to a temporary
// folder and loaded into the driver under test; command frames of start, chain and listener
// records executed by the driver on the test's thread (then one pass of its update); and the
// measures the tests take of rendered stereo output.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/synth/_wintel/zsynthwintel.h"
#include "engine/audio/synth/zsynthframe.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "tests/audio/audiotestsupport.h"

class DriverTest : public AudioTest {
 protected:
  // A static 16-bit sine of the rate, frequency and length in the wave bank; its header's offset.
  u32 AddTone(u32 rate, double hertz, double seconds, int channels = 1);
  // Writes the header and bank files and has the synth load them.
  void LoadFiles(ZSynth* synth);
  // Probes the driver and installs it as the sound module would: 8 voices, then what configure
  // sets, streams read without a reader thread; the wave files loaded.
  template <class Configure>
  void InstallDriver(ZSynthWintel* synth, Configure configure) {
    ASSERT_TRUE(synth->Probe());
    synth->SetVoiceCount(8);
    synth->SetStreamReader(false, 0);
    configure();
    ASSERT_TRUE(synth->Initialize());
    LoadFiles(synth);
  }

  // Start records: 2D (mode 3) and 3D (mode 1, or 10 panned), volume 100, no chain.
  static SynthCmdStartSound2D Start2D(u32 soundId, u32 header, s32 pan = 0, s32 pitch = 0);
  static SynthCmdStartSound3D Start3D(u32 soundId, u32 header, float x, float y, float z, float minDistance,
                                      float maxDistance, u32 mode = SYNTHVOICE_3D);
  // The listener at the origin facing +z, up +y, its side +x.
  static SynthCmdUpdateListener ListenerAtOrigin();

  // Starts a frame in the shared command buffer; Add appends records; Run executes the frame and
  // makes one update pass.
  void Begin() { frame.Begin(); }
  template <class Record>
  void Add(const Record& record) {
    ASSERT_TRUE(frame.Append(record));
  }
  void AddPlain(u32 type) { ASSERT_TRUE(frame.AppendPlain(type)); }
  // A chain block of one chain per entry, each of occlusion elements of the given openness.
  void AddOcclusionChains(const std::vector<std::vector<float>>& chains);
  void Run(ZSynth* synth);

  TempDir dir;
  ZSysFileWintel files;
  std::string headers = std::string(16, '\0');
  std::string bank = std::string(16, '\0');
  ZSynthFrameWriter frame{ZSynthHandOver::CmdFrameBuffer(), SynthCmdFrameSize};
};

// Measures of interleaved stereo 16-bit output.
std::vector<s16> Side(const std::vector<s16>& stereo, int side);
// The samples from the first sound to the last: a real-time output writes silence before a voice
// starts and after it ends, for as long as the machine takes.
std::vector<s16> Heard(const std::vector<s16>& samples);
double Rms(const std::vector<s16>& samples);
// Upward zero crossings per second at 44,100 Hz.
double CrossingRate(const std::vector<s16>& samples);
// Decibels of a against b (their RMS).
double DecibelsOf(const std::vector<s16>& a, const std::vector<s16>& b);
