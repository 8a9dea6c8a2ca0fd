// The level caretakers of C03A, C03B, C03C, C05A, C08C and C08D on group geoms of loaded scenes:
// recorder objects stand around the caretaker at set distances, and charges are runtime geoms
// inside a C4 item that the recorder "Hero" owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LWBackground/zlwcaretaker_c03a.h"
#include "LWBackground/zlwcaretaker_c05a.h"
#include "LWBackground/zlwcaretaker_c08c.h"
#include "LWBackground/zlwcaretakeraids.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwitembomb.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/herotestsupport.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tools/scenewriter/animfixtures.h"

namespace {

using Calls = std::vector<std::string>;

constexpr u32 ListTypeId = 0x800001A;  // ZLIST

// Scene positions (1-based GeomRefs of the scene's geom table).
enum : u32 { HeroRef = 1, NearRef, Near2Ref, EdgeRef, FarRef, ListRef, SourceRef, CareTakerRef };

class CareTakerTest : public LevelObjectSceneTest {
 protected:
  // Hero, Near (500 away on x), Near2 (999 away on z), Edge (exactly 1000 away), Far (3000 away),
  // the lists Fill and Source (Source holds Near and Edge), the caretaker group and the level
  // controller. The caretaker's data block is the writer's.
  // With a player, the player's hero (ZLWHERO, player 1) stands last in the scene.
  void LoadCareTaker(const char* routine, std::function<void(DBLKWriter&)> block, bool withPlayer = false) {
    // The order of the Add calls fixes the references: Hero becomes 1, Near 2 and so on up to
    // CareTaker with 8, as the enum above lists them. An object put in between shifts those behind
    // it.
    SceneWriter scene = SceneWithMessages({});
    scene.Add("Hero", TestTypeRecorder);
    const std::pair<const char*, ZVec3> around[] = {{"Near", {500.0f, 0.0f, 0.0f}},
                                                    {"Near2", {0.0f, 0.0f, -999.0f}},
                                                    {"Edge", {1000.0f, 0.0f, 0.0f}},
                                                    {"Far", {3000.0f, 0.0f, 0.0f}}};
    for (const auto& [name, position] : around) {
      const int index = scene.Add(name, TestTypeRecorder);
      scene[index].position = position;
    }
    scene.Add("Fill", ListTypeId);
    const int source = scene.Add("Source", ListTypeId);
    // A list's block is its reference table and then the group section. Source holds references 2
    // and 4, which the C05A caretaker later copies into Fill.
    scene[source].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {NearRef, EdgeRef});
      w.WriteGroup();
    });
    const int caretaker = scene.Add("CareTaker", TestTypeGroup);
    scene[caretaker].routines = {{routine, 0.0f}};
    if (block)
      scene[caretaker].properties = SceneWriter::Block([&block](DBLKWriter& w) {
        w.WriteGroup();  // the group's section
        block(w);
      });
    AddLevelController(scene);
    // The player goes in last, behind the level controller, so the fixed references keep their
    // values.
    if (withPlayer) {
      scene[scene.Add("Player", ZLWHERO::TypeId)].properties = HeroBlock();
      scene.SetPart("anm", AnimDirectory({{"Hero.anm", HeroAnimationSet()}}));
    }
    LoadLevel(scene, "xxC03A");
    // Calls heard during the load are dropped here, so a test's first TakeCalls holds only what it
    // caused itself.
    TakeCalls();
  }

  // A C4 item owned by the hero at the position, holding the charge geom; answers the charge.
  ZGEOM* LayCharge(const ZVec3& position) {
    ZBaseGeom* itemNode = Make("C4", "ZItem", database->GetRootGroup());
    auto* item = dynamic_cast<ZItem*>(itemNode->GetOwner());
    EXPECT_NE(item, nullptr);
    // The charge gets its place through the item it hangs in.
    itemNode->SetPos(position);
    item->AttachToOwner(Ref(Find("Hero")), nullptr, false);
    // Kept as a reference, not as a pointer: the caretaker deletes the item, and GeomOf(itemRef)
    // can still be asked afterwards and then gives null.
    itemRef = Ref(item);
    ZGEOM* charge = Make("Charge", "ZSTDOBJ", item)->GetOwner();
    TakeCalls();
    return charge;
  }
  ZBaseGeom* Make(const char* name, const char* className, ZGROUP* parent) {
    ZBaseGeom* node = database->GetGeomStore()->CreateGeomByClassName(name, className, nullptr, nullptr);
    parent->AddChild(node);
    return node;
  }

  // The charge's notice under the message name, sent as a placed charge sends it.
  void Notify(const char* message, ZGEOM* charge) {
    // The data is a record with the charge's name and reference, not a bare number; a bare
    // reference is ignored, as a test below shows.
    ItemNotifyRecord record{"Charge", Ref(charge)};
    ZMsgRecord<ItemNotifyRecord> sent(&record);
    Send(Find("CareTaker"), message, sent.Data());
  }

  u32 PublishedNotify() {
    // Stays 0 when no caretaker has published itself, the value the C03C test expects.
    s32 ref = 0;
    database->GetSceneCom()->GetLongValue(CareTakers::NotifyValue, &ref);
    return u32(ref);
  }

  u32 itemRef = 0;
};

