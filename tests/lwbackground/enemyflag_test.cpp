// Flagpoles in loaded scenes: the state shown by children or by the cloth's speed, the raise and
// what it completes in single player, the multiplayer raise, the blinking map marker, the raise
// state's notices and the saved record.
#include "LWBackground/enemyflag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/mpobjectteam.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwcheats.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

// Notes the record of "MSG_MP_MAPCONTROL" as "map control <ref> <team>".
class MapControlProbe : public ZRoutineBase {
 public:
  // Goes by the type of the record and ignores the message id, so messages with other data leave
  // no trace in g_sceneCalls.
  int OnMessage(u16, uword data) override {
    if (const MPObjectTeam* record = ZMsgRecord<MPObjectTeam>::From(data))
      g_sceneCalls.push_back("map control " + std::to_string(record->ref) + " " +
                             std::to_string(record->team));
    return 0;
  }
};

}  // namespace

ZROUT_CLASSINFO(MapControlProbe, "MapControlProbe", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

// The defaults describe a single-player pole in state 1, the state that shows Flag_Eastland, with
// child geoms for its looks.
struct PoleSetup {
  std::string name = "C08E_Flag1";
  s32 state = 1;
  bool cloth = false;
  bool excluded = false;
};

// Tests load a scene with LoadFlag, drive the pole by messages and compare state, recorded calls
// and HUD or sound notes. The flag and hero pointers belong to the loaded scene and must be looked
// up again after a reload or restore.
class EnemyFlagTest : public LevelObjectSceneTest {
 protected:
  // A level with the flagpole "Pole" (its state children, or a cloth model, its pole, hint and
  // camera position), the hero, the windows the raise opens, the OSD object and the game
  // controller; the level geom notes what it hears.
  SceneWriter FlagScene(const PoleSetup& setup = {}) {
    SceneWriter scene;
    const int level = AddLevelController(scene);
    scene[level].routines.push_back({"MessageLog", 0.0f});
    const int pole = scene.Add("Pole", TestTypeGroup);
    scene[pole].position = {100.0f, 0.0f, 0.0f};
    scene[pole].routines = {{"ZGEOM_EnemyFlag", 0.0f}};
    // The values carry no names, so their order is what gives them meaning: name, state, two
    // zeros, then the exclusion flag, between the group marks.
    scene[pole].properties = SceneWriter::Block([&](DBLKWriter& w) {
      w.WriteGroup();  // the group's section
      w.WriteString(setup.name.c_str());
      w.WriteLong(setup.state);
      w.WriteLong(0);
      w.WriteLong(0);
      w.WriteLong(setup.excluded ? 1 : 0);
      w.WriteGroup();
    });
    // A pole gets either the cloth model or the three look children, so each test exercises one
    // way of showing the state.
    if (setup.cloth) {
      scene.Add("MO_Flag_01_Cloth", TestTypeStdObj, pole);
    } else {
      for (const char* look : {"Flag_Westland", "Flag_Eastland", "Flag_Neutral"})
        scene.Add(look, TestTypeRecorder, pole);
    }
    scene.Add("MO_Flag_Inclined_01_Mast", TestTypeStdObj, pole);
    const int hint = scene.Add("FlagHint", TestTypeStdObj, pole);
    scene[hint].position = {0.0f, 50.0f, 0.0f};
    scene.Add("PoleCamPos", TestTypeStdObj, pole);
    scene.Add("Hero", SquadActor::TypeId);
    // Both windows are always present and recording, so a test can tell which of the two was
    // opened.
    scene.Add("SubzoneCompletedMenu", TestTypeRecorder);
    scene.Add("SubzoneCompletedMenuDemo", TestTypeRecorder);
    scene.Add("ObjectDrawOSD", TestTypeStdObj);
    const int controller = scene.Add("GameController", TestTypeStdObj);
    scene[controller].routines = {{"MapControlProbe", 0.0f}};
    return scene;
  }
  void LoadFlag(const PoleSetup& setup = {}, const char* level = "xxC08E") {
    LoadLevel(FlagScene(setup), level);
    flag = RoutineOf<EnemyFlag>("Pole", "EnemyFlag");
    ASSERT_NE(flag, nullptr) << log.text();
    hero = dynamic_cast<ZLWActor*>(Find("Hero"));
    ASSERT_NE(hero, nullptr);
    // Stores the hero's reference in the scene under this name, typed as a geom reference and not
    // as a plain number.
    database->GetSceneCom()->SetLongTyped("VanguardGround", s32(Ref(hero)), COMTYPE_GEOMREF);
    // An actor that already has a team keeps it; otherwise one is made, because tests may change
    // the team through GetTeam.
    if (!hero->GetTeam()) hero->SetTeamMember(new TeamMember(hero, 0));
  }
  // The hero raises the flag to the end.
  void Raise() {
    // The three steps must come in this order: the start message opens the raise, RaiseFor
    // switches the state and notes the raiser, and the last message completes it. Tests of an
    // aborted raise stop before the third step.
    Send(Find("Pole"), "StartFlagRaise", 0);
    flag->RaiseFor(hero);
    Send(Find("Pole"), "FlagRaised", 0);
  }
  bool RaiseInProgress() {
    // The receiver writes its answer through the record. Starting at -1 keeps a question nobody
    // answered apart from a real 0, though both count as no raise here.
    s32 answer = -1;
    ZMsgRecord<s32> record(&answer);
    Send(Find("Pole"), "FlagRaiseInProgress", record.Data());
    return answer == 1;
  }
  // What the level geom, the windows and the game controller heard, without the mission-variable
  // requests and the flag's own looks.
  std::vector<std::string> Reported() {
    std::vector<std::string> kept;
    // rfind with position 0 matches at the start only. Calls of geoms named Flag_ are dropped,
    // while Msg_Music_FlagRaised heard by the level stays. TakeCalls is read once, so a test
    // should compare the whole result.
    for (const std::string& call : TakeCalls())
      if (call.find("missionvar") == std::string::npos && call.rfind("Flag_", 0) != 0) kept.push_back(call);
    return kept;
  }
  void View(bool inView) {
    // Entering and leaving view are plain engine messages, so no camera is needed.
    Find("Pole")->ReceiveMessage(inView ? ZEngineDataBase::MsgCamEnter : ZEngineDataBase::MsgCamLeave, 0,
                                 nullptr);
  }
  bool Shown(const char* look) {
    // The path limits the search to children of the pole. A missing child counts as not shown.
    ZGEOM* child = Find((std::string("Pole\\") + look).c_str());
    return child && !child->GetNode()->Has(ZBaseGeom::Hidden);
  }
  float ClothSpeed() {
    // Without a renderer control the answer is -1, which matches none of the speeds the tests
    // expect.
    ZPrimControlBase* control = GetRendererPrimControl();
    return control ? control->GetClothSpeed(flag->GetFlagModel()) : -1.0f;
  }

  EnemyFlag* flag = nullptr;
  ZLWActor* hero = nullptr;
};

TEST_F(EnemyFlagTest, TheFlagJoinsTheFlagListAndShowsItsStateByItsChildren) {
  LoadFlag();
  EXPECT_EQ(flag->GetState(), 1);
  EXPECT_FALSE(Shown("Flag_Westland"));
  EXPECT_TRUE(Shown("Flag_Eastland"));
  EXPECT_FALSE(Shown("Flag_Neutral"));
  auto* list = dynamic_cast<ZLIST*>(Find(EnemyFlag::ListName));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetMemberCount(), 1);
  EXPECT_EQ(list->GetMember(0), Ref(Find("Pole")));
  EXPECT_TRUE(flag->IsInclined());
  EXPECT_EQ(flag->GetPoleGeom(), Find("Pole\\MO_Flag_Inclined_01_Mast"));
  EXPECT_EQ(flag->GetCameraPosition(), Ref(Find("Pole\\PoleCamPos")));
  EXPECT_FLOAT_EQ(flag->GetHintPosition().y, 50.0f);
  // EVENT_FRAME is added only by the view message in single player, so right after loading it must
  // be absent.
  EXPECT_FALSE((flag->GetRegistrations() & EVENT_FRAME))
      << "a single-player flag waits until it comes into view";
}

