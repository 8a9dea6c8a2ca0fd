// The hub's maps at 640 x 480 as a person reaches them from the game menu, each compared with a
// reference picture in tests/data: the zone map of the area ("hub-zonemap-640x480.tga"), the sub-zone
// map of the store ("hub-subzonemap-640x480.tga") and its objectives page with the briefing
// ("hub-briefing-640x480.tga"). One run takes the three pictures (Ctrl+F12: pic0001.tga to
// pic0003.tga) once each window has opened. The sub-zone map finds its spoken briefing.
#include <gtest/gtest.h>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/samplefrontend.h"

namespace {

TEST(HubPicture, TheMapsAndTheBriefingMatchTheirReferences) {
  CampaignKeys keys;
  keys.On("ZoneMap", {"Ctrl+F12", "Return"})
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
  ExpectMatchesReference(run, "pic0003.tga", "hub-briefing-640x480.tga", 640, 480);
}

}  // namespace
