// Shared set-up of the audio suite: the log channel, the memory system and a system interface whose
// options the tests set; a recording synth opened on the shared frames and driven on the test's own
// thread; a sound module whose driver is the recording synth, run on a real sound thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "engine/system/zsysinterface.h"
#include "tests/audio/recordingsynth.h"
#include "tests/common/lwtest.h"

class AudioTestSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  // The caller keeps the module and takes it out again before the system goes.
  void InstallSound(ZSoundDllBase* sound) { m_sound = sound; }
  // With fixedRandom set (0..1), every random fraction is that value.
  float RandomFloat(const char* file, int line) override {
    return fixedRandom >= 0.0f ? fixedRandom : ZSysInterfacePack::RandomFloat(file, line);
  }
  float fixedRandom = -1.0f;
};

// A reply as the module would read it: its type and the sound id it carries (0 for none).
using Reply = std::pair<u32, u32>;

class AudioTest : public ::testing::Test {
 protected:
  // Wave header offsets of the block GiveWaveHeaders hands out.
  static constexpr u32 StaticWave = 0x30;
  static constexpr u32 StreamedWave = 0x60;
  static constexpr u32 WaveWithoutData = 0x90;

  AudioTest();
  ~AudioTest() override;

  // A header block with a static wave, a streamed wave and a wave without data.
  static void GiveWaveHeaders(ZSynth* synth);
  // Takes the reply frame when one is ready, reads it and gives it back.
  static std::vector<Reply> TakeReplies();

  LogCapture log;
  CoreEnvironment core;
  AudioTestSystem* system;
};

// A recording synth of a few voices opened on the shared frames; the test writes command frames
// into the shared buffer and has the synth execute them.
class SynthTest : public AudioTest {
 protected:
  static constexpr int Voices = 4;

  explicit SynthTest(int voices = Voices);
  ~SynthTest() override;

  // Starts a new frame in the shared command buffer.
  void Begin() { frame.Begin(); }
  // A start record (2D, or 3D when the header is the streamed wave's).
  void AddStart(u32 soundId, u32 priority, u32 header, u32 startRequest = 1, u32 looping = 0);
  void AddWord(u32 type, u32 value);
  void AddRemove(u32 soundId) {
    ASSERT_TRUE(frame.Append(SynthCmdRemoveSound{{SYNTHCMD_REMOVESOUND, 16}, soundId, 0}));
  }
  void AddPlain(u32 type) { ASSERT_TRUE(frame.AppendPlain(type)); }
  // Executes the frame written since Begin.
  void Execute() { synth.ProcessCmdFrame(); }
  // Begin, the records of the call, Execute.
  template <class Build>
  void Run(Build build) {
    Begin();
    build();
    Execute();
  }
  // Ids of the active voices in voice order.
  std::vector<u32> ActiveIds();

  RecordingSynth synth;
  ZSynthFrameWriter frame{ZSynthHandOver::CmdFrameBuffer(), SynthCmdFrameSize};
};

// The module as the tests drive it: its replies recorded, its frame writer and install flag open.
class TestModule : public ZDllSoundWintel {
 public:
  TestModule() { SetSoundThreadPeriod(1); }
  void OnSourceStarted(u32 soundId) override { replies.push_back({SYNTHCMD_SOURCESTARTED, soundId}); }
  void OnSourceStopped(u32 soundId) override { replies.push_back({SYNTHCMD_SOURCESTOPPED, soundId}); }
  void OnStreamPending(u32 soundId) override { replies.push_back({SYNTHCMD_STREAMPENDING, soundId}); }
  RecordingSynth* Synth() { return static_cast<RecordingSynth*>(GetSynth()); }
  using ZDllSound::m_cmdWriter;
  using ZDllSound::SetSynthInstalled;

  std::vector<Reply> replies;
};

// Sets a driver's maker for the lifetime of the object.
class ScopedSynthFactory {
 public:
  ScopedSynthFactory(int driver, ZSynthFactory factory)
      : m_driver(driver), m_previous(SetSynthFactory(driver, factory)) {}
  ~ScopedSynthFactory() { SetSynthFactory(m_driver, m_previous); }
  ScopedSynthFactory(const ScopedSynthFactory&) = delete;
  ScopedSynthFactory& operator=(const ScopedSynthFactory&) = delete;

 private:
  int m_driver;
  ZSynthFactory m_previous;
};

// A module whose DirectSound driver is the recording synth.
class ModuleTest : public AudioTest {
 protected:
  // Initialises the module with the options set so far.
  void Initialize() { module->Initialize(); }

  ScopedSynthFactory directSound{SYNTHDRIVER_DIRECTSOUND, MakeRecordingSynth};
  std::unique_ptr<TestModule> module = std::make_unique<TestModule>();
};
