#include "engine/enginedata/zgamedata.h"

#include "engine/geomsextend/zactorrecord.h"
#include "engine/system/zsyscom.h"

ZGameData* GameData = nullptr;

void ZGameDataListFull(const char* listName, int capacity) {
  ZLOG("WARNING: The game data's %s is full (%d entries): the new entry is dropped", listName, capacity);
}

// Clears the pointer when the object that goes is the current one, so nothing reaches a deleted one.
ZGameData::~ZGameData() {
  if (GameData == this) GameData = nullptr;
}

void ZGameData::Forget(const void* object) {
  if (!object) return;
  auto names = [object](const void* entry) { return entry == object; };
  actors.RemoveIf(names);
  players.RemoveIf(names);
  splineMovers.RemoveIf(names);
  // A record names the object by its own address or by its owner.
  actorRecords.RemoveIf([object](const ZActorRecord* record) {
    return record == object || static_cast<const void*>(record->owner) == object;
  });
  droppedItems.RemoveIf(names);
  if (trackLinkList == object) trackLinkList = nullptr;
}
