// The game's per-scene data as the engine sees it: registries that engine code fills and the game
// reads, behind the one process-wide pointer GameData. The game derives its own data object from
// this base and makes it through the game-data factory (zgamedatafactory.h) at the start of every
// scene load; GameData is null outside a scene and in programs without the game, so every engine
// user checks it and skips its step without it.
//
// Every pointer held here is a non-owning back-pointer to an object the scene owns; nothing in the
// base is saved (it is rebuilt as the scene's objects are made).
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZLoadGame;
class ZSaveGame;

class ZGameData {
 public:
  ZGameData() = default;
  ZGameData(const ZGameData&) = delete;
  ZGameData& operator=(const ZGameData&) = delete;
  virtual ~ZGameData();

  // The object's part of a saved game; nothing in the base.
  virtual void Save(ZSaveGame* writer) { (void)writer; }
  virtual bool Load(ZLoadGame* reader) { return (void)reader, true; }

  // The scene root's list "TrackLinkObjects" of the tracked characters; set by the first character
  // that starts (or finds it after a load), null until then.
  ZGEOM* trackLinkList = nullptr;
  // Set by the level: characters emit no bone particles while it is.
  u8 areaFlag = 0;
  // Set by the level: tyres throw no dust while it is.
  u8 tyreDustOff = 0;
};

// The game data of the running scene; null when there is none.
extern ZGameData* GameData;