void WriteWarnList(DBLKWriter& w) {
  // Seen from a charge at the origin the entries lie 500, 999, 1000 and 3000 away. With a reach of
  // 1000 the first two are warned, and the third tests the exact limit.
  WriteRefTab(w, {NearRef, Near2Ref, EdgeRef, FarRef});
  w.WriteGroup();
}

// C08C and C08D -----------------------------------------------------------------------------------

class BombWarnTest : public CareTakerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BombWarnTest, WarnsEveryListedObjectStrictlyInReachCountingEveryEntryThenRemovesTheItem) {
  LoadCareTaker(GetParam(), WriteWarnList);
  EXPECT_EQ(PublishedNotify(), Ref(Find("CareTaker")));
  ZGEOM* charge = LayCharge({0.0f, 0.0f, 0.0f});
  Notify("MSG_ITEMNOTIFY", charge);
  // Edge at exactly 1000 hears nothing, so the comparison is strict. The hero is told to drop the
  // item after the warnings, with the item's reference as data.
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Near", "BOMB_WAS_BLOWN", 0), Heard("Near2", "BOMB_WAS_BLOWN", 0),
                                Heard("Hero", "MSG_REMOVEITEMFROMINVENTORY", itemRef)}));
  EXPECT_EQ(Occurrences(log.text(), "CareTaker_C07A..: The bomb was blown  1"), 1);
  EXPECT_EQ(Occurrences(log.text(), "CareTaker_C07A..: The bomb was blown  2"), 1);
  EXPECT_EQ(Occurrences(log.text(), "The bomb was blown  3"), 0);
  EXPECT_EQ(ZGEOM::GeomOf(itemRef), nullptr);
  EXPECT_EQ(Find("Charge"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Levels, BombWarnTest,
                         ::testing::Values("ZGROUP_ZLWCareTaker_C08C", "ZGROUP_ZLWCareTaker_C08D"));

TEST_F(CareTakerTest, TheLogNumberCountsEntriesOutOfReachAndGoneOnesToo) {
  LoadCareTaker("ZGROUP_ZLWCareTaker_C08C", [](DBLKWriter& w) {
    // Far is out of reach and Hero is deleted below, yet both are counted, so Near is logged as 3
    // and not as 1.
    WriteRefTab(w, {FarRef, HeroRef, NearRef});
    w.WriteGroup();
  });
  ZGEOM* charge = LayCharge({0.0f, 0.0f, 0.0f});
  // Deleted only after LayCharge has attached the item, so the item is left with an owner
  // reference that leads nowhere.
  delete Find("Hero");
  Notify("MSG_ITEMNOTIFY", charge);
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Near", "BOMB_WAS_BLOWN", 0)}));
  EXPECT_EQ(Occurrences(log.text(), "The bomb was blown  3"), 1);
  // The item had an owner that is gone: it goes all the same.
  EXPECT_EQ(ZGEOM::GeomOf(itemRef), nullptr);
}

TEST_F(CareTakerTest, IntegerDataAndOtherMessagesDoNothing) {
  LoadCareTaker("ZGROUP_ZLWCareTaker_C08C", WriteWarnList);
  ZGEOM* charge = LayCharge({0.0f, 0.0f, 0.0f});
  // Here the data is the charge's reference itself and not a record. The next line sends a proper
  // record, but under a message that this caretaker does not answer.
  Send(Find("CareTaker"), "MSG_ITEMNOTIFY", Ref(charge));
  Notify("MSG_EVENT_STARTED", charge);
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_NE(ZGEOM::GeomOf(itemRef), nullptr);
}

// The real charge ends in the caretaker's answer: it deletes the item holding it while the charge's
// own routine is still running, and the charge then touches nothing of itself.
TEST_F(CareTakerTest, AnExplodingChargeInsideItsItemEndsCleanly) {
  LoadCareTaker("ZGROUP_ZLWCareTaker_C08C", WriteWarnList);
  // From z = 100 Near is about 510 away and Near2 1099, so this time only Near is within 1000.
  ZGEOM* charge = LayCharge({0.0f, 0.0f, 100.0f});
  auto* bomb = dynamic_cast<ZLWItemBomb*>(charge->CreateEvent("ZLWItemBomb", -1));
  ASSERT_NE(bomb, nullptr);
  // The routine is made at run time, so set-up, init and start are called by hand. The caretaker
  // must already be loaded: the bomb takes the published reference as the receiver of its notice.
  bomb->SetUpWithoutProperties();
  bomb->CallTimed(EVENT_INIT, 0, 0);
  bomb->CallTimed(EVENT_START, 0, 0);
  EXPECT_EQ(bomb->GetNotifyRef(), Ref(Find("CareTaker")));
  // Runs for up to 11 seconds of 1024 ticks, a quarter second per frame, and stops after the frame
  // that removes the item.
  for (ZTime t = 0; t <= 11 * 1024 && ZGEOM::GeomOf(itemRef); t += 256) {
    system->SetPreviousEngineTime(t - 256);
    FrameAt(t);
  }
  EXPECT_EQ(ZGEOM::GeomOf(itemRef), nullptr);
  EXPECT_EQ(Find("Charge"), nullptr);
  const Calls calls = TakeCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Heard("Near", "BOMB_WAS_BLOWN", 0)), 1) << log.text();
}

