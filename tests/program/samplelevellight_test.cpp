// The sample level's characters in the built program stand in the room they are in and are lit by
// that room's lamp: a guard in the yard and one in the store from the start, and the hero once put
// from the hall into the yard.
//
// What the console's "Dir 1" prints is read: a moving group's flags name its room, and every object
// with a light list is followed by its lights ("LL00: Yard\Lamp").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// The lights "Dir 1" printed for an object the last time it printed it, by name path.
std::vector<std::string> PrintedLights(const std::string& output, const std::string& object) {
  std::vector<std::string> lights;
  const size_t at = output.rfind(object + " [");
  if (at == std::string::npos) return lights;
  for (size_t line = output.find('\n', at); line != std::string::npos; line = output.find('\n', line + 1)) {
    const size_t end = output.find('\n', line + 1);
    const std::string text = output.substr(line + 1, end == std::string::npos ? end : end - line - 1);
    const size_t mark = text.find("  LL");
    if (mark == std::string::npos) break;
    const size_t colon = text.find(": ", mark);
    if (colon != std::string::npos) lights.push_back(text.substr(colon + 2));
  }
  return lights;
}

struct Character {
  const char* place;  // the group that moves it
  const char* character;
  const char* room;
};

constexpr Character Characters[] = {{"ZGROUP::HeroPlace", "ZLWHERO::Hero", "Yard"},
                                    {"ZGROUP::GuardAPlace", "ZLWActor::GuardA", "Yard"},
                                    {"ZGROUP::GuardBPlace", "ZLWActor::GuardB", "Store"}};

TEST(SampleLevelLight, EveryCharacterStandsInItsRoomAndItsLampLightsIt) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script("5 console God 1\n10 console Goto 200,0,700\n60 console Dir 1\n")
      .Option("EnableConsole")
      .Option("AutoExit 1.6");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const std::string& output = run.Output();
  for (const Character& c : Characters) {
    const std::vector<std::string> flags = PrintedFlags(output, c.place);
    ASSERT_FALSE(flags.empty()) << c.place << " was not printed";
    EXPECT_NE(flags.back().find(std::string("RoomAssign (") + c.room + ")"), std::string::npos)
        << c.place << " stands in " << flags.back();
    const std::vector<std::string> lights = PrintedLights(output, c.character);
    EXPECT_EQ(lights, std::vector<std::string>{std::string(c.room) + "\\Lamp"}) << c.character;
  }
}

// A guard patrolling the yard, seen through the hall's doorway in a 640 x 480 window, is lit: its
// lamp from above and its room's ambient light, so the side it turns to the camera is not black. It
// is found as what changed between two pictures of the level, which nothing else changes below the
// display's boxes while the hero stands still; the walls and floors are never near black.
bool NearBlack(TgaPicture::Rgb c) { return c.r < 0x18 && c.g < 0x18 && c.b < 0x18; }

TEST(SampleLevelLight, AGuardWalkingInViewIsNotBlack) {
  constexpr int Below = 200;  // the display's boxes end above
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Option("AutoExit 2.2")
      .Script("60 tap Ctrl+F12\n100 tap Ctrl+F12\n");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture first = run.Screenshot("pic0001.tga"), second = run.Screenshot("pic0002.tga");
  ASSERT_FALSE(second.empty()) << run.Output();
  int changed = 0, black = 0;
  for (int y = Below; y < second.height; ++y)
    for (int x = 0; x < second.width; ++x) {
      const TgaPicture::Rgb a = first.At(x, y), b = second.At(x, y);
      if (std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24) continue;
      ++changed;
      black += NearBlack(a) || NearBlack(b);
    }
  ASSERT_GT(changed, 200) << "no guard walked in view";
  // Unlit, nearly every changed pixel is black; lit, only the figure's darkest cloth is.
  EXPECT_LT(black, changed / 2) << black << " of " << changed << " changed pixels are black";
}

}  // namespace
