// The spin routine: turns its geom about a fixed axis by a rotation given per 1/60 s, scaled by the
// frame's time step. "MSG_StartAnimation" starts it, "MSG_StopAnimation" lets it turn 2 s more and
// then stops its frame updates; with a start flag of 0 it waits for the start message.
//
// Each frame the turned rows are pulled back onto the cone they started on about the axis (their
// component along the axis and the length across it are kept from when the properties were read),
// so that rounding does not make the geom drift off its axis. A rotation of (0, 0, 0) has no axis:
// the unit axis stays zero and the matrix is left as the turn made it.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"

class ZGEOM_Spin : public ZRoutineBase {
 public:
  // Degrees to radians as the rotation is read.
  static constexpr float DegreesToRadians = 0.017453292f;
  // How long the geom turns on after the stop message, and how long it counts as starting.
  static constexpr ZTime StopTicks = 2048;
  static constexpr ZTime StartTicks = 1024;

  // Rotation x, y, z (degrees per 1/60 s), then an optional start flag (0: wait for the start
  // message); registers the messages and keeps the axis and the rows' place about it.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Start: notes the switch time unless already starting or running, and runs the frame updates.
  // Stop: turns on for 2 s. Always 0.
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Rebuilds each row from its kept component along the axis and its length across it, then makes
  // the matrix orthonormal from its first row with the second as up.
  virtual void KeepAxis(ZMat3* matrix);

  const ZVec3& GetRotation() const { return m_rotation; }
  const ZVec3& GetAxis() const { return m_axis; }
  bool IsStopping() const { return m_stopping; }
  bool IsRunning() const { return m_running; }

 private:
  // Keeps the unit axis and each row's component along it and length across it.
  void KeepRowsAboutAxis(const ZMat3& matrix);

  u16 m_msgStart = 0;
  u16 m_msgStop = 0;
  ZVec3 m_rotation = {};  // radians per 1/60 s
  bool m_stopping = false;
  bool m_starting = false;
  bool m_running = false;
  ZTime m_switchTime = 0;
  ZVec3 m_along = {};   // each row's component along the axis
  ZVec3 m_across = {};  // each row's length across the axis
  ZVec3 m_axis = {};    // the unit axis, zero without a rotation
};
