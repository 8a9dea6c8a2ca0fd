// The update profiler: with the console variable "calls" set to a kind of update call, every call
// of that kind is timed and listed on screen, one line per call, three columns of 45 characters.
#pragma once

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class CConsoleCommandFloat;

class UpdateProfiler {
 public:
  static constexpr size_t LabelSize = 128;
  // The kinds of call, as the values of "calls".
  enum Kind { ClassFrameUpdate = 1, EventFrameUpdate = 2, ClassTimeUpdate = 3, EventTimeUpdate = 4 };

  // The process-wide profiler.
  static UpdateProfiler& Get();

  // Makes the console variable and registers it (at the end of every scene load).
  void Register();
  void Unregister();
  // Blanks the lines the last frame printed.
  void BlankLines();

  void SetMode(float mode) { m_mode = mode; }
  bool Measures(int kind) const { return m_mode == float(kind); }
  u32 GetLineCount() const { return m_lineCount; }

  // Makes the call, timed when the profiler measures this kind; label() names it on screen. The
  // label is taken before the call, which may end the object it names.
  template <class Call, class Label>
  void Run(int kind, Call&& call, Label&& label) {
    if (!Measures(kind)) {
      call();
      return;
    }
    char text[LabelSize];
    StrCopyBounded(text, sizeof text, label());
    s64 start = Begin(kind);
    call();
    End(start, text);
  }

 private:
  s64 Begin(int kind);
  void End(s64 start, const char* label);

  u32 m_frame = 0;
  u32 m_lineCount = 0;
  s64 m_startCycles = 0;
  float m_mode = 0.0f;
  CConsoleCommandFloat* m_variable = nullptr;
};