// C03A ----------------------------------------------------------------------------------------------

void WriteBridgeBlock(DBLKWriter& w) {
  w.WriteGeomRef(NearRef);  // bridge target
  w.WriteGeomRef(FarRef);   // train
  w.WriteGeomRef(EdgeRef);  // car
  w.WriteGroup();
}

// One charge position with the calls expected after its placing and after its explosion. `blown`
// leaves out the item's removal, because the item's reference is known only once the charge is
// laid.
struct BridgeCase {
  const char* name;
  ZVec3 charge;
  Calls placed;
  Calls blown;
  const char* placedLog;
};

class BridgeTest : public CareTakerTest, public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(BridgeTest, APlacedChargeIsJudgedByItsDistanceToTheBridgeAndItsExplosionAnswered) {
  LoadCareTaker("ZGROUP_ZLWCareTaker_C03A", WriteBridgeBlock);
  ZGEOM* charge = LayCharge(GetParam().charge);
  Notify("MSG_EVENT_STARTED", charge);
  EXPECT_EQ(TakeCalls(), GetParam().placed);
  EXPECT_EQ(Occurrences(log.text(), GetParam().placedLog), 1);
  Notify("MSG_ITEMNOTIFY", charge);
  // The removal follows in both cases, even when the bridge is out of reach and nobody else is
  // told.
  Calls blown = GetParam().blown;
  blown.push_back(Heard("Hero", "MSG_REMOVEITEMFROMINVENTORY", itemRef));
  EXPECT_EQ(TakeCalls(), blown);
  EXPECT_EQ(ZGEOM::GeomOf(itemRef), nullptr);
}

