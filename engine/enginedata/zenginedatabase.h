// The engine database: the one object that holds the running scene. Everything else reaches the
// scene through it: message names, the scene and program-wide value stores, the per-frame update,
// pause and the end-of-frame action, the class records, and the scene requests of the main loop.
#pragma once

#include <string>
#include <vector>

#include "engine/drawing/zcollisionblockcheck.h"
#include "engine/enginedata/timerqueue.h"
#include "engine/enginedata/zeffecttable.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class CComClient;
class CConsoleCommand;
class DBLK;
struct PackedSceneWalk;
struct SceneLoadParts;
class ZPackedScene;
class ZPrimChainCheck;
struct SceneRecord;
class EventList;
class SORTLINKREFTAB;
class ZROUTCLASSINFO;
class GeomBuffer;
class ListUser;
class LocaleTree;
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
struct ZSoundObject;

// An action that must not run in the middle of an update (a load, a save): the database runs it
// once, at the end of the frame in which it was set.
class ZPendingAction {
 public:
  virtual void Run() = 0;

 protected:
  ~ZPendingAction() = default;
};

// Thrown by the fatal-error hook while a scene loads: the load ends where the error arose and is
// taken down where the scene requests are processed, which reports the failed check it carries.
struct ZSceneLoadAborted {
  ZCheckSite check;  // empty texts when the hook was called without a check
};

// The nodes a scene load makes dynamic once every object exists: GeomRef and the node's flags.
struct ZDynamicNodeList {
  static constexpr u32 Capacity = 1000;
  u32 count = 0;
  struct Entry {
    u32 ref;
    u32 flags;
  } entries[Capacity];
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

  // Saved games (engine/enginedata/zenginedatabasesave.cpp). SaveGame answers true when any part
  // failed; the slot then holds the save it held before. LoadGame answers true when the restore was queued:
  // the slot's scene loads at the end of the frame; a slot that cannot be restored whole is refused and
  // nothing changes. DeleteSaveSlot answers true when the slot's part files are gone.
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
  // Locks the geom store's creation while a scene is loaded. The memory system's section is not
  // held with it: the sound and stream threads allocate and free through it during the scene, and
  // would wait for the main thread until the scene ends.
  virtual void LockGeomAllocation();
  virtual void UnlockGeomAllocation();
  // GeomRef conversions of the scene's geom store (none without one). Only the geom look-up is
  // virtual (script hosts under test answer it themselves); the others are the store's own answer,
  // which ZGEOM's reference checks ask the store for directly.
  u32 RefFromGeom(ZGEOM* geom);
  u32 RefFromNode(ZBaseGeom* node);
  ZBaseGeom* NodeFromRef(u32 ref);
  virtual ZGEOM* GeomFromRef(s32 ref);
  virtual bool IsValidRef(u32 ref);
  virtual bool IsInGeomBuffer(const void* address);

  // The sound lookup (engine/enginedata/zenginedatabasesound.cpp): the sound object of a sound id,
  // null for 0, a freed id or without a sound module; and its reverse, the record's id (0 for null).
  virtual ZSoundObject* GetSoundObject(u32 soundId);
  virtual u32 GetSoundObjectId(ZSoundObject* record);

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
  // Debug switch: the sound module labels its playing sources on the screen while it is set.
  bool GetSoundSourceLabels() const { return m_soundSourceLabels != 0; }
  void SetSoundSourceLabels(bool on) { m_soundSourceLabels = on ? 1 : 0; }
  // While set, the sound graph leaves the scene's gates and rooms unbound by name.
  bool GetSoundGraphBindingOff() const { return m_soundGraphBindingOff != 0; }
  void SetSoundGraphBindingOff(bool on) { m_soundGraphBindingOff = on ? 1 : 0; }
  virtual bool UsesPackedScene() { return true; }
  virtual bool IsWorldFileScene() { return m_worldFileScene != 0; }
  // A text of the locale by section and key: the key itself when the locale has no such text; null
  // while no locale is loaded.
  virtual const char* GetLocaleText(const char* section, const char* key);
  // The scene's locale tree, made empty with the database and loaded from each scene's "loc" part.
  LocaleTree* GetLocaleTree() const { return m_localeTree; }
  virtual u8* GetBufData() { return m_bufData; }
  // The GeomRefs of the geoms being created, valid only while CreateGeoms runs.
  const u32* GetNodeTable() const { return m_nodeTable; }
  // The scene's collision parts as the database keeps them.
  const u8* GetObjectCollision() const { return m_octData; }
  s32 GetObjectCollisionSize() const { return m_octSize; }
  // The infinite-ammunition cheat: weapons show 999 rounds while it is set; saved with the game.
  u8 GetCheatFlag() const { return m_cheatFlag; }
  void SetCheatFlag(u8 on) { m_cheatFlag = on; }
  virtual u8* GetAnimData() { return m_animData; }
  // The bytes of the animation data (0 without).
  u32 GetAnimDataSize() const { return m_animData ? m_animSize : 0; }
  // The size in bytes of the scene's buf data.
  virtual u32 GetBufDataSize() const { return m_bufSize; }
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

