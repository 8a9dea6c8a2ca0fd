// The level's music description. MusicControl (on a group) watches the room of the listener (the
// first render window's camera, or a position geom): when it enters one of the zone's rooms the
// target geom receives one enter message per music segment, its record as data, then
// "MusicStackSize" with the counts of segments per mode; when it leaves, the leave message without
// data. A brief passage through the scene's default room (outside all rooms) stays silent: leaving
// into it records the default location without a leave message, and coming back from it skips the
// enter burst. Rooms are checked at most about once a second. MusicSegment is the data-only routine
// that describes one segment; Music starts one wave of the bank, looping in the extra group.
//
// Records go to the target by address inside ZMsgRecord scopes: receivers read them with
// ZMsgRecord<ZMusicSegmentInfo>::From and ZMsgRecord<ZMusicStackSize>::From and copy what they keep.
#pragma once

#include <memory>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"

// One music segment as its routine hands it out.
struct ZMusicSegmentInfo {
  s32 mode;  // 0, 1 or 2
  s32 value1;
  s32 value2;
  s32 value3;
  bool flag;
  s32 floatValue1;  // the float values truncated toward zero
  s32 floatValue2;
  s32 floatValue3;
};

// The data of "MusicStackSize": the segments of mode 0, 1 and 2 just sent.
struct ZMusicStackSize {
  s32 counts[3];
};

class ZGROUP_MusicControl : public ZRoutineBase {
 public:
  // Location classes: the scene's default room, any other room.
  enum : s32 { LOCATION_ROOM = 0, LOCATION_DEFAULT = 1 };

  // Registers "MusicStackSize", "SetMusicLocation", "SetMusicPreAction" and "SetMusicAction".
  ZGROUP_MusicControl();
  // PositionGeom, Rooms, Target, Segments, msgEnter, msgLeave, bUseCamera.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The room check, at most once in 1024 ticks.
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Every segment's record with the message, then the counts with "MusicStackSize".
  void SendSegments(u16 message);
  // The GeomRef of the listener's room (the default room when it has none).
  u32 GetListenerRoom();
  void SetLocation(s32 location);
  // The zone test and the messages for the room the listener is in.
  void OnListenerRoom(u32 room);
  // The message to the target with the data; nothing when the target does not resolve.
  void SendToTarget(u16 message, uword data);

  bool IsInside() const { return m_inside; }
  s32 GetLocation() const { return m_curLocation; }
  s32 GetPreviousLocation() const { return m_prevLocation; }

 private:
  u32 m_positionGeom = 0;
  std::unique_ptr<REFTAB> m_rooms;
  u32 m_target = 0;
  std::unique_ptr<REFTAB> m_segments;
  u16 m_msgEnter = 0;
  u16 m_msgLeave = 0;
  bool m_useCamera = false;

  bool m_inside = false;
  bool m_firstCheck = true;
  float m_lastCheck = 0.0f;
  s32 m_prevLocation = LOCATION_DEFAULT;
  s32 m_curLocation = LOCATION_DEFAULT;
  u16 m_msgStackSize = 0;
  u16 m_msgSetLocation = 0;
  u16 m_msgSetPreAction = 0;
  u16 m_msgSetAction = 0;
  ZMusicStackSize m_counts{};
};

class ZGEOM_MusicSegment : public ZRoutineBase {
 public:
  // Mode (0 to 2, else 0), three values, the flag and up to three optional floats.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void CopyFrom(ZEventBase* other) override;

  // The record rebuilt from the properties; it lives in the routine until the next call.
  ZMusicSegmentInfo* GetSegmentInfo();

 private:
  s32 m_mode = 0;
  s32 m_values[3] = {};
  bool m_flag = false;
  float m_floats[3] = {};
  ZMusicSegmentInfo m_info{};
};

class ZGEOM_Music : public ZRoutineBase {
 public:
  // Wave, Volume (percent) and an optional loop flag (looping when absent): starts the wave.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
};
