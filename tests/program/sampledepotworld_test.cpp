// The depot's objectives played through the built program with the player's keys, without cheats:
// the hero walks to the flagpole ahead of his start and raises his side's flag with the use key,
// which takes the current off the pen's fence gate (a notice says so); he steps east to the gate and
// opens it with the use key (a notice says the way is open); the search light over the way to the
// gate, which sweeps while he is away, holds on him there; he steps into the pen and opens the manhole
// there with the use key. Tried before the flag is raised, the
// gate shocks him and stays shut. The notices stand each on a line of the display's notice box, also
// in a wide window, where the box keeps its size.
//
// Where things are, is read from what the console's "Dir" prints.
#include "tools/samplescene/sampledepotworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tests/program/hudnotices.h"
#include "tools/samplescene/sampledepot.h"
#include "tools/samplescene/sampledepotend.h"
#include "tools/samplescene/sampledepotfence.h"
#include "tools/samplescene/sampledepotflag.h"
#include "tools/samplescene/sampledepotlights.h"
#include "tools/samplescene/sampledepotsewer.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotworld {

using Flag = SampleDepotFlag;
using Fence = SampleDepotFence;
using World = SampleDepotWorld;
using Lights = SampleDepotLights;
using Sewer = SampleDepotSewer;

const std::string HeroPlace = "ZGROUP::HeroPlace";
const std::string Leaf = std::string("ZSTDOBJ::") + Fence::LeafName;
const std::string Housing = std::string("ZSTDOBJ::") + Lights::HousingName;
const std::string Lid = std::string("ZSTDOBJ::") + Sewer::LidName;

TEST(SampleDepotWorldProgram, TheRaisedFlagTakesTheCurrentOffTheGateTheHeroOpensToReachTheManhole) {
  const std::string script = DepotPlay::SkipTheCut() +
                             ProgramRun::Step(5, "wait health Hero = 300 within 10") +
                             DepotPlay::TheChain("console Dir 2");
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 30).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();

  // Printed at the pole as the raise begins and a moment later, as the hero reaches the gate, twice
  // while he opens it, and once he has opened the manhole.
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), HeroPlace);
  const std::vector<ZVec3> leaf = PrintedPlaces(run.Output(), Leaf);
  const std::vector<ZVec3> light = PrintedPlaces(run.Output(), Housing);
  const std::vector<ZVec3> lid = PrintedPlaces(run.Output(), Lid);
  ASSERT_EQ(hero.size(), 6u) << run.Output();
  ASSERT_EQ(leaf.size(), 6u) << run.Output();
  ASSERT_EQ(light.size(), 6u) << run.Output();
  ASSERT_EQ(lid.size(), 6u) << run.Output();
  EXPECT_NEAR(hero[0].x, Flag::PoleAt.x, 100.0f) << "at the pole";
  EXPECT_NEAR(hero[0].z, Flag::PoleAt.z, 100.0f) << "at the pole";
  EXPECT_NEAR(hero[2].x, Fence::HandleAt.x, 100.0f) << "at the gate";
  EXPECT_NEAR(hero[2].z, Fence::HandleAt.z, 100.0f) << "at the gate";
  EXPECT_EQ(leaf[2].z, leaf[0].z) << "the gate stays shut while the hero raises the flag";
  EXPECT_NEAR(leaf[3].z - leaf[2].z, Fence::Slide, 1.0f) << "the gate's leaf has slid aside";
  EXPECT_EQ(leaf[3].x, leaf[2].x);

  // The search light sweeps along the fence while the hero is away at the pole, and holds on him
  // while he stands at the gate in its beam.
  EXPECT_NE(light[0].z, light[1].z) << "sweeps" << run.Output();
  EXPECT_EQ(light[3].z, light[4].z) << "holds on the hero";
  EXPECT_NEAR(light[3].z, hero[3].z, Lights::Sweep / 2) << "over the hero" << run.Output();

  // He opened the manhole in the pen: he stands at it and its lid has slid aside.
  EXPECT_NEAR(hero[5].x, Sewer::At.x, 200.0f) << "at the manhole";
  EXPECT_NEAR(hero[5].z, Sewer::At.z, 200.0f) << "at the manhole";
  const ZVec3 moved = lid[5] - lid[4];
  EXPECT_EQ(lid[4].x, lid[0].x) << "the lid stays shut until he opens it";
  EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.z * moved.z), Sewer::Slide, 1.0f) << "the lid slid aside";
}

