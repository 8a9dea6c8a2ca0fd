// Lens flares in a running scene: lights before a camera at the origin looking along +z (focal
// factor 1, so a point's screen x is its x over its depth), a flare controller on a window with flare
// pictures in it, light lists announcing themselves, and the scene's line query as the occluder.
#include "LWBackground/lensflare.h"

#include <gtest/gtest.h>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/lensflarecontrol.h"
#include "LWBackground/lensflarelights.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zwinobj.h"
#include "tests/lwbackground/broadcasttestsupport.h"

// A spot light whose cone and range the test gives (radians, units).
class FlareSpot : public ZSPOTLIGHT {
 public:
  using ZSPOTLIGHT::ZSPOTLIGHT;
  // The overrides return plain members, so a test can change the cone and range of a light already
  // in the scene.
  float GetFallOffAngle() override { return cone; }
  float GetFarRange() override { return range; }
  float cone = 0.5f;
  float range = 1000.0f;
};
// Registering the class lets AddLight create it by the name "FlareSpot", like the engine's own
// lights.
ZGEOM_CLASSINFO(FlareSpot, "ZSPOTLIGHT", 0x8F7F62, 0);

namespace {

class LensFlareTest : public BroadcastTest {
 protected:
  // The order matters: AddFlare puts its picture inside window, and the two messages need the
  // controller already attached there to receive them. AddLight uses the list made here, so call
  // this first.
  void SetUpFlares() {
    camera = AddCamera("MainCam");
    lights = static_cast<ZLIST*>(Add("FlareLights", "ZLIST"));
    window = Add("FlareWindow", "ZWINDOW");
    control = AddController(window, 0);
    // The axis value scales the light's offset from the view centre: 1 puts the picture on the
    // light, -1 at the mirrored point.
    near = AddFlare("Near", 1.0f);
    far = AddFlare("Mirror", -1.0f);
    Send(window, "LensFlare_SetLights", Ref(lights));
    Send(window, "LensFlare_SetMainCamera", Ref(camera));
  }
  LensFlareControl* AddController(ZGEOM* owner, s32 view) {
    return Attach<LensFlareControl>(owner, "ZWINDOW_LensFlareControl", [&](PropertyBlock& w) {
      w.WriteGeomRef(0);
      w.WriteLong(view);
      w.WriteLong(0);
    });
  }
  LensFlare* AddFlare(const char* name, float axis) {
    ZGEOM* picture = Add(name, "ZWINPIC", window);
    return Attach<LensFlare>(picture, "ZWinPic_LensFlare", [&](PropertyBlock& w) {
      w.WriteFloat(axis);
      w.WriteFloat(2.0f);
      w.WriteFloat(1.0f);
      w.WriteLong(255);
      w.WriteLong(200);
      w.WriteLong(100);
    });
  }
  ZGEOM* AddLight(const char* name, const ZVec3& at, const char* className = "ZOMNILIGHT") {
    ZGEOM* light = Add(name, className);
    light->SetPos(at);
    lights->AddGeom(light);
    return light;
  }
  // Evaluate rates a single light directly, with no frame run and no flare touched.
  float Intensity(ZGEOM* light) { return LensFlareControl::Evaluate(camera, light).intensity; }
  ZWINOBJ* Picture(LensFlare* flare) { return AsWindowObject(flare->GetAttachedGeom()); }

