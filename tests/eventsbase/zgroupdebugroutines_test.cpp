// Group routines for level building: the mark group published as a reference value, a group whose
// direct children are hidden, and the root group's debug commands.
#include <algorithm>
#include <cstring>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgrouphidegroupobjects.h"
#include "engine/eventsbase/zgroupmarktextureobjgroup.h"
#include "engine/eventsbase/zgrouprootgroup.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zplayertest.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/eventsbase/animscene.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// Runs group routines in small loaded scenes and reads their effects back from geom flags, scene
// values, the text grid and the calls noted by logging routines. The first fixture needs a scene
// and a load alone. The root group's fixture also sets a console before loading, replaces the
// centre pick with a global the tests fill in, and turns the debug keys on. Its tests then set the
// pick, fire an action or run a console line, let the routine update once and look at the result.
class GroupUtilityTest : public RoutineSceneTest {
 protected:
  bool Hidden(const char* path) { return Find(path)->GetNode()->Has(ZBaseGeom::Hidden); }
};

TEST_F(GroupUtilityTest, MarkGroupIsPublishedAndHideGroupHidesDirectChildren) {
  SceneWriter scene;
  int marked = scene.Add("Marked", TestTypeGroup);
  scene[marked].routines = {{"MarkTextureObjGroup", 0.0f}};
  int hiding = scene.Add("Hiding", TestTypeGroup);
  scene[hiding].routines = {{"HideGroupObjects", 0.0f}};
  scene.Add("Crate", TestTypeStdObj, hiding);
  int shelf = scene.Add("Shelf", TestTypeGroup, hiding);
  scene.Add("Jar", TestTypeStdObj, shelf);
  scene.Add("Free", TestTypeStdObj);
  Load(scene);
  s32 mark = 0;
  database->GetSceneCom()->GetLongValue("rMarkGroup", &mark);
  // The scene value is read as a signed long, so it is cast back before it is compared with the
  // unsigned reference.
  EXPECT_EQ(u32(mark), Ref(Find("Marked")));
  EXPECT_EQ(database->GetSceneCom()->GetType("rMarkGroup")->id, COMTYPE_REF);
  EXPECT_TRUE(Hidden("Hiding\\Crate"));
  // Shelf is hidden as a direct child although it is a group itself. The hiding group keeps its
  // own flag clear.
  EXPECT_TRUE(Hidden("Hiding\\Shelf"));
  EXPECT_FALSE(Hidden("Hiding"));
  EXPECT_FALSE(Hidden("Free"));
}

}  // namespace

// The root group's debug commands, with the pick at the screen centre given by the test.
namespace {

// A reference of 0 means that no geom was hit. The point still counts then: Explode works from it
// with no geom under the centre.
ZCameraPick g_centrePick = {{0, 0, 0}, 0};

class PickRootGroup : public ZGROUP_RootGroup {
 public:
  // The point is copied out even when the result is false, so a caller can use it without a geom.
  bool PickCentre(ZCameraPick* out) override {
    *out = g_centrePick;
    return out->ref != 0;
  }
};

// Notes "Name:hit" when a projectile hit names its own geom as the object hit.
class HitCheck : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override {
    const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(data);
    // The record and its query are tested before the query is read, since other messages arrive
    // here too. Comparing the object hit with the own geom drops hits that name another object.
    if (message == EngineMessageId("ProjectileHit") && hit && hit->query &&
        hit->query->hitObject == GetAttachedGeom())
      g_sceneCalls.push_back(std::string(GetAttachedGeom()->GetShownName()) + ":hit");
    return 0;
  }
};

// A class of the test's own lets the scene create the player by a type id registered below, with
// the engine class's behaviour unchanged.
class RootTestPlayer : public ZPlayerTest {
 public:
  using ZPlayerTest::ZPlayerTest;
};

class RootTestActor : public ZActor {
 public:
  using ZActor::ZActor;
};

}  // namespace

// The routine asks for frame events that also run while paused. Fire calls the update directly, so
// the tests do not wait for them.
ZROUT_CLASSINFO(PickRootGroup, "PickRootGroup", "ZGROUP", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_RUNWHILEPAUSED);
ZROUT_CLASSINFO(HitCheck, "HitCheck", "ZGEOM", 0, EVENT_MESSAGE);
ZGEOM_CLASSINFO(RootTestPlayer, "ZPlayerTest", 0x2F7701, 0);
ZGEOM_CLASSINFO(RootTestActor, "ZActor", 0x2F7702, 0);