TEST(SampleDepotWorldProgram, TheGateTriedBeforeTheFlagIsRaisedShocksTheHeroAndStaysShut) {
  const std::string script =
      DepotPlay::SkipTheCut() + ProgramRun::Step(5, "wait health Hero = 300 within 10") +
      DepotPlay::ToThePole() + DepotPlay::ToTheGate(100) +
      "+255 console Dir 2\n+256 tap E\n+257 wait health Hero < 300 within 200\n" + "+100 console Dir 2\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 12).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains(World::GateOpenText)) << run.Output();
  const std::vector<ZVec3> leaf = PrintedPlaces(run.Output(), Leaf);
  ASSERT_EQ(leaf.size(), 2u) << run.Output();
  EXPECT_EQ(leaf[1].z, leaf[0].z) << "the gate stays shut";
}

// The notice box does not wrap its lines: each notice of the depot fits a line between the box's
// margins (its text starts 5 pixels inside the frame; as much is kept free at the right).
TEST(SampleDepotWorldNotices, EachFitsALineOfTheNoticeBox) {
  constexpr int Margin = 5;
  for (const char* text : {World::CurrentOffText, World::GateOpenText, SampleDepotEnd::TakenText})
    EXPECT_LE(HudNotices::TextWidth(text), HudNotices::NoticeBox.width - 2 * Margin) << text;
}

// In a window of 1280 x 720 the display keeps its size and corner: the objectives' notices stand
// inside the notice box, which is no wider than in a small window, and nothing of them runs on past
// its right edge.
TEST(SampleDepotWorldProgram, InAWideWindowTheObjectivesNoticesStandInsideTheirBox) {
  constexpr int Wide = 1280, Tall = 720;
  const std::string script =
      DepotPlay::SkipTheCut() + ProgramRun::Step(5, "wait health Hero = 300 within 10") +
      DepotPlay::ToThePole() + "+101 tap E\n+102 wait notice " + World::CurrentOffText +
      " within 400\n+2 tap Ctrl+F12\n" + DepotPlay::ToTheGate(5) + "+166 tap E\n+167 wait notice " +
      World::GateOpenText + " within 500\n+2 tap Ctrl+F12\n+4 end\n";
  ProgramRun run;
  DepotPlay::Depot(run, script, 30).Option("Resolution " + std::to_string(Wide) + "x" + std::to_string(Tall));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const HudNotices::Box& box = HudNotices::NoticeBox;
  const HudNotices::Box pastTheBox = {box.left + box.width, box.top, 200, box.bottom};
  const struct {
    const char* picture;
    const char* text;
  } notices[] = {{"pic0001.tga", World::CurrentOffText}, {"pic0002.tga", World::GateOpenText}};
  for (const auto& notice : notices) {
    const TgaPicture picture = run.Screenshot(notice.picture);
    ASSERT_EQ(picture.width, Wide) << notice.picture;
    const HudNotices::FrameEdges frame = HudNotices::NoticeFrame(picture);
    ASSERT_GE(frame.top, 0) << notice.text;
    EXPECT_TRUE(HudNotices::Shows(picture, notice.text)) << notice.text;
    EXPECT_EQ(HudNotices::LetterPixels(picture, pastTheBox, frame.top, frame.bottom), 0) << notice.text;
  }
}

}  // namespace depotworld
