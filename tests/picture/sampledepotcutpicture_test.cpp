// The depot's opening cut sequence drawn by the program headless as the hero begins his line,
// compared with the reference picture tests/data/depot-cut-line-640x480.tga: the second shot's camera,
// rising behind the hero, shows the yard ahead in the dusk, the banner before the flaring lamp, and a
// member of his squad walking across the shot to its place, and the line's subtitle stands in white near the
// bottom left of the screen, over the level.
//
// Frames are one fixed step long, so the picture after the frame is the same on any machine.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotcut.h"

namespace depotcutpicture {

constexpr int Width = 640, Height = 480;
// A fifth of a second into the line (the sequence counts 25 frames a second, the program 50), while
// the squad walks in.
constexpr int ShotAt = 2 * SampleDepotCut::SpeechFrame + 10;

TEST(SampleDepotCutPicture, TheHerosLineAndItsSubtitleMatchTheReference) {
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Option("Resolution " + std::to_string(Width) + "x" + std::to_string(Height))
      .Option("ScreenshotAtFrame " + std::to_string(ShotAt) + " " + run.File("line.tga"))
      .Option("AutoExit " + std::to_string(ProgramRun::FrameStep * (ShotAt + 2)));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "line.tga", "depot-cut-line-640x480.tga", Width, Height);

  // The subtitle's white letters in the strip near the bottom where the line stands, none above it.
  const TgaPicture picture = run.Screenshot("line.tga");
  ASSERT_EQ(picture.width, Width);
  int white = 0;
  for (int y = Height - 80; y < Height - 40; ++y)
    for (int x = 30; x < Width / 2; ++x) {
      const TgaPicture::Rgb c = picture.At(x, y);
      white += c.r > 230 && c.g > 230 && c.b > 230;
    }
  EXPECT_GT(white, 40) << "the subtitle's letters";
}

}  // namespace depotcutpicture
