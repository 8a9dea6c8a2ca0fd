// The sub-zone map: the row it offers (start, view only, no map), the sub-zones without a map, the
// hero and squad in the player's own sub-zone, the hub of C08R, the spoken map briefing and how the
// map leaves for the sub-zone.
#include "LWGui/zsubzonemap.h"

#include <gtest/gtest.h>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"
#include "tests/LWGui/maptestsupport.h"
#include "tests/audio/soundscenetest.h"
#include "tests/common/lwtest.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// The fixture puts a sub-zone map window into a test level together with two sub-zone models, then
// drives it by messages and by the window stack. Build comes first, since the helpers use the
// pointers it sets. A choice made in the hub goes through ChooseSubZone, which names the sub-zone,
// asks for the briefing and then pushes the window; opening during play sends Msg_OpenWindow
// alone. The tests then read the visible row, the icons in the on-screen display and the next
// level held by the controller. Popping the window closes the map again, which several tests need
// before a second choice.
class SubZoneMapTest : public MapTest {
 protected:
  // The level, the map scene with the sub-zone models C02A and C02B, and the sub-zone map.
  void Build(const char* scene = "xxC02R") {
    BuildLevel(scene);
    BuildMap();
    Publish("VanguardGround", hero);
    ZGEOM* zoneGroup = zoneCam->GetParent();
    // Both models get children with the same names, so a test looks up the model by its code first
    // and then searches for "Hero" below it. The icons stand at different places, which keeps
    // their positions distinguishable.
    for (const char* code : {"C02A", "C02B"}) {
      ZGEOM* subZone = AddGroup(code, zoneGroup);
      subZone->GetNode()->SetBox({0.0f, 0.0f, 0.0f}, {800.0f, 10.0f, 600.0f});
      AddBox("Hero", subZone, {0.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f});
      AddBox("IconPrimaryTarget", subZone, {100.0f, 0.0f, 50.0f}, {5.0f, 5.0f, 5.0f});
      AddBox("IconBlowup", subZone, {-100.0f, 0.0f, 50.0f}, {5.0f, 5.0f, 5.0f});
      AddBox("IconSewer", subZone, {200.0f, 0.0f, -50.0f}, {5.0f, 5.0f, 5.0f});
    }
    ZGEOM* holder = AddGroup("NoMapHolder", windows);
    // The offset shows that the window takes the holder's place into account when it centres the
    // text. On a screen of 640 by 480 the text would need the local position (220, 190), which is
    // 320 - 100 and 240 - 50.
    holder->SetPos({100.0f, 50.0f, 0.0f});
    noMapText = AddText("NoMap", "%", "ZCHAROBJ", holder);
    Publish("NoMapAvailible", noMapText);
    autoSaveWindow = AddWindow("AutoSaveWindow", windows, nullptr, windows);
    Publish("AutoSaveWindow", autoSaveWindow);
    // The call fills subZoneWindow through its address, and Send and Row work on that window
    // afterwards.
    map = MakeMapWindow<ZWINDOW_SubZoneMap>("SubZoneMapWindow", "ZWINDOW_SubZoneMap", &subZoneWindow,
                                            {"ViewOnly", "NoMap"});
  }
  void Send(const char* message, uword data = 0) {
    subZoneWindow->SendMessage(subZoneWindow, EngineMessageId(message), data);
  }
  // What the zone map sends before it opens the sub-zone map.
  void ChooseSubZone(const char* code) {
    // The record lives until the function returns, so the pointer sent as the message's data stays
    // valid through the message, the briefing and the push.
    ZMsgRecord<const char> record(code);
    Send("Msg_SetMap", record.Data());
    Send("Msg_Brief");
    windows->PushWindow(subZoneWindow);
  }
  // The search starts at the map window, so rows of the same name in other windows are not found.
  ZGEOM* Row(const char* name) { return CBaseMap::FindChild(subZoneWindow, name); }
  // The one row shown; "" when none is.
  std::string ShownRow() {
    // The names of visible rows are joined, so two rows shown at once give "ButtonsViewOnly" and
    // fail a comparison with either name. Each of the three rows must exist, because the result of
    // Row is used without a null check.
    std::string shown;
    for (const char* name : {"Buttons", "ViewOnly", "NoMap"})
      if (!Row(name)->GetNode()->Has(ZBaseGeom::Hidden)) shown += name;
    return shown;
  }
  static bool Shown(ZGEOM* geom) { return !geom->GetNode()->Has(ZBaseGeom::Hidden); }
  // The search starts at the camera's parent, where Build placed the models, so a model can be
  // found before the map has opened.
  ZGEOM* Model(const char* code) { return CBaseMap::FindChild(zoneCam->GetParent(), code); }
  ZLWActor* Follower(const char* name, const ZVec3& at, s32 status) {
    auto* actor = dynamic_cast<ZLWActor*>(Add(name, "ZLWActor"));
    // A fatal ASSERT needs a function returning void. This one returns the actor, so it records
    // the failure and leaves by the null check below.
    EXPECT_NE(actor, nullptr);
    if (!actor) return nullptr;
    actor->SetPos(at);
    actor->SetSquadStatus(status, false, nullptr, 0.0f);
    // The hero learns of the follower only through this record. The position and status are set on
    // the actor beforehand, so the follower is complete once it joins the squad.
    ZLWHeroFollower record;
    record.actor = Ref(actor);
    hero->AddFollowerRecord(record);
    return actor;
  }

