// The item template: a group that describes one kind of item once (how many hands it needs, its
// size, its pictures, its material, its named position boxes) and makes the items of its kind.
// Templates live, inactive, in the level's item groups; items refer to them by GeomRef.
//
// The state table maps item states to state geoms: children of the template that carry an
// item-state routine ("ItemState*"), which registers its geom under the states it serves. One record
// per (state, geom) pair: the key is the state number, the extra word the geom's GeomRef, resolved at
// every use; a record whose geom is gone leaves the table when met.
#pragma once

#include "engine/geomsbase/zgroup.h"

class CCom;
class REFTAB;
class ZEventBase;
class ZItem;

// Hands an item needs to be held; IH_NONE: it cannot be held (and offers no pickup).
enum ZItemHands : s32 {
  IH_NONE = 0,
  IH_ONEHANDED = 1,
  IH_TWOHANDED = 2,
};

enum ZItemSize : s32 {
  ITEMSIZE_SMALL = 0,
  ITEMSIZE_LARGE = 1,
};

// Item states; masks over them use the bit 2^n for state n.
enum ZItemState : s32 {
  IS_NORMAL = 0,
  IS_HIDE = 1,
  IS_SHOW = 2,
  IS_ACTIVATE = 3,
  IS_ACTIVATE2 = 4,
  IS_EXTRA1 = 5,
  IS_EXTRA2 = 6,
  IS_LASTITEM = 7,
};

// The state's name ("IS_SHOW"); "Unknown state" outside 0 to 7.
const char* ItemStateName(s32 state);

class ZItemTemplate : public ZGROUP {
 public:
  static constexpr u32 TypeId = 0x1007D3;
  // The four-character code items are created with ('ITEM').
  static constexpr u32 ItemTag = 0x4954454D;
  // The routines of state geoms are named by this pattern.
  static constexpr const char* StateRoutinePattern = "ItemState*";

  ZItemTemplate(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZItemTemplate() override;

  // Overrides of ZGEOM ----------------------------------------------------------------------------
  // The group record, then the state table.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // After the group's: hands, size, the three pictures, the material when the next entry is a
  // sound reference (the editor stores materials so); then the section ends.
  void ReadProperties(DBLK* block) override;
  // Hands, size, pictures and material of another template.
  void CopyFrom(ZGEOM* other) override;
  // A template must be inactive in the level: an active one says so and deletes itself.
  void PreInit() override;

  // Template operations -----------------------------------------------------------------------------
  // A new item of this kind below the parent, named like the template ("<NONAME>" when it has no
  // name), bound to it and initialised; null when the item class cannot be made or the item went
  // during its initialisation. The tag names what the item is made for; the scene keeps no tags.
  virtual ZItem* CreateItem(ZGROUP* parent, u32 tag);
  // The class of the items this template makes.
  virtual const char* GetItemClassName() { return "ZItem"; }
  virtual ZGEOM* GetInventoryPicture() { return GeomOf(m_inventoryPicture); }
  virtual ZGEOM* GetPointerPicture() { return GeomOf(m_pointerPicture); }
  virtual ZGEOM* GetPointerContextPicture() { return GeomOf(m_pointerContextPicture); }
  virtual void SetInventoryPicture(u32 ref) { m_inventoryPicture = ref; }
  // Registers the geom under every state of the mask (bits 0 to 6).
  virtual void AddStateGeom(ZGEOM* geom, u32 mask);
  // Reads "lState" from the values and sends them as "MSG_ITEMGETANIMNAME" to the item-state routine
  // of each state geom of that state.
  virtual void RequestAnimName(CCom* values);
  // Whether a state request may go on; always in the base.
  virtual bool AcceptStateRequest(CCom* values) { return (void)values, true; }
  // "MSG_ITEMSETSTATE" with the item's GeomRef to the item-state routine of the state geom.
  virtual void SendSetState(ZItem* item, ZGEOM* stateGeom);
  // A new table (which the caller deletes) of every state of the state table, each once, in order.
  virtual REFTAB* GetAvailableStates();
  virtual REFTAB* GetStateTable() { return m_stateTable; }
  // Whether a state geom serves the state; with a name, one of that name (any case; an unnamed geom
  // is "<NONAME>").
  virtual bool HasState(s32 state, const char* name);
  // Adds the GeomRefs of the state's geoms whose names match the pattern (all without one).
  virtual void CollectStateGeoms(REFTAB* out, s32 state, const char* pattern);
  // Adds every state geom whose routine says it is the main state geom.
  virtual void CollectActiveStateGeoms(REFTAB* out);
  virtual ZItemHands GetHands() { return m_hands; }
  virtual void SetHands(ZItemHands hands) { m_hands = hands; }
  virtual ZItemSize GetSize() { return m_size; }
  // Child "PosBox_Hand", else the template itself.
  virtual ZGEOM* GetHandBox();
  // Child "PosBox_Center", else the template itself.
  virtual ZGEOM* GetCenterBox();
  // Child "PosBox_Camera"; null without one.
  virtual ZGEOM* GetCameraBox();
  virtual u32 GetMaterial() { return m_material; }

  // For tests and tools that build templates in code.
  void SetSize(ZItemSize size) { m_size = size; }
  // The item-state routine of a state geom; null when it has none.
  static ZEventBase* StateRoutineOf(ZGEOM* stateGeom);

 protected:
  u32 SetStateMessage() const { return m_setStateMessage; }

 private:
  // Calls the visit with the state and live geom of every record, in order; records of geoms that
  // are gone leave the table first.
  template <class Visit>
  void ForEachStateGeom(Visit visit);
  static void SendToRoutine(ZGEOM* stateGeom, u32 message, uword data);

  ZItemHands m_hands = IH_NONE;
  ZItemSize m_size = ITEMSIZE_SMALL;
  u32 m_inventoryPicture = 0;
  u32 m_pointerPicture = 0;
  u32 m_pointerContextPicture = 0;
  REFTAB* m_stateTable;
  u32 m_setStateMessage;
  u32 m_animNameMessage;
  u32 m_material = 0;
};
