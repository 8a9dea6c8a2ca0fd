// The objects of cut sequences: borrowed where they stand, copied from templates, replaced by the
// level's substitutes, and given back, restored or deleted, by the last member using them.
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/zstdlib/reftab.h"
#include "tests/eventsbase/cutsequencestage.h"

namespace {

constexpr u32 Inactive = ZBaseGeom::Inactive;

class CutObjectsTest : public CutSequenceTest {
 protected:
  // Loads the stage with "Cut" of the members (each list named is a member) and its properties.
  void LoadCut(CutStage& stage, const std::vector<std::string>& members, const ListProps& props = {}) {
    stage.List("Cut", members, {CutList(props)});
    LoadStage(stage);
    list = ListOf("Cut");
    ASSERT_NE(list, nullptr) << log.text();
    // The list's reference is what an object receives with CutSequence_End, so the tests compare
    // against it to tell that this list gave the object back.
    cut = Ref(Find("Cut"));
  }
  bool IsActive(const char* path) {
    ZGEOM* geom = Find(path);
    // A missing object counts as inactive, so a false result alone does not prove that the object
    // exists.
    return geom && !geom->GetNode()->Has(Inactive);
  }
  ZVec3 WorldPosition(ZGEOM* geom) {
    ZMat3 mat;
    ZVec3 pos;
    geom->GetWorldMatPos(&mat, &pos);
    return pos;
  }
  // Runs the frame after the given one.
  void PastFrame(float frame) { FrameAt(TimeOfFrame(frame) + 1); }

