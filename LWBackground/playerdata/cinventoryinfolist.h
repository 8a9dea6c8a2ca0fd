// The inventory info list: the inventory bindings of a level (at most 20), gathered from the list
// geom the scene value "ZListInventoryBinding" names. It points at the binding routines' records
// and owns nothing: a list lives no longer than the scene whose routines it points into.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct CInventoryBinding;
class ZItem;
class ZItemTemplate;

class CInventoryInfoList {
 public:
  static constexpr int Capacity = 20;
  // The scene value naming the list geom of the level's bindings.
  static constexpr const char* SceneValueName = "ZListInventoryBinding";

  void Clear() { m_count = 0; }
  s32 Count() const { return m_count; }
  // The record at the index; null outside the list.
  CInventoryBinding* GetAt(s32 index) const;
  // The index of the record, added when it is not listed yet; 0 when the list is full (nothing is
  // added) and for null.
  s32 Add(CInventoryBinding* record);
  // The last record moves into the removed one's place.
  void Remove(CInventoryBinding* record);
  // The first record of the kind, or of the template; null when none.
  CInventoryBinding* FindByKind(s32 kind) const;
  CInventoryBinding* FindByTemplate(const ZItemTemplate* itemTemplate) const;
  // The amount of the kind's record; 0 without one.
  s32 GetCountByKind(s32 kind) const;
  // The kind of the record whose template is the item's; 0 for null or no record.
  s32 KindOfItem(ZItem* item) const;
  // The record after the given one (null after the last); the first when the given one is null or
  // not listed; null for an empty list.
  CInventoryBinding* NextAfter(const CInventoryBinding* record) const;
  // Appends the binding record of every member of the list geom (a ZLIST's members, else the
  // geom's children) that carries an "InventoryBinding" routine, until 20 are held.
  void Build(u32 listGeomRef);
  // Build from the list geom the running scene's value of that name names ("ZListInventoryBinding"
  // unless given); empty without one.
  void BuildFromScene(const char* valueName = SceneValueName);
  // Appends to the target every record of this list with the group value (20 at most, each once).
  void AddKindFromTemplate(CInventoryInfoList* target, s32 groupValue) const;

 private:
  s32 IndexOf(const CInventoryBinding* record) const;
  void AddBindingOf(u32 geomRef);

  s32 m_count = 0;
  CInventoryBinding* m_records[Capacity] = {};
};
