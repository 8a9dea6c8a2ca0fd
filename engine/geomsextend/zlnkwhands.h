// The linked object with hands: the character class that can hold items, the base of every
// character (actors and players). Kept to the least the script interfaces ask of it until the
// characters are built: two hands, each naming the item it holds by GeomRef (the first hand is the
// right hand, the second the left), and the pick-up request a character sends itself.
//
// Hand items are resolved anew at every use; an item that was deleted reads as an empty hand. No
// hand actions exist yet, so every hand is idle and an item set into a hand is there at once.
#pragma once

#include "engine/geomsextend/zctrliklnkobj.h"

class ZItem;

class ZLNKWHANDS : public ZCTRLIKLNKOBJ {
 public:
  static constexpr u32 TypeId = 0x200073;

  ZLNKWHANDS(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCTRLIKLNKOBJ(info, name, node) {}

  // The item in the right (first) or left (second) hand; null when the hand is empty or its item is
  // gone.
  virtual ZItem* GetFirstHandItem();
  virtual ZItem* GetSecondHandItem();
  // Stores an item reference in the right hand directly; 0 empties it.
  virtual void SetFirstHandRef(u32 ref) { m_firstHandRef = ref; }
  // Puts the item (null: none) into the right hand. With the immediate flag, or while the hand is
  // idle, the hand takes it at once; every hand is idle until hand actions exist.
  virtual void SetHandItem(ZItem* item, bool immediate);
  // The same for the left hand.
  virtual void SetOtherHandItem(ZItem* item, bool immediate);
  // Sends itself "MSG_PICKUPITEM" with a value record whose "rItem" is the item's reference (0
  // for none).
  virtual void PickUpItem(ZGEOM* item);

  u32 GetFirstHandRef() const { return m_firstHandRef; }
  u32 GetSecondHandRef() const { return m_secondHandRef; }

 private:
  static ZItem* ItemOf(u32 ref);

  u32 m_firstHandRef = 0;
  u32 m_secondHandRef = 0;
};
