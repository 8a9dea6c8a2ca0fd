// The replay recorder of the system interface: values that come from outside the deterministic
// engine are recorded in call order, or read back from a recording in place of the live ones.
//
// A recording is a sequence of entries, one per value, with no file header: a coded length (u32)
// and the run-length-coded difference between the value's record and the previous record of the
// same identifier. A record is 28 bytes of header (identifier, value size, the last 15 characters
// of the calling source file, the source line) followed by the value.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class ZReplay {
 public:
  static constexpr u32 IdCount = 19;
  static constexpr u32 HeaderSize = 28;
  static constexpr u32 TagSize = 16;
  static constexpr size_t DefaultCapacity = 500000000;
  static constexpr int MaxCount = 32767;  // of one run or literal stretch

  ZReplay() = default;
  ZReplay(const ZReplay&) = delete;
  ZReplay& operator=(const ZReplay&) = delete;

  // Recording: appends the value; when saveTo is given the entry is also appended to that file at
  // once. Returns the recording's length, 0 once the recording is full (nothing more is taken).
  uword Record(const void* data, u32 size, u32 id, const char* file, int line, const char* saveTo);
  const std::vector<u8>& GetRecording() const { return m_recording; }
  // Forgets the recording and the previous records.
  void ClearRecording();
  // The most the recording may hold; recording stops before it would pass it.
  void SetCapacity(size_t capacity) { m_capacity = capacity; }

  // Playback: replaces the value with the recorded one and returns the bytes read so far; 0 when
  // the value does not come from the recording (the recording ended, went another way than this
  // run, or could not be read). The play file is read whole at the first value.
  uword Play(void* data, u32 size, u32 id, const char* file, int line, const char* playFile);
  // Plays from these bytes instead of a file.
  void SetPlayback(std::vector<u8> bytes);
  bool HasPlayFailed() const { return m_playFailed; }
  // Forgets the play data and the previous records; a later playback starts afresh.
  void EndPlayback();

  // The run-length code: a token is a signed 16-bit count n (little-endian); n > 0 is a run, one
  // byte standing for n copies of itself; n <= 0 is a literal stretch of -n bytes that follow.
  // Encode returns the coded length, or 0 when it would pass the limit.
  static size_t Encode(const u8* in, size_t length, u8* out, size_t limit);
  // Decodes every token of in[0 .. length) into out, writing no more than outLength bytes; the
  // count of bytes the tokens stand for goes to produced. False when a token does not fit into
  // the coded bytes.
  static bool Decode(const u8* in, size_t length, u8* out, size_t outLength, size_t* produced);

 private:
  // The record of the value: header and value.
  void MakeRecord(const void* data, u32 size, u32 id, const char* file, int line);
  // The last at most 15 characters of the source file's path, then zeros.
  static void MakeTag(const char* file, u8* tag);
  // The previous record of the identifier, cut or filled with zeros to the given length.
  std::vector<u8>& Previous(u32 id, size_t length);
  bool LoadPlayFile(const char* path);
  // Ends the playback at a damaged entry.
  uword Damaged(const char* playFile);
  void ClearPrevious();

  std::vector<u8> m_previous[IdCount];
  std::vector<u8> m_record;
  std::vector<u8> m_coded;
  size_t m_capacity = DefaultCapacity;
  std::vector<u8> m_recording;
  bool m_saveFailed = false;

  std::vector<u8> m_play;
  size_t m_playPosition = 0;
  bool m_playLoaded = false;
  bool m_playFailed = false;
};
