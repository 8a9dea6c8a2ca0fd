// The hero in a scene with the level controller: its player number and team from the properties and
// the game set-up, what it publishes and whom it tells, its health by zone and difficulty, the
// level rules for its squad, its eye height, walk modifier, wading and swimming, the order of its
// frame, its trail, its squad record across restarts, its console variable and its saved record.
#include "LWBackground/zlwhero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/csavemissions.h"
#include "LWBackground/fogcontroller.h"
#include "LWBackground/lwcamera1.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zcamhelper.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zeffecttable.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/audio/soundscenetest.h"
#include "tests/lwbackground/herotestsupport.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"

namespace {

// A hero that counts its control steps (run only by the engine player's movement update) and its
// context-action searches.
class TestHero : public ZLWHERO {
 public:
  // Each test class here registers under an id of its own; this one is named because the class
  // info line below repeats it.
  static constexpr u32 TypeId = 0x2F0E90;
  TestHero(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLWHERO(info, name, node) {}
  // Counts first, then runs the real step, so the hero still moves as in a game. A dead hero is
  // recognised by the count standing still from one frame to the next.
  void UpdateControl() override {
    controlSteps++;
    ZLWHERO::UpdateControl();
  }
  // Returning null leaves the frame without a context action, so the tests can count the searches
  // without building actions in the scene.
  CAction* FindActionTarget() override {
    searches++;
    return nullptr;
  }
  // Notes the mesh before the base class swaps it. The skin tests read the vector: empty means no
  // change was asked for, and one entry names the mesh that was chosen.
  void ChangeSkeleton(ZGEOM* mesh) override {
    skins.push_back(mesh);
    ZLWHERO::ChangeSkeleton(mesh);
  }
  int controlSteps = 0;
  int searches = 0;
  std::vector<ZGEOM*> skins;
};

// A weapon template of a set hold kind, and a weapon made of it.
class KindTemplate : public ZItemTemplateWeapon {
 public:
  using ZItemTemplateWeapon::ZItemTemplateWeapon;
  // The kind can be changed after the template exists, so one template class serves each row of
  // the hold test.
  s32 GetType() override { return kind; }
  s32 kind = Pistol;
};

class KindWeapon : public ZItemWeapon {
 public:
  using ZItemWeapon::ZItemWeapon;
  // Null until a test links a template, which is how the hold test gets a weapon without one.
  ZItemTemplateWeapon* GetWeaponTemplate() override { return weaponTemplate; }
  ZItemTemplateWeapon* weaponTemplate = nullptr;
};

// An aiming helper that answers the hero's question and reports precision aim as set.
class TestCamHelper : public ZCamHelper {
 public:
  // The hero finds its helper by sending a message whose data points at a slot; the helper answers
  // by writing itself into that slot. The id is looked up by name at run time, and a message that
  // carries no slot is ignored. The return value stays 0, so the slot is the whole answer.
  int OnMessage(u16 message, uword data) override {
    if (message == EngineMessageId(RefMessageName))
      if (ZCamHelper** slot = ZMsgRecord<ZCamHelper*>::From(data)) *slot = this;
    return 0;
  }
  bool IsPrecisionAim() override { return precision; }
  void UpdateTransition() override { transitions++; }
  void Update() override { updates++; }
  // Keeps each object in call order, so a test can tell a second look from a refused one by the
  // size of the vector.
  void BeginLookAt(ZGEOM* object) override { lookAts.push_back(object); }
  bool precision = false;
  int transitions = 0;
  int updates = 0;
  std::vector<ZGEOM*> lookAts;
};

// A ground the hero wades or swims in, by the start of its class name.
class WaterSwimPool : public ZGEOM {
 public:
  using ZGEOM::ZGEOM;
};

class HeroHud : public LevelHud {
 public:
  // Remembers which hero claimed the HUD; null means that no hero has been set up for it.
  void SetupForPlayer(ZGEOM* hero) override { setUpFor = hero; }
  ZGEOM* setUpFor = nullptr;
};

}  // namespace

// The second argument is the base class by name and has to agree with the C++ base above, as
// MakeAt creates these objects from their class names.
ZGEOM_CLASSINFO(TestHero, "ZLWHERO", TestHero::TypeId, 0);
// The hero judges the ground by how its class name starts, so renaming this class would change
// what the swimming test stands on.
ZGEOM_CLASSINFO(WaterSwimPool, "ZGEOM", 0x2F0E91, 0);
ZGEOM_CLASSINFO(KindTemplate, "ZItemTemplateWeapon", 0x2F0E92, 0);
ZGEOM_CLASSINFO(KindWeapon, "ZItemWeapon", 0x2F0E93, 0);
// EVENT_MESSAGE is needed here: the hero's question for its helper arrives as a message, and
// OnMessage is where it is answered.
ZROUT_CLASSINFO(TestCamHelper, "TestCamHelper", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

// The column of the hit point table that the fixture fills for the hero. It has to be the column
// the hero reads, or the 150 and 400 of the health tests would not come out.
constexpr int HeroKind = 8;
// The global values that the tests set. One set by a new test belongs in this list too, or it
// would outlast that test. The names count players from 0 while the hero counts from 1, so player
// 1 reads MP_Player0Team.
const char* const GlobalNames[] = {"Multiplayer",        "DEMO2A",
                                   "MP_Player0Team",     "MP_Player1Team",
                                   "MP_Player2Team",     "MP_Player3Team",
                                   "MP_Player0Charisma", "MP_Player1Charisma",
                                   "MP_Player2Charisma", "MP_Player3Charisma",
                                   "MP_Player0Skin",     "MP_Player1Skin",
                                   "MP_Player2Skin",     "MP_Player3Skin"};

// Adds to the level controller's fixture what a hero looks for when it starts: four HUDs, four
// published cameras and recorders for the objects it sends messages to. A test sets its globals
// first, then calls Start for the level if it needs one, then StartHero. Without Start the hero
// runs with no level controller, which many tests here do on purpose.
class HeroTest : public LevelControllerTest {
 protected:
  HeroTest() {
    // Cleared on the way in as well as on the way out, so that a value left by some other test
    // cannot turn a single-player scene into a multiplayer one.
    ClearGlobals();
    for (int i = 0; i < 4; i++) data->SetGameOSD(i, &huds[i]);
    // The track list is created before any hero, directly below the root.
    root->CreateChild(ZIKLNKOBJ::TrackListName, "ZLIST", false, true);
    for (const char* name : {"MainCamera", "MainCamera2", "MainCamera3", "MainCamera4"})
      Publish(MakeAt(name, "ZGEOM", {}, root));
    // These are the objects whose received messages the wiring tests compare. RecorderOf finds
    // them by the same names.
    for (const char* name : {"rLensFlareController", "rLensFlareController2", "rActionControllerGeom"})
      recorders.push_back(Recorder(name));
    // The easiest difficulty gives the hero less health than every other.
    for (int d = 0; d < ZLWGameData::Difficulties; d++) data->hitpoints[d][HeroKind] = d == 0 ? 1.5f : 4.0f;
  }
  ~HeroTest() override {
    // The HUDs are members of this fixture and are destroyed after this body, so the game data
    // must let go of their addresses first.
    for (int i = 0; i < 4; i++) data->SetGameOSD(i, nullptr);
    ClearGlobals();
  }
  static void ClearGlobals() {
    for (const char* name : GlobalNames) GlobalCom.Remove(name, 0);
  }
  static void SetGlobal(const char* name, s32 value) { CProfileStore::PutLong(name, value); }

  // A hero whose properties name the player number, below a group of its own.
  TestHero* MakeHero(s32 player, const char* name = "Hero") {
    ZGEOM* place = MakeAt((std::string(name) + "Place").c_str(), "ZGROUP", {}, root);
    auto* hero = MakeAt<TestHero>(name, "TestHero", {}, place);
    if (!hero) return nullptr;
    // Builds the property block by hand, in the order ReadProperties takes it: one group for each
    // class level, with the values of a level behind its group. A property added to one of these
    // classes has to be added here at the same place, or the player number would be read from the
    // wrong position.
    DBLKWriter w(nullptr, 0);
    for (int i = 0; i < 3; i++) w.WriteGroup();  // linked, IK and controllable object
    w.WriteLong(0);
    w.WriteGroup();  // hands
    w.WriteGroup();  // player
    w.WriteLong(player);
    w.WriteGroup();  // hero
    DBLK block(w.GetBlock());
    hero->ReadProperties(&block);
    // The block reads from the writer's buffer, so the buffer is released only after the
    // properties are read.
    EngineFree(w.GetBlock());
    return hero;
  }
  // Made, reset and initialised, as a scene starts it.
  TestHero* StartHero(s32 player, const char* name = "Hero") {
    TestHero* hero = MakeHero(player, name);
    if (!hero) return nullptr;
    // PreInit comes before PostInit. The load tests use MakeHero alone, so that what they find in
    // the copy comes from the record and not from these two steps.
    hero->PreInit();
    hero->PostInit();
    return hero;
  }
  ZGEOM* Find(const char* name) { return root->FindChild(name); }
  u32 SceneValue(const char* name) {
    // Starts at 0 so that a name nobody published compares equal to no object; the ObjectHero
    // check for players 2 to 4 relies on it.
    s32 ref = 0;
    database->GetSceneCom()->GetLongValue(name, &ref);
    return u32(ref);
  }
  // Knows the three recorders made in the constructor. Callers use the result unchecked, so a name
  // outside those three must not be passed.
  LevelMessageRecorder* RecorderOf(const char* name) {
    for (LevelMessageRecorder* recorder : recorders)
      if (std::strcmp(recorder->GetAttachedGeom()->GetName(), name) == 0) return recorder;
    return nullptr;
  }
  // Gives the bare bytes of the hero's record. Tests compare two records byte by byte or overwrite
  // a field at a known offset before loading.
  static std::vector<u8> Saved(ZLWHERO* hero) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    hero->SaveRecord(&writer);
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  // False means the hero refused the record. The reader is given the bytes as they are, so damaged
  // ones reach LoadRecord unchanged.
  static bool Loaded(ZLWHERO* hero, const std::vector<u8>& bytes) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    return hero->LoadRecord(&reader);
  }
  // Advances engine time and runs one frame of the hero.
  void Frame(ZLWHERO* hero, ZTime ticks) {
    // Time adds up over the calls, and 1024 ticks make a second. A tenth of a second is 102.4
    // ticks, so a limit of 0.1 s is not yet reached after 102 ticks and is passed after 103.
    now += ticks;
    system->SetEngineTime(now);
    hero->FrameUpdate();
  }

  HeroHud huds[4];
  std::vector<LevelMessageRecorder*> recorders;
  ZTime now = 0;
};

// Player number, team and wiring -------------------------------------------------------------------------

TEST_F(HeroTest, ASinglePlayerHeroIsPlayerOneWhateverItsPropertiesSay) {
  Start("xxC03A");
  // Read between Start and StartHero, as the profile has filled the HUD by then and the hero has
  // not yet touched it.
  const s32 levelFromProfile = huds[0].level;
  // The properties ask for player 3. Everything below has to come out as for player 1, from the
  // camera to the HUD and the slot in the game data.
  TestHero* hero = StartHero(3);
  ASSERT_NE(hero, nullptr) << log.text();
  EXPECT_EQ(hero->GetPlayerNumber(), 1);
  EXPECT_EQ(hero->GetTeamId(), 0);
  EXPECT_EQ(hero->GetTeam()->GetRole(), TeamMember::RoleHero);
  EXPECT_TRUE(hero->IsPlayerControlled());
  EXPECT_EQ(SceneValue("ObjectHero"), ZGEOM::RefOf(hero));
  EXPECT_EQ(SceneValue("VanguardGround"), ZGEOM::RefOf(hero));
  EXPECT_EQ(hero->GetCameraGeom(), Find("MainCamera"));
  EXPECT_EQ(data->GetHero(0), hero);
  EXPECT_EQ(huds[0].setUpFor, hero);
  // Player 1 of a single-player game keeps the charisma level the profile gave its HUD.
  EXPECT_EQ(huds[0].level, levelFromProfile);
  // Comparing the whole list also proves that the message was sent once and that no other came
  // with it.
  EXPECT_EQ(RecorderOf("rLensFlareController")->received,
            std::vector<std::string>{
                MessageText("LensFlare_SetMainCamera", long(ZGEOM::RefOf(Find("MainCamera"))))});
  EXPECT_EQ(RecorderOf("rActionControllerGeom")->received,
            std::vector<std::string>{MessageText("AddActionEvaluator", long(ZGEOM::RefOf(hero)))});
}

struct MultiplayerCase {
  s32 player;
  s32 team;
  // The hero's own team bit together with the shared bit 0x80: team 3 gives 0x08 | 0x80 = 0x88,
  // and team 6 gives 0x40 | 0x80 = 0xC0.
  u32 ownMask;
  const char* published;
  s32 voiceOffset;
};

class HeroMultiplayerTest : public HeroTest, public testing::WithParamInterface<MultiplayerCase> {};

TEST_P(HeroMultiplayerTest, TheTeamAndCharismaComeFromThePlayersOwnValues) {
  const MultiplayerCase& c = GetParam();
  // The globals are set before the level starts and before the hero is made, because both take
  // part in the set-up.
  SetGlobal("Multiplayer", 1);
  for (int i = 0; i < 4; i++) {
    // Only the hero's own player carries the team and charisma the case expects.
    SetGlobal(("MP_Player" + std::to_string(i) + "Team").c_str(), i == c.player - 1 ? c.team : 1);
    SetGlobal(("MP_Player" + std::to_string(i) + "Charisma").c_str(), i == c.player - 1 ? 7 : 2);
  }
  Start("xxLW_MP_KOTH_02");
  TestHero* hero = StartHero(c.player);
  ASSERT_NE(hero, nullptr) << log.text();
  EXPECT_EQ(hero->GetPlayerNumber(), c.player);
  EXPECT_EQ(hero->GetTeamId(), c.team);
  EXPECT_EQ(hero->GetTeam()->GetOwnTeamMask(), c.ownMask);
  EXPECT_EQ(huds[c.player - 1].level, 7);
  EXPECT_EQ(huds[c.player - 1].experience, 0);
  EXPECT_EQ(SceneValue(c.published), ZGEOM::RefOf(hero));
  // Only player 1 is published under ObjectHero, while each player in the table has a
  // VanguardGround name of its own.
  EXPECT_EQ(SceneValue("ObjectHero"), c.player == 1 ? ZGEOM::RefOf(hero) : 0u);
  EXPECT_EQ(hero->GetCommandVoiceOffset(), c.voiceOffset);
  EXPECT_EQ(data->GetHero(c.player - 1), hero);
}

// The rows cover each of the four players. Players 1 and 2 get the voice offset -50, players 3 and
// 4 get 50. Teams 7 and 40 both end in the mask 0x80, so a large team number must not be shifted
// into some unrelated bit.
INSTANTIATE_TEST_SUITE_P(Players, HeroMultiplayerTest,
                         testing::Values(MultiplayerCase{1, 3, 0x88, "VanguardGround", -50},
                                         MultiplayerCase{2, 4, 0x90, "VanguardGround2", -50},
                                         MultiplayerCase{4, 6, 0xC0, "VanguardGround4", 50},
                                         // Team 7 is the shared bit itself; a team beyond it has no bit.
                                         MultiplayerCase{3, 7, 0x80, "VanguardGround3", 50},
                                         MultiplayerCase{3, 40, 0x80, "VanguardGround3", 50}));

TEST_F(HeroTest, PlayerTwosCameraGoesToItsOwnLensFlareController) {
  SetGlobal("Multiplayer", 1);
  Start("xxLW_MP_KOTH_02");
  TestHero* hero = StartHero(2);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->GetCameraGeom(), Find("MainCamera2"));
  EXPECT_EQ(RecorderOf("rLensFlareController2")->received,
            std::vector<std::string>{
                MessageText("LensFlare_SetMainCamera", long(ZGEOM::RefOf(Find("MainCamera2"))))});
  // The first player's controller has to stay silent, or player 2 would take over the camera of
  // the other view.
  EXPECT_TRUE(RecorderOf("rLensFlareController")->received.empty());
}

