// Sounds started at geoms and the operations on their records.
#include "engine/geomsbase/zgeomsound.h"

#include <gtest/gtest.h>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tools/scenewriter/soundbankwriter.h"

namespace {

using Seen = std::vector<std::string>;

// The sound module with a bank of one sound (5 m, volume 1, event kind 9), a silent one and a
// mapping between two materials; it records the sound events and stop notifications it is asked
// for.
class BankSound : public ZDllSoundWintel {
 public:
  // The order follows the ids: both sounds name the wave, and the mapping needs the sound and both
  // materials, so each is added before the entry that refers to it.
  BankSound() {
    SoundBankWriter bank;
    u32 wave = bank.AddWave("Wave", 0x100, 1.0f);
    // The event kind sits in the top byte of the last argument: 9 << 24 is 0x09000000. A play with
    // SOUNDKIND_BANKEVENT is expected to bring the 9 back.
    sound = bank.AddSound("Speaker", wave, 5.0f, 1.0f, 9u << 24);
    silent = bank.AddSound("Silent", wave, 5.0f, 0.0f);
    u32 stone = bank.AddMaterial("Stone");
    wood = bank.AddMaterial("Wood");
    bank.AddMapping("StoneOnWood", sound, stone, wood);
    materials[0] = stone, materials[1] = wood;
    PushScene("sounds");
    s32 size = 0;
    u8* block = bank.Block(&size);
    SetBankData(block, size);
  }
  // One event becomes one string: name, x cut to a whole number, kind, sound id and the two extra
  // words. A geom at x 100 with a sound offset of 5 gives "speaker 105 7 ...". The y and z of the
  // position are not kept.
  void AddSoundEvent(ZGEOM* geom, const ZVec3& at, u32 kind, u32 what, uword first, uword second) override {
    events.push_back(std::string(geom->GetShownName()) + " " + std::to_string(int(at.x)) + " " +
                     std::to_string(kind) + " " + std::to_string(what) + " " + std::to_string(first) + " " +
                     std::to_string(second));
  }
  // Reads the listeners out of the link pool while the list still exists. The buffer has room for
  // eight values, and the stop test registers two.
  void SendStopNotifications(u32 list, u32 soundId, u32 what) override {
    u32 values[8];
    int count = GetLinkPool().GetValues(list, values, 8);
    for (int i = 0; i < count; ++i)
      events.push_back("stop " + std::to_string(values[i]) + " " + std::to_string(soundId) + " " +
                       std::to_string(what));
  }
  u32 sound = 0, silent = 0, wood = 0;
  // Index 0 is stone and index 1 is wood, the order in which they were given to the mapping.
  u32 materials[2] = {};
  Seen events;
};

class SoundTest : public GeomTest {
 protected:
  // The member is fully built before this body runs, so its address can be handed out here. The
  // destructor takes it back before the member dies, so that the system keeps no dangling pointer.
  SoundTest() { system->InstallSound(&sound); }
  ~SoundTest() override { system->InstallSound(nullptr); }
  ZSoundObject* Record(u32 id) { return database->GetSoundObject(id); }
  BankSound sound;
};

TEST_F(SoundTest, PositionalSoundsTakeTheirDistancesFromTheBank) {
  ZGEOM* geom = Add("speaker");
  geom->SetPos({100, 0, 0});
  u32 id = geom->AddSound3D(nullptr, {5, 0, 0}, sound.sound, 7, 1, 2);
  ZSoundObject* record = Record(id);
  ASSERT_NE(record, nullptr);
  // The bank's 5 m arrive as 500 in the record, while the record's position stays relative to the
  // geom.
  EXPECT_FLOAT_EQ(record->minDistance, 500.0f);
  EXPECT_FLOAT_EQ(record->maxDistance, 640.0f);
  EXPECT_EQ(record->position, (ZVec3{5, 0, 0}));
  EXPECT_EQ(record->parent, Ref(geom));
  std::string s = std::to_string(sound.sound);
  // Others hear it at the world position.
  EXPECT_EQ(sound.events, (Seen{"speaker 105 7 " + s + " 1 2"}));
  // Kind 12 makes no event; kind 0 takes the bank's event kind.
  geom->AddSound3D(nullptr, {0, 0, 0}, sound.sound, SOUNDKIND_QUIET, 0, 0);
  geom->AddSound3D(nullptr, {0, 0, 0}, sound.sound, SOUNDKIND_BANKEVENT, 0, 0);
  EXPECT_EQ(sound.events.back(), "speaker 100 9 " + s + " 0 0");
  // Three plays lie behind this count of two, because the quiet one left no event.
  EXPECT_EQ(sound.events.size(), 2u);
  // Sound id 0 starts nothing and gives record id 0.
  EXPECT_EQ(geom->AddSound3D(nullptr, {0, 0, 0}, 0, 7, 0, 0), 0u);
  // The mapping was added as stone, wood, yet the call that passes wood first finds it. Wood with
  // wood has no mapping and gives 0.
  EXPECT_NE(geom->AddSound3DByName(nullptr, {0, 0, 0}, sound.materials[1], sound.materials[0], 7, 0, 0), 0u);
  EXPECT_EQ(geom->AddSound3DByName(nullptr, {0, 0, 0}, sound.wood, sound.wood, 7, 0, 0), 0u);
  // An orientation gives the sound its direction.
  ZMat3 turned{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Record(geom->AddSound3D(&turned, {}, sound.sound, 12, 0, 0))->direction, (ZVec3{1, 0, 0}));
}

TEST_F(SoundTest, ASilentSoundGetsTheDistancesOneAndTwo) {
  // The bank lists 5 m for this sound as well, but its volume of 0 makes the record take 1 and 2
  // instead of 500 and 640.
  ZSoundObject* record = Record(Add("speaker")->AddSound3D(nullptr, {0, 0, 0}, sound.silent, 7, 0, 0));
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->minDistance, 1.0f);
  EXPECT_FLOAT_EQ(record->maxDistance, 2.0f);
}

