// The copy pool handing out its copies in turn, and the timed removal that switches a copy off or
// deletes its geom.
#include "engine/geomsbase/zallocmany.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeomtimeoutdelete.h"
#include "engine/zstdlib/dbread.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

// Builds pools and removal routines from property blocks written in memory, then drives them by
// direct calls and a clock set by hand. A pool is made over a source group that already has its
// children, is initialised, and then hands out copies in turn. The timed removal tests extend the
// same fixture, because they need its message names and, in one case, a pool with a copy. Saved
// state goes through a byte buffer into a second object, whose own settings differ where the test
// must tell the sources apart.
class PoolTest : public GeomTest {
 protected:
  u16 Msg(const char* name) { return database->RegisterMessageName(name, 0, ZSRC); }

  // The values must be written in the order the pool reads them, with the source reference left
  // out when it is 0. The pool is only read here, not initialised, so the caller can still
  // complete its source.
  ZAllocMany* AddPool(const char* name, s32 count, u32 source, bool member, ZGEOM* parent = nullptr) {
    auto* pool = static_cast<ZAllocMany*>(Add(name, "ZAllocMany", parent));
    Properties block;
    block.WriteGroup();  // the group's own section
    block.WriteLong(count);
    block.WriteMsg(Msg("Msg_Spawned"));
    block.WriteLong(member ? 1 : 0);
    if (source) block.WriteGeomRef(source);
    block.WriteGroup();
    DBLK read = block.Read();
    pool->ReadProperties(&read);
    return pool;
  }
  // A source group of member copies, each with a child; and the pool of count over it, filled and
  // prepared. copies lists them in the order of the source's children.
  ZAllocMany* AddFilledPool(s32 count, int children) {
    // The source is filled before the pool is initialised over it. Each copy is itself a
    // ZAllocMany with the member flag set and no source of its own.
    source = AddGroup("source");
    for (int i = 0; i < children; ++i) {
      std::string name = "copy" + std::to_string(i + 1);
      ZAllocMany* copy = AddPool(name.c_str(), 1, 0, true, source);
      copies.push_back(copy);
      Add((name + "_part").c_str(), "RecordingGeom", copy);
    }
    // The copies by their place among the source's children.
    copies.clear();
    // Tests compare these positions with the pool's own numbering, where GetCopyRef(1) is
    // copies[1], so the list follows the sibling chain and not the order of creation.
    for (ZBaseGeom* child = source->GetFirstChild(); child; child = child->GetNextSibling())
      copies.push_back(static_cast<ZAllocMany*>(child->GetOwner()));
    ZAllocMany* pool = AddPool("pool", count, Ref(source), false);
    pool->PreInit();
    pool->PostInit();
    return pool;
  }

  ZGROUP* source = nullptr;
  std::vector<ZAllocMany*> copies;
};

// The turn counts down and wraps: five requests on three copies give indexes 2, 1, 0, 2, 1. The
// fourth therefore hands out a copy that is already in use, without the pool running dry.
TEST_F(PoolTest, APoolOfThreeHandsOutItsCopiesFromTheLastOnAndAround) {
  ZAllocMany* pool = AddFilledPool(3, 3);
  ZGROUP* target = AddGroup("target");
  g_seen.clear();
  std::vector<ZGEOM*> handed;
  for (int i = 0; i < 5; ++i) handed.push_back(pool->DuplicateInto(target, nullptr, nullptr, nullptr, true));
  EXPECT_EQ(handed, (std::vector<ZGEOM*>{copies[2], copies[1], copies[0], copies[2], copies[1]}));
  for (ZGEOM* copy : handed) {
    EXPECT_FALSE(copy->GetNode()->Has(ZBaseGeom::Inactive));
    EXPECT_EQ(copy->GetParent(), target);
  }
  EXPECT_EQ(copies[0]->GetPoolOwner(), pool);
}

