// The engine database: the one object that holds the running scene. Everything else reaches the
// scene through it: message names, the scene and program-wide value stores, the per-frame update,
// pause and the end-of-frame action, the class records, and the scene requests of the main loop.
#pragma once

#include "engine/enginedata/timerqueue.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class CConsoleCommand;
class EventList;
class SORTLINKREFTAB;
class ZROUTCLASSINFO;
class GeomBuffer;
class ListUser;
class MovedNodeList;
class ZBaseGeom;
class ZGEOM;
class ZROOM;
class ZCLASSINFO;
class ZGEOMCLASSINFO;
class ZEventBase;
class ZLoadGame;
class ZMaterialDesc;
class ZNameHashTable;
class ZSaveGame;

// An action that must not run in the middle of an update (a load, a save): the database runs it
// once, at the end of the frame in which it was set.
class ZPendingAction {
 public:
  virtual void Run() = 0;

 protected:
  ~ZPendingAction() = default;
};

class ZEngineDataBase {
 public:
  static constexpr int MessageNameCount = 1026;
  // Message numbers every scene has, whoever registers them.
  static constexpr u16 MsgCamLeave = 1024;
  static constexpr u16 MsgCamEnter = 1025;
  static constexpr int ConsoleCommandCount = 21;
  static constexpr int UpdateListCount = 32;
  static constexpr s32 DefaultGeomStoreReserve = 262144;

  explicit ZEngineDataBase(const char* sceneName);
  ZEngineDataBase(const ZEngineDataBase&) = delete;
  ZEngineDataBase& operator=(const ZEngineDataBase&) = delete;
  virtual ~ZEngineDataBase();

  // Only this update object runs while a filter is set (null: all).
  virtual void SetTimerFilter(ZEventBase* object) { m_timerFilter = object; }
  virtual ZEventBase* GetTimerFilter() { return m_timerFilter; }
  virtual void ReleaseNestLevel();
  virtual void AddNestLevel() { ++m_nestLevel; }
  virtual bool IsNested() { return m_nestLevel != 0; }
  // Geom resources are only added while packing, which this program never does.
  virtual u16 AddGeomResource(uword first, uword second);
  virtual s32 NextUniqueId() { return m_uniqueId++; }

  // Saved games. True when saving failed.
  virtual bool SaveGame(int slot);
  virtual bool LoadGame(int slot);
  virtual bool DeleteSaveSlot(int slot);
  virtual void SetPendingAction(ZPendingAction* action) { m_pendingAction = action; }
  virtual bool IsLoadingSaveGame() { return m_restoringSaveGame != 0; }

  // Update objects (engine/enginedata/zenginedatabaseupdates.cpp). Every routine and class-call
  // object registers at construction and unregisters at teardown.
  virtual void RegisterEvent(ZEventBase* object);
  virtual void UnregisterEvent(ZEventBase* object);
  // Enters an object in, or takes it out of, the update lists of the kinds in the mask.
  virtual void AddEventUpdates(ZEventBase* object, u32 mask);
  virtual void RemoveEventUpdates(ZEventBase* object, u32 mask);
  // An object that calls the geom's own class update.
  virtual ZEventBase* CreateGeomCallEvent(ZGEOM* geom);
  // A routine of the class named (or given); null when there is no such class.
  virtual ZEventBase* CreateEvent(const char* className, int ignored, ZROUTCLASSINFO* info);
  // Detaches the routine from the geom (or its own) and gives its memory back.
  virtual void DeleteEvent(ZGEOM* geom, ZEventBase* routine);
  virtual void FreeUpdateLists();
  // Objects made from now on count as made while the scene runs: they are named by handles.
  virtual void BeginRuntimeCreation();
  virtual void EndRuntimeCreation();
  virtual bool IsRuntimeCreation() { return m_runtimeCreation != 0; }
  // Locks the memory system and the geom store's creation together.
  virtual void LockGeomAllocation();
  virtual void UnlockGeomAllocation();
  // GeomRef conversions of the scene's geom store (none without one).
  virtual u32 RefFromGeom(ZGEOM* geom);
  virtual u32 RefFromNode(ZBaseGeom* node);
  virtual ZBaseGeom* NodeFromRef(u32 ref);
  virtual ZGEOM* GeomFromRef(s32 ref);
  virtual bool IsValidRef(u32 ref);
  virtual bool IsInGeomBuffer(const void* address);

  // The sound module's two queries; 0 without a sound module.
  virtual uword SoundQuery(uword value);
  virtual uword SoundQuery2(uword value);

