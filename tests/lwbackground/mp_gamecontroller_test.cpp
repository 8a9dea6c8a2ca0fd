// The multiplayer match controller in a loaded scene with a camera, a hero, a display and a content
// group per player, the end-screen camera, an overview position list and a render window whose views
// keep the cameras they are given: the split screen by slots, the overview camera of a
// three-player match, the match defaults, the timers, limits and announcements, the bunker tables
// and spawn requests, the statistics screen, the published handle and the match a saved game keeps.
#include "LWBackground/mp_gamecontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/mpobjectteam.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/audio/soundengine/zdllsound.h"
#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zrand.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

constexpr u32 CameraTypeId = 0x400003;
constexpr u32 ListTypeId = 0x800001A;
constexpr int Players = MP_GameController::Players;

// A display that keeps the modes it is set to.
class ModeDisplay : public RecordingDisplay {
 public:
  void SetMode(u32 mode) override { modes.push_back(mode); }
  std::vector<u32> modes;
};

// The players' HUDs, bound into the game data by the first routine of the scene, so that they hear
// what the controller says while the scene starts.
RecordingOSD* g_huds[Players] = {};

// The fixture's constructor must fill g_huds before the scene loads, because OnInit copies the
// pointers only once. LoadMatch puts this routine on the first object it adds, ahead of the
// controller's.
class MPHudBinder : public ZRoutineBase {
 public:
  void OnInit() override {
    ZLWGameData* data = ZLWGameData::Get();
    // The loop condition tests data as well, so without game data the loop ends at once and no HUD
    // is bound.
    for (int n = 0; n < Players && data; ++n) data->SetGameOSD(n, g_huds[n]);
  }
};

// A draw base whose views only keep their cameras and viewports: the device draws nothing.
class PlainViewsDrawBase : public ZDrawBase {
 public:
  // The index and key that the draw base chooses are handed on unchanged. The key matters later:
  // the tests tell the players' views from the end screen's view by it.
  ZViewBase* CreateViewObject(ZRenderDraw* window, int index, int key) override {
    return new ZViewBase(window, this, u32(index), u32(key));
  }
};

// The names of the cameras the view draws, in drawing order.
std::vector<std::string> CamerasOf(ZViewBase* view) {
  std::vector<std::string> names;
  // A null view gives an empty list, so a comparison with the expected names fails with a readable
  // message instead of crashing. A slot without a camera geom shows up as "-" and still counts as
  // an entry.
  for (int i = 0; view && i < view->GetCameraCount(); ++i)
    names.push_back(view->GetCameraGeom(i) ? view->GetCameraGeom(i)->GetShownName() : "-");
  return names;
}

}  // namespace

// The scene in LoadMatch asks for the routine by the string given here, so the two spellings must
// stay the same. The unnamed namespace is closed before this line and opened again after it.
ZROUT_CLASSINFO(MPHudBinder, "MPHudBinder", "ZGEOM", 0, EVENT_INIT);

namespace {

// Both tables are indexed by the player number from 0, but the names count from 1 and leave the
// first one bare: player 1 has "MainCamera2" and "ObjectDrawOSD2". Heroes and content groups do
// carry the number from 0, so the same player has "Hero1" and "Group1Content".
const char* const CameraNames[] = {"MainCamera", "MainCamera2", "MainCamera3", "MainCamera4"};
const char* const DisplayNames[] = {"ObjectDrawOSD", "ObjectDrawOSD2", "ObjectDrawOSD3", "ObjectDrawOSD4"};

// A camera's properties as a level gives them: near, far, back colour, target length, field of view,
// drawn in render window 1.
std::vector<u8> CameraBlock() {
  // The block is read back by position, so the order and the kinds of these writes must follow the
  // camera's own property order. Inserting or dropping one value shifts those behind it.
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteFloat(10.0f);
    w.WriteFloat(6000.0f);
    for (s32 c : {0, 0, 0}) w.WriteLong(c);
    w.WriteFloat(100.0f);
    w.WriteFloat(70.0f);
    for (s32 window : {0, 1, 0}) w.WriteLong(window);
    w.WriteGroup();
  });
}

// The player number counts from 0: PlayerValue(2, "Slot") gives "MP_Player2Slot".
std::string PlayerValue(int n, const char* suffix) { return "MP_Player" + std::to_string(n) + suffix; }

// The global values a match may leave behind, 5 for the match and 5 for each of the 4 players, 25
// in all. GlobalCom outlives a single test, so a value that is set by a test or by the
// controller's defaults but missing from this list would leak into the next one.
std::vector<std::string> GlobalNames() {
  std::vector<std::string> names = {"Multiplayer", "MP_NumberOfPlayers", "MP_Map", "MP_KOTHGameType",
                                    "MP_KOTHLimit"};
  for (int n = 0; n < Players; ++n)
    for (const char* suffix : {"Active", "Slot", "Team", "Skin", "Charisma"})
      names.push_back(PlayerValue(n, suffix));
  return names;
}

