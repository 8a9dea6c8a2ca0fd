// The formation control: members taking places, the targets they are sent as their leader moves,
// unwalkable targets, dead leaders and members, and the saved state.
#include "LWBackground/formationcontrol.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

constexpr const char* UpdatePos = "Msg_FormationControl_UpdatePos";
constexpr const char* Regroup = "Msg_FormationControl_Regroup";

// Reports every position unwalkable while blocked.
class FormationPathfinder : public ZPathfinder3 {
 public:
  using ZPathfinder3::ZPathfinder3;
  // The position is ignored, so one flag blocks or frees every place at once for the members that
  // use this finder.
  bool IsWalkable(const ZVec3&) override { return !blocked; }
  bool blocked = true;
};

// A member that keeps the targets it is sent.
class FormationMember : public RecordingActor {
 public:
  static constexpr u32 TypeId = 0x2F0EB0;
  FormationMember(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : RecordingActor(info, name, node) {
    // UpdatePos carries a record, which is copied on arrival so that Arg can still read its words
    // after the send. Regroup needs no copy: its data is the new leader's GeomRef itself.
    received.Copy<ScriptEventRecord>(UpdatePos);
  }
  size_t Updates() const { return received.Named(UpdatePos).size(); }
  std::vector<RecordedMessage> Regroups() const { return received.Named(Regroup); }
};

}  // namespace

ZGEOM_STANDIN_CLASSINFO(FormationPathfinder, "ZPathfinder3", ZPathfinder3::TypeId, 0);
ZGEOM_CLASSINFO(FormationMember, "RecordingActor", FormationMember::TypeId, 0);

namespace {

// Words 1 to 3 hold the target and word 7 the distance, stored as float bits, so they are cast
// back bit by bit. Word 8, the stance, is a plain integer and must not be read through here.
float Arg(const RecordedMessage& message, int i) {
  return std::bit_cast<float>(u32(message.As<ScriptEventRecord>().words[i]));
}

// Runs a control without a loaded level: the constructor attaches it to "Formations" and each test
// drives its frames by hand, so nothing is sent between two calls of Frames.
class FormationControlTest : public LevelControllerTest {
 protected:
  FormationControlTest() {
    own = MakeAt("Formations", "ZGEOM", {}, root);
    // The cast leaves control null when the event is not created or has another type. A
    // constructor cannot end the test, so each test asserts control first.
    control = dynamic_cast<FormationControl*>(own->CreateEvent("ZGEOM_FormationControl", 0));
    if (control) {
      control->SetUpWithoutProperties();
      control->OnInit();
    }
    leader = MakeAt<FormationMember>("Leader", "FormationMember", {}, root);
  }
  // The default position is thousands of units from the places around a leader at the origin, so a
  // new member is never already standing on its target.
  FormationMember* Member(const char* name, const ZVec3& position = {5000.0f, 0.0f, 0.0f},
                          ZGEOM* parent = nullptr) {
    return MakeAt<FormationMember>(name, "FormationMember", position, parent ? parent : root);
  }
  // Frames of the seconds each.
  void Frames(int count, float seconds = 0.1f) {
    for (int i = 0; i < count; i++) {
      // The clock runs at 1024 ticks a second, so 0.25 s adds 256. Clock and time delta are both
      // set before the update, so that they describe the same frame.
      now += ZTime(seconds * 1024.0f);
      system->SetEngineTime(now);
      system->SetTimeDelta(seconds);
      control->OnFrameUpdate();
    }
  }
  // Looks only in the formation of the fixture's leader. Places count from 0, so -2 cannot be
  // mistaken for one; it stands for a missing formation as well as a missing member.
  s32 PlaceOf(ZGEOM* member) const {
    const FormationControl::Formation* formation = control->Find(ZGEOM::RefOf(leader));
    if (!formation) return -2;
    for (const auto& m : formation->members)
      if (m.ref == ZGEOM::RefOf(member)) return m.place;
    return -2;
  }

