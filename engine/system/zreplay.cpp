/*
 * Turns each outside value into a record, subtracts the identifier's previous record byte by byte
 * and run-length codes the difference, so values that change little take few bytes. Record goes
 * through MakeRecord, Previous and Encode and appends the entry; Play goes back through Decode and
 * Previous, then compares the header with the caller's before handing out the value. Both
 * directions share m_previous and m_record, and playback needs the calls in their recorded order,
 * starting from cleared previous records. The first mismatch, damage or end of data stops playback
 * until it is set up anew.
 */
#include "engine/system/zreplay.h"

#include <algorithm>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Room a value needs beyond its size: the entry's length word, header and coding overhead.
constexpr size_t EntryReserve = 1008;
constexpr size_t InitialReserve = 64 * 1024;
constexpr size_t TagOffset = 8;
constexpr size_t LineOffset = 24;

// A run count: signed, 16 bits.
void PutCount(u8* at, int count) { StoreLE16(at, u16(s16(count))); }

int GetCount(const u8* at) { return s16(LoadLE16(at)); }

// Equal bytes from the position on, at most limit.
size_t RunLength(const u8* in, size_t length, size_t position, size_t limit) {
  size_t run = 1;
  while (run < limit && position + run < length && in[position + run] == in[position]) ++run;
  return run;
}

}  // namespace

// Run-length code ----------------------------------------------------------------------------------

size_t ZReplay::Encode(const u8* in, size_t length, u8* out, size_t limit) {
  // Runs of 4 or more take three bytes, shorter ones stay in the literals: AAAAABC becomes 5 A,
  // then -2 B C, which is 3 + 4 = 7 bytes.
  size_t written = 0;
  size_t i = 0;
  while (i < length) {
    // 40,000 equal bytes are split into runs of 32,767 and 7,233, as a count has 16 signed bits.
    size_t run = RunLength(in, length, i, MaxCount);
    if (run > 3) {
      if (written + 3 > limit) return 0;
      PutCount(out + written, int(run));
      out[written + 2] = in[i];
      written += 3;
      i += run;
      continue;
    }
    // A literal stretch up to the next run of more than 3 bytes.
    size_t start = i;
    while (i < length && i - start < size_t(MaxCount) && RunLength(in, length, i, 4) <= 3) ++i;
    // At least 1, since the run at start was at most 3 bytes, so the outer loop always moves on.
    size_t stretch = i - start;
    if (written + 2 + stretch > limit) return 0;
    PutCount(out + written, -int(stretch));
    memcpy(out + written + 2, in + start, stretch);
    written += 2 + stretch;
  }
  return written;
}

bool ZReplay::Decode(const u8* in, size_t length, u8* out, size_t outLength, size_t* produced) {
  size_t position = 0;
  size_t total = 0;
  while (position < length) {
    if (length - position < 2) return false;
    int count = GetCount(in + position);
    position += 2;
    size_t bytes = size_t(count > 0 ? count : -count);
    if (count > 0 && position >= length) return false;
    // Compared by subtraction, which cannot wrap as position is at most length here.
    if (count <= 0 && bytes > length - position) return false;
    // Once out is full, bytes are dropped but total goes on counting, which lets Play see that the
    // record has another length.
    size_t room = total < outLength ? outLength - total : 0;
    size_t copied = bytes < room ? bytes : room;
    if (count > 0) {
      if (copied) memset(out + total, in[position], copied);
      position += 1;
    } else {
      if (copied) memcpy(out + total, in + position, copied);
      position += bytes;
    }
    total += bytes;
  }
  *produced = total;
  return true;
}

// Records ----------------------------------------------------------------------------------------

void ZReplay::MakeRecord(const void* data, u32 size, u32 id, const char* file, int line) {
  m_record.assign(HeaderSize + size_t(size), 0);
  StoreLE32(m_record.data(), id);
  StoreLE32(m_record.data() + 4, size);
  MakeTag(file, m_record.data() + TagOffset);
  StoreLE32(m_record.data() + LineOffset, u32(line));
  if (size) memcpy(m_record.data() + HeaderSize, data, size);
}

void ZReplay::MakeTag(const char* file, u8* tag) {
  const char* source = file ? file : "";
  size_t length = strlen(source);
  // A path of 20 characters is cut to start at its sixth, leaving 15 and room for a zero.
  const char* tail = source + (length > TagSize - 1 ? length - (TagSize - 1) : 0);
  memset(tag, 0, TagSize);
  memcpy(tag, tail, strlen(tail));
}

std::vector<u8>& ZReplay::Previous(u32 id, size_t length) {
  // Values under one identifier keep their size, except the checked values, which may differ
  // from call to call: their difference is taken against the previous record cut or filled out.
  m_previous[id].resize(length, 0);
  // For an identifier not used before this is all zeros, so the first difference is the record
  // itself.
  return m_previous[id];
}

void ZReplay::ClearPrevious() {
  for (std::vector<u8>& previous : m_previous) std::vector<u8>().swap(previous);
}

// Recording --------------------------------------------------------------------------------------

