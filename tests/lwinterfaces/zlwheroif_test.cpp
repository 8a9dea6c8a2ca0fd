// The hero interface called as compiled scripts call it: its own methods before the link and geom
// interfaces', the notice on the own player's HUD, placing the hero onto an object and the saved
// form.
#include "LWInterfaces/zlwheroif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/mp_gamecontroller.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zaimsource.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwhero.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zrand.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/script/scripttestsupport.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

enum Method : u16 { ShowNotice, Resurrect, BeamToSpawnpoint, BeamToRef, GetTeam, GetPlayerNumber };

// A HUD that keeps the notices it is given and counts the heroes set up on it.
class NoticeOSD : public ZGameOSD {
 public:
  void SetupForPlayer(ZGEOM*) override { ++setups; }
  void ShowNotice(const char* text, u32 colour, s32 announcer) override {
    notices.push_back(text);
    colours.push_back(colour);
    announcers.push_back(announcer);
  }
  std::vector<std::string> notices;
  std::vector<u32> colours;
  std::vector<s32> announcers;
  int setups = 0;
};

class HeroIfTest : public GameDataTest {
 protected:
  ~HeroIfTest() override {
    GlobalCom.Remove("Multiplayer", 0);
    for (s32 player = 1; player <= 4; ++player) GlobalCom.Remove(TeamValue(player).c_str(), 0);
    for (int n = 0; n < 4; ++n) data->SetGameOSD(n, nullptr);
    for (ZLWHeroIf* object : m_interfaces) object->Release();
  }

  // A hero of the player number, read from the hero's property sections without an animation set.
  // A multiplayer hero: its player number is kept, its team is the player's value.
  ZLWHERO* Hero(const char* name, s32 player, s32 team = 3) {
    CProfileStore::PutLong("Multiplayer", 1);
    CProfileStore::PutLong(TeamValue(player).c_str(), team);
    // The hero moves with its placement group.
    if (!m_level) m_level = MakeAt("Level", "ZGROUP", {});
    ZGEOM* place = MakeAt((std::string(name) + "Place").c_str(), "ZGROUP", {}, m_level);
    auto* hero = MakeAt<ZLWHERO>(name, "ZLWHERO", {}, place);
    if (!hero) return nullptr;
    std::vector<u8> bytes = SceneWriter::Block([player](DBLKWriter& w) {
      w.WriteString("");
      for (int i = 0; i < 3; i++) w.WriteGroup();
      w.WriteLong(0);
      w.WriteGroup();
      w.WriteGroup();
      w.WriteLong(player);
      w.WriteGroup();
    });
    DBLK block(bytes.data());
    hero->ReadProperties(&block);
    return hero;
  }
  static std::string TeamValue(s32 player) { return "MP_Player" + std::to_string(player - 1) + "Team"; }
  ZLWHeroIf* Interface(ZGEOM* hero) {
    m_interfaces.push_back(new ZLWHeroIf(hero));
    return m_interfaces.back();
  }
  static u32 Ref(ZGEOM* geom) { return ZGEOM::RefOf(geom); }
  // Where the hero stands: its placement as the player's movement keeps it.
  static ZMat3 Placement(ZLWHERO* hero, ZVec3* pos) {
    ZMat3 mat;
    hero->GetPlacement(&mat, pos);
    return mat;
  }

  ScopedFatalHook fatal{ScopedFatalHook::Count};

 private:
  std::vector<ZLWHeroIf*> m_interfaces;
  ZGEOM* m_level = nullptr;
};

TEST_F(HeroIfTest, TheOwnMethodsComeFirstThenTheLinkInterfacesAndPastTheGeomInterfacesNone) {
  ZLWHERO* hero = Hero("Hero", 2);
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(hero->GetPlayerNumber(), 2);
  ZLWHeroIf* object = Interface(hero);
  EXPECT_EQ(object->GetHero(), hero);
  NativeCall player(nullptr, GetPlayerNumber);
  EXPECT_EQ(player.On(object).IntResult(), 2);
  NativeCall team(nullptr, GetTeam);
  EXPECT_EQ(team.On(object).IntResult(), 3);
  NativeCall link(nullptr, 6);
  link.Int(0).On(object, 0);
  EXPECT_EQ(link.IndexAfterCall(), 0) << "the link interface's first method";
  EXPECT_EQ(fatal.calls(), 0);
  NativeCall past(nullptr, 70);
  past.On(object, 0);
  EXPECT_TRUE(log.Contains("NO SUCH METHOD"));
  EXPECT_EQ(fatal.calls(), 1);
}

