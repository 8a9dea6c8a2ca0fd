// The teleport list, a debugging aid: a key press moves one geom to the next entry of the list the
// routine sits on (with Shift held, to the previous one), wrapping around at either end. The keys are
// debug keys: while the system's debug keys are off they answer false and nothing moves.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM;

class ZLIST_TeleportList : public ZRoutineBase {
 public:
  // Held down, the key steps backwards (a Windows virtual-key code, as the key queries take it).
  static constexpr int BackwardKey = 0x10;  // Shift

  // The key (a virtual-key code) and the moved geom; the index starts at the first entry.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The key, the moved geom and the index.
  void CopyFrom(ZEventBase* other) override;
  // Steps on each press of the key.
  void OnFrameUpdate() override;
  // The key code, the moved geom and the current index.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Moves the index one entry on (or back), wrapping around, and places the moved geom at the entry
  // found there; nothing on an empty list, nothing is placed when the entry or the geom is gone.
  void Step(bool backwards);

  u32 GetIndex() const { return m_index; }
  s32 GetKey() const { return m_key; }
  u32 GetMovedGeom() const { return m_moved; }

 private:
  u32 m_index = 0;
  s32 m_key = 0;
  u32 m_moved = 0;
};