  CCutSequenceList* list = nullptr;
  u32 cut = 0;
};

TEST_F(CutObjectsTest, AnObjectOfTwoMembersIsTakenOnceAndGivenBackAfterTheSecondEnds) {
  CutStage stage;
  stage.Object("Prop");
  stage.List("Early", {"Prop"}, {Timing(0.0f, 10.0f)});
  stage.List("Late", {"Prop"}, {Timing(0.0f, 20.0f)});
  // An empty member that outlasts the others keeps the list running to frame 40. What happens at
  // frames 10 and 20 is then due to a member ending, not to the end of the whole sequence.
  stage.List("Whole", {}, {Timing(0.0f, 40.0f)});
  LoadCut(stage, {"Early", "Late", "Whole"});
  StartAt("Cut", 0);
  FrameAt(1);
  // The messages are joined into one text and counted, because Hears would be just as true if the
  // object had been taken twice.
  EXPECT_EQ(Occurrences(testing::PrintToString(HeardBy("Prop")), "runoffscreen"), 1);
  ASSERT_EQ(list->GetBorrowed()->GetCount(), 1);
  // This word of the record counts the members using the object. It goes from 2 to 1 when "Early"
  // ends at frame 10, and only the drop to 0 at frame 20 gives the object back.
  EXPECT_EQ(list->GetBorrowed()->GetRecordAt(0)[CCutSequenceList::WordCount], 2u);
  PastFrame(10.0f);
  EXPECT_FALSE(Hears("Prop", "CutSequence_End", cut));
  EXPECT_EQ(list->GetBorrowed()->GetCount(), 1);
  PastFrame(20.0f);
  EXPECT_TRUE(Hears("Prop", "CutSequence_End", cut));
  EXPECT_EQ(list->GetBorrowed()->GetCount(), 0);
}

TEST_F(CutObjectsTest, AnInactiveObjectUsedInPlaceIsActivatedAndDeactivatedWhenGivenBack) {
  CutStage stage;
  stage.Object("Prop", TestTypeRecorder, "", Inactive);
  stage.List("Part", {"Prop"}, {Timing(0.0f, 10.0f)});
  stage.List("Whole", {}, {Timing(0.0f, 40.0f)});
  // Without inPlace an inactive object is treated as a template and copied, as the next test
  // shows; with it the object itself is switched on.
  LoadCut(stage, {"Part", "Whole"}, {.inPlace = true});
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_TRUE(IsActive("Prop"));
  EXPECT_EQ(list->GetDuplicates()->GetCount(), 0) << "used in place, not copied";
  PastFrame(10.0f);
  // "Whole" is still running here, so the deactivation comes from the end of "Part".
  EXPECT_FALSE(IsActive("Prop"));
}

TEST_F(CutObjectsTest, ATemplateIsCopiedUnderTheDestGroupAtThePositionObjectAndDeletedUnlessItAsksToStay) {
  CutStage stage;
  stage.Object("Mark", TestTypeStdObj, "", 0, {100, 0, 0});
  stage.Object("Crate", TestTypeRecorder, "", Inactive, {5, 0, 0});
  stage.Object("Keeper", TestTypeRecorder, "", Inactive, {0, 7, 0});
  stage.Routines("Keeper", {DeleteRule(false)});
  stage.List("Part", {"Crate", "Keeper"}, {Timing(0.0f, 20.0f)});
  LoadCut(stage, {"Part"}, {.destGroup = true, .posObject = "Mark"});
  StartAt("Cut", 0);
  FrameAt(1);
  ZGEOM* crate = Find("CutSeqDestGroup\\Crate");
  ASSERT_NE(crate, nullptr) << log.text();
  EXPECT_TRUE(IsActive("CutSeqDestGroup\\Crate"));
  // A copy keeps its template's position as an offset from the position object: 100 + 5 gives 105
  // here, and (0, 7, 0) becomes (100, 7, 0) for "Keeper".
  EXPECT_EQ(WorldPosition(crate), (ZVec3{105, 0, 0}));
  ASSERT_NE(Find("CutSeqDestGroup\\Keeper"), nullptr);
  EXPECT_EQ(WorldPosition(Find("CutSeqDestGroup\\Keeper")), (ZVec3{100, 7, 0}));
  EXPECT_FALSE(IsActive("Crate")) << "the template stays as it was";
  // Length 20 makes frame 19 the last one, and the next update ends the list. Two updates are
  // needed to get from running to ended.
  PastFrame(19.0f);
  PastFrame(20.0f);
  ASSERT_FALSE(list->IsRunning());
  EXPECT_EQ(Find("CutSeqDestGroup\\Crate"), nullptr);
  EXPECT_NE(Find("CutSeqDestGroup\\Keeper"), nullptr) << "bAllowDelete false keeps the copy";
  EXPECT_NE(Find("Crate"), nullptr);
}

class CutBloodTest : public CutObjectsTest, public testing::WithParamInterface<bool> {};

TEST_P(CutBloodTest, ABloodObjectIsUsedOnlyWhileBloodIsOn) {
  const bool blood = GetParam();
  system->SetBlood(blood);
  CutStage stage;
  stage.Object("Gore");
  stage.Routines("Gore", {Bare("CutSeqBlood")});
  stage.List("Part", {"Gore"}, {Timing(0.0f, 20.0f)});
  LoadCut(stage, {"Part"});
  // Expected for both parameter values: the object is hidden from loading on, whatever the blood
  // setting.
  EXPECT_TRUE(Find("Gore")->GetNode()->Has(ZBaseGeom::Hidden)) << "a blood object waits hidden";
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_EQ(Hears("Gore", "RunOffScreen", 1), blood);
  EXPECT_EQ(list->GetBorrowed()->GetCount(), blood ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(BloodOnAndOff, CutBloodTest, testing::Bool());

TEST_F(CutObjectsTest, AMemberThatDoesNotRestoreLeavesItsObjectsAsTheSequenceLeftThem) {
  CutStage stage;
  stage.Object("Prop");
  stage.Object("Crate", TestTypeRecorder, "", Inactive);
  // The false marks a member that does not restore. It holds one borrowed object and one template,
  // so both kinds of record are checked.
  stage.List("Part", {"Prop", "Crate"}, {Timing(0.0f, 10.0f, false)});
  stage.List("Whole", {}, {Timing(0.0f, 20.0f)});
  LoadCut(stage, {"Part", "Whole"});
  StartAt("Cut", 0);
  FrameAt(1);
  ASSERT_EQ(list->GetDuplicates()->GetCount(), 1);
  // The copy's reference is noted while the list still has a record of it, since that record is
  // gone after frame 10.
  const u32 copy = u32(list->GetDuplicates()->GetAt(0));
  PastFrame(10.0f);
  EXPECT_EQ(list->GetBorrowed()->GetCount(), 0) << "the records are dropped";
  EXPECT_EQ(list->GetDuplicates()->GetCount(), 0);
  PastFrame(19.0f);
  PastFrame(20.0f);
  ASSERT_FALSE(list->IsRunning());
  EXPECT_FALSE(Hears("Prop", "CutSequence_End", cut));
  // Looked up by reference because a search for "Crate" by name could find the template instead.
  EXPECT_NE(database->GeomFromRef(s32(copy)), nullptr) << "the copy is not deleted";
}

TEST_F(CutObjectsTest, ASubstituteCharacterTakesTheInactiveOnesPlaceAndIsGivenBackAtTheEnd) {
  CutStage stage;
  stage.Character("Guard", Inactive);
  stage.Object("Extras", TestTypeGroup);
  stage.Character("Guard", 0, "Extras", "StandIn");
  stage.List("Subs", {"StandIn"}, {Bare("CutSequenceObjects")});
  stage.List("Part", {"Guard"}, {Timing(0.0f, 10.0f)});
  LoadCut(stage, {"Part"});
  auto* standIn = dynamic_cast<ZPlayer*>(Find("Extras\\Guard\\GuardBody"));
  ASSERT_NE(standIn, nullptr) << log.text();
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_EQ(standIn->GetCutSequenceCount(), 1);
  EXPECT_EQ(list->GetDuplicates()->GetCount(), 0) << "nothing is copied";
  ASSERT_EQ(list->GetBorrowed()->GetCount(), 1);
  // The record refers to the character's group, while the sequence count checked above is kept by
  // the body inside it.
  EXPECT_EQ(u32(list->GetBorrowed()->GetAt(0)), Ref(Find("Extras\\Guard")));
  EXPECT_TRUE(list->IsPlayerLocked());
  // Length 10 ends over two updates, the last frame at 9 and the end one unit later.
  FrameAt(TimeOfFrame(9.0f));
  FrameAt(TimeOfFrame(9.0f) + 1);
  ASSERT_FALSE(list->IsRunning());
  EXPECT_EQ(standIn->GetCutSequenceCount(), 0);
  EXPECT_FALSE(list->IsPlayerLocked());
  EXPECT_FALSE(IsActive("Guard")) << "the template is left alone";
}

// A member's info with bKill kills the substitute character it takes; without it the character lives.
class CutKillTest : public CutObjectsTest, public testing::WithParamInterface<bool> {};

TEST_P(CutKillTest, AKillInfoSendsTheSubstituteCharacterItsInstantDeath) {
  const bool kill = GetParam();
  CutStage stage;
  stage.Character("Guard", Inactive);
  stage.Object("Extras", TestTypeGroup);
  stage.Character("Guard", 0, "Extras", "StandIn", true);
  stage.List("Subs", {"StandIn"}, {Bare("CutSequenceObjects")});
  stage.List("Part", {"Guard"}, {Timing(0.0f, 10.0f), Info({.name = "Guard", .kill = kill})});
  LoadCut(stage, {"Part"});
  StartAt("Cut", 0);
  FrameAt(1);
  // Makes sure the substitute was really taken; otherwise the case without kill would pass simply
  // because nothing happened.
  ASSERT_EQ(list->GetBorrowed()->GetCount(), 1) << log.text();
  EXPECT_EQ(Hears("GuardBody", "Msg_InstantDeath", 0), kill);
}

INSTANTIATE_TEST_SUITE_P(KillOrNot, CutKillTest, testing::Bool());

class CutGateTest : public CutObjectsTest, public testing::WithParamInterface<bool> {};

TEST_P(CutGateTest, AGateSubstituteIsOpenedForTheSequenceAndPutBackAsItWas) {
  const bool wasOpen = GetParam();
  CutStage stage;
  stage.Object("Door", TestTypeRecorder, "", Inactive);
  stage.Object("Doors", TestTypeGroup);
  stage.Object("Door", CutStage::GateType, "Doors", 0, {}, "RealDoor");
  stage.List("Subs", {"RealDoor"}, {Bare("CutSequenceObjects")});
  stage.List("Part", {"Door"}, {Timing(0.0f, 10.0f)});
  stage.List("Whole", {}, {Timing(0.0f, 20.0f)});
  LoadCut(stage, {"Part", "Whole"});
  auto* gate = dynamic_cast<ZGATE*>(Find("Doors\\Door"));
  ASSERT_NE(gate, nullptr) << log.text();
  // The state is set before the start because the sequence has to remember it. Opening alone would
  // look right for a gate that was open already, so both states are run.
  if (wasOpen) {
    gate->Open();
  } else {
    gate->Close();
  }
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_TRUE(gate->IsOpen());
  // Unlike a substitute character, the gate is recorded among the duplicates.
  EXPECT_EQ(list->GetDuplicates()->GetCount(), 1);
  // "Part" ends here while "Whole" keeps the list running, so the gate is put back by its member's
  // end.
  PastFrame(10.0f);
  EXPECT_EQ(gate->IsOpen(), wasOpen);
  EXPECT_NE(Find("Doors\\Door"), nullptr) << "a gate is never deleted";
}

INSTANTIATE_TEST_SUITE_P(OpenAndClosed, CutGateTest, testing::Bool());

TEST_F(CutObjectsTest, AReplacementOfTheSubstituteListStandsInForItsObject) {
  CutStage stage;
  stage.Object("Crate", TestTypeRecorder, "", Inactive);
  stage.Object("Barrel", TestTypeRecorder, "", Inactive);
  // This substitute list has no members; the exchange is given by a routine naming the wanted
  // object and then its replacement.
  stage.List("Subs", {}, {Bare("CutSequenceObjects"), Replace("Crate", "Barrel")});
  stage.List("Part", {"Crate"}, {Timing(0.0f, 10.0f)});
  LoadCut(stage, {"Part"}, {.inPlace = true});
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_TRUE(IsActive("Barrel"));
  // Only the replacement is touched: "Crate" stays inactive although it is the object the member
  // names.
  EXPECT_FALSE(IsActive("Crate"));
  EXPECT_TRUE(Hears("Barrel", "RunOffScreen", 1));
}

TEST_F(CutObjectsTest, AnInfoPutsItsObjectAtItsPosition) {
  CutStage stage;
  stage.Object("Prop", TestTypeRecorder, "", 0, {1, 2, 3});
  stage.Object("Spot", TestTypeStdObj, "", 0, {40, 0, 0});
  // The info says "prop" and the object is "Prop", so names are matched without regard to case.
  stage.List("Part", {"Prop"}, {Timing(0.0f, 10.0f), Info({.name = "prop", .position = "Spot"})});
  LoadCut(stage, {"Part"});
  StartAt("Cut", 0);
  FrameAt(1);
  // The object is put exactly on the spot; its own (1, 2, 3) is not added, unlike the offset a
  // copied template keeps.
  EXPECT_EQ(WorldPosition(Find("Prop")), (ZVec3{40, 0, 0}));
}

TEST_F(CutObjectsTest, TheMoveMessagePutsEveryGroupAtThePositionObject) {
  CutStage stage;
  // Registers the message and yields the number the Move routine listens for; Send below uses the
  // same message by name.
  const u32 move = stage.Message("MoveCrowd");
  stage.Object("Mark", TestTypeStdObj, "", 0, {0, 0, 50});
  stage.Object("Crowd", TestTypeGroup, "", 0, {1, 1, 1});
  stage.Object("Band", TestTypeGroup, "", 0, {2, 2, 2});
  stage.Object("Mover");
  stage.Routines("Mover", {Move({"Crowd", "Band"}, "Mark", move)});
  // LoadCut needs a member, but the sequence is never started: the move is the routine's own
  // answer to its message.
  stage.List("Part", {}, {Timing(0.0f, 10.0f)});
  LoadCut(stage, {"Part"});
  Send(Find("Mover"), "MoveCrowd", 0);
  // Both groups end on the mark itself, so (1, 1, 1) and (2, 2, 2) are replaced and not added as
  // offsets.
  EXPECT_EQ(WorldPosition(Find("Crowd")), (ZVec3{0, 0, 50}));
  EXPECT_EQ(WorldPosition(Find("Band")), (ZVec3{0, 0, 50}));
}

}  // namespace
