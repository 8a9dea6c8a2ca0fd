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

#include <cstdio>
#include <string>

#include "LWBackground/zlwactor.h"
#include "bench/benchengine.h"
#include "bench/benchratio.h"
#include "bench/benchsides.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tools/samplescene/samplelevel.h"
#include "tools/samplescene/samplelevelscript.h"
#include "tools/samplescene/samplescene.h"

namespace {

constexpr int FramesPerRun = 50;
constexpr int WarmUpFrames = 30;
// At 50 frames a second, the longest wait for the guard's first shot once the hero stands by him.
constexpr int FightFrames = 1500;
const std::string Options = "-o EnableConsole -o \"FixedFrameStep 0.02\"";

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
                       Options))
      return BenchFail(error, "the engine did not come up");
    for (int i = 0; i < WarmUpFrames; ++i) {
      if (!Frame()) return BenchFail(error, "the engine stopped while warming up");
    }
    if (!m_engine.Device()) return BenchFail(error, "no OpenGL device");
    if (level && !StartFight(error)) return false;
    m_side = side;
    return true;
  }

  bool Frame() { return m_engine.Frame(); }

  // Guard A's rounds left in its rifle's magazine, -1 without the guard or its rifle.
  static int GuardRounds() {
    auto* guard = dynamic_cast<ZLWActor*>(Find("Characters\\GuardAPlace\\GuardA"));
    ZItemWeapon* rifle = guard ? guard->GetWeapon(false) : nullptr;
    return rifle ? rifle->GetAmmoLeft() : -1;
  }

 private:
  static ZGEOM* Find(const char* path) {
    ZEngineDataBase* database = EngineDataBase();
    ZROOM* root = database ? database->GetRootGroup() : nullptr;
    return root ? root->FindChild(path) : nullptr;
  }

  // Puts the immortal hero beside guard A's first patrol point and plays until the guard fires.
  bool StartFight(std::string* error) {
    const int full = GuardRounds();
    if (full <= 0) return BenchFail(error, "guard A or its loaded rifle is missing");
    const SampleLevel::Marker& marker = SampleLevel::Markers[0];
    const ZVec3 at = marker.room + marker.at + ZVec3{100, 0, 0};
    const std::string go = "Goto " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "," +
                           std::to_string(int(at.z));
    SysInterface->ExecuteConsoleLine("God 1");
    SysInterface->ExecuteConsoleLine(go.c_str());
    for (int frame = 1; frame <= FightFrames; ++frame) {
      if (!Frame()) return BenchFail(error, "the engine stopped before the fight");
      if (GuardRounds() < full) {
        printf("guard A fired %d frames after the hero came\n", frame);
        return true;
      }
    }
    return BenchFail(error, "guard A never fired at the hero");
  }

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
