// The base class of every scene object (geom): the reflected face of one scene node. The node holds
// the transform, bounds, flags and links; the geom adds its class record, its name, the routines and
// class call attached to it, an attached script and the table of operations through which every
// derived class specialises behaviour.
//
// A geom lives in scene-object memory and is made by its class factory; it is deleted through its
// node (ZBaseGeom::Delete) or with `delete`, which gives the memory back to the object store.
//
// Events, class calls, messages and scripts: engine/geomsbase/zgeomevents.cpp. Initialisation,
// duplication, names, extra data copies and the dump: engine/geomsbase/zgeominit.cpp. Sounds:
// engine/geomsbase/zgeomsound.cpp.
#pragma once

#include <functional>

#include "engine/geomsbase/geomalloc.h"
#include "engine/geomsbase/zgeomextradata.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

class DBLK;
class Process_t;
class REFTAB;
class SkeinHostDataExchange_t;
class ZBaseGeom;
class ZBoneModifyBase;
class ZCollisionShape;
class ZDrawList;
class ZEventBase;
class ZGEOMCLASSINFO;
class ZGeomLiveRef;
class ZGROUP;
class ZLoadGame;
class ZSaveGame;
class ZViewBase;
class ZViewDrawContext;
class zstring;
struct ZColiLine;

// Geom flag bits.
enum : u32 {
  GEOMDEBUG_DRAW = 0x1,  // debug display; kept on while any of 0x2, 0x4, 0x8 is on
  GEOMDEBUG_BIT2 = 0x2,
  GEOMDEBUG_BIT4 = 0x4,
  GEOMDEBUG_BIT8 = 0x8,
  GEOMDEBUG_BIT10 = 0x10,  // independent of the debug display
  GEOMDEBUG_BIT20 = 0x20,  // set by standard objects of derived classes
  GEOMDEBUG_BOXES = GEOMDEBUG_BIT2 | GEOMDEBUG_BIT4 | GEOMDEBUG_BIT8,
};