  ZWINDOW_SubZoneMap* map = nullptr;
  ZCHAROBJ* noMapText = nullptr;
  ZWINDOW* autoSaveWindow = nullptr;
};

TEST_F(SubZoneMapTest, ASubZoneChosenInTheHubOffersTheStartRowWithItsMissionsAndSewers) {
  Build();
  ChooseSubZone("C02B");
  EXPECT_EQ(map->GetSubZone(), std::string("C02B"));
  EXPECT_EQ(map->GetMapModel(), Model("C02B"));
  EXPECT_EQ(ShownRow(), "Buttons");
  // The focus is expected inside the row that is visible, on its "Back" button.
  EXPECT_EQ(windows->GetFocus(), CBaseMap::FindChild(Row("Buttons"), "Back"));
  EXPECT_TRUE(zoneCam->IsRendering());
  EXPECT_FALSE(Shown(noMapText));
  EXPECT_EQ(TextOf(infoText), "Page 1/2");
  // C02B's one mission carries the primary target's icon; then its sewer entrance.
  EXPECT_EQ(IconKinds(), (std::vector<s32>{0, 3}));
  EXPECT_EQ(hud->GetMode(), ZOnScreenDisplay::ModeMap);
  EXPECT_EQ(controller->GetWindowCoordinator()->mapWindow, Ref(subZoneWindow)) << "the map key's window";
}

struct HubRow {
  const char* scene;
  const char* subZone;  // shown from the start
  bool isZoneMap;       // published as "ZoneMap"
};

// Each row of the table gives a scene to build and what the map must have published and chosen
// before any message is sent.
class SubZoneHubTest : public SubZoneMapTest, public ::testing::WithParamInterface<HubRow> {};

TEST_P(SubZoneHubTest, InTheHubsC05RAndC08RTheMapStandsInForTheZoneMapOnTheHubsSubZone) {
  Build(GetParam().scene);
  // The zero stands for a name that has not been published. In xxC02R the comparison with the
  // window's reference must come out false, which matches isZoneMap being false there.
  s32 published = 0;
  database->GetSceneCom()->GetLongValue("ZoneMap", &published);
  EXPECT_EQ(u32(published) == Ref(subZoneWindow), GetParam().isZoneMap);
  // Everywhere the zone map finds it by its own name.
  database->GetSceneCom()->GetLongValue("SubZoneMap", &published);
  EXPECT_EQ(u32(published), Ref(subZoneWindow));
  // For xxC02R the expected code is empty: the map has no sub-zone until a message names one.
  EXPECT_EQ(map->GetSubZone(), std::string(GetParam().subZone));
}