uword ZReplay::Record(const void* data, u32 size, u32 id, const char* file, int line, const char* saveTo) {
  if (id >= IdCount || (size && !data)) return 0;
  if (m_recording.size() + size_t(size) + EntryReserve >= m_capacity) {
    // Full: no further value fits, not even a small one.
    m_capacity = m_recording.size();
    return 0;
  }
  MakeRecord(data, size, id, file, line);
  // The difference is built in place of the previous record, so nothing may leave this method
  // before the swap below puts the new record there.
  std::vector<u8>& previous = Previous(id, m_record.size());
  for (size_t i = 0; i < previous.size(); ++i) previous[i] = u8(m_record[i] - previous[i]);
  // Ample room: the costliest mix, a lone byte between runs of four, needs 6 coded bytes for 5, so
  // Encode cannot run into the limit.
  m_coded.resize(4 + 4 * m_record.size() + 100);
  size_t coded = Encode(previous.data(), previous.size(), m_coded.data() + 4, m_coded.size() - 4);
  StoreLE32(m_coded.data(), u32(coded));
  previous.swap(m_record);
  // The recording grows as it is made, never past its capacity: that is a limit, not a reservation.
  size_t needed = m_recording.size() + 4 + coded;
  if (needed > m_recording.capacity()) {
    // Starts at 64 KiB and doubles, held to m_capacity but never below what this entry needs.
    size_t grown = m_recording.capacity() < InitialReserve ? InitialReserve : 2 * m_recording.capacity();
    m_recording.reserve(std::max(needed, std::min(grown, m_capacity)));
  }
  m_recording.insert(m_recording.end(), m_coded.begin(), m_coded.begin() + long(4 + coded));
  // After one failed append no more are tried, since entries after a gap would be added to the
  // wrong previous records; the recording in memory goes on.
  if (saveTo && !m_saveFailed && !(SysFile && SysFile->AppendFile(saveTo, m_coded.data(), u32(4 + coded)))) {
    m_saveFailed = true;
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to write replay %s", saveTo);
  }
  return m_recording.size();
}

void ZReplay::ClearRecording() {
  std::vector<u8>().swap(m_recording);
  m_capacity = DefaultCapacity;
  m_saveFailed = false;
  ClearPrevious();
}

// Playback ---------------------------------------------------------------------------------------

void ZReplay::SetPlayback(std::vector<u8> bytes) {
  m_play = std::move(bytes);
  m_playPosition = 0;
  m_playLoaded = true;
  m_playFailed = false;
}

bool ZReplay::LoadPlayFile(const char* path) {
  m_playLoaded = true;
  int size = SysFile && path ? SysFile->GetSize(path, true) : -1;
  const char* fault = size < 0 ? "is missing" : size == 0 ? "is empty" : nullptr;
  if (!fault) {
    m_play.resize(size_t(size));
    if (SysFile->ReadFile(path, m_play.data(), size, 0, true) != size) fault = "cannot be read";
  }
  if (fault) {
    std::vector<u8>().swap(m_play);
    SysCom->SetSource(ZSRC)->Printf("ERROR: Replay %s %s; nothing is played back and the run goes on live",
                                    path ? path : "", fault);
  }
  return !fault;
}

uword ZReplay::Damaged(const char* playFile) {
  SysCom->SetSource(ZSRC)->Printf("ERROR: Replay %s is damaged at byte %zu; the run goes on live",
                                  playFile ? playFile : "", m_playPosition);
  m_playFailed = true;
  return 0;
}

uword ZReplay::Play(void* data, u32 size, u32 id, const char* file, int, const char* playFile) {
  if (m_playFailed || id >= IdCount || (size && !data)) return 0;
  if (!m_playLoaded && !LoadPlayFile(playFile)) {
    m_playFailed = true;
    return 0;
  }
  size_t left = m_play.size() - m_playPosition;
  if (left == 0) {
    m_playFailed = true;
    return 0;
  }
  // The order of the tests matters: left - 4 would wrap with fewer than 4 bytes left.
  if (left < 4 || LoadLE32(&m_play[m_playPosition]) > left - 4) return Damaged(playFile);
  size_t coded = LoadLE32(&m_play[m_playPosition]);
  const size_t recordLength = HeaderSize + size_t(size);
  m_record.resize(recordLength);
  size_t produced = 0;
  if (!Decode(&m_play[m_playPosition + 4], coded, m_record.data(), recordLength, &produced)) {
    return Damaged(playFile);
  }
  // Moved only after decoding, so that Damaged names the start of the entry.
  m_playPosition += 4 + coded;
  // A record of another length was made by another call: the run went another way.
  if (produced != recordLength) {
    m_playFailed = true;
    return 0;
  }
  // Adding modulo 256 undoes the subtraction in Record: going from 250 to 5 was stored as 11, and
  // 250 + 11 wraps to 5.
  std::vector<u8>& previous = Previous(id, recordLength);
  for (size_t i = 0; i < recordLength; ++i) previous[i] = u8(previous[i] + m_record[i]);
  // The source line may differ; the identifier, size and source file may not.
  u8 tag[TagSize];
  MakeTag(file, tag);
  bool same = LoadLE32(previous.data()) == id && LoadLE32(previous.data() + 4) == size &&
              StrNCmpNoCase(reinterpret_cast<const char*>(previous.data() + TagOffset),
                            reinterpret_cast<const char*>(tag), TagSize) == 0;
  if (!same) {
    m_playFailed = true;
    return 0;
  }
  // The caller's buffer is first touched here, so a call that returns 0 leaves the live value in
  // place.
  if (size) memcpy(data, previous.data() + HeaderSize, size);
  return m_playPosition;
}

void ZReplay::EndPlayback() {
  std::vector<u8>().swap(m_play);
  m_playPosition = 0;
  m_playLoaded = false;
  m_playFailed = false;
  // The next playback must add its first differences to zeros, as a recording takes them after
  // ClearRecording.
  ClearPrevious();
}
