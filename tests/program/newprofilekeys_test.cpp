// The new-profile menu's own keys as a person meets them in a 640 x 480 window: "Space" and "Delete"
// stand on the screen, apart, on their line below the letters, and the pointer clicks them as it
// clicks the letters and OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "LWGui/zwindownewmenu.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/samplefrontend.h"
#include "tools/scenewriter/fontwriter.h"

namespace {

constexpr int ScreenWidth = 640, ScreenHeight = 480;
// The menus' layout of 640 x 448, centred on the screen.
constexpr int LayoutTop = (ScreenHeight - 448) / 2;
// Frames by which the new-profile menu has long opened and its picture is taken, and by which the
// clicks begin, each a few frames after the last.
constexpr int MenuOpenAt = 80, KeysShotAt = 140, ClicksAt = 150, ClickEvery = 20;

// A key's text on the screen: where its letters start and how many columns they may reach.
struct KeyText {
  int left, top, columns;
};
KeyText SpaceKey() {
  return {int(SampleFrontEnd::FirstKeyAt.x), LayoutTop + int(ZWINDOW_NewMenu::SpaceDeleteY),
          5 * SmallBitmapFont::Advance};
}
KeyText DeleteKey() {
  const KeyText space = SpaceKey();
  return {space.left + space.columns + int(ZWINDOW_NewMenu::KeySpacing), space.top,
          6 * SmallBitmapFont::Advance};
}
// The letter K: the eleventh key of the first row.
KeyText LetterK() {
  return {int(SampleFrontEnd::FirstKeyAt.x + 10 * ZWINDOW_NewMenu::KeySpacing),
          LayoutTop + int(SampleFrontEnd::FirstKeyAt.y), SmallBitmapFont::Advance};
}
KeyText OkKey() {
  return {int(SampleFrontEnd::OkAt.x), LayoutTop + int(SampleFrontEnd::OkAt.y), 2 * SmallBitmapFont::Advance};
}

// Lit pixels (the white of a text or the focus colour) in the rectangle.
int LitPixels(const TgaPicture& shot, int left, int top, int width, int height) {
  int lit = 0;
  for (int y = std::max(top, 0); y < std::min(top + height, shot.height); ++y)
    for (int x = std::max(left, 0); x < std::min(left + width, shot.width); ++x) {
      const TgaPicture::Rgb c = shot.At(x, y);
      lit += std::max({c.r, c.g, c.b}) > 120;
    }
  return lit;
}

// Clicks on the keys in turn: the pointer, which starts in the screen's top-left corner, moves into
// a letter of each key's text, and the left button goes down and up there.
std::string ClickKeys(std::initializer_list<KeyText> keys) {
  std::string script;
  int x = 0, y = 0, frame = ClicksAt;
  for (const KeyText& key : keys) {
    const int toX = key.left + 3, toY = key.top + 4;
    script += ProgramRun::Step(frame, "move " + std::to_string(toX - x) + " " + std::to_string(toY - y)) +
              ProgramRun::Step(frame + 4, "down MouseLeft") + ProgramRun::Step(frame + 6, "up MouseLeft");
    x = toX, y = toY, frame += ClickEvery;
  }
  return script;
}

TEST(NewProfileKeysProgram, SpaceAndDeleteStandOnScreenApartAndTakeClicks) {
  const KeyText space = SpaceKey(), remove = DeleteKey();
  ProgramRun run;
  // Delete takes back the offered name, K types a K, Space a space, which Delete takes back again;
  // OK saves the profile under the name left.
  run.Scene(SampleFrontEnd::LoaderScene)
      .Option("Resolution " + std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight))
      .Script(ProgramRun::Step(MenuOpenAt, "down Return") + ProgramRun::Step(MenuOpenAt + 2, "up Return") +
              ProgramRun::Step(KeysShotAt, "tap Ctrl+F12") +
              ClickKeys({remove, LetterK(), space, remove, OkKey()}))
      .Option("AutoExit 7")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, ScreenWidth) << run.Output();
  // Each text lit on its own place, and nothing between the two.
  EXPECT_GT(LitPixels(shot, space.left, space.top, space.columns, 10), 40) << "\"Space\" on the screen";
  EXPECT_GT(LitPixels(shot, remove.left, remove.top, remove.columns, 10), 40) << "\"Delete\" on the screen";
  EXPECT_EQ(
      LitPixels(shot, space.left + space.columns, space.top, remove.left - space.left - space.columns, 10), 0)
      << "the two apart";
  EXPECT_TRUE(std::filesystem::exists(run.File("documents/Larkspur Wardens/Profiles/K.dat"))) << run.Output();
}

}  // namespace
