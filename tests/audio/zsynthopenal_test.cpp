// The OpenAL driver on OpenAL Soft, configured by a test file (ALSOFT_CONF) to write its output
// with the wave writer: the probe's voices, a 2D voice centred whatever its pan, EAX calls
// against stand-in EAX functions (the library has none), the pitch factor and a library without
// the entry points.
#include "engine/audio/synth/_wintel/openal/zsynthopenal.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio/synth/_wintel/openal/zopenallibrary.h"
#include "engine/audio/synth/_wintel/zeaxproperties.h"
#include "platform/dsound/pdsound.h"
#include "tests/audio/drivertestsupport.h"

namespace {

struct EaxCall {
  bool listenerSet;
  u32 property;
  u32 source;
  std::string data;
};
std::vector<EaxCall> g_eaxCalls;

ALenum FakeEaxSet(const PGuid* set, ALuint property, ALuint source, ALvoid* value, ALuint size) {
  std::string data(static_cast<const char*>(value), value ? size : 0);
  g_eaxCalls.push_back({*set == DSPROPSETID_EAX30_ListenerProperties, property, source, data});
  return AL_NO_ERROR;
}

ALenum FakeEaxGet(const PGuid*, ALuint, ALuint, ALvoid*, ALuint) { return AL_NO_ERROR; }

class ALTest : public DriverTest {
 protected:
  ALTest() {
    dir.Write("alsoft.conf",
              "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
              "sample-type = int16\nhrtf = false\ndither = false\n[wave]\nfile = " +
                  dir.File("openal.wav") + "\n");
    setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
    g_eaxCalls.clear();
  }
  ~ALTest() override {
    synth.Close();
    unsetenv("ALSOFT_CONF");
    SetOpenALEaxFunctions(nullptr, nullptr);
    SetOpenALLibraryName(nullptr);
  }
  void Install() {
    InstallDriver(&synth, [&] { synth.SetUseEax(true); });
  }
  // The samples of the wave file the writer left.
  std::vector<s16> WrittenSamples() {
    std::string bytes = dir.Read("openal.wav");
    size_t data = bytes.find("data");
    std::vector<s16> samples;
    // While the writer runs the file may end anywhere, even inside the chunk's head.
    if (data == std::string::npos || bytes.size() < data + 8) return samples;
    samples.resize((bytes.size() - data - 8) / 4 * 2);
    memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
    return samples;
  }

