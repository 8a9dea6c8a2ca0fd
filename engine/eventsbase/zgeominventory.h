// The inventory of a geom (a character): the items it carries, in the order they came. It answers
// the owner messages items send when they change hands (ZItem::AttachToOwner), mirrors every change
// to a connected inventory display, gives items by name or every item of the level's item groups
// (the global values "ItemsGroup" and "WeaponsGroup", groups of templates), strips weapons or
// everything, hands all items to another geom and, when its owner dies, offers a "Pickup" action on
// the body for every item that can be held.
//
// Items are kept as GeomRefs and pickup actions as memory handles: one that no longer resolves is
// dropped where it is met (a carried item deleted elsewhere is reported, then forgotten), so the
// lists stay consistent whatever the scene does to their entries. Ammunition of one template merges
// into one carried item.
//
// Message data: item, display and template references are GeomRefs; "MSG_GIVEITEM" carries the
// template's name and "MSG_GETINVENTORYLIST" the caller's REFTAB, each inside a ZMsgRecord scope
// (ZMsgRecord<const char>, ZMsgRecord<REFTAB>).
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"

class ZGROUP;
class ZItem;
class ZItemTemplate;

class ZGEOM_Inventory : public ZRoutineBase {
 public:
  // The armour a vest gives the player.
  static constexpr s32 VestArmour = 50;
  // Counts every carried ammunition gets from the cheats.
  static constexpr s32 GivenThrownCount = 6;
  static constexpr s32 GivenAmmoCount = 200;
  static constexpr s32 AllAmmoCount = 999;
  static constexpr s32 FirstPickupPriority = 100;
  static constexpr s32 PickupPriorityStep = 10;

  // The initial items (a geom reference table), unless the routine is a copy.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Registers the message names.
  void OnInit() override;
  // Gives the initial items once; the loaded weapons among them come chambered.
  void OnStart() override;
  int OnMessage(u16 message, uword data) override;
  // The fifteen message words, the display, the items, then the last message word.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // The pickup actions on the owner come back into the table.
  void PostLoad(int pass) override;

  // Gives the first template of the name (any case) from the item groups, and fills up every
  // carried ammunition (6 for "Molotov" and "FragGrenade", else 200).
  virtual void GiveItemByName(const char* name);
  // Adds the first template of the name below the group (plain groups searched too), with its
  // first ammunition when it is a weapon; true when one was found.
  virtual bool GiveItemFromGroup(ZGROUP* group, const char* name);
  // Adds every template below the group that is not carried yet.
  virtual void AddMissingFromGroup(ZGROUP* group);
  // Every item of the item groups, every ammunition at 999.
  virtual void GiveAllItems();
  // A "Pickup" action on the owner for every carried item that can be held, at priorities 100, 90, ...
  virtual void AddPickupActions();
  // The first carried item whose template is the given one or, with matchNames, has its name (any
  // case); 0 when none.
  virtual u32 FindItemByTemplate(ZItemTemplate* itemTemplate, bool matchNames);
  // The first carried item whose template is of the kind; 0 when none.
  virtual u32 FindItemByTemplateKind(u32 typeId);
  // The carried items (GeomRefs) in place.
  virtual SMALLREFTAB* GetItemTable() { return &m_items; }
  // Hands every item to the geom, whose inventory is made when it has none; answers that inventory.
  virtual ZGEOM_Inventory* TransferAllTo(ZGEOM* geom);

  // Adds an item, or an item made from a template, and answers the GeomRef of the item that holds
  // it (an ammunition item it merged into); 0 when nothing was added.
  u32 AddItem(u32 ref);
  // Takes the item out of the list (it stays where it is) and ends its pickup actions.
  void RemoveItem(u32 ref);
  void AddInitialItems();
  void RemoveWeapons();

  u32 GetDisplay() const { return m_display; }
  SMALLREFTAB* GetPickupActions() { return &m_pickupActions; }

 private:
  // The message words, in the order of the saved record (the last one saved on its own).
  enum Message {
    AddToSelection,
    RemoveFromSelection,
    ConnectCui,
    DisconnectCui,
    SetActiveLeft,
    SetActiveRight,
    GiveAll,
    GiveItem,
    ReservedA,
    ReservedB,
    OwnerDied,
    AddItemMessage,
    RemoveItemMessage,
    RemoveWeaponsMessage,
    GetList,
    RemoveAll,
    MessageCount
  };
  static const char* const MessageNames[MessageCount];

  // The live item of a carried reference; a dead one is reported and leaves the list (then null).
  ZItem* CarriedItem(int index);
  // The item of the reference with its template; one without is reported and leaves the list.
  ZItemTemplate* CarriedTemplate(int index, ZItem** item);
  // A template's item, made for the inventory (hidden); ammunition gets one magazine, other items
  // are attached to the owner. Null when it cannot be made.
  ZItem* MakeItemFor(ZItemTemplate* itemTemplate);
  // The vest of the player becomes armour; true when it did (nothing is added then).
  bool TakeAsArmour(ZGEOM* object, ZItemTemplate* itemTemplate);
  // Whether the template is carried (its exact template).
  bool Carries(ZItemTemplate* itemTemplate) { return FindItemByTemplate(itemTemplate, false) != 0; }
  // Adds the template and, for a weapon, its first ammunition unless that is carried.
  void AddWithAmmunition(ZItemTemplate* itemTemplate);
  // The item groups of the global values in turn while they resolve.
  template <class Visit>
  void ForEachItemGroup(Visit visit);
  // Every carried ammunition: "Molotov" and "FragGrenade" get the thrown count, others the other.
  void SetAmmunitionCounts(s32 thrown, s32 others);
  void RemoveAllItems();
  void SendToDisplay(Message message, uword data);
  // Ends and forgets the pickup actions of the item (0: only those that are gone).
  void EndPickupActions(u32 itemRef);

  u16 m_messages[MessageCount] = {};
  u32 m_display = 0;
  SMALLREFTAB m_initialItems;
  SMALLREFTAB m_items;
  SMALLREFTAB m_pickupActions;
};