TEST_F(HeroIfTest, ANoticeShowsOnlyOnTheHudOfTheHerosPlayer) {
  NoticeOSD huds[4];
  for (int n = 0; n < 4; ++n) data->SetGameOSD(n, &huds[n]);
  ZLWHERO* hero = Hero("Hero2", 2);
  ASSERT_NE(hero, nullptr);
  NativeCall call(nullptr, ShowNotice);
  call.Text("Bunker lost").On(Interface(hero), 0);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(huds[n].notices.size(), n == 1 ? 1u : 0u) << n;
  ASSERT_EQ(huds[1].notices.size(), 1u);
  EXPECT_EQ(huds[1].notices[0], "Bunker lost");
  EXPECT_EQ(huds[1].colours[0], 0xFFFFFFFFu);
  EXPECT_EQ(huds[1].announcers[0], 0);
}

TEST_F(HeroIfTest, BeamedOntoABoxTheHeroLandsInItsHorizontalExtentFacingOppositeItsForwardAxis) {
  ZLWHERO* hero = Hero("Hero", 1);
  ASSERT_NE(hero, nullptr);
  auto* box = MakeAt<ZBoxPrimitive>("Box", "ZBoxPrimitive", {});
  ASSERT_NE(box, nullptr);
  box->scaleX = 100.0f;
  box->scaleY = 10.0f;
  box->scaleZ = 40.0f;
  // A quarter turn about the vertical, so that the box's rows differ from the world axes.
  ZMat3 turned;
  const float rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) turned.r[r][c] = rows[r][c];
  const ZVec3 centre{500.0f, 20.0f, -300.0f};
  box->GetNode()->SetMatPos(turned, centre);
  hero->PlaceAt(turned, centre);
  ZVec3 placedAtCentre{};
  Placement(hero, &placedAtCentre);
  const float raise = placedAtCentre.y - centre.y;

  ZLWHeroIf* object = Interface(hero);
  float spread = 0.0f;
  for (int i = 0; i < 8; ++i) {
    NativeCall call(nullptr, BeamToRef);
    call.Int(s32(Ref(box))).On(object, 0);
    ZVec3 pos{};
    const ZMat3 mat = Placement(hero, &pos);
    const ZVec3 d = pos - centre;
    const float along2 = d.x * rows[2][0] + d.y * rows[2][1] + d.z * rows[2][2];
    const float along0 = d.x * rows[0][0] + d.y * rows[0][1] + d.z * rows[0][2];
    EXPECT_LE(std::abs(along2), 100.0f + 1e-3f) << i;
    EXPECT_LE(std::abs(along0), 40.0f + 1e-3f) << i;
    spread = std::max(spread, std::abs(along2) + std::abs(along0));
    EXPECT_NEAR(pos.y, centre.y + raise, 1e-3f) << i;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(mat.r[0][c], -rows[0][c], 1e-5f) << "faces opposite row 0";
      EXPECT_NEAR(mat.r[1][c], rows[1][c], 1e-5f) << "stays upright";
    }
  }
  EXPECT_GT(spread, 1.0f) << "random points of the box, not its centre";
  EXPECT_FALSE(log.Contains("WARNING"));
  NativeCall none(nullptr, BeamToRef);
  none.Int(0).On(object, 0);
  EXPECT_TRUE(log.Contains("WARNING: Error in BeamToRef() for Hero: Target geom is NULL")) << log.text();
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(HeroIfTest, WithoutASpawnListTheHeroStaysWithAWarning) {
  ZLWHERO* hero = Hero("Hero", 1);
  ASSERT_NE(hero, nullptr);
  ZVec3 before{};
  Placement(hero, &before);
  NativeCall call(nullptr, BeamToSpawnpoint);
  call.On(Interface(hero), 0);
  EXPECT_TRUE(log.Contains("WARNING: Hero has no spawnpoint list")) << log.text();
  ZVec3 after{};
  Placement(hero, &after);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.z, before.z);
}