  ZCAMERA* camera = nullptr;
  ZLIST* lights = nullptr;
  ZGEOM* window = nullptr;
  LensFlareControl* control = nullptr;
  LensFlare* near = nullptr;
  LensFlare* far = nullptr;
};

struct EdgeCase {
  ZVec3 light;
  float intensity;
};

class LensFlareEdgeTest : public LensFlareTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(LensFlareEdgeTest, FadesOutWithinThreeHundredthsBeyondTheViewsEdge) {
  SetUpFlares();
  ZGEOM* light = AddLight("Lamp", GetParam().light);
  EXPECT_NEAR(Intensity(light), GetParam().intensity, 1e-3f);
}

// The view ends at 0.5 on either side and the fade is 0.03 wide. A light at x 51.5 and depth 100
// lies at 0.515, so its intensity is 1 - 0.015 / 0.03 = 0.5; at 53 it has reached 0. The light
// behind the camera would also project to the centre, so depth has to be tested apart from the
// position.
INSTANTIATE_TEST_SUITE_P(Table, LensFlareEdgeTest,
                         ::testing::Values(EdgeCase{{40.0f, 0.0f, 100.0f}, 1.0f},
                                           EdgeCase{{51.5f, 0.0f, 100.0f}, 0.5f},  // 0.015 outside
                                           EdgeCase{{0.0f, -51.5f, 100.0f}, 0.5f},
                                           EdgeCase{{53.0f, 0.0f, 100.0f}, 0.0f},  // 0.03 outside
                                           EdgeCase{{80.0f, 0.0f, 100.0f}, 0.0f},
                                           // behind the camera, on its axis
                                           EdgeCase{{0.0f, 0.0f, -100.0f}, 0.0f}));

struct SpotCase {
  const char* what;
  ZVec3 facing;  // the spot's direction
  float range;
  float intensity;
};

class LensFlareSpotTest : public LensFlareTest, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(LensFlareSpotTest, ShowsOnlyInsideTheConeAndTheRange) {
  SetUpFlares();
  auto* spot = static_cast<FlareSpot*>(AddLight("Spot", {0.0f, 0.0f, 100.0f}, "FlareSpot"));
  spot->range = GetParam().range;
  ZMat3 mat;
  mat.SetIdentity();
  // Row 0 of the matrix is what the spot's direction is taken from; the other rows stay as in the
  // identity.
  mat.r[0] = GetParam().facing;
  spot->SetMat(mat);
  EXPECT_NEAR(Intensity(spot), GetParam().intensity, 1e-4f) << GetParam().what;
}

// The spot stands 100 units in front of the camera, so the direction from it to the camera is (0,
// 0, -1). Facing that way it shows, at right angles or turned away it doesn't, and a range of 90
// falls short of the 100 units.
INSTANTIATE_TEST_SUITE_P(
    Table, LensFlareSpotTest,
    ::testing::Values(SpotCase{"facing the camera", {0.0f, 0.0f, -1.0f}, 1000.0f, 1.0f},
                      SpotCase{"seen from behind its cone", {0.0f, 0.0f, 1.0f}, 1000.0f, 0.0f},
                      SpotCase{"seen from the side of its cone", {1.0f, 0.0f, 0.0f}, 1000.0f, 0.0f},
                      SpotCase{"beyond its range", {0.0f, 0.0f, -1.0f}, 90.0f, 0.0f}));

TEST_F(LensFlareTest, TheBrightestLightReachesEveryFlareAndTheMirrorStandsOpposite) {
  SetUpFlares();
  // The edge light is added first but rates only 0.5, so the choice must go by intensity. Bright
  // and Twin both rate 1, and a later equal must not replace the earlier one.
  AddLight("Edge", {51.5f, 0.0f, 100.0f});
  AddLight("Bright", {20.0f, -10.0f, 100.0f});
  AddLight("Twin", {-20.0f, 10.0f, 100.0f});
  Frame(control, 0.01f);
  const LensFlareRecord& best = control->GetBest();
  EXPECT_FLOAT_EQ(best.intensity, 1.0f);
  EXPECT_NEAR(best.x, 0.2f, 1e-5f) << "the first of equally bright lights";
  // The light's y of -10 comes out as +0.1, because screen y runs downwards.
  EXPECT_NEAR(best.y, 0.1f, 1e-5f);
  // Full intensity gives a target of 254, not 255. The alpha moves towards it by 2000 a second,
  // which is 20 in a frame of 0.01 seconds.
  EXPECT_EQ(near->GetTarget(), 254);
  EXPECT_EQ(near->GetAlpha(), 20);
  EXPECT_FALSE(Picture(near)->GetNode()->Has(ZBaseGeom::Hidden));
  // The view centre (320, 240) plus or minus the light's offset on the screen.
  EXPECT_VEC3_NEAR(Picture(near)->GetNode()->GetPos(), 320.0f + 128.0f, 240.0f + 48.0f, 0.0f, 1e-3f);
  // The offsets are the screen position times the view's size: 0.2 * 640 = 128 and 0.1 * 480 = 48.
  // The mirror flare subtracts what the near one adds.
  EXPECT_VEC3_NEAR(Picture(far)->GetNode()->GetPos(), 320.0f - 128.0f, 240.0f - 48.0f, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(Picture(near)->GetSize().x, 2.0f);
}

TEST_F(LensFlareTest, AnOccluderFadesAFullFlareOutWithinAboutAnEighthOfASecond) {
  SetUpFlares();
  AddLight("Lamp", {0.0f, 0.0f, 100.0f});
  // Thirteen steps of 20 would make 260; the alpha stops at its target of 254.
  for (int i = 0; i < 13; ++i) Frame(control, 0.01f);
  ASSERT_EQ(near->GetAlpha(), 254);
  PickRoom* room = UsePickRoom();
  // A geom returned by the line query means the light is blocked. Which geom it is doesn't matter
  // here, so the window will do.
  room->hitGeom = window;
  for (int i = 0; i < 12; ++i) Frame(control, 0.01f);
  EXPECT_EQ(near->GetTarget(), 0);
  // Twelve steps down leave 254 - 240 = 14. The next would pass 0, so the alpha stops there and
  // the picture is hidden.
  EXPECT_EQ(near->GetAlpha(), 14);
  Frame(control, 0.01f);
  EXPECT_EQ(near->GetAlpha(), 0);
  EXPECT_TRUE(Picture(near)->GetNode()->Has(ZBaseGeom::Hidden));
  ASSERT_EQ(room->askedValues.size(), 5u);
  EXPECT_EQ(room->askedValues[1], 2u) << "the occluders' class mask";
  // The query's line runs from the camera at the origin to the light, so its delta is the light's
  // position.
  EXPECT_VEC3_NEAR(room->askedDelta, 0.0f, 0.0f, 100.0f, 1e-4f);
}

TEST_F(LensFlareTest, WithoutACameraItSaysSoEveryFrameAndSendsNothing) {
  SetUpFlares();
  AddLight("Lamp", {0.0f, 0.0f, 100.0f});
  // Ref 0 takes away the camera that SetUpFlares had set.
  Send(window, "LensFlare_SetMainCamera", 0);
  Frame(control, 0.01f);
  Frame(control, 0.01f);
  size_t lines = 0;
  // Each find starts one character past the last match, so the loop counts every occurrence of the
  // text.
  for (size_t at = 0; (at = log.text().find("No maincam for LensFlare controller", at)) != std::string::npos;
       ++at)
    ++lines;
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(near->GetTarget(), 0);
  // A frame without a camera ends before the frame counter advances.
  EXPECT_EQ(control->GetFrameCounter(), 0u);
}

class LensFlareLightsTest : public LensFlareTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LensFlareLightsTest, OneListReachesFourControllersInMultiplayerAndOneOtherwise) {
  const bool multiplayer = GetParam();
  // The setting is written before the controllers and the list are made, so it already holds when
  // the list announces itself. It goes back to 0 at the end, so that later tests don't start in
  // multiplayer.
  CProfileStore::PutLong("Multiplayer", multiplayer ? 1 : 0);
  std::vector<LensFlareControl*> controllers;
  for (s32 view = 0; view < 4; ++view)
    controllers.push_back(AddController(Add(("View" + std::to_string(view)).c_str(), "ZWINDOW"), view));
  s32 published = 0;
  // The published names count from 1, so view 2 is found under the name ending in 3.
  database->GetSceneCom()->GetLongValue("rLensFlareController3", &published);
  EXPECT_EQ(u32(published), Ref(controllers[2]->GetAttachedGeom()));
  ZGEOM* list = Add("Lights", "ZLIST");
  // Attaching this routine makes the list announce itself, so the controllers must exist by now.
  Attach<LensFlareLights>(list, "ZLIST_LensFlareLights", [](PropertyBlock&) {});
  // The condition groups as (view == 0 || multiplayer): view 0 gets the list in both runs, the
  // other three only in multiplayer.
  for (s32 view = 0; view < 4; ++view)
    EXPECT_EQ(controllers[size_t(view)]->GetLightList(), view == 0 || multiplayer ? Ref(list) : 0u) << view;
  CProfileStore::PutLong("Multiplayer", 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LensFlareLightsTest, ::testing::Bool());

}  // namespace