// A test calls SetMatch first if it wants something other than the default match, then LoadMatch,
// which starts the controller and sets mp, and then drives the clock with Step. SetMatch has to
// come before LoadMatch because the screen is split while the scene starts. Without SetMatch the
// controller's constructor stores its defaults, a match of two players.
class MPControllerTest : public LevelObjectSceneTest {
 protected:
  MPControllerTest() {
    // The controller stores its defaults only while "Multiplayer" is false, so a value left by an
    // earlier test would keep them from being written. Removing the names here as well as in the
    // destructor makes the start independent of what ran before.
    for (const std::string& name : GlobalNames()) GlobalCom.Remove(name.c_str(), 0);
    for (int n = 0; n < Players; ++n) {
      huds[n].display = &displays[n];
      g_huds[n] = &huds[n];
    }
    // The draw base has to be in place before the scene loads, since the controller creates its
    // views during the start. The size set next is the one the expected viewports are computed
    // from: halves of 640 and 480 are 320 and 240.
    window->SetDrawBase(new PlainViewsDrawBase, true);
    window->SetSize(640, 480);
    system->SetTimeDelta(0.0f);
  }
  ~MPControllerTest() override {
    // The HUDs are members of this class and are destroyed before the base fixture, which still
    // holds the scene at that point. The game data and g_huds must let go of them here, or they
    // would keep pointers to dead objects.
    if (ZLWGameData* data = ZLWGameData::Get())
      for (int n = 0; n < Players; ++n) data->SetGameOSD(n, nullptr);
    for (RecordingOSD*& hud : g_huds) hud = nullptr;
    for (const std::string& name : GlobalNames()) GlobalCom.Remove(name.c_str(), 0);
  }

  // A match of the player count; active[n] and slot[n] as given (the defaults otherwise).
  static void SetMatch(s32 players, const std::vector<bool>& active, const std::vector<s32>& slots) {
    // With "Multiplayer" set to 1 the controller keeps its hands off the stored values, so the
    // count, flags and slots below survive its construction. It also means that the team, skin and
    // charisma values stay unset in such a match.
    CProfileStore::PutLong("Multiplayer", 1);
    CProfileStore::PutLong("MP_NumberOfPlayers", players);
    for (int n = 0; n < Players; ++n) {
      // Both vectors are indexed for all four players whatever the player count is, so they need
      // four entries even for a match of three.
      CProfileStore::PutFlag(PlayerValue(n, "Active").c_str(), active[size_t(n)]);
      CProfileStore::PutLong(PlayerValue(n, "Slot").c_str(), slots[size_t(n)]);
    }
  }

  // The match scene: per player a camera with its main camera control, a hero, a display and a
  // content group; the end-screen camera in its group; six overview positions; the statistics
  // window, a bunker and the controller (switch time 2 s) on "GameController".
  void LoadMatch(bool withEndScreen = true) {
    SceneWriter scene;
    scene[scene.Add("Binder", TestTypeStdObj)].routines = {{"MPHudBinder", 0.0f}};
    for (int n = 0; n < Players; ++n) {
      const int camera = scene.Add(CameraNames[n], CameraTypeId);
      scene[camera].properties = CameraBlock();
      scene[camera].routines = {{"MainCameraControl", 0.0f}};
      scene.Add("Hero" + std::to_string(n), TestTypeStdObj);
      scene.Add(DisplayNames[n], TestTypeStdObj);
      scene.Add("Group" + std::to_string(n) + "Content", TestTypeStdObj);
    }
    if (withEndScreen)
      scene[scene.Add("EndScreenCam", CameraTypeId, scene.Add("EndScreen", TestTypeGroup))].properties =
          CameraBlock();
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) {
      positions.push_back(scene.Add("P" + std::to_string(i), TestTypeStdObj));
      // The six positions form three pairs of a place and a target: P0 and P1, P2 and P3, P4 and
      // P5. The even ones have z = 0 and the odd ones z = 300, while x grows by 100 from one to
      // the next, so P3 is at (300, 50, 300) and a position can be told by its coordinates alone.
      scene[positions.back()].position = {100.0f * float(i), 50.0f, float(i % 2) * 300.0f};
    }
    const int list = scene.Add("CamPositions", ListTypeId);
    scene.Add("rMULTIPLAYERSTAT", TestTypeRecorder);
    scene.Add("Bunker", TestTypeRecorder);
    scene.Add("Bunker2", TestTypeRecorder);
    const int controller = scene.Add("GameController", TestTypeRecorder);
    scene[controller].routines = {{"ZGEOM_MP_GameController", 0.0f}};
    std::vector<u32> refs;
    for (int index : positions) refs.push_back(scene.GeomRef(index));
    // The list object was added before the controller, but its contents are written only now, when
    // the references to the positions are at hand. The controller then gets the list itself by
    // reference.
    scene[list].properties = SceneWriter::Block([&refs](DBLKWriter& w) {
      WriteRefTab(w, refs);
      w.WriteGroup();
    });
    const u32 listRef = scene.GeomRef(list);
    scene[controller].properties = SceneWriter::Block([listRef](DBLKWriter& w) {
      w.WriteLong(0);  // the recorder's own section
      w.WriteGroup();
      // The controller's own section starts after the recorder's group end. This 2.0 is what
      // GetSwitchTime returns later, and the reference after it is the list of overview positions.
      w.WriteFloat(2.0f);
      w.WriteGeomRef(listRef);
      w.WriteGeomRef(0);
      w.WriteGroup();
    });
    // The sound must be installed before the load, because the players' extra listeners are
    // registered while the controller starts.
    system->InstallSound(&sound);
    Load(scene);
    mp = RoutineOf<MP_GameController>("GameController", "MP_GameController");
    ASSERT_NE(mp, nullptr) << log.text();
    // The calls recorded during the load are dropped, so a test that reads TakeCalls sees only
    // what it caused itself. The log and the HUDs' announcements are not cleared here, and several
    // tests check what the start left in them.
    TakeCalls();
  }

  // In these matches the view of slot n has key n + 1, so ViewOf(1) is the top left one. A key
  // above 0 that no view has gives null.
  ZViewBase* ViewOf(int key) { return window->GetView(key); }
  // ViewOf(0) is the first view, whatever its key: the end screen's view is the one of key 0.
  ZViewBase* EndScreenView() {
    ZDrawBase* drawBase = window->GetDrawBase();
    for (int i = 0; i < drawBase->GetViewCount(); ++i) {
      if (ZViewBase* view = drawBase->GetViewAt(i); view && view->GetViewKey() == 0) return view;
    }
    return nullptr;
  }
  bool Inactive(const char* name) {
    ZGEOM* geom = Find(name);
    // An object that is not found reads as not inactive.
    return geom && geom->GetNode()->Has(ZBaseGeom::Inactive);
  }
  ZCAMERA* Camera(int n) { return dynamic_cast<ZCAMERA*>(Find(CameraNames[n])); }
  ZVec3 WorldPos(const char* name) {
    ZMat3 mat;
    ZVec3 pos;
    // The object must exist, since the result of Find is used without a test.
    Find(name)->GetWorldMatPos(&mat, &pos);
    return pos;
  }
  // One frame that lasts the seconds.
  void Step(float seconds) {
    // The frame's length is given twice, in seconds for the time delta and in clock units of 1024
    // a second for the frame's time. Step(1.5f) sets a delta of 1.5 and moves now on by 1536, so
    // the two stay in agreement.
    system->SetTimeDelta(seconds);
    now += ZTime(seconds * 1024.0f);
    FrameAt(now);
  }
  void SendRecord(const char* message, u32 ref, s32 team) {
    // The record and its scope are locals, so the message data is valid only until this function
    // returns. Send must therefore be done with it by then.
    MPObjectTeam record{ref, team};
    ZMsgRecord<MPObjectTeam> scope(&record);
    Send(Find("GameController"), message, scope.Data());
  }
  int Announced(int player, s32 index) const {
    int count = 0;
    // The count runs over everything the player's HUD has heard since the load, or since the test
    // cleared the list, not since the last call.
    for (s32 played : huds[player].announcers) count += played == index ? 1 : 0;
    return count;
  }
  // What the controller's geom heard of the message.
  std::vector<std::string> Heard(const std::vector<std::string>& calls, const char* message) {
    std::vector<std::string> found;
    // Only the start of a line is compared, so the data that follows the message name stays in the
    // result and can be checked. This method hides the free function of the same name, which is
    // why the tests write ::Heard for the expected line.
    const std::string prefix = std::string("GameController:message ") + message;
    for (const std::string& call : calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }

  RecordingOSD huds[Players];
  ModeDisplay displays[Players];
  MP_GameController* mp = nullptr;
  ZTime now = 1024;
};