TEST_F(EnemyFlagTest, AnExcludedFlagStaysOutOfTheFlagList) {
  PoleSetup setup;
  setup.excluded = true;
  LoadFlag(setup);
  auto* list = dynamic_cast<ZLIST*>(Find(EnemyFlag::ListName));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetMemberCount(), 0);
}

// Only C08E_Flag1 gets set here; flags 2 to 4 stay open, so the zone variable remains 0 and there
// is no window, cheat or fade. The zone music is still sent.
TEST_F(EnemyFlagTest, ARaiseWithOtherObjectivesOpenRecordsTheFlagAndPlaysTheMusicOnly) {
  LoadFlag();
  Raise();
  EXPECT_EQ(MissionVar("C08E_Flag1"), 1);
  EXPECT_EQ(MissionVar("C08E_Completed"), 0);
  EXPECT_EQ(flag->GetState(), 0);
  EXPECT_TRUE(Shown("Flag_Westland"));
  EXPECT_EQ(Reported(), (std::vector<std::string>{Heard("Level", "Msg_Music_FlagRaised", 0),
                                                  Heard("Level", "Msg_Music_ZoneSecured", 0)}));
  EXPECT_TRUE(log.Contains("FLAG MESSAGE SENT: [C08E_Flag1]"));
  EXPECT_EQ(hud.awards, std::vector<s32>{EnemyFlag::CharismaEvent});
  // The award is placed at the pole, which FlagScene puts at x = 100.
  EXPECT_FLOAT_EQ(hud.awardPositions.at(0).x, 100.0f);
  EXPECT_EQ(ZLWCheats::GodMode(), 0.0f);
  EXPECT_EQ(ZLWCheats::Invisible(), 0.0f);
  EXPECT_TRUE(sound.fades.empty());
}

