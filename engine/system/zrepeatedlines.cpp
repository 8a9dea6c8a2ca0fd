/*
 * Remembers log lines by hash, so that a remembered line is logged only at its first coming and
 * when its count reaches a power of ten. Note looks the hash up through the index and either adds
 * the line or raises its count; Flush gives out the counts not yet told and forgets the lines. The
 * index holds array positions plus one, so Add, Grow and Forget must keep array and index in step.
 */
#include "engine/system/zrepeatedlines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

u64 LineHash(const char* line) {
  u64 hash = 14695981039346656037ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p; ++p)
    hash = (hash ^ *p) * 1099511628211ull;
  return hash;
}

// 1000 goes to 100, 10 and 1 and passes; 20 stops at 2 and 0 stays 0, so both fail.
bool IsPowerOfTen(u64 n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// The line without its line break, cut to fit, on the C heap; null without memory.
char* KeptCopy(const char* line) {
  size_t length = strcspn(line, "\n");
  if (length >= ZRepeatedLines::KeptText) length = ZRepeatedLines::KeptText - 1;
  char* kept = static_cast<char*>(malloc(length + 1));
  if (!kept) return nullptr;
  memcpy(kept, line, length);
  kept[length] = 0;
  return kept;
}

void EmitCount(const char* text, u64 count, ZRepeatedLines::Emit emit, void* context) {
  char line[ZRepeatedLines::KeptText + 64];
  snprintf(line, sizeof line, "%s [said %llu times in all]\n", text, static_cast<unsigned long long>(count));
  emit(context, line);
}

}  // namespace

ZRepeatedLines::~ZRepeatedLines() {
  Forget();
  free(m_lines);
  free(m_index);
}

void ZRepeatedLines::Forget() {
  for (u32 i = 0; i < m_count; ++i) free(m_lines[i].text);
  m_count = 0;
  if (m_index) memset(m_index, 0, m_indexSize * sizeof *m_index);
}

u32 ZRepeatedLines::IndexSlot(u64 hash) const {
  const u32 mask = m_indexSize - 1;
  // Ends because at least half the slots are free; the mask works as a modulo since the size is a
  // power of two.
  for (u32 slot = u32(hash) & mask;; slot = (slot + 1) & mask) {
    const u32 entry = m_index[slot];
    if (!entry || m_lines[entry - 1].hash == hash) return slot;
  }
}

ZRepeatedLines::Line* ZRepeatedLines::Find(u64 hash) {
  // Also covers the time before the first Grow, when there is no index to probe.
  if (!m_count) return nullptr;
  const u32 entry = m_index[IndexSlot(hash)];
  return entry ? &m_lines[entry - 1] : nullptr;
}

bool ZRepeatedLines::Grow() {
  if (m_capacity >= MaxLines) return false;
  const u32 capacity = m_capacity ? m_capacity * 2 : 64;
  auto* lines = static_cast<Line*>(realloc(m_lines, capacity * sizeof(Line)));
  if (!lines) return false;
  // Stored at once, since realloc has released the old block; if calloc then fails, the old
  // capacity and index still hold.
  m_lines = lines;
  auto* index = static_cast<u32*>(calloc(size_t(capacity) * 2, sizeof(u32)));
  if (!index) return false;
  free(m_index);
  m_index = index;
  m_indexSize = capacity * 2;
  m_capacity = capacity;
  for (u32 i = 0; i < m_count; ++i) m_index[IndexSlot(m_lines[i].hash)] = i + 1;
  return true;
}

ZRepeatedLines::Line* ZRepeatedLines::Add(u64 hash, const char* line) {
  if (m_count == m_capacity && !Grow()) return nullptr;
  char* text = KeptCopy(line);
  if (!text) return nullptr;
  Line& added = m_lines[m_count];
  added = {hash, 1, 1, text};
  m_index[IndexSlot(hash)] = ++m_count;
  return &added;
}

const char* ZRepeatedLines::Note(const char* line, char* out, size_t capacity) {
  const u64 hash = LineHash(line);
  Line* kept = Find(hash);
  // A line that cannot be kept is logged as it comes.
  if (!kept) {
    Add(hash, line);
    return line;
  }
  if (!IsPowerOfTen(++kept->count)) return nullptr;
  kept->reported = kept->count;
  snprintf(out, capacity, "%s [said %llu times so far]\n", kept->text,
           static_cast<unsigned long long>(kept->count));
  return out;
}

void ZRepeatedLines::Flush(Emit emit, void* context) {
  for (u32 i = 0; i < m_count; ++i) {
    // A line seen 25 times was last reported at 10 and is emitted with 25; one seen just 10 times
    // is not.
    if (m_lines[i].count > m_lines[i].reported) EmitCount(m_lines[i].text, m_lines[i].count, emit, context);
  }
  Forget();
}
