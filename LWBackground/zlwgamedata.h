// The game's data object: the state of the game that lives for one scene (the HUD and player data
// hang here as they are built). The engine database makes it at the start of every scene load and
// deletes it when the scene is unloaded, through the factory this unit installs.
#pragma once

class ZLWGameData {
 public:
  ZLWGameData() = default;
  ZLWGameData(const ZLWGameData&) = delete;
  ZLWGameData& operator=(const ZLWGameData&) = delete;
  virtual ~ZLWGameData() = default;

  // Makes the one object; one left from a load that did not finish is replaced.
  static void Create();
  static void Destroy();
  // The object of the running scene; null outside a scene.
  static ZLWGameData* Get();
};
