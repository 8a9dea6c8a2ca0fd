// The game's data object: the state of the game that lives for one scene (the HUD and player data
// hang here as they are built). The engine database makes it at the start of every scene load and
// deletes it when the scene is unloaded, and hands it saved games, through the factory this unit
// installs.
//
// It extends the engine's ZGameData; Create points the engine's GameData at it.
#pragma once

#include <vector>

#include "engine/enginedata/zgamedata.h"

class ZLoadGame;
class ZSaveGame;

class ZLWGameData : public ZGameData {
 public:
  ZLWGameData() = default;

  // Its state in the saved game's buffer GAMEDATA, which the caller has selected. Nothing is kept
  // yet.
  void Save(ZSaveGame* writer) override { (void)writer; }
  bool Load(ZLoadGame* reader) override { return (void)reader, true; }

  // Makes the one object; one left from a load that did not finish is replaced.
  static void Create();
  static void Destroy();
  // The object of the running scene; null outside a scene.
  static ZLWGameData* Get();
  // The object's part of a saved game, while it exists.
  static void SaveGame(ZSaveGame* writer);
  static bool LoadGame(ZLoadGame* reader);

  // Values of the running level that are not saved (the level and the HUD set them again).
  // The "Demo" option's value, copied by the level controller.
  s32 DemoNumber = 0;
  // Seconds left on the running C4 charge; 0 while none runs.
  float bombTimer = 0.0f;
  // GeomRefs of the weapons lying loose in a multiplayer level, each listed once.
  std::vector<u32> looseWeapons;
  // The scene's "MachinegunList" group of the mounted guns; null until the first gun starts.
  ZGEOM* machinegunList = nullptr;
  // The console variable GtaAutoStrafeOnFire: firing also strafes the camera while it is set.
  u8 gtaAutoStrafeOnFire = 0;
};
