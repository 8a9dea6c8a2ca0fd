// Opens and closes parts of the level's walkable space on messages: a door, gate or blocker carries
// it with a list of boxes, and its open, close or toggle message passes the new state for every box
// to the level's pathfinder, which opens or closes the pathway links inside (ZPathfinder3::
// SetBoxState). The state is kept with saved games and applied again after loading, because the
// pathfinder's link states come fresh from the level's data.
//
// A box is applied with its bound half-size about its world position, without its rotation.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"

class ZPathfinder3;

class ZGEOM_PathfinderControl : public ZRoutineBase {
 public:
  ZGEOM_PathfinderControl() = default;

  // The toggle, open and close messages, the boxes (GEOMREFTAB), then the initial state (LONG,
  // non-zero open).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Finds the level's pathfinder and applies the state.
  void OnStart() override;
  // Toggle, open and close, tested in that order; always 1.
  int OnMessage(u16 message, uword data) override;
  // The state byte.
  bool SaveState(ZSaveGame* writer) override;
  // The kept properties again, the pathfinder again, then the state byte.
  bool LoadState(ZLoadGame* reader) override;
  // Applies the loaded state (pass 0).
  void PostLoad(int pass) override;
  void CopyFrom(ZEventBase* other) override;

  bool IsOpen() const { return m_open; }
  REFTAB& GetBoxes() { return m_boxes; }

 private:
  void ReadFields(DBREAD* reader);
  void FindPathfinder();
  // The pathfinder, resolved at each use (null when the level has none or it is gone).
  ZPathfinder3* Pathfinder() const;
  // SetBoxState for every box in list order; without a pathfinder it warns once and applies nothing.
  void Apply();

  REFTAB m_boxes{16, 0};
  u16 m_msgToggle = 0;
  u16 m_msgOpen = 0;
  u16 m_msgClose = 0;
  bool m_open = false;
  u32 m_pathfinder = 0;  // GeomRef
  bool m_warned = false;
};
