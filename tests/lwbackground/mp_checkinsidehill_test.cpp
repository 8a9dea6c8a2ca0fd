// The bunker zone: which team owns it after a frame's counts, the zone grown by its margin, the
// spawn-point list and position messages, and the saved record.
#include "LWBackground/mp_checkinsidehill.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/geomsbase/zmsgrecord.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

// Counts are indexed by team, and owner and expected are such indexes, with -1 for no owner. The
// case names number teams from 3: index 1 is team 4, index 2 is team 5.
struct OwnerCase {
  const char* what;
  s32 counts[MP_CheckInsideHill::Teams];
  s32 owner;
  s32 expected;
};

class BunkerOwnerTest : public testing::TestWithParam<OwnerCase> {};

TEST_P(BunkerOwnerTest, TheOwnerAfterTheCounts) {
  const OwnerCase& c = GetParam();
  EXPECT_EQ(MP_CheckInsideHill::ChooseOwner(c.counts, c.owner), c.expected) << c.what;
}

// Together the cases fix the rule: the owner changes when another team has strictly more inside,
// and among equal challengers the lowest index wins. With counts 1, 3, 2, 3 and owner 0, teams 1
// and 3 both beat the owner's 1, and 1 is chosen. An empty zone changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Counts, BunkerOwnerTest,
    testing::Values(OwnerCase{"nobody inside, no owner", {0, 0, 0, 0}, -1, -1},
                    OwnerCase{"nobody inside: the owner stays", {0, 0, 0, 0}, 2, 2},
                    OwnerCase{"the first occupant takes an unowned bunker", {0, 0, 1, 0}, -1, 2},
                    OwnerCase{"teams 4 and 5 together: the lower id", {0, 1, 1, 0}, -1, 1},
                    OwnerCase{"a tie keeps the owner", {1, 1, 0, 0}, 0, 0},
                    OwnerCase{"a tie keeps a higher-id owner", {1, 0, 0, 1}, 3, 3},
                    OwnerCase{"strictly more takes it", {1, 2, 0, 0}, 0, 1},
                    OwnerCase{"the owner gone, one other inside", {0, 0, 0, 1}, 0, 3},
                    OwnerCase{"the largest of several", {1, 3, 2, 3}, 0, 1}));

struct ZoneCase {
  const char* what;
  ZVec3 point;
  bool inside;
};

class BunkerZoneTest : public testing::TestWithParam<ZoneCase> {};

// The half sizes 5, 2 and 8 grow by 10 to 15, 12 and 18 on either side of the centre. So x = 14 is
// inside and 16 outside, y = -11 inside and -13 outside, and z = 18, exactly on the face, still
// counts as inside.
TEST_P(BunkerZoneTest, TheBoxGrownByTenUnits) {
  const ZoneCase& c = GetParam();
  EXPECT_EQ(MP_CheckInsideHill::InsideZone(c.point, ZVec3{5.0f, 2.0f, 8.0f}), c.inside) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Points, BunkerZoneTest,
                         testing::Values(ZoneCase{"centre", {0.0f, 0.0f, 0.0f}, true},
                                         ZoneCase{"9 outside +x", {14.0f, 0.0f, 0.0f}, true},
                                         ZoneCase{"11 outside +x", {16.0f, 0.0f, 0.0f}, false},
                                         ZoneCase{"9 outside -y", {0.0f, -11.0f, 0.0f}, true},
                                         ZoneCase{"11 outside -y", {0.0f, -13.0f, 0.0f}, false},
                                         ZoneCase{"on the grown face z", {0.0f, 0.0f, 18.0f}, true},
                                         ZoneCase{"11 outside z", {0.0f, 0.0f, -19.0f}, false}));

// A bunker without characters in a loaded scene: its messages and its saved record.
class BunkerSceneTest : public LevelObjectSceneTest {
 protected:
  // Bunker and GameController are recorders, so messages sent to them show up in TakeCalls. The
  // first property is a null reference, which leaves the bunker without a character list. The
  // assertion ends this helper alone, not the test that called it.
  void LoadBunker() {
    SceneWriter scene;
    scene.Add("Spawns", TestTypeStdObj);
    scene.Add("GameController", TestTypeRecorder);
    const int bunker = scene.Add("Bunker", TestTypeRecorder);
    scene[bunker].routines = {{"ZGEOM_MP_CheckInsideHill", 0.0f}};
    scene[bunker].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteGeomRef(0);
      w.WriteFloat(2.5f);
      w.WriteGroup();
    });
    Load(scene);
    hill = RoutineOf<MP_CheckInsideHill>("Bunker", "MP_CheckInsideHill");
    ASSERT_NE(hill, nullptr) << log.text();
  }
  // Points at the routine inside the loaded scene; the fixture does not own it.
  MP_CheckInsideHill* hill = nullptr;
};

