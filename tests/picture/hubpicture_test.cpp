// The hub's maps at 640 x 480 as a person reaches them from the game menu, each compared with a
// reference picture in tests/data: the zone map of the area ("hub-zonemap-640x480.tga"), the sub-zone
// map of the store ("hub-subzonemap-640x480.tga"), visited twice, with the store's own layout and
// the label of its flag, and its objectives page with the briefing of the store as its level is
// ("hub-briefing-640x480.tga"). One run takes the four pictures (Ctrl+F12: pic0001.tga to
// pic0004.tga) once each window has opened. The sub-zone map finds its spoken briefing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "tests/common/campaignkeys.h"
#include "tests/common/focusmark.h"
#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

TEST(HubPicture, TheMapsAndTheBriefingMatchTheirReferences) {
  CampaignKeys keys;
  keys.On("ZoneMap", {"Ctrl+F12", "Return"})
      .On("SubZoneMap", {"Ctrl+F12", "Escape"})
      .On("ZoneMap", {"Return"})
      .On("SubZoneMap", {"Ctrl+F12", "Left", "Return"})
      .On("ObjectivesPage", {"Ctrl+F12"});
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(keys.script)
      .Option("Resolution 640x480")
      .Option("AutoExit 30")
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // The sub-zone map, open for more than half a second, looked up its spoken briefing.
  EXPECT_FALSE(run.OutputContains("failing to get locale resource")) << run.Output();
  ExpectMatchesReference(run, "pic0001.tga", "hub-zonemap-640x480.tga", 640, 480);
  ExpectMatchesReference(run, "pic0002.tga", "hub-subzonemap-640x480.tga", 640, 480);
  ExpectMatchesReference(run, "pic0004.tga", "hub-briefing-640x480.tga", 640, 480);
  // The second visit shows the map as the first did: its labels stay where they stood.
  const TgaPicture first = run.Screenshot("pic0002.tga"), second = run.Screenshot("pic0003.tga");
  ASSERT_EQ(second.width, 640);
  EXPECT_EQ(second.DifferingPixels(first), 0);
}

// The chosen sub-zone's name stands in the focus colour on the sub-zone's highlight, in a window of
// either size: only the name's letters are in that colour, and the highlight around them is far darker
// (a contrast of at least 4.5 to 1).
class ZoneMapName : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ZoneMapName, TheChosenNameStandsOutOfItsHighlight) {
  const auto [width, height] = GetParam();
  CampaignKeys keys;
  keys.On("ZoneMap", {"Ctrl+F12"}).End();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(keys.script)
      .Option("Resolution " + std::to_string(width) + "x" + std::to_string(height))
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, width) << run.Output();
  const FocusMark name = FocusMark::In(shot);
  ASSERT_TRUE(name.Found()) << "no chosen name shown";
  // "The store": nine letters of the small font on one line.
  EXPECT_LE(name.Columns(), 9 * 8) << "more than the name is in the focus colour";
  EXPECT_LE(name.bottom - name.top + 1, 10) << "more than the name is in the focus colour";
  // The ring of pixels a few pixels around the name: the highlight behind it.
  double brightest = 0.0;
  for (int y = name.top - 4; y <= name.bottom + 4; ++y)
    for (int x = name.left - 4; x <= name.right + 4; ++x) {
      const bool inside =
          x >= name.left - 2 && x <= name.right + 2 && y >= name.top - 2 && y <= name.bottom + 2;
      if (!inside) brightest = std::max(brightest, RelativeLuminance(shot.At(x, y)));
    }
  EXPECT_GE(ContrastRatio(RelativeLuminance({255, 200, 40}), brightest), 4.5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZoneMapName, testing::Values(std::pair{640, 480}, std::pair{1280, 720}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
