// The log's memory of lines that come again and again (a fault met every frame, every record of a
// long input): such a line is logged once, its repeats are counted, and the count is logged when it
// reaches 10, 100, 1,000 and so on, and once more at the end. A few lines keep a log readable where
// hundreds of thousands would bury everything else.
//
// It remembers every kind of line it is given, however many come again in turn, in the order they
// first came (their counts are given out in that order), found by their hash through an index. Past
// MaxLines kinds a new line is logged as it comes and not remembered: only a run that logs that
// many different lines gets there. Its memory lives on the C heap, as the log channel outlives the
// memory system. It takes no lock: the channel serialises every call.
#pragma once

#include <cstddef>

#include "engine/zstdlib/ztypes.h"

class ZRepeatedLines {
 public:
  static constexpr u32 MaxLines = 1u << 16;
  static constexpr size_t KeptText = 400;

  // Where counts are given out: the text of one line of the log, ending in a line break.
  using Emit = void (*)(void* context, const char* text);

  ZRepeatedLines() = default;
  ZRepeatedLines(const ZRepeatedLines&) = delete;
  ZRepeatedLines& operator=(const ZRepeatedLines&) = delete;
  ~ZRepeatedLines();

  // Counts the line (a whole line of the log). Answers the text to log for it now, formatted into
  // out of the given capacity: the line itself the first time, the line with its count when the
  // count reaches a power of ten; null otherwise.
  const char* Note(const char* line, char* out, size_t capacity);
  // Emits the count of every line repeated since its count was last given, and forgets all lines.
  void Flush(Emit emit, void* context);

 private:
  struct Line {
    u64 hash;
    u64 count;     // times the line came
    u64 reported;  // the count last given out
    char* text;    // without its line break, cut to KeptText - 1 bytes
  };

  Line* Find(u64 hash);
  // The line kept anew, counted once; null when it cannot be kept.
  Line* Add(u64 hash, const char* line);
  // Room for twice the lines; false at MaxLines or without memory.
  bool Grow();
  // The index slot of the hash: its line's, or the free one where it goes.
  u32 IndexSlot(u64 hash) const;
  void Forget();

  Line* m_lines = nullptr;  // in the order they first came
  u32 m_count = 0;
  u32 m_capacity = 0;
  // Line numbers plus one (0: free), by hash, with linear probing; twice the lines' capacity, so at
  // most half full.
  u32* m_index = nullptr;
  u32 m_indexSize = 0;
};