// Each case sets at most one demo condition, either a profile value or the demo number, and names
// the window and whether the end screen follows.
struct CompletionCase {
  const char* name;
  const char* demoFlag;  // set in the store before the raise, or null
  s32 demoNumber;
  const char* window;
  bool quits;
};

class FlagCompletionTest : public EnemyFlagTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(FlagCompletionTest, TheLastFlagCompletesTheZoneOpensTheWindowAndMakesTheHeroUntouchable) {
  const CompletionCase& c = GetParam();
  LoadFlag();
  // With flags 2, 3 and 4 already set, raising flag 1 is what completes the zone.
  for (const char* other : {"C08E_Flag2", "C08E_Flag3", "C08E_Flag4"}) SetMissionVar(other, 1);
  if (c.demoFlag) CProfileStore::PutLong(c.demoFlag, 1);
  ZLWGameData::Get()->DemoNumber = c.demoNumber;
  Raise();
  EXPECT_EQ(MissionVar("C08E_Completed"), 1);
  // The order counts: the window opens between the two music messages.
  EXPECT_EQ(Reported(), (std::vector<std::string>{Heard("Level", "Msg_Music_FlagRaised", 0),
                                                  Heard(c.window, "Msg_OpenWindow", 0),
                                                  Heard("Level", "Msg_Music_ZoneSecured", 0)}));
  EXPECT_EQ(ZLWCheats::GodMode(), 1.0f);
  EXPECT_EQ(ZLWCheats::Invisible(), 1.0f);
  // The profile notes that completion switched these cheats on; the test with cheats already on
  // expects 0 here.
  EXPECT_EQ(CProfileStore::GetLong("CompletedGodMode"), 1);
  EXPECT_EQ(CProfileStore::GetLong("CompletedInvisible"), 1);
  EXPECT_EQ(sound.fades, (std::vector<std::pair<int, float>>{{5, 4.0f}}));
  // The end screen is looked for after one more frame, not straight after the raise.
  FrameAt(100);
  EXPECT_EQ(log.Contains("DemoEndScreen"), c.quits) << log.text();
}