// The skin names a mesh, a group holding one named "Ground", or nothing in the level.
struct SkinCase {
  bool multiplayer;
  s32 player;
  const char* skin;
  const char* mesh;  // the path of the mesh taken; null for none
};

class HeroSkinTest : public HeroTest, public testing::WithParamInterface<SkinCase> {};

TEST_P(HeroSkinTest, AMultiplayerHeroTakesThePlayersSkinMesh) {
  const SkinCase& c = GetParam();
  if (c.multiplayer) SetGlobal("Multiplayer", 1);
  // Both groups hold a Body and a Ground, so a wrong choice inside the group shows. No Hero9 is
  // made, which gives the row whose name finds nothing.
  for (const char* name : {"Hero4", "Hero5"}) {
    ZGEOM* group = MakeAt(name, "ZGROUP", {}, root);
    ASSERT_NE(group, nullptr);
    MakeAt("Body", "ZGEOM", {}, group);
    MakeAt("Ground", "ZGEOM", {}, group);
  }
  GlobalCom.SetTextTyped(("MP_Player" + std::to_string(c.player - 1) + "Skin").c_str(), c.skin,
                         COMTYPE_STRING);
  Start(c.multiplayer ? "xxLW_MP_KOTH_02" : "xxC03A");
  // In the single-player row the skin names an existing mesh, yet it must be neither taken nor
  // complained about. That is why the expected log message below depends on the multiplayer flag.
  TestHero* hero = StartHero(c.player);
  ASSERT_NE(hero, nullptr) << log.text();
  if (!c.mesh) {
    EXPECT_TRUE(hero->skins.empty());
    // A name that finds nothing is the level's fault: said, the mesh kept.
    EXPECT_EQ(log.Contains("Unable to change mesh"), c.multiplayer) << log.text();
    return;
  }
  ASSERT_EQ(hero->skins.size(), 1u);
  EXPECT_EQ(hero->skins[0], Find(c.mesh));
}

