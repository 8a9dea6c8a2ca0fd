// The item: one concrete object of a kind that characters pick up, hold and carry (a weapon, a key,
// a grenade). It refers to its template and to its owner (the geom whose inventory or hand holds it)
// by GeomRef, resolved anew at every use; a reference that no longer resolves reads as none. Kept
// to the least the script interfaces ask of it until the items are built: template, owner, the
// owner's inventory notices and the switch of its pickup action.
#pragma once

#include "engine/geomsbase/zgroup.h"

class ZItemTemplate;

class ZItem : public ZGROUP {
 public:
  static constexpr u32 TypeId = 0x1007D1;

  ZItem(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}

  // An item without a template is removed: "ERROR: Item has no item group - removing item %s".
  // Otherwise its parenting and pickup action are brought up to date with its owner.
  void PostInit() override;

  // The template; "ERROR: Item %s does not have a Item template" and null when it has none.
  virtual ZItemTemplate* GetTemplate();
  // Binds the template of the reference; one that names no template counts as 0 and is reported
  // ("No ItemTemplate for %s"). Answers the previous reference.
  virtual u32 SetTemplate(u32 ref);
  // The owner geom; null for an item in the world.
  virtual ZGEOM* GetOwner();
  // Makes the reference the owner (0: none) and moves the item under the parent group (its current
  // parent when null). With notify, a different old owner hears "MSG_REMOVEITEMFROMINVENTORY" and
  // the new one "MSG_ADDITEMTOINVENTORY", each with the item's reference. An item still carried in
  // a hand of another owner is a misuse: the fatal-error hook. Answers the previous owner reference.
  virtual u32 AttachToOwner(u32 ownerRef, ZGROUP* parent, bool notify);
  // Switches the pickup action off (true) or on; nothing when the template offers none.
  virtual void SetPickupDisabled(bool disabled);

  u32 GetTemplateRef() const { return m_templateRef; }
  u32 GetOwnerRef() const { return m_ownerRef; }
  // Whether the pickup action is offered: only in the world, by a template whose items can be held.
  bool IsPickupEnabled() const { return m_pickupEnabled; }

 private:
  // The template of the reference, null without one (no report).
  static ZItemTemplate* TemplateOf(u32 ref);
  // Whether the template offers a pickup action: its items can be held.
  bool OffersPickup();
  void NotifyOwners(u32 oldOwner, u32 newOwner);
  void MoveUnder(ZGROUP* parent);

  u32 m_templateRef = 0;
  u32 m_ownerRef = 0;
  bool m_pickupEnabled = false;
};