// The child below each copy is checked too, because initialisation has to reach the whole subtree
// and not just the copy's own node.
TEST_F(PoolTest, PreparingBringsEveryCopyThroughItsInitialisationAndSwitchesItOff) {
  AddFilledPool(2, 2);
  for (ZAllocMany* copy : copies) {
    ZBaseGeom* node = copy->GetNode();
    EXPECT_TRUE(node->Has(ZBaseGeom::Initialised));
    EXPECT_TRUE(node->Has(ZBaseGeom::Inactive));
    ZBaseGeom* part = node->GetFirstChild();
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->Has(ZBaseGeom::Initialised));
  }
  std::string parts;
  for (const std::string& seen : g_seen) parts += seen + " ";
  EXPECT_NE(parts.find("copy1_part:PostInit"), std::string::npos) << parts;
}

// The first request on a fresh pool of two gives the last copy, copies[1], and it must come back
// switched on after preparing had switched it off.
TEST_F(PoolTest, APlacedCopyTakesTheMatrixAndPosition) {
  ZAllocMany* pool = AddFilledPool(2, 2);
  ZMat3 mat;
  mat.SetIdentity();
  ZVec3 pos = {3, 4, 5};
  ZGEOM* copy = pool->DuplicateAndInit(AddGroup("target"), &mat, &pos, nullptr, nullptr, nullptr, true);
  ASSERT_EQ(copy, copies[1]);
  EXPECT_EQ(copy->GetNode()->GetPos(), pos);
  EXPECT_FALSE(copy->GetNode()->Has(ZBaseGeom::Inactive));
}

TEST_F(PoolTest, SourcesOfOtherSizesAndGoneCopiesAreBounded) {
  // More children than the count: only the first ones become copies.
  ZAllocMany* pool = AddFilledPool(2, 4);
  // With a count of 2 over four children, indexes 0 and 1 are taken and copies[3] stays without an
  // owner.
  EXPECT_EQ(pool->GetCopyRef(1), Ref(copies[1]));
  EXPECT_EQ(copies[3]->GetPoolOwner(), nullptr);
  // A copy deleted since: no copy, but the turn moves on.
  ZBaseGeom* gone = copies[1]->GetNode();
  // Removes the copy whose turn is next, so the pool is left with a reference that no longer leads
  // to a geom.
  gone->Delete();
  gone->Release();
  // The request for the gone copy answers null but still uses up its turn, so the next one reaches
  // copies[0] and does not fail on the same entry again.
  EXPECT_EQ(pool->DuplicateInto(nullptr, nullptr, nullptr, nullptr, true), nullptr);
  EXPECT_EQ(pool->DuplicateInto(nullptr, nullptr, nullptr, nullptr, true), copies[0]);

  // A count of 0 takes no copies even though the source has children, and a request must answer
  // null.
  ZAllocMany* empty = AddPool("empty", 0, Ref(source), false);
  empty->PreInit();
  EXPECT_EQ(empty->GetCopyRef(0), 0u);
  EXPECT_EQ(empty->DuplicateInto(nullptr, nullptr, nullptr, nullptr, true), nullptr);

  // The reverse case: room for six copies over a group without children, where every place stays
  // empty.
  ZAllocMany* few = AddPool("few", 6, Ref(AddGroup("small")), false);
  few->PreInit();
  EXPECT_EQ(few->DuplicateInto(nullptr, nullptr, nullptr, nullptr, true), nullptr);
}

// The restored pool starts with a count of 0 and no source, so the values checked below must come
// from the save.
TEST_F(PoolTest, ASavedPoolKeepsItsCopiesAndTurn) {
  ZAllocMany* pool = AddFilledPool(3, 3);
  pool->DuplicateInto(nullptr, nullptr, nullptr, nullptr, true);
  ZAllocMany* restored = AddPool("restored", 0, 0, false);
  ASSERT_TRUE(SaveAndLoad(pool, restored));
  EXPECT_EQ(restored->GetCount(), 3);
  // One request was made before saving. The index names the copy handed out last, copies[2], so
  // the next request gives copies[1].
  EXPECT_EQ(restored->GetNextIndex(), 2);
  EXPECT_EQ(restored->GetCopyRef(2), Ref(copies[2]));
  EXPECT_EQ(restored->DuplicateInto(nullptr, nullptr, nullptr, nullptr, true), copies[1]);

  ZAllocMany* member = AddPool("member", 1, 0, true);
  ASSERT_TRUE(SaveAndLoad(copies[0], member));
  EXPECT_TRUE(member->IsMember());
  // The new member was never in a pool, so its owner can only have come from the saved copy.
  EXPECT_EQ(member->GetPoolOwner(), pool);
}

