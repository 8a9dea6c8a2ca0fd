// A bunker among game actors of the four multiplayer teams in a loaded scene: the characters' list
// "TrackLinkObjects" names them, the bunker's box is 200 units wide around the origin and the match
// controller on "GameController" keeps the bunker tables. Characters walk in and out by moving.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/mp_checkinsidehill.h"
#include "LWBackground/mp_gamecontroller.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"
#include "tests/lwbackground/damagetestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

constexpr u32 ListTypeId = 0x800001A;
constexpr float BunkerHalf = 100.0f;
const ZVec3 Away{5000.0f, 0.0f, 0.0f};

struct Character {
  const char* name;
  s32 team;
};

// Two of team 3, three of team 4, one each of teams 5 and 6, and one of the enemies' team 1.
constexpr Character Characters[] = {{"West1", 3}, {"West2", 3}, {"East1", 4},  {"East2", 4},
                                    {"East3", 4}, {"Third", 5}, {"Fourth", 6}, {"Enemy", 1}};

class BunkerCharactersTest : public DamageSceneTest {
 protected:
  BunkerCharactersTest() {
    CProfileStore::PutLong("Multiplayer", 1);
    CProfileStore::PutLong("MP_NumberOfPlayers", 2);
  }
  ~BunkerCharactersTest() override {
    for (const char* name : {"Multiplayer", "MP_NumberOfPlayers"}) GlobalCom.Remove(name, 0);
    SysInterface->MultiplayerMode = 0;
  }

  void SetUp() override {
    SceneWriter scene;
    const int list = scene.Add("TrackLinkObjects", ListTypeId);
    scene[scene.Add("GameController", TestTypeRecorder)].routines = {{"ZGEOM_MP_GameController", 0.0f}};
    const int bunker = scene.Add("Bunker", TestTypeRecorder);
    scene[bunker].routines = {{"ZGEOM_MP_CheckInsideHill", 0.0f}};
    scene[bunker].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteGeomRef(0);
      w.WriteFloat(0.0f);
      w.WriteGroup();
    });
    std::vector<int> actors;
    for (int i = 0; i < padding; ++i) {
      const std::string name = "Filler" + std::to_string(i);
      const int group = scene.Add(name + "Group", TestTypeGroup);
      scene[group].position = Away;
      actors.push_back(scene.Add(name, RecordingActor::TypeId, group));
      scene[actors.back()].properties = ActorBlock({.team = 1});
    }
    for (const Character& c : Characters) {
      const int group = scene.Add(std::string(c.name) + "Group", TestTypeGroup);
      scene[group].position = Away;
      actors.push_back(scene.Add(c.name, RecordingActor::TypeId, group));
      scene[actors.back()].properties = ActorBlock({.team = c.team});
    }
    std::vector<u32> refs;
    for (int index : actors) refs.push_back(scene.GeomRef(index));
    scene[list].properties = SceneWriter::Block([&refs](DBLKWriter& w) {
      WriteRefTab(w, refs);
      w.WriteGroup();
    });
    LoadScene(scene);
    hill = RoutineOf<MP_CheckInsideHill>("Bunker", "MP_CheckInsideHill");
    controller = RoutineOf<MP_GameController>("GameController", "MP_GameController");
    ASSERT_NE(hill, nullptr) << log.text();
    ASSERT_NE(controller, nullptr) << log.text();
    SetBox(Find("Bunker"), {0.0f, 0.0f, 0.0f}, {BunkerHalf, BunkerHalf, BunkerHalf});
    for (const Character& c : Characters) {
      ASSERT_NE(Actor(c.name), nullptr) << c.name << log.text();
      SetBox(Actor(c.name), {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    }
    TakeCalls();
  }

  RecordingActor* Actor(const char* name) {
    return dynamic_cast<RecordingActor*>(Find((std::string(name) + "Group\\" + name).c_str()));
  }
  // Puts the character at the point as the game places actors (its group follows).
  void Place(const char* name, const ZVec3& at) {
    ZMat3 mat;
    mat.SetIdentity();
    Actor(name)->SetTransform(mat, at);
  }
  // The character's box centre in the world.
  ZVec3 CentreOf(const char* name) {
    const ZBaseGeom* node = Actor(name)->GetNode();
    return node->LocalToWorldPoint(node->GetBoundCenter());
  }
  void Enter(std::initializer_list<const char*> names) {
    for (const char* name : names) Place(name, {0.0f, 0.0f, 0.0f});
  }
  // The bunker-control messages heard since the last call: "Bunker" and "GameController" lines.
  std::vector<std::string> ControlMessages() {
    std::vector<std::string> found;
    for (const std::string& call : TakeCalls())
      if (call.find("msg_mp_bunkercontrol") != std::string::npos)
        found.push_back(call.substr(0, call.find(':')));
    return found;
  }
  REFTAB* Table(s32 team) { return controller->GetTeamSpawnList(team); }

  MP_CheckInsideHill* hill = nullptr;
  MP_GameController* controller = nullptr;
  int padding = 0;  // enemies listed ahead of the named characters
};

