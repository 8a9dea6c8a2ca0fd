// Enemy squads: members, the shared target list with its out-of-action sweeps, the choice of the
// best target, the centre and the debug lines.
#include "LWBackground/zlwsquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/geomsbase/zgeom.h"
#include "tests/lwbackground/gamedatatestsupport.h"

namespace {

class SquadTest : public GameDataTest {
 protected:
  // Actors named T0, T1, ... 100 apart along x.
  std::vector<SquadActor*> Targets(int count) {
    std::vector<SquadActor*> made;
    for (int i = 0; i < count; i++) {
      names.push_back("T" + std::to_string(i));
      made.push_back(Actor(names.back().c_str(), {100.0f * float(i), 0, 0}));
    }
    return made;
  }
  std::vector<u32> TargetRefs() const {
    std::vector<u32> refs;
    for (int i = 0; i < squad.GetTargetCount(); i++) refs.push_back(squad.GetTargetRef(i));
    return refs;
  }
  static std::vector<u32> Refs(const std::vector<SquadActor*>& actors) {
    std::vector<u32> refs;
    for (SquadActor* actor : actors) refs.push_back(ZGEOM::RefOf(actor));
    return refs;
  }

  ZLWSquad squad{*data->AddSquad(MakeAt("Patrol", "ZGROUP", {}))};
  std::vector<std::string> names;
};

TEST_F(SquadTest, AThirteenthMemberIsRefusedWithAWarningNamingIt) {
  std::vector<SquadActor*> members = Targets(13);
  for (int i = 0; i < ZLWSquad::MaxMembers; i++) ASSERT_TRUE(squad.AddMember(members[size_t(i)])) << i;
  EXPECT_FALSE(squad.AddMember(members[12]));
  EXPECT_TRUE(log.Contains("WARNING : Actor 'T12'. Not room enough in squad."));
  EXPECT_EQ(squad.GetMemberCount(), 12);
}

TEST_F(SquadTest, ARemovedMemberLeavesItsPlaceToTheLast) {
  std::vector<SquadActor*> members = Targets(3);
  for (SquadActor* member : members) squad.AddMember(member);
  EXPECT_TRUE(squad.RemoveMember(members[0]));
  EXPECT_FALSE(squad.RemoveMember(members[0]));
  ASSERT_EQ(squad.GetMemberCount(), 2);
  EXPECT_EQ(squad.GetMember(0), members[2]);
  EXPECT_EQ(squad.GetMember(1), members[1]);
  EXPECT_EQ(squad.GetMember(2), nullptr);
  EXPECT_EQ(squad.GetMember(-1), nullptr);
}

TEST_F(SquadTest, AFullListIgnoresASeventeenthLiveTargetAndMakesRoomFromADeadOne) {
  std::vector<SquadActor*> targets = Targets(17);
  for (int i = 0; i < ZLWSquad::MaxTargets; i++) squad.AddTarget(targets[size_t(i)]);
  squad.AddTarget(targets[3]);  // listed already
  EXPECT_EQ(squad.GetTargetCount(), 16);
  EXPECT_FALSE(log.Contains("Ignoring target"));

  squad.AddTarget(targets[16]);
  EXPECT_TRUE(log.Contains("Warning: Ignoring target since list is full"));
  EXPECT_EQ(TargetRefs(), Refs({targets.begin(), targets.begin() + 16}));

  targets[5]->Die();
  squad.AddTarget(targets[16]);
  ASSERT_EQ(squad.GetTargetCount(), 16);
  std::vector<u32> refs = TargetRefs();
  EXPECT_EQ(std::count(refs.begin(), refs.end(), ZGEOM::RefOf(targets[5])), 0);
  EXPECT_EQ(std::count(refs.begin(), refs.end(), ZGEOM::RefOf(targets[16])), 1);
}

TEST_F(SquadTest, TwoAdjacentDeadTargetsBothGo) {
  std::vector<SquadActor*> targets = Targets(4);
  for (SquadActor* target : targets) squad.AddTarget(target);
  // The last moves into the first freed place and is dead too.
  targets[1]->Die();
  targets[3]->Die();
  targets[2]->Die();
  squad.RemoveDeadTargets();
  EXPECT_EQ(TargetRefs(), Refs({targets[0]}));
}

TEST_F(SquadTest, ADeletedTargetCountsAsDead) {
  std::vector<SquadActor*> targets = Targets(2);
  for (SquadActor* target : targets) squad.AddTarget(target);
  const u32 gone = ZGEOM::RefOf(targets[0]);
  Delete(targets[0]);
  EXPECT_TRUE(ZLWSquad::IsOut(gone));
  EXPECT_FALSE(ZLWSquad::IsOut(ZGEOM::RefOf(targets[1])));
  bool seen = true;
  EXPECT_EQ(squad.FindBestTarget(nullptr, &seen), targets[1]);
  EXPECT_FALSE(seen);
  EXPECT_EQ(TargetRefs(), Refs({targets[1]}));
}

TEST_F(SquadTest, ASeenTargetFarAwayWinsOverAnUnseenOneNearBy) {
  SquadActor* asker = Actor("Asker", {0, 0, 0});
  SquadActor* near = Actor("Near", {10, 0, 0});
  SquadActor* far = Actor("Far", {0, 0, 1000});
  squad.AddTarget(near);
  squad.AddTarget(far);
  bool seen = false;
  EXPECT_EQ(squad.FindBestTarget(asker, &seen), near);
  EXPECT_FALSE(seen);
  asker->seen.insert(far);
  EXPECT_EQ(squad.FindBestTarget(asker, &seen), far);
  EXPECT_TRUE(seen);
  asker->seen.insert(near);
  EXPECT_EQ(squad.FindBestTarget(asker, &seen), near) << "both seen: the nearer";
}

TEST_F(SquadTest, OfTwoUnseenTargetsAtEqualDistanceTheEarlierWins) {
  SquadActor* asker = Actor("Asker", {0, 0, 0});
  SquadActor* west = Actor("West", {-50, 0, 0});
  SquadActor* east = Actor("East", {50, 0, 0});
  squad.AddTarget(east);
  squad.AddTarget(west);
  EXPECT_EQ(squad.FindBestTarget(asker, nullptr), east);
}

TEST_F(SquadTest, AnEmptyListHasNoBestTarget) {
  bool seen = true;
  EXPECT_EQ(squad.FindBestTarget(Actor("Asker"), &seen), nullptr);
  EXPECT_FALSE(seen);
}

TEST_F(SquadTest, TheCentreIsTheMembersMeanRaisedBy200) {
  ZVec3 centre;
  squad.GetCentre(&centre);
  EXPECT_EQ(centre, (ZVec3{0, 200, 0}));
  squad.AddMember(Actor("A", {100, 0, 0}));
  squad.AddMember(Actor("B", {300, 50, -40}));
  squad.GetCentre(&centre);
  EXPECT_EQ(centre, (ZVec3{200, 225, -20}));
}

// Keeps every line it is handed; handles count from 1.
class LineRecorder : public ZLWSquadDebugLines {
 public:
  struct Line {
    ZVec3 from, to;
    u32 colour;
    bool removed = false;
  };
  LineRecorder() { ZLWSquad::SetDebugLines(this); }
  ~LineRecorder() override { ZLWSquad::SetDebugLines(nullptr); }
  u32 AddLine(const ZVec3& from, const ZVec3& to, u32 colour) override {
    lines.push_back({from, to, colour});
    return u32(lines.size());
  }
  void MoveLine(u32 handle, const ZVec3& from, const ZVec3& to, u32 colour) override {
    lines[handle - 1] = {from, to, colour};
    moves++;
  }
  void RemoveLine(u32 handle) override { lines[handle - 1].removed = true; }
  std::vector<Line> lines;
  int moves = 0;
};

TEST_F(SquadTest, DebugLinesJoinTheMembersAndTheCentreToEachTargetUntilSwitchedOff) {
  LineRecorder recorder;
  squad.AddMember(Actor("A", {0, 0, 0}));
  squad.AddMember(Actor("B", {200, 0, 0}));
  SquadActor* target = Actor("Target", {0, 0, 500});
  SquadActor* dead = Actor("Dead", {0, 0, -500});
  squad.AddTarget(target);
  squad.AddTarget(dead);
  dead->Die();
  squad.DebugDraw(1.0f);
  ASSERT_EQ(recorder.lines.size(), 2u) << "one member line, one target line";
  EXPECT_EQ(recorder.lines[0].from, (ZVec3{0, 100, 0}));
  EXPECT_EQ(recorder.lines[0].to, (ZVec3{200, 100, 0}));
  EXPECT_EQ(recorder.lines[0].colour, ZLWSquad::MemberLineColour);
  EXPECT_EQ(recorder.lines[1].from, (ZVec3{100, 200, 0}));
  EXPECT_EQ(recorder.lines[1].to, (ZVec3{0, 0, 500}));
  EXPECT_EQ(recorder.lines[1].colour, ZLWSquad::TargetLineColour);
  EXPECT_EQ(squad.GetTargetCount(), 1) << "the dead target went first";
  EXPECT_EQ(squad.GetMemberLine(1), 1u);
  EXPECT_EQ(squad.GetTargetLine(0), 2u);

  squad.DebugDraw(2.0f);
  EXPECT_EQ(recorder.lines.size(), 2u);
  EXPECT_EQ(recorder.moves, 2);

  squad.DebugDraw(0.0f);
  EXPECT_TRUE(recorder.lines[0].removed);
  EXPECT_TRUE(recorder.lines[1].removed);
  EXPECT_EQ(squad.GetMemberLine(1), 0u);
  EXPECT_EQ(squad.GetTargetLine(0), 0u);
}

}  // namespace
