// The item template: a group that describes one kind of item once (how many hands it needs) and
// makes the items of its kind. Templates live, inactive, in the level's item groups; items refer to
// them by GeomRef. Kept to the least the script interfaces ask of it until the items are built.
#pragma once

#include "engine/geomsbase/zgroup.h"

class ZItem;

// Hands an item needs to be held; IH_NONE: it cannot be held (and offers no pickup).
enum ZItemHands : s32 {
  IH_NONE = 0,
  IH_ONEHANDED = 1,
  IH_TWOHANDED = 2,
};

class ZItemTemplate : public ZGROUP {
 public:
  static constexpr u32 TypeId = 0x1007D3;
  // The four-character code items are created with ('ITEM').
  static constexpr u32 ItemTag = 0x4954454D;

  ZItemTemplate(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}

  // A new item of this kind below the parent, named like the template ("<NONAME>" when it has no
  // name), bound to it and initialised; null when the item class cannot be made or the item went
  // during its initialisation. The tag names what the item is made for; the scene keeps no tags.
  virtual ZItem* CreateItem(ZGROUP* parent, u32 tag);
  // The class of the items this template makes.
  virtual const char* GetItemClassName() { return "ZItem"; }
  virtual ZItemHands GetHands() { return m_hands; }
  virtual void SetHands(ZItemHands hands) { m_hands = hands; }

 private:
  ZItemHands m_hands = IH_NONE;
};
