// The shake routine in a loaded scene: the four views' cameras "MainCamera" .. "MainCamera4", each
// with its main camera control forced onto a shown camera "Shown1" .. "Shown4" whose test routine
// notes every shake record it receives, and the routine on "Shaker".
#include "LWBackground/shakecamera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/camerashakerecord.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "tests/lwbackground/triggertestsupport.h"

namespace {

struct HeardShake {
  std::string camera;
  float amplitude;
  ZVec3 source;
  float radius;
};
// Global because the engine creates the ShakeLog routines and the tests hold no pointer to them.
// It outlives a single test, so LoadShaker empties it first.
std::vector<HeardShake> g_shakes;

// Notes the shake records its camera receives.
class ShakeLog : public ZRoutineBase {
 public:
  // The message id is looked up by name, since ids are given out at run time. The values are
  // copied out of the record, so nothing here depends on how long the sender keeps it.
  int OnMessage(u16 message, uword data) override {
    if (message != EngineDataBase()->RegisterMessageName("msgShakeCamera", 0, ZSRC)) return 0;
    const CameraShakeRecord* shake = ZMsgRecord<CameraShakeRecord>::From(data);
    if (shake)
      g_shakes.push_back({GetAttachedGeom()->GetShownName(), shake->amplitude, shake->source, shake->radius});
    return 0;
  }
};

}  // namespace

