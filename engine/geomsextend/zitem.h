// The item: one concrete object of a kind that characters pick up, hold and carry (a weapon, a key,
// a grenade). It refers to its template and to its owner (the geom whose inventory or hand holds it)
// by GeomRef, resolved anew at every use; a reference that no longer resolves reads as none.
//
// Its look in each state comes from copies of the template's state geoms, made by their item-state
// routines: the state copies go when the state changes (unless the new state has a geom of the same
// name), the reusable copies may be taken over by a later state, and timed copies and delayed
// activations wait in two schedules sorted by time (seconds of the frame clock). Every table holds
// references (GeomRefs of copies, memory handles of routines); one that no longer resolves is
// dropped when met, never used.
//
// While a character carries it on a bone (the hands mark its tree with ZBaseGeom::TreeHidden), the
// drawing code places and draws it through PlaceAttached and DrawAttached; an item on the spine is
// smoothed so that it does not jump with the bone.
#pragma once

#include "engine/geomsbase/zgroup.h"

class CAction;
class CCom;
class REFTAB;
class SORTLINKREFTAB;
class ZEventBase;
class ZItemTemplate;

class ZItem : public ZGROUP {
 public:
  static constexpr u32 TypeId = 0x1007D1;
  // The bone of an item carried on the back.
  static constexpr int SpineBone = 11;
  // Pickup actions carry this id; 16 is the id of an action a template's data prepared for it.
  static constexpr s32 PickupActionId = 0;
  static constexpr s32 PreparedPickupActionId = 16;
  // Added to the caller's draw flags for the nodes of a carried item.
  static constexpr u32 CarriedDrawFlag = 0x80000000;

