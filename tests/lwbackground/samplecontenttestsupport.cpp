/*
 * Builds a small scene of a hero, a squad member and a guard on a flat floor, loads it into the
 * test engine and steps it by a clock the tests own. The scene is first written to memory, then
 * LoadCharacters puts it in place with its collision floor and looks the characters up; after that
 * both kinds of frame move time on through Tick. The script engine's globals are set up and taken
 * down by their own holder. A separate class runs the whole engine on a written sample level, with
 * keys and console lines as its input.
 */
#include "tests/lwbackground/samplecontenttestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "LWInterfaces/zprojectif.h"
#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/system/zsysinterface.h"
#include "game_entry/gameentry.h"
#include "platform/win/pwinwindow.h"
#include "tests/enginedata/fakecollision.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/scenewriter/actorwriter.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/pathfinderwriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/texturepackwriter.h"

SampleScriptEngine::SampleScriptEngine() {
  // Starting from a freed type library keeps types left by an earlier engine out of this one.
  RunTimeTypeLibrary_t::FreeInstance();
  m_engine = std::make_unique<ZScriptDll>();
  // The global is set before Init, so code that Init reaches already finds the engine through it.
  ScriptEngine = m_engine.get();
  m_engine->Init();
  m_module = std::make_unique<ScriptInterfaceModule>();
  ScriptInterfaces = m_module.get();
  m_module->Init();
  m_project = std::make_unique<ZProjectIf>();
}

// Takes things down in the reverse of the constructor's order, so the project interface goes while
// the module and engine still stand. Each global is cleared once its object is gone, and the type
// library is freed last.
SampleScriptEngine::~SampleScriptEngine() {
  m_project.reset();
  m_module->Shutdown();
  m_module.reset();
  ScriptInterfaces = nullptr;
  m_engine->Shutdown();
  m_engine.reset();
  ScriptEngine = nullptr;
  RunTimeTypeLibrary_t::FreeInstance();
}

std::vector<u8> SampleFloorPathfinderBlock(float half, float cell) {
  // The cells along one side: a half of 800 and a cell of 50 give 32. A remainder is cut off while
  // the box keeps its full width, so cell should divide 2 * half evenly, and it must not be zero.
  const int res = int(2 * half / cell);
  // The grid is one cell thick and lies below zero, so its top is level with the floor.
  PathfinderWriter writer(res, res, 1, {-half, -cell, -half}, {half, 0.0f, half});
  writer.Fill(0, 0, 0, res, res, 1);
  const std::vector<u8> data = writer.Data();
  return SceneWriter::Block([&data](DBLKWriter& w) {
    w.WritePayload(DBLK_DATA, data.data(), u32(data.size()));
    w.WriteLong(0);
    w.WriteLong(3);
    w.WriteFloat(0.0f);
    w.WriteLong(0);
    w.WritePayload(DBLK_GEOMREFTAB, nullptr, 0);
    w.WriteLong(1);
    w.WriteLong(20000);
    w.WriteGroup();
  });
}

std::vector<u8> SampleCharacterTexturePart(const u16 textures[3]) {
  TexturePackWriter pack;
  for (FigureWriter::Role role : FigureWriter::Roles)
    FigureWriter::AddTexture(pack, role, textures[int(role)]);
  return pack.Part();
}

namespace {

constexpr u32 PathfinderTypeId = 0x200075;
using S = SampleCharacterScene;

}  // namespace

SampleCharacterScene SampleCharacterScene::Write() {
  SampleCharacterScene out;
  SceneWriter& scene = out.scene;
  scene[scene.Add("PathFinder", PathfinderTypeId)].properties = SampleFloorPathfinderBlock(S::Half, S::Cell);
  out.floor = scene.Add("Floor", GEOMTYPE_ZGROUP);
  // The same directory bytes serve the kit and the scene's "anm" part, so the two cannot differ.
  const std::vector<u8> directory =
      AnimDirectory({{CharacterAnimWriter::AnimFile, CharacterAnimWriter::AnimationSet()}});
  PrimBufferWriter prims;
  ActorWriter::Kit kit = ActorWriter::WriteKit(scene, prims, directory, Textures);
  ActorWriter::Hero(scene, kit, out.floor, "Hero", HeroAt);
  ActorWriter::SquadMember(scene, kit, out.floor, "Member", MemberAt);
  const ActorWriter::GuardPlaced guard =
      ActorWriter::Guard(scene, kit, out.floor, "Guard", GuardAt, "GuardA", MarkerA, "GuardB", MarkerB);
  out.guard = guard.guard;
  out.markers[0] = guard.markers[0];
  out.markers[1] = guard.markers[1];
  ActorWriter::AmmoPickup(scene, kit, out.floor, "Clip", PickupAt, 20);
  ActorWriter::Finish(scene, kit);
  // The buffer is turned into a part only after the kit and characters are written, so that it
  // holds whatever they added.
  scene.SetPart("prm", prims.Part());
  scene.SetPart("tex", SampleCharacterTexturePart(S::Textures));
  scene.SetPart("anm", directory);
  return out;
}

