// A train on a straight track between two marker geoms: the locomotive and its wagons, bumper to
// bumper behind it, wait at the start marker, run to the end marker at a constant speed and, once
// the last wagon has passed the end marker, wait there and start again from the start marker, for
// ever. While it runs the paths geom hears "MSG_PATHS_OFF" (the paths across the track are closed);
// when it has passed, or stops, "MSG_PATHS_ON". A rider geom can travel with the locomotive at a
// fixed offset. "TRAIN_STOP", or the stop mission variable set when the level starts, stops the
// train for good where it stands and sends every wagon and the locomotive "Msg_LWVehicle_Stop".
//
// Every geom is kept as a GeomRef and resolved at use: wagons that no longer resolve are skipped. A
// train whose locomotive or markers are missing stands still. A train without wagons never ends its
// run. The stop variable's name has room for MaxStopVarLength characters; a longer one is refused
// with a warning.
//
// Saved state: locomotive GeomRef, wagon table, start and end GeomRefs, speed (units a second), wait
// time, the locomotive's, start's and end's GeomRefs again, start and end positions, direction,
// length, running (byte), elapsed time, orientation, paths GeomRef, rider GeomRef, paths GeomRef
// again, rider GeomRef again, rider offset, stopped (byte).
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZLWSimpleTrain2 : public ZRoutineBase {
 public:
  static constexpr int MaxStopVarLength = 31;

  // Registers "TRAIN_STOP".
  ZLWSimpleTrain2();

  // Locomotive, wagons, start, end, speed (km/h), wait time (s), rider, paths, stop variable.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The markers' positions, the track's direction and orientation; the train at the start.
  void OnInit() override;
  // A set stop variable stops the train.
  void OnStart() override;
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void OnFrameUpdate() override;
  // "TRAIN_STOP" stops the train; always 0.
  int OnMessage(u16 message, uword data) override;

  // For good: the paths open, every wagon and the locomotive told to stop.
  void Stop();

  float GetSpeed() const { return m_speed; }
  float GetElapsed() const { return m_elapsed; }
  bool IsRunning() const { return m_running != 0; }
  bool IsStopped() const { return m_stopped != 0; }
  const char* GetStopVar() const { return m_stopVar; }

 private:
  // Locomotive, rider and wagons at the elapsed time; ends the run when the last wagon has passed
  // the end marker.
  void PlaceAlongTrack();
  // The message (data 0) to the paths geom when there is one.
  void TellPaths(const char* message);
  void ReadStopVar(const char* name);

  u32 m_train = 0;
  REFTAB m_wagons{1, 0};
  u32 m_start = 0;
  u32 m_end = 0;
  float m_speed = 0.0f;
  float m_waitTime = 0.0f;
  u32 m_rider = 0;
  u32 m_paths = 0;
  char m_stopVar[MaxStopVarLength + 1] = {};
  ZVec3 m_vStart = {};
  ZVec3 m_vEnd = {};
  ZVec3 m_vDir = {};
  float m_length = 0.0f;
  u8 m_running = 0;
  float m_elapsed = 0.0f;
  ZMat3 m_orient = {};
  ZVec3 m_riderOffset = {};
  u8 m_stopped = 0;
  u16 m_msgStop = 0;
};