TEST_F(HeroIfTest, ASavedHeroInterfaceLoadsToTheSameHero) {
  ZLWHERO* hero = Hero("Hero", 2);
  ASSERT_NE(hero, nullptr);
  ZLWHeroIf* object = Interface(hero);
  OpaqueObjectSerialBuffer_t out;
  object->PrepareSave(&out);
  SerialInfo_t stream;
  stream.Allocate(64);
  object->Save(&stream, &out);
  stream.Seek(4);  // past the type word, as the loader reads it
  OpaqueObjectSerialBuffer_t in;
  auto* loaded = new ZLWHeroIf(&stream, &in);
  EXPECT_EQ(loaded->GetHero(), hero);
  EXPECT_EQ(loaded->GetHeroRef(), Ref(hero));
  NativeCall player(nullptr, GetPlayerNumber);
  EXPECT_EQ(player.On(loaded).IntResult(), 2);
  loaded->Release();
}

TEST_F(HeroIfTest, AnInterfaceWhoseHeroIsGoneAnswersDefaults) {
  ZLWHERO* hero = Hero("Hero", 2);
  ASSERT_NE(hero, nullptr);
  ZLWHeroIf* object = Interface(hero);
  Delete(hero);
  for (Method method : {GetPlayerNumber, GetTeam}) {
    NativeCall call(nullptr, method);
    EXPECT_EQ(call.On(object).IntResult(), 0) << method;
  }
  for (Method method : {Resurrect, BeamToSpawnpoint}) {
    NativeCall call(nullptr, method);
    call.On(object, 0);
  }
  EXPECT_EQ(fatal.calls(), 0);
}

}  // namespace

// A bunker as the hero sees it: it answers where it stands and which spawn-point list it holds,
// each through the record whose address the message carries.
class SpawnBunker : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override {
    ZEngineDataBase* database = EngineDataBase();
    if (message == database->RegisterMessageName("Msg_GetBunkerPos", 0, ZSRC)) {
      if (ZVec3* position = ZMsgRecord<ZVec3>::From(data)) *position = GetOwner()->GetNode()->GetPos();
    } else if (message == database->RegisterMessageName("Msg_GetSpawnpointList", 0, ZSRC)) {
      if (u32* word = ZMsgRecord<u32>::From(data)) *word = list;
    }
    return 0;
  }
  u32 list = 0;
};

