// A level of the sample characters loaded from files with the real script engine and the engine's
// and the game's script interfaces: a floor of walkable space 16 m square (its collision stands in
// for the renderer's), the level controller, player 1's HUD (the game's routine), the hero and a squad member
// of the characters' writers. The test adds its own objects and scripts before loading.
#pragma once

#include <memory>
#include <vector>

#include "engine/eventsbase/ztime.h"
#include "engine/zstdlib/zvec3.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/scenewriter/actorwriter.h"

class ZSysInputWintel;
class ZLWActor;
class ZLWHERO;
class ZPathfinder3;

// DirectInput key codes of the squad-order keys.
enum : unsigned { SquadFormKey = 0x02, SquadStayKey = 0x04 };

class SampleCharacterLevelTest : public LevelObjectSceneTest {
 protected:
  static constexpr float Half = 800.0f;
  static constexpr float Cell = 50.0f;
  static constexpr ZTime FrameTicks = 1024 / 32;

  SampleCharacterLevelTest();
  ~SampleCharacterLevelTest() override;

  // What the scene holds besides the writers' characters: the floor group and the kit are ready,
  // the characters not yet finished (ActorWriter::Finish follows).
  struct Level {
    SceneWriter scene;
    int floor = -1;
    ActorWriter::Kit kit;
    PrimBufferWriter* prims = nullptr;
  };
  // Writes the level, letting add place what the test needs between the kit and the finish, and
  // loads it; the hero is the level's only one (player 1, who publishes himself as the player).
  template <class Add>
  void LoadCharacters(Add add) {
    Level level = NewLevel();
    add(level);
    LoadFinished(level);
  }

  // A keyboard of the player's, read through the input actions each frame; call before loading (the
  // hero's input map binds its actions as it starts).
  void UseKeyboard();
  // The key (a DirectInput key code) pressed for the seconds, then let go for a frame.
  void PressKey(unsigned code, float seconds);
  // Frames of 1/32 s over the seconds of game time.
  void RunFor(float seconds);
  // Saves the game and loads it back; the hero and the HUD are the loaded ones.
  void SaveAndLoad();
  // The world position of a geom.
  static ZVec3 PositionOf(ZGEOM* geom);
  // The distance on the ground between two points.
  static float Flat(const ZVec3& a, const ZVec3& b);

  ZLWHERO* hero = nullptr;
  // Player 1's HUD of the game, a routine of the level (the fixture's recording one stands aside):
  // its charisma, follower list and squad orders are the game's.
  ZGameOSD* gameHud = nullptr;
  ZTime time = 0;
  // The scene name the level loads under: its level code gives the player's charisma at the start
  // (C08E: level 12).
  const char* levelSceneName = "xxC08E";

 private:
  Level NewLevel();
  void LoadFinished(Level& level);
  // The hero and the HUD of player 1 as the game data lists them.
  void FindPlayer();

  ZSysInputWintel* m_input = nullptr;
  std::unique_ptr<PrimBufferWriter> m_prims;
  std::vector<u8> m_animDirectory;
  std::unique_ptr<SampleScriptEngine> m_scripts;
};
