// How the engine database reaches the game's data object without knowing the game: the game installs
// a factory whose two operations make the object at the start of every scene load and delete it when
// the scene is unloaded, and whose save and load hand it a saved game while it exists. Without a
// factory (or without one of the operations) the step is skipped.
#pragma once

class ZLoadGame;
class ZSaveGame;

struct ZGameDataFactory {
  void (*create)();
  void (*destroy)();
  // Writes the object's state into its buffer of the saved game; nothing while there is no object.
  void (*save)(ZSaveGame* writer) = nullptr;
  // Reads it back; false when the saved game lacks it or it cannot be read.
  bool (*load)(ZLoadGame* reader) = nullptr;
};

extern const ZGameDataFactory* GameDataFactory;