namespace {

constexpr u32 PlayerType = 0x2F7701;
constexpr u32 ActorType = 0x2F7702;
constexpr u32 ListTypeId = 0x800001A;
// Geom-table positions of the scene below.
enum : u32 { TrackRef = 1, NearRef, DeadRef, FarRef, HeroRef };

class RootGroupTest : public RoutineSceneTest {
 protected:
  void SetUp() override {
    RoutineSceneTest::SetUp();
    // The routine registers DisplayName with the console as it is made.
    system->SetConsole(&console);
    SceneWriter scene;
    // The track list must be added first and the characters straight after it, because the
    // references in the enum count the scene's entries from 1 in this order.
    int track = scene.Add("TrackLinkObjects", ListTypeId);
    scene[track].properties = SceneWriter::Block([](DBLKWriter& w) {
      // The list holds the dead actor and the player too, so Explode has to pass over them by
      // itself.
      WriteRefTab(w, {NearRef, DeadRef, FarRef, HeroRef});
      w.WriteGroup();
    });
    // Seen from the origin, Near is 300 away, Dead 100 and Far 401. Dead is closer than Near, so
    // distance cannot be what spares it.
    const struct {
      const char* name;
      u32 type;
      ZVec3 position;
    } characters[] = {{"Near", ActorType, {300, 0, 0}},
                      {"Dead", ActorType, {0, 0, 100}},
                      {"Far", ActorType, {0, 0, 401}},
                      {"Hero", PlayerType, {0, 0, 0}}};
    for (const auto& c : characters) {
      int index = scene.Add(c.name, c.type);
      scene[index].position = c.position;
      scene[index].routines = {{"MessageLog", 0.0f}};
    }
    int lamp = scene.Add("Lamp", TestTypeLight);
    scene[lamp].routines = {{"HitCheck", 0.0f}};
    int eye = scene.Add("Eye", TypeCamera);
    scene[eye].properties = SceneWriter::Block([](DBLKWriter& w) { WriteCameraSection(w); });
    int crate = scene.Add("Crate", TestTypeStdObj);
    scene[crate].routines = {{"HitCheck", 0.0f}};
    // Crate has a light list without lights and Plain, below, has none at all. The display has to
    // tell the two apart.
    scene[crate].lightList = 3;
    scene.SetLightLists({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // the header alone: no lights
    scene.Add("Plain", TestTypeStdObj);
    int world = scene.Add("World", TestTypeGroup);
    scene[world].routines = {{"PickRootGroup", 0.0f}};
    Load(scene);
    // The actor dies before a test takes the calls, so a death noted for it later would come from
    // a command.
    dynamic_cast<ZActor*>(Find("Dead"))->Die();
    root = RoutineOf<ZGROUP_RootGroup>("World", "PickRootGroup");
    ASSERT_NE(root, nullptr);
    // The pick is a global and would otherwise keep the value the previous test left.
    g_centrePick = {{0, 0, 0}, 0};
    // The commands are debug actions: they work while the debug keys are on.
    system->EnableDebugOptions();
    system->ToggleDebugKeys();
  }
  // The action fires in this frame's update of the routine.
  void Fire(const char* action) {
    // The action is cleared after one update. Left on, it could fire again in the next one and
    // flip a switch back.
    EngineInputActions()->TriggerActionByName(action, 127);
    root->OnFrameUpdate();
    EngineInputActions()->ClearActionStateByName(action);
  }
  std::vector<std::string> Deaths() {
    std::vector<std::string> heard;
    // A call reads like "Near:scriptevent...", and the part before the colon is the geom's name.
    // Taking the calls empties the log, so a second look reports later deaths alone.
    for (const std::string& call : TakeCalls())
      if (call.find("scriptevent") != std::string::npos) heard.push_back(call.substr(0, call.find(':')));
    return heard;
  }
  std::string TextRow(int row) {
    const char* grid = window->GetTextGrid();
    // Before any text is drawn there may be no grid, and a row then counts as empty.
    if (!grid) return "";
    int columns = window->GetTextColumns();
    // Rows lie one after another, each as wide as the window's columns. A full row has no ending
    // zero, so the length is bounded by the column count.
    return std::string(grid + size_t(row) * size_t(columns),
                       strnlen(grid + size_t(row) * size_t(columns), size_t(columns)));
  }
  // Searches row by row, so a text broken over two rows is not found.
  bool ScreenHas(const std::string& text) {
    for (int row = 0; row < window->GetTextRows(); ++row)
      if (TextRow(row).find(text) != std::string::npos) return true;
    return false;
  }
  bool DebugDisplay(const char* name) { return (Find(name)->GetFlags() & GEOMDEBUG_DRAW) != 0; }
  void TearDown() override {
    // The scene goes first, while the console its routine registered with is still set. The
    // console is then taken from the system before the fixture destroys it.
    database->UnloadScene();
    system->SetConsole(nullptr);
    RoutineSceneTest::TearDown();
  }

  ZConsole console;
  ZGROUP_RootGroup* root = nullptr;
};

TEST_F(RootGroupTest, DisplayNameOnePrintsTheNameAndTwoAddsTheLightList) {
  g_centrePick = {{0, 0, 0}, Ref(Find("Crate"))};
  root->OnFrameUpdate();
  EXPECT_FALSE(ScreenHas("Crate")) << "no display while DisplayName is 0";
  system->ExecuteConsoleLine("DisplayName 1");
  EXPECT_EQ(root->GetDisplayLevel(), 1.0f);
  root->OnFrameUpdate();
  // The name stands on the bottom row, which is the row count less one.
  EXPECT_EQ(TextRow(window->GetTextRows() - 1), "Crate");
  // The grid is one flat array: with 30 rows of 80 columns the centre is 15 * 80 + 40 = 1240.
  int centre = (window->GetTextRows() / 2) * window->GetTextColumns() + window->GetTextColumns() / 2;
  EXPECT_EQ(window->GetTextGrid()[centre], 'o');
  EXPECT_FALSE(ScreenHas("Room:"));
  system->ExecuteConsoleLine("DisplayName 2");
  root->OnFrameUpdate();
  EXPECT_TRUE(ScreenHas(" Room: ")) << "the light list's lines";
  EXPECT_FALSE(ScreenHas("No light list!"));
  g_centrePick = {{0, 0, 0}, Ref(Find("Plain"))};
  root->OnFrameUpdate();
  EXPECT_TRUE(ScreenHas("No light list!"));
  g_centrePick = {{0, 0, 0}, 0};
  root->OnFrameUpdate();
  // The level is still 2, but without a geom the bottom row says so instead of keeping the last
  // name.
  EXPECT_EQ(TextRow(window->GetTextRows() - 1), "no geom");
}

TEST_F(RootGroupTest, DisplaySwitchesToggleTheirObjectsAndTheDatabaseRemembers) {
  Fire("DisplayLights");
  EXPECT_TRUE(root->LightsShown());
  EXPECT_TRUE(DebugDisplay("Lamp"));
  // Crate shows that the switch picks out lights and does not mark every geom.
  EXPECT_FALSE(DebugDisplay("Crate"));
  EXPECT_TRUE(database->GetLightDisplay());
  EXPECT_TRUE(log.Contains("Lights Display On"));
  Fire("DisplayCameras");
  EXPECT_TRUE(DebugDisplay("Eye"));
  EXPECT_TRUE(database->GetCameraDisplay());
  Fire("DisplayGates");
  // The gates' state is a flag on the database's root group, not on the geoms of the scene.
  EXPECT_TRUE(database->GetRootGroup()->GetFlags() & ZGROUP_RootGroup::GatesFlag);
  Fire("DisplayGrid");
  EXPECT_TRUE(dynamic_cast<ZGROUP*>(Find("World"))->GetGridDisplay());
  Fire("ToggleTexture");
  EXPECT_TRUE(window->GetRenderFlags() & ZRenderDraw::RENDERFLAG_TEXTURES);

  // The same action again must undo the first, in the object's flag as well as in the database.
  Fire("DisplayLights");
  EXPECT_FALSE(DebugDisplay("Lamp"));
  EXPECT_FALSE(database->GetLightDisplay());
  EXPECT_TRUE(log.Contains("Lights Display Off"));
  Fire("DisplayGates");
  EXPECT_FALSE(database->GetRootGroup()->GetFlags() & ZGROUP_RootGroup::GatesFlag);
  Fire("ToggleTexture");
  EXPECT_FALSE(window->GetRenderFlags() & ZRenderDraw::RENDERFLAG_TEXTURES);
}

TEST_F(RootGroupTest, ExplodeKillsLivingNonPlayersNearThePointLowered) {
  // Nothing is under the centre, so the explosion has the point alone to go by. Near is in reach
  // at 300 and Far, at 401, is not.
  g_centrePick = {{0, 50, 0}, 0};  // lowered to the origin
  Fire("Explode");
  EXPECT_EQ(Deaths(), std::vector<std::string>{"Near"});
  g_centrePick = {{300, 50, 0}, Ref(Find("Plain"))};
  Fire("ExplodeR");
  // Near is reported again because the first explosion's message did not make this actor count as
  // dead. Hero, also 300 away, is spared as a player.
  EXPECT_EQ(Deaths(), std::vector<std::string>{"Near"});
}

TEST_F(RootGroupTest, InstantKillTakesOnlyACharacterUnderTheCentre) {
  // Far lay outside the explosion's reach, but here the geom under the centre decides and not the
  // distance.
  g_centrePick = {{0, 0, 0}, Ref(Find("Far"))};
  Fire("InstantKill");
  EXPECT_EQ(Deaths(), std::vector<std::string>{"Far"});
  g_centrePick = {{0, 0, 0}, Ref(Find("Plain"))};
  Fire("InstantKillR");
  EXPECT_EQ(Deaths(), std::vector<std::string>{});
}

TEST_F(RootGroupTest, ShootAtEverythingHitsEachObjectAsTheObjectHit) {
  Fire("ShootAtEverything");
  std::vector<std::string> hits;
  for (const std::string& call : TakeCalls())
    if (call.find(":hit") != std::string::npos) hits.push_back(call);
  // The order in which objects are hit is not part of the check, so the notes are sorted. An
  // object hit twice would still show as an extra entry.
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{"Crate:hit", "Lamp:hit"}));
}

}  // namespace
