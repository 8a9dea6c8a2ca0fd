// Frames of the sample level in the middle of a fight, drawn headless by the whole engine on the
// OpenGL device, against frames of the sample scene, which has the rooms and the hero but no other
// character, in the same run: the ratio is what the squad member, the two guards, their scripts,
// sight, walking and fire add to a frame. Both sides wait for GL to finish each frame.
//
// The fight is set up the same way every run: frames are one fixed step long, the hero is made
// immortal and put beside guard A's first patrol point by console commands, and frames run until the
// guard has fired at him. The engine runs one scene at a time: changing side starts it again on the
// other scene and sets that up anew, outside the timed frames.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "bench/benchengine.h"
#include "bench/benchsides.h"
#include "bench/samplelevelfight.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/samplescene/scene/samplescene.h"

namespace {

constexpr int FramesPerRun = 50;
constexpr int WarmUpFrames = 30;

class SampleLevelRun {
 public:
  enum class Side { None, Level, Scene };

  // Writes both scenes.
  bool Start(std::string* error) {
    if (!SampleLevel::Write(m_level.Path())) return BenchFail(error, "could not write the sample level");
    if (!SampleScene::Write(m_scene.Path())) return BenchFail(error, "could not write the sample scene");
    return true;
  }

  // Runs the engine on the side's scene, set up, unless it runs there already.
  bool Enter(Side side, std::string* error) {
    if (side == m_side) return true;
    m_side = Side::None;
    const bool level = side == Side::Level;
    if (!m_engine.Load(level ? m_level.Path() : m_scene.Path(), level ? SampleLevel::Name : SampleScene::Name,
                       SampleLevelFight::Options))
      return BenchFail(error, "the engine did not come up");
    for (int i = 0; i < WarmUpFrames; ++i) {
      if (!Frame()) return BenchFail(error, "the engine stopped while warming up");
    }
    if (!m_engine.Device()) return BenchFail(error, "no OpenGL device");
    if (level && !SampleLevelFight::Start(m_engine, error)) return false;
    m_side = side;
    return true;
  }

  bool Frame() { return m_engine.Frame(); }

 private:
  // The projects go after the engine, which reads from them until it is down.
  BenchProject m_level{"samplelevel"};
  BenchProject m_scene{"samplelevel-scene"};
  BenchEngine m_engine;
  Side m_side = Side::None;
};

BenchSides<SampleLevelRun, SampleLevelRun::Side> g_sides;

}  // namespace

int main(int argc, char** argv) {
  g_sides.Register("SampleLevelFrames", SampleLevelRun::Side::Level, SampleLevelRun::Side::Scene,
                   FramesPerRun);
  int code = RunEngineBenchmarks(argc, argv);
  g_sides.Drop();
  return code;
}
