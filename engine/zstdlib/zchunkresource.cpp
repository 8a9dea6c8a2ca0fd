/*
 * Plays up to two keyed float tracks out of a chunk. LoadFromChunk replaces the track records,
 * which point into the chunk rather than copying its keys. Evaluate turns elapsed time into a
 * position, finds each track's surrounding keys with SeekKey and stores the interpolated value,
 * which FindValue then hands out. A caller therefore evaluates first and asks for values after.
 */
#include "engine/zstdlib/zchunkresource.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimdecode.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr int FractionBits = 20;

s32 KeyTime(const u8* key) { return s32(LoadLE32(key)); }
float KeyValue(const u8* key) { return AnimReadFloat(key + 4); }

ZChunkTrack* TrackOf(uword ref) { return reinterpret_cast<ZChunkTrack*>(ref); }

}  // namespace

ZChunkResource::ZChunkResource() : m_tracks(4, 0) {}

ZChunkResource::~ZChunkResource() { FreeTracks(); }

void ZChunkResource::FreeTracks() {
  REFTABITER it;
  m_tracks.StartLoop(&it);
  for (uword ref = m_tracks.GetNext(&it); it.block; ref = m_tracks.GetNext(&it)) EngineFree(TrackOf(ref));
  m_tracks.Clear();
}

bool ZChunkResource::Start(const void* chunk, bool loop, float speed) {
  Z_CHECK(speed >= 0.0f);
  m_speed = speed;
  m_loop = loop;
  LoadFromChunk(chunk);
  return true;
}

void ZChunkResource::LoadFromChunk(const void* chunk) {
  FreeTracks();
  // Cleared before the null test, so that without a chunk the length is 0 and Evaluate returns -1.
  m_header = 0;
  m_length = 0;
  if (!chunk) return;
  const u8* data = ChunkImageData(chunk);
  u32 size = ChunkImageDataSize(chunk);
  if (size >= 4) m_header = LoadLE32(data);
  if (size >= 8) m_length = s32(LoadLE32(data + 4));
  AddTrack(chunk, FirstTrackId);
  AddTrack(chunk, SecondTrackId);
}

// The keys are the child's data items, 8 bytes each; a track needs one key at least.
void ZChunkResource::AddTrack(const void* chunk, u32 id) {
  const void* child = ChunkImageFindChild(chunk, id);
  if (!child) return;
  // The smaller count keeps the keys inside the data: 3 items over 20 bytes give 20 / 8 = 2 keys.
  u32 count = std::min(ChunkImageItemCount(child), ChunkImageDataSize(child) / KeyStride);
  if (count == 0) return;
  auto* track = static_cast<ZChunkTrack*>(EngineAlloc(sizeof(ZChunkTrack)));
  if (!track) return;
  const u8* first = ChunkImageData(child);
  *track = {KeyStride, id, first, first + (count - 1) * KeyStride, first, first, KeyValue(first)};
  m_tracks.Add(reinterpret_cast<uword>(track));
}

void ZChunkResource::SeekKey(ZChunkTrack* track) {
  // Binary search for the first key whose time is not below the position.
  size_t low = 0, high = size_t(track->last - track->first) / track->stride;
  // high starts at the last key's index, not one past it, so the result is a real key even beyond
  // the end. With times 0, 2, 5 and position 3 the current key is the one at 5, the previous the
  // one at 2.
  while (low < high) {
    size_t middle = (low + high) / 2;
    if (float(KeyTime(track->first + middle * track->stride)) < m_position)
      low = middle + 1;
    else
      high = middle;
  }
  track->current = track->first + low * track->stride;
  track->previous = low ? track->current - track->stride : track->current;
}

float ZChunkResource::Evaluate(ZTime elapsed) {
  if (m_length <= 0) return -1.0f;
  s64 perTick = s64(std::trunc(std::min(m_speed * 1024.0f, 2147483647.0f)));
  // Speed and elapsed time carry 10 fraction bits each, so the product has 20. Speed 2 for 1536
  // ticks gives 2048 * 1536 = 3 << 20; looping over length 2 leaves 1 << 20, which is position
  // 1.0.
  s64 travelled = std::max<s64>(0, perTick * elapsed);
  s64 length = s64(m_length) << FractionBits;
  if (!m_loop && travelled > length) return -1.0f;
  // A non-looping track stands on its last position exactly at its end rather than wrapping.
  if (m_loop) travelled %= length;
  m_position = float(travelled >> 10) / 1024.0f;
  REFTABITER it;
  m_tracks.StartLoop(&it);
  for (uword ref = m_tracks.GetNext(&it); it.block; ref = m_tracks.GetNext(&it)) {
    ZChunkTrack* track = TrackOf(ref);
    SeekKey(track);
    s32 from = KeyTime(track->previous), to = KeyTime(track->current);
    float start = KeyValue(track->previous), end = KeyValue(track->current);
    // Equal times, as when the first key is both previous and current, would divide by zero. Keys
    // (0, 10) and (4, 30) at position 1 give 10 + 20 * 1 / 4 = 15.
    track->value = to == from ? end : start + (end - start) * (m_position - float(from)) / float(to - from);
  }
  return m_position;
}

bool ZChunkResource::FindValue(u32 id, float* value) {
  REFTABITER it;
  m_tracks.StartLoop(&it);
  for (uword ref = m_tracks.GetNext(&it); it.block; ref = m_tracks.GetNext(&it)) {
    if (TrackOf(ref)->id == id) {
      *value = TrackOf(ref)->value;
      return true;
    }
  }
  return false;
}

void ZChunkResource::Save(ZSaveGame* stream) {
  stream->Write(m_speed);
  stream->Write(m_loop);
  stream->Write(m_position);
}

// Reads in the order Save writes. Tracks and length are not in the stream; they come from
// LoadFromChunk.
void ZChunkResource::Load(ZLoadGame* stream) {
  stream->Read(&m_speed);
  stream->Read(&m_loop);
  stream->Read(&m_position);
}
