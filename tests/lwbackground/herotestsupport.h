// Shared set-up of the hero suites that load a scene: the hero's animation set (the named
// animations at 25 frames a second: no side runs, no backward close-combat walk, a swim idle of a
// single frame, a few upper-body ones), its property block as player 1, a scene with the hero below its
// placement group "HeroPlace" standing on a flat floor, and the hero's game camera as the hero finds it on
// its main camera.
#pragma once

#include <vector>

#include "LWBackground/lwcamera1.h"
#include "LWBackground/zlwhero.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/scenewriter.h"

// The hero's game camera as the hero finds it (by the name "LWCamera1") on any geom, its distance
// settable and its resets counted. Scenes attach it by its class name, "TestGameCamera", so that
// the name "LWCamera1" keeps naming the game's own class.
class TestGameCamera : public LWCamera1 {
 public:
  const char* GetName() override { return ShortName; }
  float GetDistance() override { return distance; }
  void SetDistance(float value) { distance = value; }
  void ResetToTarget() override { resets++; }
  float distance = RestingDistance;
  int resets = 0;
};

// The animation set file of the hero ("Hero.anm").
std::vector<u8> HeroAnimationSet();
// The hero's sections: the animation set, the linked, IK and control objects, the hands, player 1.
std::vector<u8> HeroBlock();

class HeroSceneTest : public SceneLoadTest {
 protected:
  // A scene with the group "HeroPlace" and below it "Hero" of the type; place and hero get their
  // indices. The test may add more before loading it.
  static SceneWriter HeroScene(u32 heroTypeId, int* place, int* hero = nullptr);
  // Writes the scene as "Walk" with a flat floor 4000 units across at height 0 under the hero's
  // group, loads it in one frame at engine time 10 s (100 frames a second as the reference) and
  // answers the hero at "HeroPlace\Hero" (null when it is missing).
  ZLWHERO* LoadHeroScene(const SceneWriter& scene, int place);
};
