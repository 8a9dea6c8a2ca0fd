// An area that shows a hint when the watched object (a hero) walks into it: every 0.1 s it tests
// the object's position against its geom (margin -10: up to 10 beyond it) and, the first time it is inside,
// the hero's HUD shows the hint once per profile; then the routine stops until a load resets it. The watched
// object is kept as a GeomRef and resolved at every update.
//
// Saved state: hint number, watched reference (int32 each).
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_ZLWHintBox : public ZRoutineBase {
 public:
  static constexpr float Interval = 0.1f;
  static constexpr float Margin = -10.0f;

  // Hint number, watched reference.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override { SetInterval(Interval); }
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  s32 GetHintNumber() const { return m_hint; }
  u32 GetWatchedRef() const { return m_watched; }

 private:
  s32 m_hint = 0;
  u32 m_watched = 0;
};
