// The hint area: the watched hero walking into it makes the hero's HUD show the hint once, with the
// once flag; the area keeps its hint and reference across a saved game.
#include "LWBackground/zgeom_zlwhintbox.h"

#include <gtest/gtest.h>

#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/lwbackground/triggertestsupport.h"

namespace {

class HintHud : public ZGameOSD {
 public:
  void ShowHint(s32 number, u8 once) override { hints.push_back({number, once}); }
  std::vector<std::pair<s32, u8>> hints;
};

class HintBoxTest : public TriggerSceneTest {
 protected:
  HintBoxTest() {
    SceneWriter scene = SceneWithMessages({});
    const int hero = scene.Add("Hero", TestTypeStdObj);
    scene[hero].position = {1000.0f, 0.0f, 0.0f};
    const u32 heroRef = scene.GeomRef(hero);
    AddBox(scene, "Area", {}, "ZGEOM_ZLWHintBox", SceneWriter::Block([heroRef](DBLKWriter& w) {
             w.WriteLong(7);
             w.WriteGeomRef(heroRef);
             w.WriteGroup();
           }));
    LoadLevel(scene);
    if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(0, &hud0);
  }

  HintHud hud0;
};

TEST_F(HintBoxTest, TheHeroWalkingInGetsTheHintOnce) {
  auto* area = RoutineOf<ZGEOM_ZLWHintBox>("Area", "ZLWHintBox");
  ASSERT_NE(area, nullptr) << log.text();
  EXPECT_EQ(area->GetHintNumber(), 7);
  Frames(4);
  EXPECT_TRUE(hud0.hints.empty());
  MoveTo("Hero", {115.0f, 0.0f, 0.0f});  // beyond the margin
  Frames(4);
  EXPECT_TRUE(hud0.hints.empty());
  MoveTo("Hero", {105.0f, 0.0f, 0.0f});  // the area reaches 10 beyond the box
  Frames(4);
  MoveTo("Hero", {1000.0f, 0.0f, 0.0f});
  Frames(4);
  MoveTo("Hero", {50.0f, 0.0f, 0.0f});
  Frames(4);
  EXPECT_EQ(hud0.hints, (std::vector<std::pair<s32, u8>>{{7, 1}}));
  ExpectSaveLoadSaveSame(area);
}

}  // namespace