INSTANTIATE_TEST_SUITE_P(Hubs, SubZoneHubTest,
                         ::testing::Values(HubRow{"xxC05R", "C05A", true}, HubRow{"xxC08R", "C08A", true},
                                           HubRow{"xxC02R", "", false}));

class SubZoneNoMapTest : public SubZoneMapTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SubZoneNoMapTest, ShowsTheNoMapRowAndTextWithoutIconsInTextMode) {
  // The joined string is a temporary that lives until Build returns, so passing its c_str() is
  // valid. "C06A" becomes the scene name "xxC06A".
  Build((std::string("xx") + GetParam()).c_str());
  // No Msg_SetMap goes before this, so the map has to take the sub-zone from the scene it is in.
  Send("Msg_OpenWindow");
  EXPECT_TRUE(map->HasNoMap());
  EXPECT_EQ(ShownRow(), "NoMap");
  EXPECT_TRUE(Shown(noMapText));
  // The holder stands at (100, 50), and the text's position is local to it, hence the subtraction
  // from the middle of the screen.
  EXPECT_EQ(noMapText->GetNode()->GetPos(), (ZVec3{Width / 2.0f - 100.0f, Height / 2.0f - 50.0f, 0.0f}));
  EXPECT_TRUE(IconKinds().empty());
  EXPECT_EQ(hud->GetMode(), ZOnScreenDisplay::ModeText);
  // The text hangs below its own holder and not below the map window, so hiding that window would
  // not hide it. Closing has to do so separately.
  windows->PopWindow();
  EXPECT_FALSE(Shown(noMapText));
}

INSTANTIATE_TEST_SUITE_P(Codes, SubZoneNoMapTest, ::testing::Values("C06A", "C09A"));

TEST_F(SubZoneMapTest, TheMapKeyDuringPlayPausesAndShowsTheHeroAndSquadWhereTheyStandViewOnly) {
  Build("xxC02A");
  hero->SetPos({300.0f, 0.0f, -200.0f});
  // The three statuses give different results: 1 adds icon kind 9, 5 adds kind 11, and 0 adds no
  // icon. That is why the list below has five icons for two missions, three followers and a sewer.
  Follower("Holding", {-50.0f, 0.0f, 70.0f}, 1);
  Follower("Wounded", {60.0f, 0.0f, 80.0f}, 5);
  Follower("Idle", {0.0f, 0.0f, 0.0f}, 0);
  Send("Msg_OpenWindow");
  EXPECT_EQ(windows->GetWindowStack().size(), 1u);
  EXPECT_TRUE(database->IsPauseRequested());
  EXPECT_EQ(map->GetSubZone(), std::string("C02A"));
  // The player already stands in C02A, so the map offers nothing to start.
  EXPECT_FALSE(map->CanStart());
  EXPECT_EQ(ShownRow(), "ViewOnly");
  ZGEOM* heroIcon = CBaseMap::FindChild(Model("C02A"), "Hero");
  // The icon takes x and z from the hero and lies at height 40, although the hero himself stands
  // at height 0. The followers' icons below are raised in the same way.
  EXPECT_EQ(heroIcon->GetNode()->GetPos(), (ZVec3{300.0f, 40.0f, -200.0f})) << "back at the hero's place";
  // The hero faces +z: his icon is turned the other way.
  EXPECT_NEAR(heroIcon->GetNode()->GetMat().r[0].z, -1.0f, 1e-5f);
  // Missions (primary target, blow-up), the squad in the field and wounded, the sewer entrance.
  EXPECT_EQ(IconKinds(), (std::vector<s32>{0, 6, 9, 11, 3}));
  // Icons 0 and 1 are the missions, so the squad begins at index 2, in the order in which the
  // followers were added.
  EXPECT_EQ(hud->GetMapIcon(2).position, (ZVec3{-50.0f, 40.0f, 70.0f}));
  EXPECT_EQ(hud->GetMapIcon(3).position, (ZVec3{60.0f, 40.0f, 80.0f}));
}

