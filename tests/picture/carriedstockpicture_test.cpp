// What a new profile carries from the tutorial into the store, at 640 x 480: the tutorial played to
// its end (tools/samplescene/play/playthetutorial.txt) keeps the hero's rifle and the rounds he has
// left in the profile; from the hub's map the store starts, and the hero there holds that rifle, the
// weapon box showing its rounds. He walks to the level's weapon stock, whose rack shows the
// shotgun's stack and a loose shotgun beside the rifle's empty place, the rifle being in his hands.
// The picture at the rack is compared with its reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tests/picture/rackwalk.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

TEST(CarriedStockPicture, TheRifleCarriedFromTheTutorialStandsBeforeTheStoresRack) {
  const std::string tutorial = PlayScript("playthetutorial.txt");
  ASSERT_FALSE(tutorial.empty());
  // On the store's sub-zone map Left twice from "Back" reaches "Start".
  CampaignKeys keys = CampaignKeys::After(tutorial);
  keys.On("CampMenu", {"Return"})
      .On("ZoneMap", {"Return"})
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .Lines("+1 wait health Hero > 0 within " + std::to_string(CampaignKeys::Loading) + "\n" +
             RackWalk::Steps("+"))
      .End();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("Resolution 640x480").HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();
  // The rack's picture comes after the tutorial's own.
  int tutorialShots = 0;
  for (size_t at = tutorial.find("tap Ctrl+F12"); at != std::string::npos;
       at = tutorial.find("tap Ctrl+F12", at + 1))
    tutorialShots++;
  char shot[32];
  snprintf(shot, sizeof shot, "pic%04d.tga", tutorialShots + 1);
  ExpectMatchesReference(run, shot, "carried-stock-640x480.tga", 640, 480);
}

}  // namespace