using Lines = std::vector<std::string>;

TEST_F(BunkerCharactersTest, TheOwnerKeepsItOnATieAndAStrictlyLargerTeamTakesItWithOnePairOfMessages) {
  Enter({"West1"});
  Step(64);
  EXPECT_EQ(hill->GetOwner(), 0);
  EXPECT_EQ(ControlMessages(), (Lines{"Bunker", "GameController"}));
  EXPECT_TRUE(Table(3)->Contains(Ref(Find("Bunker"))));
  Enter({"East1"});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(1), 1);
  EXPECT_EQ(hill->GetOwner(), 0) << "a tie keeps the owner";
  EXPECT_EQ(ControlMessages(), Lines{});
  Enter({"East2"});
  Step(64);
  EXPECT_EQ(hill->GetOwner(), 1);
  EXPECT_EQ(ControlMessages(), (Lines{"Bunker", "GameController"}));
  EXPECT_FALSE(Table(3)->Contains(Ref(Find("Bunker"))));
  EXPECT_TRUE(Table(4)->Contains(Ref(Find("Bunker"))));
  Step(64);
  EXPECT_EQ(ControlMessages(), Lines{}) << "each owner is reported once";
  // Everybody leaves: the owner stays.
  for (const char* name : {"West1", "East1", "East2"}) Place(name, Away);
  Step(64);
  EXPECT_EQ(hill->GetOwner(), 1);
  EXPECT_EQ(ControlMessages(), Lines{});
}

TEST_F(BunkerCharactersTest, TeamsFourAndFiveEnteringTogetherGiveTeamFour) {
  Enter({"Third", "East1"});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(1), 1);
  EXPECT_EQ(hill->GetOccupants(2), 1);
  EXPECT_EQ(hill->GetOwner(), 1);
}

TEST_F(BunkerCharactersTest, DeadCharactersOutOfSquadActorsAndOtherTeamsDoNotCount) {
  Actor("East1")->SetAlive(0);
  Actor("East2")->SetSquadStatus(5, false, nullptr, 0.0f);
  Enter({"East1", "East2", "Enemy", "Fourth"});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(1), 0);
  EXPECT_EQ(hill->GetOccupants(3), 1);
  EXPECT_EQ(hill->GetOwner(), 3);
  Enter({"East3"});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(1), 1);
  EXPECT_EQ(hill->GetOwner(), 3) << "one living team-4 actor only ties";
}

TEST_F(BunkerCharactersTest, ACharacterDeletedWhileListedIsSkippedAndTheOthersInTheZoneCount) {
  Enter({"West1", "West2", "East1"});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), 2);
  Find("West2Group\\West2")->GetNode()->Delete();
  Place("East3", {BunkerHalf + 5.0f, 0.0f, 0.0f});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), 1);
  EXPECT_EQ(hill->GetOccupants(1), 2) << "within the margin";
  EXPECT_EQ(hill->GetOwner(), 1);
}

// The zone's frame and each character's group's frame are taken anew every frame: a bunker that moves
// and a character its group carries away count where they stand now.
TEST_F(BunkerCharactersTest, TheCountFollowsTheBunkerAndTheCharactersGroupsWhenTheyMove) {
  Enter({"West1", "West2"});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), 2);
  Find("Bunker")->GetNode()->SetPos({4.0f * BunkerHalf, 0.0f, 0.0f});
  Place("West1", {4.0f * BunkerHalf, 0.0f, 0.0f});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), 1) << "the bunker moved to West1 and away from West2";
  ZBaseGeom* group = Find("West1Group")->GetNode();
  group->SetPos(group->GetPos() + ZVec3{0.0f, 0.0f, 3.0f * BunkerHalf});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), 0) << "West1's group carried it out";
}