class ZGEOM {
 public:
  ZGEOM(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // A geom outside any scene, without class record or node, below the given parent (the script
  // host's tests name geoms this way).
  explicit ZGEOM(const char* name = nullptr, ZGEOM* parent = nullptr);
  ZGEOM(const ZGEOM&) = delete;
  ZGEOM& operator=(const ZGEOM&) = delete;
  virtual ~ZGEOM();
  static void operator delete(void* memory) { GeomFree(memory); }

  // State ---------------------------------------------------------------------------------------
  // Fills the node's box; a concrete class provides it (nothing in the base).
  virtual bool GetBounds() { return false; }
  // Writes the geom flags and the persistent flags.
  virtual bool Save(ZSaveGame* writer);
  virtual bool Load(ZLoadGame* reader);
  virtual void PostLoad();
  // Told before the game is saved (1) and after (0); nothing in the base.
  virtual void PrepareSave(int value) { (void)value; }
  // Told when another scene is pushed over the geom's scene (true) and when that scene is popped and
  // the geom's runs again (false); nothing in the base.
  virtual void OnSceneSuspend(bool suspended) { (void)suspended; }
  virtual ZGEOM* GetParent() const;
  // Told by the node when it is switched on or off.
  virtual void OnActiveChanged(bool active);
  virtual void Deactivate();
  virtual void Activate();
  // Asked by the renderer's collision code through the node.
  virtual int GetCollisionKey() { return -1; }
  // The shape the scene's segment queries of the collision kind test instead of the geom's mesh;
  // null when the geom has none.
  virtual ZCollisionShape* GetCollisionShape(int kind) {
    (void)kind;
    return nullptr;
  }
  virtual void SetExtraFlag(bool on);
  virtual ZGeomExtraData* GetExtraData();
  virtual void FreeExtraData();
  virtual void CopyExtraData(ZGEOM* other);
  // The item of the property chunk with the number; null when none.
  virtual const u8* FindChunkItem(u32 number);
  // Pre-order walk of the subtree below a group; sets the iterator to null at the end (at once for
  // a geom without children).
  virtual void GetNextChild(ZBaseGeom** iterator);
  // The first child's node of a group; null for a geom that has no children.
  virtual ZBaseGeom* FirstChildNode() { return nullptr; }
  // Left out of its group's bounds.
  virtual bool IsExcludedFromBounds() { return false; }
  // Classes whose nodes carry node flag 0x400000 give a collision quad: four corners in the node's
  // frame. False for a geom without one.
  virtual bool GetCollisionQuad(ZVec3 corners[4]) {
    (void)corners;
    return false;
  }
  // Whether the collision geometry of such a geom takes part in collision; such classes answer from
  // a switch of theirs.
  virtual bool GetCollisionSwitch() { return true; }
  // Characters answer with their sound set (a sound bank offset) and their character flag word
  // (bit 0x800: body drag sounds come from the sound set); 0 for other geoms.
  virtual u32 CharacterSoundSet() { return 0; }
  virtual u32 GetCharacterFlags() { return 0; }
  virtual void NotifyEvents(uword a, uword b, uword c, uword d);
  virtual void NotifyEventsPair(uword a, uword b);
  // A text inside the scene's name pool is kept by pointer; any other is copied.
  virtual void SetName(const char* name);

  // Named timed entries ----------------------------------------------------------------------------
  virtual void CopyNamedEntries(ZGEOM* other);
  virtual void FreeNamedEntries();
  virtual void SetNamedEntryValue(const char* pattern, s32 value);
  virtual void RestartNamedEntry(const char* pattern);
  // A new entry of the name whose references come from the list; returns the number of entries.
  virtual int AddNamedEntry(const char* name, REFTAB* list);

  // Transforms ----------------------------------------------------------------------------------
  virtual void SetMat(const ZMat3& mat);
  virtual void SetPos(const ZVec3& pos);
  virtual void SetMatPos(const ZMat3& mat, const ZVec3& pos);
  virtual ZVec3 WorldToParentPoint(const ZVec3& point);
  virtual void WorldToParentMatPos(ZMat3* mat, ZVec3* pos);
  virtual void GetWorldMatPos(ZMat3* mat, ZVec3* pos);
  // Places the geom at a world matrix and position (taken into its parent's frame); nothing for a
  // geom without parent.
  virtual void SetRootTM(const ZMat3& mat, const ZVec3& pos);
  virtual ZVec3 LocalToWorldPoint(const ZVec3& point);
  virtual ZVec3 LocalToWorldDir(const ZVec3& dir);
  virtual ZVec3 WorldToLocalPoint(const ZVec3& point);
  virtual ZVec3 WorldToLocalDir(const ZVec3& dir);
  virtual void WorldToLocalMatPos(ZMat3* mat, ZVec3* pos);
  virtual void LocalToWorldMatPos(ZMat3* mat, ZVec3* pos);
  virtual void WorldToLocalMat(ZMat3* mat);
  virtual void LocalToWorldMat(ZMat3* mat);
  virtual void InterpolateMat(ZMat3* out, const ZMat3& from, const ZMat3& to, float factor);
  virtual void InterpolatePos(ZVec3* out, const ZVec3& from, const ZVec3& to, float factor);
  // False, outputs untouched, when both states are equal.
  virtual bool InterpolateMatPos(ZMat3* outMat, ZVec3* outPos, const ZMat3& fromMat, const ZMat3& toMat,
                                 const ZVec3& fromPos, const ZVec3& toPos, float factor);
  virtual void ParentToLocalDir(ZVec3* dir);
  virtual void LocalToParentDir(ZVec3* dir);

  // Display -------------------------------------------------------------------------------------
  virtual void SetDebugDisplay(bool on);
  virtual void SetDebugBit8(bool on);
  virtual void SetHidden(bool on);
  virtual void SetChildrenHidden(bool on);
  virtual void SetDebugBit10(bool on);
  virtual void SetDebugBit4(bool on);
  virtual bool GetDebugBit20();
  virtual void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos);
  virtual void DrawBounds(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos);