void SampleCharacterSceneTest::LoadCharacters(const SampleCharacterScene& written, const char* name,
                                              FakeCollision* collision) {
  WriteScene(written.scene, name);
  FakeCollision* floor = collision ? collision : new FakeCollision();  // the renderer's from now on
  constexpr float H = S::Half;
  // Its front (the face the renderer draws) up.
  const ZVec3 corners[4] = {{-H, 0, -H}, {H, 0, -H}, {-H, 0, H}, {H, 0, H}};
  floor->strips.push_back({written.scene.GeomRef(written.floor), {corners, corners + 4}});
  renderer->SetCollisionObject(floor);
  system->SetEngineTime(now);
  system->SetFrameRateReference(100.0f);
  LoadInOneFrame(name);
  system->ClearBusyFlag();
  // A failed lookup or a wrong type leaves null here without failing the test, so tests check
  // these before use.
  hero = dynamic_cast<ZLWHERO*>(Find("Floor\\HeroPlace\\Hero"));
  member = dynamic_cast<ZLWActor*>(Find("Floor\\MemberPlace\\Member"));
  guard = dynamic_cast<ZLWActor*>(Find("Floor\\GuardPlace\\Guard"));
  pathfinder = dynamic_cast<ZPathfinder3*>(Find("PathFinder"));
}

void SampleCharacterSceneTest::Tick() {
  // Must come before the step is added, or the previous and current times would be equal.
  system->SetPreviousEngineTime(now);
  now += Step;
  system->CountFrame();
  system->SetEngineTime(now);
  system->SetClockTime(s32(now));
  // The clock runs at 1024 ticks a second: 64 ticks would be 0.0625 s.
  system->SetTimeDelta(float(Step) / 1024.0f);
}

// Updates the pathfinder and then just the actors given, in their order; the rest of the scene
// gets no update. EngineFrames runs the database's own frame instead.
void SampleCharacterSceneTest::Frames(int count, const std::vector<ZLWActor*>& actors) {
  for (int i = 0; i < count; i++) {
    Tick();
    if (pathfinder) pathfinder->UpdateRequests(false);
    for (ZLWActor* actor : actors) actor->FrameUpdate();
  }
}

void SampleCharacterSceneTest::EngineFrames(int count) {
  for (int i = 0; i < count; i++) {
    Tick();
    database->Frame(1);
    system->ClearBusyFlag();
  }
}

// Height is ignored: from (0, 0, 0) to (300, 50, 400) is 500.
float FlatDistance(const ZVec3& a, const ZVec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

ZVec3 SampleCharacterSceneTest::PositionOf(ZGEOM* geom) { return WorldPositionOf(geom); }

float SampleCharacterSceneTest::Flat(const ZVec3& a, const ZVec3& b) { return FlatDistance(a, b); }

SampleLevelInEngine::SampleLevelInEngine(const std::string& projectFolder) {
  // On failure m_up stays false, and the destructor then leaves the engine alone.
  if (!SampleLevel::Write(projectFolder) || !EngineBringUp(nullptr, nullptr)) return;
  m_up = true;
  // A slash is added to the folder, so it is passed without one. The quotes keep each option and
  // its value together.
  const std::string options =
      "-o \"RawProjectPath " + projectFolder + "/\" -o \"StreamIdxPath " + projectFolder +
      "/\" -o \"DefaultScene " + SampleLevel::Name +
      "\" -o \"Resolution 160x120\" -o Window -o EnableConsole -o \"FixedFrameStep 0.02\"";
  SysInterface->SetCommandLine(options.c_str());
  if (!SysInterface->IsRestartPending()) SysInterface->RestartEngine();
}

SampleLevelInEngine::~SampleLevelInEngine() {
  if (!m_up) return;
  SysInterface->RequestQuit();
  // One more step lets the engine act on the quit request before it is torn down.
  SysInterface->EngineStep(1, 1);
  EngineTeardown();
}

bool SampleLevelInEngine::Frames(int count) {
  for (int i = 0; i < count; i++) {
    // Stops at the first step that fails; a count of zero succeeds.
    if (!SysInterface->EngineStep(1, 1)) return false;
  }
  return true;
}

bool SampleLevelInEngine::Press(int scancode, int frames) {
  PlatformQueueKeyEvent(scancode, true);
  const bool held = Frames(frames);
  PlatformQueueKeyEvent(scancode, false);
  // The release and its frame come even after a failed hold, so the key is not left down; Frames
  // stands first because && would otherwise skip it.
  return Frames(1) && held;
}

void SampleLevelInEngine::Console(const std::string& line) { SysInterface->ExecuteConsoleLine(line.c_str()); }

ZGEOM* SampleLevelInEngine::Find(const std::string& path) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // Null when there is no database or no root, as well as when the path finds nothing.
  return root ? root->FindChild(path.c_str()) : nullptr;
}