// A path is taken as it stands, so Hero5\Body gives the Body. A name that leads to a group gives
// the mesh called Ground inside it, so Hero5 alone ends at Hero5\Ground.
INSTANTIATE_TEST_SUITE_P(Skins, HeroSkinTest,
                         testing::Values(SkinCase{true, 1, "Hero4\\Ground", "Hero4\\Ground"},
                                         SkinCase{true, 2, "Hero5\\Body", "Hero5\\Body"},
                                         SkinCase{true, 3, "Hero5", "Hero5\\Ground"},
                                         SkinCase{true, 4, "Hero9\\Ground", nullptr},
                                         SkinCase{false, 1, "Hero4\\Ground", nullptr}));

TEST_F(HeroTest, ActorsAndTheHeroShareOneEnemyList) {
  Start("xxC03A");
  SquadActor* actor = Actor("Guard", {}, root);
  ASSERT_NE(actor, nullptr);
  // The actor joins first, so the list already exists when the hero starts. The hero has to find
  // that list and must not create a second one.
  ZLWActor::JoinEnemyList(actor);
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  int lists = 0;
  ZLIST* list = nullptr;
  // The comma expression moves to the next node and then tests it, so the walk ends when the node
  // becomes null. It goes on after a match, because a second list of the same name is exactly what
  // the test is looking for.
  for (ZBaseGeom* node = root->GetNode(); (root->GetNextChild(&node), node);) {
    ZGEOM* geom = node->GetOwner();
    if (geom && geom->GetName() && std::strcmp(geom->GetName(), ZLWActor::EnemyListName) == 0) {
      lists++;
      list = dynamic_cast<ZLIST*>(geom);
    }
  }
  ASSERT_EQ(lists, 1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetMemberCount(), 2);
  // Members stand in the order in which they joined, the actor before the hero.
  EXPECT_EQ(list->GetMember(0), ZGEOM::RefOf(actor));
  EXPECT_EQ(list->GetMember(1), ZGEOM::RefOf(hero));
}

TEST_F(HeroTest, TheDestructorTellsTheActionControllerOnlyWhileItExists) {
  Start("xxC03A");
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  // Taken while the hero still exists, as the expected messages are put together after it is gone.
  const u32 ref = ZGEOM::RefOf(hero);
  LevelMessageRecorder* controller = RecorderOf("rActionControllerGeom");
  Delete(hero);
  EXPECT_EQ(controller->received,
            (std::vector<std::string>{MessageText("AddActionEvaluator", long(ref)),
                                      MessageText("RemoveActionEvaluator", long(ref))}));
  TestHero* second = StartHero(1, "Second");
  ASSERT_NE(second, nullptr);
  // Now the receiver goes first. The hero's destructor has to notice that the controller is
  // missing and finish without an error in the log.
  Delete(controller->GetAttachedGeom());
  Delete(second);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(HeroTest, TheGameCameraIsTheMainCamerasLWCamera1Routine) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->GetCamera(), nullptr);
  // The camera's routine is attached after the hero has started, so the hero cannot have picked it
  // up during its own set-up.
  ZEventBase* camera = Attach(Find("MainCamera"), "TestGameCamera");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(hero->GetCamera(), camera);
  // Found again at each use: a deleted camera is not reached.
  Delete(Find("MainCamera"));
  EXPECT_EQ(hero->GetCamera(), nullptr);
}

