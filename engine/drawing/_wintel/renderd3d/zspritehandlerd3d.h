// The device object of a sprite primitive (type 2): particles, billboards and weather. Sprites own
// nothing on the device; every instance gets a ZSpriteDrawerD3D, which rebuilds its quads each
// frame from the instance's sprite data.
#pragma once

#include "engine/drawing/_wintel/zdrawbasex86.h"

class ZDrawD3D;

class ZSpriteHandlerD3D : public ZPrimDeviceX86 {
 public:
  ZSpriteHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase) : m_entry(entry), m_drawBase(drawBase) {}

  // A sprite drawer for the instance.
  ZPrimInstDrawEntryX86* CreateDrawEntry(ZPrimInstEntry* instance, ZDrawBaseX86* drawBase) override;

  ZPrimEntry* GetEntry() const { return m_entry; }
  ZDrawD3D* GetDrawBase() const { return m_drawBase; }

 private:
  ZPrimEntry* m_entry;
  ZDrawD3D* m_drawBase;
};