ZROUT_CLASSINFO(SpawnBunker, "SpawnBunker", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

// A hero of team 3 at the origin with its own spawn-point list, the level's character tracker on the
// hero and whoever else a test adds, and spawn points standing on their own.
class SpawnTest : public HeroIfTest {
 protected:
  void SetUp() override {
    hero = Hero("Hero", 1, 3);
    ASSERT_NE(hero, nullptr);
    own = List("SpawnPointList");
    database->GetSceneCom()->SetLongTyped("SpawnPointList", s32(Ref(own)), COMTYPE_GEOMREF);
    hero->PostInit();
    ASSERT_EQ(hero->GetSpawnPointList(), Ref(own));
    tracked = List("Tracked");
    tracked->AddRef(Ref(hero));
  }
  ZLIST* List(const char* name) { return MakeAt<ZLIST>(name, "ZLIST", {}); }
  ZGEOM* Point(ZLIST* list, const char* name, const ZVec3& at) {
    ZGEOM* point = MakeAt(name, "ZSTDOBJ", at);
    list->AddRef(Ref(point));
    return point;
  }
  // A tracked character of the team.
  void Character(const char* name, s32 team, const ZVec3& at) {
    auto* character = MakeAt<SquadActor>(name, "SquadActor", at);
    auto* member = new TeamMember(character, 0);
    member->SetTeam(team);
    character->SetTeamMember(member);
    tracked->AddRef(Ref(character));
  }
  void StartTracker() { ASSERT_NE(Attach(tracked, "EntityTracker"), nullptr); }
  // Where the hero's placement group stands after respawning.
  ZVec3 Respawn() {
    NativeCall call(nullptr, BeamToSpawnpoint);
    call.On(Interface(hero), 0);
    ZMat3 mat;
    ZVec3 pos{};
    hero->GetParent()->GetWorldMatPos(&mat, &pos);
    return pos;
  }
  // How many of the respawns land at the x.
  int LandingsAt(float x, int respawns) {
    int count = 0;
    for (int i = 0; i < respawns; ++i) count += std::abs(Respawn().x - x) < 1.0f ? 1 : 0;
    return count;
  }

  // A bunker of team 3 at the position holding the list (0: none).
  void Bunker(const char* name, const ZVec3& at, ZLIST* list) {
    if (!controller)
      controller = dynamic_cast<MP_GameController*>(
          Attach(MakeAt("GameController", "ZSTDOBJ", {}), "ZGEOM_MP_GameController"));
    ZGEOM* bunker = MakeAt(name, "ZSTDOBJ", at);
    auto* routine = dynamic_cast<SpawnBunker*>(bunker->CreateEvent("SpawnBunker", 0));
    ASSERT_NE(routine, nullptr);
    bunker->CallEvent(EVENT_INIT, 0, 0, nullptr);  // messages reach initialised routines only
    routine->list = list ? Ref(list) : 0;
    controller->GetTeamSpawnList(3)->Add(Ref(bunker));
  }

  MP_GameController* controller = nullptr;
  ZLWHERO* hero = nullptr;
  ZLIST* own = nullptr;
  ZLIST* tracked = nullptr;
};

struct EnemyCase {
  float below;
  bool used;
};

class SpawnEnemyTest : public SpawnTest, public testing::WithParamInterface<EnemyCase> {};

// The enemy stands 900 away horizontally: inside the radius, so only the height decides. The own
// list's other point is always safe: the guarded one is taken in some of the shuffled orders unless
// it is blocked.
TEST_P(SpawnEnemyTest, AnEnemyNearAndWithinTheHeightDifferenceBlocksTheSpawnPoint) {
  CSrand(7);
  Point(own, "Guarded", {2000.0f, 500.0f, 0.0f});
  Point(own, "Safe", {-2000.0f, 0.0f, 0.0f});
  Character("Enemy", 4, {2900.0f, 500.0f - GetParam().below, 0.0f});
  StartTracker();
  const int guarded = LandingsAt(2000.0f, 8);
  if (GetParam().used) {
    EXPECT_GT(guarded, 0);
  } else {
    EXPECT_EQ(guarded, 0);
    EXPECT_EQ(LandingsAt(-2000.0f, 4), 4);
  }
  EXPECT_FALSE(log.Contains("WARNING")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Heights, SpawnEnemyTest,
                         testing::Values(EnemyCase{150.0f, false}, EnemyCase{250.0f, true}));

// A player who turned his view before he fell looks, once back, the way his spawn point faces: his
// camera stands behind him there, not where his old view would put it.
TEST_F(SpawnTest, TheRespawnedHerosViewLooksTheWayHisSpawnPointFaces) {
  ASSERT_NE(Attach(hero, "ZGEOM_ZCamHelper"), nullptr);
  ZAimSource* view = hero->GetAimSource();
  ASSERT_NE(view, nullptr);
  ZGEOM* point = Point(own, "Corner", {300.0f, 0.0f, 150.0f});
  // The hero faces as the point does, at the origin: the yaw his view takes when put behind him.
  ZMat3 facing;
  const float rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) facing.r[r][c] = rows[r][c];
  point->GetNode()->SetMatPos(facing, {300.0f, 0.0f, 150.0f});
  hero->PlaceAt(facing, {});
  view->ResetView();
  const float behind = view->GetViewYaw();
  view->SetViewYawPitch(behind + 3.0f, 0.4f);
  view->SetTargetYawPitch(behind + 3.0f, 0.4f);
  EXPECT_NEAR(Respawn().x, 300.0f, 1.0f);
  EXPECT_NEAR(view->GetViewYaw(), behind, 1e-3f);
  EXPECT_NEAR(view->GetViewPitch(), 0.0f, 1e-3f);
  EXPECT_NEAR(view->GetTargetYaw(), behind, 1e-3f);
}

TEST_F(SpawnTest, WithEveryPointBlockedTheHeroStillLandsOnItsOwnList) {
  Point(own, "A", {2000.0f, 0.0f, 0.0f});
  Point(own, "B", {-2000.0f, 0.0f, 0.0f});
  Character("EnemyA", 4, {2100.0f, 0.0f, 0.0f});
  Character("EnemyB", 4, {-2100.0f, 0.0f, 0.0f});
  StartTracker();
  const float x = Respawn().x;
  EXPECT_TRUE(std::abs(std::abs(x) - 2000.0f) < 1.0f) << x;
  EXPECT_FALSE(log.Contains("WARNING")) << log.text();
}

}  // namespace