TEST_F(SubZoneMapTest, DontLoadMapGivesTheViewOnlyRowUntilTheMapCloses) {
  Build();
  // The message goes out before the sub-zone is chosen, so its effect has to survive the
  // Msg_SetMap and Msg_Brief that ChooseSubZone sends.
  Send("Msg_DontLoadMap");
  ChooseSubZone("C02B");
  EXPECT_EQ(ShownRow(), "ViewOnly");
  windows->PopWindow();
  // The second choice is made without Msg_DontLoadMap. Only the close in between can have brought
  // the start row back.
  ChooseSubZone("C02B");
  EXPECT_EQ(ShownRow(), "Buttons") << "closing restores the start";
}

TEST_F(SubZoneMapTest, ASubZoneWithoutAHeroIconIsShownWithoutTheHero) {
  Build();
  ZGEOM* icon = CBaseMap::FindChild(Model("C02B"), "Hero");
  // The map finds the icon by its name, so renaming it makes it missing while the geom itself
  // stays in the scene.
  icon->SetName("Somebody");
  // The capture has to exist before the map opens, because the warning is logged during the
  // opening.
  LogCapture log;
  ChooseSubZone("C02B");
  EXPECT_NE(log.text().find("Warning: No Hero Icon found on map for subzone C02B"), std::string::npos);
  EXPECT_EQ(map->GetHeroIcon(), nullptr);
  EXPECT_EQ(ShownRow(), "Buttons");
}

TEST_F(SubZoneMapTest, WithoutASewerEntryInTheProfileTheHeroIconIsHidden) {
  Build();
  ChooseSubZone("C02B");
  // The level is the hub, not C02B, so the hero's own position cannot be used for the icon, and
  // the profile has no entrance for this sub-zone yet.
  EXPECT_FALSE(Shown(CBaseMap::FindChild(Model("C02B"), "Hero")));
  windows->PopWindow();
  ZMat3 facing;
  facing.SetIdentity();
  // The entrance is stored between the two openings, so the second one must read the profile
  // afresh. The icon then lies at the entrance's x and z, again at height 40.
  controller->GetProfile()->GetSewers()->SetEntrance("C02A", 1, {20.0f, 0.0f, 30.0f}, facing);
  ChooseSubZone("C02A");
  EXPECT_EQ(CBaseMap::FindChild(Model("C02A"), "Hero")->GetNode()->GetPos(), (ZVec3{20.0f, 40.0f, 30.0f}));
}

TEST_F(SubZoneMapTest, SetMapWithoutAZoneCodeIsLoggedAndChangesNothing) {
  Build();
  ChooseSubZone("C02B");
  windows->PopWindow();
  LogCapture log;
  // The data of this message is a pointer to the code, so 0 means that no code was given.
  Send("Msg_SetMap", 0);
  EXPECT_NE(log.text().find("ZSubZoneMap::Command, Msg_SetMap corrupted data"), std::string::npos);
  EXPECT_EQ(map->GetSubZone(), std::string("C02B"));
}

// Starting -------------------------------------------------------------------------------------------------

TEST_F(SubZoneMapTest, ACompletedSubZoneCannotStart) {
  Build();
  // The variable is set before the choice because the row is decided when the map opens. C02B has
  // a single mission, so this one variable completes the sub-zone.
  controller->SetMissionVar("C02B_Flag", 1);
  ChooseSubZone("C02B");
  EXPECT_EQ(ShownRow(), "ViewOnly");
  EXPECT_FALSE(map->IsBriefPending());
  // The command is sent although the row with the start button is hidden. This checks that the
  // routine itself refuses, and the name of the next level stays empty.
  map->OnCommand(ZSubZoneMap::CommandStart);
  EXPECT_STREQ(controller->GetNextLevelName(), "");
}

