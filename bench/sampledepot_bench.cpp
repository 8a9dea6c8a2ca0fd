// Frames of the depot in the middle of its fight, drawn headless by the whole engine on the OpenGL
// device, against frames of the sample level in the middle of its own fight (set up as the sample
// level's benchmark sets it up), in the same run: the ratio is what the depot's machinery costs a
// frame beside the first level's guards: its vehicles, the tank, the helicopter, the mortar, the
// flak, the guns' crews, the fire, the search light, the civilians, the squad, the train and the road
// debris. Both sides wait for GL to finish each frame.
//
// The depot's fight is set up the same way every run: frames are one fixed step long, the opening cut
// plays to its end, the hero is put north of the road in the tank's reach and the helicopter's zone
// by a console command, and frames run until he has been hit; then he is made immortal, so that the
// timed frames go on with the fight. The engine runs one scene at a
// time: changing side starts it again on the other scene and sets that up anew, outside the timed
// frames.
//
// Once each side is set up the first time, the draw calls of a few of its frames are counted at the GL
// entry points (outside the timed frames): printed after the ratio as draws per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "LWBackground/zlwhero.h"
#include "bench/benchengine.h"
#include "bench/benchsides.h"
#include "bench/glframecapture.h"
#include "bench/samplelevelfight.h"
#include "engine/enginedata/vanguardground.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotcut.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr int FramesPerRun = 50;
constexpr int WarmUpFrames = 30;
// North of the road, west of the gate: within the tank's reach and the helicopter's zone.
constexpr ZVec3 FightAt = {0, 0, 950};
// At 50 frames a second, the longest wait for the first hit once the hero stands there.
constexpr int FightFrames = 1500;
// The depot's opening cut (its frames run at 25 a second) and a second more: the hero is held until
// it ends.
constexpr int CutFrames = SampleDepotCut::Frames * 50 / 25 + 50;
// Frames whose draw calls are counted, once per side.
constexpr int CountedFrames = 10;

// Draw calls a frame of either side, once counted (-1 before).
double g_depotDraws = -1, g_levelDraws = -1;

class SampleDepotRun {
 public:
  enum class Side { None, Depot, Level };

  // Writes both scenes.
  bool Start(std::string* error) {
    if (!SampleDepot::Write(m_depot.Path())) return BenchFail(error, "could not write the depot");
    if (!SampleLevel::Write(m_level.Path())) return BenchFail(error, "could not write the sample level");
    return true;
  }

  // Runs the engine on the side's scene, set up, unless it runs there already.
  bool Enter(Side side, std::string* error) {
    if (side == m_side) return true;
    m_side = Side::None;
    const bool depot = side == Side::Depot;
    if (!m_engine.Load(depot ? m_depot.Path() : m_level.Path(), depot ? SampleDepot::Name : SampleLevel::Name,
                       SampleLevelFight::Options))
      return BenchFail(error, "the engine did not come up");
    for (int i = 0; i < (depot ? CutFrames : WarmUpFrames); ++i) {
      if (!m_engine.Frame()) return BenchFail(error, "the engine stopped while warming up");
    }
    if (!m_engine.Device()) return BenchFail(error, "no OpenGL device");
    if (!(depot ? StartDepotFight(error) : SampleLevelFight::Start(m_engine, error))) return false;
    double& draws = depot ? g_depotDraws : g_levelDraws;
    if (draws < 0 && !CountDraws(&draws))
      return BenchFail(error, "the engine stopped while draws were counted");
    m_side = side;
    return true;
  }

  bool Frame() { return m_engine.Frame(); }

 private:
  static ZLWHERO* Hero() { return dynamic_cast<ZLWHERO*>(VanguardGround()); }

  // Puts the hero north of the road and plays until he is hit; he is immortal from then on.
  bool StartDepotFight(std::string* error) {
    ZLWHERO* hero = Hero();
    if (!hero) return BenchFail(error, "the depot has no hero");
    const float full = hero->GetHealth();
    // God mode outlives the engine's restart: the sample level's fight may have left it on.
    SysInterface->ExecuteConsoleLine("God 0");
    SysInterface->ExecuteConsoleLine(SampleLevelFight::GotoLine(FightAt).c_str());
    for (int frame = 1; frame <= FightFrames; ++frame) {
      if (!m_engine.Frame()) return BenchFail(error, "the engine stopped before the fight");
      hero = Hero();
      if (hero && hero->GetHealth() < full) {
        printf("the hero was hit %d frames after he came north of the road\n", frame);
        SysInterface->ExecuteConsoleLine("God 1");
        return true;
      }
    }
    return BenchFail(error, "nothing hit the hero north of the road");
  }

  // The GL draw calls of a few frames, on average; false when the engine stopped.
  bool CountDraws(double* perFrame) {
    // The capture's recorded calls come from the engine's heap: it goes before the engine.
    glcapture::GlFrameCapture capture;
    size_t draws = 0;
    for (int i = 0; i < CountedFrames; ++i) {
      // The table is the device's own, not a copy: the capture swaps its entries.
      capture.Begin(const_cast<d3d8::GlApi*>(&m_engine.Device()->Gl()));
      const bool ran = m_engine.Frame();
      capture.End();
      if (!ran) return false;
      draws += capture.DrawCount();
    }
    *perFrame = double(draws) / CountedFrames;
    return true;
  }

  // The projects go after the engine, which reads from them until it is down.
  BenchProject m_depot{"sampledepot"};
  BenchProject m_level{"sampledepot-level"};
  BenchEngine m_engine;
  Side m_side = Side::None;
};

BenchSides<SampleDepotRun, SampleDepotRun::Side> g_sides;

}  // namespace

int main(int argc, char** argv) {
  g_sides.Register("SampleDepotFrames", SampleDepotRun::Side::Depot, SampleDepotRun::Side::Level,
                   FramesPerRun);
  int code = RunEngineBenchmarks(argc, argv, [](const RatioReporter&) {
    if (g_depotDraws >= 0 && g_levelDraws >= 0)
      printf("%-40s draws per frame = %.1f (the sample level: %.1f)\n", "SampleDepotFrames", g_depotDraws,
             g_levelDraws);
  });
  g_sides.Drop();
  return code;
}