namespace {

TEST_F(SpawnTest, ABlockedNearestBunkerGivesWayToTheNextBunkerBeforeTheOwnList) {
  Point(own, "Own", {0.0f, 0.0f, 3000.0f});
  ZLIST* far = List("FarList");
  Point(far, "FarPoint", {-1800.0f, 0.0f, 0.0f});
  ZLIST* near = List("NearList");
  Point(near, "NearPoint", {600.0f, 0.0f, 0.0f});
  Bunker("Far", {-1500.0f, 0.0f, 0.0f}, far);
  Bunker("Near", {300.0f, 0.0f, 0.0f}, near);
  Bunker("Listless", {10.0f, 0.0f, 0.0f}, nullptr);
  Character("Guard", 4, {600.0f, 0.0f, 500.0f});
  Character("FarGuard", 4, {-1800.0f, 0.0f, 2000.0f});
  StartTracker();
  // The near bunker's point has an enemy 500 away, the far one's 2000 away (outside the radius); the
  // bunker naming no list is skipped.
  EXPECT_NEAR(Respawn().x, -1800.0f, 1.0f);
  EXPECT_FALSE(log.Contains("WARNING")) << log.text();
}

TEST_F(SpawnTest, TheNearestBunkersSafePointComesBeforeTheOthers) {
  Point(own, "Own", {0.0f, 0.0f, 3000.0f});
  ZLIST* far = List("FarList");
  Point(far, "FarPoint", {-1800.0f, 0.0f, 0.0f});
  ZLIST* near = List("NearList");
  Point(near, "NearPoint", {600.0f, 0.0f, 0.0f});
  Bunker("Far", {-1500.0f, 0.0f, 0.0f}, far);
  Bunker("Near", {300.0f, 0.0f, 0.0f}, near);
  StartTracker();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Respawn().x, 600.0f, 1.0f) << i;
}

}  // namespace

namespace {

TEST_F(SpawnTest, AnEmptyOwnListStillTriesTheBunkersAndWithoutASafePointTheHeroStays) {
  ZLIST* bunkerList = List("BunkerList");
  Point(bunkerList, "BunkerPoint", {600.0f, 0.0f, 0.0f});
  Bunker("Near", {300.0f, 0.0f, 0.0f}, bunkerList);
  Character("Guard", 4, {600.0f, 0.0f, 500.0f});
  StartTracker();
  EXPECT_NEAR(Respawn().x, 0.0f, 1.0f) << "no safe point and nothing to fall back on";
  EXPECT_TRUE(log.Contains("WARNING: Hero has no spawnpoint list")) << log.text();

  log.Clear();
  ZLIST* open = List("OpenList");
  Point(open, "OpenPoint", {-700.0f, 0.0f, 0.0f});
  Bunker("Open", {-500.0f, 0.0f, 0.0f}, open);
  EXPECT_NEAR(Respawn().x, -700.0f, 1.0f);
  EXPECT_FALSE(log.Contains("WARNING")) << log.text();
}

}  // namespace

namespace {

TEST_F(HeroIfTest, ResurrectBringsADeadHeroBackWithFullHealthAndLeavesALivingOneAlone) {
  NoticeOSD hud;
  data->SetGameOSD(0, &hud);
  ZLWHERO* hero = Hero("Hero", 1);
  ASSERT_NE(hero, nullptr);
  hero->SetHealth(40.0f);
  NativeCall living(nullptr, Resurrect);
  living.On(Interface(hero), 0);
  EXPECT_EQ(hero->GetHealth(), 40.0f) << "a living hero is left as it is";

  hero->SetHealth(0.0f);
  hero->SetControlFlags(ZPlayer::ControlDead);
  ASSERT_TRUE(hero->IsDead());
  NativeCall dead(nullptr, Resurrect);
  dead.On(Interface(hero), 0);
  EXPECT_FALSE(hero->IsDead());
  EXPECT_EQ(hero->GetHealth(), hero->GetMaxHealth());
  EXPECT_EQ(hud.setups, 1) << "the HUD is linked to the hero again";
  EXPECT_EQ(fatal.calls(), 0);
}

}  // namespace