  ZGEOM* own = nullptr;
  FormationControl* control = nullptr;
  FormationMember* leader = nullptr;
  ZTime now = 10240;
};

TEST_F(FormationControlTest, PublishesItselfByGeomRefAndMemoryHandle) {
  ASSERT_NE(control, nullptr);
  s32 value = 0;
  ASSERT_TRUE(EngineDataBase()->GetSceneCom()->GetLongValue("ObjectFormationControl", &value));
  EXPECT_EQ(u32(value), ZGEOM::RefOf(own));
  ASSERT_TRUE(EngineDataBase()->GetSceneCom()->GetLongValue("FormationControlRout", &value));
  // The published value has to be a handle, not the control's address cut to 32 bits.
  EXPECT_NE(uword(u32(value)), uword(reinterpret_cast<uintptr_t>(control)) & 0xFFFFFFFFu);
}

// AddMember counts places from 1 and takes 0 as "the first free one", while the formation stores
// them from 0. Twelve calls with 0 therefore fill places 0 to 11, and argument 3 means stored
// place 2.
TEST_F(FormationControlTest, AThirteenthMemberAndATakenPlaceAreRefused) {
  ASSERT_NE(control, nullptr);
  std::vector<FormationMember*> members;
  for (int i = 0; i < 13; i++) {
    members.push_back(Member(("M" + std::to_string(i)).c_str()));
    // The thirteenth call answers the leader's ref as well, though the member is refused. The
    // return value names the leader and does not tell whether a place was given; only the log and
    // the member list do.
    EXPECT_EQ(control->AddMember(leader, members.back(), 0), ZGEOM::RefOf(leader));
  }
  EXPECT_TRUE(log.Contains("FormationControl: Failed to add member (M12) at 0"));
  EXPECT_EQ(control->Find(ZGEOM::RefOf(leader))->members.size(), 12u);
  EXPECT_EQ(PlaceOf(members[0]), 0);
  EXPECT_EQ(PlaceOf(members[11]), 11);

  FormationMember* other = Member("Other");
  control->RemoveMember(leader, members[2]);
  EXPECT_EQ(PlaceOf(members[2]), -2);
  ASSERT_EQ(control->AddMember(leader, other, 3), ZGEOM::RefOf(leader));
  EXPECT_EQ(PlaceOf(other), 2);
  // Stored place 5 is now free, but M2 asks for argument 3, which Other holds. A request for a
  // certain place is refused when that place is taken, not moved to a free one.
  control->RemoveMember(leader, members[5]);
  control->AddMember(leader, members[2], 3);
  EXPECT_TRUE(log.Contains("FormationControl: Failed to add member (M2) at 3")) << "place 6 was free";
  EXPECT_EQ(PlaceOf(members[2]), -2);

  // M2, M5 and M12 hold no place by now, so removing a member that is not in the formation must do
  // no harm. Other goes last, and the formation disappears with it.
  for (FormationMember* member : members) control->RemoveMember(leader, member);
  control->RemoveMember(leader, other);
  EXPECT_EQ(control->FormationCount(), 0u);
}

TEST_F(FormationControlTest, AMemberWithoutLeaderAndNoLeadingActorAboveItIsToldToRegroup) {
  ASSERT_NE(control, nullptr);
  FormationMember* alone = Member("Alone");
  // The member's own formation does not count: it cannot follow itself.
  control->AddMember(alone, Member("Follower"), 0);
  // Without a leader to follow, AddMember answers 0 and sends Regroup with the member's own ref.
  // The one formation counted below is the one Alone leads.
  EXPECT_EQ(control->AddMember(nullptr, alone, 0), 0u);
  ASSERT_EQ(alone->Regroups().size(), 1u);
  EXPECT_EQ(alone->Regroups()[0].data, ZGEOM::RefOf(alone));
  EXPECT_EQ(control->FormationCount(), 1u);
}

TEST_F(FormationControlTest, AFarMemberIsSentItsPlaceWithFacingDistanceAndStance) {
  ASSERT_NE(control, nullptr);
  FormationMember* member = Member("M");
  control->AddMember(leader, member, 1);
  Frames(1);
  const auto updates = member->received.Named(UpdatePos);
  ASSERT_EQ(updates.size(), 1u);
  // PlaceOffset counts from 1 like AddMember, so the same 1 is passed to both. The leader stands
  // at the origin, which makes the offset itself the target.
  const ZVec3 target = FormationControl::PlaceOffset(1);
  EXPECT_FLOAT_EQ(target.x, -93.75f);
  EXPECT_FLOAT_EQ(target.z, 187.5f);
  EXPECT_NEAR(Arg(updates[0], 1), target.x, 1e-3f);
  EXPECT_NEAR(Arg(updates[0], 2), target.y, 1e-3f);
  EXPECT_NEAR(Arg(updates[0], 3), target.z, 1e-3f);
  EXPECT_NEAR(Arg(updates[0], 6), -100.0f, 1e-3f);
  // The distance runs from the member to its target, not to the leader: here from x 5000 to x
  // -93.75 and z 187.5.
  EXPECT_NEAR(Arg(updates[0], 7), (target - ZVec3{5000.0f, 0.0f, 0.0f}).Length(), 1e-2f);
  EXPECT_EQ(s32(updates[0].As<ScriptEventRecord>().words[8]), 0);
}

struct StanceCase {
  u32 flags;
  s32 stance;
};

class FormationStanceTest : public FormationControlTest, public testing::WithParamInterface<StanceCase> {};

// The player does not move in this test, so the stance can come only from the control flags.
TEST_P(FormationStanceTest, TheStanceFollowsTheLeadersControlFlags) {
  ASSERT_NE(control, nullptr);
  auto* player = MakeAt<SquadHero>("Player", "SquadHero", {}, root);
  ASSERT_NE(player, nullptr);
  player->SetControlFlags(GetParam().flags);
  FormationMember* member = Member("M");
  control->AddMember(player, member, 2);
  Frames(1);
  const auto updates = member->received.Named(UpdatePos);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(s32(updates[0].As<ScriptEventRecord>().words[8]), GetParam().stance);
}

// Flag 1 gives stance 2 and flag 2 gives stance 1. With both set, flag 1 wins: flags 3 give stance
// 2.
INSTANTIATE_TEST_SUITE_P(Flags, FormationStanceTest,
                         testing::Values(StanceCase{0, 0}, StanceCase{1, 2}, StanceCase{2, 1},
                                         StanceCase{3, 2}));

// The formation starts where the leader stands: its first frame sees him standing, not running there
// from the origin, so the member is sent to its place beside him, not led on past it.
TEST_F(FormationControlTest, ALeaderStandingAwayFromTheOriginSendsTheMemberToItsPlaceAtTheStart) {
  ASSERT_NE(control, nullptr);
  const ZVec3 at = {3000.0f, 0.0f, -2000.0f};
  // The leader has to be moved before AddMember creates the formation. Had the formation started
  // from the origin, the first frame would see a jump of about 3606 units.
  leader->SetPos(at);
  FormationMember* member = Member("M");
  control->AddMember(leader, member, 1);
  Frames(1);
  const auto updates = member->received.Named(UpdatePos);
  ASSERT_EQ(updates.size(), 1u);
  const ZVec3 place = at + FormationControl::PlaceOffset(1);
  EXPECT_NEAR(Arg(updates[0], 1), place.x, 1e-2f);
  EXPECT_NEAR(Arg(updates[0], 3), place.z, 1e-2f);
  EXPECT_EQ(s32(updates[0].As<ScriptEventRecord>().words[8]), 0) << "standing";
}

TEST_F(FormationControlTest, ALeaderCreeping99UnitsSendsNothingAndOneMoved101RecomputesAfterASecond) {
  ASSERT_NE(control, nullptr);
  FormationMember* member = Member("M");
  control->AddMember(leader, member, 1);
  Frames(1);
  ASSERT_EQ(member->Updates(), 1u);
  // 99 units in 300 seconds: slower than half a unit a second.
  leader->SetPos({99.0f, 0.0f, 0.0f});
  Frames(1, 300.0f);
  // Five seconds in all, far more than the one second of movement a new update takes, so the
  // silence is not just a matter of waiting.
  Frames(20, 0.25f);
  // A frame of no time counts as standing still.
  Frames(1, 0.0f);
  EXPECT_EQ(member->Updates(), 1u);

  // 101 units from the stored position: moving, though it stands still after the step.
  leader->SetPos({101.0f, 0.0f, 0.0f});
  // This step is only 2 units, from 99 to 101. It counts because the distance is measured from the
  // position stored at the last computation, still the origin, and the 99 units did not replace
  // it.
  Frames(3, 0.25f);
  EXPECT_EQ(member->Updates(), 1u) << "three quarters of a second of movement";
  Frames(1, 0.25f);
  ASSERT_EQ(member->Updates(), 2u);
  const auto last = member->received.Named(UpdatePos).back();
  // The place beside the new position, led 200 units on along the member's way to it.
  const ZVec3 place = ZVec3{101.0f, 0.0f, 0.0f} + FormationControl::PlaceOffset(1);
  // The place is at x 7.25 and the member comes from x 5000, so the lead carries the target past
  // the place towards negative x.
  ZVec3 way = place - ZVec3{5000.0f, 0.0f, 0.0f};
  const ZVec3 expected = place + way * (200.0f / way.Length());
  EXPECT_NEAR(Arg(last, 1), expected.x, 1e-2f);
  EXPECT_NEAR(Arg(last, 3), expected.z, 1e-2f);
  EXPECT_EQ(s32(last.As<ScriptEventRecord>().words[8]), 2) << "moving";
}

TEST_F(FormationControlTest, OneUpdatePerFrameForAFormationAndOnePerSecondForAMember) {
  ASSERT_NE(control, nullptr);
  std::vector<FormationMember*> members = {Member("A"), Member("B"), Member("C")};
  for (FormationMember* member : members) control->AddMember(leader, member, 0);
  // Each frame serves one waiting member, so the three share one update after the first frame, two
  // after the second and three after the third.
  for (size_t frame = 1; frame <= 3; frame++) {
    Frames(1);
    size_t total = 0;
    for (FormationMember* member : members) total += member->Updates();
    EXPECT_EQ(total, frame);
  }
  // A leader running steadily keeps the formation recomputing: one member hears it once a second.
  control->RemoveMember(leader, members[1]);
  control->RemoveMember(leader, members[2]);
  const size_t before = members[0]->Updates();
  std::vector<int> sentAt;
  // Sixty frames of 0.1 s make six seconds, with the leader running 100 units a second. The frames
  // that brought an update are noted, and two of them must lie at least 10 frames, one second,
  // apart.
  for (int frame = 0; frame < 60; frame++) {
    leader->SetPos({float(frame) * 10.0f, 0.0f, 0.0f});
    const size_t count = members[0]->Updates();
    Frames(1);
    if (members[0]->Updates() != count) sentAt.push_back(frame);
  }
  EXPECT_GE(members[0]->Updates() - before, 3u);
  for (size_t i = 1; i < sentAt.size(); i++) EXPECT_GE(sentAt[i] - sentAt[i - 1], 10) << i;
}

TEST_F(FormationControlTest, FourUnwalkableFramesMoveAMemberToTheNextFreePlace) {
  ASSERT_NE(control, nullptr);
  auto* finder = MakeAt<FormationPathfinder>("Finder", "FormationPathfinder", {}, root);
  ASSERT_NE(finder, nullptr);
  FormationMember* blocked = Member("Blocked");
  FormationMember* other = Member("Other");
  blocked->SetPathfinder(finder);
  control->AddMember(leader, blocked, 1);
  control->AddMember(leader, other, 2);
  // Three failed tries leave the member on stored place 0. The fourth moves it on, past place 1,
  // which Other holds, to place 2.
  Frames(3);
  EXPECT_EQ(PlaceOf(blocked), 0);
  EXPECT_EQ(blocked->Updates(), 0u);
  Frames(1);
  EXPECT_EQ(PlaceOf(blocked), 2);
  finder->blocked = false;
  // The reset brings one fresh update within two frames but does not give the member its old place
  // back: it stays on 2.
  control->ResetMember(leader, blocked);
  Frames(2);
  EXPECT_EQ(PlaceOf(blocked), 2);
  EXPECT_EQ(blocked->Updates(), 1u);
  // Detached so that the member no longer refers to the finder when the fixture takes the scene
  // down.
  blocked->SetPathfinder(nullptr);
}

TEST_F(FormationControlTest, ABusyMemberIsLeftAloneUntilItIsFree) {
  ASSERT_NE(control, nullptr);
  auto* finder = MakeAt<FormationPathfinder>("Finder", "FormationPathfinder", {}, root);
  ASSERT_NE(finder, nullptr);
  FormationMember* busy = Member("Busy");
  FormationMember* free = Member("Free");
  busy->SetPathfinder(finder);
  // Busy is a count, not a flag: two begins need two ends before the member is served again.
  busy->BeginBusy();
  busy->BeginBusy();
  control->AddMember(leader, busy, 1);
  control->AddMember(leader, free, 2);
  // Six frames are more than the four that would move a member off an unwalkable place, so an
  // unchanged place shows that no try was counted. Free still gets its update, so a busy member
  // does not hold up the others.
  Frames(6);
  EXPECT_EQ(PlaceOf(busy), 0) << "its unwalkable target is never tried";
  EXPECT_EQ(busy->Updates(), 0u);
  EXPECT_EQ(free->Updates(), 1u);
  busy->EndBusy();
  control->ResetMember(leader, busy);
  Frames(2);
  EXPECT_EQ(PlaceOf(busy), 0) << "still busy once";
  busy->EndBusy();
  busy->EndBusy();  // never below 0
  EXPECT_EQ(busy->GetBusyCount(), 0);
  finder->blocked = false;
  control->ResetMember(leader, busy);
  Frames(2);
  EXPECT_EQ(busy->Updates(), 1u);
  busy->SetPathfinder(nullptr);
}

TEST_F(FormationControlTest, ADeadLeadersMembersRegroupUnderTheLivingMemberOfTheLowestPlace) {
  ASSERT_NE(control, nullptr);
  FormationMember* low = Member("Low");
  FormationMember* middle = Member("Middle");
  FormationMember* high = Member("High");
  // High joins first but has the highest place, so the choice of the new leader must go by place
  // and not by order of joining. Low has the lowest place but is dead, which leaves Middle, on
  // stored place 4.
  control->AddMember(leader, high, 8);
  control->AddMember(leader, low, 2);
  control->AddMember(leader, middle, 5);
  low->SetAlive(0);
  leader->SetAlive(0);
  Frames(1);
  EXPECT_EQ(control->FormationCount(), 0u);
  EXPECT_TRUE(low->Regroups().empty());
  // Middle gets the message too, with its own ref: that is how it learns that it now leads.
  for (FormationMember* member : {middle, high}) {
    ASSERT_EQ(member->Regroups().size(), 1u) << member->GetName();
    EXPECT_EQ(member->Regroups()[0].data, ZGEOM::RefOf(middle));
  }
}

TEST_F(FormationControlTest, AGoneMemberIsRemovedAndTheOthersKeepTheirPlaces) {
  ASSERT_NE(control, nullptr);
  FormationMember* first = Member("First");
  FormationMember* second = Member("Second");
  control->AddMember(leader, first, 4);
  control->AddMember(leader, second, 7);
  Delete(first);
  // The control finds out in its frame update that a member or a leader is gone, so a frame has to
  // pass before the lists are checked.
  Frames(1);
  ASSERT_EQ(control->Find(ZGEOM::RefOf(leader))->members.size(), 1u);
  EXPECT_EQ(PlaceOf(second), 6);
  Delete(leader);
  // The fixture's pointer is cleared because the object behind it has been deleted.
  leader = nullptr;
  Frames(1);
  EXPECT_EQ(control->FormationCount(), 0u);
  ASSERT_EQ(second->Regroups().size(), 1u);
  EXPECT_EQ(second->Regroups()[0].data, ZGEOM::RefOf(second));
}

// The buffer is selected before SaveState so that the bytes land in the one that is returned, the
// same one Load fills.
std::vector<u8> Saved(FormationControl* control) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  control->SaveState(&writer);
  return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
}