// The target stands at x = 500: a charge at 600 is 100 away and counts, one at -500 is exactly
// 1000 away and is already too far.
INSTANTIATE_TEST_SUITE_P(
    Distances, BridgeTest,
    ::testing::Values(BridgeCase{"AtTheBridge",
                                 {600.0f, 0.0f, 0.0f},
                                 {Heard("Near", "BOMB_WAS_PLACED", 0)},
                                 {Heard("Near", "BLOW_BRIDGE", 0), Heard("Edge", "CarKill", 0),
                                  Heard("Far", "TRAIN_STOP_NOW", 0)},
                                 "CareTaker_C03A..: A bomb was placed correctly"},
                      BridgeCase{"ExactlyOutOfReach",
                                 {-500.0f, 0.0f, 0.0f},
                                 {},
                                 {},
                                 "CareTaker_C03A..: A bomb was placed too far away from target"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CareTakerTest, BridgeCareTakerKeepsTheHeroSavesByteIdenticalAndPublishesItselfAfterALoad) {
  LoadCareTaker("ZGROUP_ZLWCareTaker_C03A", WriteBridgeBlock);
  auto* caretaker = RoutineOf<ZLWCareTaker_C03A>("CareTaker", "ZLWCareTaker_C03A");
  ASSERT_NE(caretaker, nullptr) << log.text();
  // OnStart takes the hero from this scene variable. The scene has no player, so the test points
  // it at the recorder and then runs the start again by hand.
  database->GetSceneCom()->SetLongTyped("ObjectHero", s32(Ref(Find("Hero"))), COMTYPE_LONG);
  caretaker->OnStart();
  EXPECT_EQ(caretaker->GetHeroRef(), Ref(Find("Hero")));
  const std::vector<u8> saved = SavedState(caretaker);
  // Cleared so that only the load can put the caretaker's reference back.
  database->GetSceneCom()->SetLongTyped(CareTakers::NotifyValue, 0, COMTYPE_LONG);
  ASSERT_TRUE(LoadState(caretaker, saved));
  EXPECT_EQ(PublishedNotify(), Ref(Find("CareTaker")));
  EXPECT_EQ(caretaker->GetBridgeRef(), Ref(Find("Near")));
  EXPECT_EQ(SavedState(caretaker), saved);
  EXPECT_FALSE(LoadState(caretaker, std::vector<u8>(saved.begin(), saved.end() - 1)));
}

// C03B and C03C -------------------------------------------------------------------------------------

TEST_F(CareTakerTest, TheFuelTankSetsTheHelipadMissionVariable) {
  LoadCareTaker("ZGROUP_ZLWCareTaker_C03B", nullptr);
  EXPECT_EQ(MissionVar("C03BS_Helipad"), 0);
  Send(Find("CareTaker"), "FuelTankExploded", 0);
  EXPECT_EQ(MissionVar("C03BS_Helipad"), 1);
  EXPECT_EQ(Occurrences(log.text(), "MESSAGE RECEIVED: FuelTankExploded"), 1);
}

TEST_F(CareTakerTest, WithoutALevelControllerTheFuelTankSetsNothing) {
  LoadCareTaker("ZGROUP_ZLWCareTaker_C03B", nullptr);
  // With the controller gone there is nothing to set the mission variable through. The message is
  // still logged, but no object is told.
  delete Find("Level");
  Send(Find("CareTaker"), "FuelTankExploded", 0);
  EXPECT_EQ(Occurrences(log.text(), "MESSAGE RECEIVED: FuelTankExploded"), 1);
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(CareTakerTest, TheC03CCareTakerAnswersNoMessageNotEvenWithALogLine) {
  LoadCareTaker("ZGROUP_ZLWCareTaker_C03C", nullptr);
  // Taken after the load, so the comparison covers the four messages alone. The notify value of 0
  // at the end shows that this caretaker does not publish itself for charges.
  const std::string before = log.text();
  for (const char* message : {"FuelTankExploded", "MSG_ITEMNOTIFY", "DrozdovDead", "BOMB_WAS_BLOWN"})
    Send(Find("CareTaker"), message, 0);
  EXPECT_EQ(log.text(), before);
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_EQ(PublishedNotify(), 0u);
}

// C05A ----------------------------------------------------------------------------------------------

constexpr ZTime AnnouncementAt = ZLWCareTaker_C05A::AnnouncementDelay;

void WriteLeaderBlock(DBLKWriter& w) {
  // The seven references are the list to fill, the list to copy from, an empty one, the object
  // told to hide, another empty one, the place of the charisma award and the loudspeaker. Zero
  // stands for no object.
  for (u32 ref : std::vector<u32>{ListRef, SourceRef, 0, Near2Ref, 0, FarRef, EdgeRef}) w.WriteGeomRef(ref);
  w.WriteGroup();
}

// The level objects' HUD that also notes the dialogue lines it shows.
class DialogueHud : public LevelObjectHud {
 public:
  void ShowDialogText(const char* speaker, const char* text, float time) override {
    dialogues.push_back(std::string(speaker) + "|" + text + "|" + std::to_string(time));
  }
  std::vector<std::string> dialogues;
};

class LeaderTest : public CareTakerTest {
 public:
  // The game data keeps a pointer to the HUD, which is a member of this fixture; it has to be
  // withdrawn before that member is destroyed.
  ~LeaderTest() override { ZLWGameData::Get()->SetGameOSD(0, nullptr); }

 protected:
  void LoadLeader() {
    LoadCareTaker("ZGROUP_ZLWCareTaker_C05A", WriteLeaderBlock, true);
    ZLWGameData::Get()->SetGameOSD(0, &playerHud);
    caretaker = RoutineOf<ZLWCareTaker_C05A>("CareTaker", "ZLWCareTaker_C05A");
    ASSERT_NE(caretaker, nullptr) << log.text();
  }
  ZLWCareTaker_C05A* caretaker = nullptr;
  DialogueHud playerHud;
};

TEST_F(LeaderTest, TheLeadersDeathIsAnsweredOnceAndTheLoudspeakerPlaysTwentySecondsLater) {
  LoadLeader();
  FrameAt(1000);
  // The second message has to change nothing: Near2 is told once, the list is filled once, and one
  // notice and one award are shown.
  for (int i = 0; i < 2; i++) Send(Find("CareTaker"), "DrozdovDead", 0);
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Near2", "HideInHouse", 0)}));
  auto* fill = dynamic_cast<ZLIST*>(Find("Fill"));
  ASSERT_NE(fill, nullptr);
  ASSERT_EQ(fill->GetMemberCount(), 2);
  EXPECT_EQ(fill->GetMember(0), Ref(Find("Near")));
  EXPECT_EQ(fill->GetMember(1), Ref(Find("Edge")));
  EXPECT_EQ(playerHud.notices, (std::vector<std::string>{"N/A"}));
  ASSERT_EQ(playerHud.awards, (std::vector<s32>{ZLWCareTaker_C05A::CharismaEvent}));
  // Far stands at x = 3000 and height 0, so the award appears 100 above it.
  EXPECT_EQ(playerHud.awardPositions[0].x, 3000.0f);
  EXPECT_EQ(playerHud.awardPositions[0].y, 100.0f);
  EXPECT_TRUE(caretaker->IsDone());
  EXPECT_EQ(caretaker->GetAnnouncementTime(), 1000 + 20480);
  // The announcement is due at 1000 + 20 * 1024 = 21480. One tick before that all is silent, at
  // that tick it plays, and much later it is not repeated.
  FrameAt(1000 + 20479);
  EXPECT_EQ(TakeCalls(), Calls{});
  FrameAt(1000 + 20480);
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Edge", "MSG_SOUNDSEGMENTSTART", 0)}));
  EXPECT_EQ(playerHud.dialogues, (std::vector<std::string>{"N/A|N/A|25.000000"}));
  EXPECT_FALSE(caretaker->IsAnnouncementPending());
  FrameAt(1000 + 40000);
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(CareTakerTest, TheLeadersCareTakerWithoutReferencesStillAnnouncesOnce) {
  // Only the group section is written, so the caretaker gets no references. The death is still
  // answered on the HUD, and the pending announcement runs out at its time without telling any
  // object.
  LoadCareTaker("ZGROUP_ZLWCareTaker_C05A", [](DBLKWriter& w) { w.WriteGroup(); });
  auto* caretaker = RoutineOf<ZLWCareTaker_C05A>("CareTaker", "ZLWCareTaker_C05A");
  ASSERT_NE(caretaker, nullptr) << log.text();
  Send(Find("CareTaker"), "DrozdovDead", 0);
  EXPECT_TRUE(caretaker->IsDone());
  EXPECT_EQ(hud.notices, (std::vector<std::string>{"N/A"}));
  FrameAt(AnnouncementAt);
  EXPECT_FALSE(caretaker->IsAnnouncementPending());
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(LeaderTest, AGameSavedBeforeTheAnnouncementPlaysItAtTheSavedTime) {
  LoadLeader();
  FrameAt(2048);
  Send(Find("CareTaker"), "DrozdovDead", 0);
  const std::vector<u8> saved = SavedState(caretaker);
  SaveAndRestore(4096);
  caretaker = RoutineOf<ZLWCareTaker_C05A>("CareTaker", "ZLWCareTaker_C05A");
  ASSERT_NE(caretaker, nullptr);
  EXPECT_EQ(SavedState(caretaker), saved);
  EXPECT_TRUE(caretaker->IsAnnouncementPending());
  // The due time is saved as an absolute time: 2048 + 20480 = 22528, not counted anew from the
  // restore at 4096.
  FrameAt(2048 + 20479);
  EXPECT_EQ(TakeCalls(), Calls{});
  FrameAt(2048 + 20480);
  EXPECT_EQ(TakeCalls(), (Calls{Heard("Edge", "MSG_SOUNDSEGMENTSTART", 0)}));
  ExpectSaveLoadSaveSame(caretaker);
  EXPECT_FALSE(LoadState(caretaker, std::vector<u8>(saved.begin(), saved.end() - 1)));
}

}  // namespace
