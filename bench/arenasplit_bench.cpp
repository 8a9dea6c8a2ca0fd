// Frames of the king-of-the-hill arena shared by four players, the screen split into quarters, drawn
// headless by the whole engine on the OpenGL device, against frames of the same arena played by one
// player, his camera on the whole window, in the same run: the ratio is what three more heroes, their
// three more views of the room and their HUDs, the game controller and the match script add to a
// frame. Both sides wait for GL to finish each frame.
//
// The four players are set up as the king-of-the-hill set-up window leaves them in the global
// values (four joined, two a team, slots 0-3); the lone player's side clears those values, so its
// hero plays as in a level of his own. Nobody steers: the heroes stand at their starts with their
// rifles, facing the bunkers. The engine runs one scene at a time: changing side starts it again on
// the other scene and sets that up anew, outside the timed frames.
#include <benchmark/benchmark.h>

#include <string>

#include "LWBackground/cprofilestore.h"
#include "bench/benchengine.h"
#include "bench/benchratio.h"
#include "bench/benchsides.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/zstdlib/ccom.h"
#include "tools/samplescene/arena/samplearena.h"

namespace {

constexpr int FramesPerRun = 50;
// Long enough for the heroes to draw their rifles and the match's start call to be over.
constexpr int WarmUpFrames = 60;
constexpr int Players = SampleArena::MaxPlayers;
const std::string Options = "-o \"FixedFrameStep 0.02\"";

// "MP_Player<n><suffix>", as the match's player values are named.
std::string PlayerValue(int n, const char* suffix) { return "MP_Player" + std::to_string(n) + suffix; }

const char* const PlayerSuffixes[] = {"Active", "Slot", "Team", "Skin", "Charisma"};
const char* const MatchNames[] = {"Multiplayer", "MP_NumberOfPlayers", "MP_Map", "MP_KOTHGameType",
                                  "MP_KOTHLimit"};

// Four joined players, the odd ones (from the first) Westland, the even ones Eastland.
void SetFourPlayers() {
  constexpr s32 Westland = 3, Eastland = 4;
  CProfileStore::PutLong("Multiplayer", 1);
  CProfileStore::PutLong("MP_NumberOfPlayers", Players);
  CProfileStore::PutLong("MP_Map", 0);
  CProfileStore::PutLong("MP_KOTHGameType", 1);
  GlobalCom.SetFloatTyped("MP_KOTHLimit", 3.0f, COMTYPE_FLOAT);
  for (int n = 0; n < Players; ++n) {
    CProfileStore::PutFlag(PlayerValue(n, "Active").c_str(), true);
    CProfileStore::PutLong(PlayerValue(n, "Slot").c_str(), n);
    CProfileStore::PutLong(PlayerValue(n, "Team").c_str(), n % 2 ? Eastland : Westland);
    const std::string skin = "Hero" + std::to_string(n + 1) + "\\Ground";
    GlobalCom.SetTextTyped(PlayerValue(n, "Skin").c_str(), skin.c_str(), COMTYPE_STRING);
    CProfileStore::PutLong(PlayerValue(n, "Charisma").c_str(), 4);
  }
}

void ClearPlayers() {
  for (const char* name : MatchNames) GlobalCom.Remove(name, 0);
  for (int n = 0; n < Players; ++n)
    for (const char* suffix : PlayerSuffixes) GlobalCom.Remove(PlayerValue(n, suffix).c_str(), 0);
}

class ArenaRun {
 public:
  enum class Side { None, Four, One };

  // Writes both arenas.
  bool Start(std::string* error) {
    if (!SampleArena::Write(m_four.Path(), Players))
      return BenchFail(error, "could not write the four-player arena");
    if (!SampleArena::Write(m_one.Path(), 1)) return BenchFail(error, "could not write the one-player arena");
    return true;
  }

  // Runs the engine on the side's arena, its players set, unless it runs there already.
  bool Enter(Side side, std::string* error) {
    if (side == m_side) return true;
    m_side = Side::None;
    const bool four = side == Side::Four;
    if (four)
      SetFourPlayers();
    else
      ClearPlayers();
    if (!m_engine.Load(four ? m_four.Path() : m_one.Path(), SampleArena::Name, Options))
      return BenchFail(error, "the engine did not come up");
    for (int i = 0; i < WarmUpFrames; ++i) {
      if (!Frame()) return BenchFail(error, "the engine stopped while warming up");
    }
    if (!m_engine.Device()) return BenchFail(error, "no OpenGL device");
    if (PlayerViews() != (four ? Players : 0))
      return BenchFail(error, "the screen is not split as the side asks");
    m_side = side;
    return true;
  }

  bool Frame() { return m_engine.Frame(); }

 private:
  // The views the game controller made for the players (keys 1-4).
  static int PlayerViews() {
    ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
    int views = 0;
    for (int key = 1; window && key <= Players; ++key) views += window->GetView(key) ? 1 : 0;
    return views;
  }

  // The projects go after the engine, which reads from them until it is down.
  BenchProject m_four{"arena-four"};
  BenchProject m_one{"arena-one"};
  BenchEngine m_engine;
  Side m_side = Side::None;
};

BenchSides<ArenaRun, ArenaRun::Side> g_sides;

}  // namespace

int main(int argc, char** argv) {
  g_sides.Register("ArenaFourPlayerFrames", ArenaRun::Side::Four, ArenaRun::Side::One, FramesPerRun);
  int code = RunEngineBenchmarks(argc, argv);
  g_sides.Drop();
  return code;
}