bool Load(FormationControl* control, const std::vector<u8>& bytes) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  return control->LoadState(&reader);
}

TEST_F(FormationControlTest, TheFormationsSurviveASaveAndABrokenRecordFailsTheLoad) {
  ASSERT_NE(control, nullptr);
  std::vector<FormationMember*> members = {Member("A"), Member("B"), Member("C")};
  for (FormationMember* member : members) control->AddMember(leader, member, 0);
  // One frame serves one of the three members, so two are still waiting when the state is saved.
  // That is the queue of 2 expected after the load.
  Frames(1);
  const std::vector<u8> bytes = Saved(control);

  auto* copy = dynamic_cast<FormationControl*>(own->CreateEvent("ZGEOM_FormationControl", 0));
  ASSERT_NE(copy, nullptr);
  copy->SetUpWithoutProperties();
  ASSERT_TRUE(Load(copy, bytes));
  const FormationControl::Formation* formation = copy->Find(ZGEOM::RefOf(leader));
  ASSERT_NE(formation, nullptr);
  ASSERT_EQ(formation->members.size(), 3u);
  EXPECT_EQ(formation->members[2].place, 2);
  EXPECT_EQ(formation->queue.size(), 2u);
  // Saving the copy again must give the same bytes, which also covers the saved fields not checked
  // one by one above.
  EXPECT_EQ(Saved(copy), bytes);

  // A place outside the table loads as none; the first member's place follows the routine base's
  // fields, the formation count and the formation's fixed fields.
  auto* other = dynamic_cast<FormationControl*>(own->CreateEvent("ZGEOM_FormationControl", 0));
  ASSERT_NE(other, nullptr);
  other->SetUpWithoutProperties();
  // A control without formations saves its base fields and a formation count of 4 bytes, so taking
  // 4 off leaves the size of the base.
  const size_t baseSize = Saved(other).size() - 4;
  // The fixed fields in brackets add up to 101 bytes, which puts the place 109 bytes after the
  // base. Any change to the saved layout has to be followed here.
  const size_t firstPlace = baseSize + 4 + (4 + 3 * 12 + 36 + 4 + 4 + 1 + 12 + 4) + 4;
  ASSERT_LT(firstPlace, bytes.size());
  std::vector<u8> wrong = bytes;
  // The first member has place 0. Checking that before overwriting it catches an offset that no
  // longer points at the place.
  ASSERT_EQ(wrong[firstPlace], 0);
  // 12 is the first value past the twelve places 0 to 11. The load still succeeds and the member
  // stays in the list, only without a place.
  wrong[firstPlace] = 12;
  ASSERT_TRUE(Load(other, wrong));
  EXPECT_EQ(other->Find(ZGEOM::RefOf(leader))->members[0].place, FormationControl::NoPlace);

  // Cut inside the member list, and every shorter cut: the load fails and keeps nothing.
  for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(4)}) {
    EXPECT_FALSE(Load(copy, std::vector<u8>(bytes.begin(), bytes.begin() + long(cut)))) << cut;
    // The copy still held the formation from the good load, so a count of 0 after the first cut
    // shows that a failed load also drops what was there before.
    EXPECT_EQ(copy->FormationCount(), 0u) << cut;
  }
}

}  // namespace
