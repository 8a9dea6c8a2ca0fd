// The sample depot drawn by the program headless and compared with the reference picture
// tests/data/depot-road-640x480.tga: the hero's display over the yard at dusk, seen by the game
// camera behind the hero, who faces the road between the two members of his squad at their places
// behind him, one on either side, clear of him; on the road the car, ahead, and the armoured car,
// behind it, drive east toward the gate, the yellow pad that opens the gate lies ahead of the hero,
// the burning barrel stands left of him, the flagpole before him, the pen's fence and the search
// light's gantry right of him, the lamp beside the road ahead flares, the banner blows left of the
// pole, and the fog fades the yard's far wall into the violet sky.
// The fog takes the colour of the camera's background, the sky's.
//
// The level opens with its cut sequence: the run skips it with Escape at its first frames, as a player
// would, and the game camera shows the yard from then on.
//
// Frames are one fixed step long, so the picture after frame 250 is the same on any machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/depot/sampledepot.h"

namespace depotpicture {

constexpr int Width = 640, Height = 480;

TEST(SampleDepotPicture, TheVehiclesOnTheRoadInTheFogMatchTheReference) {
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Script(ProgramRun::Step(3, "tap Escape"))
      .Option("Resolution " + std::to_string(Width) + "x" + std::to_string(Height))
      .Option("ScreenshotAtFrame 250 " + run.File("depot.tga"))
      .Option("AutoExit 5.1");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "depot.tga", "depot-road-640x480.tga", Width, Height);

  // The fog takes the sky's colour: the far wall, deep in it, is all but the sky's colour, while the
  // floor at the hero's feet shows its own.
  const TgaPicture picture = run.Screenshot("depot.tga");
  ASSERT_EQ(picture.width, Width);
  const auto nearSky = [](TgaPicture::Rgb c, int tolerance) {
    return std::abs(c.r - SampleDepot::Sky[0]) <= tolerance &&
           std::abs(c.g - SampleDepot::Sky[1]) <= tolerance &&
           std::abs(c.b - SampleDepot::Sky[2]) <= tolerance;
  };
  EXPECT_TRUE(nearSky(picture.At(Width / 2, 10), 2)) << "the sky";
  EXPECT_TRUE(nearSky(picture.At(40, 240), 8)) << "the far wall in the fog";
  EXPECT_FALSE(nearSky(picture.At(Width / 2, Height - 10), 25)) << "the floor near the camera";
}

}  // namespace depotpicture
