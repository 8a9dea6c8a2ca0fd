// The routine base: the behaviour components attached to geoms, and the records of a geom's own
// class calls. A routine receives its geom's events, is called on a timer or every frame through
// the engine database's update lists, handles messages and saves its state with the game.
//
// Routines live in routine memory of the scene's object store; they are torn down by the engine
// database (DeleteEvent), never freed through `delete`.
#pragma once

#include "engine/zstdlib/ztypes.h"

class DBREAD;
class ZGEOM;
class ZLoadGame;
class ZROUTCLASSINFO;
class ZSaveGame;
struct ZCheckSite;

// Event types; as bits of the event mask the same values select the events and update kinds.
enum : u32 {
  EVENT_INIT = 1,
  EVENT_START = 2,
  EVENT_DEINIT = 4,
  EVENT_TIMER = 8,
  EVENT_FRAME = 16,
  EVENT_MESSAGE = 32,
  EVENT_FLAG = 64,
  EVENT_RUNWHILEPAUSED = 0x100,  // mask bit: updates go on while the engine is paused
  EVENT_INACTIVEOWNER = 0x200,   // mask bit: registers while the geom is inactive
  EVENT_KEEPDATA = 0x800,        // class mask bit: the scene load keeps a copy of the property section
  EVENT_UPDATEKINDS = EVENT_TIMER | EVENT_FRAME | EVENT_FLAG | EVENT_RUNWHILEPAUSED,
};

// Routine flags.
enum : u32 {
  ROUTINE_REMOVE = 0x1,       // removed after the next delivered event
  ROUTINE_MARKED = 0x2,       // made by CreateEventMarked; read outside the scene
  ROUTINE_INITIALISED = 0x4,  // the init event was delivered
  ROUTINE_STARTED = 0x8,      // the start event was delivered
  ROUTINE_RUNTIME = 0x10,     // made while the scene runs
  ROUTINE_LIBRARY = 0x20,     // a class of the routine library (set by ZRoutineBase)
  ROUTINE_SAVEMARK = 0x40,    // cleared by the state save and load
  ROUTINE_HOOKMARK = 0x80,    // marked for the object store's hook pass
  ROUTINE_REMOVING = 0x100,   // being removed
};

class ZEventBase {
 public:
  // Interval of a new routine: 0.1 s.
  static constexpr float DefaultInterval = 0.1f;

  // Registers with the engine database, which numbers it; the first due time is staggered.
  ZEventBase();
  ZEventBase(const ZEventBase&) = delete;
  ZEventBase& operator=(const ZEventBase&) = delete;
  virtual ~ZEventBase();
  // Routine memory is given back by the object store: freeing through the destructor is refused.
  static void operator delete(void* memory);

