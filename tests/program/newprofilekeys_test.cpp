// The new-profile menu's own keys as a person meets them in a 640 x 480 window: "Space" and "Delete"
// stand on the screen, apart, on their line below the letters, and the pointer clicks them as it
// clicks the letters and OK. The letters stand in two rows of thirteen, A to M and N to Z, and each
// types, reached with the arrows and Return or clicked, in a window of either size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>

#include "LWGui/zwindownewmenu.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"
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
// The letter in the row (0 or 1) and column of the keyboard.
KeyText Letter(int row, int column) {
  return {int(SampleFrontEnd::FirstKeyAt.x + float(column) * ZWINDOW_NewMenu::KeySpacing),
          LayoutTop + int(SampleFrontEnd::FirstKeyAt.y + float(row) * ZWINDOW_NewMenu::KeySpacing),
          SmallBitmapFont::Advance};
}
// The letter K: the eleventh key of the first row.
KeyText LetterK() { return Letter(0, 10); }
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

// A window of the size: its picture of the layout, centred as in the 640 x 480 one, moves by half
// the difference.
struct KeyboardScreen {
  int width, height;
  KeyText Place(KeyText key) const {
    return {key.left + (width - ScreenWidth) / 2, key.top + (height - ScreenHeight) / 2, key.columns};
  }
};

// The letters N and Z, the first and the last of the second row, typed after the offered name, then
// OK: the profile is named by the three.
struct TypingCase {
  const char* name;
  std::string (*keys)(const KeyboardScreen& screen);
};

// From OK, Up leads past Space to N, the second row's first letter, which Right walks to Z; Down from
// Z leads to Delete and on to OK.
std::string ArrowKeys(const KeyboardScreen&) {
  std::string script;
  int frame = KeysShotAt;
  const auto tap = [&script, &frame](const char* key, int times = 1) {
    for (int i = 0; i < times; ++i, frame += 8) script += ProgramRun::Step(frame, std::string("tap ") + key);
  };
  tap("Up", 2);
  tap("Return");
  tap("Right", 12);
  tap("Return");
  tap("Down", 2);
  tap("Return");
  return script;
}
std::string Clicks(const KeyboardScreen& screen) {
  return ClickKeys({screen.Place(Letter(1, 0)), screen.Place(Letter(1, 12)), screen.Place(OkKey())});
}

class NewProfileTyping : public ::testing::TestWithParam<std::tuple<TypingCase, KeyboardScreen>> {};

TEST_P(NewProfileTyping, TheSecondRowsLettersTypeByArrowsAndByClicks) {
  const auto& [typing, screen] = GetParam();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Option("Resolution " + std::to_string(screen.width) + "x" + std::to_string(screen.height))
      .Script(ProgramRun::Step(MenuOpenAt, "tap Return") + typing.keys(screen))
      .Option("AutoExit 10")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::string typed = std::string(SampleFrontEnd::DefaultPlayerName) + "NZ.dat";
  EXPECT_TRUE(std::filesystem::exists(run.File("documents/Larkspur Wardens/Profiles/" + typed)))
      << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NewProfileTyping,
    testing::Combine(testing::Values(TypingCase{"Arrows", ArrowKeys}, TypingCase{"Clicks", Clicks}),
                     testing::Values(KeyboardScreen{640, 480}, KeyboardScreen{1280, 720})),
    [](const testing::TestParamInfo<std::tuple<TypingCase, KeyboardScreen>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param).width);
    });

}  // namespace