// The split screen -------------------------------------------------------------------------------------

TEST_F(MPControllerTest, TwoPlayersShareTheScreenTopAndBottomAndTheOthersAreSwitchedOff) {
  // No match was set, so the default one applies: two active players. The window of 640 by 480 is
  // cut at half its height, giving rows 0 to 240 and 240 to 480 over the full width.
  LoadMatch();
  EXPECT_TRUE(log.Contains("Slot: 0, SViewPort 0,0,640,240")) << log.text();
  EXPECT_TRUE(log.Contains("Slot: 1, SViewPort 0,240,640,480")) << log.text();
  EXPECT_FALSE(log.Contains("Slot: 2")) << log.text();
  EXPECT_EQ(SysInterface->MultiplayerMode, 1);
  for (int n = 0; n < 2; ++n) {
    ZViewBase* view = ViewOf(n + 1);
    ASSERT_NE(view, nullptr) << n;
    EXPECT_EQ(CamerasOf(view), std::vector<std::string>{CameraNames[n]});
    EXPECT_EQ(view->GetViewport().top, n == 0 ? 0 : 240);
    EXPECT_EQ(view->GetViewport().bottom, n == 0 ? 240 : 480);
  }
  EXPECT_EQ(ViewOf(3), nullptr);
  EXPECT_EQ(ViewOf(4), nullptr);
  // The main-camera flag is checked only after a frame has run, since the camera's control has to
  // turn the request into the flag during its update.
  Step(0.1f);
  for (int n = 0; n < 2; ++n) {
    EXPECT_TRUE(Camera(n)->GetCameraFlags() & CAMFLAG_MAINCAMERA) << "a frame later, player " << n;
    EXPECT_TRUE(Camera(n)->IsRendering());
    // The camera's control keeps the flag on from its request every frame.
    auto* control = dynamic_cast<ZCAMERA_MainCameraControl*>(Camera(n)->FindEvent("MainCameraControl"));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->GetMainFlagRequest()) << n;
  }
  auto* idle = dynamic_cast<ZCAMERA_MainCameraControl*>(Camera(2)->FindEvent("MainCameraControl"));
  ASSERT_NE(idle, nullptr);
  EXPECT_FALSE(idle->GetMainFlagRequest());
  for (int n = 2; n < 4; ++n) {
    EXPECT_FALSE(Camera(n)->IsRendering()) << n;
    EXPECT_TRUE(Inactive(("Hero" + std::to_string(n)).c_str())) << n;
    EXPECT_TRUE(Inactive(("Group" + std::to_string(n) + "Content").c_str())) << n;
  }
  EXPECT_FALSE(Inactive("Hero0"));
  EXPECT_FALSE(Inactive("Group1Content"));
  u32 listener = 0, reference = 0;
  ASSERT_TRUE(sound.GetExtraListener(1, &listener, &reference));
  EXPECT_EQ(listener, Ref(Camera(1)));
  EXPECT_EQ(reference, Ref(Find("Hero1")));
  EXPECT_FALSE(sound.GetExtraListener(2, &listener, &reference));
  EXPECT_TRUE(sound.GetExtraListeners());
  // The whole list is compared, so the start is announced exactly once and nothing else is said.
  // It was heard during the load, which works only because the HUDs were bound before the
  // controller started.
  EXPECT_EQ(huds[0].announcers, std::vector<s32>{MP_GameController::AnnounceStartup});
  EXPECT_EQ(mp->GetOverviewCamera(), nullptr);
}

