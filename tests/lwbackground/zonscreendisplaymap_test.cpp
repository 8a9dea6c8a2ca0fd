/*
 * Turns icon positions into screen pixels and checks where they land, then checks how one placed
 * map icon is drawn. Projected icons go in with a position, a kind, a scale and a colour, and
 * ProjectIconLists sorts them into one screen list per kind. Map icons take another path:
 * ProjectMapIcons does its work only after the icons changed, and moves their labels too. The
 * expected pixels are worked out by PixelX and PixelY from the constants, so the camera set up by
 * the fixture must match those.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LWBackground/zonscreendisplay.h"
#include "LWBackground/zosdicon.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/camera/cameratestsupport.h"
#include "tests/lwbackground/osdtestsupport.h"

namespace {

constexpr float Width = 640.0f;
constexpr float Height = 480.0f;
constexpr float Fov70 = 70.0f * ZCAMERA::DegreesToRadians;
// The screen fraction per unit across at depth 1 for a 70 degree view, and the vertical stretch of a
// 640 x 480 screen.
const float Focal = 0.5f / std::tan(Fov70 / 2.0f);
constexpr float Stretch = 640.0f / 480.0f;

// A camera looking along +z from z = -100: the world origin is 100 ahead.
class IconProjectionTest : public CameraTest {
 protected:
  void SetUp() override {
    camera = AddCamera("camera");
    camera->SetPos({0.0f, 0.0f, -100.0f});
    // The field of view and screen size must stay those used by PixelX and PixelY, which read the
    // constants and not the camera.
    camera->SetupProjection(Fov70, 1.0f, 10000.0f, Width, Height, 1.0f);
  }
  // The pixel a point of the camera's space lands on: x grows to the right, y downwards.
  static float PixelX(float x, float depth) { return Width * (0.5f + x * Focal / depth); }
  // Focal is a fraction of the width, so Stretch makes a unit as many pixels high as wide. For y =
  // 40 at depth 100: 480 * (0.5 - 40 * 0.714 * 1.333 / 100) is about 57.2.
  static float PixelY(float y, float depth) { return Height * (0.5f - y * Focal * Stretch / depth); }

  ZCAMERA* camera = nullptr;
  ZOnScreenDisplay display;
};

TEST_F(IconProjectionTest, ProjectedIconsLandWhereTheCameraSeesThem) {
  display.AddProjectedIcon({0.0f, 0.0f, 0.0f}, 3, 1.5f, 0x80FFFFFFu);
  // The camera stands at z = -100, so the depth is 200 and the icon lands near (434.3, 171.4).
  display.AddProjectedIcon({50.0f, 30.0f, 100.0f}, 3, 1.0f, 0xFF000000u);
  display.AddProjectedIcon({0.0f, 0.0f, -150.0f}, 3, 1.0f, 0u);  // behind the camera
  display.AddProjectedIcon({-20.0f, 0.0f, 0.0f}, 11, 2.0f, 0u);
  display.ProjectIconLists(camera, Width, Height);

  // Icons of a kind keep the order they were added in; kind 11 fills a list of its own.
  const std::vector<ZOnScreenDisplay::ScreenIcon>& attack = display.GetScreenIcons(3);
  ASSERT_EQ(attack.size(), 2u) << "the icon behind the camera is left out";
  EXPECT_NEAR(attack[0].x, 320.0f, 1e-3f);
  EXPECT_NEAR(attack[0].y, 240.0f, 1e-3f);
  EXPECT_EQ(attack[0].scale, 1.5f);
  EXPECT_EQ(attack[0].colour, 0x80FFFFFFu);
  EXPECT_NEAR(attack[1].x, PixelX(50.0f, 200.0f), 1e-2f);
  EXPECT_NEAR(attack[1].y, PixelY(30.0f, 200.0f), 1e-2f);
  ASSERT_EQ(display.GetScreenIcons(11).size(), 1u);
  EXPECT_NEAR(display.GetScreenIcons(11)[0].x, PixelX(-20.0f, 100.0f), 1e-2f);
  EXPECT_TRUE(display.GetScreenIcons(1).empty());

  display.ProjectIconLists(nullptr, Width, Height);
  EXPECT_TRUE(display.GetScreenIcons(3).empty()) << "no camera, nothing placed";
}

TEST_F(IconProjectionTest, MapIconsArePlacedOnceAfterEachChange) {
  ZGEOM* label = Add("label");
  ASSERT_EQ(display.AddMapIcon({0.0f, 40.0f, 0.0f}, 12, 1, Ref(label)), 0);
  ASSERT_EQ(display.AddMapIcon({100.0f, 60.0f, 0.0f}, 3, 0, 0), 1);  // already in pixels

  ASSERT_TRUE(display.ProjectMapIcons(camera, Width, Height));
  const float x = PixelX(0.0f, 100.0f), y = PixelY(40.0f, 100.0f);
  const ZOnScreenDisplay::MapIconPlacement& hero = display.GetMapIconPlacement(0);
  EXPECT_TRUE(hero.shown);
  EXPECT_EQ(hero.texture, ZOnScreenDisplay::TextureIndex("imgHeroMap"));
  // A placement is the icon's top left corner, 20 pixels left of and above its point: (320, 57.2)
  // gives (300, 37.2). The label goes 20 pixels below the point, to y = 77.2.
  EXPECT_NEAR(hero.x, x - 20.0f, 1e-2f);
  EXPECT_NEAR(hero.y, y - 20.0f, 1e-2f);
  EXPECT_VEC3_NEAR(label->GetNode()->GetPos(), x, y + 20.0f, 0.0f, 1e-2f);
  const ZOnScreenDisplay::MapIconPlacement& sewer = display.GetMapIconPlacement(1);
  EXPECT_TRUE(sewer.shown);
  EXPECT_EQ(sewer.texture, ZOnScreenDisplay::TextureIndex("imgSewer"));
  EXPECT_EQ(sewer.x, 80.0f);
  EXPECT_EQ(sewer.y, 40.0f);
  EXPECT_FALSE(display.GetMapIconPlacement(2).shown);
  EXPECT_FALSE(display.MapIconsChanged());

  // Moving the label by hand is a probe: a second projection that did any work would put it back.
  label->SetPos({0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(display.ProjectMapIcons(camera, Width, Height)) << "nothing changed";
  EXPECT_VEC3_NEAR(label->GetNode()->GetPos(), 0.0f, 0.0f, 0.0f, 0.0f);

  // Clearing counts as a change, so the next projection runs and hides the old placements.
  display.ClearMapIcons();
  ASSERT_TRUE(display.ProjectMapIcons(camera, Width, Height));
  EXPECT_FALSE(display.GetMapIconPlacement(0).shown);
  EXPECT_FALSE(display.GetMapIconPlacement(1).shown);
}

TEST_F(IconProjectionTest, WithoutAMapCameraOnlyIconsInPixelsAreShown) {
  display.AddMapIcon({0.0f, 0.0f, 0.0f}, 0, 1, 0);
  display.AddMapIcon({30.0f, 30.0f, 0.0f}, 1, 0, 0);
  ASSERT_TRUE(display.ProjectMapIcons(nullptr, Width, Height));
  EXPECT_FALSE(display.GetMapIconPlacement(0).shown);
  EXPECT_TRUE(display.GetMapIconPlacement(1).shown);
  EXPECT_EQ(display.GetMapIconPlacement(1).x, 10.0f);
}

}  // namespace

namespace {

class MapIconWidgetTest : public OSDTest {
 protected:
  MapIconWidgetTest() {
    for (int i = 0; i < ZOnScreenDisplay::TextureCount; ++i) textures[i] = {1000 + i, 40, 40};
    // The widget starts with another texture than the one expected later, so the draw shows that
    // ShowMapIconWidget exchanged it.
    icon.Create(&textures[ZOnScreenDisplay::TextureIndex("imgPrimaryRed")], 0, 0, 0, 0);
  }
  ZOSDTexture textures[ZOnScreenDisplay::TextureCount];
  ZOSDIcon icon{1};
};

TEST_F(MapIconWidgetTest, APlacedIconDrawsItsKindsTextureAtItsCorner) {
  const int hero = ZOnScreenDisplay::TextureIndex("imgHeroMap");
  ZOnScreenDisplay::ShowMapIconWidget(&icon, {100.0f, 60.0f, hero, true}, textures);
  EXPECT_EQ(icon.GetPlacement(0), (ZOSDIcon::Placement{0, 0, 1, 1, 100, 60}));
  icon.Draw(view.get(), nullptr);
  ASSERT_EQ(view->draws.size(), 1u);
  EXPECT_EQ(view->draws[0].texture, u32(1000 + hero));

  // Two separate reasons to hide an icon: its flag is off, or its texture index is -1, which must
  // not be used to index the table.
  for (const ZOnScreenDisplay::MapIconPlacement& hidden :
       {ZOnScreenDisplay::MapIconPlacement{0.0f, 0.0f, hero, false},
        ZOnScreenDisplay::MapIconPlacement{0.0f, 0.0f, -1, true}}) {
    view->draws.clear();
    ZOnScreenDisplay::ShowMapIconWidget(&icon, hidden, textures);
    icon.Draw(view.get(), nullptr);
    EXPECT_TRUE(view->draws.empty());
  }
}

}  // namespace
