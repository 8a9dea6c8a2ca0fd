// The DirectSound driver heard through the device's mixer: probing (hardware voices, the software
// fallback, EAX 3.0), 2D pan and pitch, 3D distance, the chain's closed exits, and one run through
// SDL's disk audio driver.
#include "engine/audio/synth/_wintel/directsound/zsynthds.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/audio/synth/_wintel/directsound/zdserror.h"
#include "engine/audio/synth/_wintel/directsound/zeaxobject.h"
#include "engine/audio/synth/_wintel/directsound/zsoundbufferds.h"
#include "engine/audio/synth/_wintel/directsound/zsynthlistenerds.h"
#include "tests/audio/drivertestsupport.h"

namespace {

class DSTest : public DriverTest {
 protected:
  // The settings are global to the process. The copy is taken in the initializer, before the body
  // changes them, and the change comes before any device is made.
  DSTest() : m_saved(PDSoundSettings()) {
    PDSoundSettings().manualOutput = true;
    synth.GetInfo()->eaxAllowed = 1;
  }
  // Closes the driver while the settings it was opened with still stand, then undoes whatever the
  // fixture or the test changed.
  ~DSTest() override {
    synth.Close();
    PDSoundSettings() = m_saved;
  }

  // Probes and installs the driver as the sound module would, with the files loaded.
  void Install(bool eax = false, bool hardware = true) {
    InstallDriver(&synth, [&] {
      synth.SetUseEax(eax);
      synth.SetUseHardwareBuffers(hardware);
    });
  }
  // Each call carries on where the last one stopped, which is how Hear drops the start of a sound
  // by rendering it and throwing it away.
  std::vector<s16> Render(int frames) {
    std::vector<s16> out(size_t(frames) * 2);
    synth.GetDevice()->Render(out.data(), frames);
    return out;
  }
  // Finds the voice by sound id among the active ones and answers null if there is none. A null
  // here also means the sound has ended or was never started.
  ZSoundBufferDS* VoiceOf(u32 soundId) {
    for (int i = 0; i < synth.GetVoiceCount(); ++i) {
      auto* voice = static_cast<ZSoundBufferDS*>(synth.GetVoice(i));
      if (voice->IsActive() && voice->GetSoundId() == soundId) return voice;
    }
    return nullptr;
  }
  // Plays the record (looping) and renders a second of it, the first period left out.
  template <class Record>
  std::vector<s16> Hear(Record record) {
    // Changes only this call's copy of the record. Looping keeps the voice sounding through the
    // whole second, however short the wave is.
    record.common.looping = 1;
    Begin();
    Add(ListenerAtOrigin());
    Add(record);
    Add(ListenerAtOrigin());  // commits the voice's deferred 3D values
    Run(&synth);
    Render(1024);
    return Render(44100);
  }

  ZSynthDS synth;