TEST_F(MPControllerTest, TheEndScreenViewShowsItsCameraOverTheWholeWindowAndMarksItsGroup) {
  LoadMatch();
  auto* group = dynamic_cast<ZGROUP*>(Find("EndScreen"));
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->GetGroupFlags() & MP_GameController::EndScreenGroupFlag);
  ZViewBase* endView = EndScreenView();
  ASSERT_NE(endView, nullptr);
  EXPECT_EQ(CamerasOf(endView), std::vector<std::string>{"EndScreenCam"});
  EXPECT_EQ(endView->GetViewport().right, 640);
  EXPECT_EQ(endView->GetViewport().bottom, 480);
  EXPECT_EQ(window->GetDrawBase()->GetViewCount(), 3) << "the two players' views and the end screen's";
}

TEST_F(MPControllerTest, AMissingEndScreenCameraIsSkippedWithAWarning) {
  LoadMatch(false);
  EXPECT_TRUE(log.Contains("WARNING: MP_GameController: no EndScreenCam")) << log.text();
  EXPECT_NE(ViewOf(1), nullptr);
}

TEST_F(MPControllerTest, InAThreePlayerMatchTheSlot3PlayerBecomesTheOverviewCamera) {
  // Three players take slots 0 to 2, and the inactive fourth one owns slot 3. Quarters are filled
  // down the left column first, so slot 2 is the top right one at 320,0 and slot 3 the one below
  // it at 320,240.
  SetMatch(3, {true, true, true, false}, {0, 1, 2, 3});
  LoadMatch();
  EXPECT_TRUE(log.Contains("Slot: 2, SViewPort 320,0,640,240")) << log.text();
  EXPECT_TRUE(log.Contains("Slot: 3, SViewPort 320,240,640,480")) << log.text();
  ZViewBase* view = ViewOf(4);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(CamerasOf(view), std::vector<std::string>{"MainCamera4"});
  EXPECT_EQ(mp->GetOverviewCamera(), Camera(3));
  EXPECT_TRUE(Inactive("Hero3"));
  EXPECT_EQ(displays[3].modes, std::vector<u32>{MP_GameController::DisplayCountersOff});
  EXPECT_TRUE(displays[2].modes.empty());
  // The overview camera shows a picture but has no hero to hear for, so no listener is registered
  // for it, while the third player keeps his.
  u32 listener = 0, reference = 0;
  EXPECT_FALSE(sound.GetExtraListener(3, &listener, &reference));
  EXPECT_TRUE(sound.GetExtraListener(2, &listener, &reference));
  // Pair 0 at the start: the camera stands on P0 and looks toward P1.
  const ZVec3 at = WorldPos("MainCamera4"), place = WorldPos("P0"), target = WorldPos("P1");
  EXPECT_NEAR(at.x, place.x, 1e-3f);
  EXPECT_NEAR(at.y, place.y, 1e-3f);
  EXPECT_NEAR(at.z, place.z, 1e-3f);
  ZMat3 mat;
  ZVec3 pos;
  Camera(3)->GetWorldMatPos(&mat, &pos);
  ZVec3 toward = target - place;
  const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
  // Row 0 of the camera's matrix is compared with the direction from P0 to P1, which is (100, 0,
  // 300) with a length of about 316. Divided by that length the dot product is the cosine of the
  // angle between them, and 0.99 allows about 8 degrees.
  EXPECT_GT((mat.r[0].x * toward.x + mat.r[0].y * toward.y + mat.r[0].z * toward.z) / length, 0.99f);
}

TEST_F(MPControllerTest, TheOverviewMovesToARandomPairOnlyAfterMoreThanTheSwitchTime) {
  SetMatch(3, {true, true, true, false}, {0, 1, 2, 3});
  LoadMatch();
  ASSERT_NE(mp->GetOverviewCamera(), nullptr);
  EXPECT_EQ(mp->GetSwitchTime(), 2.0f);
  // The generator is seeded, four draws are taken modulo 3 for the three pairs, and the same seed
  // is set again so that the controller draws the same numbers. Any other draw between the second
  // seed and the checks would shift the sequence.
  CSrand(7);
  // The pairs the generator will give, as the controller draws them.
  std::vector<s32> expected;
  for (int i = 0; i < 4; ++i) expected.push_back(CRand() % 3);
  CSrand(7);
  Step(1.0f);
  Step(1.0f);
  EXPECT_EQ(mp->GetCamIndex(), 0) << "2 s are not more than the switch time";
  for (int i = 0; i < 4; ++i) {
    // The clock stood at exactly 2 s, and this step takes it to 3, past the switch time. It then
    // starts again from zero, so the two steps at the end of the loop bring it back to 2 without a
    // switch and the next round's first step causes one.
    Step(1.0f);  // the clock passes the switch time
    EXPECT_EQ(mp->GetCamIndex(), expected[size_t(i)]) << i;
    const ZVec3 at = WorldPos("MainCamera4");
    // The camera stands on the even position of its pair: index 2 means P4, with P5 as the target.
    const ZVec3 place = WorldPos(("P" + std::to_string(2 * expected[size_t(i)])).c_str());
    EXPECT_NEAR(at.x, place.x, 1e-3f) << i;
    EXPECT_NEAR(at.z, place.z, 1e-3f) << i;
    Step(1.0f);
    Step(1.0f);
    EXPECT_EQ(mp->GetCamIndex(), expected[size_t(i)]) << "stays until the next switch";
  }
}

