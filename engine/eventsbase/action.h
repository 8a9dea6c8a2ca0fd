// Object actions and the action controller.
//
// An action (ZGEOM_Action, class CAction) is one thing a character can do with a geom: pick an item
// up, place an item, press a switch. Every action of one geom sits in one action list, kept by the
// first of them to register (the keeper); the character code finds the list with the message
// "Action_GetActionList", asks each action whether it can be operated and performs it.
//
// One controller per scene (ZLIST_ActionController) keeps the keepers of every geom in distance
// rings around up to four evaluator characters (ZDistCheck) and, every frame, re-evaluates for
// each evaluator a fifth of the keepers within 500 units of it: which actions the character can
// operate (the grayed bit) and whether it is in range of the object.
//
// Actions are named by 32-bit memory handles (REF) wherever something keeps or sends them: in the
// rings, in the table of pending removals, in the data of "PlaceItem2". A handle that no longer
// resolves (its action is gone) is dropped where it is met, never used. The action lists themselves
// hold pointers: an action leaves its list when it ends, so a list never names a dead action.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

class CAction;
class REFTAB;
class ZGEOM;

// The action list of a geom: its actions in registration order (the game's character code reads
// it). At most MaxActions.
struct CActionList {
  static constexpr int MaxActions = 32;
  s32 count = 0;
  CAction* actions[MaxActions] = {};

  // The index of the action; -1 when it is not in the list.
  int IndexOf(const CAction* action) const;
};

// "Action_GetActionList" carries, inside a ZMsgRecord<CActionList*> scope, the address of a list
// pointer word; the keeper of the geom writes its own list there.
using ActionListQuery = CActionList*;
// "CanOperateObject" carries, inside a ZMsgRecord<ActionOperateQuery> scope, the address of a
// pointer-width word holding the action's handle (REF); the character writes 1 there when it can
// operate the action, 0 when not.
using ActionOperateQuery = uword;

// The live action or controller that a memory handle names; null for 0, for a dead handle and for
// a handle of any other block. Actions and controllers enter the registry behind it for their life.
ZEventBase* RoutineFromRef(REF ref);
void EnterActionRegistry(const ZEventBase* routine);
void LeaveActionRegistry(const ZEventBase* routine);

// Distance rings of keeper actions around a reference geom. Ring r holds the actions whose geom lies
// between 500 x 2^(r-1) and 500 x 2^r units from the reference (ring 0 from 0, ring 7 without upper
// bound), corrected lazily: one ring per update. Entries are stored ring after ring.
class ZDistCheck {
 public:
  static constexpr int MaxEntries = 512;
  static constexpr int Rings = 8;
  static constexpr float BaseDistance = 500.0f;

  // Empty, every accumulator 1.0, no reference.
  ZDistCheck();

  // Takes over the entries, ring ends and accumulators of the other (the reference stays).
  void CopyRingsFrom(const ZDistCheck& other);
  // The GeomRef of the geom around which the rings are kept; 0 for none.
  u32 GetReference() const { return m_reference; }
  void SetReference(u32 ref) { m_reference = ref; }

  // Entries in all rings.
  int GetCount() const { return m_ringEnd[Rings - 1] + 1; }
  // The first index of a ring and its number of entries.
  int RingStart(int ring) const { return ring == 0 ? 0 : m_ringEnd[ring - 1] + 1; }
  int RingCount(int ring) const { return m_ringEnd[ring] + 1 - RingStart(ring); }
  // The ring of an entry's index; -1 outside the entries.
  int RingOf(int index) const;
  // The handle at an index; 0 outside the entries.
  REF GetAt(int index) const { return index >= 0 && index < GetCount() ? m_entries[index] : 0; }
  float GetAccumulator(int ring) const { return m_accumulators[ring]; }
  // Bounds of a ring in units: 0 for ring 0's lower bound, 1e38 for ring 7's upper bound.
  static float LowerBound(int ring);
  static float UpperBound(int ring);