  ZItem(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // The state copies go with the item.
  ~ZItem() override;

  // Overrides of ZGEOM ----------------------------------------------------------------------------
  // The group record, then state, template, owner and main geom, the two copy tables and the two
  // schedules.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // After the group's: one section with the template reference.
  void ReadProperties(DBLK* block) override;
  // Template and owner of another item.
  void CopyFrom(ZGEOM* other) override;
  // An item without a template ("ERROR: Item has no item group - removing item %s") or with a
  // template of another kind ("ERROR: Item/ItemTemplate mismatch - removing item %s") is removed.
  // Otherwise its pickup action, its state, its parenting and its main geom are brought up to date
  // and pending activations delivered.
  void PostInit() override;
  // The schedules' due entries; the item leaves the per-frame updates once both are empty.
  void FrameUpdate() override;
  void* OnMessage(u32 message, uword data) override;
  bool PlaceAttached(int bone, const ZMat3& mat, const ZVec3& pos) override;
  bool DrawAttached(int bone, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos,
                    u32 flags) override;

  // Item operations ---------------------------------------------------------------------------------
  // World transform of the main geom.
  virtual void GetMainGeomTransform(ZMat3* mat, ZVec3* pos);
  // World transform at which the item is held: on its owner's bone while carried (the outputs left
  // as they are when no owner places it), else its main geom's.
  virtual void GetHoldTransform(ZMat3* mat, ZVec3* pos);
  // The world transform of a geom of the item's tree (the item itself included) as the item is
  // held: its place relative to the main geom carried to the hold transform.
  void GetHoldTransformOf(ZGEOM* part, ZMat3* mat, ZVec3* pos);
  // The item carried on a bone (its node has the carried mark) at or above the geom; null when none.
  static ZItem* CarryingItemOf(ZGEOM* geom);
  virtual s32 GetState() { return m_state; }
  // Asks for the state; true when accepted. The values (may be null) go with the request.
  virtual bool SetState(s32 state, CCom* values);
  // Sets the item's transform so that its main geom lands on the world transform.
  virtual void PlaceAt(const ZMat3& mat, const ZVec3& pos);
  // Answers the previous main geom reference.
  virtual u32 SetMainGeom(u32 ref);
  virtual ZGEOM* GetMainGeom() { return GeomOf(m_mainGeom); }
  // The main geom's transform in the item's frame; identity and zero without one.
  virtual void GetMainGeomLocalTransform(ZMat3* mat, ZVec3* pos);
  // Binds the template of the reference; one that names no template counts as 0 and is reported
  // ("No ItemTemplate for %s"). The state copies go and the state is set to IS_NORMAL again.
  // Answers the previous reference.
  virtual u32 SetTemplate(u32 ref);
  // The template; "ERROR: Item %s does not have a Item template" and null when it has none.
  virtual ZItemTemplate* GetTemplate();
  // Whether the template is of the one class this item class takes.
  virtual bool IsTemplateKind(ZItemTemplate* itemTemplate);
  // Makes the reference the owner (0: none) and moves the item under the parent group (its current
  // parent when null). With notify, a different old owner hears "MSG_REMOVEITEMFROMINVENTORY" and
  // the new one "MSG_ADDITEMTOINVENTORY", each with the item's reference. An item still carried in a
  // hand of another owner is a misuse: the fatal-error hook runs, and when it returns the owner stays.
  // Answers the previous owner reference.
  virtual u32 AttachToOwner(u32 ownerRef, ZGROUP* parent, bool notify);
  // The owner geom; null for an item in the world.
  virtual ZGEOM* GetOwner();
  // The item's action of the id (through its first "Action" routine); null when none.
  virtual CAction* GetAction(s32 id);
  // Sets up the pickup action: its label and priority from the template, left disabled.
  virtual void UpdatePickupAction();
  // Switches the pickup action on or off; nothing when the template's items cannot be held.
  virtual void EnablePickupAction(bool on);
  // Plays the sound at the hold transform: on the owner's parent while owned, else on the item.
  virtual u32 PlaySound(u32 sound);
  // Deletes every child; with a class, makes one child "NewObject" of it and answers the first
  // child.
  virtual ZGEOM* ResetChildren(const char* className);
  // Takes the reusable copy of the name (any case) out of every table and answers it; null when none.
  virtual ZGEOM* TakeReusableCopy(const char* name);
  // Runs the routine's state-geom activation (or removes the copy) once the frame clock reaches the
  // time (seconds), and keeps the item in the per-frame updates until then.
  virtual void ScheduleActivation(ZEventBase* routine, float time);
  virtual void ScheduleRemoval(ZGEOM* copy, float time);
  virtual void RunActivations();
  virtual void RunRemovals();

  // Whether the pickup action is offered (it exists and is enabled).
  bool IsPickupEnabled();
  u32 GetTemplateRef() const { return m_templateRef; }
  u32 GetOwnerRef() const { return m_ownerRef; }
  // The state copies and reusable copies (GeomRefs) for the state routines that make them.
  REFTAB* GetStateCopies() { return m_stateCopies; }
  REFTAB* GetReusableCopies() { return m_reusableCopies; }
  SORTLINKREFTAB* GetActivations() { return m_activations; }
  SORTLINKREFTAB* GetRemovals() { return m_removals; }
  const ZVec3& GetCarriedPosition() const { return m_carriedPos; }

  // The template of the reference, null without one (no report).
  static ZItemTemplate* TemplateOf(u32 ref);
  // The label of a pickup action: the locale's pickup text with the template's short name in place
  // of its first "%s" (locale text is never used as a format).
  static void PickupLabel(ZItemTemplate* itemTemplate, char* label, size_t capacity);
  // The frame clock in seconds.
  static float FrameSeconds();

 protected:
  // Records the state without the item's state request (classes that run states of their own).
  void StoreState(s32 state) { m_state = state; }
  // The template class this item class takes (exactly).
  virtual u32 TemplateTypeId();
  // The pickup action's priority for the template.
  virtual s32 PickupPriority(ZItemTemplate* itemTemplate);

 private:
  bool OffersPickup();
  void NotifyOwners(u32 oldOwner, u32 newOwner);
  void MoveUnder(ZGROUP* parent);
  void HandleSetState(CCom* values);
  void DropCopiesOutside(s32 state);
  // Takes the copy out of every table it is in.
  void ForgetCopy(u32 ref);
  void DeleteStateCopies();
  void RegisterUpdates();
  // The pickup action's id-0 action (through the routine named "Action"); null when none.
  CAction* PickupAction() { return GetAction(PickupActionId); }
  // The item's world transform for a main-geom transform landing on (mat, pos).
  void PlacementFor(const ZMat3& mat, const ZVec3& pos, ZMat3* itemMat, ZVec3* itemPos);
  // Sets the item's world transform.
  void SetWorldTransform(const ZMat3& mat, const ZVec3& pos);
  // The spine smoothing of a placement; the carried position follows.
  ZVec3 SmoothSpinePosition(const ZVec3& pos);
  ZVec3 SmoothSpineDrawOffset(const ZVec3& pos, ZGEOM* carrier);

  s32 m_state = 0;
  u32 m_templateRef = 0;
  u32 m_ownerRef = 0;
  u32 m_mainGeom = 0;
  REFTAB* m_stateCopies;
  REFTAB* m_reusableCopies;
  SORTLINKREFTAB* m_removals;
  SORTLINKREFTAB* m_activations;
  u32 m_setStateMessage;
  u32 m_availableStatesMessage;
  u32 m_setItemMessage;
  ZVec3 m_carriedPos = {};
  // Whether the spine draw smoothing has a carried position yet (not saved: it starts anew).
  bool m_carriedDrawn = false;
};
