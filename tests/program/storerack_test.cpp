// The store's weapon stock played from a new profile, as a person meets it: the tutorial played to
// its end (tools/samplescene/play/playthetutorial.txt) leaves the hero's rifle in the profile; from
// the hub's map the store starts, where the level arms its hero too. He walks to the rack and takes
// the shotgun with the use key: the shotgun is in his hand, its rounds on the hand's panel, and stays
// there, the rifle back on the rack rather than dropped.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tests/picture/rackwalk.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/sampleweaponstock.h"
#include "tools/scenewriter/weaponwriter.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace storerackprogram {

TEST(StoreRackProgram, TheShotgunTakenWithTheRifleCarriedFromTheTutorialIsInTheHand) {
  const std::string tutorial = PlayScript("playthetutorial.txt");
  ASSERT_FALSE(tutorial.empty());
  // The shotgun's rounds on the panel right after the swap and once a put-down would have ended.
  const std::string inTheHand = "rounds = " + std::to_string(WeaponWriter::Magazine) + " within 1\n";
  CampaignKeys keys = CampaignKeys::After(tutorial);
  keys.On("CampMenu", {"Return"})
      .On("ZoneMap", {"Return"})
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .Lines("+1 wait health Hero > 0 within " + std::to_string(CampaignKeys::Loading) + "\n" +
             RackWalk::Steps("+") + "+" + std::to_string(RackWalk::RackShot + 5) + " tap E\n+" +
             std::to_string(RackWalk::RackShot + 6) + " wait notice " + SampleWeaponStock::ShotgunShortName +
             " within 100\n+5 wait " + inTheHand + "+100 wait " + inTheHand)
      .End();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
}

}  // namespace storerackprogram
