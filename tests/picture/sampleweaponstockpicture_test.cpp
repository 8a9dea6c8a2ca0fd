// The sample level's weapon stock played through the program headless at 640 x 480: the hero steps
// left along the hall to the rack against its wall and looks at it, where the stock shows the
// shotgun's stack and a loose shotgun; the use key swaps his rifle for the shotgun, whose name the
// notice box shows, and the rack then holds the rifle beside the stack, the loose piece gone with
// the hero. The display's weapon box shows the shotgun's icon in the rifle's place. The picture after
// the swap is compared with its reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tests/picture/rackwalk.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/samplescene/level/sampleweaponstock.h"

namespace {

constexpr int StockWidth = 640, StockHeight = 480;
constexpr int UseAt = RackWalk::RackShot + 5, TakenShot = 30;
// The rack as the camera behind the hero shows it, in the picture's lower left.
constexpr int RackLeft = 0, RackTop = 330, RackWidth = 240, RackHeight = 150;
// The weapon box's icon, inside its frame at the display's top right, and the icons' colour.
constexpr int IconLeft = 494, IconTop = 40, IconWidth = 94, IconHeight = 40;
constexpr u32 IconColour = 0xC8D0DC;

int IconPixels(const TgaPicture& picture) {
  int count = 0;
  for (int y = IconTop; y < IconTop + IconHeight; ++y)
    for (int x = IconLeft; x < IconLeft + IconWidth; ++x) {
      const TgaPicture::Rgb p = picture.At(x, y);
      const auto near = [](int value, u32 colour) { return std::abs(value - int(colour & 0xFF)) <= 40; };
      if (near(p.r, IconColour >> 16) && near(p.g, IconColour >> 8) && near(p.b, IconColour)) ++count;
    }
  return count;
}

TEST(SampleLevelWeaponStockPicture, TheHeroSwapsHisRifleForTheShotgunFromTheRack) {
  const std::string notice = SampleWeaponStock::ShotgunShortName;
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(RackWalk::Steps("") + ProgramRun::Step(UseAt, "tap E") +
              ProgramRun::Step(UseAt + 1, "wait notice " + notice + " within 100") + "+" +
              std::to_string(TakenShot) + " tap Ctrl+F12\n")
      .Option("Resolution " + std::to_string(StockWidth) + "x" + std::to_string(StockHeight))
      .Option("AutoExit " + std::to_string((UseAt + 100 + TakenShot) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << "the notice of the shotgun taken\n" << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const TgaPicture rack = run.Screenshot("pic0001.tga"), taken = run.Screenshot("pic0002.tga");
  ASSERT_EQ(rack.width, StockWidth);
  EXPECT_GT(taken.DifferingPixelsIn(rack, RackLeft, RackTop, RackWidth, RackHeight, 24), 3000)
      << "the rifle stands on the rack, the loose shotgun is gone";
  EXPECT_GT(IconPixels(taken), 100) << "the shotgun's icon in the weapon box";
  EXPECT_GT(taken.DifferingPixelsIn(rack, IconLeft, IconTop, IconWidth, IconHeight, 24), 50)
      << "in the rifle's place";
  ExpectMatchesReference(run, "pic0002.tga", "weapon-stock-taken-640x480.tga", StockWidth, StockHeight);
}

}  // namespace