// Makes the routine known by the name LoadShaker lists on the shown cameras.
ZROUT_CLASSINFO(ShakeLog, "ShakeLog", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

constexpr u32 CameraTypeId = 0x400003;
const char* const MainNames[] = {"MainCamera", "MainCamera2", "MainCamera3", "MainCamera4"};
const char* const ShownNames[] = {"Shown1", "Shown2", "Shown3", "Shown4"};

// The block carries no field names, so the order and the types of these writes must stay as the
// camera reads them.
std::vector<u8> CameraBlock() {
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

// What differs between the tests' scenes. There are names for four views at most. The view without
// a control counts from 0, and the default -1 matches none, so each view gets its control.
struct ShakeSetup {
  int views = 4;
  bool shakeAtStart = false;
  int viewWithoutControl = -1;
};

class ShakeCameraTest : public TriggerSceneTest {
 protected:
  void LoadShaker(const ShakeSetup& setup) {
    g_shakes.clear();
    SceneWriter scene = SceneWithMessages({"Quake"});
    for (int view = 0; view < setup.views; view++) {
      const int main = scene.Add(MainNames[view], CameraTypeId);
      scene[main].properties = CameraBlock();
      if (view != setup.viewWithoutControl) scene[main].routines = {{"MainCameraControl", 0.0f}};
      const int shown = scene.Add(ShownNames[view], CameraTypeId);
      scene[shown].properties = CameraBlock();
      scene[shown].routines = {{"ShakeLog", 0.0f}};
    }
    const int shaker = scene.Add("Shaker", TestTypeStdObj);
    scene[shaker].position = {10.0f, 20.0f, 30.0f};
    scene[shaker].routines = {{"ZGEOM_ShakeCamera", 0.0f}};
    scene[shaker].properties = SceneWriter::Block([&](DBLKWriter& w) {
      w.WriteFloat(2.5f);
      // Refers to the scene's message list, where "Quake" is the one message given; this makes it
      // the shaker's trigger.
      w.WriteMsg(1);
      w.WriteBool(setup.shakeAtStart);
      w.WriteFloat(800.0f);
      w.WriteGroup();
    });
    LoadLevel(scene);
    shaker_ = RoutineOf<ShakeCamera>("Shaker", "ShakeCamera");
    ASSERT_NE(shaker_, nullptr) << log.text();
    // Forcing needs references to loaded cameras, so it follows the load. A shake during the load
    // therefore comes too early for the shown cameras.
    for (int view = 0; view < setup.views; view++)
      Send(Find(MainNames[view]), "MainCameraControl_AddForceCamera", Ref(Find(ShownNames[view])));
  }
  std::vector<std::string> ShakenCameras() {
    std::vector<std::string> names;
    for (const HeardShake& shake : g_shakes) names.push_back(shake.camera);
    return names;
  }

  ShakeCamera* shaker_ = nullptr;
};

TEST_F(ShakeCameraTest, FourViewsHearTheSameRecordInViewOrder) {
  LoadShaker({});
  Send(Find("Shaker"), "Quake", 0);
  EXPECT_EQ(ShakenCameras(), (std::vector<std::string>{"Shown1", "Shown2", "Shown3", "Shown4"}));
  for (const HeardShake& shake : g_shakes) {
    EXPECT_FLOAT_EQ(shake.amplitude, 2.5f);
    EXPECT_FLOAT_EQ(shake.radius, 800.0f);
    EXPECT_FLOAT_EQ(shake.source.x, 10.0f);
    EXPECT_FLOAT_EQ(shake.source.y, 20.0f);
    EXPECT_FLOAT_EQ(shake.source.z, 30.0f);
  }
}

// "Activate" is what a shaker without properties answers to, as a later test shows. Here the
// level's own trigger takes its place.
TEST_F(ShakeCameraTest, OnlyTheTriggerShakes) {
  LoadShaker({});
  Send(Find("Shaker"), "Activate", 0);
  Frames(3);
  EXPECT_TRUE(g_shakes.empty()) << "the trigger is the level's, not the default";
}

// View 2 is the third one, so "Shown3" is missing from the list while the view after it is still
// reached.
TEST_F(ShakeCameraTest, ACameraWithoutItsControlIsSkipped) {
  LoadShaker({.viewWithoutControl = 2});
  Send(Find("Shaker"), "Quake", 0);
  EXPECT_EQ(ShakenCameras(), (std::vector<std::string>{"Shown1", "Shown2", "Shown4"}));
}

TEST_F(ShakeCameraTest, ASinglePlayerSceneShakesItsOneView) {
  LoadShaker({.views = 1});
  Send(Find("Shaker"), "Quake", 0);
  EXPECT_EQ(ShakenCameras(), std::vector<std::string>{"Shown1"});
}

class ShakeAtStartTest : public ShakeCameraTest, public testing::WithParamInterface<bool> {};

// The views show nothing until the test forces their cameras after the load, so the first
// initialisation is delivered again once they do.
TEST_P(ShakeAtStartTest, TheFirstInitialisationShakesOnlyWithTheFlag) {
  // With the flag the counts go 1, 1, 2: the initialisation, five quiet frames, then the trigger.
  // Without it they go 0, 0, 1.
  const bool flag = GetParam();
  LoadShaker({.views = 1, .shakeAtStart = flag});
  // Forgets anything heard since the load, so that the count belongs to the initialisation sent
  // next.
  g_shakes.clear();
  shaker_->HandleEvent(EVENT_INIT, 0, 0);
  EXPECT_EQ(g_shakes.size(), flag ? 1u : 0u);
  Frames(5);
  EXPECT_EQ(g_shakes.size(), flag ? 1u : 0u) << "nothing more without the trigger";
  Send(Find("Shaker"), "Quake", 0);
  EXPECT_EQ(g_shakes.size(), flag ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Flag, ShakeAtStartTest, testing::Bool());

TEST_F(ShakeCameraTest, TheSourceIsWhereTheShakerStandsWhenItShakes) {
  LoadShaker({.views = 1});
  // The shaker was loaded at x = 10. Finding -400 in the record shows that the position is read at
  // the shake and not kept from the load.
  MoveTo("Shaker", {-400.0f, 5.0f, 70.0f});
  Send(Find("Shaker"), "Quake", 0);
  ASSERT_EQ(g_shakes.size(), 1u);
  EXPECT_FLOAT_EQ(g_shakes[0].source.x, -400.0f);
  EXPECT_FLOAT_EQ(g_shakes[0].source.z, 70.0f);
}

// An object created at run time has no property block, so the routine keeps its built-in amplitude
// and trigger.
TEST_F(ShakeCameraTest, WithoutPropertiesItShakesByHalfOnActivate) {
  LoadShaker({.views = 1});
  ZGEOM* rumble = database->GetRootGroup()->CreateChild("Rumble", "ZSTDOBJ", false, true);
  ASSERT_NE(rumble, nullptr);
  ZEventBase* routine = rumble->CreateEvent("ZGEOM_ShakeCamera", 0);
  ASSERT_NE(routine, nullptr);
  // The object came after the scene's load, so the test delivers the first initialisation itself.
  routine->CallTimed(EVENT_INIT, 0, 0);
  Send(rumble, "Activate", 0);
  ASSERT_EQ(g_shakes.size(), 1u);
  EXPECT_FLOAT_EQ(g_shakes[0].amplitude, 0.5f);
}

TEST_F(ShakeCameraTest, SavesLoadsAndSavesTheSame) {
  LoadShaker({});
  // Camera references count from 0: index 3 is "MainCamera4".
  EXPECT_EQ(shaker_->GetCameraRef(3), Ref(Find("MainCamera4")));
  ExpectSaveLoadSaveSame(shaker_);
  SaveAndRestore(now);
  // The restored scene has a new routine, so the old pointer must not be used any more. The
  // reference and the amplitude are then read from the loaded one.
  shaker_ = RoutineOf<ShakeCamera>("Shaker", "ShakeCamera");
  ASSERT_NE(shaker_, nullptr);
  EXPECT_EQ(shaker_->GetCameraRef(0), Ref(Find("MainCamera")));
  EXPECT_FLOAT_EQ(shaker_->GetAmplitude(), 2.5f);
}

}  // namespace
