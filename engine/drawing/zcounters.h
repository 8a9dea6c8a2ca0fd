// The engine's named performance counters: nested scopes measured in cycles of the cycle counter,
// which code brackets with StartCounter and StopCounter while both debug values of the system
// interface (ip_debug, ip_timers) are set. Each render window embeds one set; the system interface's
// profile operations start and stop a scope in every window.
//
// A counter is named by its name and its enclosing scope: the same name under another parent is
// another counter. Counters live in a linked table in the order they were first met, children after
// their parent. Update closes a frame: it keeps each total in a history of HistoryFrames frames and
// drops a counter that was not stopped for that many frames. Unpaired starts and stops switch the
// counters off for the rest of the run; the program goes on.
//
// The time spent inside StartCounter and StopCounter is measured too and taken out of the totals
// the table shows, so deep nesting does not inflate the outer scopes. Main thread only.
#pragma once

#include "engine/zstdlib/ztypes.h"

class LINKREFTAB;

// One counter, kept in the extra words of its table record.
struct ZCounter {
  static constexpr int HistoryFrames = 50;
  static constexpr int NameLength = 19;  // characters compared and kept

  u64 total;                   // cycles inside the scope this frame, children included
  u64 self;                    // the same; the table takes the children out of it
  u64 startStamp;              // the stamp given to the last start
  u64 startOverhead;           // cycles spent in StartCounter for this scope this frame
  u64 stopOverhead;            // cycles spent in StopCounter for this scope this frame
  u64 history[HistoryFrames];  // totals of the last frames, by frame index
  char name[NameLength + 1];
  ZCounter* parent;  // the scope that was open when the counter was made (or last started)
  s32 depth;         // nesting depth when the counter was made: its indentation
  u8 moved;          // started since under another parent
  u8 group;          // selection group picked in the timer table: one of six bits, 0 for none
  s32 calls;         // stops this frame
  s32 keep;          // non-zero: never dropped
  s32 lastFrame;     // frame index of the last frame in which the counter was stopped
};

class ZCounters {
 public:
  // The cycle counter the bookkeeping time is measured with.
  using CycleClock = s64 (*)();

  ZCounters();
  ZCounters(const ZCounters&) = delete;
  ZCounters& operator=(const ZCounters&) = delete;
  virtual ~ZCounters();

  // Opens a scope under the open one; the caller read the stamp from the cycle counter just before.
  virtual void StartCounter(s64 stamp, const char* name);
  // Closes the innermost scope; a null name skips the check that it is the one named.
  virtual void StopCounter(s64 stamp, const char* name);
  // Closes the frame; must run with no scope open, else the counters are switched off.
  virtual void Update();
  virtual void ClearHistory();
  // Counters in the table (0 before the first start).
  virtual int GetCount();
  // The frame's index into the history, 0 to HistoryFrames - 1.
  virtual int GetFrameIndex() { return m_frameIndex; }
  // The counter table, null before the first start; ZCounters::Of reads its records.
  virtual LINKREFTAB* GetTable() { return m_table; }

  // The counter kept in a record of the table.
  static ZCounter* Of(uword* record);
  // Counters in the table when the last frame closed.
  int GetLastCount() const { return m_lastCount; }
  bool IsDisabled() const { return m_disabled != 0; }
  int GetDepth() const { return m_depth; }
  ZCounter* GetOpenCounter() const { return m_open; }
  void SetCycleClock(CycleClock clock) { m_clock = clock; }

  // The table on screen through the system interface's debug text, from the row below firstRow on,
  // in a text grid of columns x rows; a table longer than the grid goes on in the right half. It
  // takes the bookkeeping and the children out of the frame's values first (so it runs once a frame,
  // before Update). Returns the next free row, 0 when nothing was printed.
  int DrawTable(int firstRow, int columns, int rows);

 private:
  // Whether both debug values of the system interface are set.
  static bool TimersOn();
  ZCounter* Find(const char* name);
  ZCounter* Insert(const char* name);
  // Records the counters switched off with the one record "Not pairing correct".
  void ResetToPairingError();
  // Takes the bookkeeping cycles out of every total and the children out of every self.
  void TakeOutOverheads();
  void BlankRows(int firstRow, int columns, int rows, int count);

  int m_lastCount = 0;
  int m_frameIndex = 0;
  ZCounter* m_open = nullptr;
  LINKREFTAB* m_table = nullptr;
  int m_depth = 0;
  u8 m_disabled = 0;
  bool m_tableShown = false;
  CycleClock m_clock;
};
