// The sample content's writers in scenes loaded in-process: the real script engine with the engine's
// and the game's script interfaces, and a scene of the characters' writers (the hero, a squad member
// and a guard of the one figure, playing the characters' set, over a floor of walkable space 16 m
// square, the rifle and its ammunition in the armoury).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/eventsbase/ztime.h"
#include "engine/zstdlib/zvec3.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/scenewriter.h"

class FakeCollision;
class ZGEOM;
class ScriptInterfaceModule;
class ZLWActor;
class ZLWHERO;
class ZPathfinder3;
class ZProjectIf;
class ZScriptDll;

// The distance of two points on the ground.
float FlatDistance(const ZVec3& a, const ZVec3& b);

// The pathfinder's block of a floor of walkable space: one layer of cells just below the floor,
// spanning -half .. half on x and z.
std::vector<u8> SampleFloorPathfinderBlock(float half, float cell);
// The texture part of the characters' role textures under the ids given (FigureWriter::Roles' order).
std::vector<u8> SampleCharacterTexturePart(const u16 textures[3]);

// The script engine and the interfaces the sample scripts call, installed while it lives. A scene
// that runs scripts is unloaded before it goes.
class SampleScriptEngine {
 public:
  SampleScriptEngine();
  ~SampleScriptEngine();

 private:
  std::unique_ptr<ZScriptDll> m_engine;
  std::unique_ptr<ScriptInterfaceModule> m_module;
  std::unique_ptr<ZProjectIf> m_project;
};

struct SampleCharacterScene {
  static constexpr float Cell = 50.0f;
  static constexpr float Half = 800.0f;  // the floor spans -Half .. Half on x and z
  static constexpr ZVec3 HeroAt = {0, 0, 0};
  static constexpr ZVec3 MemberAt = {-200, 0, 0};
  static constexpr ZVec3 GuardAt = {300, 0, 600};
  static constexpr ZVec3 MarkerA = {300, 0, 600};
  static constexpr ZVec3 MarkerB = {-300, 0, 600};
  static constexpr ZVec3 PickupAt = {100, 0, -200};
  static constexpr u16 Textures[3] = {20, 21, 22};

  SceneWriter scene;
  int floor = -1;
  int guard = -1;
  int markers[2] = {-1, -1};

  // The scene as the characters' writers make it.
  static SampleCharacterScene Write();
};

// A character scene loaded from files, its floor a collision strip, the clock running at 100 frames
// a second of reference.
class SampleCharacterSceneTest : public SceneLoadTest {
 protected:
  // Writes the scene under the name, loads it in one frame and finds its characters. The floor joins
  // the collision object given (the renderer's from then on), or a plain one.
  void LoadCharacters(const SampleCharacterScene& written, const char* name = "Characters",
                      FakeCollision* collision = nullptr);
  // Frames of the given length: the pathfinder answers, then the characters move.
  void Frames(int count, const std::vector<ZLWActor*>& actors);
  // Whole engine frames: every object, routine and script of the scene.
  void EngineFrames(int count);

  static ZVec3 PositionOf(ZGEOM* geom);
  // The distance on the ground.
  static float Flat(const ZVec3& a, const ZVec3& b);

  static constexpr ZTime Step = 20;
  ZTime now = ZTimeSecondsToTicks(10.0f);
  ZLWHERO* hero = nullptr;
  ZLWActor* member = nullptr;
  ZLWActor* guard = nullptr;
  ZPathfinder3* pathfinder = nullptr;

 private:
  void Tick();
};

// The whole engine brought up in the test's process, headless and on frames one fixed step long (so
// every run plays the same), on the sample level written below the project folder; the first frames
// load the level. The console is on. One at a time: the engine's singletons are the process's.
class SampleLevelInEngine {
 public:
  explicit SampleLevelInEngine(const std::string& projectFolder);
  ~SampleLevelInEngine();
  SampleLevelInEngine(const SampleLevelInEngine&) = delete;
  SampleLevelInEngine& operator=(const SampleLevelInEngine&) = delete;

  // Whether the level was written and the engine came up.
  bool Started() const { return m_up; }
  // Runs whole engine frames; false when the engine stopped.
  bool Frames(int count);
  // Holds the key (an SDL scan code) down for the frames, then lets it go for a frame.
  bool Press(int scancode, int frames);
  // Runs the line in the engine's console.
  static void Console(const std::string& line);
  // An object of the running scene by its path below the root group; null when none.
  static ZGEOM* Find(const std::string& path);

 private:
  bool m_up = false;
};
