// The inventory binding: a routine placed in level data that binds an item template to a kind code
// of the game's inventory and gives the kind's ammunition values. It has no behaviour beyond its
// properties; the inventory info lists point at its record.
//
// The record keeps the template as a GeomRef, resolved at each use: a template that is gone reads
// as none, so the kind counts as missing.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZItemTemplate;

// What an inventory info list knows of one kind.
struct CInventoryBinding {
  u32 templateRef = 0;  // the item template (GeomRef)
  s32 amount = 0;       // the pickup amount, also the kind's count value
  s32 pickup = 0;       // the same pickup amount, for ammunition top-ups
  s32 maximum = 0;      // the most rounds or items of the kind the hero may hold
  s32 kind = 0;
  s32 groupValue = 0;

  // The template; null when the reference no longer names a template.
  ZItemTemplate* GetTemplate() const;
};

class ZGEOM_InventoryBinding : public ZRoutineBase {
 public:
  // In this order: pickup amount, item template (a geom reference), kind, group value, maximum.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;

  CInventoryBinding* GetBinding() { return &m_binding; }

 private:
  CInventoryBinding m_binding;
};