class TimeOutTest : public PoolTest {
 protected:
  // Creates the routine on the owner and reads its values in the order seconds, message, mode,
  // start flag. The count-down does not run yet: the test starts it by the init event, the message
  // or StartCountDown.
  ZGEOM_TimeOutDelete* AddTimeOut(ZGEOM* owner, float seconds, s32 mode, bool start) {
    auto* routine = static_cast<ZGEOM_TimeOutDelete*>(owner->CreateEvent("TimeOutDelete", 0));
    Properties block;
    block.WriteFloat(seconds);
    block.WriteMsg(Msg("Msg_Go"));
    block.WriteLong(mode);
    block.WriteLong(start ? 1 : 0);
    block.WriteGroup();
    DBLK read = block.Read();
    DBREAD reader(read);
    routine->ReadProperties(&reader);
    return routine;
  }
  // Sets the clock to an absolute tick, with 1024 ticks to the second.
  void At(ZTime now) { system->SetEngineTime(now); }
};

TEST_F(TimeOutTest, TheCountDownStartsAtInitOrByMessageAndAMessageRestartsIt) {
  At(1000);
  ZGEOM* debris = Add("debris");
  ZGEOM_TimeOutDelete* timeout = AddTimeOut(debris, 2.5f, ZGEOM_TimeOutDelete::SwitchOff, true);
  debris->CallEvent(EVENT_INIT, 0, 0, nullptr);
  // 2.5 seconds are 2560 ticks, so a start at 1000 is due at 3560.
  EXPECT_EQ(timeout->GetDueTime(), 1000 + 2560);

  ZGEOM* waiting = Add("waiting");
  ZGEOM_TimeOutDelete* later = AddTimeOut(waiting, 1.0f, ZGEOM_TimeOutDelete::SwitchOff, false);
  waiting->CallEvent(EVENT_INIT, 0, 0, nullptr);
  // Without the start flag the init event leaves the due time at 0; the message sets it.
  EXPECT_EQ(later->GetDueTime(), 0);
  waiting->ReceiveMessage(Msg("Msg_Go"), 0, nullptr);
  EXPECT_EQ(later->GetDueTime(), 1000 + 1024);
  At(1500);
  waiting->ReceiveMessage(Msg("Msg_Go"), 0, nullptr);
  // The second message replaces the running due time of 2024 with 2524, counted from its own
  // arrival.
  EXPECT_EQ(later->GetDueTime(), 1500 + 1024);
}

TEST_F(TimeOutTest, AtTheDueTimeTheGeomIsSwitchedOffOrDeleted) {
  At(0);
  ZGEOM* shell = Add("shell");
  ZGEOM_TimeOutDelete* off = AddTimeOut(shell, 1.0f, ZGEOM_TimeOutDelete::SwitchOff, true);
  shell->CallEvent(EVENT_INIT, 0, 0, nullptr);
  // One tick before the due time nothing may happen; at 1024 exactly the geom goes, so the limit
  // is inclusive.
  At(1023);
  off->OnFrameUpdate();
  EXPECT_FALSE(shell->GetNode()->Has(ZBaseGeom::Inactive));
  At(1024);
  off->OnFrameUpdate();
  EXPECT_TRUE(shell->GetNode()->Has(ZBaseGeom::Inactive));

  ZGEOM* smoke = Add("smoke");
  // The reference is taken while the geom lives, because neither its pointer nor the routine on it
  // may be used after the deletion.
  u32 smokeRef = Ref(smoke);
  ZGEOM_TimeOutDelete* gone = AddTimeOut(smoke, 0.5f, ZGEOM_TimeOutDelete::Delete, true);
  smoke->CallEvent(EVENT_INIT, 0, 0, nullptr);
  // Started at 1024 with half a second to run, so it is due at 1536.
  At(1024 + 512);
  gone->OnFrameUpdate();
  EXPECT_FALSE(Alive(smokeRef));
}

