// The parameter animation routine: plays the keyed parameter tracks of its geom's chunk 0x80004
// and hands their values to the geom every frame. The tracks in use are a camera's: 0x100001 the
// field of view (radians), 0x100002 a control value for the camera's "MainCameraControl" routine.
// The routine decides when the tracks run (from the first frame update, or from the geom's first
// view unless told to run off screen; the start message restarts them), pauses and resumes their
// clock, offsets it and cuts it short, and deletes or deactivates the geom when they end.
//
// The elapsed time of the tracks is now + start offset − start time; a pause moves the start time
// by its length, so the tracks go on where they stood.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zchunkresource.h"

class ZGEOM_ParamAnim : public ZRoutineBase {
 public:
  static constexpr u32 ChunkTag = 0x80004;
  static constexpr float DefaultSpeed = 25.0f;
  // First and last frame are counted at 25 frames per second, whatever the speed.
  static constexpr float SecondsPerFrame = 0.04f;

  // Run off screen (only when a flag is followed by another), loop, speed, delete at end, the
  // start message (when present) and the first and last frame (when present).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Removes the routine from a geom that is no camera and has no primitive, or whose chunk is
  // missing or unusable; otherwise creates the player and waits for the first view as asked.
  void OnInit() override;
  // The start message and the play settings of the other routine, with a player of its own.
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Evaluates the tracks and hands their values to a camera; ends the tracks past their end.
  void OnFrameUpdate() override;
  // View messages, the start message, "Pause", "UnPause", "FrameStart" and "FrameEnd"; always 0.
  int OnMessage(u16 message, uword data) override;

  const ZChunkResource& GetPlayer() const { return m_player; }
  bool GetRunOffScreen() const { return m_runOffScreen; }
  bool GetLoop() const { return m_loop; }
  float GetSpeed() const { return m_speed; }
  bool GetDeleteAtEnd() const { return m_deleteAtEnd; }
  u16 GetStartMessage() const { return m_startMessage; }
  float GetStartOffset() const { return m_startOffset; }
  float GetEndTime() const { return m_endTime; }
  ZTime GetStartTime() const { return m_startTime; }
  ZTime GetPauseTime() const { return m_pauseTime; }
  bool UpdatesFrames() const { return (GetRegistrations() & EVENT_FRAME) != 0; }

 private:
  void RegisterPauseNames();
  void RegisterFrameNames();
  // The player on the chunk; a speed the player cannot take is refused with the error line, and
  // the routine removes itself. True when the player was made.
  bool CreatePlayer(const void* chunk);
  void RemoveWithoutChunk();
  // Frame updates wait for the geom's first view unless the routine runs off screen.
  void WaitForView();
  // The elapsed ticks of the tracks now.
  ZTime Elapsed() const;
  bool Ended(float evaluated, ZTime elapsed) const;
  void EndTracks();
  void DeliverValues();
  void Restart();
  void HandleTiming(u16 message, uword data);

  bool m_deleteAtEnd = true;
  ZTime m_pauseTime = 0;
  ZTime m_startTime = 0;  // 0: not yet started
  float m_startOffset = 0.0f;
  float m_endTime = -1.0f;  // 0 or less: no limit
  ZChunkResource m_player;
  u16 m_startMessage = 0;
  bool m_runOffScreen = false;
  bool m_loop = true;
  float m_speed = DefaultSpeed;
  u16 m_msgPause = 0;
  u16 m_msgUnPause = 0;
  u16 m_msgFrameStart = 0;
  u16 m_msgFrameEnd = 0;
};