  // Appends the handle into ring 7, whose accumulator becomes 1.0. A full structure refuses it
  // with an "ERROR:" line and answers false.
  bool Add(REF ref);
  // The index of the handle; -1 when absent.
  int Find(REF ref) const;
  // Takes the entry out; the other entries stay in their rings. Nothing for an index outside.
  void Remove(int index);
  // Moves the action's entry inward ring by ring while its ring's lower bound exceeds the distance
  // between its geom and the reference; nothing when absent, without a reference, or when the
  // handle or the reference no longer resolves (a dead handle is dropped).
  void Resort(REF ref);
  // Adds each ring's weight to its accumulator, chooses the ring with the largest one (the lowest
  // on ties), zeroes it and sorts that ring around the reference's world position (nothing more
  // when the reference has no node). Answers the ring chosen.
  int Update();
  // One pass over ring r: dead handles are dropped; an entry nearer than the ring's lower bound
  // moves one ring inward, one beyond its upper bound one ring outward.
  void SortRing(int ring, const ZVec3& position);

 private:
  // The live action's owner geom's world position; false for a dead handle or an action without
  // geom.
  static bool OwnerPosition(REF ref, ZVec3* position);
  void Swap(int a, int b);

  u32 m_reference = 0;
  REF m_entries[MaxEntries] = {};
  s32 m_ringEnd[Rings];
  float m_accumulators[Rings];
};

// The controller: one per scene, on the list geom "ActionController" below the root group (or on
// any list that carries the routine). The scene value "rActionController" holds its handle,
// "rActionControllerGeom" its geom's GeomRef.
class ZLIST_ActionController : public ZRoutineBase {
 public:
  static constexpr int MaxEvaluators = 4;
  // Fraction of ring 0 evaluated per frame.
  static constexpr float EvaluatedShare = 0.2f;

  // Empty master rings around the player (scene value "VanguardGround"); publishes its handle as
  // "rActionController".
  ZLIST_ActionController();
  ~ZLIST_ActionController() override;

  // The scene's controller; when there is none and create is set, a list "ActionController" is made
  // below the root group with the controller on it (logged and null when that fails).
  static ZLIST_ActionController* GetActionController(bool create);
  // The memory handle of a block (made on first request); 0 for null and for a block the memory
  // system does not manage.
  static REF GetRefForPointer(const void* block);

  // Publishes the geom as "rActionControllerGeom"; registers the evaluator messages.
  void OnInit() override;
  // Updates every evaluator's rings, removes the pending actions, evaluates a share of each
  // evaluator's ring 0.
  void OnFrameUpdate() override;
  // "AddActionEvaluator" and "RemoveActionEvaluator" (data: the character's GeomRef).
  int OnMessage(u16 message, uword data) override;
  // Removes both scene values (when they still name this controller).
  void OnDeinit() override;
  // The two message ids, the evaluator count, each evaluator's reference, the master reference.
  bool SaveState(ZSaveGame* writer) override;
  // Evaluators come back empty around their saved references; the actions enter again as they
  // load.
  bool LoadState(ZLoadGame* reader) override;

  // A new evaluator around the character, with a copy of the master rings; a fifth is refused with
  // a warning (false).
  bool AddEvaluator(u32 characterRef);
  // Every evaluator around the character goes; the last one takes its place.
  void RemoveEvaluator(u32 characterRef);
  // Enters the keeper's handle into the master rings and every evaluator where it is absent.
  void EnterKeeper(REF action);
  // Takes the handle out of the master rings and every evaluator.
  void LeaveKeeper(REF action);
  // Resorts the handle in every evaluator (ZDistCheck::Resort).
  void ResortKeeper(REF action);
  // The evaluation step of one evaluator: ceil(n x 0.2) entries of ring 0 from its cursor on.
  void EvaluateShare(int evaluator);

  int GetEvaluatorCount() const { return m_evaluatorCount; }
  ZDistCheck* GetEvaluator(int index) const;
  s32 GetCursor(int index) const { return m_cursors[index]; }
  ZDistCheck& GetMaster() { return m_master; }
  u16 GetAddMessage() const { return m_addMessage; }
  u16 GetRemoveMessage() const { return m_removeMessage; }

  // The process-wide table of actions to remove on the next frame; RemoveLater adds to it.
  static void QueueRemoval(REF action);
  // Handles waiting in that table.
  static int PendingRemovals();

 private:
  // Sends "ActionRemove" to every pending action that still resolves and deletes the table.
  static void RemovePending();
  static void ForgetPending();
  // Whether the scene value "rActionController" names this controller.
  bool IsPublished() const;
  void Publish();

