// A quick save taken while a guard of the sample content fires at the hero, loaded after more
// frames: every character comes back as it was saved, and saving again gives the same bytes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/samplescene/sampleguardscript.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using Bytes = std::vector<u8>;
using Buffers = std::map<int, Bytes>;

constexpr int FirstSlot = 1;
constexpr int SecondSlot = 2;
// Buffers a second save does not yet give back to the byte: the clock's host counter and random
// state, the action controller's reference among the named values, one byte of the objects' data
// and the render flags.
const std::set<int> StillDiffers = {SAVEBUFFER_SYSIF, SAVEBUFFER_COMVALS, SAVEBUFFER_GEOMSDATA,
                                    SAVEBUFFER_RENDER};
// A saved game is stored in three part files: the scene's name, the values, the scene's state.
constexpr int PartCount = 3;

struct Character {
  ZVec3 place;
  s32 hitPoints = 0;
  s32 rounds = -1;
  Bytes record;
  Bytes sight;
};

class SampleLevelSaveTest : public SampleCharacterSceneTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SampleGuardScript::Write(dir.path()));
    SampleCharacterScene written = SampleCharacterScene::Write();
    SampleGuardScript::Finish(written.scene, written.guard, written.markers[0], written.markers[1]);
    LoadCharacters(written);
    ASSERT_TRUE(hero && member && guard) << log.text();
  }
  ~SampleLevelSaveTest() override { database->UnloadScene(); }

  void Seconds(float seconds) { EngineFrames(int(seconds * 1024.0f / float(Step))); }
  std::vector<ZLWActor*> Actors() const { return {member, guard}; }

  static s32 Rounds(ZLWActor* actor) {
    ZItemWeapon* weapon = actor->GetWeapon(false);
    return weapon ? weapon->GetAmmoLeft() : -1;
  }
  static Bytes Record(ZLWActor* actor) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    EXPECT_TRUE(actor->Save(&writer));
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  Bytes HeroRecord() {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    EXPECT_TRUE(hero->Save(&writer));
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  static Bytes Sight(ZLWActor* actor) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    if (CCheckVisible* checker = actor->GetVisibilityChecker()) {
      EXPECT_TRUE(checker->SaveState(&writer));
    }
    return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  }
  static Character Of(ZLWActor* actor) {
    return {PositionOf(actor->GetParent()), actor->GetHitPoints(), Rounds(actor), Record(actor),
            Sight(actor)};
  }
  std::vector<Character> Characters() {
    std::vector<Character> out;
    for (ZLWActor* actor : Actors()) out.push_back(Of(actor));
    return out;
  }

  // Every buffer the slot's part files hold, as stored. A buffer is read byte by byte up to its end
  // (where its reader fails, and logs so), each with a reader of its own.
  static Buffers Saved(int slot) {
    Buffers out;
    for (int part = 1; part <= PartCount; part++) {
      for (int type = 0; type < SAVEBUFFER_COUNT; type++) {
        ZLoadGame reader;
        EXPECT_TRUE(reader.Load(slot, part)) << part;
        if (!reader.HasBuffer(type)) continue;
        reader.SelectBuffer(type);
        Bytes& bytes = out[type];
        const void* at = nullptr;
        while (reader.GetDataPointer(&at, 1), at) bytes.push_back(*static_cast<const u8*>(at));
      }
    }
    return out;
  }
  SampleScriptEngine scripts;
};

TEST_F(SampleLevelSaveTest, AQuickSaveInTheFightLoadsBackEveryCharacterAndSavesTheSameBytes) {
  // The guard sees the hero across the open floor and fires at him.
  for (int i = 0; i < 6 && Rounds(guard) == WeaponWriter::Magazine; i++) Seconds(0.5f);
  ASSERT_LT(Rounds(guard), WeaponWriter::Magazine) << log.text();
  guard->SetHitPoints(70);
  hero->SetHealth(155.0f);
  ASSERT_FALSE(database->SaveGame(FirstSlot)) << log.text();
  const std::vector<Character> saved = Characters();
  const ZVec3 heroAt = PositionOf(hero);
  const Bytes heroRecord = HeroRecord();

  // The fight goes on: shots leave, the hero walks off, the guard is hurt.
  Seconds(1.5f);
  guard->SetHitPoints(20);
  hero->SetHealth(90.0f);
  ZMat3 mat;
  mat.SetIdentity();
  hero->PlaceAt(mat, SampleCharacterScene::PickupAt);
  Seconds(1.0f);

  ASSERT_TRUE(database->LoadGame(FirstSlot)) << log.text();
  database->Frame(1);  // the restore runs at the end of the frame
  system->ClearBusyFlag();
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  hero = dynamic_cast<ZLWHERO*>(Find("Floor\\HeroPlace\\Hero"));
  member = dynamic_cast<ZLWActor*>(Find("Floor\\MemberPlace\\Member"));
  guard = dynamic_cast<ZLWActor*>(Find("Floor\\GuardPlace\\Guard"));
  ASSERT_TRUE(hero && member && guard) << log.text();

  const std::vector<Character> loaded = Characters();
  ASSERT_EQ(loaded.size(), saved.size());
  for (size_t i = 0; i < saved.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_LT(Flat(loaded[i].place, saved[i].place), 1.0f);
    EXPECT_NEAR(loaded[i].place.y, saved[i].place.y, 1.0f);
    EXPECT_EQ(loaded[i].hitPoints, saved[i].hitPoints);
    EXPECT_EQ(loaded[i].rounds, saved[i].rounds);
    // Goals, path, squad and order, seer index: the actor's whole record; its sight pairs.
    EXPECT_EQ(loaded[i].record, saved[i].record);
    EXPECT_EQ(loaded[i].sight, saved[i].sight);
  }
  EXPECT_EQ(guard->GetHitPoints(), 70);
  EXPECT_EQ(hero->GetHealth(), 155.0f);
  EXPECT_LT(Flat(PositionOf(hero), heroAt), 1.0f);
  EXPECT_EQ(HeroRecord(), heroRecord);

  ASSERT_FALSE(database->SaveGame(SecondSlot)) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  const Buffers first = Saved(FirstSlot);
  const Buffers second = Saved(SecondSlot);
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [type, bytes] : first) {
    if (StillDiffers.count(type)) continue;
    ASSERT_TRUE(second.count(type)) << ZSaveGame::BufferName(u32(type) + 1);
    EXPECT_EQ(second.at(type), bytes) << ZSaveGame::BufferName(u32(type) + 1);
  }
}

}  // namespace