// The hero acts while exactly one mission of the zone is open. The test starts with one, sees the
// look, closes that mission and sees that a second call adds nothing.
TEST_F(HeroTest, TheHeroLooksAtAnObjectiveOnlyWhenItIsTheZonesLastOpenMission) {
  ZLWLevelController* controller = Start("xxC03A");
  TestHero* hero = StartHero(1);
  ASSERT_TRUE(controller && hero);
  auto* helper = dynamic_cast<TestCamHelper*>(Attach(hero, "TestCamHelper"));
  ASSERT_NE(helper, nullptr);
  ZGEOM* target = MakeAt("Target", "ZGEOM", {300, 0, 40}, root);
  CSaveMissions* missions = controller->GetProfile()->GetMissions();
  // Counted anew at each call, since the second half of the test changes how many missions are
  // done.
  auto open = [missions] {
    return missions->CountZoneMissions("C03A") - missions->CountZoneMissionsDone("C03A");
  };
  ASSERT_EQ(open(), 1);
  hero->LookAtIfLastObjective(target);
  ASSERT_EQ(helper->lookAts.size(), 1u);
  EXPECT_EQ(helper->lookAts[0], target);
  // With the last one done nothing is left to look at.
  CZoneMissionList list{};
  // Flag missions are closed by setting the level variable of the same name to 1. The count is
  // checked again afterwards, so the final expectation cannot pass with a mission still open.
  missions->GetZoneMissionList(&list, "C03A");
  for (int i = 0; i < list.count; i++)
    if (list.kinds[i] == MISSIONKIND_FLAG) missions->SetLevelVar(list.names[i], 1);
  ASSERT_EQ(open(), 0);
  hero->LookAtIfLastObjective(target);
  EXPECT_EQ(helper->lookAts.size(), 1u);
}

// Health and the level's rules ------------------------------------------------------------------------

struct HealthCase {
  const char* scene;
  float health;
};

class HeroHealthTest : public HeroTest, public testing::WithParamInterface<HealthCase> {};

TEST_P(HeroHealthTest, TheFirstZoneAlwaysGivesTheEasiestHealth) {
  Start(GetParam().scene);
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  EXPECT_FLOAT_EQ(hero->GetMaxHealth(), GetParam().health);
  EXPECT_FLOAT_EQ(hero->GetHealth(), GetParam().health);
}

// The table value is multiplied by 100. Zones C01A and C01B read the easiest row, 1.5 * 100 = 150,
// while C03A and C05R read a harder one, 4.0 * 100 = 400.
INSTANTIATE_TEST_SUITE_P(Zones, HeroHealthTest,
                         testing::Values(HealthCase{"xxC01A", 150.0f}, HealthCase{"xxC01B", 150.0f},
                                         HealthCase{"xxC03A", 400.0f}, HealthCase{"xxC05R", 400.0f}));

// Start is left out, so there is no zone to read rules from: the health stays at its default and
// both level rules stay on.
TEST_F(HeroTest, WithoutALevelControllerTheHeroKeepsItsDefaultHealth) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  EXPECT_FLOAT_EQ(hero->GetMaxHealth(), ZLWHERO::DefaultHealth);
  EXPECT_TRUE(hero->IsBackOffset());
  EXPECT_TRUE(hero->IsRecruitCall());
}

TEST_F(HeroTest, AMultiplayerHeroTakesTheMultiplayerHealthAndTougherHands) {
  SetGlobal("Multiplayer", 1);
  Start("xxLW_MP_KOTH_03");
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  EXPECT_FLOAT_EQ(hero->GetMaxHealth(), data->heroMP * 100.0f);
  EXPECT_FLOAT_EQ(hero->GetHealth(), data->heroMP * 100.0f);
  // Hit zone 1 keeps the factor 1, while zones 2 and 3 are raised to 5.
  EXPECT_FLOAT_EQ(hero->GetHitZoneFactor(1), 1.0f);
  EXPECT_FLOAT_EQ(hero->GetHitZoneFactor(2), 5.0f);
  EXPECT_FLOAT_EQ(hero->GetHitZoneFactor(3), 5.0f);
}

struct LevelRuleCase {
  const char* scene;
  bool demo2A;
  bool backOffset;
  bool recruitCall;
};

class HeroLevelRuleTest : public HeroTest, public testing::WithParamInterface<LevelRuleCase> {};

TEST_P(HeroLevelRuleTest, TheZoneSetsTheBackOffsetAndTheRecruitCall) {
  const LevelRuleCase& c = GetParam();
  if (c.demo2A) SetGlobal("DEMO2A", 1);
  Start(c.scene);
  // Raised before the hero exists, so that finding it down afterwards shows that the hero's own
  // start cleared it.
  huds[0].SetHitAnnounced(true);
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->IsBackOffset(), c.backOffset);
  EXPECT_EQ(hero->IsRecruitCall(), c.recruitCall);
  EXPECT_FALSE(huds[0].IsHitAnnounced()) << "the hero's reset clears the hit flag";
}

// The back offset is off in the C01 and C02 rows and on in C03A. The recruit call is off in C02A
// alone, and the DEMO2A global turns it back on there without touching the back offset.
INSTANTIATE_TEST_SUITE_P(Levels, HeroLevelRuleTest,
                         testing::Values(LevelRuleCase{"xxC01A", false, false, true},
                                         LevelRuleCase{"xxC02A", false, false, false},
                                         LevelRuleCase{"xxC02A", true, false, true},
                                         LevelRuleCase{"xxC02B", false, false, true},
                                         LevelRuleCase{"xxC03A", false, true, true}));

TEST_F(HeroTest, RestartsKeepTheHerosOneSquadRecord) {
  Start("xxC03A");
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  // Counted after the first start, when the hero's own squad is already included. Its index is
  // therefore the last one, squads - 1, and further resets must not add another.
  const int squads = data->GetSquadCount();
  ASSERT_NE(hero->GetSquad(), nullptr);
  hero->PreInit();
  hero->PreInit();
  EXPECT_EQ(data->GetSquadCount(), squads);
  EXPECT_EQ(hero->GetSquadIndex(), squads - 1);
}

// Input, eye height, water ------------------------------------------------------------------------------

struct EyeCase {
  u32 flags;
  bool armed;
  float goal;
};

class HeroEyeTest : public HeroTest, public testing::WithParamInterface<EyeCase> {};

TEST_P(HeroEyeTest, TheEyeHeightMovesAtItsSpeedTowardTheStancesHeight) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  if (GetParam().armed) {
    ZGEOM* pistol = MakeAt("Pistol", "ZItem", {}, root);
    ASSERT_NE(pistol, nullptr);
    hero->AttachFirstHand(ZGEOM::RefOf(pistol));
    ASSERT_EQ(hero->GetFirstHand()->GetItemRef(), ZGEOM::RefOf(pistol));
  }
  hero->SetControlFlags(GetParam().flags);
  // The goal is checked on its own first, so a wrong goal is not mistaken for a wrong speed.
  EXPECT_FLOAT_EQ(hero->EyeHeightGoal(), GetParam().goal);
  // 180 to start with: a fifth of a second moves it 15 units, never past the goal.
  hero->StepEyeHeight(0.2f);
  // The speed is 75 units a second, and 75 * 0.2 = 15. Each goal other than 180 lies at least 15
  // away, so the first step is a whole one; for the goal 165 it lands exactly on it.
  const float expected = GetParam().goal > 180.0f ? 195.0f : GetParam().goal < 180.0f ? 165.0f : 180.0f;
  EXPECT_FLOAT_EQ(hero->GetEyeHeight(), expected);
  // Twenty steps could cover 300 units, far more than the largest distance of 60, so the eye must
  // have stopped at the goal and not swung past it.
  for (int i = 0; i < 20; i++) hero->StepEyeHeight(0.2f);
  EXPECT_FLOAT_EQ(hero->GetEyeHeight(), GetParam().goal);
}

