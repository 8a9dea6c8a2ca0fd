// Player of a matrix-and-position animation: one moving object's keys in a 'KEYS' chunk of the
// loaded scene, played at a speed in frames per second from a start time, forwards or backwards,
// once or looping.
//
// The chunk's data is ten 32-bit words: key count, first frame, last frame, frames per key, then the
// offsets (from the start of the scene image) of the rotation frame->key table, rotation key->frame
// table, rotation keys (16-bit quaternions), position frame->key table, position key->frame table
// and position keys (floats).
#pragma once

#include "engine/zstdlib/zquat.h"

class ZLoadGame;
class ZSaveGame;

class ZRunMatPosAnim {
 public:
  static constexpr u32 ChunkTag = 0x4B455953;  // 'KEYS'

  // Whether the chunk holds its counts and table offsets, and its tables and keys lie inside the
  // loaded scene image. A chunk that does not plays as one without keys.
  static bool ChunkFits(const void* chunk);
  // The frame range becomes the chunk's first to last frame.
  void Start(const void* chunk, ZTime startTime, bool loop, float speed);
  void SetChunk(const void* chunk) { m_chunk = chunk; }
  void SetStartTime(ZTime startTime) { m_startTime = startTime; }
  // Clamped into the chunk's range.
  void SetFrameStart(float frame);
  // A frame outside the chunk's range becomes its last frame.
  void SetFrameEnd(float frame);
  // The chunk's last frame.
  float GetAnimEndTime();
  // The placement at a time: the key time shown (the frame counted in the key tables' steps of
  // frames per key from the first frame, between the first and the last key), or -1 once a
  // non-looping animation has ended (the placement is then its end frame's). Without a chunk:
  // identity, origin and 0.
  float GetMatPos(ZTime now, ZMat3* matrix, ZVec3* position);
  // The box that a box (local centre and half size) covers when carried by every key, each key taken
  // relative to the first when asked. Zeros without a chunk or keys.
  void GetAnimBounds(ZVec3* centre, ZVec3* halfSize, const ZVec3& localCentre, const ZVec3& localHalfSize,
                     bool relative);

  // Start time, speed, loop flag, frame start and frame end; loading fits the frames to the chunk.
  void Save(ZSaveGame* stream);
  void Load(ZLoadGame* stream);

  const void* GetChunk() const { return m_chunk; }
  ZTime GetStartTime() const { return m_startTime; }
  float GetSpeed() const { return m_speed; }
  bool GetLoop() const { return m_loop != 0; }
  float GetFrameStart() const { return m_frameStart; }
  float GetFrameEnd() const { return m_frameEnd; }

 private:
  // The frame shown at a time, and whether a non-looping animation has ended.
  float FrameAt(ZTime now, bool* finished) const;

  ZTime m_startTime = 0;
  float m_speed = 0.0f;
  u8 m_loop = 0;
  const void* m_chunk = nullptr;
  float m_frameStart = 0.0f;
  float m_frameEnd = 0.0f;
};