  // What the draw base asks of a geom whose node it draws ------------------------------------------
  // The geom draws itself through the views' draw context; its draw entry asks it every frame.
  virtual bool HasCustomDraw() { return false; }
  // Once a frame for a geom with custom drawing while its draw entry exists.
  virtual void UpdateCustom() {}
  // Draws the geom through the view's draw context for the camera; answers whether its own
  // primitives are drawn too. Nothing and false in the base.
  virtual bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) {
    return (void)context, (void)camera, false;
  }
  // The draw order of the geom's primitives: the second field of the views' sort keys.
  virtual u8 GetDrawOrder() { return 0; }
  // The geom keeps a matrix of its own in the views; its draw entry follows its transform each frame.
  virtual bool NeedsOwnMatrix() { return false; }
  // Rooms: the node of the light group that lights the geoms drawn in the room; null when none.
  virtual ZBaseGeom* GetLightGroupNode() { return nullptr; }
  // Characters: the bones of the skinned primitive (0 for every other geom), whether the device skins
  // them, the bone modifier, the world bone matrices written to out (one per bone), and the bone
  // matrices handed back with the primitive's bone records when the draw entry goes.
  virtual int GetBoneCount() { return 0; }
  virtual bool IsSkinnedOnDevice() { return false; }
  virtual ZBoneModifyBase* GetBoneModifier() { return nullptr; }
  // Controlled characters: left out of the shadows at the lower shadow detail.
  virtual bool IsShadowExcluded() { return false; }
  // Lighting settings: the geom asks to be told how bright its lighting is, and is told.
  virtual bool WantsBrightness() { return false; }
  virtual void SetBrightness(float brightness) { (void)brightness; }
  // Characters: while the force byte is set, the views leave the skinned geom and what hangs on its
  // bones out of their drawing passes wherever the camera stands (as when the camera is inside it).
  u8 GetForceByte() const { return m_forceByte; }
  void SetForceByte(u8 value) { m_forceByte = value; }
  virtual void GetWorldBoneMatrices(ZMatPos* out) { (void)out; }
  virtual void SetBoneMatrices(const ZMatPos* bones, const u8* boneRecords) {
    (void)bones, (void)boneRecords;
  }

  // Events and class calls (zgeomevents.cpp) ----------------------------------------------------
  virtual ZGeomEventTimer* GetEventTimer();
  virtual void SuspendEvents(bool keepMask);
  virtual void ResumeEvents();
  virtual void CopyEventsFrom(ZGEOM* other);
  virtual ZEventBase* FindEvent(const char* pattern);
  virtual ZEventBase* GetEvent(const char* pattern) { return FindEvent(pattern); }
  virtual ZEventBase* CreateEvent(const char* className, s32 priority);
  virtual ZEventBase* CreateEventMarked(const char* className, s32 priority);
  virtual ZEventBase* AddClassCall(u32 kinds, s32 priority);
  virtual void DisableClassCall(u32 kinds);
  virtual void SetClassTimerInterval(float seconds);
  virtual void RegisterEvent(ZEventBase* routine, s32 priority);
  virtual void SuspendEvent(ZEventBase* routine, bool keepMask);
  // Delivers an event to the routines: 1, or 0 when a handler deleted the geom.
  virtual int CallEvent(int type, uword second, uword first, ZGEOM* sender);
  virtual int ReceiveMessage(u32 message, uword data, ZGEOM* sender);
  virtual int SendMessageToRef(u32 ref, u32 message, uword data);
  virtual int SendMessage(ZGEOM* target, u32 message, uword data);
  virtual int PostMessageToRef(u32 ref, u32 message, uword data);
  virtual int ReceivePostedMessage(u32 message, uword data, ZGEOM* sender);
  virtual void RemoveAllEvents();
  virtual int RemoveEventByName(const char* pattern);
  virtual int RemoveEvent(ZEventBase* routine);
  virtual int DetachEvent(ZEventBase* routine);
  // Calls the visit with every live routine and class call, in attachment order, until it answers
  // false; handles that no longer resolve leave the table on the way. The visit may add or remove
  // routines: it runs over the handles as they were when the walk began.
  void ForEachEvent(const std::function<bool(ZEventBase*)>& visit);

  // Initialisation and class updates ------------------------------------------------------------
  // Before the first init event.
  virtual void PreInit() {}
  // After the start event: starts the attached script.
  virtual void PostInit();
  // The class's count of objects made by the scene load when this one was made; nothing in the base.
  virtual void SetCreationNumber(u32 number) { (void)number; }
  // The class's per-frame and timer calls, when it has a class call of that kind.
  virtual void FrameUpdate() {}
  virtual void TimeUpdate() {}
  // A cut sequence takes the geom over and lets it go again; nothing in the base.
  virtual void StartCutSequence() {}
  virtual void EndCutSequence() {}
  // Geoms a character carries on a bone are placed and drawn with it. PlaceAttached gets the bone
  // number and the world transform the bone gives the geom; DrawAttached, once a frame from the view
  // building its draw list, the bone number, that view, the carrying character, the same transform
  // and the caller's draw flags. Each answers whether the geom did it itself: the base does neither,
  // and the drawing code then places and draws it as a group on the bone.
  virtual bool PlaceAttached(int bone, const ZMat3& mat, const ZVec3& pos) {
    return (void)bone, (void)mat, (void)pos, false;
  }
  virtual bool DrawAttached(int bone, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos,
                            u32 flags) {
    return (void)bone, (void)view, (void)carrier, (void)mat, (void)pos, (void)flags, false;
  }
  // The class's message hook; the base hands the message to the attached script.
  virtual void* OnMessage(u32 message, uword data);
  // The message to the attached script's process: a "ScriptEvent" message's data is the address of
  // its ScriptEventRecord, handed over when its sender registered it (else dropped); any other
  // message goes as one argument, the data word whole (scripts take a number's low 32 bits).
  virtual void SendScriptMessage(u32 message, uword data);
  // A named event with its arguments to the attached script.
  virtual void SendScriptEvent(const char* name, uword* arguments);
  virtual void OnFlag(bool value) { (void)value; }

  // Queries -------------------------------------------------------------------------------------
  virtual bool CollideLine(ZColiLine* query, uword value);
  virtual bool CollideLineWithRenderer(ZColiLine* query, uword value);
  virtual bool ContainsPoint(const ZVec3& point, float margin);
  virtual bool IsInsideBounds(const ZVec3& point);
  // Whether the box (axes, centre and half-sizes in the geom's frame) meets the geom; false in the
  // base.
  virtual bool OverlapsBox(const ZMat3& axes, const ZVec3& centre, const ZVec3& halfSize) {
    return (void)axes, (void)centre, (void)halfSize, false;
  }
  // Whether the line (start and delta in the geom's frame) passes the geom.
  virtual bool TestLine(const ZVec3& start, const ZVec3& delta, uword value);
  virtual float DistanceToPoint(const ZVec3& point);
  virtual float BoxDistance(const ZVec3& point);
  virtual float AngleToGeom(u32 ref);
  // Works in the caller's vector: it holds the level, normalised direction on return.
  virtual float AngleToPoint(ZVec3* point);
  virtual float DistanceToGeom(ZGEOM* geom);

  // Duplication and initialisation (zgeominit.cpp) ------------------------------------------------
  // The target becomes a copy of this geom: its node's state, then its class's (CopyFrom), then the
  // properties when given. True on failure (classes of different families: the target is deleted).
  virtual bool Duplicate(ZGEOM* target, DBLK* properties);
  virtual ZGEOM* DuplicateInto(ZGROUP* group, DBLK* properties, const char* name, ZGEOMCLASSINFO* info,
                               bool withChildren);
  virtual ZGEOM* DuplicateAndInit(ZGROUP* group, const ZMat3* mat, const ZVec3* pos, DBLK* properties,
                                  const char* name, ZGEOMCLASSINFO* info, bool withChildren);
  virtual ZGEOM* DuplicateIntoByRef(ZGROUP* group, u32 ref, DBLK* properties, const char* name,
                                    bool withChildren);
  virtual ZGEOM* DuplicateAndInitByRef(ZGROUP* group, u32 ref, const ZMat3* mat, const ZVec3* pos,
                                       DBLK* properties, const char* name, bool withChildren);
  // True while the geom still exists.
  virtual bool Initialise();
  virtual void ReadProperties(DBLK* block) { (void)block; }
  virtual void CopyFrom(ZGEOM* other);
  // The name path from below the root group (with the root's name when full).
  virtual void AppendPath(zstring* text, bool full);
  virtual void GetName(zstring* text, bool full);
  virtual void GetLastPathPart(zstring* text, bool full);
  virtual bool IsKindOf(u32 typeId) const;
  virtual void CollectRefs(REFTAB* table, u32 typeMask);
  virtual void UpdateInitialised();
  virtual void DebugDump(int indent, int level);

  // Hooks that derived subsystems give a meaning ------------------------------------------------
  virtual void ExtensionHookA(uword value) { (void)value; }
  virtual void ExtensionHookB() {}
  virtual void ExtensionHookC() {}
  virtual bool ExtensionQueryB() { return false; }
  virtual void ExtensionHookD(uword a, uword b, uword c, uword d, uword e, uword f, uword g) {
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g;
  }
  virtual bool ExtensionQueryC() { return false; }
  virtual void ExtensionHookE(uword a, uword b, uword c) { (void)a, (void)b, (void)c; }
  virtual bool ExtensionQueryD() { return false; }
  virtual void ExtensionHookF() {}
  virtual bool ExtensionQueryE(uword a, uword b) { return (void)a, (void)b, false; }
  virtual bool ExtensionQueryF() { return false; }
  virtual void ExtensionHookG(uword value) { (void)value; }
  virtual void ExtensionHookH() {}
  virtual void ExtensionHookI() {}
  virtual void ExtensionHookJ() {}
  virtual void ExtensionHookK() {}
  virtual void ExtensionHookL(uword a, uword b) { (void)a, (void)b; }
  virtual void ExtensionHookM(uword value) { (void)value; }
  virtual bool ExtensionQueryG(uword a, uword b) { return (void)a, (void)b, false; }
  virtual bool ExtensionQueryH(uword a, uword b) { return (void)a, (void)b, false; }
  virtual bool ExtensionQueryI(uword a, uword b) { return (void)a, (void)b, false; }
  virtual int ExtensionQueryJ(uword value) { return (void)value, -1; }
  virtual int ExtensionQueryK(uword value) { return (void)value, 0; }
  virtual int ExtensionQueryL(uword value) { return (void)value, 0; }

  // Accessors -------------------------------------------------------------------------------------
  // The geom's own name; null when it has none.
  const char* GetName() const { return m_name; }
  const char* Name() const { return m_name; }
  // The name, or "<NONAME>".
  const char* GetShownName() const { return m_name ? m_name : "<NONAME>"; }
  ZBaseGeom* GetNode() const { return m_node; }
  ZGEOMCLASSINFO* GetClassInfo() const { return m_info; }
  const char* GetClassName() const;
  // The class's type identifier; 0 (ZGEOM's) without a record.
  u32 GetTypeId() const;
  bool IsGroup() const;
  ZGeomExtraData* PeekExtraData() const { return m_extra; }
  // The node's owner has routines attached.
  bool HasEvents() const { return m_extra && m_extra->eventTable; }
  u32 GetFlags() const { return m_flags; }
  void SetFlags(u32 value, u32 mask) { m_flags = (m_flags & ~mask) | (value & mask); }
  // The persistent flags of the extra data (0 while it has none); setting a bit makes the extra
  // data. Bit 0x2 keeps the geom's collision strips out of collision caches that skip flagged geoms.
  u32 GetExtraFlags() const { return m_extra ? m_extra->persistentFlags : 0; }
  void SetExtraFlags(u32 value, u32 mask);
  // The property chunk of the class's properties (the geom frees it unless it lies in the name pool).
  void SetPropertyChunk(u8* chunk);
  // What the first named entry matching the pattern holds: its rate (0 without one) and its value
  // (-1 without one).
  float GetNamedEntryRate(const char* pattern);
  s32 GetNamedEntryValue(const char* pattern);
  // Plays a positional sound of the bank on the geom (position in its frame, facing the first row of
  // the orientation; null faces forward) and answers its sound id; others hear it as a sound event
  // of the kind. 0 without sound module or sound, or when it cannot start.
  u32 AddSound3D(const ZMat3* orientation, const ZVec3& position, u32 sound, u32 kind, uword first,
                 uword second);
  // The same with the sound of the mapping of two materials; 0 when they have none.
  u32 AddSound3DByName(const ZMat3* orientation, const ZVec3& position, u32 materialA, u32 materialB,
                       u32 kind, uword first, uword second);
  // Gives the geom the compiled script named, started by PostInit with the values (which the geom
  // then owns).
  void AttachScript(const char* scriptName, SkeinHostDataExchange_t* exchange);
  // A process of the geom's script that has finished leaves the geom: false when the geom has no
  // script with that process.
  bool DetachScriptProcess(Process_t* process);
  // A process restored from a saved game becomes the geom's script.
  void AttachScriptProcess(Process_t* process);

  // The scene's database and its conversions; null and 0 without a running scene.
  static u32 RefOf(ZGEOM* geom);
  static ZGEOM* GeomOf(u32 ref);
  static bool RefAlive(u32 ref);

 protected:
  // Brings one node through PreInit, init and start events, the initialised mark and PostInit,
  // each step only while it still exists; false once it is gone. PostInit runs only when the init
  // event did not mark the node already, or, for copies, whenever the node was not initialised.
  static bool InitialiseNode(u32 ref, bool alwaysPostInit);
  // Every node of the subtree, collected first; true while this geom still exists.
  bool InitialiseSubtree(bool alwaysPostInit);
  // A fresh copy placed and initialised; null once it no longer exists.
  static ZGEOM* InitialiseCopy(ZGEOM* copy, const ZMat3* mat, const ZVec3* pos);
  // The references of the node and of its subtree, in pre-order.
  void CollectSubtreeRefs(REFTAB* refs);
  // The dump's line: indentation, class, name, position and the flags text.
  void DumpLine(int indent, const char* flagsText);
  // "RoomAssign " and the first room's path in brackets, or "(no room)".
  void AppendRoomPath(zstring* text);

 private:
  void FreeName();
  // The live routine of a handle of the event table, or null.
  static ZEventBase* EventFromHandle(uword handle);
  bool IsClassCall(const ZEventBase* object) const;
  // Delivers to one routine, named by the handle the table holds for it; false once the geom is gone.
  bool DeliverEvent(ZEventBase* routine, uword handle, int type, uword second, uword first, ZGEOM* sender,
                    const ZGeomLiveRef& self);
  void FreeEventTimer();
  void FreeScript();
  void StartScript();
  // The first named entry whose name matches; null when none.
  uword* FindNamedEntry(const char* pattern);

  char* m_name = nullptr;
  ZBaseGeom* m_node;
  ZGEOMCLASSINFO* m_info;
  ZGeomExtraData* m_extra = nullptr;
  u32 m_flags = 0;
  ZGEOM* m_looseParent = nullptr;
  u8 m_forceByte = 0;
};

// The geom's world position: the one helper for it; the origin for no geom or a geom without node.
ZVec3 WorldPositionOf(const ZGEOM* geom);
