/*
 * Puts a sound module into the test's system interface and drives it by hand: a test sets the
 * bank, steps time with Frame and reads back the starts, the removed ids and the captured command
 * frames. Class infos and hand-over events are set up before the module exists, and the module is
 * uninstalled before it is deleted.
 */
#include "tests/audio/soundscenetest.h"

#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "engine/eventsbase/ztime.h"

void SceneSound::HandCmdFrameToSynth() {
  if (!capture) return ZDllSoundWintel::HandCmdFrameToSynth();
  const u8* frame = m_cmdWriter.frame;
  // The writer's position stops before the end record, so one record head more is copied.
  frames.emplace_back(frame, frame + m_cmdWriter.GetPosition() + sizeof(SynthCmdHead));
}

TestSoundModule::TestSoundModule(TestSystem* system) : m_system(system) {
  ZEngineDataBase::ResolveClassInfos();
  ZSynthHandOver::CreateModuleEvents();
  ZSynthHandOver::CreateSynthEvent();
  sound = new SceneSound();
  m_system->InstallSound(sound);
  sound->PushScene("test");
  SetClock(1024);
}

TestSoundModule::~TestSoundModule() {
  m_system->InstallSound(nullptr);
  delete sound;
}

void TestSoundModule::SetBank(const SoundBankWriter& bank) {
  s32 size = 0;
  u8* block = bank.Block(&size);
  sound->SetBankData(block, size);
}

void TestSoundModule::SetClock(s32 ticks) {
  clock = ticks;
  m_system->SetClockTime(ticks);
}

void TestSoundModule::Frame(float seconds) {
  SetClock(clock + ZTimeSecondsToTicks(seconds));
  m_system->SetRealFrameDuration(seconds);
  // Cleared so that stops holds the ids of this pass alone.
  stops.Clear();
  sound->UpdatePlayingObjects(sound->GetPlayingList(), &stops);
}

SoundSceneTest::SoundSceneTest() : TestSoundModule(system) {
  root = static_cast<ZROOM*>(Make("ROOT", "ZROOM")->GetOwner());
  database->SetRootGroup(root);
}

SoundSceneTest::~SoundSceneTest() { database->SetRootGroup(nullptr); }

ZGEOM* SoundSceneTest::AddGeom(const char* name, const char* className, ZGEOM* parent) {
  return Make(name, className, (parent ? parent : root)->GetNode())->GetOwner();
}
