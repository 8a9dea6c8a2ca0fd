// The HUD controller's life cycle in a level with real game actors on the character list: its
// console variables and message names, reset, init (the actor records, the "charisma" option, the
// multiplayer controller), the timed order markers, the squad bar of its followers, the icons over
// heads and over dropped items, and the announcer sounds of a real sound module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/mp_gamecontroller.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/audio/soundscenetest.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

// An actor whose head bone stands at a fixed point of its own frame.
class HeadActor : public RecordingActor {
 public:
  static constexpr u32 TypeId = 0x2F0E7B;
  using RecordingActor::RecordingActor;
  int GetHeadBone() override { return 3; }
  // Answers for bone 3 alone, the index GetHeadBone returns; for another index pos stays as the
  // caller had it. The HUD has to add the actor's own position to this point.
  void GetBonePosition(int bone, ZVec3* pos) override {
    if (bone == 3) *pos = {0.0f, 70.0f, 0.0f};
  }
};
ZGEOM_CLASSINFO(HeadActor, "RecordingActor", HeadActor::TypeId, 0);

namespace {

// A display that notes the icons, the squad bar and the order markers it is told of.
class MarkerDisplay : public ZOnScreenDisplay {
 public:
  struct Icon {
    ZVec3 position;
    s32 kind;
    float scale;
    u32 colour;
  };
  void ClearIconLists() override { icons.clear(); }
  void AddProjectedIcon(const ZVec3& position, s32 kind, float scale, u32 colour) override {
    icons.push_back({position, kind, scale, colour});
  }
  void ResetSquadBar() override { squadBar.clear(); }
  void AddSquadBarIcon(s32 icon) override { squadBar.push_back(icon); }
  // Writes lines such as "place 2 10": the kind, then x cut to a whole number, so positions in a
  // test must differ in x to be told apart. Handles count up from 1, which leaves 0 free to mean
  // that no marker stands.
  s32 PlaceOrderMarker(const ZVec3& position, const ZVec3&, s32 kind) override {
    markers.push_back("place " + std::to_string(kind) + " " + std::to_string(int(position.x)));
    return ++lastHandle;
  }
  void RemoveOrderMarker(s32 handle, s32 kind) override {
    markers.push_back("remove " + std::to_string(kind) + " #" + std::to_string(handle));
  }
  // Keeps the last text. If the HUD never calls it the string stays empty, which is how a clock
  // rule expresses a hidden clock.
  void ShowMultiplayerTimer(const char* text) override { timer = text; }

  std::vector<Icon> icons;
  std::vector<s32> squadBar;
  std::vector<std::string> markers;
  std::string timer;
  s32 lastHandle = 0;
};

class LifeHud : public ZGameOSD {
 public:
  ZOnScreenDisplay* GetDisplay() override { return &display; }
  MarkerDisplay display;
};

class GameOSDLifeTest : public LevelControllerTest {
 protected:
  // The profile value goes to 0 first, so Init takes the game for single player unless a test
  // writes 1. The list is hung into the level data, where Init finds it; tests have to fill it
  // before Init, which builds the actor records from it.
  GameOSDLifeTest() {
    CProfileStore::PutLong("Multiplayer", 0);
    list = dynamic_cast<ZLIST*>(root->CreateChild(ZIKLNKOBJ::TrackListName, "ZLIST", false, true));
    data->trackLinkList = list;
  }
  // Undoes what tests change outside the fixture. The profile value, the option and the
  // multiplayer mode would otherwise carry over into the next test of the same process.
  ~GameOSDLifeTest() override {
    GlobalCom.Remove("Multiplayer", 0);
    if (SysInterface) {
      SysInterface->RemoveOption("charisma");
      SysInterface->MultiplayerMode = 0;
    }
  }

