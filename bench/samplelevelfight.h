// The sample level's fight as its benchmarks set it up: frames are one fixed step long, the hero is
// made immortal and put beside guard A's first patrol point by console commands, and frames run until
// the guard has fired at him.
#pragma once

#include <cstdio>
#include <string>

#include "LWBackground/zlwactor.h"
#include "bench/benchengine.h"
#include "bench/benchsides.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tools/samplescene/level/samplelevel.h"

namespace SampleLevelFight {

const std::string Options = "-o EnableConsole -o \"FixedFrameStep 0.02\"";
// At 50 frames a second, the longest wait for the guard's first shot once the hero stands by him.
constexpr int FightFrames = 1500;

// The geom at the path below the scene's root, null when there is none.
inline ZGEOM* Find(const char* path) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  return root ? root->FindChild(path) : nullptr;
}

// The console line that puts the hero at the place.
inline std::string GotoLine(const ZVec3& at) {
  return "Goto " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "," +
         std::to_string(int(at.z));
}

// Guard A's rounds left in its rifle's magazine, -1 without the guard or its rifle.
inline int GuardRounds() {
  auto* guard = dynamic_cast<ZLWActor*>(Find("Characters\\GuardAPlace\\GuardA"));
  ZItemWeapon* rifle = guard ? guard->GetWeapon(false) : nullptr;
  return rifle ? rifle->GetAmmoLeft() : -1;
}

// Puts the immortal hero beside guard A's first patrol point and plays until the guard fires.
inline bool Start(BenchEngine& engine, std::string* error) {
  const int full = GuardRounds();
  if (full <= 0) return BenchFail(error, "guard A or its loaded rifle is missing");
  const SampleLevel::Marker& marker = SampleLevel::Markers[0];
  SysInterface->ExecuteConsoleLine("God 1");
  SysInterface->ExecuteConsoleLine(GotoLine(marker.room + marker.at + ZVec3{100, 0, 0}).c_str());
  for (int frame = 1; frame <= FightFrames; ++frame) {
    if (!engine.Frame()) return BenchFail(error, "the engine stopped before the fight");
    if (GuardRounds() < full) {
      printf("guard A fired %d frames after the hero came\n", frame);
      return true;
    }
  }
  return BenchFail(error, "guard A never fired at the hero");
}

}  // namespace SampleLevelFight