  // Scene requests and the loading sequence (engine/enginedata/zenginedatabasescenes.cpp). Requests
  // queue in the scene list and are carried out between frames: pops first, then pushes.
  static constexpr const char* ErrorSceneName = "AllLevels\\ScratchedDisc";
  static constexpr const char* LoaderSceneName = "StartLoader";
  // The code the program ends with when no scene at all could be loaded: neither the one asked
  // for, nor the error scene, nor the loader scene.
  static constexpr int NoSceneExitCode = 3;
  // Null for an empty name and for one longer than a record holds.
  virtual SceneRecord* PushSceneRequest(const char* name);
  // Whether a request of the name would find its scene: its file (".gms", or the ".zip" it is
  // packed in) resolved as a load resolves it, on the disk or in a mounted archive.
  bool HasScene(const char* name);
  virtual void PopSceneRequest();
  virtual void ClearSceneRequests();
  virtual s32 GetSceneStackDepth() { return m_sceneStackDepth; }
  virtual void ProcessSceneRequests(int value);
  // Reads every part of the scene named by the scene file name and builds it.
  virtual void AllocSequence(const u8* supData, u32 supSize);
  virtual void StartFirstScene();
  // Drops every scene and starts over with the loader scene.
  virtual void RestartFromLoader(int value);
  virtual void UnloadScene();
  virtual void Shutdown();
  // The scene stack (engine/enginedata/zenginedatabasescenestack.cpp).
  virtual void ExecutePushScene(SceneRecord* record);
  virtual void ExecutePopScene(SceneRecord* record);
  // The steps of restoring a saved game that a load runs: part 2 before the scene's files are read,
  // part 3 in place of the scene's initialisation. On failure they end the restore and set the
  // load-failed byte, which stays set for the caller until the next restore or restart.
  virtual void LoadGamePart2();
  virtual void LoadGamePart3();
  bool HasLoadFailed() const { return m_loadFailed != 0; }
  // The program-wide value "StartupParam" (0 when absent): how the next scene was started.
  static s32 GetStartupParam();
  static void SetStartupParam(s32 value);
  // The console commands of the options run once, after the first scene load of the program.
  static void SetOptionCommandsPending(bool pending) { s_optionCommandsPending = pending; }
  // True while a scene load runs (the fatal-error hook then ends the load).
  static bool IsLoadingScene() { return s_loadNesting > 0; }
  // Told by a scene object that names a texture outside the primitive part's records (a window
  // picture's or a font's resource), while it reads its properties at load; the printf-style text
  // says what names it. When the scene's texture part is empty, the load ends once every object has
  // read its properties, naming the first object told. Ignored at any other time and for texture 0.
  void NoteSceneTexture(u32 texture, const char* namer, ...) ZPRINTF_LIKE(3, 4);

  // Room portal tables (engine/enginedata/zenginedatabaseportals.cpp): pairs the gates of all rooms
  // of the running scene with their twins and gives every room with paired gates its table of
  // portals (ZROOM::GetPortals). Run once at the end of every scene load. More than 256 rooms, a
  // 257th pair, a twin in no room or in the gate's own room, more than 32 paired gates or 31
  // neighbours in one room, or a gate whose twin gave no record call the fatal-error hook.
  virtual void BuildRoomPortals();

