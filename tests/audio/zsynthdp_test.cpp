// The VodezaPower driver on the kit library beside the program, the kit rendering when asked: what
// reaches the kit's buffers (distances, pan), the commits the flush switches choose, and a kit
// that refuses to start.
#include "engine/audio/synth/_wintel/vodezapower/zsynthdp.h"

#include <dlfcn.h>

#include "engine/audio/synth/_wintel/vodezapower/zsoundbufferdp.h"
#include "platform/win/pwin.h"
#include "tests/audio/drivertestsupport.h"

namespace {

// The kit library as the test holds it: loaded once more, so the test reaches its test switches.
class KitLibrary {
 public:
  KitLibrary() {
    std::string path = PlatformExecutablePath();
    // Keeps everything up to the last slash, so the library is looked for beside the program.
    // Without a slash, npos + 1 is 0 and the bare name goes to dlopen's own search.
    path = path.substr(0, path.rfind('/') + 1) + ZVodezaPowerClient::LibraryName;
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(m_library, nullptr) << path;
    if (!m_library) return;
    failCreate = reinterpret_cast<VodezaPowerFailCreateFunction>(dlsym(m_library, "VodezaPowerFailCreate"));
    setManual =
        reinterpret_cast<VodezaPowerSetManualOutputFunction>(dlsym(m_library, "VodezaPowerSetManualOutput"));
    setManual(true);
  }
  // Puts both switches back before letting go: dlclose only drops one reference, so a library
  // still loaded elsewhere would carry them into the next test.
  ~KitLibrary() {
    if (!m_library) return;
    failCreate(0, nullptr);
    setManual(false);
    dlclose(m_library);
  }

  VodezaPowerFailCreateFunction failCreate = nullptr;
  VodezaPowerSetManualOutputFunction setManual = nullptr;

 private:
  void* m_library = nullptr;
};

class DPTest : public DriverTest {
 protected:
  ~DPTest() override {
    synth.Close();
    synth.GetInfo()->hardwareVoices = 15;
  }
  // For this driver hardwareVoices holds flush switches, a set of bits, and not a count of voices.
  void Install(u8 switches) {
    InstallDriver(&synth, [&] { synth.GetInfo()->hardwareVoices = switches; });
  }
  // Walks the voice slots and answers null when no active voice has the id, so a test that may
  // find none has to check before it reads the state.
  VPBuffer* KitBufferOf(u32 soundId) {
    for (int i = 0; i < synth.GetVoiceCount(); ++i) {
      auto* voice = static_cast<ZSoundBufferDP*>(synth.GetVoice(i));
      if (voice->IsActive() && voice->GetSoundId() == soundId) return voice->GetKitBuffer();
    }
    return nullptr;
  }
  // The samples are interleaved, left then right: 8192 frames fill 16,384 values. It needs an
  // installed driver, as GetKit is null before that.
  std::vector<s16> Render(int frames) {
    std::vector<s16> out(size_t(frames) * 2);
    synth.GetKit()->Render(out.data(), frames);
    return out;
  }

  // Declared ahead of the synth, so manual output is on before the driver exists and is switched
  // off only after the driver is gone.
  KitLibrary kit;
  ZSynthDP synth;
};

TEST_F(DPTest, TheProbeNamesTheKitWith32VoicesAndNoEax) {
  ASSERT_TRUE(synth.Probe());
  EXPECT_STREQ(synth.GetInfo()->id, "VodezaPower");
  EXPECT_STREQ(synth.GetInfo()->displayName, "AM:3D VodezaPower");
  EXPECT_EQ(synth.GetInfo()->voices3D, 32);
  EXPECT_EQ(synth.GetInfo()->eaxSupport, 0);
  EXPECT_EQ(synth.GetKit(), nullptr);  // released again
}

// The kit's distances are the program's divided by 100: 250 becomes 2.5 and the z of 300 becomes
// 3. The maximum of 1,000,000 would be 10,000 and is held to 6000.
TEST_F(DPTest, AMaximumDistanceOfAMillionUnitsReachesTheKitAs6000) {
  u32 tone = AddTone(22050, 441.0, 0.5);
  Install(15);
  Begin();
  Add(Start3D(1, tone, 100, 200, 300, 250, 1e6f));
  Run(&synth);
  ASSERT_NE(KitBufferOf(1), nullptr);
  VPBufferState state = KitBufferOf(1)->GetState();
  EXPECT_FLOAT_EQ(state.minDistance, 2.5f);
  EXPECT_FLOAT_EQ(state.maxDistance, 6000.0f);
  EXPECT_FLOAT_EQ(state.position[2], 3.0f);
  EXPECT_FLOAT_EQ(state.frequency, 22050.0f);
}

TEST_F(DPTest, The2DPanReachesTheKitInHundredthsOfADecibel) {
  u32 tone = AddTone(44100, 441.0, 1.0);
  Install(15);
  SynthCmdStartSound2D start = Start2D(1, tone, 10000);
  start.common.looping = 1;
  Begin();
  Add(start);
  Run(&synth);
  EXPECT_FLOAT_EQ(KitBufferOf(1)->GetState().pan, 10000.0f);
  std::vector<s16> out = Render(8192);
  EXPECT_LT(Rms(Side(out, 0)), 1.0);
  EXPECT_GT(Rms(Side(out, 1)), 10000.0);
}

struct FlushCase {
  u8 switches;
  int bufferCommitsAfterStart;
  int listenerCommits;  // after one listener update
  int flushes;
};

class DPFlushTest : public DPTest, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(DPFlushTest, TheSwitchesChooseTheCommits) {
  u32 tone = AddTone(22050, 441.0, 0.5);
  Install(GetParam().switches);
  Begin();
  Add(Start3D(1, tone, 0, 0, 100, 100, 1000));
  Run(&synth);
  // Read before the second frame, so that only the start's commits are counted. The flush count
  // further down covers both frames together.
  EXPECT_EQ(KitBufferOf(1)->GetState().commits, GetParam().bufferCommitsAfterStart);
  Begin();
  Add(ListenerAtOrigin());
  Run(&synth);
  EXPECT_EQ(synth.GetKit()->GetListener()->GetCommitCount(), GetParam().listenerCommits);
  EXPECT_EQ(synth.GetKit()->GetFlushCount(), GetParam().flushes);
}

// Bit 2 alone commits no buffer; bit 1 adds one buffer commit. Bits 4 and 8 arrive together in 15
// and bring the second buffer and listener commits, so these cases do not tell the two apart.
INSTANTIATE_TEST_SUITE_P(Switches, DPFlushTest,
                         ::testing::Values(FlushCase{2, 0, 1, 1},     // engine: the flush alone
                                           FlushCase{3, 1, 1, 1},     // default
                                           FlushCase{15, 2, 2, 1}));  // all

TEST_F(DPTest, AKitThatRefusesToStartIsLoggedAndLeftUnlisted) {
  // Has to be set before the module initializes, since that is when the kit is created.
  kit.failCreate(42, "the kit refused");
  // Takes DirectSound out of the list, so a count of 0 can only mean that the refused driver was
  // not added.
  ScopedSynthFactory noDirectSound(SYNTHDRIVER_DIRECTSOUND, nullptr);
  system->SetOption("EnableVodezaPower", "1");
  TestModule module;
  module.Initialize();
  EXPECT_TRUE(log.Contains("Code 42: the kit refused"));
  EXPECT_EQ(module.GetSynthCount(), 0);
  EXPECT_EQ(module.GetSynth(), nullptr);
}

}  // namespace
