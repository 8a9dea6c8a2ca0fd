// The game's logic at scale: frames of the sample level, drawing off, with 8, 32, 128 and 192 AI
// characters — the squad member following the hero, guards A and B, and a crowd of guards the level
// writer spreads over the three floors — each guard patrolling between its points, looking for the
// hero twice a second, walking its paths and firing at him once seen. The hero stands immortal in
// the yard beside guard A's first patrol point, as in samplelevel_bench, and the timed frames start
// once guard A has fired.
//
// Each crowd is its own scene, and the engine runs one scene at a time: a crowd's repetitions run
// one after the other (not interleaved), so each scene is loaded once. After the times the benchmark
// prints the logic time per character and frame, its growth per 4x characters (4 is linear; the
// largest crowd's from 32 characters, scaled to 4x), and the 128-character frame as a ratio to the
// 8-character frame and to a quarter of a 60 Hz frame.
//
// The largest crowd stays within the fixed sizes of the game's design: the level's sight sees at
// most 200 objects (each AI character and the hero; a guard beyond cannot see the hero), the game
// data's actor list holds 256 AI characters and a scene carries at most 512 scripts (one a guard).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LWBackground/zlwactor.h"
#include "bench/benchengine.h"
#include "bench/benchratio.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr int Crowds[] = {8, 32, 128, 192};
// The characters every level has: the squad member and guards A and B.
constexpr int NamedCharacters = 3;
// A second of game time at the fixed step: every run holds the same two looks of each guard.
constexpr int FramesPerRun = 50;
constexpr int WarmUpFrames = 30;
// At 50 frames a second, the longest wait for guard A's first shot once the hero stands by it.
constexpr int FightFrames = 1500;
constexpr double QuarterFrameAt60HzMs = 1000.0 / 60.0 / 4.0;
const std::string Options = "-o EnableConsole -o \"FixedFrameStep 0.02\"";

std::string CaseName(int characters) { return "LevelLogic/" + std::to_string(characters); }

class CrowdRun {
 public:
  // Runs the engine on the crowd's level (written first), the fight started, unless it runs there
  // already.
  bool Enter(int characters, std::string* error) {
    if (characters == m_characters) return true;
    m_characters = 0;
    // Written when first entered: the writer takes long over the largest crowd.
    if (!std::filesystem::exists(Folder(characters)) &&
        !SampleLevel::Write(Folder(characters), characters - NamedCharacters))
      return Fail(error, "could not write the level");
    if (!m_engine.Load(Folder(characters), SampleLevel::Name, Options))
      return Fail(error, "the engine did not come up");
    if (!m_engine.Frame()) return Fail(error, "the engine stopped at the first frame");
    // Immortal from the start: a crowd may see him in the hall before the fight.
    SysInterface->ExecuteConsoleLine("God 1");
    for (int i = 0; i < WarmUpFrames; ++i) {
      if (!m_engine.Frame()) return Fail(error, "the engine stopped while warming up");
    }
    if (!StartFight(error)) return false;
    m_characters = characters;
    return true;
  }

  // One frame of game logic, not drawn. It counts as a frame as a drawn one does: the characters'
  // bone modifiers run once a counted frame and log a second run within one.
  bool LogicFrame() {
    if (!m_engine.Frame(false)) return false;
    SysInterface->CountRenderedFrame();
    return true;
  }

 private:
  std::string Folder(int characters) const {
    return m_projects.Path() + "/crowd" + std::to_string(characters);
  }

  static ZGEOM* Find(const char* path) {
    ZEngineDataBase* database = EngineDataBase();
    ZROOM* root = database ? database->GetRootGroup() : nullptr;
    return root ? root->FindChild(path) : nullptr;
  }

  // Guard A's rounds left in its rifle's magazine, -1 without the guard or its rifle.
  static int GuardRounds() {
    auto* guard = dynamic_cast<ZLWActor*>(Find("Characters\\GuardAPlace\\GuardA"));
    ZItemWeapon* rifle = guard ? guard->GetWeapon(false) : nullptr;
    return rifle ? rifle->GetAmmoLeft() : -1;
  }