class MPPlayerCountTest : public MPControllerTest, public testing::WithParamInterface<s32> {};

// Inside a scene load the fatal hook ends the load; a hook that returns leaves the screen as it was.
TEST_P(MPPlayerCountTest, APlayerCountOutsideTwoToFourCallsTheFatalHookAndSplitsNothing) {
  // The match is loaded with its valid default count, and only then is the count changed and
  // OnStart called by hand. That way the hook that counts and returns can be used, and the views
  // from the load are there to show that nothing was touched.
  LoadMatch();
  const int views = window->GetDrawBase()->GetViewCount();
  CProfileStore::PutLong("MP_NumberOfPlayers", GetParam());
  log.Clear();
  ScopedFatalHook hook(ScopedFatalHook::Count);
  mp->OnStart();
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("players cannot share the screen")) << log.text();
  EXPECT_FALSE(log.Contains("SViewPort")) << log.text();
  EXPECT_EQ(window->GetDrawBase()->GetViewCount(), views);
  EXPECT_NE(ViewOf(1), nullptr) << "the views made before stay";
}

INSTANTIATE_TEST_SUITE_P(Counts, MPPlayerCountTest, testing::Values(0, 1, 5));

// The match defaults -------------------------------------------------------------------------------------

TEST_F(MPControllerTest, TheDefaultsAreStoredOnlyWhileMultiplayerIsFalse) {
  {
    // Constructing the controller is enough to store the defaults, without a scene or a start. The
    // values live in GlobalCom and not in the object, so they are still there after this block
    // destroys it.
    MP_GameController fresh;
    EXPECT_EQ(CProfileStore::GetLong("Multiplayer"), 1);
    EXPECT_EQ(CProfileStore::GetLong("MP_NumberOfPlayers"), 2);
    EXPECT_TRUE(CProfileStore::GetFlag("MP_Player1Active"));
    EXPECT_FALSE(CProfileStore::GetFlag("MP_Player2Active"));
    EXPECT_EQ(CProfileStore::GetLong("MP_Player3Slot"), 3);
    EXPECT_EQ(CProfileStore::GetLong("MP_Player0Team"), 3);
    EXPECT_EQ(CProfileStore::GetLong("MP_Player2Team"), 4);
    EXPECT_EQ(CProfileStore::GetLong("MP_Player0Charisma"), 8);
    EXPECT_STREQ(GlobalCom.GetText("MP_Player1Skin"), "Hero4\\Ground");
    float limit = 0.0f;
    GlobalCom.GetFloatValue("MP_KOTHLimit", &limit);
    EXPECT_EQ(limit, 3.0f);
    EXPECT_EQ(fresh.GetGameType(), 1);
  }
  // The menus' choices survive later constructions.
  CProfileStore::PutLong("MP_NumberOfPlayers", 4);
  CProfileStore::PutLong("MP_KOTHGameType", 0);
  MP_GameController again;
  EXPECT_EQ(CProfileStore::GetLong("MP_NumberOfPlayers"), 4);
  EXPECT_EQ(again.GetGameType(), 0);
  // While "Multiplayer" is false the defaults come back.
  CProfileStore::PutLong("Multiplayer", 0);
  MP_GameController reset;
  EXPECT_EQ(CProfileStore::GetLong("MP_NumberOfPlayers"), 2);
}

// Timers, announcements and limits --------------------------------------------------------------------

TEST_F(MPControllerTest, TheTeamHoldingTheMapCountsDownAndTheOthersRefillAtAThirdOfRealTime) {
  LoadMatch();
  mp->SetTeamTime(100.0f);
  mp->SetTimers(true, false);
  SendRecord("MSG_MP_MAPCONTROL", 0, 3);
  EXPECT_EQ(Announced(0, MP_GameController::AnnounceFlagWestland), 1);
  // Team 3 holds the map and loses the full 3 s, 100 to 97. Team 4 would gain a third of that but
  // is already at the team time.
  Step(3.0f);
  EXPECT_FLOAT_EQ(mp->GetTeam(3)->fTimeLeft, 97.0f);
  EXPECT_FLOAT_EQ(mp->GetTeam(4)->fTimeLeft, 100.0f);
  SendRecord("MSG_MP_MAPCONTROL", 0, 4);
  EXPECT_EQ(Announced(0, MP_GameController::AnnounceFlagEastland), 1);
  EXPECT_FALSE(mp->GetTeam(3)->bControlsMap);
  EXPECT_TRUE(mp->GetTeam(4)->bControlsMap);
  // The roles have changed: team 3 gains 3 / 3 = 1 s and reaches 98, while team 4 drops from 100
  // to 97. The comparison for team 3 is loose because a third has no exact float value.
  Step(3.0f);
  EXPECT_NEAR(mp->GetTeam(3)->fTimeLeft, 98.0f, 1e-4f);
  EXPECT_FLOAT_EQ(mp->GetTeam(4)->fTimeLeft, 97.0f);
  // Ten more steps would add 10 s to the 98 of team 3, but the refill stops at 100.
  for (int i = 0; i < 10; ++i) Step(3.0f);
  EXPECT_FLOAT_EQ(mp->GetTeam(3)->fTimeLeft, 100.0f) << "refilled up to the team time, no further";
  // A team outside 3-6 leaves nobody holding the map.
  SendRecord("MSG_MP_MAPCONTROL", 0, 7);
  for (s32 team = 3; team <= 6; ++team) EXPECT_FALSE(mp->GetTeam(team)->bControlsMap) << team;
}