struct StartRow {
  const char* scene;
  const char* next;
};

class SubZoneStartTest : public SubZoneMapTest, public ::testing::WithParamInterface<StartRow> {};

TEST_P(SubZoneStartTest, StartingFromAHubLoadsTheSubZone) {
  Build(GetParam().scene);
  ChooseSubZone("C02B");
  // The return value tells that the routine handled the command. From a hub the level change is
  // pending at once, without the auto-save window.
  EXPECT_TRUE(map->OnCommand(ZSubZoneMap::CommandStart));
  EXPECT_STREQ(controller->GetNextLevelName(), GetParam().next);
  EXPECT_TRUE(map->IsLevelChangePending());
  EXPECT_EQ(map->GetStatus(), CBaseWindow::STATUS_CLOSED);
}

// In the hub C08R every start goes through the area's cut-sequence scene.
INSTANTIATE_TEST_SUITE_P(Hubs, SubZoneStartTest,
                         ::testing::Values(StartRow{"xxC02R", "C02B"}, StartRow{"xxC08R", "MC09"}));

TEST_F(SubZoneMapTest, StartingFromInsideALevelGoesThroughTheAutoSaveWindowWhenAutoSaveIsOn) {
  Build("xxC02A");
  // The switch is static and shared by the tests in this process, so the test sets the state it
  // needs itself.
  CBaseWindow::SetAutoSaveEnabled(true);
  ChooseSubZone("C02B");
  map->OnCommand(ZSubZoneMap::CommandStart);
  EXPECT_STREQ(controller->GetNextLevelName(), "C02B");
  // The next level is already named, but the change is not yet pending while the auto-save window
  // is on top of the stack.
  EXPECT_FALSE(map->IsLevelChangePending());
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(autoSaveWindow));
  EXPECT_EQ(map->GetStatus(), CBaseWindow::STATUS_CLOSED);
}

TEST_F(SubZoneMapTest, StartingFromInsideALevelWithAutoSaveOffStoresTheProfileAndLeaves) {
  Build("xxC02A");
  CBaseWindow::SetAutoSaveEnabled(false);
  // This gives the profile a value that can be recognised when it is read back below.
  controller->SetMissionVar("C02A_FuelDepot", 1);
  ChooseSubZone("C02B");
  map->OnCommand(ZSubZoneMap::CommandStart);
  EXPECT_STREQ(controller->GetNextLevelName(), "C02B");
  EXPECT_TRUE(map->IsLevelChangePending());
  EXPECT_NE(windows->GetWindowStack().back(), Ref(autoSaveWindow));
  // A fresh profile is filled from the store, so the value can only have come from there and not
  // from the controller's profile in memory.
  CPlayerProfile stored;
  stored.Fetch(false);
  EXPECT_EQ(stored.GetMissionVar("C02A_FuelDepot"), 1) << "the profile was stored";
  // The static switch goes back on for the tests that follow. The checks above are EXPECTs, which
  // do not end the test, so this line is reached even when one fails.
  CBaseWindow::SetAutoSaveEnabled(true);
}

// Texts and the spoken map briefing ------------------------------------------------------------------------

