// The geom spawner: copies a template geom to its owner's place at a fixed interval, optionally
// with a random spread of rotation and position, into the owner's parent, the owner's room or the
// scene's root group. A frame makes one copy for every interval begun since the last copy. The run
// starts at once or with a start message, ends after its duration (0: never), and with view
// switching spawns only while the owner is drawn (the view messages 1025 and 1024, which are never
// taken as the start message). A spawner with neither start message nor view switching runs from
// its first frame. An interval of 0 or less could never catch up with the clock: it is refused and
// the routine removes itself. The properties are saved with the state, so a restored game spawns
// the same copies.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZGROUP;
struct ZMat3;

class ZGEOM_GeomSpawn : public ZRoutineBase {
 public:
  // Type id of the groups that allocate many copies: copies go to such a group's parent instead.
  static constexpr u32 AllocManyTypeId = 0x1000ca;
  static constexpr float DegreesToRadians = 0.017453292f;

  // Template, parent mode, start message, interval, duration, an unused integer, view switching,
  // rotation spread (degrees) and position spread.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Makes the copies that fell due, then checks the end of the run.
  void OnFrameUpdate() override;
  // The view messages, then the start message. Always 0.
  int OnMessage(u16 message, uword data) override;
  // When the duration has run out, ends the run (removal without a start message, waiting for it
  // with one) and answers true.
  virtual bool CheckEnd();
  // The properties in the order read, then last spawn time, start time and the state bytes.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  bool IsStarted() const { return m_started; }

 private:
  // The owner's placement with the spreads applied, in the frame of the parent it returns (null
  // when there is none).
  ZGROUP* PlaceCopy(ZGEOM* owner, ZMat3* mat, ZVec3* pos);
  void Spawn(ZGEOM* owner, ZGEOM* source);

  s32 m_template = 0;  // GeomRef
  s32 m_parentMode = 0;
  u16 m_startMessage = 0;
  float m_interval = 0.0f;
  float m_duration = 0.0f;
  ZVec3 m_rotationSpread = {};  // radians
  ZVec3 m_positionSpread = {};
  ZTime m_lastSpawn = 0;
  ZTime m_startTime = 0;
  bool m_viewSwitching = false;
  bool m_started = false;
  bool m_visible = false;
  bool m_hasRotationSpread = false;
  bool m_hasPositionSpread = false;
};