constexpr u32 Sneak = ZLWHERO::FlagWalkModifier;
// Standing is 180 with or without an item in hand. Sneaking is 155 while moving and 120 at rest,
// each 10 higher with an item in the first hand. Swimming gives 210 and wins over sneaking.
INSTANTIATE_TEST_SUITE_P(Stances, HeroEyeTest,
                         testing::Values(EyeCase{0, false, 180.0f}, EyeCase{0, true, 180.0f},
                                         EyeCase{Sneak | ZPlayer::ControlForward, true, 165.0f},
                                         EyeCase{Sneak | ZPlayer::ControlForward, false, 155.0f},
                                         EyeCase{Sneak | ZPlayer::ControlRun, false, 155.0f},
                                         EyeCase{Sneak, true, 130.0f}, EyeCase{Sneak, false, 120.0f},
                                         EyeCase{ZLWHERO::FlagSwimming, false, 210.0f},
                                         EyeCase{ZLWHERO::FlagSwimming | Sneak, true, 210.0f}));

TEST_F(HeroTest, PrecisionAimWithTheWalkModifierMovesTheEyeFourTimesFaster) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  hero->SetControlFlags(ZLWHERO::FlagWalkModifier | ZLWHERO::FlagPrecisionAim);
  // The usual 75 units a second become 300, so a tenth of a second lowers the eye by 30, from 180
  // to 150. The goal of 120 is not reached yet, so the full step shows.
  hero->StepEyeHeight(0.1f);
  EXPECT_FLOAT_EQ(hero->GetEyeHeight(), 150.0f);
}

class HeroWalkModifierTest : public HeroTest, public testing::WithParamInterface<u32> {};

TEST_P(HeroWalkModifierTest, TheWalkModifierKeepsItsStateWhileMountedWadingOrSwimming) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  // SetControlFlags replaces the whole word. The blocking flag is therefore the only one set here,
  // and the modifier starts out off.
  hero->SetControlFlags(GetParam());
  hero->SetWalkModifier(true);
  EXPECT_EQ(hero->GetControlFlags() & ZLWHERO::FlagWalkModifier, 0u);
  // The same rule from the other side: with the modifier already on, a release must be ignored as
  // well. Without any of the three flags the call works again, as the last lines show.
  hero->SetControlFlags(GetParam() | ZLWHERO::FlagWalkModifier);
  hero->SetWalkModifier(false);
  EXPECT_NE(hero->GetControlFlags() & ZLWHERO::FlagWalkModifier, 0u);
  hero->SetControlFlags(0);
  hero->SetWalkModifier(true);
  EXPECT_TRUE(hero->IsWalkModifier());
}

INSTANTIATE_TEST_SUITE_P(Flags, HeroWalkModifierTest,
                         testing::Values(ZLWHERO::FlagMountedGun, ZLWHERO::FlagWading,
                                         ZLWHERO::FlagSwimming));

struct StanceCase {
  u32 flags;
  bool noticed;
  bool unnoticed;
};

class HeroStanceTest : public HeroTest, public testing::WithParamInterface<StanceCase> {};

// The two answers are not opposites, so both are checked. Running while busy gives neither, and
// running with the walk modifier set gives both at once.
TEST_P(HeroStanceTest, RunningIsNoticedAndSneakingOrWalkingIsNot) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  hero->SetControlFlags(GetParam().flags);
  EXPECT_EQ(hero->IsNoticedNear(), GetParam().noticed);
  EXPECT_EQ(hero->IsUnnoticedNear(), GetParam().unnoticed);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, HeroStanceTest,
    testing::Values(StanceCase{0, false, true}, StanceCase{ZPlayer::ControlRun, true, false},
                    StanceCase{ZPlayer::ControlRun | ZLWHERO::FlagBusy, false, false},
                    StanceCase{ZPlayer::ControlRun | ZLWHERO::FlagWalkModifier, true, true},
                    StanceCase{ZPlayer::ControlForward, false, true}));

TEST_F(HeroTest, TheFirePressHasAnEdgeUntilItsConsumerClearsIt) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  hero->SetFirePressed(true);
  EXPECT_TRUE(hero->WasFirePressed());
  // The consumer takes the press while the button is still down. Setting true again is then no new
  // press; it needs a false in between before WasFirePressed turns true once more.
  hero->ClearFirePressed();
  hero->SetFirePressed(true);
  EXPECT_FALSE(hero->WasFirePressed()) << "held, not pressed again";
  hero->SetFirePressed(false);
  hero->SetFirePressed(true);
  EXPECT_TRUE(hero->WasFirePressed());
}

TEST_F(HeroTest, SwimmingLastsATenthOfASecondPastTheWaterAndHidesTheWeapon) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  ZGEOM* pool = MakeAt("Pool", "WaterSwimPool", {}, root);
  ASSERT_NE(pool, nullptr);
  // The dead hero does not move, so the ground stays what the test sets.
  hero->SetControlFlags(ZLWHERO::FlagDead);
  hero->SetGroundRef(ZGEOM::RefOf(pool));
  Frame(hero, 10);
  EXPECT_NE(hero->GetControlFlags() & ZLWHERO::FlagSwimming, 0u);
  EXPECT_EQ(hero->GetHideReasons() & ZLWHERO::HideSwimming, ZLWHERO::HideSwimming);
  hero->SetGroundRef(0);
  // The water was last touched at tick 10. At tick 112 the gap is 102 ticks, about 0.0996 s, and
  // the hero still swims; one tick later it is 103, about 0.1006 s, and swimming ends. The hide
  // reason goes with the flag, so the weapon comes back in the same frame.
  Frame(hero, 102);
  EXPECT_NE(hero->GetControlFlags() & ZLWHERO::FlagSwimming, 0u) << "0.1 s has not passed";
  EXPECT_EQ(hero->GetHideReasons() & ZLWHERO::HideSwimming, ZLWHERO::HideSwimming);
  Frame(hero, 1);
  EXPECT_EQ(hero->GetControlFlags() & ZLWHERO::FlagSwimming, 0u);
  EXPECT_EQ(hero->GetHideReasons() & ZLWHERO::HideSwimming, 0u);
}

struct HoldCase {
  s32 kind;  // -1: a weapon without a template
  bool precision;
  bool allowed;
};

class HeroHoldTest : public HeroTest, public testing::WithParamInterface<HoldCase> {};

TEST_P(HeroHoldTest, AHeavyWeaponIsNeitherReloadedNorChamberedInPrecisionAim) {
  const HoldCase& c = GetParam();
  TestHero* hero = StartHero(1);
  auto* launcher = MakeAt<KindTemplate>("Launcher", "KindTemplate", {}, root);
  auto* weapon = MakeAt<KindWeapon>("Weapon", "KindWeapon", {}, root);
  ASSERT_TRUE(hero && launcher && weapon) << log.text();
  launcher->kind = c.kind;
  // For kind -1 the template stays unlinked and its odd kind is never read through the weapon.
  // Such a weapon counts as allowed.
  if (c.kind >= 0) weapon->weaponTemplate = launcher;
  hero->SetControlFlags(c.precision ? ZLWHERO::FlagPrecisionAim : 0);
  EXPECT_EQ(hero->CanReload(weapon), c.allowed);
  EXPECT_EQ(hero->CanChamber(weapon), c.allowed);
}

