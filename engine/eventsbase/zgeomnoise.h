// The noise routine: jitters its geom about the placement it had when its properties were read.
// Each frame six random numbers in [0, 1] are drawn in order and scaled by the six amplitudes: the
// first three offset the position, the others scale the matrix rows by (1 + 0.01 x product), the
// fourth the last stored row, the fifth the middle one, the sixth the first.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"

class ZGEOM_Noise : public ZRoutineBase {
 public:
  // Position amplitudes x, y, z and row-scale amplitudes 1, 2, 3; the owner's world placement
  // becomes the base.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnFrameUpdate() override;

 private:
  float m_amplitudes[6] = {};
  ZVec3 m_basePosition = {};
  ZMat3 m_baseMatrix = {};
};
