// The item spawner on a placeholder "Medkit" at (3, 0, 0): the item made at start, the next one a
// spawn time after the last was taken, the forced spawn, spawning once, and a placeholder that is no
// item.
#include "engine/geomsextend/zgeomitemspawn.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/zstdlib/dbread.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/geomsextend/itemtestsupport.h"

namespace {

// Runs the spawn routine on a placeholder item and checks which item lies ready, whether the
// routine takes frames, and what the game data lists as dropped. Spawner writes the properties,
// has the routine read them and sends the start event, so a test begins with the routine already
// started. Attaching the ready item to the guard empties the spawner's slot and, unless it spawns
// once, begins the wait. Seconds then delivers the frames by hand, and Ready turns the stored ref
// back into an item. The constructor points the global GameData at the fixture's own object before
// any spawner starts.
class ItemSpawnTest : public ItemTest {
 protected:
  ItemSpawnTest() {
    GameData = &gameData;
    medkit = Template("Medkit");
    placeholder = Make(medkit);
    placeholder->SetPos({3.0f, 0.0f, 0.0f});
    guard = Carrier("Guard");
    system->SetFrameDuration(1.0f);
  }
  // The destructor body runs before the members are destroyed, so the global lets go of gameData
  // while it still exists.
  ~ItemSpawnTest() override { GameData = nullptr; }

  ZGEOM_ItemSpawn* Spawner(ZGEOM* geom, float time, bool once, bool atStart) {
    auto* routine = static_cast<ZGEOM_ItemSpawn*>(geom->CreateEvent("ItemSpawn", 0));
    // The values carry no names, so they must be written in the order ReadProperties takes them:
    // time, once, at start, then the group.
    Properties block;
    block.WriteFloat(time);
    block.WriteBool(once);
    block.WriteBool(atStart);
    block.WriteGroup();
    DBLK data = block.Read();
    DBREAD reader(data);
    routine->ReadProperties(&reader);
    geom->CallEvent(EVENT_START, 0, 0, nullptr);
    // Looked up again instead of returning the pointer from above, because the routine may remove
    // itself during the start event. The caller then gets null.
    return dynamic_cast<ZGEOM_ItemSpawn*>(geom->FindEvent("ItemSpawn"));
  }
  ZItem* Ready(ZGEOM_ItemSpawn* spawner) { return dynamic_cast<ZItem*>(GeomOf(spawner->GetSpawnedItem())); }
  ZGEOM* GeomOf(u32 ref) { return ZGEOM::GeomOf(ref); }
  bool TakesFrames(ZGEOM_ItemSpawn* spawner) { return (spawner->GetRegistrations() & EVENT_FRAME) != 0; }
  // Frames of a second each, delivered as the frame list does: only while the spawner takes them.
  void Seconds(ZGEOM_ItemSpawn* spawner, int count) {
    // The registration is asked before each frame, so a spawn partway through the count ends the
    // delivery and the remaining frames add nothing to the next wait.
    for (int i = 0; i < count; ++i)
      if (TakesFrames(spawner)) spawner->OnFrameUpdate();
  }

  ZGameData gameData;
  ZItemTemplate* medkit;
  ZItem* placeholder;
  HandCarrier* guard;
};

TEST_F(ItemSpawnTest, AtStartAnItemLiesReadyWhereThePlaceholderStands) {
  ZGEOM_ItemSpawn* spawner = Spawner(placeholder, 5.0f, false, true);
  ZItem* item = Ready(spawner);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetOwner(), placeholder);
  EXPECT_TRUE(item->IsPickupEnabled());
  EXPECT_TRUE(Near(item->GetNode()->GetPos(), {3.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(placeholder->GetNode()->Has(ZBaseGeom::Hidden));
  // While an item lies ready the spawner has nothing to time and stays off the frame list.
  EXPECT_FALSE(TakesFrames(spawner));
  EXPECT_TRUE(gameData.droppedItems.Contains(item));
}

TEST_F(ItemSpawnTest, TheNextItemComesTheSpawnTimeAfterOneWasTaken) {
  ZGEOM_ItemSpawn* spawner = Spawner(placeholder, 5.0f, false, true);
  ZItem* first = Ready(spawner);
  ASSERT_NE(first, nullptr);
  first->AttachToOwner(Ref(guard), root, true);
  EXPECT_EQ(spawner->GetSpawnedItem(), 0u);
  EXPECT_FALSE(gameData.droppedItems.Contains(first));
  EXPECT_TRUE(TakesFrames(spawner));
  // Each frame lasts one second, so four frames leave the wait at 4 of 5. The fifth completes it,
  // and the elapsed time is back at 0 for the next wait.
  Seconds(spawner, 4);
  EXPECT_EQ(Ready(spawner), nullptr);
  Seconds(spawner, 1);
  ZItem* second = Ready(spawner);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(TakesFrames(spawner));
  EXPECT_EQ(spawner->GetElapsed(), 0.0f);
}

TEST_F(ItemSpawnTest, AForcedSpawnWhileAnItemLiesReadyDoesNothing) {
  ZGEOM_ItemSpawn* spawner = Spawner(placeholder, 5.0f, false, false);
  EXPECT_EQ(Ready(spawner), nullptr);
  const u16 force = EngineMessageId("Msg_ForceSpawn");
  placeholder->ReceiveMessage(force, 0, nullptr);
  const u32 ready = spawner->GetSpawnedItem();
  ASSERT_NE(ready, 0u);
  // The stored ref alone would not betray a surplus item below the root that the spawner failed to
  // record, so the children are counted too.
  const int children = int(root->GetChildCount());
  placeholder->ReceiveMessage(force, 0, nullptr);
  EXPECT_EQ(spawner->GetSpawnedItem(), ready);
  EXPECT_EQ(int(root->GetChildCount()), children);
}

TEST_F(ItemSpawnTest, SpawningOnceStaysEmptyAfterTheItemWasTaken) {
  ZGEOM_ItemSpawn* spawner = Spawner(placeholder, 1.0f, true, true);
  Ready(spawner)->AttachToOwner(Ref(guard), root, true);
  // Spawning once must not register for frames again after the take. Three seconds would otherwise
  // be ample for a spawn time of one.
  EXPECT_FALSE(TakesFrames(spawner));
  Seconds(spawner, 3);
  EXPECT_EQ(Ready(spawner), nullptr);
}

TEST_F(ItemSpawnTest, AnotherItemsRemovalNoticeLeavesTheReadyItem) {
  ZGEOM_ItemSpawn* spawner = Spawner(placeholder, 1.0f, false, true);
  const u32 ready = spawner->GetSpawnedItem();
  // The notice carries the guard's ref, not that of the ready item, so the slot must stay filled
  // and no wait may begin.
  placeholder->ReceiveMessage(EngineMessageId("MSG_REMOVEITEMFROMINVENTORY"), Ref(guard), nullptr);
  EXPECT_EQ(spawner->GetSpawnedItem(), ready);
  EXPECT_FALSE(TakesFrames(spawner));
}

TEST_F(ItemSpawnTest, APlaceholderThatIsNoItemWarnsAndTheSpawnerGoes) {
  ZGEOM* crate = Add("Crate", "ZSTDOBJ");
  EXPECT_EQ(Spawner(crate, 1.0f, false, true), nullptr);
  EXPECT_TRUE(log.Contains("WARNING: ItemSpawn on Crate needs an item with a template"));
}

}  // namespace