  // Scene files, load progress and resource loaders (engine/enginedata/zenginedatabasescenefiles.cpp).
  // The path of the scene's part with the three-letter extension; empty when the scene has none.
  zstring GetScenePartPath(const char* extension);
  // Each size is -1 when the part does not exist; each read answers the bytes read.
  virtual s32 GetPrmSize() { return GetPartSize("prm"); }
  virtual s32 ReadPrm(void* block, s32 length) { return ReadPart("prm", block, length, 0.42f); }
  virtual s32 GetGmsSize() { return GetPartSize("gms"); }
  virtual s32 ReadGms(void* block, s32 length) { return ReadPart("gms", block, length, 0.86f); }
  virtual s32 GetBufSize() { return GetPartSize("buf"); }
  virtual s32 ReadBuf(void* block, s32 length) { return ReadPart("buf", block, length, 0.29f); }
  virtual s32 GetTexSize() { return GetPartSize("tex"); }
  virtual s32 ReadTex(void* block, s32 length);
  virtual s32 GetSndSize() { return GetPartSize("snd"); }
  virtual s32 ReadSnd(void* block, s32 length) { return ReadPart("snd", block, length, 0.57f); }
  virtual s32 GetWavSize() { return GetPartSize("wav"); }
  virtual s32 ReadWav(void* block, s32 length) { return ReadPart("wav", block, length, -1.0f); }
  virtual s32 GetWhdSize() { return GetPartSize("whd"); }
  virtual s32 ReadWhd(void* block, s32 length) { return ReadPart("whd", block, length, -1.0f); }
  virtual s32 GetAnmSize() { return GetPartSize("anm"); }
  virtual s32 ReadAnm(void* block, s32 length) { return ReadPart("anm", block, length, 0.71f); }
  virtual s32 GetZgfSize() { return GetPartSize("zgf"); }
  virtual s32 ReadZgf(void* block, s32 length) { return ReadPart("zgf", block, length, 1.0f); }
  virtual s32 GetOctSize() { return GetPartSize("oct"); }
  virtual s32 ReadOct(void* block, s32 length) { return ReadPart("oct", block, length, -1.0f); }
  virtual s32 GetSgpSize() { return GetPartSize("sgp"); }
  virtual s32 ReadSgp(void* block, s32 length) { return ReadPart("sgp", block, length, -1.0f); }
  virtual s32 GetRmcSize() { return GetPartSize("rmc"); }
  virtual s32 ReadRmc(void* block, s32 length) { return ReadPart("rmc", block, length, -1.0f); }
  virtual s32 GetRmiSize() { return GetPartSize("rmi"); }
  virtual s32 ReadRmi(void* block, s32 length) { return ReadPart("rmi", block, length, -1.0f); }
  virtual s32 GetColSize() { return GetPartSize("col"); }
  virtual s32 ReadCol(void* block, s32 length) { return ReadPart("col", block, length, -1.0f); }
  virtual s32 GetGstSize() { return GetPartSize("gst"); }
  virtual s32 ReadGst(void* block, s32 length) { return ReadPart("gst", block, length, -1.0f); }
  virtual void ResetLoadProgress() { m_loadProgress = 0.0f; }
  virtual void ResetLoadProgress(int ignored) { (void)ignored, ResetLoadProgress(); }
  // Stage 0 to 5 of the load at a fraction of the stage; stage 6 changes nothing. Returns the
  // progress in force.
  virtual float SetLoadProgress(int stage, const char* text, float fraction);
  float GetLoadProgress() const { return m_loadProgress; }
  // Preloads the files of the scene's resource list, then links the class records.
  virtual void PreloadResources(const u8* supData, u32 supSize);
  // The system preloads nothing.
  virtual void PreloadFile(const char* name) { (void)name; }
  virtual void LoadRenderCollision();
  virtual void LoadObjectCollision();
  virtual void AttachObjectCollision();
  virtual void FreeObjectCollision();
  virtual void LoadCollisionOctree();
  virtual void AttachCollisionOctree();
  virtual void LoadStripTree();
  virtual void AttachStripTree();
  virtual void SoundSceneReady();
  virtual void LoadSoundGraph();
  // Deletes the running scene's objects, routines and geom store.
  virtual void FreeSceneGeoms();