class SubZoneTextTest : public SubZoneMapTest {
 protected:
  SubZoneTextTest() {
    LocaleNode locale;
    LocaleNode& hub = locale.Node("C02RB");
    // The briefing's text is the name of a wave without its "Speech_" prefix: "MapTalkC02B" here
    // leads to the wave "Speech_MapTalkC02B" added to the bank below.
    hub.Node("MapBriefing").Leaf("C02B_MapBriefing_01", "MapTalkC02B");
    hub.Node("MapLabels").Leaf("C02A_FuelDepot", "Fuel depot");
    const std::vector<u8> bytes = locale.Bytes();
    database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
    bank.AddWave("Speech_MapTalkC02B", 0x100, 4.0f);
    sounds.SetBank(bank);
  }
  // The engine time moves on by the seconds.
  void After(float seconds) {
    // Engine time counts 1024 ticks to the second, so 0.25 seconds are 256 ticks. Only the map's
    // own frame update runs afterwards, not a whole frame of the scene.
    now += s32(seconds * 1024.0f);
    system->SetEngineTime(now);
    map->OnFrameUpdate();
  }
  // The map keeps a handle, with 0 for no briefing, so the sound object is looked up anew at each
  // use.
  ZSoundObject* Briefing() { return sounds.sound->GetSoundObject(map->GetBriefingSound()); }

  SoundBankWriter bank;
  TestSoundModule sounds{system};
};

TEST_F(SubZoneTextTest, TheBriefingIsSpokenOnceHalfASecondAfterTheOpening) {
  Build();
  // The engine's clock is set to the fixture's time before the map opens, so the half second is
  // measured from the same value that After advances.
  system->SetEngineTime(now);
  ChooseSubZone("C02B");
  After(0.25f);
  EXPECT_EQ(map->GetBriefingSound(), 0u) << "not before half a second";
  After(0.25f);
  ASSERT_NE(Briefing(), nullptr);
  EXPECT_EQ(Briefing()->group, 2);
  EXPECT_EQ(Briefing()->volume, 70.0f);
  EXPECT_NE(Briefing()->flags & 0x80u, 0u);
  // The handle is kept so that a second briefing would show as a different one after another 1024
  // ticks.
  const u32 first = map->GetBriefingSound();
  After(1.0f);
  EXPECT_EQ(map->GetBriefingSound(), first) << "once";
  windows->PopWindow();
  EXPECT_TRUE(Briefing()->fading);
  EXPECT_EQ(Briefing()->fadeRate, 700.0f);
}

TEST_F(SubZoneTextTest, WhileSpeechFadesTheBriefingGoesToTheExtraGroupLouder) {
  Build();
  system->SetEngineTime(now);
  ChooseSubZone("C02B");
  // The fade begins after the opening but before the half second is over, so it is under way when
  // the briefing falls due. The expected group and volume change from 2 and 70 to 3 and 90.
  sounds.sound->FadeOutGroups(4, 2.0f);
  After(0.5f);
  ASSERT_NE(Briefing(), nullptr);
  EXPECT_EQ(Briefing()->group, 3);
  EXPECT_EQ(Briefing()->volume, 90.0f);
}

TEST_F(SubZoneTextTest, ACompletedSubZoneGetsNoSpokenBriefing) {
  Build();
  controller->SetMissionVar("C02B_Flag", 1);
  system->SetEngineTime(now);
  ChooseSubZone("C02B");
  // A whole second is twice the delay, so a briefing that was merely waiting would have started by
  // now.
  After(1.0f);
  EXPECT_EQ(map->GetBriefingSound(), 0u);
}

TEST_F(SubZoneTextTest, AMissionWithALabelTextGetsItsObjectiveLineAsLabel) {
  Build();
  ChooseSubZone("C02A");
  ZCHAROBJ* line = map->GetObjectiveLine(0);
  ASSERT_EQ(map->GetUsedLines(), 1) << "only the fuel depot has a label text";
  EXPECT_EQ(TextOf(line), "Fuel depot");
  EXPECT_FALSE(line->GetNode()->Has(ZBaseGeom::Hidden));
  // Without followers, C02A gives three icons: two missions and the sewer entrance. The fuel depot
  // is the second, so icon 1 refers to the line while icon 0 has the label 0.
  ASSERT_EQ(hud->GetMapIconCount(), 3);
  EXPECT_EQ(hud->GetMapIcon(0).label, 0u);
  EXPECT_EQ(hud->GetMapIcon(1).label, Ref(line));
}

}  // namespace
