// The weapon recycle list in a loaded scene: the published handle, removal strictly after the
// delay, several weapons due in one frame, picked-up weapons, a full list and weapons deleted by
// someone else.
#include "LWBackground/mp_weaponrecyclelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

// ZTime counts 1024 ticks to the second, so Seconds(7) + 512 is 7.5 s and Seconds(40) + 1 is one
// tick past 40 s.
constexpr ZTime Seconds(int s) { return ZTime(s * 1024); }

class WeaponRecycleListTest : public LevelObjectSceneTest {
 protected:
  // Four weapons lying loose and the list with the delay.
  void LoadList(float delay) {
    SceneWriter scene;
    for (const char* name : WeaponNames) scene.Add(name, TestTypeStdObj);
    const int list = scene.Add("Recycler", TestTypeStdObj);
    scene[list].routines = {{"ZGEOM_MP_WeaponRecycleList", 0.0f}};
    scene[list].properties = SceneWriter::Block([=](DBLKWriter& w) {
      w.WriteFloat(delay);
      w.WriteGroup();
    });
    Load(scene);
    recycler = RoutineOf<MP_WeaponRecycleList>("Recycler", "MP_WeaponRecycleList");
    ASSERT_NE(recycler, nullptr) << log.text();
    // The refs and the loose list are filled in the order of WeaponNames, so one index names the
    // same weapon in all three: weapon 2 is the Shotgun throughout. Tests that compare Listed() or
    // Loose() with refs rely on this.
    for (const char* name : WeaponNames) {
      refs.push_back(Ref(Find(name)));
      ZLWGameData::Get()->AddLooseWeapon(Find(name));
    }
  }
  // Drops the weapon with the clock at the time.
  void DropAt(ZTime time, int weapon) {
    // The frame comes first because Add takes the drop time from the clock. It also runs the
    // list's update, so entries already overdue at that time are gone before the new one is added.
    FrameAt(time);
    ASSERT_TRUE(recycler->Add(ZGEOM::GeomOf(refs[weapon])));
  }
  // Weapons are held by ref and looked up on each call, so a deleted one reads as null and no
  // stale pointer is kept.
  bool Exists(int weapon) const { return ZGEOM::GeomOf(refs[weapon]) != nullptr; }
  // The weapons listed, by index, in list order.
  std::vector<int> Listed() const {
    std::vector<int> listed;
    // A weapon entered twice shows up twice. An entry whose ref is not among the four weapons
    // would be left out, which is why tests for an empty list check GetEntryCount instead.
    for (u32 i = 0; i < recycler->GetEntryCount(); ++i)
      for (size_t w = 0; w < refs.size(); ++w)
        if (recycler->GetEntry(i).weapon == refs[w]) listed.push_back(int(w));
    return listed;
  }
  std::vector<u32> Loose() const { return ZLWGameData::Get()->looseWeapons; }

  static constexpr const char* WeaponNames[] = {"Rifle", "Pistol", "Shotgun", "Rocket"};
  MP_WeaponRecycleList* recycler = nullptr;
  std::vector<u32> refs;
};

TEST_F(WeaponRecycleListTest, ThePublishedHandleNamesTheList) {
  LoadList(30.0f);
  s32 handle = 0;
  ASSERT_TRUE(EngineDataBase()->GetSceneCom()->GetLongValue(MP_WeaponRecycleList::PublishedName, &handle));
  EXPECT_EQ(MP_WeaponRecycleList::FromHandle(u32(handle)), recycler);
  // A handle that is off by one, or zero, must resolve to null and not to the nearest list.
  EXPECT_EQ(MP_WeaponRecycleList::FromHandle(u32(handle) + 1), nullptr);
  EXPECT_EQ(MP_WeaponRecycleList::FromHandle(0), nullptr);
  EXPECT_FLOAT_EQ(recycler->GetRecycleDelay(), 30.0f);
}

TEST_F(WeaponRecycleListTest, AWeaponGoesAtTheFirstUpdateAfterItsTimeNotAtIt) {
  LoadList(30.0f);
  DropAt(Seconds(10), 0);
  EXPECT_FLOAT_EQ(recycler->GetEntry(0).removalTime, 40.0f);
  FrameAt(Seconds(40));
  EXPECT_TRUE(Exists(0)) << "due at 40 s exactly: still there";
  EXPECT_EQ(Listed(), std::vector<int>{0});
  // Dropped at 10 s with a 30 s delay, the weapon is due at 40 s. The comparison is strict, so the
  // frame at exactly 40 s keeps it and the next tick takes it.
  FrameAt(Seconds(40) + 1);
  EXPECT_FALSE(Exists(0));
  EXPECT_EQ(recycler->GetEntryCount(), 0u);
  EXPECT_EQ(Loose(), (std::vector<u32>{refs[1], refs[2], refs[3]})) << "taken off the loose list";
}

TEST_F(WeaponRecycleListTest, TheDelayIsTruncatedToWholeTicks) {
  // The delay is 1024 + 1.5 = 1025.5 ticks, cut to 1025. From a drop at tick 2048 that gives 3073,
  // which is Seconds(3) + 1; rounding up would give 3074.
  LoadList(1.0f + 1.5f / 1024.0f);
  DropAt(Seconds(2), 0);
  EXPECT_FLOAT_EQ(recycler->GetEntry(0).removalTime, float(Seconds(3) + 1) / 1024.0f);
}