TEST_F(SoundTest, FadesWaitForTheirStartAndStopTheSoundWhenDone) {
  ZSoundObject* record = Record(SoundPlayOnce(sound.sound));
  ASSERT_NE(record, nullptr);
  record->volume = 0.75f;
  // Without a fade the step changes nothing and answers true, meaning that the sound goes on.
  EXPECT_TRUE(SoundSourceFadeStep(record));
  record->fading = true;
  record->fadeStart = 2.0f;
  record->fadeVolume = 50.0f;
  record->fadeRate = 10.0f;
  // The start of 2.0 lies between the engine times 1000 and 4096, so the first step waits and the
  // second one fades.
  system->SetEngineTime(1000);
  system->SetTimeDelta(1.0f);
  EXPECT_TRUE(SoundSourceFadeStep(record));
  EXPECT_FLOAT_EQ(record->volume, 0.75f) << "the fade has not begun";
  system->SetEngineTime(4096);
  EXPECT_TRUE(SoundSourceFadeStep(record));
  // The level counts down from fadeVolume, not from the old volume of 0.75: 50 - 10 * 1.0 = 40.
  EXPECT_FLOAT_EQ(record->volume, 40.0f);
  // While the game is paused the real frame time counts.
  database->SetPausedNow(true);
  system->SetTimeDelta(0.0f);
  // The normal time delta is zero here, so the drop can come only from the real frame: 40 - 10 *
  // 0.5 = 35.
  system->SetRealFrameDuration(0.5f);
  EXPECT_TRUE(SoundSourceFadeStep(record));
  EXPECT_FLOAT_EQ(record->volume, 35.0f);
  database->SetPausedNow(false);
  // The time delta is still zero from the paused step, so a level of 0.5 already counts as faded
  // out without a further drop.
  record->fadeVolume = 0.5f;
  EXPECT_FALSE(SoundSourceFadeStep(record));
  EXPECT_EQ(record->state, SOUNDSTATE_IDLE);
  EXPECT_FALSE(record->fading);
  // The finished fade leaves the record idle but still in use. Releasing it is a separate step,
  // which clears its id.
  ReleaseSoundSource(record);
  EXPECT_EQ(record->id, 0u);
}

TEST_F(SoundTest, StoppingASoundDeletesItsOwnerTellsTheListenersAndFreesTheLists) {
  u32 id = SoundPlayOnce(sound.sound);
  ZSoundObject* record = Record(id);
  ZGEOM* owner = Add("owner");
  // The reference is taken first because stopping the sound deletes the owner, after which the
  // pointer may not be used.
  u32 ref = Ref(owner);
  record->owner = ref;
  SetSoundSlotA(record, 1);
  EXPECT_TRUE(record->flags & SOUNDFLAG_ROOMS);
  SetSoundSlotB(record, 2);
  // A second call adds to the list instead of replacing the first value, so both 3 and 4 are told
  // of the stop, in that order. The values given to slots A and B get no stop event.
  SetSoundSlotC(record, 3);
  SetSoundSlotC(record, 4);
  StopSoundSource(record);
  EXPECT_FALSE(Alive(ref));
  EXPECT_EQ(record->owner, 0u);
  std::string s = std::to_string(sound.sound);
  EXPECT_EQ(sound.events,
            (Seen{"stop 3 " + std::to_string(id) + " " + s, "stop 4 " + std::to_string(id) + " " + s}));
  EXPECT_EQ(record->audibleRooms, 0u);
  EXPECT_EQ(record->stopNotify, 0u);
  // A used count of zero shows that the links behind the slots went back to the pool.
  EXPECT_EQ(sound.GetLinkPool().GetUsedCount(), 0);
  ReleaseSoundSource(record);
  EXPECT_EQ(Record(id), nullptr);
}

}  // namespace
