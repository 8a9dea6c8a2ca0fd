// Animations that a standard object's primitive carries itself. ZSTDOBJ_VertAnim steps through the
// key frames of a mesh's vertex animation; ZSTDOBJ_TextureAnim cycles the frames of the
// primitive's animated textures. The frame data and the drawing of a frame belong to the primitive
// control: the routines ask it how the animation is laid out and tell it, every frame, which frame
// the object's node shows.
//
// A vertex animation has its keys at frames F, F + S, ..., F + (C - 1) × S (first frame F, frame
// step S, key count C). It plays at the truncated speed in frames per second, counted in 1/1024
// frames from its start time; a layout with a single key, or with a step or count of 0 or less,
// never changes the frame shown. A routine whose primitive is not a mesh removes itself.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZBaseGeom;
class ZPrimControlBase;

// The vertex animation layout of a mesh primitive.
struct ZVertexAnimLayout {
  s32 firstFrame;
  s32 frameStep;
  s32 keyCount;
};

class ZSTDOBJ_VertAnim : public ZRoutineBase {
 public:
  static constexpr float DefaultSpeed = 25.0f;

  // Registers "Msg_RunWhenPaused".
  ZSTDOBJ_VertAnim();

  // Run off screen (only when a flag is followed by another), loop, speed, delete, delete empty
  // parent, the activation message, force update and, in newer data, deactivate, auto start and
  // the frame range. Without data nothing is read.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override { StartPlaying(); }
  // The properties of the other routine, then the work of Init.
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Shows the frame of the time; ends a non-looping animation strictly past its last key.
  void OnFrameUpdate() override;
  // View messages, the activation message and "Msg_RunWhenPaused"; always 0.
  int OnMessage(u16 message, uword data) override;

  float GetCurrentFrame() const { return m_currentFrame; }
  float GetSpeed() const { return m_speed; }
  bool GetLoop() const { return m_loop; }
  bool GetRunOffScreen() const { return m_runOffScreen; }
  bool GetRunWhenPaused() const { return m_runWhenPaused; }
  ZTime GetStartTime() const { return m_startTime; }
  bool UpdatesFrames() const { return (GetRegistrations() & EVENT_FRAME) != 0; }

 private:
  // The work of Init: marks, start time, first frame and the wait for the first view.
  void StartPlaying();
  // The layout of the owner's primitive; false (and the routine removes itself) for no mesh.
  bool ReadLayout(ZVertexAnimLayout* layout);
  // The clock the animation plays by: the engine time, or the running frame clock once it runs
  // while the game is paused.
  ZTime Clock() const;
  void ShowFrame(float frame);
  void EndAnimation();

  u16 m_msgActivate = 0;
  float m_currentFrame = 0.0f;
  s32 m_frameStart = 0;
  s32 m_frameEnd = 0;
  ZTime m_startTime = 0;
  float m_speed = DefaultSpeed;
  bool m_runOffScreen = false;
  bool m_forceUpdate = false;
  bool m_delete = true;
  bool m_deleteEmptyParent = false;
  bool m_deactivate = false;
  bool m_loop = true;
  bool m_autoStart = true;
  bool m_runWhenPaused = false;
  u16 m_msgRunWhenPaused = 0;
};

class ZSTDOBJ_TextureAnim : public ZRoutineBase {
 public:
  static constexpr float DefaultSpeed = 25.0f;

  // The speed in frames per second.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Asks for the view messages; frame updates run on screen and off.
  void OnInit() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Advances the frame by the frame's time step (0 while paused), wrapping at the frame count; a
  // primitive without animated textures removes the routine.
  void OnFrameUpdate() override;
  // "CAM_ENTERCAMERA" shows the current frame again; always 0.
  int OnMessage(u16 message, uword data) override;

  float GetCurrentFrame() const { return m_currentFrame; }
  float GetSpeed() const { return m_speed; }

 private:
  void ShowFrame();

  float m_speed = DefaultSpeed;
  float m_currentFrame = 0.0f;
};
