// The character tracker on the list "TrackLinkObjects" of a scene with a hero and its camera: the
// range queries and their filters, the x order after moves, the sleep and wake-up rules of the
// view, and the saved state.
#include "LWBackground/entitytracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

// Drives a character tracker by hand on the tracked list of a small scene. A test adds its
// characters with Character(), calls Tracker() to take in the members the list has at that moment,
// and then steps time with Frame(). After a SetPos() the tests call Refresh() for the moved
// character, so that its record and the x order take up the new position. The "Multiplayer" value
// and the "sleep" option outlive a single fixture, so the constructor and the destructor reset
// them and no test inherits the setting of another.
class TrackerTest : public LevelControllerTest {
 protected:
  TrackerTest() {
    CProfileStore::PutLong("Multiplayer", 0);
    list = dynamic_cast<ZLIST*>(root->CreateChild(ZIKLNKOBJ::TrackListName, "ZLIST", false, true));
    camera = MakeAt("MainCamera", "ZGEOM", {}, root);
    Publish(camera);
  }
  ~TrackerTest() override {
    GlobalCom.Remove("Multiplayer", 0);
    if (SysInterface) SysInterface->RemoveOption("sleep");
  }

  // A recording actor of the team at the position, a member of the tracked list.
  RecordingActor* Character(const char* name, const ZVec3& position, s32 team = 1) {
    // The team is set before the actor joins the list, so a tracker built afterwards finds it
    // complete. The team record the actor already has is deleted by hand before the new one
    // replaces it.
    auto* actor = MakeAt<RecordingActor>(name, "RecordingActor", position, root);
    if (!actor) return nullptr;
    delete actor->GetTeamMember();
    actor->SetTeamMember(new TeamMember(actor, team));
    list->AddGeom(actor);
    return actor;
  }
  // The single-player hero, published with its camera looking along +x from the origin.
  ZLWHERO* Hero() { return SinglePlayerHero(); }
  // Row 0 of the matrix is the direction the camera looks in; the other two rows stay those of the
  // identity. The camera remains at the origin, so a character's position is also its offset from
  // the view.
  void Look(const ZVec3& direction) {
    ZMat3 mat;
    mat.SetIdentity();
    mat.r[0] = direction;
    camera->SetMatPos(mat, {0.0f, 0.0f, 0.0f});
  }
  // The list's tracker, built from the list's members now.
  EntityTracker* Tracker() {
    // A tracker the list already carries is used again, and OnInit() runs in either case.
    // Characters therefore have to be added before this call to be counted.
    auto* tracker = dynamic_cast<EntityTracker*>(list->FindEvent("EntityTracker"));
    if (!tracker) tracker = dynamic_cast<EntityTracker*>(list->CreateEvent("ZLIST_EntityTracker", 0));
    if (tracker) tracker->OnInit();
    return tracker;
  }
  // The engine time is set before the update because the sleep delay is measured against it. The
  // ticks add up over the calls: after Frame(tracker, 10) and Frame(tracker, 1) the time is
  // 100011.
  void Frame(EntityTracker* tracker, ZTime ticks) {
    now += ticks;
    system->SetEngineTime(now);
    tracker->OnFrameUpdate();
  }
  // Walks a query to its end through the cursor, which starts at -1 and has to be back at -1 once
  // no character is left. The names are sorted, so the expected lists do not depend on the order
  // in which the tracker reports them.
  static std::vector<std::string> Found(EntityTracker* tracker, const ZVec3& point, float radius,
                                        u32 mask = EntityTracker::AllTeams) {
    std::vector<std::string> names;
    int it = -1;
    while (ZLNKOBJ* found = tracker->FindNear(point, radius, &it, mask)) names.push_back(found->GetName());
    EXPECT_EQ(it, -1);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Checks two things that must hold together: the x positions never fall along the order, and
  // each record's orderIndex leads back to its own place in it. With x positions 300 and 100 in
  // records 0 and 1, the order is 1, 0 and the orderIndex values are 1 and 0. Equal x positions
  // may stand in either order.
  static bool OrderIsSorted(const EntityTracker* tracker) {
    const std::vector<u16>& order = tracker->GetOrder();
    for (size_t i = 0; i < order.size(); i++) {
      if (tracker->GetRecord(order[i]).orderIndex != i) return false;
      if (i > 0 && tracker->GetRecord(order[i - 1]).position.x > tracker->GetRecord(order[i]).position.x)
        return false;
    }
    return true;
  }

  ZLIST* list = nullptr;
  ZGEOM* camera = nullptr;
  ZTime now = 100000;
};

using Names = std::vector<std::string>;

// Queries -------------------------------------------------------------------------------------------

TEST_F(TrackerTest, ARadius170QueryReturnsCharactersUpTo670AwayAndEndsAtMinusOne) {
  // The query allows a margin of 500 on top of the radius, 170 + 500 = 670, so 669 is found and
  // 671 is not. "B" shows that z counts as well as x, and "D" lies about 566 away on the diagonal.
  Character("A", {669.0f, 0.0f, 0.0f});
  Character("B", {0.0f, 0.0f, -669.0f});
  Character("C", {671.0f, 0.0f, 0.0f});
  Character("D", {-400.0f, 0.0f, 400.0f});
  Character("E", {-900.0f, 0.0f, 0.0f});
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(tracker->GetCount(), 5);
  EXPECT_EQ(Found(tracker, {0.0f, 0.0f, 0.0f}, 170.0f), (Names{"A", "B", "D"}));
  // These two points lie beyond either end of the x order, where the search has no neighbour on
  // one side.
  EXPECT_TRUE(Found(tracker, {5000.0f, 0.0f, 0.0f}, 170.0f).empty());
  EXPECT_TRUE(Found(tracker, {-5000.0f, 0.0f, 0.0f}, 170.0f).empty());
}

// All four characters stand within 40 units of the query point, so distance leaves none of them
// out and only the filters decide.
TEST_F(TrackerTest, QueriesFilterByTeamMaskAndInactiveNodes) {
  Character("Enemy", {10.0f, 0.0f, 0.0f}, 1);
  Character("Friend", {20.0f, 0.0f, 0.0f}, 0);
  RecordingActor* off = Character("Off", {30.0f, 0.0f, 0.0f}, 1);
  off->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  RecordingActor* loner = Character("Loner", {40.0f, 0.0f, 0.0f}, 1);
  EntityTracker* tracker = Tracker();
  // Out of every team: no query finds it (and none reads a missing team record).
  delete loner->GetTeamMember();
  // The pointer is cleared after the delete, so the queries meet an actor without a team record
  // and not one that points to freed memory. This happens after the tracker was built, so its
  // record already exists.
  loner->SetTeamMember(nullptr);
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(Found(tracker, {}, 100.0f, TeamMember::TeamBit(1)), (Names{"Enemy"}));
  EXPECT_EQ(Found(tracker, {}, 100.0f, TeamMember::TeamBit(0) | TeamMember::TeamBit(1)),
            (Names{"Enemy", "Friend"}));
  // NextTracked() takes no point and no mask, yet it leaves out the inactive and the teamless
  // character too. The names are not sorted here, so their order is checked as well.
  std::vector<std::string> stored;
  int it = -1;
  while (ZLNKOBJ* c = tracker->NextTracked(&it)) stored.push_back(c->GetName());
  EXPECT_EQ(stored, (Names{"Enemy", "Friend"}));
  EXPECT_EQ(it, -1);
}

TEST_F(TrackerTest, ACharacterSwitchedOutOfTrackingIsSkippedUntilSwitchedBack) {
  Character("Seen", {10.0f, 0.0f, 0.0f});
  RecordingActor* hidden = Character("Hidden", {20.0f, 0.0f, 0.0f});
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  // No refresh or frame follows the switch, so the queries have to heed it at once, in both
  // directions.
  hidden->SetTracked(false);
  EXPECT_EQ(Found(tracker, {}, 100.0f), (Names{"Seen"}));
  int it = -1;
  std::vector<std::string> stored;
  while (ZLNKOBJ* c = tracker->NextTracked(&it)) stored.push_back(c->GetName());
  EXPECT_EQ(stored, (Names{"Seen"}));
  hidden->SetTracked(true);
  EXPECT_EQ(Found(tracker, {}, 100.0f), (Names{"Hidden", "Seen"}));
}

// One character at x = 0 with the given height and z, and whether a flat query from the origin
// with radius 100 and height limit 200 finds it.
struct FlatCase {
  float y;
  float z;
  bool exact;
  bool found;
};
class TrackerFlatTest : public TrackerTest, public testing::WithParamInterface<FlatCase> {};

TEST_P(TrackerFlatTest, FindNearFlatUsesTheHorizontalDistanceTheHeightLimitAndTheExactFlag) {
  const FlatCase c = GetParam();
  Character("C", {0.0f, c.y, c.z});
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  int it = -1;
  EXPECT_EQ(tracker->FindNearFlat({}, 100.0f, 200.0f, &it, c.exact) != nullptr, c.found);
}

// The first case separates flat from spatial distance: at height 150 and z 90 the character is
// about 175 away in space but only 90 on the ground, within the radius of 100. Without the exact
// flag the reach is 100 + 500 = 600, so 150 is found and 601 is not. The height limit itself is
// already outside.
INSTANTIATE_TEST_SUITE_P(Cases, TrackerFlatTest,
                         testing::Values(FlatCase{150.0f, 90.0f, true, true},     // height left out
                                         FlatCase{200.0f, 90.0f, false, false},   // at the height limit
                                         FlatCase{-199.0f, 90.0f, true, true},    // below, within
                                         FlatCase{0.0f, 150.0f, true, false},     // exact: no margin
                                         FlatCase{0.0f, 150.0f, false, true},     // margin
                                         FlatCase{0.0f, 601.0f, false, false}));  // past the margin

TEST_F(TrackerTest, AMovedCharacterRestoresTheXOrderAndAGoneOneIsSkippedThenDropped) {
  RecordingActor* a = Character("A", {0.0f, 0.0f, 0.0f});
  Character("B", {1000.0f, 0.0f, 0.0f});
  RecordingActor* c = Character("C", {2000.0f, 0.0f, 0.0f});
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  a->SetPos({3000.0f, 0.0f, 0.0f});
  // The move takes "A" from the first place in the x order to the last, past both others, so the
  // order becomes B, C, A.
  tracker->Refresh(a);
  EXPECT_TRUE(OrderIsSorted(tracker));
  EXPECT_EQ(tracker->GetRecord(tracker->GetOrder().back()).character, ZGEOM::RefOf(a));
  // A radius of 0 still reaches 500 units through the margin; the characters stand at least 1000
  // apart, so each query can meet only one of them.
  EXPECT_EQ(Found(tracker, {3000.0f, 0.0f, 0.0f}, 0.0f), (Names{"A"}));
  Delete(c);
  // The record of "C" is still stored at this point, but its reference no longer resolves, so the
  // query has to pass over it.
  EXPECT_TRUE(Found(tracker, {2000.0f, 0.0f, 0.0f}, 0.0f).empty());
  // The bound is read anew on each pass and falls from 4 to 3 when the record of "C" is dropped.
  // The extra step means that RefreshAt() may also be given an index past the last record.
  for (int i = 0; i < tracker->GetCount() + 1; i++) tracker->RefreshAt(i);
  EXPECT_EQ(tracker->GetCount(), 2);
  EXPECT_TRUE(OrderIsSorted(tracker));
}

// Sleeping -----------------------------------------------------------------------------------------

TEST_F(TrackerTest, AVisibleCharacterSleepsFrom15000AwayAfterFourSeconds) {
  ASSERT_NE(Hero(), nullptr);
  // The camera looks along z, which puts both characters at a right angle to the view. Only the
  // draw entry flag set below lets them stay awake this far out; without it the limit to the side
  // is far smaller.
  Look({0.0f, 0.0f, 1.0f});
  RecordingActor* kept = Character("Kept", {14999.0f, 0.0f, 0.0f});
  RecordingActor* slept = Character("Slept", {15000.0f, 0.0f, 0.0f});
  for (RecordingActor* actor : {kept, slept}) actor->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  kept->SetGameFlag(true);
  slept->SetGameFlag(true);
  Frame(tracker, 10);  // both were last near 5 s before the tracker started
  EXPECT_EQ(slept->received.Named("msg_Hibernate").size(), 1u);
  EXPECT_FALSE(slept->IsGameFlagSet());
  EXPECT_TRUE(kept->received.Named("msg_Hibernate").empty());
  EXPECT_TRUE(kept->IsGameFlagSet());
  kept->SetPos({20000.0f, 0.0f, 0.0f});
  tracker->Refresh(kept);
  // "Kept" was last near in the frame before, so exactly SleepDelay has passed now and it must
  // still be awake. The one tick added next exceeds the delay and puts it to sleep.
  Frame(tracker, EntityTracker::SleepDelay);
  EXPECT_TRUE(kept->received.Named("msg_Hibernate").empty());
  Frame(tracker, 1);
  EXPECT_EQ(kept->received.Named("msg_Hibernate").size(), 1u);
}

// All three start behind the camera and out of reach, so each could sleep in the first frame. The
// count rises by only one a frame, and waking follows the same limit: two come near, and two
// frames are needed to wake them.
TEST_F(TrackerTest, OneCharacterChangesStateAFrameAndComesBackWhenNear) {
  ASSERT_NE(Hero(), nullptr);
  Look({1.0f, 0.0f, 0.0f});
  std::vector<RecordingActor*> actors;
  for (int i = 0; i < 3; i++)
    actors.push_back(Character(("A" + std::to_string(i)).c_str(), {-20000.0f - float(i), 0.0f, 0.0f}));
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  auto sleeping = [&] {
    int n = 0;
    for (int i = 0; i < tracker->GetCount(); i++) n += tracker->GetRecord(i).awake ? 0 : 1;
    return n;
  };
  for (int frame = 1; frame <= 3; frame++) {
    Frame(tracker, 10);
    EXPECT_EQ(sleeping(), frame);
  }
  actors[0]->SetPos({100.0f, 0.0f, 0.0f});
  actors[1]->SetPos({200.0f, 0.0f, 0.0f});
  for (RecordingActor* actor : actors) tracker->Refresh(actor);
  Frame(tracker, 10);
  EXPECT_EQ(sleeping(), 2);
  Frame(tracker, 10);
  EXPECT_EQ(sleeping(), 1);
  EXPECT_EQ(actors[0]->received.Named("msg_WakeUp").size(), 1u);
  EXPECT_TRUE(actors[0]->IsGameFlagSet());
  EXPECT_TRUE(actors[2]->received.Named("msg_WakeUp").empty());
  EXPECT_FALSE(actors[2]->IsGameFlagSet());
}

// Team and position of one character that has no draw entry flag set by the test, and whether it
// is asleep after a single frame with the camera looking along x.
struct ViewCase {
  s32 team;
  ZVec3 position;
  bool sleeps;
};
class TrackerViewTest : public TrackerTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(TrackerViewTest, TheViewRuleDependsOnTeamDistanceAndFacing) {
  const ViewCase c = GetParam();
  ASSERT_NE(Hero(), nullptr);
  Look({1.0f, 0.0f, 0.0f});
  RecordingActor* actor = Character("A", c.position, c.team);
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  Frame(tracker, 10);
  EXPECT_EQ(actor->received.Named("msg_Hibernate").size(), c.sleeps ? 1u : 0u);
}

// Positions on the z axis lie at a right angle to the view, those on the x axis straight ahead.
// Team 1 stays awake at 2499 to the side and 4999 ahead; team 2 has the wider limits, with 3499 to
// the side and 7999 ahead still awake.
INSTANTIATE_TEST_SUITE_P(Cases, TrackerViewTest,
                         testing::Values(ViewCase{2, {0.0f, 0.0f, -3499.0f}, false},  // neutral near
                                         ViewCase{2, {0.0f, 0.0f, -3501.0f}, true},
                                         ViewCase{2, {7999.0f, 0.0f, 0.0f}, false},  // neutral in front
                                         ViewCase{1, {0.0f, 0.0f, -2499.0f}, false},
                                         ViewCase{1, {0.0f, 0.0f, -2600.0f}, true},
                                         ViewCase{1, {4999.0f, 0.0f, 0.0f}, false},
                                         ViewCase{1, {5001.0f, 0.0f, 0.0f}, true}));

TEST_F(TrackerTest, ActorsThatMayNotSleepStayAwake) {
  ASSERT_NE(Hero(), nullptr);
  RecordingActor* actor = Character("A", {50000.0f, 0.0f, 0.0f});
  // At 50000 the same actor would fall asleep in the first frame, as the next test shows, so only
  // this switch keeps it awake.
  actor->SetSleepAllowed(false);
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  Frame(tracker, 10);
  EXPECT_TRUE(actor->received.Named("msg_Hibernate").empty());
}

// Without a hero there is no view to measure from, so nobody sleeps. The tracker has to look for
// the hero again in a later frame, not just when it starts.
TEST_F(TrackerTest, AHeroPublishedAfterTheTrackerStartedBecomesTheView) {
  RecordingActor* actor = Character("A", {50000.0f, 0.0f, 0.0f});
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  Frame(tracker, 10);
  EXPECT_TRUE(actor->received.Named("msg_Hibernate").empty());
  ASSERT_NE(Hero(), nullptr);
  Frame(tracker, 10);
  EXPECT_EQ(actor->received.Named("msg_Hibernate").size(), 1u);
}

TEST_F(TrackerTest, TheSleepOptionZeroKeepsEverybodyAwake) {
  ASSERT_TRUE(SysInterface->SetOption("sleep", "0"));
  ASSERT_NE(Hero(), nullptr);
  RecordingActor* actor = Character("A", {50000.0f, 0.0f, 0.0f});
  // A tracker made before the option was set is taken off the list, so that Tracker() creates a
  // new one that starts with the option in place.
  list->RemoveEvent(list->FindEvent("EntityTracker"));
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  EXPECT_FALSE(tracker->IsSleepEnabled());
  Frame(tracker, 10);
  EXPECT_TRUE(actor->received.Named("msg_Hibernate").empty());
}

TEST_F(TrackerTest, AMultiplayerGameKeepsEverybodyAwake) {
  CProfileStore::PutLong("Multiplayer", 1);
  ASSERT_NE(Hero(), nullptr);
  RecordingActor* actor = Character("A", {50000.0f, 0.0f, 0.0f});
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  Frame(tracker, 10);
  EXPECT_TRUE(actor->received.Named("msg_Hibernate").empty());
}

// Saved state --------------------------------------------------------------------------------------

TEST_F(TrackerTest, ASavedTrackerLoadsItsRecordsAndRefusesADamagedOrder) {
  Character("A", {300.0f, 0.0f, 0.0f});
  Character("B", {100.0f, 0.0f, 0.0f});
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(tracker->SaveState(&writer));
  const std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);