  // While frozen, moved nodes that are not dynamic keep their bounds.
  virtual void FreezeStaticBounds() { ++m_staticBoundsFreeze; }
  virtual void ThawStaticBounds() { --m_staticBoundsFreeze; }
  virtual bool AreStaticBoundsFrozen() { return m_staticBoundsFreeze > 0; }
  // Creating routines while forbidden is reported (and carried out all the same).
  virtual void ForbidEventCreation() { m_creationForbidden = 1; }
  virtual void AllowEventCreation() { m_creationForbidden = 0; }
  virtual bool IsEventCreationForbidden() { return m_creationForbidden != 0; }
  // Recomputes the boxes of the nodes named in the table and of every group above them, each group
  // once, deeper groups first.
  virtual void RecalcGroupBounds(REFTAB* geomRefs);
  virtual void RecalcSceneBounds();

  // The frame (engine/enginedata/zenginedatabaseframe.cpp).
  virtual void SoundUpdate();
  virtual void Frame(int draw);
  virtual void SetPaused(bool paused) { m_pauseRequested = paused; }
  virtual bool IsPaused() { return m_paused != 0; }
  virtual const char* GetSceneName() { return m_sceneName.c_str(); }

  virtual void FreeMemory(void* block);
  // Frees a block unless it lies inside the scene's buf data, whose parts are used in place.
  virtual void FreeSceneMemory(void* block);
  // The scene's name pool: names and property data of the loaded scene, inside its buf data. Texts
  // there are used in place and never freed.
  virtual bool IsInNamePool(const void* address);
  // While a creation context is held, geoms are duplicated by class rather than by reference.
  virtual bool HasCreationContext() { return false; }
  virtual CSharedCom* GetGlobalCom() { return &GlobalCom; }
  virtual CCom* GetSceneCom() { return &m_sceneCom; }
  virtual bool UsesPackedScene() { return true; }
  virtual bool IsWorldFileScene() { return m_worldFileScene != 0; }
  // A text of the locale by section and key; null while the scene has no locale.
  virtual const char* GetLocaleText(const char* section, const char* key) {
    (void)section, (void)key;
    return nullptr;
  }
  virtual u8* GetBufData() { return m_bufData; }
  virtual u8* GetAnimData() { return m_animData; }
  // Turns the file's reference indices and message numbers of a data block into live values.
  virtual void RemapDataBlock(void* block, const u32* geomRefs, int geomRefCount, const u32* messages,
                              int messageCount, bool markedOnly);
  // The first record of the small table whose key word is the key; null when none.
  virtual uword* FindListEntry(uword key);

  // Message names (engine/enginedata/zenginedatabasemessages.cpp).
  virtual u16 RegisterMessageName(const char* name, u16 requested, const char* file, int line);
  virtual const char* GetMessageName(u16 number);
  virtual void ClearMessageNames();
  virtual void LoadMessageNames(ZLoadGame* reader);
  // Writes the 1026 name slots into the save buffer of the message names.
  void SaveMessageNames(ZSaveGame* writer);

  // The scene requests of the main loop, kept to their least until scenes are loaded: a request
  // names the next scene, and carrying it out starts the scene's time from zero.
  virtual void PlayIntroMovies() {}
  virtual void CloseScene() {}
  virtual void ExecuteConsoleCommand(int kind, const char* key, const char* value) {
    (void)kind, (void)key, (void)value;
  }
  virtual void ProcessSceneRequests(int value);
  void DropSceneRequest();
  void RequestScene(const char* name);
  void LoadScene(int flag) { ProcessSceneRequests(flag); }
  // True while a scene made for debugging runs: debug keys then need no debug options.
  bool DebugKeysEnabled() const { return m_debugKeys != 0; }

  // The class registry (engine/geomsbase/zclassinfo.h). Every record's resolution word is cleared
  // and each geom record's parent becomes the first geom record named by its parent name (without
  // regard to case); the database does this when it starts.
  static void ResolveClassInfos();
  // The first record of the kind whose full name (or, for routines, short name) equals the name
  // without regard to case; null, with a warning, when there is none.
  static ZCLASSINFO* FindClassInfo(const char* name, u32 kind);
  // The first geom record with exactly the type identifier; null, with a warning, when there is none.
  static ZGEOMCLASSINFO* FindGeomClassInfoByTypeId(u32 typeId);
  // Whether the geom class with the first type identifier, or one of its ancestors, has the second.
  static bool ClassIsKindOf(u32 typeId, u32 kindTypeId);

