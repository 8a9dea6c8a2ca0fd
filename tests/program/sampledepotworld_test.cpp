// The depot's objectives played through the built program with the player's keys, without cheats:
// the hero walks to the flagpole ahead of his start and raises his side's flag with the use key,
// which takes the current off the pen's fence gate (a notice says so); he steps east to the gate and
// opens it with the use key (a notice says the way is open); the search light over the way to the
// gate, which sweeps while he is away, holds on him there; he steps into the pen and opens the manhole
// there with the use key. Tried before the flag is raised, the gate shocks him and stays shut. The
// notices stand each on a line of the display's notice box, also in a wide window, where the box
// keeps its size.
//
// The chain played through is checked in the run that goes on to the depot's end (started on its own,
// in sampledepotend_test.cpp): the run is long, and one serves both.
//
// Where things are, is read from what the console's "Dir" prints.
#include "tools/samplescene/depot/sampledepotworld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tests/program/hudnotices.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotend.h"
#include "tools/samplescene/depot/sampledepotfence.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotworld {

using Fence = SampleDepotFence;
using World = SampleDepotWorld;

const std::string Leaf = std::string("ZSTDOBJ::") + Fence::LeafName;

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