  // A recording actor of the team at the position, a member of the character list.
  template <class T = RecordingActor>
  T* Character(const char* name, s32 team, const ZVec3& position = {},
               const char* className = "RecordingActor") {
    auto* actor = MakeAt<T>(name, className, position, root);
    if (!actor) return nullptr;
    // The team is a constructor argument of TeamMember, so the present member is deleted and a new
    // one with the wanted team takes its place. The deletion goes first, while the actor still
    // gives the old pointer.
    delete actor->GetTeamMember();
    actor->SetTeamMember(new TeamMember(actor, team));
    list->AddGeom(actor);
    return actor;
  }

  ZGEOM* Find(const char* name) { return root->FindChild(name); }
  static std::vector<u8> SavedState(ZEventBase* routine) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    EXPECT_TRUE(routine->SaveState(&writer));
    return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  }
  static bool LoadState(ZEventBase* routine, const std::vector<u8>& bytes) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
    reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    return routine->LoadState(&reader);
  }

  ZLIST* list = nullptr;
  LifeHud osd;
};

// Construction ----------------------------------------------------------------------------------------

TEST_F(GameOSDLifeTest, ConsoleVariablesSetTheHudsValuesUntilItIsGone) {
  {
    // This second HUD lives to the end of the inner braces, osd for the whole test. One command
    // has to reach both, and after the braces the console must no longer call into the destroyed
    // one.
    LifeHud hud;
    console.ExecuteText("GiveNeeded 2");
    EXPECT_EQ(hud.GetGiveNeeded(), 2.0f);
    EXPECT_EQ(osd.GetGiveNeeded(), 2.0f) << "every HUD hears its variables";
  }
  console.ExecuteText("GiveNeeded 3");  // only the HUD still there hears it
  EXPECT_EQ(osd.GetGiveNeeded(), 3.0f);
  for (const char* name : {"RadarDist", "HeroCoords", "cpl", "popstar", "cpe", "Radar", "OSD"})
    console.ExecuteText((std::string(name) + " 1").c_str());
}

// Registering a name again yields the id it already has, so RegisterMessageName serves as a lookup
// here. The ids are compared with 0 as well, because two zeros would also be equal.
TEST_F(GameOSDLifeTest, TheConstructorRegistersTheSquadMessageNames) {
  const ZGameOSD::MessageIds& ids = osd.GetMessageIds();
  const std::pair<u16, const char*> names[] = {{ids.getInventoryList, "MSG_GETINVENTORYLIST"},
                                               {ids.scriptEvent, "ScriptEvent"},
                                               {ids.formFormationAll, "FormFormationAll"},
                                               {ids.friendlyDefend, "Friendly_Defend"},
                                               {ids.friendlyStay, "Friendly_Stay"},
                                               {ids.friendlyCheck, "Friendly_Check"},
                                               {ids.friendlyAttack, "Friendly_Attack"},
                                               {ids.friendlyForm, "Friendly_Form"}};
  for (const auto& [id, name] : names) {
    EXPECT_NE(id, 0) << name;
    EXPECT_EQ(id, database->RegisterMessageName(name, 0, ZSRC)) << name;
  }
}

// Reset and init -------------------------------------------------------------------------------------

TEST_F(GameOSDLifeTest, ResetLetsGoOfTheHeroAndRestoresTheViewAndHealth) {
  ZLWHERO* hero = SinglePlayerHero();
  osd.SetupForPlayer(hero);
  ASSERT_EQ(osd.GetHero(), hero);
  EXPECT_EQ(osd.GetHeroCamera(), ZGEOM::GeomOf(hero->GetCameraRef()));
  osd.SetHealthFraction(0.25f);
  osd.Reset();
  EXPECT_EQ(osd.GetHero(), nullptr);
  EXPECT_EQ(osd.GetHeroCamera(), nullptr);
  EXPECT_EQ(osd.GetCamHelper(), nullptr);
  EXPECT_EQ(osd.GetHealthFraction(), 1.0f);
  EXPECT_EQ(osd.GetViewportScale()[0], 1.0f);
  EXPECT_EQ(osd.GetViewportScale()[1], 1.0f);
}