// The two profile values change the window but do not quit. Demo number 3 does the reverse: it
// keeps the normal window and brings up the end screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlagCompletionTest,
    ::testing::Values(CompletionCase{"Plain", nullptr, 0, "SubzoneCompletedMenu", false},
                      CompletionCase{"Demo2A", "DEMO2A", 0, "SubzoneCompletedMenuDemo", false},
                      CompletionCase{"Demo7A", "DEMO7A", 0, "SubzoneCompletedMenuDemo", false},
                      CompletionCase{"DemoThree", nullptr, 3, "SubzoneCompletedMenu", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyFlagTest, CheatsAlreadyOnAreNotMarkedAsTheZonesOwn) {
  LoadFlag();
  for (const char* other : {"C08E_Flag2", "C08E_Flag3", "C08E_Flag4"}) SetMissionVar(other, 1);
  // Both cheats are on before the raise, so completing the zone changes nothing and must not claim
  // them in the profile.
  ZLWCheats::GodMode() = 1.0f;
  ZLWCheats::Invisible() = 1.0f;
  Raise();
  EXPECT_EQ(CProfileStore::GetLong("CompletedGodMode"), 0);
  EXPECT_EQ(CProfileStore::GetLong("CompletedInvisible"), 0);
}

TEST_F(EnemyFlagTest, AnAbortedRaiseReturnsToTheStateBeforeItAlsoAfterTheSwitch) {
  LoadFlag();
  Send(Find("Pole"), "StartFlagRaise", 0);
  EXPECT_TRUE(RaiseInProgress());
  // RaiseFor has not run yet, so there is no state change to undo.
  Send(Find("Pole"), "StopFlagRaise", 0);
  EXPECT_FALSE(RaiseInProgress());
  EXPECT_EQ(flag->GetState(), 1) << "stopped before the switch";

  Send(Find("Pole"), "StartFlagRaise", 0);
  flag->RaiseFor(hero);
  EXPECT_EQ(flag->GetState(), 0);
  EXPECT_EQ(flag->GetRaiser(), Ref(hero));
  // By now the state has gone from 1 to 0, and stopping must bring back both the number and the
  // look. The mission variable stays 0 because FlagRaised was never sent.
  Send(Find("Pole"), "StopFlagRaise", 0);
  EXPECT_EQ(flag->GetState(), 1);
  EXPECT_TRUE(Shown("Flag_Eastland"));
  EXPECT_FALSE(Shown("Flag_Westland"));
  EXPECT_EQ(MissionVar("C08E_Flag1"), 0);
}

TEST_F(EnemyFlagTest, IntegerDataUnderTheProgressQuestionWritesNothing) {
  LoadFlag();
  Send(Find("Pole"), "StartFlagRaise", 0);
  s32 answer = -1;
  // The same address that a record would carry is sent as a bare number. The flag must not take it
  // for a pointer, so the answer keeps its -1.
  Send(Find("Pole"), "FlagRaiseInProgress", uword(&answer));
  EXPECT_EQ(answer, -1);
}

TEST_F(EnemyFlagTest, ASinglePlayerFlagOutOfViewUpdatesNeitherClothNorMarker) {
  PoleSetup setup;
  setup.cloth = true;
  LoadFlag(setup);
  ASSERT_NE(flag->GetFlagModel(), 0u);
  ASSERT_NE(GetRendererPrimControl(), nullptr);
  // A speed of 9 is none that the flag sets itself, so if it is still there after a frame, the
  // flag did not update the cloth.
  GetRendererPrimControl()->SetClothSpeed(flag->GetFlagModel(), 9.0f);
  FrameAt(100);
  EXPECT_EQ(ClothSpeed(), 9.0f);
  View(true);
  EXPECT_TRUE((flag->GetRegistrations() & EVENT_FRAME));
  // The speed is already corrected by the view message, before any frame has run.
  EXPECT_EQ(ClothSpeed(), 2.0f) << "state 1 waves fast";
  GetRendererPrimControl()->SetClothSpeed(flag->GetFlagModel(), 9.0f);
  FrameAt(200);
  EXPECT_EQ(ClothSpeed(), 2.0f);
  View(false);
  EXPECT_FALSE((flag->GetRegistrations() & EVENT_FRAME));
  GetRendererPrimControl()->SetClothSpeed(flag->GetFlagModel(), 9.0f);
  FrameAt(300);
  EXPECT_EQ(ClothSpeed(), 9.0f);
  // Even the frame in view drew no marker, since a single-player flag has none.
  EXPECT_TRUE(hud.markers.empty());
}

TEST_F(EnemyFlagTest, TheClothSpeedFollowsTheState) {
  PoleSetup setup;
  setup.cloth = true;
  LoadFlag(setup);
  // The flag loads in state 1, so the order 0, 2, 1 makes each message a real change.
  for (s32 state : {0, 2, 1}) {
    Send(Find("Pole"), "Msg_SetSpecificFlag", uword(state));
    EXPECT_EQ(ClothSpeed(), EnemyFlag::ClothSpeedOf(state)) << state;
  }
  EXPECT_EQ(EnemyFlag::ClothSpeedOf(0), 1.0f);
  EXPECT_EQ(EnemyFlag::ClothSpeedOf(4), 2.0f);
  // A state without a speed of its own gives 0, a cloth that stands still.
  EXPECT_EQ(EnemyFlag::ClothSpeedOf(7), 0.0f);
}

TEST_F(EnemyFlagTest, AFlagWhoseVariableIsSetStartsInStateZero) {
  LoadFlag();
  SetMissionVar("C08E_Flag1", 1);
  // The variable has to be stored in the profile before the scene goes, so that the second load
  // can find it. The pole's own property still says 1, yet the stored variable wins.
  Controller()->GetProfile()->Store(false);
  database->UnloadScene();
  LoadFlag();
  EXPECT_EQ(flag->GetState(), 0);
  EXPECT_TRUE(Shown("Flag_Westland"));
  EXPECT_FALSE(Shown("Flag_Eastland"));
}

TEST_F(EnemyFlagTest, AStateOutsideTheLookTableIsKeptShowsNoFlagAndIsWarnedAbout) {
  LoadFlag();
  Send(Find("Pole"), "Msg_SetSpecificFlag", 5);
  EXPECT_EQ(flag->GetState(), 5);
  for (const char* look : {"Flag_Westland", "Flag_Eastland", "Flag_Neutral"})
    EXPECT_FALSE(Shown(look)) << look;
  // The odd state is warned about once, and the next valid state shows its look again.
  EXPECT_EQ(Occurrences(log.text(), "has no look"), 1) << log.text();
  Send(Find("Pole"), "Msg_SetSpecificFlag", 2);
  EXPECT_TRUE(Shown("Flag_Neutral"));
}

TEST_F(EnemyFlagTest, AGuardGroupOfFiveActorsGivesThree) {
  SceneWriter scene = FlagScene();
  const int guards = scene.Add("Guards", TestTypeGroup);
  for (int i = 0; i < 5; i++) scene.Add("Guard" + std::to_string(i), SquadActor::TypeId, guards);
  // The crate is a member of the group but no actor, so it checks that the count goes by actors.
  scene.Add("Crate", TestTypeStdObj, guards);
  LoadLevel(scene);
  flag = RoutineOf<EnemyFlag>("Pole", "EnemyFlag");
  ASSERT_NE(flag, nullptr);
  // Until a group is named the count is -1, which differs from a group that gives no guards.
  EXPECT_EQ(flag->GetGuardCount(), -1);
  Send(Find("Pole"), "Msg_GuardGroup", Ref(Find("Guards")));
  EXPECT_EQ(flag->GetGuardCount(), 3);
}

TEST_F(EnemyFlagTest, TheInPositionTableRenewsKnownActorsAndIgnoresAnEleventh) {
  LoadFlag();
  for (u32 ref = 100; ref < 111; ref++) {
    // Each message arrives at as many seconds as its reference number, at 1024 ticks a second:
    // reference 104 is noted at 104.0. The table is full after 100 to 109, so 110 finds no place.
    system->SetEngineTime(ZTime(ref * 1024));
    Send(Find("Pole"), "Msg_InPosition", ref);
  }
  for (int i = 0; i < EnemyFlag::InPositionRecords; i++) EXPECT_EQ(flag->GetInPosition(i).ref, 100u + u32(i));
  system->SetEngineTime(500 * 1024);
  Send(Find("Pole"), "Msg_InPosition", 103);
  // Reference 103 sits at index 3 and only its time is renewed, from 103 to 500; its neighbour at
  // index 4 keeps 104.
  EXPECT_EQ(flag->GetInPosition(3).time, 500.0f);
  EXPECT_EQ(flag->GetInPosition(4).time, 104.0f);
}

struct NameCase {
  const char* name;
  const char* kept;
  bool error;
};

class EnemyFlagNameTest : public ::testing::TestWithParam<NameCase> {
 protected:
  LogCapture log;
  CoreEnvironment core;
};

// C08E_Flag12 has exactly 11 characters and passes unchanged. C08E_Flag123 has 12, so it loses the
// last one and logs the error.
TEST_P(EnemyFlagNameTest, ElevenCharactersAreKeptAndOnlyALongerNameIsAnError) {
  const NameCase& c = GetParam();
  // The test owns this memory and frees it at the end, once the reader and the flag are done with
  // it.
  DBLKWriter writer(EngineAlloc(64), 64);
  writer.WriteString(c.name);
  writer.WriteLong(0);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  DBREAD reader(block);
  EnemyFlag flag;
  flag.ReadRoutineProperties(nullptr, &reader);
  EXPECT_STREQ(flag.GetFlagName(), c.kept);
  EXPECT_EQ(log.Contains("ERROR: Flagname must be max 11 characters long. Truncating flag name"), c.error);
  EngineFree(writer.GetBlock());
}

INSTANTIATE_TEST_SUITE_P(Names, EnemyFlagNameTest,
                         ::testing::Values(NameCase{"C08E_Flag1", "C08E_Flag1", false},
                                           NameCase{"C08E_Flag12", "C08E_Flag12", false},
                                           NameCase{"C08E_Flag123", "C08E_Flag12", true}));

TEST_F(EnemyFlagTest, TheSavedRecordLoadsAndSavesTheSameAndSurvivesASavedGame) {
  LoadFlag();
  Send(Find("Pole"), "Msg_InPosition", Ref(hero));
  Send(Find("Pole"), "StartFlagRaise", 0);
  flag->RaiseFor(hero);
  // The state is taken in the middle of a raise, when the current state is 0, the previous one 1,
  // and both the raiser and the first table entry refer to the hero.
  const std::vector<u8> saved = SavedState(flag);
  EXPECT_EQ(saved.size(), size_t(EnemyFlag::SavedRecordSize));
  ExpectSaveLoadSaveSame(flag);
  SaveAndRestore(100);
  // Restoring replaces the scene's objects, so the routine is fetched anew. The hero too is found
  // by name for the comparisons below.
  flag = RoutineOf<EnemyFlag>("Pole", "EnemyFlag");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->GetState(), 0);
  EXPECT_EQ(flag->GetPreviousState(), 1);
  EXPECT_EQ(flag->GetRaiser(), Ref(Find("Hero")));
  EXPECT_EQ(flag->GetInPosition(0).ref, Ref(Find("Hero")));
  // Equal bytes also cover fields that have no check of their own above.
  EXPECT_EQ(SavedState(flag), saved);
}