// A turned bunker counts the characters standing in its box where the turn puts it, whatever the
// turns of the groups that carry them.
TEST_F(BunkerCharactersTest, ATurnedBunkerCountsTheCharactersInItsTurnedBox) {
  // A quarter turn about the up axis (rows: z, y and x axis) for the bunker, an eighth for the
  // characters, whose boxes lie 150 units along their own x axis.
  const float h = std::sqrt(0.5f);
  const ZMat3 quarter{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}};
  const ZMat3 eighth{{{h, 0.0f, h}, {0.0f, 1.0f, 0.0f}, {h, 0.0f, -h}}};
  ZBaseGeom* bunker = Find("Bunker")->GetNode();
  bunker->SetMat(quarter);
  bunker->SetBox({2.0f * BunkerHalf, 0.0f, 0.0f}, {BunkerHalf, BunkerHalf, BunkerHalf});
  const ZVec3 origin = bunker->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
  const ZVec3 zone = bunker->LocalToWorldPoint(bunker->GetBoundCenter());
  const ZVec3 behind = bunker->LocalToWorldPoint({-2.0f * BunkerHalf, 0.0f, 0.0f});
  // West1 in the box, West2 as far behind the bunker, East1 where the box would lie unturned.
  const std::pair<const char*, ZVec3> places[] = {
      {"West1", zone}, {"West2", behind}, {"East1", origin + ZVec3{2.0f * BunkerHalf, 0.0f, 0.0f}}};
  for (const auto& [name, at] : places) {
    const ZVec3 offset{150.0f, 0.0f, 0.0f};
    SetBox(Actor(name), offset, {1.0f, 1.0f, 1.0f});
    Actor(name)->SetTransform(eighth, at - eighth.LocalToParent(offset));
    ASSERT_LT(Vec3Distance(CentreOf(name), at), 0.01f) << name;
  }
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), 1);
  EXPECT_EQ(hill->GetOccupants(1), 0);
}

// The named characters behind 70 others in the list: its records fill three of the table's blocks.
class BunkerCrowdTest : public BunkerCharactersTest {
 protected:
  BunkerCrowdTest() { padding = 70; }
};

TEST_F(BunkerCrowdTest, CharactersFarDownALongListAreCountedAsAtItsHead) {
  Enter({"West1", "West2", "East1", "Enemy"});
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), 2);
  EXPECT_EQ(hill->GetOccupants(1), 1);
  EXPECT_EQ(hill->GetOwner(), 0);
  Place("West1", Away);
  Place("West2", Away);
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), 0);
  EXPECT_EQ(hill->GetOwner(), 1);
}

struct MarginCase {
  const char* what;
  ZVec3 at;
  bool counts;
};

class BunkerMarginTest : public BunkerCharactersTest, public testing::WithParamInterface<MarginCase> {};

TEST_P(BunkerMarginTest, ACharacterCountsUpToTenUnitsOutsideAFace) {
  const MarginCase& c = GetParam();
  Place("West1", c.at);
  Step(64);
  EXPECT_EQ(hill->GetOccupants(0), c.counts ? 1 : 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Faces, BunkerMarginTest,
                         testing::Values(MarginCase{"9 outside +x", {BunkerHalf + 9.0f, 0.0f, 0.0f}, true},
                                         MarginCase{"11 outside +x", {BunkerHalf + 11.0f, 0.0f, 0.0f}, false},
                                         MarginCase{"9 outside -z", {0.0f, 0.0f, -BunkerHalf - 9.0f}, true},
                                         MarginCase{
                                             "11 outside -z", {0.0f, 0.0f, -BunkerHalf - 11.0f}, false}));

TEST_F(BunkerCharactersTest, AfterALoadedGameTheOwnerIsReportedAgainOnce) {
  Enter({"West1"});
  Step(64);
  ASSERT_EQ(ControlMessages(), (Lines{"Bunker", "GameController"}));
  SaveAndRestore(now);
  hill = RoutineOf<MP_CheckInsideHill>("Bunker", "MP_CheckInsideHill");
  ASSERT_NE(hill, nullptr);
  EXPECT_EQ(hill->GetOwner(), 0);
  TakeCalls();
  Step(64);
  EXPECT_EQ(ControlMessages(), (Lines{"Bunker", "GameController"}));
  Step(64);
  EXPECT_EQ(ControlMessages(), Lines{});
}

}  // namespace