struct TimerCase {
  const char* what;
  bool team;
  uword data;
};

class MPTimerEndTest : public MPControllerTest, public testing::WithParamInterface<TimerCase> {};

TEST_P(MPTimerEndTest, TheTimerEndGoesOnceWithItsData) {
  const TimerCase& c = GetParam();
  LoadMatch();
  mp->SetTeamTime(2.0f);
  mp->SetMatchTime(c.team ? 100.0f : 2.0f);
  mp->SetTimers(c.team, !c.team);
  if (c.team) mp->SetControlsMap(5, true);
  Step(1.0f);
  EXPECT_TRUE(Heard(TakeCalls(), "msg_mp_timerend").empty());
  // One second is left of the two, so a step of 1.5 s overshoots by half a second. The time is
  // held at 0 rather than going negative, and the end is sent in this frame with 1 for a team
  // timer or 0 for the match timer.
  Step(1.5f);
  const std::vector<std::string> heard = Heard(TakeCalls(), "msg_mp_timerend");
  ASSERT_EQ(heard.size(), 1u) << c.what;
  EXPECT_EQ(heard[0], ::Heard("GameController", "msg_mp_timerend", c.data)) << c.what;
  if (c.team) EXPECT_EQ(mp->GetTeam(5)->fTimeLeft, 0.0f);
  if (!c.team) EXPECT_EQ(mp->GetMatchTime(), 0.0f);
  // Both timers run out from now on: nothing more is sent.
  mp->SetTimers(true, true);
  mp->SetControlsMap(5, true);
  Step(5.0f);
  EXPECT_TRUE(Heard(TakeCalls(), "msg_mp_timerend").empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Timers, MPTimerEndTest,
                         testing::Values(TimerCase{"team timer", true, 1},
                                         TimerCase{"match timer", false, 0}));

TEST_F(MPControllerTest, TheTimeCallsPlayOncePerMatchThoughTwoTimersPassThem) {
  LoadMatch();
  huds[0].announcers.clear();
  // Starting at 61.5 keeps the times off the exact marks: the second step goes from 60.5 to 59.5
  // and the 32nd from 30.5 to 29.5. After 60 steps 1.5 s are left, so neither timer ends. Both
  // timers pass each mark in the same frame, and the call must still play once.
  mp->SetTeamTime(61.5f);
  mp->SetMatchTime(61.5f);
  mp->SetTimers(true, true);
  mp->SetControlsMap(3, true);
  for (int i = 0; i < 60; ++i) Step(1.0f);
  EXPECT_EQ(Announced(0, MP_GameController::Announce1Min), 1);
  EXPECT_EQ(Announced(0, MP_GameController::Announce30Sec), 1);
  EXPECT_EQ(Announced(0, MP_GameController::AnnounceCountdown), 1);
}

class MPLimitTest : public MPControllerTest, public testing::WithParamInterface<bool> {};

TEST_P(MPLimitTest, TwoTeamsPassingTheLimitInOneFrameBothReachItAndOneEndGoes) {
  const bool kills = GetParam();
  LoadMatch();
  // The first argument is the points limit and the second the kills limit; a negative value leaves
  // that kind unused.
  mp->SetLimit(kills ? -1 : 5, kills ? 5 : -1);
  EXPECT_EQ(mp->KillsLimitOn(), kills);
  EXPECT_EQ(mp->PointsLimitOn(), !kills);
  // The conditional picks the counter itself and not a copy, so the assignment writes into the
  // team's record. With a limit of 5, a value of 4 is one short.
  for (s32 team : {3, 6}) (kills ? mp->GetTeam(team)->iKills : mp->GetTeam(team)->iPoints) = 4;
  Step(0.1f);
  EXPECT_TRUE(Heard(TakeCalls(), "msg_mp_pointkillend").empty());
  for (s32 team : {3, 6})
    (kills ? mp->GetTeam(team)->iKills : mp->GetTeam(team)->iPoints) = team == 3 ? 5 : 7;
  Step(0.1f);
  EXPECT_TRUE(mp->GetTeam(3)->bReachedLimit);
  EXPECT_TRUE(mp->GetTeam(6)->bReachedLimit);
  EXPECT_FALSE(mp->GetTeam(4)->bReachedLimit);
  const std::vector<std::string> heard = Heard(TakeCalls(), "msg_mp_pointkillend");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], ::Heard("GameController", "msg_mp_pointkillend", kills ? 1 : 0));
  Step(0.1f);
  EXPECT_TRUE(Heard(TakeCalls(), "msg_mp_pointkillend").empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, MPLimitTest, testing::Bool());

