/*
 * Builds a small scene around a hero and loads it with a floor to stand on. HeroScene only
 * describes the scene, so a test can add to it before LoadHeroScene writes it, prepares the
 * renderer and clock, and loads it.
 */
#include "tests/lwbackground/herotestsupport.h"

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/enginedata/fakecollision.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/herowriter.h"

ZROUT_CLASSINFO(TestGameCamera, "TestGameCamera", "ZGEOM", 0, EVENT_INIT);

std::vector<u8> HeroAnimationSet() { return HeroWriter::AnimationSet(); }

std::vector<u8> HeroBlock() { return HeroWriter::Block(); }

SceneWriter HeroSceneTest::HeroScene(u32 heroTypeId, int* place, int* hero) {
  SceneWriter scene;
  *place = scene.Add("HeroPlace", TestTypeGroup);
  // The group is added first because the hero needs its index as parent.
  const int index = scene.Add("Hero", heroTypeId, *place);
  scene[index].properties = HeroBlock();
  scene.SetPart("anm", AnimDirectory({{HeroWriter::AnimFile, HeroAnimationSet()}}));
  if (hero) *hero = index;
  return scene;
}

ZLWHERO* HeroSceneTest::LoadHeroScene(const SceneWriter& scene, int place) {
  WriteScene(scene, "Walk");
  auto* floor = new FakeCollision();  // the renderer's from now on
  // Its front (the face the renderer draws) up.
  const ZVec3 corners[4] = {{-2000, 0, -2000}, {2000, 0, -2000}, {-2000, 0, 2000}, {2000, 0, 2000}};
  // The four corners form one strip, tied to the group's ref; place must therefore be the index
  // HeroScene gave for this same scene.
  floor->strips.push_back({scene.GeomRef(place), {corners, corners + 4}});
  renderer->SetCollisionObject(floor);
  // Floor, clock and frame rate are set before the load, so the hero's first frame already sees
  // them.
  system->SetEngineTime(ZTimeSecondsToTicks(10.0f));
  system->SetFrameRateReference(100.0f);
  LoadInOneFrame("Walk");
  return dynamic_cast<ZLWHERO*>(Find("HeroPlace\\Hero"));
}