  // Each load goes into a new tracker on the root, not on the list, so the characters it finds
  // come from the saved bytes. The query at x = 200 lies 100 from both "A" and "B", within the
  // margin.
  auto load = [&](const std::vector<u8>& data) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_GEOMSDATA, data);
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    auto* other = dynamic_cast<EntityTracker*>(root->CreateEvent("ZLIST_EntityTracker", 0));
    const bool ok = other && other->LoadState(&reader);
    std::vector<std::string> names;
    if (ok) names = Found(other, {200.0f, 0.0f, 0.0f}, 0.0f);
    if (other) root->RemoveEvent(other);
    return std::make_pair(ok, names);
  };
  EXPECT_EQ(load(bytes), std::make_pair(true, Names{"A", "B"}));
  std::vector<u8> truncated(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(load(truncated).first);
  std::vector<u8> twice = bytes;
  // The last record's order entry names the same record as the first one's.
  constexpr size_t RecordBytes = 25;
  // Each record ends in its two-byte order entry. With two records, the entry of the first lies 27
  // bytes before the end and that of the second 2 bytes before it. After the copy one record is
  // named twice and the other not at all, which is no valid order.
  std::copy(bytes.end() - RecordBytes - 2, bytes.end() - RecordBytes, twice.end() - 2);
  EXPECT_FALSE(load(twice).first);
}

// Between frames the cursor may stand past the last record (the next refresh starts over at the
// first): a tracker loaded there saves the same bytes again.
TEST_F(TrackerTest, ATrackerSavedWithItsCursorPastTheLastRecordSavesTheSameBytesOnceLoaded) {
  Character("A", {300.0f, 0.0f, 0.0f});
  Character("B", {100.0f, 0.0f, 0.0f});
  EntityTracker* tracker = Tracker();
  ASSERT_NE(tracker, nullptr);
  for (int frame = 0; frame < 2; frame++) Frame(tracker, 20);
  const std::vector<u8> saved = SavedStateRecord(tracker);
  auto* loaded = dynamic_cast<EntityTracker*>(root->CreateEvent("ZLIST_EntityTracker", 0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(LoadStateRecord(loaded, saved));
  EXPECT_EQ(SavedStateRecord(loaded), saved);
  root->RemoveEvent(loaded);
}

}  // namespace
