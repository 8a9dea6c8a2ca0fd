// The log's memory of lines that come again and again (a fault met every frame, every record of a
// long input): such a line is logged once, its repeats are counted, and the count is logged when it
// reaches 10, 100, 1,000 and so on, and once more at the end. A few lines keep a log readable where
// hundreds of thousands would bury everything else.
//
// It remembers a fixed number of lines; a new line beyond them takes the place of the one seen least
// often, whose count is given out first. Its slots live on the C heap, as the log channel outlives
// the memory system. It takes no lock: the channel serialises every call.
#pragma once

#include <cstddef>

#include "engine/zstdlib/ztypes.h"

class ZRepeatedLines {
 public:
  static constexpr int SlotCount = 64;
  static constexpr size_t KeptText = 400;

  // Where counts are given out: the text of one line of the log, ending in a line break.
  using Emit = void (*)(void* context, const char* text);

  ZRepeatedLines() = default;
  ZRepeatedLines(const ZRepeatedLines&) = delete;
  ZRepeatedLines& operator=(const ZRepeatedLines&) = delete;
  ~ZRepeatedLines();

  // Counts the line (a whole line of the log). Answers the text to log for it now, formatted into
  // out of the given capacity: the line itself the first time, the line with its count when the
  // count reaches a power of ten; null otherwise. A line that pushes out another emits that one's
  // count first.
  const char* Note(const char* line, char* out, size_t capacity, Emit emit, void* context);
  // Emits the count of every line repeated since its count was last given, and forgets all lines.
  void Flush(Emit emit, void* context);

 private:
  struct Slot {
    u64 hash;
    u64 count;     // times the line came, 0 for a free slot
    u64 reported;  // the count last given out
    char text[KeptText];
  };

  Slot* Find(u64 hash);
  // A free slot, or the least-seen one after its count was emitted.
  Slot* Take(Emit emit, void* context);
  static void EmitCount(const Slot& slot, const char* when, Emit emit, void* context);

  Slot* m_slots = nullptr;
};