  s32 m_evaluatorCount = 0;
  s32 m_cursors[MaxEvaluators] = {};
  ZDistCheck* m_evaluators[MaxEvaluators] = {};
  ZDistCheck m_master;
  u16 m_addMessage = 0;
  u16 m_removeMessage = 0;
};

class CAction : public ZRoutineBase {
 public:
  // Kinds of action this unit gives a meaning; the others belong to the game and the item code.
  enum : s32 {
    IdOperateInRange = 6,  // operable within range + 1 of the object; sends its message
    IdPlaceItem = 7,       // asks the character to place an item ("PlaceItem2")
    IdAlwaysOperable = 8,
  };
  // State bits.
  enum : u32 {
    StateDisabled = 0x1,
    StateGrayed = 0x2,  // the evaluated character cannot operate it
    StateDisabledByName = 0x4,
  };
  // The saved block after the texts, messages and user key.
  static constexpr u32 SaveBlockSize = 28;
  static constexpr int MaxInRange = 2;
  // What ACTIONCHANGE carries: a change of the action, a change of the grayed bit.
  static constexpr uword ChangeAction = 1;
  static constexpr uword ChangeGraying = 2;

  // Registers the process-wide message names; id 1, range 5.
  CAction();
  ~CAction() override;

  // The action that a handle names; null for 0, a dead handle and anything but an action.
  static CAction* FromRef(REF ref);
  // This action's handle (made on first request).
  REF GetRef() const;

  // Adds a new action to the geom, initialises it, sets it up (range 0) and registers it; null
  // when it cannot be made or did not survive.
  static CAction* AttachToGeom(ZGEOM* geom, const char* displayText, const char* keyText, s32 id, u16 message,
                               u32 objectRef, s32 priority, s32 userKey);

  // Routine operations.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Grayed, not registered; finds (or makes) the controller.
  void OnInit() override;
  // Registration: joins the geom's list, a keeper enters the controller.
  void OnStart() override;
  // Every action: "Action_GetActionList" (a ZMsgRecord<ActionListQuery>), "ActionRemove", its own
  // disable and enable messages. The keeper also: "CharacterEnterRange" and "CharacterLeaveRange"
  // (data: the character's GeomRef), "EnableAction" and "DisableAction" (data: a key text in a
  // ZMsgRecord<const char>, or 0 for every action), "RemoveNamedAction" (a display text likewise).
  // A message before registration registers the action first. Always 0.
  int OnMessage(u16 message, uword data) override;
  // End: leaves the controller and the list, hands the keeping over.
  void OnDeinit() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Registration again after a saved game, without notice.
  void PostLoad(int pass) override;

  // Operations, in slot order.
  // Whether the character can operate this action now.
  virtual bool CanOperate(ZGEOM* character);
  // Display text replaced by a copy (null clears it); key text replaced when one is given.
  virtual void SetTexts(const char* displayText, const char* keyText);
  // The first action of the list whose key text (case-insensitive; any when null), id (any when
  // -1) and user key (any when 0) match; before registration the geom's actions are searched. Null
  // when none.
  virtual CAction* FindAction(const char* keyText, uword ignored, s32 id, s32 userKey);
  // Performs the action for the character (nothing unless it can operate it): id 7 sends the
  // character "PlaceItem2" (data: this action's handle) and then its message to the object
  // reference; id 6 with an object reference and a message sends only that message (data: the
  // character's GeomRef); otherwise a controllable character is handed the action (OnAction).
  virtual void Perform(u32 characterRef);
  // Performs every action of the list with the same display text (all when this one has none).
  virtual void PerformSameText(u32 characterRef);
  virtual void Reserved(uword value) { (void)value; }
  // The display text only; then notifies.
  virtual void SetText(const char* displayText);
  virtual void SetId(s32 id);
  virtual void SetMessage(u16 message) { m_message = message; }
  // The display priority (the routine's own priority is ZEventBase::SetPriority); then notifies.
  virtual void SetActionPriority(s32 priority);
  // Queues the action's removal for the controller's next frame; nothing without a controller.
  virtual void RemoveLater();
  virtual void Setup(const char* displayText, const char* keyText, s32 id, u16 message, u32 objectRef,
                     s32 priority, s32 range, s32 userKey);
  // Grays or ungrays each action of the keeper's list for the character and tells the character
  // whether it is in range.
  virtual void Evaluate(ZGEOM* character);
  virtual void Disable() { m_state |= StateDisabled; }
  // Clears the disabled bit and moves the keeper's entry inward at once.
  virtual void Enable();