  virtual void ReadProperties(DBREAD* reader);
  virtual void OnInit();
  virtual void OnStart() {}
  virtual void CopyFrom(ZEventBase* other) { (void)other; }
  // The routine's short name; none in the base.
  virtual const char* GetName() { return nullptr; }
  virtual void OnNotify(uword a, uword b, uword c, uword d) { (void)a, (void)b, (void)c, (void)d; }
  // The routine's state beyond its record, written after the record when the scene keeps it. Each
  // override ends by calling its base (the save and the load check that the base was reached).
  // LoadState answers false when the saved state is damaged, whether or not it marked the reader as
  // failed: the load of the game then fails, as it does on a failed read.
  virtual bool SaveState(ZSaveGame* writer);
  virtual bool LoadState(ZLoadGame* reader);
  virtual bool Save(ZSaveGame* writer);
  virtual bool Load(ZLoadGame* reader);
  // After a saved game is loaded, once the whole scene is back: pass 0, then pass 1.
  virtual void PostLoad(int pass) { (void)pass; }
  virtual void ReservedHookA(uword value) { (void)value; }
  virtual void OnReset() {}
  virtual void MarkedHookB() {}
  virtual void OnTimer() {}
  virtual void OnFrameUpdate() {}
  virtual void OnFlag(bool value) { (void)value; }
  virtual int OnMessage(u16 message, uword data) {
    (void)message, (void)data;
    return 0;
  }
  // Routes an event to its handler; the base routes nothing.
  virtual int HandleEvent(u32 type, uword first, uword second) {
    (void)type, (void)first, (void)second;
    return 0;
  }
  virtual void OnDeinit() {}
  virtual void OnNotifyPair(uword a, uword b) { (void)a, (void)b; }
  // The class's count of instances made by the scene load when this one was made.
  virtual void SetCreationNumber(u32 number) { (void)number; }
  // Deinitialises the routine when it was initialised and has the database delete it.
  virtual void Remove(ZGEOM* geom);
  virtual void MarkForRemoval() { SetFlagWord(m_flags | ROUTINE_REMOVE); }
  // Delivers one event with the checks of initialisation order; 1 when it was taken care of, 0 when
  // the routine lost its geom or is gone (a handler may delete its geom and with it the routine).
  virtual int CallTimed(u32 type, uword first, uword second);
  // CallTimed for a caller that holds the routine's handle already (the frame list) without
  // looking it up again; 0 looks it up.
  int CallTimedAs(REF handle, u32 type, uword first, uword second);
  // CallTimedAs for the frame list's pass, the plain delivery in one call when nothing is to be
  // checked first and no profile is kept; the handle is the routine's own (never 0). Inline, in
  // zeventbaseframe.h: it runs in the pass's loop.
  inline int CallFrame(REF handle);
  // CallFrame for a pass that has found, once for all its routines, that no profile is kept;
  // changes is the memory system's count of handle changes, read by the caller with nothing
  // changed since.
  inline int CallFrameUnprofiled(REF handle, u64 changes);
  // Whether a frame is OnFrameUpdate's call and nothing more: the routine takes its frames straight
  // (SetFramesDirect), is registered for them, stands for no class calls (no owner reference), has
  // its init behind it or asks for none, has a geom and no removal pending. Kept with the fields it
  // depends on, so that the frame list's pass reads one flag per routine and frame.
  bool TakesFramesStraight() const { return m_framesStraight; }
  // The frame list's plain call of a routine that takes its frames straight; the handle and changes
  // as for CallFrameUnprofiled. After the call only a changed handle or a changed state of the
  // routine has anything left to do.
  inline void CallFrameStraight(REF handle, u64 changes);
  // For a record of a geom's class calls: runs the geom's class update (FrameUpdate, TimeUpdate)
  // inside a fault boundary. A failure there stops the geom's class updates, logged. Answers whether
  // the record outlived the call (its handle, taken by the caller, still names it): the update may
  // delete the geom, and the record with it.
  bool RunClassUpdate(REF handle, ZGEOM* geom, void (ZGEOM::*update)());
  virtual void SetInterval(float seconds) { m_interval = seconds; }
  // Enters the update kinds (of EVENT_UPDATEKINDS) in the database's lists.
  virtual void UpdateTimer(u32 kinds);
  // Leaves update kinds; the event mask keeps them when keepMask is set.
  virtual void ClearTimerFlags(u32 kinds, bool keepMask);
  virtual u32 ModifyFlags(u32 set, u32 kept);
  // The class record of a registered routine class; none for the base and class-call records.
  virtual void SetClassInfo(ZROUTCLASSINFO* info, s32 priority) { (void)info, (void)priority; }
  virtual ZROUTCLASSINFO* GetClassInfo() { return nullptr; }
  // Leaves the geom it is attached to.
  virtual void Detach() { SetOwner(nullptr); }
  // Joins a geom as one of its routines.
  virtual bool Attach(ZGEOM* geom) {
    SetOwner(geom);
    return true;
  }

  u32 GetFlags() const { return m_flags; }
  s32 GetPriority() const { return m_priority; }
  void SetPriority(s32 priority) { m_priority = priority; }
  float GetInterval() const { return m_interval; }
  ZTime GetNextDue() const { return m_nextDue; }
  void SetNextDue(ZTime due) { m_nextDue = due; }
  u32 GetEventMask() const { return m_eventMask; }
  void SetEventMask(u32 mask) {
    m_eventMask = mask;
    NoteFrameState();
  }
  u32 GetRegistrations() const { return m_registrations; }
  u32 GetOwnerRef() const { return m_ownerRef; }
  void SetOwnerRef(u32 ref) {
    m_ownerRef = ref;
    NoteFrameState();
  }
  u32 GetSerial() const { return m_serial; }
  ZGEOM* GetOwner() const { return m_owner; }
  void SetOwner(ZGEOM* owner) {
    m_owner = owner;
    NoteFrameState();
  }
  u32 GetDataBlockIndex() const { return m_dataBlockIndex; }
  void SetDataBlockIndex(u32 index) { m_dataBlockIndex = index; }
  // The copy of its property section the scene load kept (classes with EVENT_KEEPDATA): data-block
  // entries up to and including the group marker, and their bytes through size when asked. Null
  // without one.
  u8* GetDataBlock(u32* size = nullptr) const;
  bool RunsWhilePaused() const { return (m_eventMask & EVENT_RUNWHILEPAUSED) != 0; }
  // The geom whose events or class update this object stands for.
  ZGEOM* GetTargetGeom() const;
  // The frame-update list's mark: the object is in its main array.
  bool IsInFrameList() const { return (m_listFlags & EVENT_FRAME) != 0; }
  void SetInFrameList(bool in) { m_listFlags = in ? u32(EVENT_FRAME) : 0u; }
  // Adds processor cycles of one call to the object's record in the log channel's profiling table
  // while there is one.
  void AddProfileCycles(s64 cycles, u32 kind, const char* name);
  void ForgetProfileRecord() { m_profileRecord = nullptr; }

