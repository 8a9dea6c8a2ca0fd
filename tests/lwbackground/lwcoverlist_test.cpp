// The cover list: spots made from marker boxes, arrows and splines, the searches for free cover and
// their rules, the per-frame watch of held spots with its messages, and the saved state.
#include "LWBackground/lwcoverlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "LWBackground/zlwgamedata.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/dedivugeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zscalar.h"
#include "tests/lwbackground/covertestsupport.h"

namespace {

// A debug geom that hands out handles for the boxes and lines it is asked for.
class CoverDebugGeom : public DEdivuGeom {
 public:
  using DEdivuGeom::DEdivuGeom;
  int DebugDraw3(uword, uword, uword) override { return ++last; }
  int DebugDraw5Create(uword, uword, uword, uword, uword) override { return ++last; }
  int DebugDraw6(uword, uword, uword, uword, uword, uword) override { return 1; }
  int last = 0;
};

}  // namespace

// Registered by name, so the drawing test can add it to a scene as "CoverDebugGeom".
ZGEOM_CLASSINFO(CoverDebugGeom, "DEdivuGeom", 0x2000E3, 0);

namespace {

constexpr ZVec3 North = {0.0f, 0.0f, 1.0f};
constexpr ZVec3 South = {0.0f, 0.0f, -1.0f};

// The cover list's record as bytes. Each call uses a new writer, so two results can be compared
// directly.
std::vector<u8> SavedState(LWCoverList* list) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  list->SaveState(&writer);
  return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
}

// Feeds the bytes to the list through a new reader and passes on whether the list accepted them,
// which the damaged-state tests need to see.
bool LoadState(LWCoverList* list, const std::vector<u8>& bytes) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  return list->LoadState(&reader);
}

// Counts matches from left to right and goes on one character after each, so overlapping ones
// count too: "aa" is found twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Edges ---------------------------------------------------------------------------------------------

struct EdgeCase {
  const char* name;  // the marker's name gives its kind
  float length;
  std::vector<float> distances;  // of the spots along the edge from its start
};

class EdgeTest : public CoverTest, public ::testing::WithParamInterface<EdgeCase> {};

// The box's first edge runs along x at its -z face. Nothing but the floor stands near, so every
// candidate point becomes a spot.
TEST_P(EdgeTest, AnEdgeGetsItsCandidatePoints) {
  const float half = GetParam().length * 0.5f;
  // The half sizes put the -z face at z = -150 and make its edge twice half long. With a length of
  // 200 the edge runs from x = -100 to 100.
  const u32 box = Ref(Box(GetParam().name, {0.0f, 0.0f, 0.0f}, {half, 30.0f, 150.0f}));
  Generate();
  std::vector<float> distances;
  for (const ZVec3& at : SpotPositions()) {
    // Only the spots on the first edge are kept. Adding half turns x into the distance from the
    // edge's start: at length 200, x = -37.5 becomes 62.5.
    if (std::fabs(at.z + 150.0f) < 1e-3f) distances.push_back(at.x + half);
    EXPECT_NEAR(at.y, 30.0f, 1e-3f);
  }
  std::sort(distances.begin(), distances.end());
  ASSERT_EQ(distances.size(), GetParam().distances.size());
  for (size_t i = 0; i < distances.size(); ++i) EXPECT_NEAR(distances[i], GetParam().distances[i], 1e-3f);
  // The marker is used up: once its spots are made, the box is gone from the scene.
  EXPECT_FALSE(Alive(box));
}

