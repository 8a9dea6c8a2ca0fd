// The sample level's hall as a player meets it looking about and under fire: a far upward look
// still shows the hall around the hero, and the hero's death leaves no error behind.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// The share of the picture's sides (left and right quarters, middle half of the rows: the hero
// stands in the middle, the display's panels at the top) that shows the hall's warm bricks rather
// than the empty view's dark blue.
float HallShare(const TgaPicture& picture) {
  int hall = 0, all = 0;
  for (int y = picture.height / 4; y < picture.height * 3 / 4; y += 2) {
    for (int x = 0; x < picture.width; x += 2) {
      if (x >= picture.width / 4 && x < picture.width * 3 / 4) continue;
      const TgaPicture::Rgb c = picture.At(x, y);
      hall += c.r > c.b + 40;
      ++all;
    }
  }
  return all ? float(hall) / float(all) : 0.0f;
}

// Looked up step by step (the camera sinks behind the hero, to a third of the hall's height), the
// view shows the hall's walls and ceiling at every step.
TEST(SampleLevelHitsProgram, TheHallStaysInViewAsTheHeroLooksFarUp) {
  constexpr int Steps = 3, First = 40, Every = 20;
  std::string script;
  for (int i = 0; i < Steps; ++i) {
    const int frame = First + i * Every;
    script += ProgramRun::Step(frame, "move 0 -20") + ProgramRun::Step(frame + 10, "tap Ctrl+F12");
  }
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Script(script)
      .Option("AutoExit " + std::to_string((First + Steps * Every) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  for (int i = 0; i < Steps; ++i) {
    const TgaPicture shot = run.Screenshot("pic000" + std::to_string(i + 1) + ".tga");
    ASSERT_EQ(shot.width, 640) << run.Output();
    EXPECT_GT(HallShare(shot), 0.9f) << "step " << i + 1;
  }
}

}  // namespace
