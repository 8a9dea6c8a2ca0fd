// How the engine database reaches the game's data object without knowing the game: the game installs
// a factory whose two operations make the object at the start of every scene load and delete it when
// the scene is unloaded. Without a factory both steps are skipped.
#pragma once

struct ZGameDataFactory {
  void (*create)();
  void (*destroy)();
};

extern const ZGameDataFactory* GameDataFactory;