  // Packed scene creation (engine/enginedata/zenginedatabasecreate.cpp).
  // Adds to the node and byte counts what the class table's objects need.
  virtual void ComputeGeomBufferSize(u32* nodes, u32* bytes, const u8* classEntries, u32 entryCount);
  // Creates the objects of the packed geoms block (bytes of its size) over the buf data; each made
  // object's GeomRef goes to created. A damaged block ends through the fatal-error hook.
  virtual void CreateGeoms(REFTAB* created, ZDynamicNodeList* dynamic, u8* packed, u32 packedSize, u8* buf,
                           u32 bufSize);
  virtual void MakeListedNodesDynamic(ZDynamicNodeList* list);
  // The sections of the object's routines, from the block's cursor on.
  virtual void ReadRoutineProperties(ZGEOM* object, DBLK* block);
  // The one initialisation pass over the objects and routines of a loaded scene.
  virtual void InitialiseScene(REFTAB* created);
  virtual ZROOM* AllocRootGroup();
  // The scene's default camera (made below the root group when none is given); null when the
  // camera class does not exist.
  virtual ZGEOM* GetDefaultCamera(ZGEOM* camera);
  // Replaces the light-list store by the computed store (world files), which finds the lights of
  // the created objects on demand.
  virtual ListUser* RecreateListUser(REFTAB* created);

  // Console commands and scene defines (engine/enginedata/zenginedatabaseconsole.cpp).
  virtual void RegisterConsoleCommands();
  virtual void UnregisterConsoleCommands();
  // Runs the command of the name (without regard to case) with its argument text; true only for
  // Dir and dumptrees.
  virtual bool ExecuteConsoleCommand(int ignored, const char* name, const char* argument);
  // Stores the values of the block (its first word a header) in the scene value store under the
  // comma-separated names, which the call cuts in place.
  virtual void ParseSceneDefines(char* names, void* block);
  // A client of both value stores: it is told to attach (with 3) before it joins them, and to
  // detach before it leaves them.
  virtual void AddComClient(CComClient* client);
  virtual void RemoveComClient(CComClient* client);
  // True while a scene made for debugging runs: debug keys then need no debug options.
  bool DebugKeysEnabled() const { return m_debugKeys != 0; }

  // The class registry (engine/geomsbase/zclassinfo.h). Every record's resolution word is cleared
  // and each geom record's parent becomes the first geom record named by its parent name (without
  // regard to case); the database does this when it starts.
  static void ResolveClassInfos();
  // The first record of the kind whose full name (or, for routines, short name) equals the name
  // without regard to case; null, with a warning, when there is none.
  static ZCLASSINFO* FindClassInfo(const char* name, u32 kind);
  // The geom record that owns the type identifier (a stand-in for it only when no class owns it);
  // null, with a warning, when there is none.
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
  // The GeomRef of the scene's particle controller (0: none); the last controller to announce
  // itself wins.
  u32 GetParticleController() const { return m_particleController; }
  void SetParticleController(u32 ref) { m_particleController = ref; }
  // The scene's ground effects by effect index (empty until the game fills it).
  ZEffectTable& GetEffectTable() { return m_effectTable; }
  void SetGeomStoreReserve(s32 bytes) { m_geomStoreReserve = bytes; }
  SMALLREFTAB* GetSmallTable() { return &m_smallTable; }
  // A traced allocation: null for the sizes 0 and -1.
  void* DebugAlloc(s32 size);

