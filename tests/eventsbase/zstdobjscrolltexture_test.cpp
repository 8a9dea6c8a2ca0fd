// The scroll-texture routine in a loaded scene: with primitives that know no texture, the kept
// name, the idle after one failed look-up and the messages that look again or stop looking; with a
// primitive that names the texture, the speeds written into the texture manager's entry and the
// messages that stop and restart them; after a saved game, the properties read again from the kept
// section, the entry looked up again and the frame updates as they were saved.
#include "engine/eventsbase/zstdobjscrolltexture.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/ztexturedirectory.h"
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

// Primitives whose every chain names texture 12 by the routine's texture name.
class NamingPrims : public ZPrimControlWintel {
 public:
  u32 FindMaterialId(u32, const char* pattern) override { return pattern == LongName.substr(0, 31) ? 12 : 0; }
};

// A texture table of 16 entries.
struct SixteenTextures : ZTextureDirectory {
  ZTextureEntry* GetEntry(u32 id, u32) override { return id < 16 ? &entries[id] : nullptr; }
  ZTextureEntry entries[16];
};

TEST_F(ScrollTextureTest, WritesTheSpeedsIntoTheTexturesEntry) {
  renderer->SetPrimControl(new NamingPrims());
  SixteenTextures textures;
  ZTextureDirectory* before = renderer->GetTextureDirectory();
  renderer->SetTextureDirectory(&textures);
  Load(ScrollScene());
  FrameAt(17);
  EXPECT_EQ(Scroll()->GetTextureId(), 12u);
  EXPECT_EQ(textures.entries[12].scroll[0], 0.5f);
  EXPECT_EQ(textures.entries[12].scroll[1], 0.25f);
  EXPECT_TRUE(textures.entries[12].IsScrolling());

  Send(Find("Pool"), "MSG_StopAnimation", 0);
  EXPECT_FALSE(textures.entries[12].IsScrolling());
  Send(Find("Pool"), "MSG_StartAnimation", 0);
  EXPECT_EQ(textures.entries[12].scroll[0], 0.5f);
  renderer->SetTextureDirectory(before);
}

// A saved game's routine comes back with the frame updates it had at the save (a second save
// before the next frame writes the same record), its properties read again from the kept section
// and the entry looked up again: a scrolling texture scrolls at once, in the renderer's new entry.
struct SavedScroll {
  const char* what;
  bool namesTexture;   // the primitives name the routine's texture
  bool lookingAtSave;  // a start message came while no texture was known
};

class ScrollTextureSaveTest : public ScrollTextureTest, public ::testing::WithParamInterface<SavedScroll> {};

TEST_P(ScrollTextureSaveTest, ComesBackWithTheUpdatesItWasSavedWith) {
  const SavedScroll& row = GetParam();
  if (row.namesTexture) renderer->SetPrimControl(new NamingPrims());
  SixteenTextures textures;
  ZTextureDirectory* before = renderer->GetTextureDirectory();
  renderer->SetTextureDirectory(&textures);
  Load(ScrollScene());
  FrameAt(17);
  if (row.lookingAtSave) Send(Find("Pool"), "MSG_StartAnimation", 0);
  const u32 mask = Scroll()->GetEventMask(), registrations = Scroll()->GetRegistrations();
  textures.entries[12] = ZTextureEntry();

  SaveAndRestore(34);
  ASSERT_NE(Scroll(), nullptr);
  EXPECT_EQ(std::string(Scroll()->GetTextureName()), LongName.substr(0, 31));
  EXPECT_EQ(Scroll()->GetEventMask(), mask);
  EXPECT_EQ(Scroll()->GetRegistrations(), registrations);
  EXPECT_EQ(Scroll()->LooksUp(), row.lookingAtSave);
  EXPECT_EQ(Scroll()->GetTextureId(), row.namesTexture ? 12u : 0u);
  EXPECT_EQ(textures.entries[12].scroll[0], row.namesTexture ? 0.5f : 0.0f);
  EXPECT_EQ(textures.entries[12].scroll[1], row.namesTexture ? 0.25f : 0.0f);
  FrameAt(51);
  EXPECT_FALSE(Scroll()->LooksUp());
  renderer->SetTextureDirectory(before);
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollTextureSaveTest,
                         ::testing::Values(SavedScroll{"Scrolling", true, false},
                                           SavedScroll{"IdleWithoutTheTexture", false, false},
                                           SavedScroll{"LookingAgain", false, true}),
                         [](const ::testing::TestParamInfo<SavedScroll>& info) { return info.param.what; });

}  // namespace
