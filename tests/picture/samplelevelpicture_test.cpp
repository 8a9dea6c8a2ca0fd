// The sample level drawn by the program headless and compared with the reference picture
// tests/data/samplelevel.tga: the hero's display (health, ammunition, the hand's panel, the
// objective's notice and the rifle's crosshair) over the hall, seen by the game camera behind the
// hero, who stands before the yard's doorway, and the squad member, ordered to form up, walking to
// him, both lit by the hall's lamp.
//
// Frames are one fixed step long, so the picture after frame 400 is the same on any machine. The
// level is shot at 320 x 240: smaller, the display covers the rooms.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr int Width = 320, Height = 240;

// Where the two characters in sight stand in the picture: the hero's legs below the notice in the
// middle, the squad member's body at the right edge.
struct Area {
  const char* who;
  int left, top, width, height;
};
constexpr Area CharacterAreas[] = {{"the hero", 153, 170, 14, 36}, {"the squad member", 284, 160, 14, 36}};

// Pixels of the area (counted from the top row) that are black: no channel above a trace.
int BlackPixelsIn(const TgaPicture& picture, const Area& area) {
  constexpr int Trace = 12;
  int black = 0;
  for (int y = area.top; y < area.top + area.height; ++y) {
    const int row = picture.height - 1 - y;  // rows are stored from the bottom
    for (int x = area.left; x < area.left + area.width; ++x) {
      const u8* pixel = &picture.bgra[(size_t(row) * size_t(picture.width) + size_t(x)) * 4];
      if (pixel[0] <= Trace && pixel[1] <= Trace && pixel[2] <= Trace) ++black;
    }
  }
  return black;
}

TEST(SampleLevelPicture, TheHudOverTheLevelWithTheSquadMemberMatchesTheReference) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script("5 console Goto -60,0,250\n10 down 1\n12 up 1\n")
      .Option("EnableConsole")
      .Option("Resolution " + std::to_string(Width) + "x" + std::to_string(Height))
      .Option("ScreenshotAtFrame 400 " + run.File("level.tga"))
      .Option("AutoExit 8.1");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "level.tga", "samplelevel.tga", Width, Height);

  // Skinned characters take no light but through their light lists: unlit, they are black shapes.
  const TgaPicture picture = run.Screenshot("level.tga");
  ASSERT_EQ(picture.width, Width);
  for (const Area& area : CharacterAreas)
    EXPECT_LT(BlackPixelsIn(picture, area), area.width * area.height / 4) << area.who << " is drawn unlit";
}

}  // namespace
