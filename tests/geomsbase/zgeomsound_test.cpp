// Sounds started at geoms and the operations on their records.
#include "engine/geomsbase/zgeomsound.h"

#include <gtest/gtest.h>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

using Seen = std::vector<std::string>;

// A sound module with one bank description and one material mapping that records sound events and
// stop notifications.
class BankSound : public ZDllSoundWintel {
 public:
  const ZSoundDesc* GetBankObject(u32 bankOffset) override { return bankOffset == 40 ? &desc : nullptr; }
  u32 GetMaterialMapping(u32 a, u32 b) override { return a == 1 && b == 2 ? 40 : 0; }
  void AddSoundEvent(ZGEOM* geom, const ZVec3& at, u32 kind, u32 sound, uword first, uword second) override {
    events.push_back(std::string(geom->GetShownName()) + " " + std::to_string(int(at.x)) + " " +
                     std::to_string(kind) + " " + std::to_string(sound) + " " + std::to_string(first) + " " +
                     std::to_string(second));
  }
  void SendStopNotifications(ZSoundNotifyLink* head, u32 ref, u32 bankOffset) override {
    for (ZSoundNotifyLink* link = head; link; link = link->next)
      events.push_back("stop " + std::to_string(link->ref) + " " + std::to_string(ref) + " " +
                       std::to_string(bankOffset));
  }
  ZSoundDesc desc{2, 5.0f, 9};
  Seen events;
};

class SoundTest : public GeomTest {
 protected:
  SoundTest() { system->InstallSound(&sound); }
  ~SoundTest() override { system->InstallSound(nullptr); }
  BankSound sound;
};

TEST_F(SoundTest, PositionalSoundsTakeTheirDistancesFromTheBank) {
  ZGEOM* geom = Add("speaker");
  geom->SetPos({100, 0, 0});
  ZSoundObject* record = geom->AddSound3D(0, {5, 0, 0}, 40, 7, 1, 2);
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->minDistance, 500.0f);
  EXPECT_FLOAT_EQ(record->maxDistance, 640.0f);
  EXPECT_EQ(record->position, (ZVec3{5, 0, 0}));
  // Others hear it at the world position.
  EXPECT_EQ(sound.events, (Seen{"speaker 105 7 40 1 2"}));
  // Kind 12 makes no event; kind 0 takes the bank's event kind.
  geom->AddSound3D(0, {0, 0, 0}, 40, SOUNDKIND_QUIET, 0, 0);
  geom->AddSound3D(0, {0, 0, 0}, 40, SOUNDKIND_BANKEVENT, 0, 0);
  EXPECT_EQ(sound.events.back(), "speaker 100 9 40 0 0");
  EXPECT_EQ(sound.events.size(), 2u);
  EXPECT_EQ(geom->AddSound3D(0, {0, 0, 0}, 0, 7, 0, 0), nullptr);
  EXPECT_NE(geom->AddSound3DByName(0, {0, 0, 0}, 1, 2, 7, 0, 0), nullptr);
  EXPECT_EQ(geom->AddSound3DByName(0, {0, 0, 0}, 2, 2, 7, 0, 0), nullptr);
}

// The module makes records at volume 1; one made silent shows the distances of silence.
class SilentSound : public BankSound {
 public:
  ZSoundObject* CreatePositionalSoundObject(ZGEOM* geom, u32 s, uword source, const ZVec3& at) override {
    ZSoundObject* record = BankSound::CreatePositionalSoundObject(geom, s, source, at);
    record->volume = 0.0f;
    return record;
  }
};

TEST_F(SoundTest, ASilentSoundGetsTheDistancesOneAndTwo) {
  SilentSound silent;
  system->InstallSound(&silent);
  ZSoundObject* record = Add("speaker")->AddSound3D(0, {0, 0, 0}, 40, 7, 0, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->minDistance, 1.0f);
  EXPECT_FLOAT_EQ(record->maxDistance, 2.0f);
  system->InstallSound(&sound);
}

TEST_F(SoundTest, FadesWaitForTheirStartAndStopTheSoundWhenDone) {
  ZSoundObject* record = SoundPlayOnce(40);
  ASSERT_NE(record, nullptr);
  record->volume = 0.75f;
  EXPECT_TRUE(SoundSourceFadeStep(record));
  record->fading = 1;
  record->fadeStart = 2.0f;
  record->fadeVolume = 50.0f;
  record->fadeRate = 10.0f;
  system->SetEngineTime(1000);
  EXPECT_TRUE(SoundSourceFadeStep(record));
  EXPECT_FLOAT_EQ(record->volume, 0.75f);
  system->SetEngineTime(4096);
  record->fadeVolume = 0.5f;
  EXPECT_FALSE(SoundSourceFadeStep(record));
  EXPECT_EQ(record->state, u32(SOUNDSTATE_STOPPED));
  EXPECT_EQ(record->fading, 0);
  ReleaseSoundSource(record);
}

TEST_F(SoundTest, StoppingASoundDeletesItsEmitterTellsTheListenersAndFreesTheLists) {
  ZSoundObject* record = SoundPlayOnce(40);
  ZGEOM* emitter = Add("emitter");
  u32 ref = Ref(emitter);
  record->emitterRef = ref;
  SetSoundSlotA(record, 1);
  EXPECT_EQ(record->flags, u32(SOUNDFLAG_NOTIFY));
  SetSoundSlotB(record, 2);
  SetSoundSlotC(record, 3);
  SetSoundSlotC(record, 4);
  ZSoundObject copy;
  CopySoundSettings(&copy, record);
  EXPECT_EQ(copy.notify[2], record->notify[2]);
  EXPECT_EQ(copy.bankOffset, 40u);
  StopSoundSource(record);
  EXPECT_FALSE(Alive(ref));
  EXPECT_EQ(sound.events,
            (Seen{"stop 4 " + std::to_string(ref) + " 40", "stop 3 " + std::to_string(ref) + " 40"}));
  for (ZSoundNotifyLink* list : record->notify) EXPECT_EQ(list, nullptr);
  ReleaseSoundSource(record);
}

}  // namespace
