// Keyed float tracks read in place from a data chunk and sampled at a playing position. The chunk's
// data starts with two words (the second is the track length in key-time units, where a looping
// track wraps); its children 0x100001 and 0x100002 hold the keys of one track each: a 32-bit
// integer time and a float value per key, in ascending time order. The chunk must stay loaded while
// the resource lives.
#pragma once

#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/ztypes.h"

class ZLoadGame;
class ZSaveGame;

// One track: the key range in the chunk, the keys around the last position and the value there.
struct ZChunkTrack {
  u32 stride;
  u32 id;
  const u8* first;
  const u8* last;
  const u8* previous;
  const u8* current;
  float value;
};

class ZChunkResource {
 public:
  static constexpr u32 KeyStride = 8;
  static constexpr u32 FirstTrackId = 0x100001;
  static constexpr u32 SecondTrackId = 0x100002;

  ZChunkResource();
  ZChunkResource(const ZChunkResource&) = delete;
  ZChunkResource& operator=(const ZChunkResource&) = delete;
  virtual ~ZChunkResource();

  // A negative speed (key-time units per second) calls the fatal-error hook.
  virtual bool Start(const void* chunk, bool loop, float speed);
  // Replaces the tracks by those of the chunk.
  virtual void LoadFromChunk(const void* chunk);
  // Samples every track at the position reached after elapsed time (1/1024 s) and returns the
  // position; -1 for a track of length 0 and, without looping, past the end (values kept).
  virtual float Evaluate(ZTime elapsed);
  virtual bool FindValue(u32 id, float* value);
  // Speed, loop flag and position.
  virtual void Load(ZLoadGame* stream);
  virtual void Save(ZSaveGame* stream);

  // Sets the track's current key (the first not before the position, else the last) and the key
  // before it for the stored position.
  void SeekKey(ZChunkTrack* track);

  s32 GetLength() const { return m_length; }
  float GetPosition() const { return m_position; }
  float GetSpeed() const { return m_speed; }
  bool GetLoop() const { return m_loop != 0; }
  int GetTrackCount() { return m_tracks.GetCount(); }

 private:
  void AddTrack(const void* chunk, u32 id);
  void FreeTracks();

  u32 m_header = 0;
  s32 m_length = 0;
  REFTAB m_tracks;
  float m_speed = 0.0f;
  u8 m_loop = 0;
  float m_position = 0.0f;
};
