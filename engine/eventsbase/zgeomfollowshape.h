// The follow-shape routine: moves its geom along a shape's curve over a travel time, after a delay,
// forwards (mode 0), forwards and back (mode 1) or backwards (mode 2), for a number of passes (0 for
// ever), and at the end stops, possibly deleting the shape and the geom. The properties are saved
// with the run state, so a restored game follows the same shape. A travel time of 0 or less has no
// rate and is refused: the routine removes itself.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZSHAPE;

class ZGEOM_FollowShape : public ZRoutineBase {
 public:
  // The seven properties; the run starts now from the first pass.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Places the owner on the curve; ends the run after the last pass.
  void OnFrameUpdate() override;
  // The properties, then passes left, repeating, forward half and start time.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  s32 GetPassesLeft() const { return m_passesLeft; }
  bool IsRepeating() const { return m_repeating; }

 private:
  // The curve parameter at the elapsed time; false when the pass ended (t out of [0, 1]).
  bool ParameterAt(ZTime now, ZTime elapsed, float* t);
  // Repeats the pass from now, or ends the run (false: the routine may be gone).
  bool EndPass(ZTime now);
  void PlaceOnCurve(ZSHAPE* shape, float t);
  void CountWrappedPass();

  float m_travelTime = 0.0f;
  ZTime m_startTime = 0;
  float m_delay = 0.0f;
  s32 m_shape = 0;  // GeomRef
  bool m_deleteGeom = false;
  bool m_deleteShape = false;
  s32 m_passesLeft = 0;
  s32 m_passes = 0;
  s32 m_mode = 0;
  bool m_repeating = false;
  s32 m_forwardHalf = 1;
};
