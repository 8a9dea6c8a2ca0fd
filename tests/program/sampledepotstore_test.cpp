// The store's door blown in with C4, through the built program with the player's keys: the hero
// walks from his start south and then east to the door (clear of the gunner's reach), lays the
// charge with the use key, and the HUD counts its ten seconds down. Then it blows: the door is flung
// into the store, and the hero is hurt when he stayed by it, not when he walked away first.
//
// Where things are, is read from what the console's "Dir" prints.
#include "tools/samplescene/depot/sampledepotstore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"

namespace depotstore {

using Store = SampleDepotStore;

const std::string HeroPlace = "ZGROUP::HeroPlace";
const std::string Door = std::string("ZSTDOBJ::") + Store::DoorName;

struct Case {
  const char* name;
  // What the hero does once the charge is laid (script lines from the frame the HUD showed 9).
  const char* afterLaying;
  bool hurt;
};

class SampleDepotStoreProgram : public testing::TestWithParam<Case> {};

TEST_P(SampleDepotStoreProgram, TheChargeLaidAtTheDoorCountsDownOnTheHudAndBlowsTheDoorIn) {
  const Case& c = GetParam();
  const std::string at = "+" + std::to_string(DepotPlay::AtTheStoreDoor);
  // The HUD shows 1 for the charge's last two seconds at most: the blast comes within 100 frames.
  const std::string blast = c.hurt ? "+3 wait health Hero < 300 within 110\n+30 console Dir 2\n"
                                   : "+110 wait health Hero = 300 within 2\n+111 console Dir 2\n";
  const std::string script = DepotPlay::SkipTheCut() +
                             ProgramRun::Step(5, "wait health Hero = 300 within 10") +
                             DepotPlay::ToTheStoreDoor() + at + " console Dir 2\n" + at + " tap E\n" + at +
                             " wait bombtimer = 9 within 400\n" + c.afterLaying +
                             "+1 wait bombtimer = 1 within 500\n+1 wait health Hero = 300 within 2\n" +
                             "+2 console Dir 2\n" + blast + "+112 end\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 60).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), HeroPlace);
  const std::vector<ZVec3> door = PrintedPlaces(run.Output(), Door);
  ASSERT_EQ(hero.size(), 3u) << run.Output();
  ASSERT_EQ(door.size(), 3u) << run.Output();
  EXPECT_NEAR(hero[0].x, Store::BombBoxAt.x, Store::BombBoxHalf.x) << "in the bomb box";
  EXPECT_NEAR(hero[0].z, Store::BombBoxAt.z, Store::BombBoxHalf.z) << "in the bomb box";
  EXPECT_EQ(door[1].x, Store::DoorAt.x) << "the door holds until the charge blows";
  EXPECT_NEAR(door[2].x - door[1].x, Store::Flung, 1.0f) << "flung into the store";
  // Hurt or not, the waits on his health said; where he stood as it blew, the prints say.
  const float away = hero[0].x - hero[1].x;
  if (c.hurt)
    EXPECT_LT(away, Store::InnerRadius) << "by the door";
  else
    EXPECT_GT(away, Store::Radius) << "beyond the blast's reach";
}

INSTANTIATE_TEST_SUITE_P(Hero, SampleDepotStoreProgram,
                         testing::Values(Case{"StaysByTheDoorAndIsHurt", "", true},
                                         // A walks him west, out of the blast's reach, before it blows.
                                         Case{"WalksAwayAndIsNotHurt", "+10 down A\n+310 up A\n", false}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace depotstore
