// The script each guard of the sample level runs.
//
// It walks the guard to and fro between its two markers; a guard that has not arrived after a while
// heads for the other marker instead. Twice a second it asks the guard's sight whether it sees the
// hero (the scene value "VanguardGround" at every look, as the player's object may change). Seen,
// the guard stops, takes the hero as its attack goal, aims its rifle at him and fires a burst at
// every look while it still sees him; at each of those looks, once it has halted, it turns on the
// spot to face him when he stands aside or behind it; lost, it lowers the rifle, drops the goal and walks on
// to the marker it was heading for. A hit makes it reel with the animation its character chose for
// the hit. A dead guard stops for good.
//
// The markers reach the script through the guard's script block (Finish).
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/sampleactorscript.h"

class SceneWriter;

struct SampleGuardScript {
  static constexpr const char* FileName = "SCRIPTS\\SampleGuard.ppo";
  // How near a marker counts as arrived, and how many looks (half a second each) a walk may take
  // before the guard turns to the other marker.
  static constexpr float ArriveDistance = 60.0f;
  static constexpr s32 MaxLooks = 40;
  // Seconds of game time between two looks.
  static constexpr float LookInterval = 0.5f;
  // The guard's attack goal: its state's name in the script, its priority on the goal stack, and
  // the shots of each burst.
  static constexpr const char* AttackGoal = "Attack";
  static constexpr u32 AttackPriority = 10;
  static constexpr s32 Burst = 3;
  // At each look in the fight the guard turns on the spot to face the hero unless he stands ahead:
  // within the angle of this cosine (30 degrees) of the way it looks.
  static constexpr float AheadCosine = 0.866f;
  // It turns only once it has halted: it moved less than this along x and z since the last look.
  static constexpr float HaltedMove = 1.0f;

  // The script block: the file's name and the scene references of the guard's two markers.
  static std::vector<u8> Block(u32 marker1, u32 marker2);
  static std::string File();
  static bool Write(const std::string& projectFolder) {
    return WriteSampleScript(projectFolder, FileName, File());
  }
  // Gives the guard (an actor of the scene) the script with its markers, once the tree is complete.
  static void Finish(SceneWriter& scene, int guard, int marker1, int marker2);
};