// Both objects are ZAllocMany and differ in the member flag, which decides whether switching off
// is allowed. With 0 seconds and the clock at 0, both routines are due at once.
TEST_F(TimeOutTest, SwitchingOffAPoolInsteadOfACopyIsFatal) {
  At(0);
  ZAllocMany* pool = AddFilledPool(1, 1);
  ZGEOM_TimeOutDelete* onPool = AddTimeOut(pool, 0.0f, ZGEOM_TimeOutDelete::SwitchOff, true);
  ZGEOM_TimeOutDelete* onCopy = AddTimeOut(copies[0], 0.0f, ZGEOM_TimeOutDelete::SwitchOff, true);
  onPool->StartCountDown();
  onCopy->StartCountDown();
  // Counts fatal errors instead of ending the run, so the copy can be shown to raise none before
  // the pool raises one.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  onCopy->OnFrameUpdate();
  EXPECT_EQ(hook.calls(), 0);
  onPool->OnFrameUpdate();
  EXPECT_EQ(hook.calls(), 1);
}

TEST_F(TimeOutTest, ALoadedRoutineTakesItsParametersFromTheScene) {
  At(100);
  ZGEOM* debris = Add("debris");
  ZGEOM_TimeOutDelete* timeout = AddTimeOut(debris, 2.0f, ZGEOM_TimeOutDelete::SwitchOff, false);
  // Started at 100 with 2 seconds to run, so the saved due time is 2148.
  timeout->StartCountDown();
  const std::vector<u8> bytes =
      SavedBytes([&](ZSaveGame* writer) { EXPECT_TRUE(timeout->SaveState(writer)); }, SAVEBUFFER_EVENTSDATA);

  // The scene's section says otherwise: 3 seconds, deleting.
  ZGEOM_TimeOutDelete* loaded = AddTimeOut(Add("other"), 9.0f, ZGEOM_TimeOutDelete::SwitchOff, false);
  Properties section;
  section.WriteFloat(3.0f);
  section.WriteMsg(Msg("Msg_Other"));
  section.WriteLong(ZGEOM_TimeOutDelete::Delete);
  section.WriteLong(1);
  section.WriteGroup();
  // The block's first 4 bytes are left out of both the size and the copy.
  u32 size = section.GetBlockSize() - 4;
  // The section frees its own block when the test ends, so the store is given a separate
  // allocation.
  auto* copy = static_cast<u8*>(EngineAlloc(size));
  memcpy(copy, static_cast<u8*>(section.GetBlock()) + 4, size);
  loaded->SetDataBlockIndex(store->AddLooseBlock(copy, size));

  ASSERT_TRUE(ReadBack(
      bytes, [&](ZLoadGame* reader) { return loaded->LoadState(reader); }, SAVEBUFFER_EVENTSDATA));
  EXPECT_FLOAT_EQ(loaded->GetTimeOut(), 3.0f);
  EXPECT_EQ(loaded->GetMessage(), Msg("Msg_Other"));
  EXPECT_EQ(loaded->GetMode(), ZGEOM_TimeOutDelete::Delete);
  // The section's 3 seconds would have given 3172; 2148 shows that a running count-down keeps its
  // end.
  EXPECT_EQ(loaded->GetDueTime(), 100 + 2048) << "the due time comes from the saved game";
  // The start flag stays false although the section says 1, unlike the time, message and mode.
  EXPECT_FALSE(loaded->StartsAtInit());
}

}  // namespace
