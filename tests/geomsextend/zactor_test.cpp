/*
 * Checks actors from the outside: a test sets the scene, clock or records, drives the actor by
 * frame updates, messages or direct calls, then compares its state, its noted events and the lists
 * in GameData. Tests about the target list call Start first, because that is what enters the actor
 * there. The move-type tests share two records and a set of small animations whose speeds can be
 * worked out by hand. Expected errors are read from the log or from the counting fatal hook, so a
 * refused call lets the test go on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsextend/actortestsupport.h"

namespace {

// Construction, update slots and thinning ------------------------------------------------------------

TEST_F(ActorTest, EightActorsTakeUpdateSlotsZeroToSevenAndTheNinthStartsOver) {
  // The fixture has reset the counters, so the first actor gets slot 0 whatever ran before; the
  // ninth wraps round to 0 again.
  std::vector<s32> slots;
  for (int i = 0; i < 9; i++) slots.push_back(MakeActor(("A" + std::to_string(i)).c_str())->GetUpdateSlot());
  EXPECT_EQ(slots, (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(GameData->actors.count, 9) << "each actor enters the actor list as it is made";
}

TEST_F(ActorTest, AHiddenActorUpdatesOnOneFrameInEightAndNotWhileTheClockStands) {
  TestActor* actor = MakeActor("Guard");
  actor->GetNode()->ModifyFlags(ZBaseGeom::Hidden, 0);
  // The clock has to move between calls, as the choice of frame depends on it. Sixteen different
  // frames at one in eight leave two updates.
  for (s32 frame = 1; frame <= 16; frame++) {
    ClockAt(1024 + frame * 40);
    actor->FrameUpdate();
  }
  EXPECT_EQ(actor->updates, 2);
  // With the clock stopped, the eight calls are either all taken or all skipped, so the count
  // grows by 8 or by 0. Which of the two depends on whether the last frame was the actor's turn.
  const int before = actor->updates;
  for (int i = 0; i < 8; i++) actor->FrameUpdate();
  EXPECT_TRUE(actor->updates == before || actor->updates == before + 8)
      << "a standing clock gives every call the same answer";
  EXPECT_EQ(actor->TakesThisFrame(), actor->TakesThisFrame());
}

TEST_F(ActorTest, AnActorOutOfViewUpdatesEveryOtherFrame) {
  TestActor* actor = MakeActor("Guard");
  // The actor is told it left the camera but is not hidden, so it is thinned to every second
  // frame, four of eight, rather than one in eight.
  actor->ReceiveMessage(EngineMessageId("CAM_LEAVECAMERA"), 0, nullptr);
  for (s32 frame = 1; frame <= 8; frame++) {
    ClockAt(1024 + frame * 40);
    actor->FrameUpdate();
  }
  EXPECT_EQ(actor->updates, 4);
}

// Move types -------------------------------------------------------------------------------------------

class MoveTypeTest : public ActorTest {
 protected:
  MoveTypeTest() {
    actor = MakeActor("Guard");
    // The offsets 100 to 600 are just keys that OffsetToAnim looks up in this map. An offset
    // missing here would give the actor no animation.
    actor->anims = {{100, &forward},  {200, &fastForward}, {300, &stop},
                    {400, &stopLeft}, {500, &backward},    {600, &limp}};
    walk.moveType = ZActor::MOVE_WALK;
    walk.columns[ZActor::COLUMN_FORWARD] = {100, 0};
    walk.columns[ZActor::COLUMN_STOP] = {300, 0};
    walk.columns[ZActor::COLUMN_STOPLEFTLEG] = {400, 8};
    walk.columns[ZActor::COLUMN_BACKWARD] = {500, 0};
    run.moveType = ZActor::MOVE_RUN;
    // Running has a stop but neither forward nor backward, which makes it the case for the
    // fallback speeds.
    run.columns[ZActor::COLUMN_STOP] = {300, 0};
    actor->SetMoveTypeEntry(&walk);
    actor->SetMoveTypeEntry(&run);
  }

  TestActor* actor = nullptr;
  // 120 a cycle of 30 frames at 30 a second: 120 a second.
  TestAnim forward{{0, 0, 120}, 0, 29, 30};
  // Travel of 300 in 30 frames at 30 a second is one second, so the speed is 300.
  TestAnim fastForward{{0, 0, 300}, 0, 29, 30};
  // This stop travels along x while the others use z, yet its distance is expected to be 30 all
  // the same.
  TestAnim stop{{30, 0, 0}, 0, 9, 30};
  TestAnim stopLeft{{0, 0, 50}, 0, 9, 30};
  // Frames 0 to 59 are 60 frames, two seconds: 60 units backward make a speed of 30, given without
  // the sign.
  TestAnim backward{{0, 0, -60}, 0, 59, 30};
  // Forty frames at 30 a second last 4/3 of a second, so a travel of 40 gives a speed of 30.
  TestAnim limp{{0, 0, 40}, 0, 39, 30};
  ZMoveTypeRecord walk{};
  ZMoveTypeRecord run{};
};

TEST_F(MoveTypeTest, SettingTheCurrentMoveTypeChangesNothingUnlessForced) {
  ASSERT_TRUE(actor->SetMoveType(ZActor::MOVE_WALK, true));
  EXPECT_FLOAT_EQ(actor->GetForwardStride(), 120.0f);
  EXPECT_FLOAT_EQ(actor->GetForwardSpeed(), 120.0f);
  EXPECT_FLOAT_EQ(actor->GetBackwardSpeed(), 30.0f);
  EXPECT_FLOAT_EQ(actor->GetStopDistance(0), 30.0f);
  EXPECT_FLOAT_EQ(actor->GetStopDistance(1), 50.0f);
  EXPECT_FLOAT_EQ(actor->GetStopDistance(3), 50.0f) << "the largest";

  // The record is changed in place and not set again, so the forced call below proves that the
  // actor reads the test's record and not a copy.
  walk.columns[ZActor::COLUMN_FORWARD] = {200, 0};
  EXPECT_TRUE(actor->SetMoveType(ZActor::MOVE_WALK, false));
  EXPECT_FLOAT_EQ(actor->GetForwardSpeed(), 120.0f) << "not recomputed";
  EXPECT_TRUE(actor->SetMoveType(ZActor::MOVE_WALK, true));
  EXPECT_FLOAT_EQ(actor->GetForwardSpeed(), 300.0f);
}

TEST_F(MoveTypeTest, AMoveTypeWithoutForwardWalksAtTenWithAStrideOfOneHundred) {
  // Not forced, but walking was never set here, so the change is a real one.
  ASSERT_TRUE(actor->SetMoveType(ZActor::MOVE_RUN, false));
  EXPECT_FLOAT_EQ(actor->GetForwardSpeed(), 10.0f);
  EXPECT_FLOAT_EQ(actor->GetForwardStride(), 100.0f);
  EXPECT_FLOAT_EQ(actor->GetBackwardSpeed(), 10.0f);
}

TEST_F(MoveTypeTest, MoveTypesWithoutARecordOrOutsideTheTableAreRefused) {
  ASSERT_TRUE(actor->SetMoveType(ZActor::MOVE_RUN, false));
  // This type lies inside the table but has no record; the next one, numbered 5, lies outside and
  // is the one that logs an error.
  EXPECT_FALSE(actor->SetMoveType(ZActor::MOVE_USER0, false));
  EXPECT_FALSE(actor->SetMoveType(ZActor::MoveTypeFromName("User2"), false));
  EXPECT_TRUE(log.Contains("ERROR: Move type 5 is not 0 to 4"));
  // A copy of a usable record, so its number is the sole reason for refusing it.
  ZMoveTypeRecord user2 = walk;
  user2.moveType = 5;
  actor->SetMoveTypeEntry(&user2);
  EXPECT_TRUE(log.Contains("ERROR: Move type 5 of a move-type record is not 0 to 4"));
  // The refused calls leave the move type that was set before them.
  EXPECT_EQ(actor->GetMoveType(), ZActor::MOVE_RUN);
}

TEST_F(MoveTypeTest, AnOverrideEqualToTheRecordsEntryClearsItself) {
  ASSERT_TRUE(actor->SetMoveType(ZActor::MOVE_WALK, true));
  // The override names the move type in use, so the speed has to follow without another
  // SetMoveType: the limp gives 30 in place of 120.
  actor->SetMoveAnimOverride(ZActor::MOVE_WALK, ZActor::COLUMN_FORWARD, 600, 0);
  const ZMoveAnimEntry* entry = actor->GetMoveTypeAnim(ZActor::COLUMN_FORWARD);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->offset, 600);
  EXPECT_TRUE(actor->IsOverrideInUse());
  EXPECT_FLOAT_EQ(actor->GetForwardSpeed(), 30.0f) << "applied at once";

  // 100 with flags 0 is what the walk record already holds for this column, so the override has
  // nothing left to change and its slot is freed.
  actor->SetMoveAnimOverride(ZActor::MOVE_WALK, ZActor::COLUMN_FORWARD, 100, 0);
  entry = actor->GetMoveTypeAnim(ZActor::COLUMN_FORWARD);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->offset, 100);
  EXPECT_FALSE(actor->IsOverrideInUse());
  // Offset 0 marks a free slot, so every slot must read 0.
  for (int i = 0; i < ZActor::OverrideCount; i++) EXPECT_EQ(actor->GetOverrides()[i].entry.offset, 0);
}

TEST_F(MoveTypeTest, ASeventeenthOverrideIsRefusedAndTheTableKeepsItsSixteen) {
  // Each column takes a slot of its own, which fills the table exactly.
  for (s32 column = 1; column <= ZActor::OverrideCount; column++)
    actor->SetMoveAnimOverride(ZActor::MOVE_RUN, column, 600, 0);
  EXPECT_EQ(fatal.calls(), 0);
  actor->SetMoveAnimOverride(ZActor::MOVE_RUN, 17, 600, 0);
  EXPECT_EQ(fatal.calls(), 1);
  EXPECT_TRUE(log.Contains("ERROR: All 16 move-anim overrides"));
  // Move type and column match a slot already held, so a full table is no obstacle.
  actor->SetMoveAnimOverride(ZActor::MOVE_RUN, 16, 100, 0);
  EXPECT_EQ(fatal.calls(), 1) << "a record in use is reused";
  ASSERT_TRUE(actor->SetMoveType(ZActor::MOVE_RUN, false));
  // The refused override left no trace, and the run record has no entry of its own for this
  // column. Column 16 shows the replaced offset, not the first one.
  EXPECT_EQ(actor->GetMoveTypeAnim(17), nullptr);
  EXPECT_EQ(actor->GetMoveTypeAnim(16)->offset, 100);
}

TEST_F(ActorTest, MoveTypesAndColumnsAreFoundByNameWithoutRegardToCase) {
  // The numbers are the values stored as move types, with 0 for a name that is not known.
  EXPECT_EQ(ZActor::MoveTypeFromName("walk"), 1);
  EXPECT_EQ(ZActor::MoveTypeFromName("RUN"), 2);
  EXPECT_EQ(ZActor::MoveTypeFromName("User1"), 4);
  EXPECT_EQ(ZActor::MoveTypeFromName("Crawl"), 0);
  EXPECT_EQ(ZActor::MoveTypeIdFromName("turn180"), 19);
  EXPECT_EQ(ZActor::MoveTypeIdFromName("Hop"), 0);
  EXPECT_TRUE(log.Contains("WARNING: MoveTypeId Hop does not exist"));
  EXPECT_EQ(ZActor::GetMoveAnimFlags(6), 0x40cu);
  EXPECT_EQ(ZActor::GetMoveAnimFlags(11), 0x400u);
}

// Sound events ----------------------------------------------------------------------------------------

enum class Source { Other, QuietPlayer, LoudPlayer, Self };

struct HearingCase {
  const char* name;
  u32 kind;
  float distance;
  bool running;
  Source source;
  bool heard;
};

class HearingTest : public ActorTest, public testing::WithParamInterface<HearingCase> {};

TEST_P(HearingTest, AnActorHearsWhatItsKindCarriesToIt) {
  const HearingCase& c = GetParam();
  TestActor* actor = MakeActor("Guard");
  actor->SetRunning(c.running);
  // The player is in the scene in every case, but its control flags matter just where it is the
  // source.
  auto* player = static_cast<ZPlayer*>(Add("Hero", "ZPlayerTest"));
  player->SetControlFlags(c.source == Source::QuietPlayer ? ZPlayer::ControlInitial : 0x1);
  u32 source = Ref(Add("Crate", "ZSTDOBJ"));
  if (c.source == Source::QuietPlayer || c.source == Source::LoudPlayer) source = Ref(player);
  if (c.source == Source::Self) source = Ref(actor);
  const ZHeardSoundEvent event{{1, 2, 3}, c.kind, c.distance, source, 0, 9};
  actor->HandleSoundEvent({&event, 1});
  std::vector<ActorEvent> expected;
  // Loudness carries the distance in hundreds: 700 arrives as 7.0 and is noted as 700. A sound not
  // heard must leave no event at all.
  if (c.heard) expected.push_back({c.name, uword(c.distance + 0.5f)});
  EXPECT_EQ(Events(actor), expected);
}

// The footstep cases close in on the reach from both sides: standing, 700 is heard and 800 is not;
// running, 800 is heard and 1300 is not. A quiet player goes unheard even at 100, and an actor
// does not hear its own shot even at 10.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HearingTest,
    testing::Values(HearingCase{"Msg_Sound_FootStep", 4, 700.0f, false, Source::Other, true},
                    HearingCase{"Msg_Sound_FootStep", 4, 800.0f, false, Source::Other, false},
                    HearingCase{"Msg_Sound_FootStep", 4, 800.0f, true, Source::Other, true},
                    HearingCase{"Msg_Sound_FootStep", 4, 1300.0f, true, Source::Other, false},
                    HearingCase{"Msg_Sound_FootStep", 4, 100.0f, true, Source::QuietPlayer, false},
                    HearingCase{"Msg_Sound_FootStep", 4, 100.0f, false, Source::LoudPlayer, true},
                    HearingCase{"Msg_Sound_Shot", 1, 9000.0f, false, Source::Other, true},
                    HearingCase{"Msg_Sound_Shot", 1, 10.0f, false, Source::Self, false},
                    HearingCase{"Msg_Sound_Door", 5, 1001.0f, false, Source::Other, false},
                    HearingCase{"Msg_Sound_Impact", 6, 1500.0f, false, Source::Other, true},
                    HearingCase{"Msg_Sound_SilentShot", 10, 700.0f, false, Source::Other, true}));

TEST_F(ActorTest, AnUnknownSoundEventEndsTheWalkOverTheList) {
  TestActor* actor = MakeActor("Guard");
  const u32 crate = Ref(Add("Crate", "ZSTDOBJ"));
  const ZHeardSoundEvent events[] = {
      {{}, 3, 100.0f, crate, 0, 0}, {{}, 11, 100.0f, crate, 0, 0}, {{}, 7, 100.0f, crate, 0, 0}};
  // The three sounds share source and distance and differ in kind. The second is unknown, so the
  // first is the one event expected and the third is not reached.
  actor->HandleSoundEvent({events, 3});
  EXPECT_EQ(Events(actor), (std::vector<ActorEvent>{{"Msg_Sound_Pain", 100}}));
  EXPECT_TRUE(log.Contains("WARNING: undefined sound event"));
}

// The target list and dying -----------------------------------------------------------------------------

TEST_F(ActorTest, AStartedActorStandsInTheTargetListOnceAndPlacesThroughItsEntry) {
  TestActor* actor = MakeActor("Guard", {10, 0, 20});
  Start(actor);
  EXPECT_EQ(TargetEntriesOf(actor), 1);
  const ZActorRecord& entry = actor->GetTargetEntry();
  // The entry names the group, not the actor, because the group carries the placement.
  EXPECT_EQ(u32(entry.ref), Ref(actor->GetParent()));
  EXPECT_FLOAT_EQ(entry.position.z, 20.0f);
  EXPECT_FLOAT_EQ(entry.pushRadius, 30.0f);
  // The actor is already listed by Start, so this must find its entry and not add another.
  actor->SetTargetable(true);
  EXPECT_EQ(TargetEntriesOf(actor), 1) << "entered once";
  ZMat3 mat;
  mat.SetIdentity();
  // One call has to move both the group and the entry, or the list would point to where the actor
  // no longer is.
  actor->SetTransform(mat, {5, 0, 5});
  EXPECT_FLOAT_EQ(actor->GetTargetEntry().position.x, 5.0f);
  EXPECT_FLOAT_EQ(actor->GetParent()->GetNode()->GetPos().x, 5.0f);
}

TEST_F(ActorTest, AnActorPutInPlaceByCodeAfterItStartedStandsThere) {
  TestActor* actor = MakeActor("Guard");
  Start(actor);  // listed while its group is still at the origin
  ZMat3 mat;
  mat.SetIdentity();
  // The group is moved directly, past SetTransform, so the actor is not told. The entry is checked
  // after GetTransform has been called, and both must give the new place.
  actor->GetParent()->SetMatPos(mat, {300, 0, 400});
  ZMat3 placedMat;
  ZVec3 placed;
  actor->GetTransform(&placedMat, &placed);
  EXPECT_EQ(placed, (ZVec3{300, 0, 400}));
  EXPECT_EQ(actor->GetTargetEntry().position, (ZVec3{300, 0, 400}));
}

TEST_F(ActorTest, ActorsSharingAGroupEachStandAndMoveOnTheirOwn) {
  ZGROUP* squad = AddGroup("Squad");
  squad->GetNode()->SetPos({1000, 0, 0});
  auto* first = static_cast<TestActor*>(Add("First", "TestActor", squad));
  auto* second = static_cast<TestActor*>(Add("Second", "TestActor", squad));
  first->GetNode()->SetPos({100, 0, 0});
  second->GetNode()->SetPos({-100, 0, 0});
  Start(first);
  Start(second);
  // First is started while Second stands under the same group, so it cannot use the group as its
  // own placement and keeps its own node for that.
  EXPECT_TRUE(log.Contains("WARNING: Linked object First shares group Squad with Second: it moves itself"));
  EXPECT_EQ(TargetEntriesOf(first), 1);
  EXPECT_EQ(TargetEntriesOf(second), 1);
  auto at = [](ZActor* actor) {
    ZMat3 mat;
    ZVec3 pos;
    actor->GetTransform(&mat, &pos);
    return pos;
  };
  // World places are group plus own offset: 1000 + 100 and 1000 - 100.
  EXPECT_EQ(at(first), (ZVec3{1100, 0, 0}));
  EXPECT_EQ(at(second), (ZVec3{900, 0, 0}));
  ZMat3 mat;
  mat.SetIdentity();
  first->SetTransform(mat, {0, 0, 50});
  // SetTransform takes a world place, so the node gets it relative to the group: 0 - 1000 on x.
  // Moving the group instead would have dragged Second along.
  EXPECT_EQ(first->GetNode()->GetPos(), (ZVec3{-1000, 0, 50}));
  EXPECT_EQ(at(second), (ZVec3{900, 0, 0}));
  EXPECT_EQ(squad->GetNode()->GetPos(), (ZVec3{1000, 0, 0}));
}

TEST_F(ActorTest, TheGroupsBoxFollowsTheActorWhosePlacementItTakes) {
  ZGROUP* group = AddGroup("GuardGroup");
  auto* actor = static_cast<TestActor*>(Add("Guard", "TestActor", group));
  const ZVec3 at = {300, 0, 800};
  actor->GetNode()->SetPos(at);
  actor->GetNode()->SetBox({0, 90, 0}, {30, 90, 30});
  // The group's box as the scene gives it: around the actor where it stands below the group.
  group->GetNode()->CalcBounds(false);
  // Still in the old frame: the group is at the origin, so the centre is the actor's place plus 90
  // up.
  ASSERT_EQ(group->GetNode()->GetBoundCenter(), (at + ZVec3{0, 90, 0}));
  Start(actor);
  EXPECT_EQ(group->GetNode()->GetPos(), at);
  // Once the group stands at the actor's place, the centre is relative to it. Left at
  // (300,90,800), it would lie at (600,90,1600) in the world.
  EXPECT_EQ(group->GetNode()->GetBoundCenter(), (ZVec3{0, 90, 0}))
      << "the box stands around the actor, not as far again from it";
}

TEST_F(ActorTest, ADeletedActorLeavesTheActorAndTargetLists) {
  TestActor* actor = MakeActor("Guard");
  TestActor* other = MakeActor("Other");
  Start(actor);
  Start(other);
  ASSERT_EQ(GameData->actorRecords.count, 2);
  // Deleting through the node must clean both lists, and the actor left over moves up to entry 0
  // so that no gap remains.
  actor->GetNode()->Delete();
  EXPECT_EQ(GameData->actors.count, 1);
  EXPECT_EQ(GameData->actors.entries[0], other);
  ASSERT_EQ(GameData->actorRecords.count, 1);
  EXPECT_EQ(GameData->actorRecords.entries[0]->owner, other);
}

TEST_F(ActorTest, AnActorTheGameDataForgetsTakesItsTargetEntryWithIt) {
  TestActor* actor = MakeActor("Guard");
  TestActor* other = MakeActor("Other");
  Start(actor);
  Start(other);
  ASSERT_EQ(GameData->actorRecords.count, 2);
  // The actor itself is not deleted here; forgetting its address has to drop the record it owns as
  // well.
  GameData->Forget(actor);
  EXPECT_EQ(GameData->actors.count, 1);
  ASSERT_EQ(GameData->actorRecords.count, 1);
  EXPECT_EQ(GameData->actorRecords.entries[0]->owner, other);
  // The record's own address names it too.
  GameData->Forget(&other->GetTargetEntry());
  EXPECT_EQ(GameData->actorRecords.count, 0);
}

TEST_F(ActorTest, ASecondDeathDoesNothingAndRevivingReturnsToTheTargetList) {
  TestActor* actor = MakeActor("Guard");
  Start(actor);
  // Die answers 1 when it did something and 0 when the actor was already dead.
  EXPECT_EQ(actor->Die(), 1);
  EXPECT_TRUE(actor->IsDead());
  EXPECT_EQ(TargetEntriesOf(actor), 0);
  EXPECT_EQ(Events(actor), (std::vector<ActorEvent>{{"InventoryOwnerDied", 0}}));
  EXPECT_EQ(actor->Die(), 0);
  // Events emptied the list above, so anything found here would come from the second death.
  EXPECT_TRUE(Events(actor).empty());
  actor->Revive();
  EXPECT_FALSE(actor->IsDead());
  EXPECT_EQ(TargetEntriesOf(actor), 1);
}

TEST_F(ActorTest, SetRootTMOnAnActorCallsTheFatalErrorHookAndPlacesItsParent) {
  TestActor* actor = MakeActor("Guard");
  ZMat3 mat;
  mat.SetIdentity();
  // The hook counts the call and returns, so the placement still happens and can be checked.
  actor->SetRootTM(mat, {7, 0, 0});
  EXPECT_EQ(fatal.checks(), std::vector<std::string>{"an actor is placed through SetTransform"});
  EXPECT_TRUE(log.Contains("WARNING: SetRootTM is not allowed on actors."));
  EXPECT_FLOAT_EQ(actor->GetParent()->GetNode()->GetPos().x, 7.0f);
  // The permitted way to the same result: the parent moves to 9 while the count of fatal calls
  // stays at 1.
  actor->SetOwnRootTM(mat, {9, 0, 0});
  EXPECT_EQ(fatal.calls(), 1) << "root motion places the actor through its transform";
  EXPECT_FLOAT_EQ(actor->GetParent()->GetNode()->GetPos().x, 9.0f);
}

TEST_F(ActorTest, ActivationShowsTheActorAndTheLastReleaseHidesIt) {
  TestActor* actor = MakeActor("Guard");
  actor->AddRef();
  // Activations are counted, so the first release has to leave the actor visible and the second
  // one hides it.
  actor->AddRef();
  EXPECT_EQ(actor->GetActivationCount(), 2);
  actor->Release();
  EXPECT_FALSE(actor->GetNode()->Has(ZBaseGeom::Hidden));
  actor->Release();
  EXPECT_TRUE(actor->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_EQ(actor->GetActivationCount(), 0);
}

TEST_F(ActorTest, PropertiesNameTheActivationMessagesHearingAreasAndSounds) {
  // The hands' section holds an old mesh entry or nothing: either way it ends in its own marker.
  for (bool handsEmpty : {false, true}) {
    SCOPED_TRACE(handsEmpty ? "empty hands section" : "hands section with an entry");
    TestActor* actor = MakeActor("Guard");
    const u32 area = Ref(Add("Yard", "ZSTDOBJ"));
    DBLKWriter w(nullptr, 0);
    // The fields must be written in the order ReadProperties takes them, each section closed by
    // its marker: three sections of the bases, the hands' section, then the actor's own.
    for (int section = 0; section < 3; section++) w.WriteGroup();  // the linked object's and its bases'
    // The extra value moves everything behind it, so a reader that did not go on to the marker
    // would take wrong fields from here on.
    if (!handsEmpty) w.WriteLong(0);
    w.WriteGroup();
    w.WriteMsg(EngineMessageId("Wake"));
    w.WriteMsg(EngineMessageId("Sleep"));
    // The table holds one ref of four bytes, lowest byte first, which comes back at index 0.
    const u8 refs[4] = {u8(area), u8(area >> 8), u8(area >> 16), u8(area >> 24)};
    w.WritePayload(DBLK_GEOMREFTAB, refs, sizeof refs);
    w.WriteLong(0);  // no sound set
    // This value is read back as the speech parameter below.
    w.WriteLong(5);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteGroup();
    DBLK block(w.GetBlock());
    actor->ReadProperties(&block);
    // The block still belongs to the writer's memory while the properties are read, so it is freed
    // after that.
    EngineFree(w.GetBlock());
    EXPECT_TRUE(log.Contains("WARNING: The actor 'GuardGroup' is missing a soundset"));
    EXPECT_EQ(actor->GetSpeechParam(), 5);
    ASSERT_NE(actor->GetRefTable(), nullptr);
    EXPECT_EQ(actor->GetRefTable()->GetAt(0), uword(area));
    // The two message ids read from the block now act as AddRef and Release.
    actor->ReceiveMessage(EngineMessageId("Wake"), 0, nullptr);
    EXPECT_EQ(actor->GetActivationCount(), 1);
    actor->ReceiveMessage(EngineMessageId("Sleep"), 0, nullptr);
    EXPECT_EQ(actor->GetActivationCount(), 0);
  }
}

// Saved games ------------------------------------------------------------------------------------------

TEST_F(ActorTest, AnActorLoadsWhatItSavedAndSavesTheSameBytes) {
  TestActor* actor = MakeActor("Guard", {0, 0, 0});
  Start(actor);
  // Without a pathfinder MoveTo makes the path by itself at once: two points, from the origin to
  // (300,0,400), 500 long. It is therefore there when the actor is saved.
  actor->SetPathfinderEnabled(false);
  actor->SetNotifyDistance(50.0f);
  actor->MoveTo({300, 0, 400}, nullptr);
  actor->SetMoveAnimOverride(ZActor::MOVE_WALK, 8, 600, 8);
  actor->SetGameFlag(false);
  actor->SetPhase(0.5f);
  const std::vector<u8> bytes = SavedRecord(actor);

  TestActor* copy = MakeActor("Copy");
  // The copy is started and so already listed before loading, which is what makes a doubled entry
  // possible later.
  Start(copy);
  ASSERT_TRUE(LoadRecord(copy, bytes));
  ASSERT_NE(copy->GetPath(), nullptr);
  EXPECT_EQ(copy->GetPath()->count, 2);
  EXPECT_FLOAT_EQ(copy->GetPath()->totalLength, 500.0f);
  EXPECT_FLOAT_EQ(copy->GetNotifyDistance(), 50.0f);
  // Comparing the bytes also covers saved fields that no check above reads.
  EXPECT_EQ(SavedRecord(copy), bytes);

  // PostLoad settles the target list after loading: one entry, neither lost nor added twice, and
  // the saved state unchanged.
  copy->PostLoad();
  EXPECT_EQ(TargetEntriesOf(copy), 1) << "back in the target list exactly once";
  EXPECT_TRUE(copy->IsInTargetList());
  EXPECT_EQ(SavedRecord(copy), bytes);
}

class SavedPathCountTest : public ActorTest, public testing::WithParamInterface<s32> {};

TEST_P(SavedPathCountTest, ASavedPathWhosePointsTheBytesDoNotHoldFailsTheLoad) {
  TestActor* actor = MakeActor("Guard");
  actor->MoveTo({300, 0, 400}, nullptr);
  std::vector<u8> bytes = SavedRecord(actor);
  // The path's count (2) and total length (500.0f) stand together once in the bytes.
  const u8 pattern[] = {2, 0, 0, 0, 0x00, 0x00, 0xFA, 0x43};
  // The count is stored lowest byte first, and 500.0f is 0x43FA0000, hence the bytes 00 00 FA 43
  // after it.
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
  ASSERT_NE(at, bytes.end());
  const s32 count = GetParam();
  // Just the count changes; the bytes behind it still hold two points.
  memcpy(&*at, &count, sizeof count);
  TestActor* copy = MakeActor("Copy");
  EXPECT_FALSE(LoadRecord(copy, bytes));
  // A load that fails must not leave a half-read path on the actor.
  EXPECT_EQ(copy->GetPath(), nullptr);
}

// No path has -1 or 0 points, and 1000 asks for more than the bytes hold. The largest s32 would
// overflow 32 bits once multiplied by the size of a point, so a check done after that product
// could let it through.
INSTANTIATE_TEST_SUITE_P(Counts, SavedPathCountTest, testing::Values(-1, 0, 1000, 0x7FFFFFFF));

}  // namespace