  // Debug display of lights and sound sources, switched by debug routines: a light or sound source
  // made while it is on shows its debug display.
  bool GetLightDisplay() const { return m_lightDisplay != 0; }
  void SetLightDisplay(bool on) { m_lightDisplay = on; }
  bool GetSoundDisplay() const { return m_soundDisplay != 0; }
  void SetSoundDisplay(bool on) { m_soundDisplay = on; }
  bool GetCameraDisplay() const { return m_cameraDisplay != 0; }
  void SetCameraDisplay(bool on) { m_cameraDisplay = on; }

  u16 GetLastMessageNumber() const { return u16(m_lastMessageNumber); }
  bool IsPauseRequested() const { return m_pauseRequested != 0; }
  ZTime GetPauseStart() const { return m_pauseStart; }

 protected:
  // Scene loading.
  static void LoadFatalErrorHook();
  // Ends the running load: the fatal-error hook, and, when the hook returns, the load's own exception;
  // both name what should have held (a literal text).
  [[noreturn]] void AbortLoad(const char* what);
  void BeginLoad();
  void EndLoad();
  SceneRecord* HeadRecord();
  static SceneRecord* RecordOf(uword* listRecord);
  void ProcessPopRequests();
  // False when the processing stops at once (a saved game could not be restored).
  bool ProcessPushRequests();
  bool LoadRequestedScene(SceneRecord* record);
  void ResolveSceneFileName(const char* requested);
  // The scene file a requested name resolves to (empty for an empty name), changing nothing.
  static std::string SceneFileOf(const char* requested);
  // Takes the failed scene down (when its push was carried out) and asks for the error scene.
  void AbandonSceneLoad(SceneRecord* record, bool pushed);
  // Loads the error scene in place of a scene that failed; when that fails too, the loader scene;
  // when that fails as well, the program ends.
  void SwitchToErrorScene();
  // Replaces every scene with the one named and loads it at once.
  void LoadInPlaceOfAll(const char* name);
  // The scenes a failed load falls back on: none (the failed scene is the first to fail), the error
  // scene, the loader scene.
  enum class Fallback { None, ErrorScene, Loader };
  // The fallback the failed load of the scene m_sceneName names goes to.
  Fallback NextFallback() const;
  // Whether m_sceneName is the file of the scene of that name.
  bool IsSceneFile(const char* name) const;
  void MountSceneArchive();
  void DropSceneArchives();
  void RunOptionCommands();
  void PlayIntroMovies();
  // Every scene left on the stack below the running one is restored and unloaded in turn.
  void UnloadStackedScenes();
  void SaveSceneState(SceneRecord* record);
  void RestoreSceneState(SceneRecord* record);
  // Tells every geom of the running scene's tree that it goes below a pushed scene (true) or runs
  // again (false).
  void NotifySceneSuspend(bool suspended);
  // The scene below keeps its timer queue, deleted-routine record and routine numbering in the record.
  void KeepRoutineRecords(SceneRecord* record);
  void RestoreRoutineRecords(SceneRecord* record);
  // Part files.
  s32 GetPartSize(const char* extension);
  // Reads the part whole; a progress fraction of stage 2 is reported afterwards when not negative.
  s32 ReadPart(const char* extension, void* block, s32 length, float progressAfter);
  // A block (engine memory) of the part read whole; null for a negative size. A short read ends the
  // load.
  u8* ReadWholePart(s32 (ZEngineDataBase::*read)(void*, s32), s32 size, const char* extension);
  void FreeCollisionParts();
  // Whether the part's file stands there, whether or not it can be read.
  bool PartStandsThere(const char* extension);
  // A volume octree part of the kind ("collision", "room"; size -1: none) read into data in place
  // of the one held; data stays null, said in a line, when the part cannot be read or does not hold
  // together.
  void ReadVolumePart(u8*& data, s32 size, s32 (ZEngineDataBase::*read)(void*, s32), const char* extension,
                      const char* kind);
  // Says in a line that the oct part is damaged and the scene goes on without object collision.
  void SayDamagedObjectCollision(const char* failure);
  // The check of the oct part's strip pieces against the scene's meshes, as the collision object
  // reads them; none without a collision object.
  ZCollisionBlockCheck::StripFits StripFitsItsMesh();
  // The object collision data handed to the collision object: its octree blocks, then its strip data.
  void HandOverObjectCollision(const u8* blocks);
  // The packed geoms block of the gms part, decompressed unless the scene is a world file.
  u8* LoadPackedGeoms(u32* size);
  // The steps of AllocSequence, in order.
  void PrepareForLoad(SceneLoadParts& parts);
  void ReadRequiredParts(SceneLoadParts& parts);
  void ReadOptionalParts(SceneLoadParts& parts);
  // Ends the load, naming the part, when the primitive part's header words do not fit its size.
  void CheckPrimitivePartHeader(const u8* prm, s32 size);
  // The locale part into the locale tree; a part that cannot be read or is damaged is said, and
  // the scene runs on with what can be found in it.
  void ReadSceneTexts();
  // The anm part, when the scene has one; a damaged one is said and the sets that open still play.
  void ReadAnimationPart();
  // The resource list of the sup part; null, said in a line, when the part is damaged.
  const void* SupResourceList(const u8* supData, u32 supSize);
  // Whether the list's data holds exactly the terminated names it counts.
  static bool NamesFill(const void* list);
  void ReadPackedGeoms(SceneLoadParts& parts);
  void MountGeometryFiles(SceneLoadParts& parts);
  void HandOverSound(SceneLoadParts& parts);
  void HandOverPrimitives(SceneLoadParts& parts);
  void BuildSceneTree(SceneLoadParts& parts);
  void AssignRoomsOfDynamicNodes(const ZDynamicNodeList& dynamic);
  void StartScene(SceneLoadParts& parts);
  // Creation steps.
  // Ends the load, naming the primitive part's byte, when a chain a record of the packed scene
  // names does not fit inside the part as drawing reads it (zprimchaincheck.h).
  void CheckScenePrimitives(const ZPackedScene& scene);
  // Ends the load, naming the texture part, when it is empty while the records the check passed
  // name a texture: its textures were lost, and the scene would be drawn without them.
  void CheckSceneTextures(const ZPrimChainCheck& check);
  // Logs that the empty texture part lost the texture the namer names, and ends the load.
  [[noreturn]] void EndLoadWithoutTexture(const char* namer, u32 texture);
  void CreateSceneObject(PackedSceneWalk& walk, u32 index);
  // The steps of CreateSceneObject, in order. NextSceneNode answers null when the record has no
  // node (its level's nodes could not be allocated).
  ZBaseGeom* NextSceneNode(PackedSceneWalk& walk, u32 index);
  bool OpenSceneLevel(PackedSceneWalk& walk, s32 levelIndex);
  ZGEOM* MakeSceneGeom(const ZPackedScene& scene, u32 index, ZBaseGeom* node);
  void PlaceSceneNode(const ZPackedScene& scene, u32 index, ZBaseGeom* node, u32 primitive);
  void SetSceneNodeFlags(PackedSceneWalk& walk, u32 index, ZBaseGeom* node);
  void ApplySceneGroup(PackedSceneWalk& walk, u32 index, ZGEOM* owner);
  void CreateSceneRoutines(const ZPackedScene& scene, u32 index, ZGEOM* owner);
  void NoteSceneBlocks(PackedSceneWalk& walk, u32 index);
  void AttachSceneScripts(PackedSceneWalk& walk);
  void ReadSceneProperties(PackedSceneWalk& walk);
  void ReadSceneDefines(PackedSceneWalk& walk);
  void MakeSceneLightLists(PackedSceneWalk& walk);
  void LinkSceneObjects(PackedSceneWalk& walk);
  ZBaseGeom* LinkedNode(u32 word);
  void SetPropertyList(ZGEOM* owner, const ZPackedScene& scene, u32 index);
  void KeepPropertySection(ZEventBase* routine, const u8* entry, const u8* end);
  // The object collision records of the tree groups that keep some, from the position on; the
  // position after them, null when they do not fit.
  const u8* ReadGroupCollisionRecords(const u8* at, const u8* end);
  void InitialiseRoutines(u32 eventBit, int* step, int total);
  // Console.
  void DumpTree(int level);
  void ListCameras();
  void SendCuiMessage(const char* name);

