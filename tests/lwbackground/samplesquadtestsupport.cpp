/*
 * Builds a small level in memory, loads it through the engine and drives it frame by frame for the
 * tests that derive from it. NewLevel prepares the scene, the floor and the character kit, the
 * test adds its objects, and LoadFinished completes the parts, loads them and looks up the hero
 * and the HUD. RunFor is the one place where time advances, and PressKey runs on top of it.
 * UseKeyboard has to come before the load.
 */
#include "tests/lwbackground/samplesquadtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/_wintel/zsysinputwintel.h"
#include "engine/system/zinputactions.h"
#include "engine/zstdlib/dblkwriter.h"
#include "platform/dinput/pdinput.h"
#include "platform/dinput/pdinputfeed.h"
#include "tests/enginedata/fakecollision.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

constexpr u32 PathfinderTypeId = 0x200075;
constexpr u16 Textures[3] = {20, 21, 22};

}  // namespace

SampleCharacterLevelTest::SampleCharacterLevelTest() : m_scripts(std::make_unique<SampleScriptEngine>()) {}

SampleCharacterLevelTest::~SampleCharacterLevelTest() {
  // The scene's scripts end while the script engine and the interfaces they hold are still there.
  if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(0, nullptr);
  database->UnloadScene();
  // The input exists only if the test called UseKeyboard. The virtual keyboard is removed and the
  // system's devices are let back in, so that a later test in the same process does not inherit
  // them.
  if (m_input) {
    delete m_input;
    PlatformDInputRemoveAllVirtualDevices();
    PlatformDInputForceForeground(-1);
    PlatformDInputUseSystemDevices(true);
  }
  m_scripts.reset();
}

SampleCharacterLevelTest::Level SampleCharacterLevelTest::NewLevel() {
  Level level;
  level.scene = SceneWithMessages({});
  SceneWriter& scene = level.scene;
  AddLevelController(scene);
  // The floor reaches 800 units either way from the origin: 1600 units, or 32 cells of 50, along a
  // side.
  scene[scene.Add("PathFinder", PathfinderTypeId)].properties = SampleFloorPathfinderBlock(Half, Cell);
  level.floor = scene.Add("Floor", GEOMTYPE_ZGROUP);
  // Player 1's HUD: the group's own section, then the routine's (no sound set, player 0).
  const int hudGroup = scene.Add("HUD", GEOMTYPE_ZGROUP);
  scene[hudGroup].routines = {{"GameOSD", 0.0f}};
  scene[hudGroup].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteGroup();
  });
  m_animDirectory = AnimDirectory({{CharacterAnimWriter::AnimFile, CharacterAnimWriter::AnimationSet()}});
  m_prims = std::make_unique<PrimBufferWriter>();
  // A borrowed pointer: the fixture owns the buffer, which must last until LoadFinished takes its
  // part.
  level.prims = m_prims.get();
  level.kit = ActorWriter::WriteKit(scene, *m_prims, m_animDirectory, Textures);
  return level;
}

void SampleCharacterLevelTest::LoadFinished(Level& level) {
  SceneWriter& scene = level.scene;
  ActorWriter::Finish(scene, level.kit);
  // The parts are taken after the test's additions and after Finish, so that they hold whatever
  // those wrote.
  scene.SetPart("prm", m_prims->Part());
  scene.SetPart("tex", SampleCharacterTexturePart(Textures));
  scene.SetPart("anm", m_animDirectory);
  auto* floor = new FakeCollision();  // the renderer's from now on
  // Its front (the face the renderer draws) up.
  const ZVec3 corners[4] = {{-Half, 0, -Half}, {Half, 0, -Half}, {-Half, 0, Half}, {Half, 0, Half}};
  floor->strips.push_back({scene.GeomRef(level.floor), {corners, corners + 4}});
  renderer->SetCollisionObject(floor);
  system->SetFrameRateReference(32.0f);
  system->SetTimeDelta(1.0f / 32.0f);
  LoadLevel(scene, levelSceneName);
  // The HUD routine exists only once the level is loaded, and FindPlayer reads it back from the
  // game data, so it is listed between the two.
  if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(0, RoutineOf<ZGameOSD>("HUD", "GameOSD"));
  FindPlayer();
  ASSERT_TRUE(hero && gameHud) << log.text();
}

void SampleCharacterLevelTest::FindPlayer() {
  ZLWGameData* data = ZLWGameData::Get();
  hero = data ? dynamic_cast<ZLWHERO*>(data->GetHero(0)) : nullptr;
  gameHud = data ? data->GetGameOSD(0) : nullptr;
}

// The load replaces the scene's objects, so hero and gameHud are looked up again. Pointers a test
// keeps itself, such as to a squad member, it must find anew.
void SampleCharacterLevelTest::SaveAndLoad() {
  SaveAndRestore(time);
  FindPlayer();
  ASSERT_TRUE(hero && gameHud) << log.text();
}

void SampleCharacterLevelTest::UseKeyboard() {
  PlatformDInputUseSystemDevices(false);
  PlatformDInputForceForeground(1);
  PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_KEYBOARD, PDI8DEVTYPEKEYBOARD_PCENH, false),
                                 "Board", 0, 0);
  m_input = new ZSysInputWintel();
  m_input->AcquireAll();
  system->CreateInputActions();
}

// A press of 0.1 s lasts int(3.2) = 3 frames. The extra frame after the release lets the input
// actions see the key go up before the next press.
void SampleCharacterLevelTest::PressKey(unsigned code, float seconds) {
  PlatformDInputFeedKey(code, true);
  RunFor(seconds);
  PlatformDInputFeedKey(code, false);
  RunFor(1.0f / 32.0f);
}

// Whole frames only: a time below 1/32 s runs none. Each frame adds 32 ticks, and 32 / 1024 is the
// 1/32 s given as the time delta. The clocks and the input are updated before FrameAt so that the
// frame's routines see the new time and keys; the input's frame is closed after it.
void SampleCharacterLevelTest::RunFor(float seconds) {
  for (int frame = 0; frame < int(seconds * 32); ++frame) {
    time += FrameTicks;
    system->SetClockTime(s32(time));
    system->SetTimeDelta(float(FrameTicks) / 1024.0f);
    system->SetEngineTime(time);
    if (m_input) {
      SysInput->Update();
      system->GetInputActions()->Update();
    }
    FrameAt(time);
    if (m_input) system->EndFrameInput();
  }
}

ZVec3 SampleCharacterLevelTest::PositionOf(ZGEOM* geom) {
  ZMat3 mat;
  ZVec3 pos{};
  geom->GetWorldMatPos(&mat, &pos);
  return pos;
}

// Leaves the height out: points 3 apart in x and 4 in z are 5 apart, whatever their y.
float SampleCharacterLevelTest::Flat(const ZVec3& a, const ZVec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}
