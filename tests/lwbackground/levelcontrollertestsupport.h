// Shared set-up of the level controller suites: a scene with a root room and the game data, a
// controller attached to a geom of a scene whose name the test gives, a HUD for player 1 that
// records what it is told, and geoms that record the messages they receive.
#pragma once

#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/lwbackground/gamedatatestsupport.h"

// "NAME data", as the message recorders keep what they receive.
std::string MessageText(const char* name, long data);

class LevelHudDisplay : public ZOnScreenDisplay {
 public:
  void SetStats(const u32 (&values)[StatCount]) override { stats.assign(values, values + StatCount); }
  std::vector<u32> stats;
};

class LevelHud : public ZGameOSD {
 public:
  s32 CharismaAddExperience(s32 type, const ZVec3&, u8, s32) override {
    awards.push_back(type);
    return 0;
  }
  void SetCharismaExperience(s32 value) override { experience = value; }
  void SetCharismaLevel(s32 value) override { level = value; }
  void ShowHint(s32 number, u8) override { hints.push_back(number); }
  ZOnScreenDisplay* GetDisplay() override { return &display; }

  std::vector<s32> awards;
  std::vector<s32> hints;
  s32 experience = -1;
  s32 level = -1;
  LevelHudDisplay display;
};

// Records every message its geom receives: the message's name and its data (an s32 record's value
// when it carries one, else the plain word). On a sewer entrance it also enters the game data's
// sewer list as the sewer opener does.
class LevelMessageRecorder : public ZRoutineBase {
 public:
  void OnInit() override;
  int OnMessage(u16 message, uword data) override;
  std::vector<std::string> received;
};

class LevelSewerRecorder : public LevelMessageRecorder {
 public:
  void OnInit() override;
  ~LevelSewerRecorder() override;
};

// Gives a made hero the single player's view-hero property block.
void ReadSinglePlayerHeroProperties(ZLWHERO* hero);
// Sets up a made hero as the single player's view hero (its property block, then both
// initialisation steps).
void SetUpSinglePlayerHero(ZLWHERO* hero);

class LevelControllerTest : public GameDataTest {
 protected:
  LevelControllerTest();
  ~LevelControllerTest() override;

  // Deletes every geom and the scene's values, and makes a fresh root room, as a new scene would.
  void ClearScene();
  // A controller for the scene, its level name read, not yet initialised.
  ZLWLevelController* Controller(const char* sceneName);
  // Made, then its first and second initialisation.
  ZLWLevelController* Start(const char* sceneName);
  // A geom below the root named so, with a message recorder (a sewer recorder when sewer).
  LevelMessageRecorder* Recorder(const char* name, bool sewer = false, const ZVec3& position = {});
  // The hero object below its placement group, published as the scene's "VanguardGround".
  ZGEOM* AddHero(const ZVec3& position);
  // The single-player hero (a ZLWHERO below the root), set up as the view hero with the camera it
  // keeps ("MainCamera" once published).
  ZLWHERO* SinglePlayerHero();
  // Publishes the geom in the scene's values under its name.
  void Publish(ZGEOM* geom);

  ZConsole console;
  ZROOM* root = nullptr;
  ZGEOM* heroPlace = nullptr;
  LevelHud hud;
};