// Both conditions are needed for a refusal: the rocket launcher may be reloaded outside precision
// aim, and the rifle may be reloaded during it.
INSTANTIATE_TEST_SUITE_P(Kinds, HeroHoldTest,
                         testing::Values(HoldCase{ZItemTemplateWeapon::RocketLauncher, true, false},
                                         HoldCase{ZItemTemplateWeapon::RocketLauncher, false, true},
                                         HoldCase{ZItemTemplateWeapon::Rifle, true, true},
                                         HoldCase{-1, true, true}));

class HeroWaterEffectTest : public HeroTest, public testing::WithParamInterface<u32> {};

TEST_P(HeroWaterEffectTest, WadingOrSwimmingFeetSplashWithTheLevelsWaterEffect) {
  TestHero* hero = StartHero(1);
  ZGEOM* splash = MakeAt("Splash", "ZGROUP", {}, root);
  ASSERT_TRUE(hero && splash);
  MakeAt("Drop", "ZGEOM", {}, splash);
  database->GetEffectTable().SetGroup(ZLWHERO::WaterEffectKey, "Splash");
  // Counts the groups called Splash by searching on from the last one found. The original made
  // above counts as one, so each effect that is started shows as one more.
  auto splashes = [this] {
    int count = 0;
    for (ZBaseGeom* after = nullptr; ZGEOM* geom = root->FindChild("Splash", after); after = geom->GetNode())
      count++;
    return count;
  };
  hero->SetControlFlags(0);
  hero->EmitBoneParticles(1.0f);
  EXPECT_EQ(splashes(), 1) << "on land the engine's foot effect";
  hero->SetControlFlags(GetParam());
  hero->EmitBoneParticles(1.0f);
  EXPECT_EQ(splashes(), 2);
  database->GetEffectTable().SetGroup(ZLWHERO::WaterEffectKey, "");
}

// Either flag is enough by itself; wading and swimming lead to the same effect group.
INSTANTIATE_TEST_SUITE_P(Water, HeroWaterEffectTest,
                         testing::Values(ZLWHERO::FlagWading, ZLWHERO::FlagSwimming));

// The hero's sounds through a sound module of a bank with a footstep for the "Default" material and
// a sound set holding the hero's own "Default" step.
class HeroSoundTest : public HeroTest {
 protected:
  // The two steps are separate sounds made from one wave, so the id in a sound record tells which
  // way the hero took. The material mud gets no mapping on purpose: with it the step has to come
  // from the hero's set or from the Default material.
  HeroSoundTest() : sounds(system) {
    const u32 wave = bank.AddWave("Hello", 0x100, 2.0f);
    voice = bank.AddWave("Halt", 0x100, 2.0f);
    materialStep = bank.AddSound("Step", wave, 10.0f, 1.0f);
    ownStep = bank.AddSound("Default", wave, 10.0f, 1.0f);
    const u32 fallback = bank.AddMaterial("Default");
    shoe = bank.AddMaterial("shoe");
    mud = bank.AddMaterial("mud");
    bank.AddMapping("DefaultShoe", materialStep, fallback, shoe);
    set = bank.AddSet("HeroSteps", 0, {ownStep});
    // The bank is handed to the sound module once it has been filled.
    sounds.SetBank(bank);
  }
  ZSoundObject* Record(u32 id) { return sounds.sound->GetSoundObject(id); }

  SoundBankWriter bank;
  TestSoundModule sounds;
  u32 voice = 0, materialStep = 0, ownStep = 0, shoe = 0, mud = 0, set = 0;
};

TEST_F(HeroSoundTest, AGroundWithoutAStepSoundsTheHerosOwnDefaultStep) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetFootWear(shoe);
  hero->SetGroundMaterial(mud);
  hero->SetSoundRef(s32(set));
  // Mud with this shoe has no mapping, so the search falls back. The hero's own set holds an entry
  // called Default, and that comes before the Default material of the bank.
  u32 id = hero->PlayFootstep(true);
  ASSERT_NE(Record(id), nullptr);
  EXPECT_EQ(Record(id)->requestedSound, ownStep);
  // A sound set without the entry leaves the engine's "Default" material.
  hero->SetSoundRef(0);
  id = hero->PlayFootstep(true);
  ASSERT_NE(Record(id), nullptr);
  EXPECT_EQ(Record(id)->requestedSound, materialStep);
  hero->SetControlFlags(ZLWHERO::FlagWalkModifier);
  EXPECT_EQ(hero->PlayFootstep(true), 0u) << "sneaking is silent";
}

TEST_F(HeroSoundTest, AHeadSoundWaitsForThePreviousOneToEnd) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr) << log.text();
  const u32 first = hero->StartHeadSoundAtPos(voice);
  ASSERT_NE(Record(first), nullptr);
  EXPECT_EQ(hero->StartHeadSoundAtPos(voice), 0u) << "the first still plays";
  // Marks the record as ended by hand, so the test does not have to wait out the two seconds of
  // the wave.
  Record(first)->state = SOUNDSTATE_ENDED;
  const u32 second = hero->StartHeadSoundAtPos(voice);
  ASSERT_NE(Record(second), nullptr);
  EXPECT_EQ(hero->StartHeadSoundAtPos(voice), 0u);
  // Here the record itself goes away. The hero must treat an id that no longer leads to a record
  // like a sound that has ended, or it would stay mute from then on.
  sounds.sound->FreeSoundObjectById(second);
  EXPECT_NE(hero->StartHeadSoundAtPos(voice), 0u) << "a freed record has ended";
}

TEST_F(HeroSoundTest, ALandingSoundsBothFeetTheSecondLaterAndAtTheLandingsVolume) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetFootWear(shoe);
  hero->SetGroundMaterial(mud);
  hero->SetSoundRef(s32(set));
  // The returned id belongs to the delayed second step. The volume is given in percent, so 45
  // becomes the factor 0.45.
  const u32 second = hero->PlayLandingFootsteps(45.0f, 0.1f);
  ASSERT_NE(Record(second), nullptr);
  EXPECT_EQ(Record(second)->startDelay, 0.1f);
  EXPECT_NEAR(Record(second)->volumeFactor, 0.45f, 1e-6f);
  // A negative volume means that none is given: the delay still applies, while the step keeps the
  // volume it has of its own.
  const u32 kept = hero->PlayLandingFootsteps(-1.0f, 0.075f);
  ASSERT_NE(Record(kept), nullptr);
  EXPECT_EQ(Record(kept)->startDelay, 0.075f);
  EXPECT_NE(Record(kept)->volumeFactor, 0.45f) << "its own volume";
}