  // The first due time of a new timer: now, put off by the shared stagger, which then moves on by a
  // tenth of the interval and comes back to 0 once it reaches 1.
  ZTime StaggeredDueTime(float interval);
  float GetTimerJitter() const { return m_timerJitter; }
  // Gives the object's timer entry the object's next due time.
  void RescheduleTimer(ZEventBase* object);
  TimerQueue* GetTimerQueue() { return &m_timerQueue; }
  EventList* GetFrameList() const { return m_frameList; }
  SORTLINKREFTAB* GetUpdateList(int bit) const {
    return bit >= 0 && bit < UpdateListCount ? m_updateLists[bit] : nullptr;
  }
  // The registered update objects, newest first.
  ZEventBase* GetFirstUpdateObject() const { return m_objectHead; }
  static ZEventBase* GetNextUpdateObject(const ZEventBase* object);
  u32 GetUpdateObjectCount() const { return m_objectCount; }
  // The serial number the next update object gets (saved games restore it).
  u32 GetObjectCounter() const { return m_objectCounter; }
  void SetObjectCounter(u32 counter) { m_objectCounter = counter; }
  REFTAB* GetDeletedObjects() const { return m_deletedObjects; }
  // The moved-node list of the program, processed in every frame.
  MovedNodeList* GetMovedNodeList() const { return m_movedNodes; }
  // The scene's geom store; a new one replaces (and deletes) the one before.
  GeomBuffer* GetGeomStore() const { return m_geomStore; }
  void SetGeomStore(GeomBuffer* store);
  ListUser* GetListUser() const { return m_listUser; }
  void DeleteListUser();
  ZROOM* GetRootGroup() const { return m_rootGroup; }
  // The scene's root group; the scene loader sets it.
  void SetRootGroup(ZROOM* root) { m_rootGroup = root; }
  // The scene's material descriptions that lie in no material group, in registration order.
  SMALLREFTAB* GetMaterialDescTable() { return &m_materialDescs; }
  // The first of them whose Type is the type; null when none.
  ZMaterialDesc* FindMaterialDesc(u32 type);
  // The GeomRef of the scene's debug geom, through which groups issue debug drawing (0: none).
  u32 GetDebugGeomRef() const { return m_debugGeomRef; }
  void SetDebugGeomRef(u32 ref) { m_debugGeomRef = ref; }
  void SetGeomStoreReserve(s32 bytes) { m_geomStoreReserve = bytes; }
  SMALLREFTAB* GetSmallTable() { return &m_smallTable; }
  // A traced allocation: null for the sizes 0 and -1.
  void* DebugAlloc(s32 size);

  u16 GetLastMessageNumber() const { return u16(m_lastMessageNumber); }
  bool IsPauseRequested() const { return m_pauseRequested != 0; }
  ZTime GetPauseStart() const { return m_pauseStart; }

 protected:
  // The frame's steps.
  void HandleFrameKeys();
  void RunPendingAction(ZPendingAction* action);
  void CheckAutoExit();
  void UpdatePause();
  // The timer pass and the frame-update list.
  void TimerUpdate();
  void RunTimer(TimerQueue::Entry* entry, ZEventBase* object, ZGEOM* geom);
  // A timer object's geom must carry its extra data and its event timer.
  void CheckEventTimer(ZGEOM* geom);
  void RunFrameList();
  void InstallProfileLinks();

  // Message names.
  void CreateNameTable();
  void StoreMessageName(u16 number, const char* lowerName);
  // The next automatic number whose slot is free; 0 when none is left below the reserved ones.
  u16 NextAutomaticNumber();

  ZPendingAction* m_pendingAction = nullptr;
  GeomBuffer* m_geomStore = nullptr;
  REFTAB* m_deletedObjects = nullptr;
  u32 m_objectCounter = 0;
  SORTLINKREFTAB* m_updateLists[UpdateListCount] = {};
  EventList* m_frameList = nullptr;
  TimerQueue m_timerQueue;
  u8* m_animData = nullptr;
  u8* m_bufData = nullptr;
  ZROOM* m_rootGroup = nullptr;
  u32 m_debugGeomRef = 0;
  SMALLREFTAB m_materialDescs;
  float m_timerJitter = 0.0f;
  SMALLREFTAB m_smallTable;
  u8 m_cheatFlag = 0;
  u8 m_debugKeys = 0;
  u8 m_paused = 0;
  u8 m_pauseRequested = 0;
  u8 m_loadFailed = 0;
  ZTime m_pauseStart = 0;
  u8 m_sceneChangePending = 0;
  u8 m_restoringSaveGame = 0;
  u8 m_worldFileScene = 0;
  u8 m_runtimeCreation = 0;
  u8 m_creationForbidden = 0;
  float m_loadProgress = 0.0f;
  s32 m_staticBoundsFreeze = 0;
  zstring m_sceneName;
  zstring m_requestedScene;
  char* m_messageNames[MessageNameCount] = {};
  ZNameHashTable* m_nameTable = nullptr;
  u32 m_lastMessageNumber = 0;
  CCom m_sceneCom;
  ZEventBase* m_objectHead = nullptr;
  u32 m_objectCount = 0;
  MovedNodeList* m_movedNodes;
  ListUser* m_listUser = nullptr;
  u32 m_nestLevel = 0;
  s32 m_geomStoreReserve = 0;
  s32 m_uniqueId = 1;
  ZEventBase* m_timerFilter = nullptr;
  CConsoleCommand* m_consoleCommands[ConsoleCommandCount] = {};
  s32 m_debugAllocCount = 0;
};
