// Shared set-up of the sound-object tests: a running scene with a root room and the sound module
// installed with its scene pushed, but without a driver, so nothing leaves for a synth. The clocks
// are the test's: Frame moves the real-time clock on and runs the module's object pass.
#pragma once

#include <vector>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zroom.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tools/scenewriter/soundbankwriter.h"

// The module of the tests, its reply handlers open. With capture set it acts as if a driver were
// installed: the command frame is free while frameFree is, and each frame handed over is kept.
class SceneSound : public ZDllSoundWintel {
 public:
  using ZDllSound::OnSourceStarted;
  using ZDllSound::OnSourceStopped;
  using ZDllSound::OnStreamPending;
  using ZDllSound::SetCmdFrame;

  // Acts as if a driver were installed from now on.
  void Capture() {
    capture = true;
    SetSynthInstalled(true);
  }
  bool IsCmdFrameFree() override { return capture ? frameFree : ZDllSoundWintel::IsCmdFrameFree(); }
  bool WaitForCmdFrame() override { return capture ? frameFree : ZDllSoundWintel::WaitForCmdFrame(); }
  void HandCmdFrameToSynth() override;
  // Notes each start that takes.
  bool Addnewplaybuffer(ZSoundObject* record) override {
    if (!ZDllSoundWintel::Addnewplaybuffer(record)) return false;
    started.push_back(record->sound);
    return true;
  }
  void FadeOutGroups(int groupMask, float seconds) override {
    fadeSeconds = seconds;
    ZDllSoundWintel::FadeOutGroups(groupMask, seconds);
  }

  bool capture = false;
  // The length of the last group fade-out asked for; -1 before the first.
  float fadeSeconds = -1.0f;
  bool frameFree = true;
  // The frames handed over, each up to and with its end record.
  std::vector<std::vector<u8>> frames;
  // The bank offsets of the sounds started, in order: what each start resolved to.
  std::vector<u32> started;
};

// The sound module of a test: installed in the test's system interface (which must outlive it)
// with a scene pushed and the real-time clock at 1 s; taken out and deleted at the end.
class TestSoundModule {
 public:
  explicit TestSoundModule(TestSystem* system);
  ~TestSoundModule();
  TestSoundModule(const TestSoundModule&) = delete;
  TestSoundModule& operator=(const TestSoundModule&) = delete;

  // Hands the written bank to the module.
  void SetBank(const SoundBankWriter& bank);
  // Sets the real-time clock (1/1024 s).
  void SetClock(s32 ticks);
  // Moves the real-time clock on by the seconds, as the frame's real duration, and runs the object
  // pass over the playing list; the ids it gave the synth to remove are in stops.
  void Frame(float seconds);

  SceneSound* sound;
  REFTAB stops{32, 0};
  s32 clock = 0;

 private:
  TestSystem* m_system;
};

class SoundSceneTest : public SceneTest, public TestSoundModule {
 protected:
  SoundSceneTest();
  ~SoundSceneTest() override;

  // A geom of the class below the parent (the root room when none is given).
  ZGEOM* AddGeom(const char* name, const char* className = "ZGEOM", ZGEOM* parent = nullptr);
  static u32 Ref(ZGEOM* geom) { return ZGEOM::RefOf(geom); }
  ZSoundObject* Record(u32 soundId) { return sound->GetSoundObject(soundId); }

  ZROOM* root;
};
