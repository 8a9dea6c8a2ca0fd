// The matrix-and-position animation routine: moves its geom (an ordinary geom, a light or a
// camera) along the key-framed placements of the geom's 'KEYS' chunk, which the core library's
// player evaluates. The routine decides when the player runs (at Init or on its activation
// message; only while the geom is in a camera's view unless told to run off screen), maps each key
// onto the geom (absolute, or relative to where the geom stood when the animation was based),
// answers frame queries and jumps, and ends a non-looping animation by deleting the geom (or the
// group it alone fills), deactivating it or just stopping.
//
// A placement at time t is base × K(t) for the matrix and key rotation · p(t) + offset for the
// position. With the relative flag the base and offset are chosen so that the first key gives the
// geom's placement at the time of basing. A geom without 'KEYS' loses the routine at once.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zrunmatposanim.h"

class ZGEOM_MatPosAnim : public ZRoutineBase {
 public:
  static constexpr float DefaultSpeed = 25.0f;
  static constexpr float DefaultMaxKeyDistance = 50.0f;

  ZGEOM_MatPosAnim();

  // The properties (older data ends early; data without a leading run-off-screen flag starts with
  // the loop flag). Without a 'KEYS' chunk the routine removes itself.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Starts the player, bases a relative animation, applies the frame range, and waits for the
  // activation message or the geom's first view as the flags ask.
  void OnInit() override;
  // Every field that SaveState writes but the player's state.
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Places the geom at the current time; ends the animation once the player reports its end.
  void OnFrameUpdate() override;
  // View messages, stop and continue, activation, frame queries, jumps and re-basing; always 0.
  int OnMessage(u16 message, uword data) override;
  // The bounds hook of the geom: a, b and c are the addresses of the matrix, centre and half size
  // that GetRoutineBounds fills.
  void OnNotify(uword a, uword b, uword c, uword d) override;

  // With bExpandColiToFitAnimation: the box that the geom's node box sweeps over every key, in
  // world space, and the node's world matrix. Without it nothing is written.
  void GetRoutineBounds(ZMat3* matrix, ZVec3* centre, ZVec3* halfSize);
  // The matrix applied to every key position (a cut sequence gives its parent's world matrix).
  virtual void SetKeyRotation(const ZMat3& matrix) { m_keyRotation = matrix; }
  // On: frame updates start; either way run off screen := on.
  virtual void SetRunOffScreen(bool on);

  const ZRunMatPosAnim& GetPlayer() const { return m_player; }
  const ZVec3& GetOffset() const { return m_offset; }
  const ZMat3& GetBaseMatrix() const { return m_base; }
  bool IsRunning() const { return m_running; }
  bool GetRunOffScreen() const { return m_runOffScreen; }
  bool GetLoop() const { return m_loop; }
  float GetSpeed() const { return m_speed; }
  float GetMaxKeyDistance() const { return m_maxKeyDistance; }
  ZTime GetStopTime() const { return m_stopTime; }
  bool GetExpandBounds() const { return m_expandBounds; }
  bool UpdatesFrames() const { return (GetRegistrations() & EVENT_FRAME) != 0; }

 private:
  // The message ids the routine answers, registered at Init and after loading.
  struct Messages {
    u16 frameStart, frameEnd, frameCurrent, getFrameNr, stopAnim, forceStopAnim, continueAnim, runOffScreen,
        reloadRelativePos;
  };

  const void* KeysChunk() const;
  void RegisterMessageNames();
  // Base and offset from the geom's placement now, so that the key at time t reproduces it.
  void Rebase(ZTime t);
  // Places the geom at time t; the frame shown, negative once a non-looping animation has ended.
  float PlaceAt(ZTime t);
  // Deletes, deactivates or stops as the flags say; the routine may be gone afterwards.
  void EndAnimation();
  void Activate();
  void WriteFrameNumber(uword data);
  void JumpToFrame(s32 frame);
  // Handles the stop, continue and other messages past the view messages.
  bool HandleStop(u16 message);
  void HandleCommand(u16 message, uword data);

  ZRunMatPosAnim m_player;
  u16 m_msgActivate = 0;
  ZVec3 m_offset = {0.0f, 0.0f, 0.0f};
  ZMat3 m_base;
  bool m_delete = true;
  bool m_deactivate = false;
  bool m_deleteEmptyParent = false;
  bool m_runOffScreen = false;
  ZMat3 m_keyRotation;
  ZTime m_stopTime = 0;
  float m_delay = 0.0f;  // seconds; 0 in every path of the system
  bool m_running = true;
  float m_maxKeyDistance = DefaultMaxKeyDistance;
  bool m_loop = true;
  bool m_matPosAtInit = false;
  bool m_relative = true;
  float m_speed = DefaultSpeed;
  bool m_autoStart = true;
  s32 m_frameStart = 0;
  s32 m_frameEnd = 0;
  bool m_expandBounds = false;
  Messages m_messages = {};
};
