#include "tests/audio/soundscenetest.h"

#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "engine/eventsbase/ztime.h"

void SceneSound::HandCmdFrameToSynth() {
  if (!capture) return ZDllSoundWintel::HandCmdFrameToSynth();
  const u8* frame = m_cmdWriter.frame;
  frames.emplace_back(frame, frame + m_cmdWriter.GetPosition() + sizeof(SynthCmdHead));
}

SoundSceneTest::SoundSceneTest() {
  ZEngineDataBase::ResolveClassInfos();
  ZSynthHandOver::CreateModuleEvents();
  ZSynthHandOver::CreateSynthEvent();
  root = static_cast<ZROOM*>(Make("ROOT", "ZROOM")->GetOwner());
  database->SetRootGroup(root);
  sound = new SceneSound();
  system->InstallSound(sound);
  sound->PushScene("test");
  SetClock(1024);
}

SoundSceneTest::~SoundSceneTest() {
  system->InstallSound(nullptr);
  delete sound;
  database->SetRootGroup(nullptr);
}

void SoundSceneTest::SetBank(const SoundBankWriter& bank) {
  s32 size = 0;
  u8* block = bank.Block(&size);
  sound->SetBankData(block, size);
}

ZGEOM* SoundSceneTest::AddGeom(const char* name, const char* className, ZGEOM* parent) {
  return Make(name, className, (parent ? parent : root)->GetNode())->GetOwner();
}

void SoundSceneTest::SetClock(s32 ticks) {
  clock = ticks;
  system->SetClockTime(ticks);
}

void SoundSceneTest::Frame(float seconds) {
  SetClock(clock + ZTimeSecondsToTicks(seconds));
  system->SetRealFrameDuration(seconds);
  stops.Clear();
  sound->UpdatePlayingObjects(sound->GetPlayingList(), &stops);
}
