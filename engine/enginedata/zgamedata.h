// The game's per-scene data as the engine sees it: registries that engine code fills and the game
// reads, behind the one process-wide pointer GameData. The game derives its own data object from
// this base and makes it through the game-data factory (zgamedatafactory.h) at the start of every
// scene load; GameData is null outside a scene and in programs without the game, so every engine
// user checks it and skips its step without it.
//
// Every pointer held here is a non-owning back-pointer to an object the scene owns; nothing in the
// base is saved (it is rebuilt as the scene's objects are made). An object that enters a registry
// leaves it when it is destroyed.
#pragma once

#include <vector>

#include "engine/enginedata/zgamedatalist.h"
#include "engine/zstdlib/ztypes.h"

class ZActor;
class ZGEOM;
class ZItem;
class ZLoadGame;
class ZMoveOnSpline;
class ZPlayer;
class ZSaveGame;
// A character's record for the push step and the character walks; its layout is the character
// code's.
struct ZActorRecord;

class ZGameData;

// Declared ahead for the inline users below.
extern ZGameData* GameData;

class ZGameData {
 public:
  static constexpr int MaxActors = 256;
  static constexpr int MaxPlayers = 4;
  static constexpr int MaxSplineMovers = 32;
  static constexpr int MaxActorRecords = 256;
  static constexpr int MaxDroppedItems = 128;

  ZGameData() = default;
  ZGameData(const ZGameData&) = delete;
  ZGameData& operator=(const ZGameData&) = delete;
  virtual ~ZGameData();

  // The object's part of a saved game; nothing in the base.
  virtual void Save(ZSaveGame* writer) { (void)writer; }
  virtual bool Load(ZLoadGame* reader) { return (void)reader, true; }
  // An object that goes calls this: every registry entry and back-pointer still naming it is
  // cleared, so nothing reaches a deleted object. A character record names the object by its own
  // address or by its owner, so a character that goes takes its record with it.
  virtual void Forget(const void* object);
  // Forget on the running scene's game data; nothing without one.
  static void ForgetInGameData(const void* object) {
    if (GameData) GameData->Forget(object);
  }

  // The objects made with the scene enter their registries; a full one drops the newcomer with a
  // warning. Each answers whether it was entered.
  bool AddActor(ZActor* actor) { return actors.AppendOrWarn(actor, "actor list"); }
  bool AddPlayer(ZPlayer* player) { return players.AppendOrWarn(player, "player list"); }
  bool AddSplineMover(ZMoveOnSpline* mover) { return splineMovers.AppendOrWarn(mover, "spline-mover list"); }
  bool AddActorRecord(ZActorRecord* record) { return actorRecords.AppendOrWarn(record, "actor-record list"); }
  bool AddDroppedItem(ZItem* item) { return droppedItems.AppendOrWarn(item, "dropped-item list"); }

  // Every AI character of the scene (each actor enters at construction).
  ZGameDataList<ZActor, MaxActors> actors;
  // The player characters.
  ZGameDataList<ZPlayer, MaxPlayers> players;
  // Vehicles and the other movers on splines.
  ZGameDataList<ZMoveOnSpline, MaxSplineMovers> splineMovers;
  // GeomRefs of what explosions and fires visit to deal damage (vehicles, hit-point objects).
  std::vector<u32> damageables;
  // The scene root's list "TrackLinkObjects" of the tracked characters; set by the first character
  // that starts (or finds it after a load), null until then.
  ZGEOM* trackLinkList = nullptr;
  // The characters' records that the player's push step and the vehicles walk.
  ZGameDataList<ZActorRecord, MaxActorRecords> actorRecords;
  // Items lying in the world that can be picked up.
  ZGameDataList<ZItem, MaxDroppedItems> droppedItems;
  // Set by the level: the hero's feet raise no ground effects on dry land while it is.
  u8 effectsOff = 0;
  // Set by the level: characters emit no bone particles while it is.
  u8 areaFlag = 0;
  // Set by the level: tyres throw no dust while it is.
  u8 tyreDustOff = 0;
};

// The game data of the running scene; null when there is none.
extern ZGameData* GameData;
