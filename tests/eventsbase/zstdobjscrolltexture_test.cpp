// The scroll-texture routine in a loaded scene whose primitives know no texture: the kept name, the
// idle after one failed look-up, the messages that look again or stop looking, and the properties
// read again from the kept section after a saved game.
#include "engine/eventsbase/zstdobjscrolltexture.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/eventsbase/routinescene.h"

namespace {

// 39 characters; the scene names the texture with one more.
const std::string LongName = "water_surface_ripple_texture_0123456789";

SceneWriter ScrollScene() {
  SceneWriter scene = SceneWithMessages({});
  int pool = scene.Add("Pool", TestTypeStdObj);
  scene[pool].routines = {{"ScrollTexture", 0.0f}};
  scene[pool].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteString((LongName + "X").c_str());
    for (float value : {0.5f, 0.25f, 0.0f, 0.0f, 1.0f, 1.0f}) w.WriteFloat(value);
    w.WriteGroup();
  });
  return scene;
}

class ScrollTextureTest : public RoutineSceneTest {
 protected:
  ZSTDOBJ_ScrollTexture* Scroll() { return RoutineOf<ZSTDOBJ_ScrollTexture>("Pool", "ScrollTexture"); }
};

TEST_F(ScrollTextureTest, KeepsThirtyOneCharactersAndIdlesWithoutTheTexture) {
  Load(ScrollScene());
  ASSERT_NE(Scroll(), nullptr);
  EXPECT_EQ(std::string(Scroll()->GetTextureName()), LongName.substr(0, 31));
  FrameAt(17);
  EXPECT_EQ(Scroll()->GetTextureId(), 0u);
  EXPECT_FALSE(Scroll()->LooksUp());

  Send(Find("Pool"), "MSG_StartAnimation", 0);
  EXPECT_TRUE(Scroll()->LooksUp());
  Send(Find("Pool"), "MSG_StopAnimation", 0);
  EXPECT_FALSE(Scroll()->LooksUp());
}

TEST_F(ScrollTextureTest, ASavedGameReadsTheKeptSectionAgainAndLooksAgain) {
  Load(ScrollScene());
  FrameAt(17);
  SaveAndRestore(34);
  ASSERT_NE(Scroll(), nullptr);
  EXPECT_EQ(std::string(Scroll()->GetTextureName()), LongName.substr(0, 31));
  EXPECT_TRUE(Scroll()->LooksUp());
  FrameAt(51);
  EXPECT_FALSE(Scroll()->LooksUp());
}

}  // namespace