TEST_F(MPControllerTest, TheLimitIsOneSharedValueTheKillsValueWinning) {
  LoadMatch();
  mp->SetLimit(10, 20);
  EXPECT_EQ(mp->GetLimit(), 20);
  EXPECT_TRUE(mp->KillsLimitOn());
  EXPECT_FALSE(mp->PointsLimitOn());
  mp->SetLimit(-1, -1);
  EXPECT_EQ(mp->GetLimit(), 20) << "negative values leave it";
}

// Bunkers and spawns -----------------------------------------------------------------------------------

TEST_F(MPControllerTest, ABunkerTakenByAnotherTeamLeavesTheFirstTeamsTable) {
  LoadMatch();
  const u32 bunker = Ref(Find("Bunker"));
  SendRecord("MSG_MP_BUNKERCONTROL", bunker, 3);
  EXPECT_TRUE(mp->GetTeamSpawnList(3)->Contains(bunker));
  SendRecord("MSG_MP_BUNKERCONTROL", bunker, 4);
  EXPECT_FALSE(mp->GetTeamSpawnList(3)->Contains(bunker));
  EXPECT_TRUE(mp->GetTeamSpawnList(4)->Contains(bunker));
  EXPECT_EQ(mp->GetTeamSpawnList(4)->GetCount(), 1);
  // Both changes of owner are announced, the first capture and the takeover by team 4.
  EXPECT_EQ(Announced(0, MP_GameController::AnnounceBunkerTakeover), 2);
  // A team outside 3-6 takes it out of every table.
  SendRecord("MSG_MP_BUNKERCONTROL", bunker, 2);
  for (s32 team = 3; team <= 6; ++team) EXPECT_EQ(mp->GetTeamSpawnList(team)->GetCount(), 0) << team;
}

TEST_F(MPControllerTest, ASpawnRequestGoesOnlyToABunkerTheTeamOwns) {
  LoadMatch();
  const u32 bunker = Ref(Find("Bunker")), other = Ref(Find("Bunker2"));
  SendRecord("MSG_MP_REQUESTSPAWN", bunker, 3);
  SendRecord("MSG_MP_BUNKERCONTROL", bunker, 3);
  TakeCalls();
  // Three requests that must be refused, each for its own reason: the second bunker belongs to
  // nobody, team 4 does not own the first one, and team 9 has no table at all.
  SendRecord("MSG_MP_REQUESTSPAWN", other, 3);
  SendRecord("MSG_MP_REQUESTSPAWN", bunker, 4);
  SendRecord("MSG_MP_REQUESTSPAWN", bunker, 9);
  std::vector<std::string> heard = TakeCalls();
  for (const std::string& call : heard) EXPECT_EQ(call.find("msg_mp_spawn"), std::string::npos) << call;
  SendRecord("MSG_MP_REQUESTSPAWN", bunker, 3);
  heard = TakeCalls();
  int spawns = 0;
  for (const std::string& call : heard) spawns += call.rfind("Bunker:message msg_mp_spawn", 0) == 0 ? 1 : 0;
  EXPECT_EQ(spawns, 1) << testing::PrintToString(heard);
}

// Statistics, handle and lookups ----------------------------------------------------------------------

TEST_F(MPControllerTest, TheStatisticsPauseTheGameAndOpenOnce) {
  LoadMatch();
  Step(0.1f);
  EXPECT_FALSE(database->IsPauseRequested());
  // The request only leaves a mark; the pause and the window follow in the next frame's update.
  mp->RequestStats();
  Step(0.1f);
  EXPECT_TRUE(database->IsPauseRequested());
  EXPECT_TRUE(mp->StatsShown());
  std::vector<std::string> heard = TakeCalls();
  int opened = 0;
  for (const std::string& call : heard)
    opened += call.rfind("rMULTIPLAYERSTAT:message msg_openwindow", 0) == 0;
  EXPECT_EQ(opened, 1) << testing::PrintToString(heard);
  // The update is called directly, so it reaches the controller whatever the pause does to the
  // scene's frames. The window was opened already and must not be opened again.
  mp->OnFrameUpdate();
  for (const std::string& call : TakeCalls())
    EXPECT_EQ(call.find("msg_openwindow"), std::string::npos) << call;
}