  // Saved games.
  void PrepareGeomsForSave(int value);
  // The requested name of the running scene; "" when none runs.
  const char* RunningSceneName();
  // Each answers true when its part file was not written; the part carries the save's number.
  bool SaveScenePart(u8* block, int slot, u32 saveNumber);
  bool SaveStatePart(u8* block, int slot, u32 saveNumber);
  bool SaveInfoPart(u8* block, int slot, u32 saveNumber);
  // The running scene's name as a save names it: inside the scenes folder, relative to it.
  const char* SavedSceneName();
  // Whether parts 2 and 3 of the slot can be read whole and belong to the save of part 1 (carry its
  // number) and, for a save of the running scene (named as part 1 names it), whether part 3 fits the
  // scene's objects.
  bool CheckSavedGame(int slot, const char* sceneName, u32 saveNumber);
  bool RestoreSavedState(ZLoadGame* reader, int slot);
  void EnterRestoredMovers();
  void EndFailedRestore();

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
  // Names the number with a copy of the name in the string pool; false, logged, when it has no room.
  bool StoreMessageName(u16 number, const char* lowerName);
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
  u32 m_animSize = 0;
  u8* m_bufData = nullptr;
  ZROOM* m_rootGroup = nullptr;
  u32 m_debugGeomRef = 0;
  u32 m_particleController = 0;
  ZEffectTable m_effectTable;
  SMALLREFTAB m_materialDescs;
  float m_timerJitter = 0.0f;
  SMALLREFTAB m_smallTable;
  u8 m_cheatFlag = 0;
  u8 m_debugKeys = 0;
  u8 m_paused = 0;
  u8 m_soundSourceLabels = 0;
  u8 m_soundGraphBindingOff = 0;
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
  char* m_messageNames[MessageNameCount] = {};
  ZNameHashTable* m_nameTable = nullptr;
  u32 m_lastMessageNumber = 0;
  CCom m_sceneCom;
  ZEventBase* m_objectHead = nullptr;
  u32 m_objectCount = 0;
  MovedNodeList* m_movedNodes;
  ListUser* m_listUser = nullptr;
  LocaleTree* m_localeTree = nullptr;
  u32 m_nestLevel = 0;
  s32 m_geomStoreReserve = 0;
  s32 m_uniqueId = 1;
  ZEventBase* m_timerFilter = nullptr;
  CConsoleCommand* m_consoleCommands[ConsoleCommandCount] = {};
  s32 m_debugAllocCount = 0;
  LINKREFTAB m_sceneList;
  s32 m_sceneStackDepth = 0;
  u32 m_bufSize = 0;
  u32 m_primitivePartBytes = 0;  // of the scene loading: its records lie inside them
  u32 m_texturePartBytes = 0;    // of the scene loading
  // While the scene's objects read their properties: the first texture one of them named through a
  // resource, and what named it (empty: none yet).
  bool m_readingSceneProperties = false;
  std::string m_textureNamer;
  u32 m_textureNamed = 0;
  u8* m_octData = nullptr;
  s32 m_octSize = 0;
  u8* m_colData = nullptr;
  s32 m_colSize = 0;
  u8* m_gstData = nullptr;
  s32 m_gstSize = 0;
  u8* m_rmcData = nullptr;
  u8* m_rmiData = nullptr;
  u32* m_nodeTable = nullptr;
  // The scene archives mounted for the scenes on the stack, by the names the file system knows.
  std::vector<std::string> m_sceneArchives;

  static int s_loadNesting;
  static void (*s_hookBeforeLoad)();
  static bool s_optionCommandsPending;
  // The scene a failed load is falling back on, while it loads: none, the error scene, the loader.
  static Fallback s_fallback;
  // The last scene loaded is the error scene: a scene its window leads to that fails goes on down
  // the fallback chain.
  bool m_errorSceneShown = false;
  u8 m_lightDisplay = 0;
  u8 m_soundDisplay = 0;
  u8 m_cameraDisplay = 0;
};

// The message id of the name in the running scene's database, registered when new; 0 without a
// database or without a name.
u16 EngineMessageId(const char* name);