TEST_F(WeaponRecycleListTest, TwoWeaponsDueInOneFrameBothGoAndTheOthersKeepTheirOrder) {
  LoadList(5.0f);
  DropAt(Seconds(1), 0);
  DropAt(Seconds(2), 1);
  DropAt(Seconds(3), 2);
  DropAt(Seconds(4), 3);
  // The four are due at 6, 7, 8 and 9 s, so at 7.5 s the first two are overdue. They are
  // neighbours in the list, so this also catches an update that steps over the entry following a
  // removed one.
  FrameAt(Seconds(7) + 512);
  EXPECT_FALSE(Exists(0));
  EXPECT_FALSE(Exists(1));
  EXPECT_TRUE(Exists(2));
  EXPECT_EQ(Listed(), (std::vector<int>{2, 3}));
  FrameAt(Seconds(8) + 1);
  EXPECT_EQ(Listed(), std::vector<int>{3});
}

TEST_F(WeaponRecycleListTest, APickedUpWeaponIsNeverDeleted) {
  LoadList(5.0f);
  DropAt(Seconds(1), 0);
  DropAt(Seconds(1), 1);
  DropAt(Seconds(1), 2);
  // Taking a weapon off with false drops only its entry; the weapon itself must still exist long
  // after the 6 s at which it was due.
  recycler->Remove(ZGEOM::GeomOf(refs[1]), false);
  EXPECT_EQ(Listed(), (std::vector<int>{0, 2}));
  recycler->Remove(ZGEOM::GeomOf(refs[3]), false);
  EXPECT_EQ(Listed(), (std::vector<int>{0, 2})) << "a weapon not listed changes nothing";
  FrameAt(Seconds(20));
  EXPECT_TRUE(Exists(1));
  EXPECT_FALSE(Exists(0));
  EXPECT_FALSE(Exists(2));
}

TEST_F(WeaponRecycleListTest, AWeaponDroppedTwiceIsPickedUpOnceAtATime) {
  LoadList(5.0f);
  DropAt(Seconds(1), 0);
  DropAt(Seconds(1), 1);
  // The second drop adds a new entry and leaves the old one alone, so the list reads 0, 1, 0
  // before the removal.
  DropAt(Seconds(2), 0);
  recycler->Remove(ZGEOM::GeomOf(refs[0]), false);
  EXPECT_EQ(Listed(), (std::vector<int>{1, 0})) << "only the first entry goes";
}

TEST_F(WeaponRecycleListTest, AWeaponDeletedBySomeoneElseIsSkippedAndItsEntryGoes) {
  LoadList(5.0f);
  DropAt(Seconds(1), 0);
  DropAt(Seconds(1), 1);
  ZBaseGeom* node = ZGEOM::GeomOf(refs[0])->GetNode();
  // The entry stays behind with a ref that no longer resolves. It stands before the Pistol's, so
  // the update has to get past it to delete the live weapon, and must still drop it.
  node->Delete();
  node->Release();
  FrameAt(Seconds(10));
  EXPECT_FALSE(Exists(1));
  EXPECT_EQ(recycler->GetEntryCount(), 0u);
}

TEST_F(WeaponRecycleListTest, AFullListRefusesTheNextWeaponWithAWarning) {
  LoadList(5.0f);
  FrameAt(Seconds(1));
  // One weapon can fill the list because repeats are accepted. All these entries fall due at 6 s:
  // the first deletes the Pistol, and the others then name a weapon that is gone and must still be
  // cleared.
  for (u32 i = 0; i < MP_WeaponRecycleList::MaxEntries; ++i) ASSERT_TRUE(recycler->Add(Find("Pistol")));
  EXPECT_FALSE(recycler->Add(Find("Rifle")));
  EXPECT_EQ(recycler->GetEntryCount(), MP_WeaponRecycleList::MaxEntries);
  EXPECT_NE(log.text().find("WARNING: the weapon recycle list is full; Rifle stays in the level"),
            std::string::npos)
      << log.text();
  FrameAt(Seconds(10));
  EXPECT_TRUE(Exists(0)) << "the refused weapon stays in the level";
  EXPECT_FALSE(Exists(1));
  EXPECT_EQ(recycler->GetEntryCount(), 0u);
}

TEST_F(WeaponRecycleListTest, ACopyTakesTheEntriesAndTheDelay) {
  LoadList(5.0f);
  DropAt(Seconds(1), 2);
  DropAt(Seconds(2), 3);
  // The copy belongs to no geom. Its entries can be read all the same, since they are only refs
  // and times: the second was dropped at 2 s and is due at 7 s.
  MP_WeaponRecycleList copy;
  copy.CopyFrom(recycler);
  EXPECT_EQ(copy.GetEntryCount(), 2u);
  EXPECT_EQ(copy.GetEntry(1).weapon, refs[3]);
  EXPECT_FLOAT_EQ(copy.GetEntry(1).removalTime, 7.0f);
  EXPECT_FLOAT_EQ(copy.GetRecycleDelay(), 5.0f);
}

}  // namespace
