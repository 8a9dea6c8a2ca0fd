// A scene object that lets the map windows work while one of their cameras is drawn: it lies in the
// group a map camera draws, and when a view building its draw list reaches it, it calls each
// registered window's OnMapViewDraw with its map type (1: the text camera's, 2: the zone camera's).
//
// It keeps four window slots holding the windows' memory handles, never their addresses: a handle
// whose window is gone resolves to nothing. A window registers once; a fifth window is ignored.
#pragma once

#include "engine/geomsbase/zstdobj.h"
#include "engine/system/zsysmem.h"

class ZMapHelper : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x200481;
  static constexpr int Slots = 4;

  using ZSTDOBJ::ZSTDOBJ;

  bool HasCustomDraw() override { return true; }
  // Tells every registered window; always true.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;

  // Takes the window's handle into the first free slot (nothing when it holds it already or no slot
  // is free) and sets the map type.
  void Register(REF window, s32 mapType);
  s32 GetMapType() const { return m_mapType; }
  // The handle of a slot 0-3 (0 for a free one).
  REF GetSlot(int slot) const { return slot >= 0 && slot < Slots ? m_windows[slot] : 0; }

 private:
  REF m_windows[Slots] = {};
  s32 m_mapType = 0;
};