TEST_F(HeroSoundTest, TheBatSwingSoundsADrawnSwingOfTheHerosSetAtReducedVolume) {
  SoundBankWriter swings;
  const u32 wave = swings.AddWave("Whoosh", 0x100, 1.0f);
  const u32 first = swings.AddSound("Hero_Swing1", wave, 10.0f, 1.0f);
  const u32 second = swings.AddSound("Hero_Swing2", wave, 10.0f, 1.0f);
  const u32 swingSet = swings.AddSet("HeroSwings", 0, {first, second});
  sounds.SetBank(swings);
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetSoundRef(s32(swingSet));
  // Two prepared random draws, used in turn. With two sounds in the set, 0.75 * 2 = 1.5 picks
  // index 1, the second swing, and 0.1 * 2 = 0.2 picks index 0, the first.
  system->Push({0.75f, 0.1f});
  u32 id = hero->PlaySwingSound(0.5f);
  ASSERT_NE(Record(id), nullptr);
  EXPECT_EQ(Record(id)->requestedSound, second);
  EXPECT_EQ(Record(id)->volumeFactor, 0.5f);
  id = hero->PlaySwingSound(0.5f);
  ASSERT_NE(Record(id), nullptr);
  EXPECT_EQ(Record(id)->requestedSound, first);
}

// Frame ----------------------------------------------------------------------------------------------------

TEST_F(HeroTest, ADeadHeroRunsNeitherItsMovementNorTheContextActionSearch) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  Frame(hero, 10);
  EXPECT_EQ(hero->controlSteps, 1);
  EXPECT_EQ(hero->searches, 1);
  // The dead flag is added to the word the frame left behind, so the other flags stay as they were
  // and the flag alone makes the difference.
  hero->SetControlFlags(hero->GetControlFlags() | ZLWHERO::FlagDead);
  Frame(hero, 10);
  EXPECT_EQ(hero->controlSteps, 1);
  EXPECT_EQ(hero->searches, 1);
}

TEST_F(HeroTest, ADeadHeroOpensTheDeadMenuOnceItsDelayHasPassed) {
  Start("xxC03A");
  LevelMessageRecorder* menu = Recorder("rDEADMENU");
  TestHero* hero = StartHero(1);
  ASSERT_TRUE(hero && menu);
  hero->SetControlFlags(hero->GetControlFlags() | ZLWHERO::FlagDead);
  // The two values add up to three seconds, 3 * 1024 = 3072 ticks. At 3071 the menu has to stay
  // closed, and the next tick opens it.
  hero->SetDeathTime(1.0f, 2.0f);
  Frame(hero, 3 * 1024 - 1);
  EXPECT_TRUE(menu->received.empty());
  Frame(hero, 1);
  EXPECT_EQ(menu->received, std::vector<std::string>{MessageText("Msg_OpenWindow", 0)});
  // Setting the time back to 0 is what makes the menu open once: a further second of frames sends
  // no second message.
  EXPECT_EQ(hero->GetDeathTime(), 0.0f);
  Frame(hero, 1024);
  EXPECT_EQ(menu->received.size(), 1u);
}

TEST_F(HeroTest, TheAimingHelpersPrecisionAimIsMirroredIntoTheFlagWord) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->GetCamHelper(), nullptr);
  auto* helper = dynamic_cast<TestCamHelper*>(Attach(hero, "TestCamHelper"));
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(hero->GetCamHelper(), helper);
  helper->precision = true;
  Frame(hero, 10);
  // The flag follows the helper in both directions, so it also has to fall in the first frame
  // after the helper drops precision aim.
  EXPECT_NE(hero->GetControlFlags() & ZLWHERO::FlagPrecisionAim, 0u);
  EXPECT_EQ(helper->transitions, 1);
  EXPECT_EQ(helper->updates, 1) << "the helper's update is the hero's control step";
  helper->precision = false;
  Frame(hero, 10);
  EXPECT_EQ(hero->GetControlFlags() & ZLWHERO::FlagPrecisionAim, 0u);
}

TEST_F(HeroTest, TheTrailSumsItsSegmentsInStorageOrder) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  // Entries not yet written are points at the origin.
  hero->SampleTrail({100, 0, 0});
  EXPECT_FLOAT_EQ(hero->GetTrailLength(), 100.0f);
  hero->SampleTrail({100, 0, 50});
  EXPECT_FLOAT_EQ(hero->GetTrailLength(), 50.0f + std::sqrt(100.0f * 100.0f + 50.0f * 50.0f));
  // Fills the remaining entries with one and the same point, so they add nothing and the length is
  // the 50 between entries 0 and 1. The index is back at 0 after the last of them.
  for (int i = 2; i < ZLWHERO::TrailEntries; i++) hero->SampleTrail({100, 0, 50});
  EXPECT_EQ(hero->GetTrailIndex(), 0);
  EXPECT_FLOAT_EQ(hero->GetTrailLength(), 50.0f);
  // The ring wraps: the first entry is overwritten, and the sum still runs from entry 0 to 9.
  hero->SampleTrail({100, 0, 150});
  // Entry 0 now lies 100 from entry 1. It lies 100 from the last entry as well, but that step
  // across the seam is not counted, or the sum would be 200.
  EXPECT_FLOAT_EQ(hero->GetTrailLength(), 100.0f);
}

TEST_F(HeroTest, TheFrameSamplesTheTrailOnlyAfterATenthOfASecond) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  // 102 ticks are about 0.0996 s and leave the trail alone; the 103rd takes the first sample. The
  // 50 ticks after it are too few for another, so the interval runs from the last sample.
  Frame(hero, 102);
  EXPECT_EQ(hero->GetTrailIndex(), 0);
  Frame(hero, 1);
  EXPECT_EQ(hero->GetTrailIndex(), 1);
  Frame(hero, 50);
  EXPECT_EQ(hero->GetTrailIndex(), 1);
}

// Console variable ------------------------------------------------------------------------------------------

TEST_F(HeroTest, EachHeroWithdrawsOnlyItsOwnShowFollow) {
  SetGlobal("Multiplayer", 1);
  Start("xxLW_MP_KOTH_02");
  TestHero* first = StartHero(1);
  TestHero* second = StartHero(2, "Second");
  ASSERT_TRUE(first && second);
  // Both heroes offer the same variable. Deleting the first must not take the second one's entry
  // along, or the command below would reach nobody.
  Delete(first);
  console.ExecuteText("Show_Follow 1");
  EXPECT_FLOAT_EQ(second->GetShowFollow(), 1.0f);
}

// Saved record ----------------------------------------------------------------------------------------------