TEST_F(BunkerSceneTest, TheSpawnListIsKeptAndAnswered) {
  LoadBunker();
  EXPECT_EQ(hill->GetOwner(), -1);
  const u32 spawns = Ref(Find("Spawns"));
  Send(Find("Bunker"), "Msg_SetSpawnpointList", spawns);
  u32 word = 0;
  {
    // The record wraps the local variable for the length of the send, and the answer is read from
    // the variable once the record is gone.
    ZMsgRecord<u32> record(&word);
    Send(Find("Bunker"), "Msg_GetSpawnpointList", record.Data());
  }
  EXPECT_EQ(word, spawns);
  // Starts away from the expected origin, so the zeros below prove that an answer was written.
  ZVec3 position{1.0f, 1.0f, 1.0f};
  {
    ZMsgRecord<ZVec3> record(&position);
    Send(Find("Bunker"), "Msg_GetBunkerPos", record.Data());
  }
  EXPECT_FLOAT_EQ(position.x, 0.0f);
  EXPECT_FLOAT_EQ(position.y, 0.0f);
  EXPECT_FLOAT_EQ(position.z, 0.0f);
}

// Plain numbers sent under the two names are no addresses: nothing is written anywhere.
TEST_F(BunkerSceneTest, NumbersSentAsTheSpawnQueriesAreNoAddresses) {
  LoadBunker();
  // With a list set, a handler that took the raw number for an address would overwrite word with
  // the reference, and the check for 0 would catch it.
  Send(Find("Bunker"), "Msg_SetSpawnpointList", Ref(Find("Spawns")));
  u32 word = 0;
  ZVec3 position{1.0f, 1.0f, 1.0f};
  Send(Find("Bunker"), "Msg_GetSpawnpointList", reinterpret_cast<uword>(&word));
  Send(Find("Bunker"), "Msg_GetBunkerPos", reinterpret_cast<uword>(&position));
  EXPECT_EQ(word, 0u);
  EXPECT_FLOAT_EQ(position.x, 1.0f);
}

// The update runs, but with zero counts and no owner there is no change to report, so neither
// recorder hears anything.
TEST_F(BunkerSceneTest, WithoutACharacterListNobodyCountsAndNothingIsSent) {
  LoadBunker();
  FrameAt(100);
  EXPECT_EQ(hill->GetOwner(), -1);
  EXPECT_FALSE(hill->OwnerSent());
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
}

TEST_F(BunkerSceneTest, TheSavedRecordIsTheOwnerTheCountsAndThePlayers) {
  LoadBunker();
  FrameAt(100);
  const std::vector<u8> saved = SavedState(hill);
  std::vector<u8> expected(36, 0);
  // The owner is a signed 32-bit value at the start of the record, and -1 is four bytes of 0xFF.
  // The other 32 bytes stay zero, as nobody was counted.
  expected[0] = expected[1] = expected[2] = expected[3] = 0xFF;  // no owner
  EXPECT_EQ(saved, expected);
  ExpectSaveLoadSaveSame(hill);
}

TEST_F(BunkerSceneTest, ALoadedOwnerIsReportedAgainOnceAtTheNextUpdate) {
  LoadBunker();
  FrameAt(100);
  // Empties the recorder so that the calls checked below come from the frame after the load.
  TakeCalls();
  std::vector<u8> saved(36, 0);
  // Little-endian, so setting the lowest byte alone makes the owner 1.
  saved[0] = 1;  // team 4 owns the bunker
  ASSERT_TRUE(LoadState(hill, saved));
  EXPECT_EQ(hill->GetOwner(), 1);
  // Loading restores the owner but leaves it marked as unsent, which is what makes the next update
  // report it.
  EXPECT_FALSE(hill->OwnerSent());
  FrameAt(200);
  const std::vector<std::string> heard = TakeCalls();
  // Must stop the test on a mismatch, because the lines below index both entries. The order
  // matters too: the bunker hears first, then the controller.
  ASSERT_EQ(heard.size(), 2u) << testing::PrintToString(heard);
  EXPECT_EQ(heard[0].rfind("Bunker:message msg_mp_bunkercontrol", 0), 0u) << heard[0];
  EXPECT_EQ(heard[1].rfind("GameController:message msg_mp_bunkercontrol", 0), 0u) << heard[1];
  EXPECT_TRUE(hill->OwnerSent());
  FrameAt(300);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{}) << "reported once";
  EXPECT_EQ(hill->GetOwner(), 1) << "nobody inside: the owner stays";
}

}  // namespace