// Multiplayer --------------------------------------------------------------------------------------

class MultiplayerFlagTest : public EnemyFlagTest {
 protected:
  void LoadMultiplayerFlag() {
    // The scene is the same as in single player; the level name alone makes the difference, which
    // the assertion confirms before a test goes on.
    LoadFlag({}, "xxLW_MP_KOTH_02");
    ASSERT_EQ(SysInterface->MultiplayerMode, 1);
  }
};

TEST_F(MultiplayerFlagTest, AMultiplayerFlagStartsNeutralAndAlwaysUpdates) {
  LoadMultiplayerFlag();
  EXPECT_TRUE(flag->UsesMultiplayerTable());
  EXPECT_EQ(flag->GetState(), EnemyFlag::MultiNeutral);
  EXPECT_EQ(flag->GetMarkerIcon(), EnemyFlag::NeutralMarkerIcon);
  EXPECT_TRUE((flag->GetRegistrations() & EVENT_FRAME));
  // Leaving view would end the frame updates of a single-player flag, but here they go on.
  View(false);
  EXPECT_TRUE((flag->GetRegistrations() & EVENT_FRAME));
}

TEST_F(MultiplayerFlagTest, TheMarkerAlphaHoldsAtHalfRisesToFullAndFallsBack) {
  LoadMultiplayerFlag();
  std::vector<u32> alphas;
  // Sixty frames 20 ticks apart cover 1200 ticks, a little over a second, which is enough for a
  // full rise and fall.
  for (int frame = 1; frame <= 60; frame++) FrameAt(frame * 20);
  for (const LevelObjectHud::Marker& marker : hud.markers) {
    // The top byte of the colour is the alpha and the lower three are the flag's colour. Half of
    // 255 is 127.5, which is cut to 127.
    alphas.push_back(marker.colour >> 24);
    EXPECT_EQ(marker.colour & 0xFFFFFF, EnemyFlag::NeutralColour);
    EXPECT_EQ(marker.icon, EnemyFlag::NeutralMarkerIcon);
    EXPECT_EQ(marker.scale, EnemyFlag::MarkerSize);
  }
  ASSERT_EQ(alphas.size(), 60u);
  EXPECT_EQ(alphas[0], 127u);
  EXPECT_EQ(alphas[10], 127u) << "0.5 holds while the alpha climbs from 0";
  // The first full value splits the run: up to it the alphas may never drop, and repeated values
  // such as the held 127 are allowed.
  const auto top = std::find(alphas.begin(), alphas.end(), 255u);
  ASSERT_NE(top, alphas.end());
  EXPECT_TRUE(std::is_sorted(alphas.begin(), top));
  const auto fallen = std::find(top, alphas.end(), 127u);
  ASSERT_NE(fallen, alphas.end()) << "falls back to 0.5";
  // With greater as the order, the check is that no alpha rises between the peak and the first
  // return to 127.
  EXPECT_TRUE(std::is_sorted(top, fallen, std::greater<u32>()));
}

TEST_F(MultiplayerFlagTest, AMultiplayerRaiseTellsTheGameControllerAndDoesNothingElse) {
  LoadMultiplayerFlag();
  // The team is set before the raise because a multiplayer flag takes the raiser's team as its new
  // state, here 4.
  hero->GetTeam()->SetTeam(4);
  Raise();
  EXPECT_EQ(flag->GetState(), 4);
  EXPECT_EQ(flag->GetMarkerColour(), EnemyFlag::EnemyColour);
  EXPECT_EQ(flag->GetMarkerIcon(), EnemyFlag::MarkerIcon);
  // The game controller gets the hero's reference and team. The zone music, award and mission
  // variable of single player do not follow.
  EXPECT_EQ(Reported(), (std::vector<std::string>{Heard("Level", "Msg_Music_FlagRaised", 0),
                                                  "map control " + std::to_string(Ref(hero)) + " 4"}));
  EXPECT_TRUE(hud.awards.empty());
  EXPECT_FALSE(log.Contains("FLAG MESSAGE SENT"));
  EXPECT_EQ(ZLWCheats::GodMode(), 0.0f);
}

}  // namespace