TEST_F(GameOSDLifeTest, InitGivesEveryCharacterButTheEnemiesARecord) {
  ZGEOM* display = MakeAt("Display", "ZGEOM", {}, root);
  // Init takes the draw object of the records from this scene variable, so it has to be set
  // beforehand. The reference is stored as a signed long, hence the cast.
  database->GetSceneCom()->SetLongTyped("ObjectDrawOSD", s32(ZGEOM::RefOf(display)), COMTYPE_GEOMREF);
  Character("Friend", 2);
  Character("Enemy", 1);
  Character("Neutral", 0);
  Character("Team5", 5);
  MakeAt("NotAnActor", "ZGEOM", {}, root);
  // A plain geom on the character list must get no record. With the actor of team 1 left out too,
  // the five entries give three records: teams 2, 0 and 5.
  list->AddGeom(Find("NotAnActor"));
  osd.Init();
  ASSERT_EQ(osd.GetActorRecordCount(), 3);
  EXPECT_NE(osd.FindActorRecord(Find("Friend")), nullptr);
  EXPECT_EQ(osd.FindActorRecord(Find("Enemy")), nullptr);
  const OSDActorRecord* record = osd.FindActorRecord(Find("Team5"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->drawTarget.character, ZGEOM::RefOf(Find("Team5")));
  EXPECT_EQ(record->drawTarget.distance, 100000.0f);
  EXPECT_EQ(record->drawTarget.drawObject, ZGEOM::RefOf(display));
  EXPECT_EQ(record->elements[OSDActorRecord::Defend].kind, 2);
  EXPECT_EQ(record->elements[OSDActorRecord::ScoutA].kind, 3);
  EXPECT_EQ(record->elements[OSDActorRecord::ScoutB].duration, 3.0f);
  EXPECT_EQ(osd.GetCharacterList(), list);
}

TEST_F(GameOSDLifeTest, InitTakesTheCharismaOptionAndFindsTheEntityTracker) {
  // Option and tracker event both have to exist before Init, which turns the text "7" into the
  // number 7 and looks for the event.
  SysInterface->SetOption("charisma", "7");
  list->CreateEvent("ZLIST_EntityTracker", 0);
  osd.Init();
  EXPECT_EQ(osd.GetCharismaLevel(), 7);
  EXPECT_NE(osd.GetEntityTracker(), nullptr);
}

TEST_F(GameOSDLifeTest, AMultiplayerGameWithoutAControllerIsLogged) {
  osd.Init();
  // The first Init runs with Multiplayer at 0 and must stay silent. The log is not cleared in
  // between, so the count of 1 at the end covers both calls and shows that just the second one
  // complained.
  EXPECT_EQ(Occurrences(log.text(), "ZGameOSD::Init no GameController found!"), 0);
  CProfileStore::PutLong("Multiplayer", 1);
  osd.Init();
  EXPECT_TRUE(osd.IsMultiplayer());
  EXPECT_EQ(osd.GetGameController(), nullptr);
  EXPECT_EQ(Occurrences(log.text(), "ZGameOSD::Init no GameController found!"), 1) << log.text();
}

// Timed order markers ----------------------------------------------------------------------------------

TEST(OSDTimedElementTest, APairStandsForItsTimeAndARestartMovesIt) {
  MarkerDisplay display;
  OSDTimedElement element;
  EXPECT_FALSE(element.Update(&display, 0.1f)) << "a new element does not run";
  element.Set({10.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  // Restart gets no display, so it can only start the time; the marker itself is placed by the
  // Update that follows.
  element.Restart();
  EXPECT_TRUE(element.Update(&display, 1.0f));
  EXPECT_TRUE(element.Update(&display, 1.0f));
  // Set without another Restart moves the running element: the next Update takes marker #1 away
  // and places a new one at 20. The time is not renewed by it, since the element is over soon
  // after the 1.5 s step.
  element.Set({20.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  EXPECT_TRUE(element.Update(&display, 1.5f));
  EXPECT_FALSE(element.Update(&display, 0.1f));
  EXPECT_EQ(display.markers,
            (std::vector<std::string>{"place 2 10", "remove 2 #1", "place 2 20", "remove 2 #2"}));
  EXPECT_EQ(element.handle, 0);
}

TEST_F(GameOSDLifeTest, AnActiveRecordLeavesTheListWhenItsMarkersRanOut) {
  Character("Friend", 2);
  osd.Init();
  OSDActorRecord* record = osd.FindActorRecord(Find("Friend"));
  ASSERT_NE(record, nullptr);
  OSDTimedElement& scout = record->elements[OSDActorRecord::ScoutB];
  scout.Set({5.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  scout.Restart();
  osd.ActivateRecord(record);
  // Activating a record twice must not list it twice, or one frame could update it twice and use
  // up its time too fast.
  osd.ActivateRecord(record);
  EXPECT_EQ(osd.GetActiveRecordCount(), 1);
  // The element has 3 seconds. The first step leaves 1 and the second takes it to -1, yet the
  // record stays active through that frame. The next Update, however short, finds the time spent,
  // removes the marker and drops the record.
  osd.Update(2.0f);
  osd.Update(2.0f);
  EXPECT_EQ(osd.GetActiveRecordCount(), 1);
  osd.Update(0.1f);
  EXPECT_EQ(osd.GetActiveRecordCount(), 0);
  EXPECT_EQ(osd.display.markers, (std::vector<std::string>{"place 3 5", "remove 3 #1"}));
}

TEST_F(GameOSDLifeTest, RecordsSaveAndLoadBackAsNewRecordsNoneRunning) {
  Character("Friend", 2);
  Character("Other", 0);
  osd.Init();
  OSDActorRecord* record = osd.FindActorRecord(Find("Other"));
  record->elements[OSDActorRecord::Defend].Set({1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f});
  record->elements[OSDActorRecord::Defend].Restart();
  // The record is active when it is saved, which gives the zero active count after loading its
  // meaning: the 3.0 seconds left come back, the running state does not.
  osd.ActivateRecord(record);
  const std::vector<u8> saved = SavedState(&osd);
  // This HUD never runs Init, so its two records can only come from the saved bytes.
  LifeHud loaded;
  ASSERT_TRUE(LoadState(&loaded, saved)) << log.text();
  EXPECT_EQ(loaded.GetActorRecordCount(), 2);
  EXPECT_EQ(loaded.GetActiveRecordCount(), 0);
  // Saving the loaded HUD again and comparing the bytes can catch a field that is written but not
  // read back.
  EXPECT_EQ(SavedState(&loaded), saved);
  const OSDActorRecord* back = loaded.FindActorRecord(Find("Other"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->elements[OSDActorRecord::Defend].timeLeft, 3.0f);
  EXPECT_EQ(back->elements[OSDActorRecord::Defend].position.z, 3.0f);
}

// Squad bar and icons --------------------------------------------------------------------------------------

TEST_F(GameOSDLifeTest, FollowersShowTheirStateIconsThenTheEmptySlotsOfTheLevel) {
  // The second value is the squad state, which the bar turns into an icon: 1 gives icon 1, 2 gives
  // 0, 3 gives 2 and 5 gives 4, while 0 gives none. The expected list reads the table from its end
  // to its start.
  const std::pair<const char*, s32> followers[] = {
      {"Holding", 1}, {"Attacking", 2}, {"Following", 3}, {"Wounded", 5}, {"Idle", 0}};
  // The level sets the number of slots. Four followers fill one, so 6 - 4 = 2 empty slots follow,
  // drawn as icon 3.
  osd.SetCharismaLevel(6);
  for (const auto& [name, state] : followers) {
    RecordingActor* actor = Character(name, 2);
    // The state is set after the follower was added, so the HUD has to read it at update time and
    // not when adding.
    osd.AddFollower(actor);
    actor->SetSquadStatus(state, false, nullptr, 0.0f);
  }
  osd.Update(0.1f);
  // Newest first: the idle follower adds nothing and takes no slot.
  EXPECT_EQ(osd.display.squadBar, (std::vector<s32>{4, 2, 0, 1, 3, 3}));
  EXPECT_EQ(osd.CountWoundedFollowers(), 1);
}

TEST_F(GameOSDLifeTest, AStatusIconStandsAboveTheHeadBone) {
  auto* actor = Character<HeadActor>("Head", 2, {100.0f, 10.0f, 0.0f}, "HeadActor");
  ASSERT_NE(actor, nullptr);
  osd.SetupForPlayer(nullptr);
  osd.AddSquadIcon(actor, 4, -1.0f);
  osd.Update(0.1f);
  ASSERT_EQ(osd.display.icons.size(), 1u);
  EXPECT_FLOAT_EQ(osd.display.icons[0].position.x, 100.0f);
  // Actor height 10 plus head bone 70 plus the HUD's own lift of 54 gives 134; x stays 100 because
  // the bone has no sideways offset.
  EXPECT_FLOAT_EQ(osd.display.icons[0].position.y, 10.0f + 70.0f + 54.0f);
}

TEST_F(GameOSDLifeTest, InMultiplayerDroppedItemsShowAsItemIconsAbove) {
  auto* item = MakeAt<ZItem>("Pistol", "ZItem", {30.0f, 5.0f, 0.0f}, root);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(data->AddDroppedItem(item));
  osd.Update(0.1f);
  EXPECT_TRUE(osd.display.icons.empty()) << "single player shows none";
  // The mode is switched with no Init in between, so the HUD has to look at it at update time.
  // This is the mode of SysInterface, while Init goes by the profile value.
  SysInterface->MultiplayerMode = 1;
  osd.Update(0.1f);
  ASSERT_EQ(osd.display.icons.size(), 1u);
  EXPECT_EQ(osd.display.icons[0].kind, 11);
  EXPECT_FLOAT_EQ(osd.display.icons[0].position.x, 30.0f);
  EXPECT_FLOAT_EQ(osd.display.icons[0].position.y, 55.0f);
  EXPECT_EQ(osd.display.icons[0].scale, 1.5f);
  EXPECT_EQ(osd.display.icons[0].colour, 0x80FFFFFFu);
  data->droppedItems.Clear();
}

// The match clock ------------------------------------------------------------------------------------------

struct ClockRule {
  const char* name;
  s32 gameType;
  bool teamTimers, matchTimer, holdsMap;
  // Both are in seconds. The clock cuts the fraction off, so 125.7 is shown as 02:05 and not as
  // 02:06.
  float matchTime, teamTime;
  const char* shown;  // empty: nothing shown
};

class MatchClockTest : public GameOSDLifeTest, public testing::WithParamInterface<ClockRule> {
 protected:
  static constexpr s32 HeroTeam = 4;
  ~MatchClockTest() override { GlobalCom.Remove("MP_KOTHGameType", 0); }
};

TEST_P(MatchClockTest, TheHeroSeesTheMatchTimeOrItsTeamsShorterTime) {
  const ClockRule& rule = GetParam();
  CProfileStore::PutLong("Multiplayer", 1);
  CProfileStore::PutLong("MP_KOTHGameType", rule.gameType);
  ZGEOM* level = MakeAt("GameController", "ZGEOM", {}, root);
  // Init has to find this event, which the check on GetGameController settles. Without that check
  // a missing controller could pass for a valid result in the rule that shows nothing.
  auto* controller = dynamic_cast<MP_GameController*>(level->CreateEvent("ZGEOM_MP_GameController", 0));
  ASSERT_NE(controller, nullptr);
  ZLWHERO* hero = SinglePlayerHero();
  hero->GetTeam()->SetTeam(HeroTeam);
  osd.Init();
  osd.SetupForPlayer(hero);
  ASSERT_EQ(osd.GetGameController(), controller);
  controller->SetTimers(rule.teamTimers, rule.matchTimer);
  controller->SetMatchTime(rule.matchTime);
  controller->GetTeam(HeroTeam)->fTimeLeft = rule.teamTime;
  controller->SetControlsMap(HeroTeam, rule.holdsMap);
  osd.Update(0.1f);
  // With 125.7 and 61.2 the team time wins as the shorter one, but only for a team that holds the
  // map; without the map the match time is shown. A match time of 0 with its timer off does not
  // count as the shorter one, so 61.2 appears and not 00:00. With both timers off and game type 0
  // the clock stays empty, although both times are set.
  EXPECT_EQ(osd.display.timer, rule.shown);
}

// The team's own countdown only runs with the team timers, so only then can it stand for the match.
INSTANTIATE_TEST_SUITE_P(
    Rules, MatchClockTest,
    testing::Values(ClockRule{"MatchTimerOnly", 1, false, true, true, 125.7f, 0.0f, "02:05"},
                    ClockRule{"TeamEndsFirst", 0, true, true, true, 125.7f, 61.2f, "01:01"},
                    ClockRule{"TeamWithoutTheMap", 0, true, true, false, 125.7f, 61.2f, "02:05"},
                    ClockRule{"NoMatchTime", 0, true, false, true, 0.0f, 61.2f, "01:01"},
                    ClockRule{"GameTypeZeroWithoutTimers", 0, false, false, true, 125.7f, 61.2f, ""}),
    [](const testing::TestParamInfo<ClockRule>& info) { return std::string(info.param.name); });

// Announcer sounds ---------------------------------------------------------------------------------------

class GameOSDSoundTest : public GameOSDLifeTest {
 protected:
  // The bank is complete before the module gets it, and the module is installed before the HUD
  // reads its properties. The set holds two sounds, so announcers 1 and 3 find one each and 4
  // finds none.
  GameOSDSoundTest() {
    const u32 wave = bank.AddWave("Voice", 0x100, 2.0f);
    const u32 attention = bank.AddSound("HUD_Attention_1", wave, 10.0f, 100.0f);
    const u32 secured = bank.AddSound("HUD_ZoneIsSecured_1", wave, 10.0f, 100.0f);
    set = bank.AddSet("HudVoices", SOUNDSET_SEQUENTIAL, {attention, secured});
    sounds.SetBank(bank);
    system->InstallSound(sounds.sound);
    DBLKWriter writer(EngineAlloc(64), 64);
    writer.WriteLong(s32(set));
    writer.WriteLong(1);
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    osd.ReadRoutineProperties(nullptr, &reader);
    EngineFree(writer.GetBlock());
    osd.Reset();
  }
  // The sound module is a member and is destroyed after this body, so the system must let go of
  // its pointer first.
  ~GameOSDSoundTest() override { system->InstallSound(nullptr); }
  ZSoundObject* Record(u32 id) { return sounds.sound->GetSoundObject(id); }

  SoundBankWriter bank;
  TestSoundModule sounds{system};
  u32 set = 0;
};

TEST_F(GameOSDSoundTest, AnAnnouncerIsLeftQueuedForTheMixerToStart) {
  const u32 secured = osd.PlayAnnouncer(3);
  ASSERT_NE(secured, 0u) << log.text();
  ASSERT_NE(Record(secured), nullptr);
  EXPECT_EQ(Record(secured)->state, SOUNDSTATE_QUEUED);
  EXPECT_EQ(Record(secured)->priorityClass, 2);
  // The group check flag is set for announcer 3 but not for 1, although both sounds come from the
  // same set and wave.
  EXPECT_NE(Record(secured)->flags & SOUNDFLAG_GROUPCHECK, 0u);
  const u32 attention = osd.PlayAnnouncer(1);
  ASSERT_NE(Record(attention), nullptr);
  EXPECT_EQ(Record(attention)->state, SOUNDSTATE_QUEUED);
  EXPECT_EQ(Record(attention)->flags & SOUNDFLAG_GROUPCHECK, 0u) << "the attention sound keeps its flags";
  EXPECT_EQ(osd.PlayAnnouncer(4), 0u) << "the set has no such sound";
}

}  // namespace