// Spots keep 75 apart. A low edge of 200 has them 37.5 to each side of its middle; a high one
// begins 37.5 from each end and, at 300, fills in between. A high edge of 100 has room for the
// first point only, since the other end's point at 62.5 is just 25 away. The short low and medium
// edges use their middle.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeTest,
    ::testing::Values(EdgeCase{"CoverBoxL_200", 200.0f, {62.5f, 137.5f}},
                      EdgeCase{"CoverBoxH_200", 200.0f, {37.5f, 162.5f}},
                      EdgeCase{"CoverBoxH_100", 100.0f, {37.5f}}, EdgeCase{"CoverBoxL_100", 100.0f, {50.0f}},
                      EdgeCase{"CoverBoxM_50", 50.0f, {25.0f}},
                      EdgeCase{"CoverBoxH_300", 300.0f, {37.5f, 112.5f, 187.5f, 262.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoverTest, AShortHighEdgeTriesItsOtherEndWhenTheFirstPointFails) {
  Wall({-49.0f, 0.0f, -149.0f}, {49.0f, 200.0f, 149.0f});
  // The standing point in front of the point 37.5 from the first edge's start is not walkable.
  pathfinder->blocked.push_back({{-20.0f, 0.0f, -180.0f}, {-5.0f, 100.0f, -170.0f}});
  Box("CoverBoxH", {0.0f, 0.0f, 0.0f}, {50.0f, 30.0f, 150.0f});
  Generate();
  std::vector<float> distances;
  for (const ZVec3& at : SpotPositions()) {
    if (std::fabs(at.z + 150.0f) < 1e-3f) distances.push_back(at.x + 50.0f);
  }
  ASSERT_EQ(distances.size(), 1u);
  EXPECT_NEAR(distances[0], 62.5f, 1e-3f);
}

class StandingPointTest : public CoverTest, public ::testing::WithParamInterface<bool> {};

// The standing point in front of the box's -z face lies on blocked ground; with walkable ground
// found near it, the point 15 from that ground is tested instead.
TEST_P(StandingPointTest, AStandingPointIsMovedOntoWalkableGroundNearIt) {
  // The box's front face is at z = 500 - 30 = 470 and the blocked ground ends at 450, so the
  // standing point in front of the face falls on it. The walkable ground at 470 lies 20 past that
  // end, so a point 15 from it is still free.
  pathfinder->blocked.push_back({{-1000.0f, -100.0f, -1000.0f}, {1000.0f, 100.0f, 450.0f}});
  if (GetParam()) pathfinder->nearest = ZVec3{0.0f, 0.0f, 470.0f};
  Box("CoverBoxM", {0.0f, 0.0f, 500.0f}, {30.0f, 30.0f, 30.0f});
  // Arrows stand where they are put.
  Arrow("CoverArrowM", {0.0f, 30.0f, 0.0f}, North);
  Generate();
  // The arrow at z = 0 also stands on blocked ground, yet it gives its spot in both cases: only
  // the points of boxes are tested and moved.
  int front = 0, arrows = 0;
  for (const ZVec3& at : SpotPositions()) {
    front += std::fabs(at.z - 470.0f) < 1e-3f;
    arrows += std::fabs(at.z) < 1e-3f;
  }
  EXPECT_EQ(front, GetParam() ? 1 : 0);
  EXPECT_EQ(arrows, 1);
}

INSTANTIATE_TEST_SUITE_P(NearestFound, StandingPointTest, ::testing::Bool());

struct TiltCase {
  float degrees;
  bool discarded;
};

class TiltTest : public CoverTest, public ::testing::WithParamInterface<TiltCase> {};

TEST_P(TiltTest, ABoxLeaningTooFarIsDiscarded) {
  const float angle = GetParam().degrees * MathPi / 180.0f;
  // A rotation about the x axis. The rows are the box's z, y and x axes, so the height of its up
  // axis is the cosine of the angle: 0.87 at 30 degrees, which is kept, and 0.64 at 50, which is
  // not.
  const ZMat3 lean = {{{0.0f, -std::sin(angle), std::cos(angle)},
                       {0.0f, std::cos(angle), std::sin(angle)},
                       {1.0f, 0.0f, 0.0f}}};
  const u32 box = Ref(Box("CoverBoxL_Leaning", {0.0f, 0.0f, 0.0f}, {100.0f, 30.0f, 100.0f}, &lean));
  Generate();
  const bool warned =
      log.text().find("WARNING: Cover CoverBoxL_Leaning is too tilted. Discarding.") != std::string::npos;
  EXPECT_EQ(warned, GetParam().discarded);
  EXPECT_EQ(list->GetSpotCount() == 0, GetParam().discarded);
  // The marker goes either way, whether it gave spots or was thrown out.
  EXPECT_FALSE(Alive(box));
}

INSTANTIATE_TEST_SUITE_P(Cases, TiltTest, ::testing::Values(TiltCase{30.0f, false}, TiltCase{50.0f, true}));

// Arrows, splines and what the generation leaves -------------------------------------------------

TEST_F(CoverTest, APointWithinRootFifteenOfASpotIsNotAdded) {
  // The limit is on the squared distance, 15. Marker b is 9 + 1 = 10 from a and is dropped; c is
  // 16 away and stays. The result is ordered by x, so c comes first although it was added last.
  Arrow("CoverArrowM_a", {0.0f, 30.0f, 0.0f}, North);
  Arrow("CoverArrowM_b", {3.0f, 30.0f, 1.0f}, North);   // 10 squared away
  Arrow("CoverArrowM_c", {-4.0f, 30.0f, 0.0f}, North);  // 16 squared away
  Generate();
  ASSERT_EQ(list->GetSpotCount(), 2);
  EXPECT_TRUE(Near(list->GetSpots()[0].position, {-4.0f, 30.0f, 0.0f}));
  EXPECT_TRUE(Near(list->GetSpots()[1].position, {0.0f, 30.0f, 0.0f}));
  EXPECT_NE(log.text().find("Cover-spots: 2. Total mem for spots: 144, each spot 72"), std::string::npos);
  // The list is found through the game data.
  EXPECT_EQ(ZLWGameData::Get()->coverList, list);
  EXPECT_EQ(ZLWGameData::Get()->coverListRef, Ref(level));
}

TEST_F(CoverTest, AnArrowGivesOneSpotOfItsKindFacingAlongIt) {
  // The name is written in lower case on purpose: the kind is found whatever the case of the
  // letters.
  Arrow("coverarrowh", {0.0f, 30.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  Generate();
  ASSERT_EQ(list->GetSpotCount(), 1);
  const CoverSpot& spot = list->GetSpots()[0];
  EXPECT_EQ(spot.GetKind(), CoverSpot::High);
  // Both sides open: not turned, the high cone.
  EXPECT_EQ(spot.flags, u32(CoverSpot::FlagHigh | CoverSpot::FlagOpenPositive | CoverSpot::FlagOpenNegative));
  // The direction is stretched by 1 / cos of the cone's angle. Its dot product with a unit vector
  // is therefore 1 exactly on the cone's edge and larger inside it.
  EXPECT_TRUE(Near(spot.direction, ZVec3{1.0f, 0.0f, 0.0f} * (1.0f / std::cos(CoverSpot::HighCone))));
}

TEST_F(CoverTest, ASplineGivesHighSpotsEverySeventyFiveUnits) {
  // The spline is 320 long, so spots fall at 0, 75, 150, 225 and 300; the next, at 375, would lie
  // past its end. All of them face sideways, along +z.
  const u32 spline = Ref(Spline("Yard_CoverSpline", {{0, 30, 0}, {160, 30, 0}, {320, 30, 0}}));
  Generate();
  const std::vector<ZVec3> spots = SpotPositions();
  ASSERT_EQ(spots.size(), 5u);
  for (size_t i = 0; i < spots.size(); ++i) {
    EXPECT_TRUE(Near(spots[i], {75.0f * float(i), 30.0f, 0.0f}, 0.05f)) << i;
    EXPECT_EQ(list->GetSpots()[i].GetKind(), CoverSpot::High);
    EXPECT_TRUE(Near(list->GetSpots()[i].baseDirection, {0.0f, 0.0f, 1.0f}));
  }
  EXPECT_FALSE(Alive(spline));
}

TEST_F(CoverTest, MarkersOfNoKnownKindStayAndAreNamed) {
  // An unknown kind letter is reported by name and the box stays in the scene, unlike a marker
  // that was turned into spots.
  const u32 odd = Ref(Box("CoverBoxQ", {0.0f, 0.0f, 0.0f}, {100.0f, 30.0f, 100.0f}));
  Generate();
  EXPECT_NE(log.text().find("Invalid covername: 'CoverBoxQ'"), std::string::npos);
  EXPECT_TRUE(Alive(odd));
  EXPECT_EQ(list->GetSpotCount(), 0);
}

TEST_F(CoverTest, WithoutAPathfinderNoSpotIsMade) {
  // Removed before the generation. Even an arrow, which needs no walkable standing point, must
  // then give nothing.
  pathfinder->GetNode()->Delete();
  Arrow("CoverArrowL", {0.0f, 30.0f, 0.0f}, North);
  Generate();
  EXPECT_NE(log.text().find("Warning: Cover-system cannot work without pathfinder"), std::string::npos);
  EXPECT_EQ(list->GetSpotCount(), 0);
}

class ManyMarkersTest : public CoverTest {
 protected:
  // Larger sizes for the base fixture, since this test puts MaxSpots + 1 markers into one scene.
  ManyMarkersTest() : CoverTest(2304, 1u << 23) {}
};

TEST_F(ManyMarkersTest, MarkersPastTheCapacityAreSkippedWithAWarning) {
  // The loop includes MaxSpots itself, so there is one marker too many. They stand 10 apart, 100
  // squared, so none is dropped for being too close to another.
  for (int i = 0; i <= LWCoverList::MaxSpots; ++i)
    Arrow(("CoverArrowM" + std::to_string(i)).c_str(), {10.0f * float(i), 30.0f, 0.0f}, North);
  Generate();
  EXPECT_EQ(list->GetSpotCount(), LWCoverList::MaxSpots);
  EXPECT_EQ(Occurrences(log.text(), "WARNING: Too many coverboxes. This is serious."), 1);
  // The last marker was the one left out, and the array holds exactly the spots.
  EXPECT_LT(list->GetSpots().back().position.x, 10.0f * float(LWCoverList::MaxSpots) - 1.0f);
  EXPECT_EQ(list->GetSpots().capacity(), list->GetSpots().size());
  // Spots stay in ascending x. LoadState relies on this order too: a record that breaks it is
  // refused.
  for (int i = 1; i < list->GetSpotCount(); ++i)
    EXPECT_LE(list->GetSpots()[size_t(i - 1)].position.x, list->GetSpots()[size_t(i)].position.x);
}

// Searches ------------------------------------------------------------------------------------------

struct PlayerDistanceCase {
  const char* name;
  bool enemy;
  float distance;
  bool found;
};

class PlayerDistanceTest : public CoverTest, public ::testing::WithParamInterface<PlayerDistanceCase> {};

// The requester stands where the player does and the only spot lies at the case's distance along
// x, so its index is 0 when it is offered. The cases put the limit between 74 and 76 for a friend
// and between 199 and 201 for an enemy.
TEST_P(PlayerDistanceTest, RequestersKeepTheirDistanceFromThePlayer) {
  ZGEOM* player = Add("Hero", "ZSTDOBJ");
  player->SetPos({0.0f, 30.0f, 0.0f});
  SetPlayer(player);
  Arrow("CoverArrowM", {GetParam().distance, 30.0f, 0.0f}, North);
  Generate();
  ZGEOM* requester = Character("Requester", {0.0f, 30.0f, 0.0f});
  SetTeam(requester, GetParam().enemy ? LWCoverList::EnemyTeam : 0);
  EXPECT_EQ(list->FindCoverNear(requester, {0.0f, 30.0f, 0.0f}, 500.0f) == 0, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerDistanceTest,
                         ::testing::Values(PlayerDistanceCase{"FriendlyNear", false, 74.0f, false},
                                           PlayerDistanceCase{"FriendlyFar", false, 76.0f, true},
                                           PlayerDistanceCase{"EnemyNear", true, 199.0f, false},
                                           PlayerDistanceCase{"EnemyFar", true, 201.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A search also reserves what it finds, so each call changes what the next one sees: the first
// asker gets spot 0, the second spot 1, and the third gets -1 because nothing is free.
TEST_F(CoverTest, AHeldSpotIsNeverReturned) {
  Arrow("CoverArrowM_near", {100.0f, 30.0f, 0.0f}, North);
  Arrow("CoverArrowM_far", {300.0f, 30.0f, 0.0f}, North);
  Generate();
  ZGEOM* first = Character("First", {});
  ZGEOM* second = Character("Second", {});
  ZGEOM* third = Character("Third", {});
  const int taken = list->FindCoverNear(first, {0.0f, 30.0f, 0.0f}, 500.0f);
  ASSERT_EQ(taken, 0);
  EXPECT_EQ(list->GetSpots()[0].holder, Ref(first));
  EXPECT_EQ(list->FindCoverNear(second, {0.0f, 30.0f, 0.0f}, 500.0f), 1);
  EXPECT_EQ(list->FindCoverNear(third, {0.0f, 30.0f, 0.0f}, 500.0f), -1);
  // Even once its hold ran out, until the watch frees it.
  ClockAtSeconds(20.0);
  EXPECT_EQ(list->FindCoverNear(third, {0.0f, 30.0f, 0.0f}, 500.0f), -1);
}

class ThreatTest : public CoverTest {
 protected:
  // Three spots face the threat at z = 1000 and one, at z = 300, faces away. All share x = 0, so
  // the order by x does not settle their indices, and the tests look spots up by position instead.
  ThreatTest() {
    for (float z : {200.0f, 400.0f, 600.0f}) Arrow("CoverArrowM", {0.0f, 30.0f, z}, North);
    Arrow("CoverArrowM_back", {0.0f, 30.0f, 300.0f}, South);
    Generate();
    requester = Character("Requester", {0.0f, 30.0f, 0.0f});
    threat = Add("Threat", "ZSTDOBJ");
    threat->SetPos({0.0f, 30.0f, 1000.0f});
  }
  ZGEOM* requester = nullptr;
  ZGEOM* threat = nullptr;
};

TEST_F(ThreatTest, TheSpotFacingTheThreatNearestThePreferredDistanceIsReserved) {
  // With a preferred distance of 450, the spot at 400 is off by 50, the one at 600 by 150 and the
  // one at 200 by 250. The winner is held for 15 seconds with the threat kept as its data.
  const int found = list->FindCoverThreat(requester, threat, 0.0f, 800.0f, 100.0f, 450.0f, true);
  ASSERT_GE(found, 0);
  const CoverSpot& spot = list->GetSpots()[size_t(found)];
  EXPECT_TRUE(Near(spot.position, {0.0f, 30.0f, 400.0f}));
  EXPECT_EQ(spot.holder, Ref(requester));
  EXPECT_EQ(spot.data, Ref(threat));
  EXPECT_TRUE(spot.IsStrict());
  EXPECT_NEAR(spot.until, 15.0f, 1e-3f);
  EXPECT_NEAR(list->GetLastAlong(), 400.0f, 1e-3f);
  EXPECT_NEAR(list->GetLastDirectionLength(), 1000.0f, 1e-3f);
}

TEST_F(ThreatTest, NoSpotNearTheThreatOrFacingAwayIsOffered) {
  // The spot at 600 is 400 from the threat; the one at 300 faces away from it.
  const int found = list->FindCoverThreat(requester, threat, 250.0f, 800.0f, 100.0f, 650.0f, true);
  ASSERT_GE(found, 0);
  EXPECT_TRUE(Near(list->GetSpots()[size_t(found)].position, {0.0f, 30.0f, 400.0f}));
}

TEST_F(ThreatTest, QueriesWithoutTheirGeomsAreRefused) {
  // A missing geom gives -1, the same answer as no cover found, so only the log tells the two
  // apart.
  EXPECT_EQ(list->FindCoverThreat(requester, nullptr, 0.0f, 800.0f, 100.0f, 450.0f, true), -1);
  EXPECT_NE(log.text().find("ERROR: FindCoverThreat was called with no rThreat or no rRequester."),
            std::string::npos);
  EXPECT_EQ(list->FindCoverNearLeader(requester, threat, nullptr), -1);
  EXPECT_NE(log.text().find("ERROR: FindCoverNearLeader called with null Threat or Leader"),
            std::string::npos);
}

TEST_F(ThreatTest, TheLeadersCoverLiesOnTheWayToTheThreat) {
  ZGEOM* leader = Character("Leader", {0.0f, 30.0f, 0.0f});
  const int found = list->FindCoverNearLeader(requester, threat, leader);
  ASSERT_GE(found, 0);
  // Nearest the leader among those facing the threat and far enough from it.
  EXPECT_TRUE(Near(list->GetSpots()[size_t(found)].position, {0.0f, 30.0f, 200.0f}));
}

TEST_F(ThreatTest, ReserveSpotTakesOnlyASpotFacingTheThreat) {
  ZGEOM* other = Character("Other", {});
  int back = 0;  // the spot at z 300 faces away
  while (back < list->GetSpotCount() && !Near(list->GetSpots()[size_t(back)].position, {0.0f, 30.0f, 300.0f}))
    ++back;
  ASSERT_LT(back, list->GetSpotCount());
  // Only one spot faces away, so any other index will do: the first one, or the second if the
  // first is the one facing away.
  const int ahead = back == 0 ? 1 : 0;
  // A refused take must leave the spot free, and an index past the end is refused in the same way.
  EXPECT_FALSE(list->ReserveSpot(requester, threat, back, true));
  EXPECT_FALSE(list->GetSpots()[size_t(back)].IsHeld());
  EXPECT_FALSE(list->ReserveSpot(requester, threat, 99, true));
  EXPECT_TRUE(list->ReserveSpot(requester, threat, ahead, true));
  EXPECT_EQ(list->GetSpots()[size_t(ahead)].holder, Ref(requester));
  EXPECT_FALSE(list->ReserveSpot(other, threat, ahead, true));
  // The threat walks round behind: the holder's take lets it go.
  threat->SetPos({0.0f, 30.0f, -1000.0f});
  EXPECT_FALSE(list->ReserveSpot(requester, threat, ahead, true));
  EXPECT_FALSE(list->GetSpots()[size_t(ahead)].IsHeld());
}

TEST_F(CoverTest, ASpotWhoseParentIsOffOrGoneIsNotOffered) {
  ZGROUP* truck = AddGroup("Truck");
  // The words after the kind in the box's name tie its spots to the group it stands in. Each
  // search then looks at the state of that group.
  Box("CoverBoxM_depend_on_parent", {0.0f, 0.0f, 300.0f}, {20.0f, 30.0f, 20.0f}, nullptr, truck);
  Generate();
  ASSERT_GT(list->GetSpotCount(), 0);
  EXPECT_EQ(list->GetSpots()[0].parent, Ref(truck));
  ZGEOM* requester = Character("Requester", {});
  truck->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  EXPECT_EQ(list->FindCoverNear(requester, {0.0f, 30.0f, 300.0f}, 200.0f), -1);
  truck->GetNode()->ModifyFlags(0, ZBaseGeom::Inactive);
  const int found = list->FindCoverNear(requester, {0.0f, 30.0f, 300.0f}, 200.0f);
  ASSERT_GE(found, 0);
  // The search before this reserved the spot. It is freed so that the last refusal can only come
  // from the deleted parent and not from the hold.
  list->GetSpot(found)->Free();
  truck->GetNode()->Delete();
  EXPECT_EQ(list->FindCoverNear(requester, {0.0f, 30.0f, 300.0f}, 200.0f), -1);
}

// The watch -----------------------------------------------------------------------------------------

TEST_F(ThreatTest, AHolderIsToldOnceTheThreatLeavesTheCone) {
  const int found = list->FindCoverThreat(requester, threat, 0.0f, 800.0f, 100.0f, 450.0f, true);
  ASSERT_GE(found, 0);
  Frame();
  EXPECT_TRUE(CoverHolder::heard.empty());
  // Seen from the spot at (0, 30, 400), the threat now lies straight along +x, 90 degrees off the
  // way the spot faces.
  threat->SetPos({2000.0f, 30.0f, 400.0f});  // square to the spot's side
  Frame();
  EXPECT_EQ(CoverHolder::heard, std::vector<std::string>{"Requester:CoverNoGood"});
  EXPECT_FALSE(list->GetSpots()[size_t(found)].IsHeld());
  // Telling the holder also releases the spot, so a further frame finds nothing held and sends no
  // second message.
  Frame();
  EXPECT_EQ(CoverHolder::heard.size(), 1u);
}

// The parameter says whether the holder answers the offer by taking the cover again.
class RenewTest : public ThreatTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RenewTest, AnExpiredSpotIsOfferedBackAndFreedUnlessTaken) {
  CoverHolder::answers = GetParam();
  const int found = list->FindCoverThreat(requester, threat, 0.0f, 800.0f, 100.0f, 450.0f, true);
  ASSERT_GE(found, 0);
  // The hold ends at 15 seconds. One millisecond before that the watch stays silent; one
  // millisecond after, it offers the spot back by its index.
  ClockAtSeconds(14.999);
  Frame();
  EXPECT_TRUE(CoverHolder::heard.empty());
  ClockAtSeconds(15.001);
  Frame();
  EXPECT_EQ(CoverHolder::heard, std::vector<std::string>{"Requester:RenewCover:" + std::to_string(found)});
  const CoverSpot& spot = list->GetSpots()[size_t(found)];
  EXPECT_EQ(spot.IsHeld(), GetParam());
  if (GetParam()) {
    // The new hold counts from the frame of the offer, 15.001 + 3. The threat and the strict flag
    // carry over from the first hold.
    EXPECT_NEAR(spot.until, 18.001f, 2e-3f);  // three seconds more
    EXPECT_EQ(spot.data, Ref(threat));
    EXPECT_TRUE(spot.IsStrict());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, RenewTest, ::testing::Bool());

TEST_F(ThreatTest, TakingCoverThatDoesNotExistWarns) {
  // The request names spot 99 while the scene has four spots. It is logged and nothing is taken.
  ZScriptEventSender("Msg_TakeCover", {ZGEOM::RefOf(requester), s32(99)}, ZScriptEventSender::Name::Own)
      .SendTo(level, requester);
  EXPECT_NE(log.text().find("WARNING: Tried to take non-exsistent cover"), std::string::npos);
  // A plain number under the name is no request.
  level->ReceiveMessage(EngineMessageId("Msg_TakeCover"), 0, nullptr);
  EXPECT_EQ(Occurrences(log.text(), "Tried to take"), 1);
}

class WatchSliceTest : public CoverTest {
 protected:
  WatchSliceTest() : CoverTest(512, 1u << 22) {}
};

TEST_F(WatchSliceTest, TheWatchVisitsAtMostItsSliceOfSpotsAFrame) {
  for (int i = 0; i < 300; ++i)
    Arrow(("CoverArrowM" + std::to_string(i)).c_str(), {10.0f * float(i), 30.0f, 0.0f}, North);
  Generate();
  ZGEOM* holder = Character("Holder", {});
  // Each spot is held for one second only, so at 20 seconds all 300 have run out and each visit
  // sends exactly one message. The message count is then the number of spots visited.
  for (int i = 0; i < list->GetSpotCount(); ++i) list->GetSpot(i)->Reserve(Ref(holder), 1.0f, 0, false);
  ClockAtSeconds(20.0);
  Frame();
  EXPECT_EQ(CoverHolder::heard.size(), size_t(LWCoverList::WatchPerFrame));
  Frame();
  // The second frame goes on where the first one stopped and reaches the last spot, index 299.
  // Starting again at 0 would leave the tail of the list unwatched.
  EXPECT_EQ(CoverHolder::heard.size(), 300u);
  EXPECT_EQ(CoverHolder::heard.back(), "Holder:RenewCover:299");
}

TEST_F(CoverTest, ShowCoversDrawsTheSpotsUntilItIsSetToZero) {
  auto console = std::make_unique<ZConsole>();
  // The console is installed before the cover list is generated, so "Show_Covers" can be used
  // afterwards.
  system->SetConsole(console.get());
  database->SetDebugGeomRef(Ref(Add("DebugGeomIntern", "CoverDebugGeom")));
  Arrow("CoverArrowM_a", {0.0f, 30.0f, 0.0f}, North);
  Arrow("CoverArrowL_b", {200.0f, 30.0f, 0.0f}, North);
  Generate();
  ZGEOM* holder = Character("Holder", {0.0f, 30.0f, -100.0f});
  // Spot 0 is held for 5 seconds and the clock does not move, so it still counts as held when it
  // is drawn. Spot 1 stays free for comparison.
  list->GetSpot(0)->Reserve(Ref(holder), 5.0f, 0, false);
  Frame();
  EXPECT_EQ(list->GetSpots()[0].debugBox, 0) << "nothing is drawn until asked";
  system->ExecuteConsoleLine("Show_Covers 1");
  Frame();
  for (const CoverSpot& spot : list->GetSpots()) EXPECT_NE(spot.debugBox, 0);
  EXPECT_EQ(list->GetSpots()[0].debugColour, 0xFF0000u);  // held
  EXPECT_NE(list->GetSpots()[0].debugHolderLine, 0);
  EXPECT_EQ(list->GetSpots()[1].debugColour, 0x00FF00u);  // free
  EXPECT_EQ(list->GetSpots()[1].debugHolderLine, 0);
  system->ExecuteConsoleLine("Show_Covers 0");
  Frame();
  for (const CoverSpot& spot : list->GetSpots()) EXPECT_EQ(spot.debugBox, 0);
  // One more frame with nothing left to draw or remove, so the cleared handles go through the
  // watch once.
  Frame();
  // Detached before the local console is destroyed at the end of the test.
  system->SetConsole(nullptr);
}

// Saving --------------------------------------------------------------------------------------------

TEST_F(ThreatTest, SaveLoadSaveGivesTheSameBytes) {
  SetPlayer(requester);
  list->FindCoverThreat(requester, threat, 0.0f, 800.0f, 100.0f, 450.0f, true);
  const std::vector<u8> saved = SavedState(list);
  // A count of 4 bytes, 44 for each spot and 4 at the end. With this scene's four spots that is 4
  // + 176 + 4 = 184.
  EXPECT_EQ(saved.size(), 4u + 44u * size_t(list->GetSpotCount()) + 4u);
  ZGEOM* other = Add("Level2", "ZSTDOBJ");
  auto* copy = static_cast<LWCoverList*>(other->CreateEvent("ZGEOM_LWCoverList", -1));
  ASSERT_TRUE(LoadState(copy, saved));
  EXPECT_EQ(copy->GetSpotCount(), list->GetSpotCount());
  // Loading makes the copy the list the game data points to, in place of the one that was saved.
  EXPECT_EQ(ZLWGameData::Get()->coverList, copy);
  EXPECT_EQ(ZLWGameData::Get()->coverListRef, Ref(other));
  EXPECT_EQ(SavedState(copy), saved);
}

struct DamageCase {
  const char* name;
  // Takes the good bytes and returns a damaged copy. A plain function pointer is enough, since the
  // lambdas below capture nothing.
  std::vector<u8> (*make)(const std::vector<u8>& good);
};

class DamagedStateTest : public ThreatTest, public ::testing::WithParamInterface<DamageCase> {};

// Overwrites four bytes with the word, lowest byte first: 9 becomes 09 00 00 00. The position plus
// four must lie within the buffer, as nothing here checks it.
void PutWord(std::vector<u8>& bytes, size_t at, u32 word) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = u8(word >> (8 * i));
}

TEST_P(DamagedStateTest, ADamagedStateFailsAndChangesNothing) {
  const std::vector<u8> good = SavedState(list);
  ZGEOM* other = Add("Level2", "ZSTDOBJ");
  auto* copy = static_cast<LWCoverList*>(other->CreateEvent("ZGEOM_LWCoverList", -1));
  // The copy first takes the good state, so that after the refused load there is something known
  // to compare it with. A load that changed spots before it noticed the damage would show up here.
  ASSERT_TRUE(LoadState(copy, good));
  EXPECT_FALSE(LoadState(copy, GetParam().make(good)));
  EXPECT_EQ(SavedState(copy), good);
  EXPECT_NE(log.text().find("ERROR: Cover list"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStateTest,
    ::testing::Values(DamageCase{"TooManySpots",
                                 [](const std::vector<u8>& good) {
                                   std::vector<u8> bytes = good;
                                   PutWord(bytes, 0, LWCoverList::MaxSpots + 1);
                                   // The buffer grows to the full length for that many spots, so
                                   // only the limit on the count can refuse it and not the end of
                                   // the data.
                                   bytes.resize(4 + 44 * (LWCoverList::MaxSpots + 1) + 4);
                                   return bytes;
                                 }},
                      DamageCase{"NegativeCount",
                                 [](const std::vector<u8>& good) {
                                   std::vector<u8> bytes = good;
                                   // Read as a signed count, this is -1.
                                   PutWord(bytes, 0, 0xFFFFFFFF);
                                   return bytes;
                                 }},
                      DamageCase{"PastTheEnd",
                                 [](const std::vector<u8>& good) {
                                   std::vector<u8> bytes = good;
                                   // Nine spots need 4 + 9 x 44 + 4 = 404 bytes, while the good
                                   // record has 184.
                                   PutWord(bytes, 0, 9);
                                   return bytes;
                                 }},
                      DamageCase{"OutOfOrder",
                                 [](const std::vector<u8>& good) {
                                   std::vector<u8> bytes = good;
                                   // The other spots have x = 0, so a first spot at 10000 breaks
                                   // the ascending order although each value on its own is a
                                   // proper number.
                                   PutWord(bytes, 4 + 16, 0x461C4000);  // the first spot's x becomes 10000
                                   return bytes;
                                 }},
                      DamageCase{"NotANumber",
                                 [](const std::vector<u8>& good) {
                                   std::vector<u8> bytes = good;
                                   // A quiet NaN. It goes into y, which has no part in the order
                                   // by x, so the order alone would not give it away.
                                   PutWord(bytes, 4 + 20, 0x7FC00000);  // the first spot's y
                                   return bytes;
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
