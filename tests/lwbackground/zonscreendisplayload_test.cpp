// The on-screen display placed in a written scene: made by its class record from its properties,
// published under its player's name when the scene starts and ready to draw with its texture table.
#include <gtest/gtest.h>

#include <vector>

#include "LWBackground/zonscreendisplay.h"
#include "engine/zstdlib/ccom.h"
#include "tests/enginedata/scenefixture.h"

namespace {

class DisplayLoadTest : public SceneLoadTest {};

TEST_F(DisplayLoadTest, ASceneMakesTheDisplayFromItsPropertiesAndPublishesItForItsPlayer) {
  SceneWriter scene;
  const int place = scene.Add("HudPlace", TestTypeGroup);
  const int hud = scene.Add("Hud", ZOnScreenDisplay::TypeId, place);
  scene[hud].properties = SceneWriter::Block([](DBLKWriter& w) {
    for (int i = 0; i < ZOnScreenDisplay::TextureCount; ++i) w.WriteLong(0);
    for (int i = 0; i < 18; ++i) w.WriteGeomRef(0);
    w.WriteLong(2);  // iNrHero
    for (int i = 0; i < 2 + 18 + 2 + 4; ++i) w.WriteGeomRef(0);
    std::vector<s32> table;
    for (int i = 0; i < ZOnScreenDisplay::TextureCount; ++i) table.insert(table.end(), {500 + i, 64, 16});
    w.WriteLongArray(table.data(), int(table.size()));
    w.WriteGroup();
  });
  WriteScene(scene, "Hud");
  LoadInOneFrame("Hud");

  auto* display = dynamic_cast<ZOnScreenDisplay*>(Find("HudPlace\\Hud"));
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->GetPlayerNumber(), 2);
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue("ObjectDrawOSD2", &ref);
  EXPECT_EQ(u32(ref), ZGEOM::RefOf(display));
  ASSERT_NE(display->GetWidgets(), nullptr) << "the widgets are made when the scene starts";
  const ZOSDTexture* borders = display->Texture("imgBorders");
  ASSERT_NE(borders, nullptr);
  EXPECT_EQ(borders->handle, 500 + 35);
  EXPECT_EQ(display->Texture("imgHeroMap")->handle, 500 + 57);
  EXPECT_EQ(display->GetMode(), ZOnScreenDisplay::ModeInitial);
}

}  // namespace