 private:
  PDSoundOptions m_saved;
};

// The first two fields set up the device; the last three are what the probe has to report for it.
struct ProbeCase {
  int hardwareVoices;
  bool eaxSetOnly;
  const char* name;
  int voices;
  bool eax;
};

class DSProbeTest : public DSTest, public ::testing::WithParamInterface<ProbeCase> {};

// The settings go in before Probe, because Probe makes its own device from them and shuts it down
// again before returning.
TEST_P(DSProbeTest, TheProbeCountsVoicesAndChecksEax3) {
  PDSoundSettings().hardwareVoices = GetParam().hardwareVoices;
  PDSoundSettings().eaxSetOnly = GetParam().eaxSetOnly;
  ASSERT_TRUE(synth.Probe());
  SynthInfo* info = synth.GetInfo();
  EXPECT_STREQ(info->id, "DirectSound");
  EXPECT_STREQ(info->displayName, GetParam().name);
  EXPECT_EQ(info->voices3D, GetParam().voices);
  EXPECT_EQ(info->eaxSupport, GetParam().eax);
  EXPECT_EQ(synth.GetDevice(), nullptr);  // shut down again
  // The device refusing one more test voice ends the count; it is no error.
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// The voice count stops at 128 even when the card has 200. With no hardware voices the probe falls
// back to software, reporting 64 voices, another name and no EAX. A card failing only the EAX
// check keeps its 64 voices.
INSTANTIATE_TEST_SUITE_P(Cards, DSProbeTest,
                         ::testing::Values(ProbeCase{64, false, "Direct Sound", 64, true},
                                           ProbeCase{200, false, "Direct Sound", 128, true},
                                           ProbeCase{0, false, "Direct Sound (SW)", 64, false},
                                           ProbeCase{64, true, "Direct Sound", 64, false}));

TEST_F(DSTest, EaxSetOnlyIsLoggedAsWithoutEax3AndEaxDisableSkipsTheCheck) {
  PDSoundSettings().eaxSetOnly = true;
  ASSERT_TRUE(synth.Probe());
  EXPECT_TRUE(log.Contains("EAX 3.0 not supported"));
  // Put back so that the second probe's missing EAX can come only from eaxAllowed being 0.
  PDSoundSettings().eaxSetOnly = false;
  synth.GetInfo()->eaxAllowed = 0;
  // Without this the first probe's message would still be in the log and the last check would
  // fail.
  log.Clear();
  ASSERT_TRUE(synth.Probe());
  EXPECT_EQ(synth.GetInfo()->eaxSupport, 0);
  EXPECT_FALSE(log.Contains("EAX 3.0"));
}

TEST_F(DSTest, WithoutAnAudioDeviceTheDeviceCannotBeMade) {
  // With manual output the device never needs SDL; only with it off does the missing sound driver
  // make the creation fail.
  PDSoundSettings().manualOutput = false;
  // The override priority makes the hint win over an SDL_AUDIODRIVER variable set in the
  // environment of the test run.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no such driver", SDL_HINT_OVERRIDE);
  EXPECT_FALSE(synth.Probe());
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  EXPECT_TRUE(
      log.Contains("DIRECT SOUND ERROR - ZSynthDS::Initialize - Create DS-Object failed No sound driver"));
}

TEST_F(DSTest, A2DPanPast10000IsSetAs10000AndHeardOnTheRightOnly) {
  u32 tone = AddTone(44100, 441.0, 1.0);
  Install();
  std::vector<s16> out = Hear(Start2D(1, tone, 12000));
  // The voice keeps the 12,000 it was asked for; the limit of 10,000 applies only to what is
  // handed to the device.
  EXPECT_EQ(VoiceOf(1)->GetPan(), 12000);
  EXPECT_LT(Rms(Side(out, 0)), 1.0);
  EXPECT_GT(Rms(Side(out, 1)), 10000.0);
}

struct PitchCase {
  s32 pitch;
  double hertz;  // of the 441 Hz tone at 44,100 Hz
};

class DSPitchTest : public DSTest, public ::testing::WithParamInterface<PitchCase> {};

// Upward the factor is 1 + pitch / 1200, a straight line and not an octave scale: 3000 gives 3.5,
// so 44,100 becomes 154,350 Hz and is held to 100,000. The tone is then heard at 441 * 100,000 /
// 44,100 = 1000 Hz. Downward it divides: -1200 gives 441 / 2 = 220.5 Hz.
TEST_P(DSPitchTest, PitchSetsTheFrequencyHeldTo100000Hz) {
  u32 tone = AddTone(44100, 441.0, 1.0);
  Install();
  std::vector<s16> out = Hear(Start2D(1, tone, 0, GetParam().pitch));
  EXPECT_NEAR(CrossingRate(Side(out, 0)), GetParam().hertz, 3.0);
  // Makes sure the rate was measured on a loud tone and not on a faint remainder.
  EXPECT_GT(Rms(Side(out, 0)), 10000.0);
}

INSTANTIATE_TEST_SUITE_P(Pitches, DSPitchTest,
                         ::testing::Values(PitchCase{0, 441.0}, PitchCase{1200, 882.0},
                                           PitchCase{3000, 1000.0},  // 154,350 Hz asked, 100,000 set
                                           PitchCase{-1200, 220.5}));

TEST_F(DSTest, ForceSoftBuffersMakesNoHardwareVoiceAndNoEaxSource) {
  u32 tone = AddTone(22050, 441.0, 0.5);
  Install(/*eax=*/true, /*hardware=*/false);
  // The wish for EAX stays set; it is the software voice that gets no source, as the checks below
  // show.
  EXPECT_TRUE(synth.GetUseEax());
  Begin();
  Add(Start3D(1, tone, 0, 0, 100, 100, 1000));
  Run(&synth);
  ASSERT_NE(VoiceOf(1), nullptr);
  EXPECT_FALSE(VoiceOf(1)->IsHardware());
  EXPECT_EQ(VoiceOf(1)->GetEaxSource(), nullptr);
  // Zero also means that the listener's dummy voice, counted in the next test, takes no hardware
  // here.
  EXPECT_EQ(synth.GetDevice()->HardwareVoicesInUse(), 0);
}

TEST_F(DSTest, AHardware3DVoiceCarriesAnEaxSourceWhileEaxIsUsed) {
  u32 tone = AddTone(22050, 441.0, 0.5);
  Install(/*eax=*/true);
  Begin();
  Add(Start3D(1, tone, 0, 0, 100, 100, 1000));
  Run(&synth);
  ASSERT_NE(VoiceOf(1), nullptr);
  EXPECT_TRUE(VoiceOf(1)->IsHardware());
  EXPECT_NE(VoiceOf(1)->GetEaxSource(), nullptr);
  // The voice and the listener's dummy voice.
  EXPECT_EQ(synth.GetDevice()->HardwareVoicesInUse(), 2);
}

// An exit takes 50 * (1 - its value) points off the volume. Chain 0 has one closed exit: 100 - 50
// = 50, half the amplitude, or -6.02 dB. Chain 1 adds a half-open one: 50 + 25 = 75, and 60 - 75 =
// -15 is held to 0, which is silence.
TEST_F(DSTest, AClosedExitWithoutEaxTakes50VolumePointsNeverBelow0) {
  u32 tone = AddTone(44100, 441.0, 1.0);
  Install();
  // The reference for the comparison: the same tone at the same place, without the occlusion
  // chains.
  std::vector<s16> open = Hear(Start3D(1, tone, 0, 0, 100, 100, 1000));
  SynthCmdStartSound3D occluded = Start3D(1, tone, 0, 0, 100, 100, 1000);
  occluded.common.chain = 0;
  occluded.common.looping = 1;
  // Built by hand, since Hear has no place for the chain records that go ahead of the voice.
  Begin();
  AddOcclusionChains({{0.0f}, {0.0f, 0.5f}});
  Add(occluded);
  Run(&synth);
  Render(1024);
  EXPECT_NEAR(DecibelsOf(Side(Render(44100), 0), Side(open, 0)), -6.02, 0.1);  // 50 %
  occluded.common.chain = 1;                                                   // 75 points off 100
  occluded.common.volume = 60.0f;
  Begin();
  AddOcclusionChains({{0.0f}, {0.0f, 0.5f}});
  Add(occluded);
  Run(&synth);
  Render(1024);
  // Exactly 0 and not merely quiet, as the volume has reached the bottom of its range.
  EXPECT_EQ(Rms(Render(4096)), 0.0);
}

TEST_F(DSTest, A3DVoiceIs6DbQuieterAtTwiceItsMinimumDistanceAndSilentPastItsMaximum) {
  u32 tone = AddTone(44100, 441.0, 1.0);
  Install();
  std::vector<s16> near = Hear(Start3D(1, tone, 0, 0, 100, 100, 1000));
  std::vector<s16> twice = Hear(Start3D(1, tone, 0, 0, 200, 100, 1000));
  std::vector<s16> beyond = Hear(Start3D(1, tone, 0, 0, 1001, 100, 1000));
  EXPECT_NEAR(DecibelsOf(twice, near), -6.02, 0.1);
  // Exact silence at 1001 of 1000 also shows that the voices of the two earlier Hear calls,
  // started under the same id, no longer sound.
  EXPECT_EQ(Rms(beyond), 0.0);
  // Straight ahead both sides hear it alike; to the right the right side louder.
  EXPECT_EQ(Side(near, 0), Side(near, 1));
  std::vector<s16> right = Hear(Start3D(1, tone, 100, 0, 0, 100, 1000));
  // The added 1.0 keeps the check meaningful if the left side is entirely silent: 100 times 0
  // would otherwise let almost any sound on the right pass.
  EXPECT_GT(Rms(Side(right, 1)), 100.0 * Rms(Side(right, 0)) + 1.0);
}

// Three kinds of value are sent: a room of 5000 above the range is held to its top, 0; a decay
// time that is not a number becomes the default 1.49; an echo time of 0.1 lies in range and passes
// unchanged.
TEST_F(DSTest, ChainZerosReverbReachesTheEaxListenerWithinTheEax3Ranges) {
  Install(/*eax=*/true);
  auto* listener = static_cast<ZSynthListenerDS*>(synth.GetListener());
  ASSERT_NE(listener->GetEaxListener(), nullptr);
  SynthCmdFilterReverb reverb{};
  // The head has to carry the record's real size, which the frame writer checks before it takes a
  // record.
  reverb.head = SynthCmdHead{SYNTHCMD_FILTERREVERB, sizeof reverb};
  reverb.reverb.early.room = 5000;
  reverb.reverb.early.decayTime = NAN;
  reverb.reverb.tail.echoTime = 0.1f;
  Begin();
  AddPlain(SYNTHCMD_STARTCHAINS);
  Add(SynthCmdChainBegin{{SYNTHCMD_CHAINBEGIN, sizeof(SynthCmdChainBegin)}, 0, 0});
  Add(reverb);
  AddPlain(SYNTHCMD_CHAINEND);
  AddPlain(SYNTHCMD_FILTERCHAINSEND);
  Add(ListenerAtOrigin());
  Run(&synth);
  const Eax3ListenerProperties& properties = listener->GetEaxListener()->Properties();
  EXPECT_EQ(properties.early.room, 0);
  EXPECT_EQ(properties.early.decayTime, 1.49f);
  EXPECT_EQ(properties.tail.echoTime, 0.1f);
  // The test sets no flags, yet the listener ends up with all six low bits on.
  EXPECT_EQ(properties.tail.flags, 0x3fu);
  EXPECT_FALSE(log.Contains("SetListenerProperties failed"));
}

// A voice wholly to the left gets a pan of -1000, a tenth of the full range. In hundredths of a
// decibel that lowers the right side by 10 dB, so it stays audible, unlike with a full pan.
TEST_F(DSTest, APannedVoiceTakesItsPanFromItsPlace) {
  u32 tone = AddTone(44100, 441.0, 1.0);
  Install();
  std::vector<s16> out = Hear(Start3D(1, tone, -100, 0, 0, 100, 1000, SYNTHVOICE_3DPANNED));
  EXPECT_EQ(VoiceOf(1)->GetPan(), -1000);
  EXPECT_NEAR(DecibelsOf(Side(out, 1), Side(out, 0)), -10.0, 0.1);
}

// SDL's disk audio driver writing its output to the file while the scope lives.
class DiskAudio {
 public:
  // Must exist before the driver is installed, as SDL looks up the hint and the file name when the
  // audio is opened.
  explicit DiskAudio(const std::string& file) : m_file(file) {
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
  }
  ~DiskAudio() {
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    unsetenv("SDL_DISKAUDIOFILE");
  }
  // The left side of what the driver has written so far.
  std::vector<s16> Left() const {
    std::ifstream in(m_file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stereo frame has 4 bytes, and the file may end inside one. Dividing first drops the rest:
    // 10 bytes give 2 frames, 4 samples, and 8 bytes are copied.
    std::vector<s16> written(bytes.size() / 4 * 2);
    // Before the driver's first write the file is empty and the vector has no storage to copy to.
    if (!written.empty()) memcpy(written.data(), bytes.data(), written.size() * 2);
    return Side(written, 0);
  }

 private:
  std::string m_file;
};

TEST_F(DSTest, TheSdlDiskDriverWritesTheStartedWave) {
  u32 tone = AddTone(44100, 441.0, 1.0);
  DiskAudio disk(dir.File("disk.raw"));
  // Hands the output to SDL, so sound now flows without calls to Render.
  PDSoundSettings().manualOutput = false;
  Install();
  SynthCmdStartSound2D start = Start2D(1, tone);
  start.common.looping = 1;
  Begin();
  Add(start);
  Run(&synth);
  // The driver writes at the pace of real time, slower on a busy machine: wait for the output, not
  // for a time.
  constexpr size_t Wanted = 8 * 1024;
  ASSERT_TRUE(WaitUntil([&] { return Heard(disk.Left()).size() > Wanted; }));
  // Closing first stops the writing, so the file no longer grows while it is read for the checks.
  synth.Close();
  std::vector<s16> heard = Heard(disk.Left());
  // Also guards the step of 1024 samples below, which would pass the end of a shorter vector.
  ASSERT_GT(heard.size(), Wanted);
  // Past the voice's first period, the tone without a gap.
  std::vector<s16> playing(heard.begin() + 1024, heard.end());
  EXPECT_GT(Rms(playing), 10000.0);
  // Wider than the 3 Hz of the pitch test because the stretch may be short: 7168 samples are about
  // 0.16 s, where one cycle more or less is already about 6 Hz.
  EXPECT_NEAR(CrossingRate(playing), 441.0, 10.0);
  EXPECT_TRUE(log.Contains("ds free ok"));
}

TEST(DSErrorReport, NamesTheStepAndTheResult) {
  LogCapture log;
  CoreEnvironment core;
  ReportDSError("create buffer failed", DSERR_ALLOCATED);
  // A value outside the known results, to reach the fallback text instead of a description.
  ReportDSError("Set format failed", PDSError(0x7777));
  EXPECT_TRUE(log.Contains("DIRECT SOUND ERROR - create buffer failed The request failed"));
  EXPECT_TRUE(log.Contains("DIRECT SOUND ERROR - Set format failed Not yet recorded return value"));
}

TEST(EaxObject, CheckEax3WithoutAnAttachedBufferLogsAndAnswersFalse) {
  LogCapture log;
  CoreEnvironment core;
  ZEaxSource source;
  EXPECT_FALSE(source.CheckEax3());
  EXPECT_TRUE(log.Contains("Querying uninitialized buffer"));
  // The properties can be read without a buffer and hold their defaults from construction on.
  EXPECT_EQ(source.Properties().occlusionRoomRatio, 0.5f);
}

}  // namespace
