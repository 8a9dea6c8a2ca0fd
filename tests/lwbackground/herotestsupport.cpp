#include "tests/lwbackground/herotestsupport.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/enginedata/fakecollision.h"
#include "tools/scenewriter/animfixtures.h"

ZROUT_CLASSINFO(TestGameCamera, "TestGameCamera", "ZGEOM", 0, EVENT_INIT);

namespace {

struct AnimRow {
  const char* name;
  float travel;  // along the animation's z over its cycle
  s32 lastFrame = 24;
};

const AnimRow HeroAnims[] = {
    {"Std_Pose", 0},
    {"Stand", 0},
    {"Stand_Do_Nothing_L", 0},
    {"Stand_Do_Nothing_R", 0},
    {"Sneak_Stand", 0},
    {"Swim_Stand", 0, 0},
    {"CC_Stand_01", 0},
    {"Walk_Forward", 60},
    {"Walk_Backward", -60},
    {"Run_Forward", 100},
    {"Run_Backwards", -100},
    {"Sneak_Walk_Forward", 40},
    {"Sneak_Walk_Backward", -40},
    {"Sneak_Walk_Left", 40},
    {"Sneak_Walk_Right", 40},
    {"Sneak_Run_Forward", 80},
    {"Sneak_Run_Backward", -80},
    {"Sneak_Run_Left", 80},
    {"Sneak_Run_Right", 80},
    {"Swim_Forward", 50},
    {"Swim_Run_Backward", -50},
    {"Swim_Run_Left", 50},
    {"Swim_Run_Right", 50},
    {"CC_Walk_Forward", 30},
    {"CC_Walk_Left", 30},
    {"CC_Walk_Right", 30},
    {"UB_Command_Attack", 0},
    {"UB_Command_Attack_Rifle", 0},
    {"Aim_MachineGunPKMSN2", 0},
    {"UB_Aim_Pistol_FirstPerson", 0},
};

u32 FloatBits(float value) {
  u32 bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

std::vector<u8> HeroAnimationSet() {
  AnimFileBuilder file;
  const u32 pelvis = file.AddTrack(StillTrack(file, 2, 24, {0, 90, 0}));
  for (const AnimRow& row : HeroAnims) {
    AnimFileBuilder::SetAnim anim;
    anim.name = row.name;
    anim.lastFrame = row.lastFrame;
    anim.words[2] = FloatBits(row.travel);
    anim.tracks = {{"Pelvis", pelvis}};
    file.AddSetAnimation(anim);
  }
  return file.Build();
}

std::vector<u8> HeroBlock() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteString("Hero.anm");
    for (int i = 0; i < 3; i++) w.WriteGroup();
    w.WriteLong(0);
    w.WriteGroup();
    w.WriteGroup();
    w.WriteLong(1);
    w.WriteGroup();
  });
}

SceneWriter HeroSceneTest::HeroScene(u32 heroTypeId, int* place, int* hero) {
  SceneWriter scene;
  *place = scene.Add("HeroPlace", TestTypeGroup);
  const int index = scene.Add("Hero", heroTypeId, *place);
  scene[index].properties = HeroBlock();
  scene.SetPart("anm", AnimDirectory({{"Hero.anm", HeroAnimationSet()}}));
  if (hero) *hero = index;
  return scene;
}

ZLWHERO* HeroSceneTest::LoadHeroScene(const SceneWriter& scene, int place) {
  WriteScene(scene, "Walk");
  auto* floor = new FakeCollision();  // the renderer's from now on
  const ZVec3 corners[4] = {{-2000, 0, -2000}, {-2000, 0, 2000}, {2000, 0, -2000}, {2000, 0, 2000}};
  floor->strips.push_back({scene.GeomRef(place), {corners, corners + 4}});
  renderer->SetCollisionObject(floor);
  system->SetEngineTime(ZTimeSecondsToTicks(10.0f));
  system->SetFrameRateReference(100.0f);
  LoadInOneFrame("Walk");
  return dynamic_cast<ZLWHERO*>(Find("HeroPlace\\Hero"));
}
