// The count-down of a demolished spline mover's wreck, run on the wreck. Demolition switches the
// mover off, and a switched-off geom takes no frames; the wreck stands in the scene until the time
// is up, so it carries the frames that count the mover's wreck timer down. While the mover is on
// (a mover that handed over to a debris group) the mover counts in its own frame and this does
// nothing.
//
// The mover is kept as a GeomRef: a mover that went leaves its wreck standing.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_WreckTimer : public ZRoutineBase {
 public:
  void OnFrameUpdate() override;
  // The mover's GeomRef (32-bit).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  void SetMover(u32 ref) { m_mover = ref; }
  u32 GetMover() const { return m_mover; }

 private:
  u32 m_mover = 0;
};
