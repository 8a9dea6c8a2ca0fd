// Turns its geom into a trigger volume: on every timer tick it tests whether a tracked object (by
// default the player's ground object, or the geom the main camera follows) lies inside, and when
// that changes it sends an enter or a leave message, to one target geom or to every member of a
// list (by default the scene's "TrackLinkObjects").
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_CheckInside : public ZRoutineBase {
 public:
  // The tracked point lies this far inside the volume's bounds at least.
  static constexpr float InsideMargin = -10.0f;

  // Registers the camera's follow query.
  ZGEOM_CheckInside();

  // Track, target, the two messages and the four switches; then the scene's "MainCamera".
  void ReadProperties(DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Fills in the defaults; without its tracked object (or camera) the routine removes itself.
  void OnInit() override;
  void OnTimer() override;
  // Inside, first, target and track; loading reads the kept properties again first.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  u32 GetTrack() const { return m_track; }
  u32 GetTarget() const { return m_target; }
  bool IsInside() const { return m_inside; }

 private:
  void ReadFields(DBREAD* reader);
  // What is tested this tick: the camera's followed geom (else the player's ground object) with
  // the camera switch, else the track; null when there is none.
  ZGEOM* TrackedGeom();
  // Whether the geom's bound centre (for a list: any member's) lies in the volume.
  bool Holds(ZGEOM* geom);
  bool PointInside(ZGEOM* geom);
  void Send(u16 message);

  u32 m_track = 0;
  u32 m_target = 0;
  u16 m_msgEnter = 0;
  u16 m_msgLeave = 0;
  bool m_hide = false;
  bool m_followCamera = false;
  bool m_broadcast = false;
  bool m_sendSelf = false;
  u32 m_camera = 0;
  u16 m_msgFollowQuery = 0;
  bool m_inside = false;
  bool m_first = true;
};