  ZSynthOpenAL synth;
};

TEST_F(ALTest, TheProbeOfTheRealLibraryReportsItsVoices) {
  ASSERT_TRUE(synth.Probe());
  EXPECT_STREQ(synth.GetInfo()->id, "OpenAL");
  EXPECT_STREQ(synth.GetInfo()->displayName, "OpenAL");
  EXPECT_EQ(synth.GetInfo()->voices3D, ZSynthOpenAL::MaxTestVoices);
  EXPECT_EQ(synth.GetInfo()->eaxSupport, 0);  // Debian's library has no EAX
  EXPECT_EQ(OpenAL().alGenSources, nullptr);  // closed and unloaded again
}

TEST_F(ALTest, A2DVoiceIsCentredWhateverItsPan) {
  u32 tone = AddTone(44100, 441.0, 1.0);
  Install();
  SynthCmdStartSound2D start = Start2D(1, tone, 10000);
  start.common.looping = 1;
  Begin();
  Add(start);
  Run(&synth);
  // The writer keeps the pace of real time, slower on a busy machine: wait for the output, not for
  // a time.
  ASSERT_TRUE(WaitUntil([&] {
    synth.Update();
    return Heard(WrittenSamples()).size() > 8192u;
  }));
  synth.Close();
  std::vector<s16> written = WrittenSamples();
  EXPECT_EQ(Side(written, 0), Side(written, 1));
  EXPECT_GT(Rms(Heard(Side(written, 0))), 1000.0);
}

TEST_F(ALTest, EaxGetsTheOcclusionOfAClosedExitAndTheDefaultRoom) {
  SetOpenALEaxFunctions(FakeEaxSet, FakeEaxGet);
  u32 tone = AddTone(22050, 441.0, 0.5);
  Install();
  EXPECT_EQ(synth.GetInfo()->eaxSupport, 1);
  SynthCmdStartSound3D occluded = Start3D(1, tone, 0, 0, 100, 100, 1000);
  occluded.common.chain = 1;
  Begin();
  AddPlain(SYNTHCMD_STARTCHAINS);
  Add(SynthCmdChainBegin{{SYNTHCMD_CHAINBEGIN, sizeof(SynthCmdChainBegin)}, 0, 0});
  Add(SynthCmdFilterDefaultReverb{{SYNTHCMD_FILTERDEFAULTREVERB, sizeof(SynthCmdFilterDefaultReverb)}, 0});
  AddPlain(SYNTHCMD_CHAINEND);
  Add(SynthCmdChainBegin{{SYNTHCMD_CHAINBEGIN, sizeof(SynthCmdChainBegin)}, 0, 0});
  Add(SynthCmdFilterValue{{SYNTHCMD_FILTEROCCL, sizeof(SynthCmdFilterValue)}, 0, 0.0f, 0});
  AddPlain(SYNTHCMD_CHAINEND);
  AddPlain(SYNTHCMD_FILTERCHAINSEND);
  Add(occluded);
  Add(ListenerAtOrigin());
  Run(&synth);

  ASSERT_EQ(g_eaxCalls.size(), 3u);
  const EaxCall& buffer = g_eaxCalls[0];
  EXPECT_FALSE(buffer.listenerSet);
  EXPECT_EQ(buffer.property, EAXPROPERTY_ALLPARAMETERS | EaxDeferred);
  ASSERT_EQ(buffer.data.size(), sizeof(Eax3BufferProperties));
  Eax3BufferProperties record;
  memcpy(&record, buffer.data.data(), sizeof record);
  EXPECT_EQ(record.occlusion, -4500);
  EXPECT_EQ(record.occlusionRoomRatio, 2.0f);
  EXPECT_EQ(record.flags, 7u);
  const EaxCall& room = g_eaxCalls[1];
  ASSERT_EQ(room.data.size(), sizeof(Eax3ListenerProperties));
  Eax3ListenerProperties listener;
  memcpy(&listener, room.data.data(), sizeof listener);
  EXPECT_EQ(listener.early.environment, 17u);
  EXPECT_EQ(listener.early.decayTime, 1.49f);
  EXPECT_EQ(listener.tail.flags, 0x3fu);
  EXPECT_TRUE(g_eaxCalls[2].listenerSet);
  EXPECT_EQ(g_eaxCalls[2].property, EAXPROPERTY_NONE);  // the commit
}

TEST_F(ALTest, ALibraryWithoutTheEntryPointsIsNotLoaded) {
  SetOpenALLibraryName("libm.so.6");
  EXPECT_FALSE(synth.Probe());
  EXPECT_TRUE(log.Contains("ERROR: ZSynthOpenAL - libm.so.6 has no entry point alcGetString"));
  EXPECT_EQ(OpenAL().alcGetString, nullptr);
}

struct PitchFactor {
  s32 pitch;
  float factor;
};

class OpenALPitchTest : public ::testing::TestWithParam<PitchFactor> {};

TEST_P(OpenALPitchTest, PitchBelow0DividesAndStaysAbove0) {
  EXPECT_FLOAT_EQ(OpenALPitchFactor(GetParam().pitch), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(Pitches, OpenALPitchTest,
                         ::testing::Values(PitchFactor{0, 1.0f}, PitchFactor{1200, 2.0f},
                                           PitchFactor{-1200, 0.5f}, PitchFactor{-2400, 1.0f / 3.0f},
                                           PitchFactor{-12000, 1.0f / 11.0f}));

}  // namespace