// A quick save in a running match loads into the same match: a controller whose match was cleared
// (as a scene loaded for a restore has it) takes the saved one back, the statistics' state included,
// and a record saved before the match was kept leaves the controller's match as it is.
TEST_F(MPControllerTest, ASavedMatchLoadsBackWhole) {
  LoadMatch();
  const u32 bunker = Ref(Find("Bunker"));
  mp->SetTeamTime(100.0f);
  mp->SetMatchTime(200.0f);
  mp->SetTimers(true, true);
  mp->SetLimit(5, -1);
  SendRecord("MSG_MP_MAPCONTROL", 0, 3);
  SendRecord("MSG_MP_BUNKERCONTROL", bunker, 4);
  Step(3.0f);
  mp->RequestStats();
  Step(0.1f);
  const float matchTime = mp->GetMatchTime(), timeLeft = mp->GetTeam(3)->fTimeLeft;
  // If no time had run off, a restore that merely set the team time would pass the later
  // comparison too.
  ASSERT_LT(timeLeft, 100.0f);
  const std::vector<u8> record = SavedStateRecord(mp);
  // OnInit clears the match, so what is found after the load can only have come from the record.
  // The next line makes sure that it was cleared.
  mp->OnInit();
  ASSERT_FALSE(mp->IsGameOver());
  ASSERT_TRUE(LoadStateRecord(mp, record));
  EXPECT_FLOAT_EQ(mp->GetTeamTime(), 100.0f);
  EXPECT_EQ(mp->GetMatchTime(), matchTime);
  EXPECT_TRUE(mp->TeamTimersOn() && mp->MatchTimerOn() && mp->PointsLimitOn());
  EXPECT_EQ(mp->GetLimit(), 5);
  EXPECT_TRUE(mp->GetTeam(3)->bControlsMap);
  EXPECT_EQ(mp->GetTeam(3)->fTimeLeft, timeLeft);
  EXPECT_TRUE(mp->GetTeamSpawnList(4)->Contains(bunker));
  EXPECT_TRUE(mp->IsGameOver() && mp->StatsShown()) << "the statistics are not opened again";
  // Saving again must give the same bytes, which also covers the saved values that are not
  // compared one by one above.
  EXPECT_EQ(SavedStateRecord(mp), record);

  const std::vector<u8> untagged =
      SavedBytes([this](ZSaveGame* writer) { mp->ZRoutineBase::SaveState(writer); }, SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(LoadStateRecord(mp, untagged));
  EXPECT_FLOAT_EQ(mp->GetTeamTime(), 100.0f) << "the match as it was";
}

// A restore starts no routine, and the scene's views go with the scene it replaces: the restored
// match splits the screen again as it started, each player's view, the spare quarter's overview, the
// end screen and the players' listeners back, without the start call a second time.
TEST_F(MPControllerTest, ARestoredMatchSplitsTheScreenAgainWithoutTheStartCall) {
  SetMatch(3, {true, true, true, false}, {0, 1, 2, 3});
  LoadMatch();
  SaveAndRestore(now);
  // The restore replaces the scene and its routines, so the old pointer is stale and the
  // controller has to be looked up again before it is used.
  mp = RoutineOf<MP_GameController>("GameController", "MP_GameController");
  ASSERT_NE(mp, nullptr) << log.text();
  EXPECT_EQ(window->GetDrawBase()->GetViewCount(), 5) << "four quarters and the end screen";
  for (int n = 0; n < Players; ++n) {
    ZViewBase* view = ViewOf(n + 1);
    ASSERT_NE(view, nullptr) << n;
    EXPECT_EQ(CamerasOf(view), std::vector<std::string>{CameraNames[n]});
    EXPECT_EQ(view->GetViewport().left, n < 2 ? 0 : 320) << n;
    EXPECT_EQ(view->GetViewport().bottom, n % 2 ? 480 : 240) << n;
  }
  EXPECT_EQ(CamerasOf(EndScreenView()), std::vector<std::string>{"EndScreenCam"});
  EXPECT_EQ(mp->GetOverviewCamera(), Camera(3));
  u32 listener = 0, reference = 0;
  ASSERT_TRUE(sound.GetExtraListener(2, &listener, &reference));
  EXPECT_EQ(listener, Ref(Camera(2)));
  EXPECT_TRUE(sound.GetExtraListeners());
  // The one announcement is from the first load. The HUDs belong to the fixture and keep their
  // lists across the restore, so a second start call would make it 2.
  EXPECT_EQ(Announced(0, MP_GameController::AnnounceStartup), 1);
}

TEST_F(MPControllerTest, ReturnRefToCallerGivesAHandleThatResolvesToTheController) {
  LoadMatch();
  u32 word = 0;
  {
    // The controller writes its handle into word through the record's data, and the record's scope
    // is closed before the word is read.
    ZMsgRecord<u32> scope(&word);
    Send(Find("GameController"), "ReturnRefToCaller", scope.Data());
  }
  ASSERT_NE(word, 0u);
  EXPECT_EQ(MP_GameController::FromHandle(word), mp);
  s32 published = 0;
  database->GetSceneCom()->GetLongValue(MP_GameController::PublishedName, &published);
  EXPECT_EQ(u32(published), word);
  // A word that is off by one must give null, so a handle is checked and not merely turned into
  // some controller.
  EXPECT_EQ(MP_GameController::FromHandle(word + 1), nullptr);
  EXPECT_EQ(ZLWGameData::Get()->multiplayerController, mp);
}

TEST_F(MPControllerTest, LookupsAnswerNullOutsideTheirRanges) {
  LoadMatch();
  EXPECT_EQ(mp->GetTeam(2), nullptr);
  EXPECT_EQ(mp->GetTeam(7), nullptr);
  EXPECT_NE(mp->GetTeam(6), nullptr);
  EXPECT_EQ(mp->GetTeamSpawnList(7), nullptr);
  // Players are numbered from 1 to 4 here, unlike the stored match values, which count them from
  // 0. Teams run from 3 to 6.
  EXPECT_EQ(mp->GetPlayerRecord(0), nullptr);
  EXPECT_EQ(mp->GetPlayerRecord(5), nullptr);
  EXPECT_NE(mp->GetPlayerRecord(4), nullptr);
  // The scene's "Hero0" is a plain object that only bears the name, so it has neither a score nor
  // a team.
  EXPECT_EQ(mp->GetPlayerScore(Find("Hero0")), nullptr) << "not a hero";
  EXPECT_EQ(mp->GetTeamOf(Ref(Find("Hero0"))), nullptr);
  EXPECT_EQ(mp->GetTeamOf(0), nullptr);
}

}  // namespace
