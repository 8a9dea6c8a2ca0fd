// A record of the engine database's scene list. A record is a pending scene request or stands for a
// scene on the scene stack: when a scene is pushed over a running one, the running scene's state
// moves into the new scene's record and comes back when that scene is popped. Records live only in
// memory, in the extra words of the scene list's records.
#pragma once

#include <climits>

#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ztypes.h"

class EventList;
class GeomBuffer;
class ZInputActions;
class ZNameHashTable;
class SORTLINKREFTAB;
class REFTAB;
class TimerQueue;
class ZROOM;

struct SceneRecord {
  // A scene's name is its path below the project, as long as the file system takes a path.
  static constexpr size_t NameSize = PATH_MAX;
  static constexpr int UpdateListCount = 32;
  static constexpr int MessageNameCount = 1026;

  // Request bytes: active (a request waits) and push (the record stands for a pushed scene).
  // active + push: a push not yet carried out; push alone: a scene on the stack; active alone: a pop.
  u8 active;
  u8 push;
  // The requested scene, "\" as folder separator.
  char name[NameSize];
  u32 fileSystemValue;
  // What the scene below kept while this one runs; null while nothing was saved.
  ZROOM* rootGroup;
  SORTLINKREFTAB* updateLists[UpdateListCount];
  SORTLINKREFTAB* rootGeomTable;
  char* messageNames[MessageNameCount];
  ZNameHashTable* nameTable;
  u32 lastMessageNumber;
  ZSysInterface::SceneClock clock;
  ZInputActions* inputActions;
  u8* bufData;
  u32 bufSize;
  u8* animData;
  u32 animSize;
  GeomBuffer* geomStore;
  s32 staticBoundsFreeze;
  u8* objectCollision;
  s32 objectCollisionSize;
  EventList* frameList;
  // The timers of the scene below, its record of deleted scene routines and its routine numbering:
  // kept, so that its timers go on and a later save of it knows what it deleted.
  TimerQueue* timerQueue;
  REFTAB* deletedObjects;
  u32 objectCounter;

  bool HoldsScene() const { return rootGroup || geomStore; }
};

// The scene list's records: the record's own word, then these extra words.
constexpr int SceneRecordWords = int((sizeof(SceneRecord) + sizeof(uword) - 1) / sizeof(uword));