  // Keeper only: a character of kind ZIKLNKOBJ comes into range (at most two are told).
  void OnCharacterEnter(ZGEOM* character);
  // Keeper only: the character leaves; the player leaving grays every action. Only a character that
  // was in range is told.
  void OnCharacterLeave(ZGEOM* character);
  // The geom's list: found by asking the geom, else this action's own list (it becomes keeper).
  CActionList* GetActionList();

  s32 GetId() const { return m_id; }
  u16 GetMessage() const { return m_message; }
  u32 GetObjectRef() const { return m_objectRef; }
  void SetObjectRef(u32 ref) { m_objectRef = ref; }
  s32 GetActionPriority() const { return m_actionPriority; }
  s32 GetRange() const { return m_range; }
  void SetRange(s32 range) { m_range = range; }
  u32 GetStateBits() const { return m_state; }
  bool IsDisabled() const { return (m_state & StateDisabled) != 0; }
  bool IsGrayed() const { return (m_state & StateGrayed) != 0; }
  bool IsKeeper() const { return m_keeper; }
  bool IsRegistered() const { return m_init2Done; }
  s32 GetUserKey() const { return m_userKey; }
  s32 GetStateWord() const { return m_stateWord; }
  u16 GetDisableMessage() const { return m_disableMessage; }
  u16 GetEnableMessage() const { return m_enableMessage; }
  // Null when unset.
  const char* GetDisplayText() const { return m_displayText; }
  const char* GetKeyText() const { return m_keyText; }
  // The list this action belongs to; null until found.
  CActionList* GetList() const { return m_list; }
  const CActionList& GetOwnList() const { return m_ownList; }
  int GetInRangeCount() const { return m_inRangeCount; }
  u32 GetInRange(int index) const { return m_inRange[index]; }

  // The 28-byte block of the saved record (id, message, object reference, priority, range, state
  // bits, keeper flag), little-endian with zero padding, and back.
  void WriteSaveBlock(u8 (&block)[SaveBlockSize]) const;
  void ReadSaveBlock(const u8 (&block)[SaveBlockSize]);

 private:
  // Registration of Init2 and PostLoad; notify tells the owner.
  void Register(bool notify);
  // The keeper enters the controller.
  void EnterController(bool create);
  // Tells the owner of a change (after registration only).
  void Notify(uword what);
  // Appends to the list; the 33rd is refused with an "ERROR:" line.
  bool Append(CActionList* list);
  // The steps of the end.
  void LeaveList();
  void HandOver();
  void EndKeeping();
  // The keeper's handling of the messages only it answers.
  void KeeperMessage(u16 message, uword data);
  // Sets or clears the disabled-by-name bit on every action of the list whose key text matches
  // (all when the text is null or empty).
  void SetDisabledByName(const char* keyText, bool disabled);
  // The end of Deinit, also run by the destructor of an action that was never deinitialised.
  void End();
  bool InRangeOfCharacter(ZGEOM* character);
  bool CharacterSaysOperable(ZGEOM* character);
  // The owner's GeomRef.
  u32 OwnerRef() const;
  void TakeOwnerFlags();

  s32 m_id = 1;
  u16 m_message = 0;
  u32 m_objectRef = 0;
  s32 m_actionPriority = 0;
  s32 m_range = 5;
  u32 m_state = 0;
  bool m_keeper = false;
  bool m_ended = false;
  u16 m_disableMessage = 0;
  u16 m_enableMessage = 0;
  bool m_init2Done = false;
  bool m_ownerIsItem = false;
  bool m_ownerHadFlag2 = false;
  s32 m_stateWord = 0;
  s32 m_inRangeCount = 0;
  u32 m_inRange[MaxInRange] = {};
  char* m_keyText = nullptr;
  char* m_displayText = nullptr;
  CActionList m_ownList;
  CActionList* m_list = nullptr;
  s32 m_userKey = 0;
};

// The routine class's registered name.
using ZGEOM_Action = CAction;