TEST_F(HeroTest, ASavedHeroLoadsItsFollowersAndSavesTheSameBytes) {
  Start("xxC03A");
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  ZLWHeroFollower follower;
  follower.actor = 77;
  follower.assignedPosition = {1, 2, 3};
  follower.mode = 2;
  follower.slot = 5;
  ASSERT_TRUE(hero->AddFollowerRecord(follower));
  // The same actor is added a second time with another slot. Both records are kept, and the slots
  // 5 and 9 show after loading that their order is kept too.
  follower.slot = 9;
  ASSERT_TRUE(hero->AddFollowerRecord(follower));
  hero->SetActionButton(true);
  hero->SetHealth(123.0f);
  hero->SetCurrentAction(CAction::AttachToGeom(Find("MainCamera2"), "MainCamera2", "Use", 1, 0, 0, 0, 0));
  const std::vector<u8> saved = Saved(hero);

  // Made but not started, so its squad index and its place in the game data can come from the
  // record alone.
  TestHero* copy = MakeHero(1, "Copy");
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(Loaded(copy, saved)) << log.text();
  EXPECT_EQ(copy->GetFollowerCount(), 2);
  EXPECT_EQ(copy->GetFollowerRecord(0).slot, 5);
  EXPECT_EQ(copy->GetFollowerRecord(1).slot, 9);
  EXPECT_FLOAT_EQ(copy->GetHealth(), 123.0f);
  EXPECT_STREQ(copy->GetCurrentActionName(), "MainCamera2");
  EXPECT_FALSE(copy->IsActionButton());
  EXPECT_EQ(copy->GetSquadIndex(), hero->GetSquadIndex());
  // Loading also registers the hero: slot 0 of the game data changes over from the first hero to
  // the copy.
  EXPECT_EQ(data->GetHero(0), copy);
  // The copy comes up with the action button released although it was down at saving. The first
  // hero releases it too, so that the two records can match in every byte.
  hero->SetActionButton(false);
  EXPECT_EQ(Saved(copy), Saved(hero));
}

// A saved game restores the game data's squads after the scene's objects: the hero keeps its squad
// index while they are not there yet; an index beyond the squad array is dropped.
TEST_F(HeroTest, ALoadedHeroKeepsItsSquadWhileTheSquadsAreStillToBeRestored) {
  Start("xxC03A");
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  const s32 index = hero->GetSquadIndex();
  ASSERT_GE(index, 0);
  const std::vector<u8> saved = Saved(hero);
  const int squads = data->GetSquadCount();
  // Imitates the moment of loading at which the squads are not back yet. The index must be kept
  // although it lies beyond the current count; once the count is restored it leads to the same
  // squad as before.
  data->squads.count = 0;
  TestHero* copy = MakeHero(1, "Copy");
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(Loaded(copy, saved)) << log.text();
  EXPECT_EQ(copy->GetSquadIndex(), index);
  data->squads.count = squads;
  EXPECT_EQ(copy->GetSquad(), hero->GetSquad());
  EXPECT_EQ(Saved(copy), saved);

  std::vector<u8> far = saved;
  const s32 beyond = ZLWGameData::iMaxSquads;
  // The squad index is the last word of the record. It is replaced by iMaxSquads, the first index
  // past the array. The load still succeeds and the hero is left without a squad, at -1, so a bad
  // index does not cost the player the whole record.
  memcpy(far.data() + far.size() - sizeof(s32), &beyond, sizeof(s32));
  ASSERT_TRUE(Loaded(copy, far)) << log.text();
  EXPECT_EQ(copy->GetSquadIndex(), -1);
}

// Where the counts and the action name's length sit in a record of a hero without followers or slots.
struct DamageCase {
  const char* what;
  size_t offset;
  u32 value;
};

class HeroDamagedRecordTest : public HeroTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(HeroDamagedRecordTest, ALoadRefusesCountsBeyondTheTablesAndTextsBeyondTheStream) {
  TestHero* hero = StartHero(1);
  ASSERT_NE(hero, nullptr);
  std::vector<u8> bytes = Saved(hero);
  // Makes sure the four bytes written next lie inside the record, in case the layout gets shorter.
  ASSERT_GE(bytes.size(), GetParam().offset + 4);
  const u32 value = GetParam().value;
  std::memcpy(&bytes[GetParam().offset], &value, 4);
  EXPECT_FALSE(Loaded(hero, bytes)) << GetParam().what;
}

// Without an action name the name's length follows 34 bytes (blood, four words, the mounted byte,
// three words, two stamps); the follower count follows it, 51 bytes of health and timers and 190
// bytes of items, placements, input and view values.
constexpr size_t NameAt = 34;
// 34 + 4 + 51 + 190 = 279, with the slot count in the next word at 283. The sum holds for an empty
// action name, as the text would stand in between. A field added to the record ahead of these
// counts has to be added here too, or the test would damage something else.
constexpr size_t FollowersAt = NameAt + 4 + 51 + 190;
// Read as a signed number 0xFFFFFFF0 is -16, so a check against the end of the stream alone would
// not be enough. A count of 18 is already too many for the followers and for the slots.
INSTANTIATE_TEST_SUITE_P(Damage, HeroDamagedRecordTest,
                         testing::Values(DamageCase{"a text past the end", NameAt, 100000},
                                         DamageCase{"a negative text length", NameAt, 0xFFFFFFF0u},
                                         DamageCase{"18 followers", FollowersAt, 18},
                                         DamageCase{"18 slots", FollowersAt + 4, 18}));

// The level's fog reaches the camera the hero looks through ------------------------------------------

TEST_F(HeroTest, TheFogColourBecomesTheBackColourOfItsHerosMainCameraControl) {
  Start("xxC03A");
  auto* camera = MakeAt<ZCAMERA>("FogCamera", "ZCAMERA", {}, root);
  ASSERT_NE(camera, nullptr);
  auto* control =
      dynamic_cast<ZCAMERA_MainCameraControl*>(camera->CreateEvent("ZCAMERA_MainCameraControl", 0));
  ASSERT_NE(control, nullptr);
  // Replaces the plain object that the fixture published under this name. It has to happen before
  // the hero starts, as the hero takes its camera from this value during its set-up.
  database->GetSceneCom()->SetLongTyped("MainCamera", s32(ZGEOM::RefOf(camera)), COMTYPE_GEOMREF);
  TestHero* hero = StartHero(1);
  ASSERT_EQ(hero->GetCameraGeom(), camera);
  const s32 back[3] = {64, 128, 192};
  database->GetSceneCom()->SetIntArrayTyped("CameraBackColor", back, 3, COMTYPE_LONG);
  ZGEOM* fogGeom = MakeAt("Fog", "ZGEOM", {}, root);
  auto* fog = dynamic_cast<FogController*>(fogGeom->CreateEvent("ZGEOM_FogController", 0));
  ASSERT_NE(fog, nullptr);
  // The controller has no property block here, so its set-up is called directly, followed by init
  // and start, before the first frame update.
  fog->SetUpWithoutProperties();
  fog->OnInit();
  fog->OnStart();
  system->SetTimeDelta(0.1f);
  fog->OnFrameUpdate();
  // The three base values in hexadecimal, red highest: 64, 128 and 192 are 0x40, 0x80 and 0xC0.
  EXPECT_EQ(control->GetSceneBackColor(), 0x4080C0u) << "the base colour without bursts";
  // A red burst covering the hero fully at strength 0.4 tints the colour toward red.
  FogBurst burst{hero->GetNode()->GetPos(), now, 10.0f, 1.0e6f, 0.4f, {1.0f, 0.0f, 0.0f}};
  fog->AddBurst(burst);
  // One second later the burst is still at work, so the frame has to mix it in.
  system->SetEngineTime(now + 1024);
  fog->OnFrameUpdate();
  // Each channel moves 0.4 of the way to the burst's colour. Red goes from 64 to 64 + 0.4 * 191 =
  // 140.4, green to 128 * 0.6 = 76.8 and blue to 192 * 0.6 = 115.2. With the fractions cut off
  // that is 140, 76 and 115, or 0x8C, 0x4C and 0x73.
  EXPECT_EQ(control->GetSceneBackColor(), 0x8C4C73u);
}

}  // namespace