  // Puts the hero beside guard A's first patrol point and plays until the guard fires.
  bool StartFight(std::string* error) {
    const int full = GuardRounds();
    // A level past the engine's fixed limits (scripts, actors) is refused as it loads: the log says why.
    if (full <= 0) return Fail(error, "guard A or its loaded rifle is missing (is the level loaded?)");
    const SampleLevel::Marker& marker = SampleLevel::Markers[0];
    const ZVec3 at = marker.room + marker.at + ZVec3{100, 0, 0};
    const std::string go = "Goto " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "," +
                           std::to_string(int(at.z));
    SysInterface->ExecuteConsoleLine(go.c_str());
    for (int frame = 1; frame <= FightFrames; ++frame) {
      if (!m_engine.Frame()) return Fail(error, "the engine stopped before the fight");
      if (GuardRounds() < full) return true;
    }
    return Fail(error, "guard A never fired at the hero");
  }

  static bool Fail(std::string* error, const char* what) {
    *error = what;
    return false;
  }

  // The projects go after the engine, which reads from them until it is down.
  BenchProject m_projects{"levelscale"};
  BenchEngine m_engine;
  int m_characters = 0;
};

CrowdRun* g_run = nullptr;
std::string g_error;

void LevelLogic(benchmark::State& state, int characters) {
  if (!g_run && g_error.empty()) g_run = new CrowdRun();
  if (g_run && !g_run->Enter(characters, &g_error)) {
    delete g_run;
    g_run = nullptr;
  }
  if (!g_run) return state.SkipWithError(g_error.c_str());
  for (auto _ : state) {
    for (int i = 0; i < FramesPerRun; ++i) {
      if (!g_run->LogicFrame()) return state.SkipWithError("the engine stopped");
    }
  }
}

// The median logic time of one frame in milliseconds, 0 when the case did not run.
double FrameMs(const RatioReporter& reporter, int characters) {
  return reporter.Median(CaseName(characters)) / FramesPerRun;
}

// The largest smaller crowd at most a quarter of this one (0 for none): a step shorter than 4x,
// scaled up to 4x, would magnify the noise of a loaded machine.
int GrowthBase(int characters) {
  int base = 0;
  for (int crowd : Crowds) {
    if (crowd * 4 <= characters) base = crowd;
  }
  return base;
}

void PrintScale(const RatioReporter& reporter) {
  printf("\nGame logic per frame, drawing off (median CPU time):\n");
  for (int characters : Crowds) {
    const double ms = FrameMs(reporter, characters);
    printf("%4d characters  %9.3f ms a frame  %7.2f us a character", characters, ms, ms * 1e3 / characters);
    const int base = GrowthBase(characters);
    const double baseMs = base ? FrameMs(reporter, base) : 0;
    if (baseMs > 0 && ms > 0) {
      const double steps = std::log(double(characters) / base) / std::log(4.0);
      printf("  growth per 4x characters %.2f (from %d)", std::pow(ms / baseMs, 1.0 / steps), base);
    }
    printf("\n");
  }
  const double eight = FrameMs(reporter, 8), many = FrameMs(reporter, 128);
  if (eight > 0 && many > 0) {
    printf("128 characters / 8 characters = %.2f (linear: 16)\n", many / eight);
    printf("128 characters / a quarter of a 60 Hz frame (%.2f ms) = %.2f\n", QuarterFrameAt60HzMs,
           many / QuarterFrameAt60HzMs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (int characters : Crowds) {
    benchmark::RegisterBenchmark(CaseName(characters).c_str(), LevelLogic, characters)
        ->Unit(benchmark::kMillisecond);
  }
  // Three repetitions of each crowd in a row unless told otherwise: interleaving them would load a
  // scene for every repetition.
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i) repetitionsGiven |= strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  char repetitions[] = "--benchmark_repetitions=3";
  char aggregates[] = "--benchmark_display_aggregates_only=true";
  if (!repetitionsGiven) args.insert(args.begin() + 1, {repetitions, aggregates});
  const int code = RunWithRatios(int(args.size()), args.data(), PrintScale);
  delete g_run;
  return code;
}