 protected:
  // The record Save writes, field by field in this order.
  struct SavedRecord {
    s32 flags = 0, priority = 0, mask = 0, registrations = 0;
    float interval = 0.0f;
    s32 nextDue = 0, ownerRef = 0, dataBlock = 0;
  };
  // Load is ReadSavedRecord, then TakeSavedRecord: a class can act on the record in between.
  static SavedRecord ReadSavedRecord(ZLoadGame* reader);
  void TakeSavedRecord(const SavedRecord& record);

  bool Initialised() const { return (m_flags & ROUTINE_INITIALISED) != 0; }
  // Whether a frame event may go to OnFrameUpdate straight, without HandleEvent: set by a class whose
  // HandleEvent would do no more for a frame than call it (the frame list makes one call a routine
  // and frame, and the routing costs as much as the call).
  void SetFramesDirect(bool direct) {
    m_framesDirect = direct;
    NoteFrameState();
  }

 private:
  // Whether the event is a lifecycle one or the routine still waits for its init: then the order
  // of initialisation may refuse it.
  bool HasOrderToKeep(u32 type) const {
    return (type & (EVENT_INIT | EVENT_START | EVENT_DEINIT)) ||
           (!Initialised() && (m_eventMask & EVENT_INIT));
  }
  // Every change of the flags goes through here, and every change of what TakesFramesStraight reads
  // ends in NoteFrameState.
  void SetFlagWord(u32 flags) {
    m_flags = flags;
    NoteFrameState();
  }
  void NoteFrameState() {
    m_framesStraight = m_framesDirect && (m_registrations & EVENT_FRAME) && !m_ownerRef &&
                       !HasOrderToKeep(EVENT_FRAME) && m_owner && !(m_flags & ROUTINE_REMOVE);
  }
  // What CallTimed answers when the order of initialisation refuses the event, else -1.
  int OrderAnswer(u32 type);
  // Whether the call's cycles go to the profile table.
  static inline bool ProfileKept(u32 type);
  // The delivery with its cycles added to the profile table.
  int CallProfiled(REF handle, u32 type, uword first, uword second);
  // Whether the routine outlived its handler: its handle (0 when it has none) still names it;
  // changes is the memory system's count of handle changes taken before the call.
  inline bool Survived(REF handle, u64 changes) const;
  // Hands the event to HandleEvent inside a fault boundary; false when the handler met a failed
  // check or a script exception and was stopped there (the check written to failed).
  inline bool Deliver(u32 type, uword first, uword second, ZCheckSite* failed);
  // Ends a routine whose handler failed, logged: out of the update lists and removed, without its
  // deinit. Only logs when the routine did not survive its handler. Answers 0, as for a routine
  // that is gone.
  int StopAfterFault(bool survived, const ZCheckSite& failed);
  // What a delivered event leaves: the lifecycle flags, a removal the handler asked for; 0 when
  // the routine lost its geom.
  inline int AfterCall(u32 type);
  friend class ZEngineDataBase;

  // Beside the vtable pointer: the frame list's pass reads these with it.
  bool m_framesDirect = false;
  bool m_framesStraight = false;
  u32 m_flags = 0;
  s32 m_priority = 0;
  float m_interval = DefaultInterval;
  ZTime m_nextDue = 0;
  u32 m_eventMask = 0;
  u32 m_registrations = 0;
  u32 m_ownerRef = 0;
  u32 m_serial = 0;
  ZEventBase* m_prev = nullptr;
  ZEventBase* m_next = nullptr;
  ZGEOM* m_owner = nullptr;
  uword* m_profileRecord = nullptr;
  u32 m_dataBlockIndex = 0;
  u32 m_listFlags = 0;
};
