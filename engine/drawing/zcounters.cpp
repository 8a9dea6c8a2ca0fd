/*
 * Measures nested stretches of code in clock cycles and prints them as a text table. StartCounter
 * opens a counter under the one already open and StopCounter closes it, so m_open and the parent
 * pointers form a stack, and pairs must close innermost first. Update ends a frame: it files each
 * total in a ring of past frames and clears the running values. DrawTable has to come before
 * Update, because it prints those running values. Counters point at each other inside the table's
 * records, so the code relies on records staying where they are.
 */
#include "engine/drawing/zcounters.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/linkreftab.h"
#include "platform/win/pwinclock.h"

namespace {

constexpr int RecordsPerBlock = 8;
// Rounded up to whole words: with 8-byte words, a 20-byte counter would take 3.
constexpr int RecordWords = int((sizeof(ZCounter) + sizeof(uword) - 1) / sizeof(uword));

bool SameName(const char* a, const char* b) { return strncmp(a, b, ZCounter::NameLength) == 0; }

s64 PlatformCycles() { return PlatformReadCycleCounter(); }

}  // namespace

// Overheads are this clock minus the caller's stamp, so stamps must come from the same clock.
ZCounters::ZCounters() : m_clock(&PlatformCycles) {}

ZCounters::~ZCounters() { delete m_table; }

// The counter sits one word into its record; Insert steps back by that word to get from a counter
// to its record.
ZCounter* ZCounters::Of(uword* record) { return std::launder(reinterpret_cast<ZCounter*>(record + 1)); }

bool ZCounters::TimersOn() { return SysInterface && SysInterface->AreTimersOn(); }

int ZCounters::GetCount() { return m_table ? m_table->GetCount() : 0; }

// The key is name plus open parent, so one name used under two parents gives two counters. The
// table must exist, which StartCounter sees to first.
ZCounter* ZCounters::Find(const char* name) {
  REFTABITER it;
  m_table->StartLoop(&it);
  while (uword* record = m_table->GetNextRecordNoCheck(&it)) {
    ZCounter* counter = Of(record);
    if (counter->parent == m_open && SameName(counter->name, name)) return counter;
  }
  return nullptr;
}

// A new counter goes behind the record that follows its parent's, so a parent's children keep the
// order they were made in.
ZCounter* ZCounters::Insert(const char* name) {
  uword* after = m_open ? m_table->GetNextOf(reinterpret_cast<uword*>(m_open) - 1) : nullptr;
  uword* record = after ? m_table->InsertBefore(m_table->GetNextOf(after), 0) : m_table->Add(0);
  auto* counter = ::new (record + 1) ZCounter{};
  counter->depth = m_depth;
  counter->parent = m_open;
  snprintf(counter->name, sizeof counter->name, "%s", name ? name : "");
  return counter;
}

void ZCounters::StartCounter(s64 stamp, const char* name) {
  if (m_disabled) return;
  if (!m_table) m_table = new LINKREFTAB(RecordsPerBlock, RecordWords);
  ZCounter* counter = Find(name ? name : "");
  if (!counter) counter = Insert(name);
  // Timing runs from the caller's stamp, so the lookup and insertion above count as the counter's
  // own time until TakeOutOverheads removes them as startOverhead.
  counter->startStamp = u64(stamp);
  if (counter->parent != m_open) {
    counter->moved = 1;
    counter->parent = m_open;
  }
  m_open = counter;
  ++m_depth;
  counter->startOverhead += u64(m_clock() - stamp);
}

void ZCounters::StopCounter(s64 stamp, const char* name) {
  if (m_disabled) return;
  ZCounter* counter = m_open;
  if (!counter) {
    SysCom->SetSource(ZSRC)->Printf("Missing StartCounter for %s!", name ? name : "(null)");
    m_disabled = 1;
    return;
  }
  // A null name closes whatever is open. A wrong name switches counting off, since the stack can
  // no longer be trusted.
  if (name && !SameName(counter->name, name)) {
    SysCom->SetSource(ZSRC)->Printf("Missing StopCounter for %s", counter->name);
    m_disabled = 1;
    return;
  }
  u64 spent = u64(stamp) - counter->startStamp;
  counter->total += spent;
  // Children's time is still included here; TakeOutOverheads subtracts it.
  counter->self += spent;
  ++counter->calls;
  m_open = counter->parent;
  --m_depth;
  // This time lies after the stop stamp, so it lands in the parent's measurement and not in this
  // counter's.
  counter->stopOverhead += u64(m_clock() - stamp);
}

// Leaves a single record whose name is the message. DrawTable does not look at m_disabled, so the
// message still appears as a table row.
void ZCounters::ResetToPairingError() {
  delete m_table;
  m_table = new LINKREFTAB(RecordsPerBlock, RecordWords);
  auto* counter = ::new (m_table->Add(0) + 1) ZCounter{};
  snprintf(counter->name, sizeof counter->name, "%s", "Not pairing correct");
  m_open = nullptr;
  m_disabled = 1;
}

void ZCounters::Update() {
  if (m_disabled || !TimersOn()) return;
  if (m_depth != 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Time Counters not pairing correctly -> Disabling Counters");
    // Must be printed before the reset, which deletes the table that m_open points into.
    SysCom->SetSource(ZSRC)->Printf("Last counter was %s", m_open ? m_open->name : "(none)");
    return ResetToPairingError();
  }
  // Taken before removals, so that DrawTable can tell that the table shrank and blank the rows
  // left over.
  m_lastCount = GetCount();
  if (m_table) {
    REFTABITER it;
    m_table->StartLoop(&it);
    while (uword* record = m_table->GetNextRecordNoCheck(&it)) {
      ZCounter* counter = Of(record);
      counter->history[m_frameIndex] = counter->total;
      counter->total = counter->self = 0;
      if (counter->calls > 0) {
        counter->lastFrame = m_frameIndex;
        counter->calls = 0;
        counter->startOverhead = counter->stopOverhead = 0;
      } else if (counter->lastFrame != m_frameIndex || counter->keep) {
        counter->startOverhead = counter->stopOverhead = 0;
      } else {
        // Not stopped for a whole round of the history.
        m_table->RemoveAt(&it);
      }
    }
  }
  m_open = nullptr;
  m_frameIndex = (m_frameIndex + 1) % ZCounter::HistoryFrames;
}

void ZCounters::ClearHistory() {
  if (m_disabled || !TimersOn() || !m_table) return;
  REFTABITER it;
  m_table->StartLoop(&it);
  while (uword* record = m_table->GetNextRecordNoCheck(&it))
    memset(Of(record)->history, 0, sizeof ZCounter::history);
}

// The table ---------------------------------------------------------------------------------------

namespace {

constexpr int NameColumn = 0;
constexpr int ValueColumn = 20;
constexpr int MaxIndent = 100;
constexpr int BlankWidth = 27;
constexpr float FrameSeconds = 0.016666668f;  // the table measures in 1/60-second frames

// Where the next line of the table goes: the rows below the first row, going on in the right half
// of the grid once the rows run out.
struct TableCursor {
  TableCursor(int first, int columns, int rowCount)
      : firstRow(first), rows(rowCount), halfWidth(columns / 2), row(first + 1) {}
  void Next() {
    // The row limit belongs to the grid, not the table: with firstRow 2, 80 columns and 30 rows,
    // lines fill rows 3 to 29, then go on at column 40, row 3.
    if (++row < rows) return;
    row = firstRow + 1;
    column += halfWidth;
  }

  int firstRow;
  int rows;
  int halfWidth;
  int row;
  int column = 0;
};

// A value that bookkeeping corrections may have taken below zero.
double Signed(u64 cycles) { return double(s64(cycles)); }

}  // namespace

// Changes the counters in place, so it may run only once per frame; Update then files the
// corrected totals. Example: a parent measures 100 and its child 42, with a start overhead of 2
// and a stop overhead of 3. The child drops to 40, the parent's self to 100 - (5 + 40) = 55 and
// its total to 95, which is 55 + 40.
void ZCounters::TakeOutOverheads() {
  REFTABITER it;
  m_table->StartLoop(&it);
  while (uword* record = m_table->GetNextRecordNoCheck(&it)) {
    ZCounter* counter = Of(record);
    counter->total -= counter->startOverhead;
    counter->self -= counter->startOverhead;
  }
  m_table->StartLoop(&it);
  while (uword* record = m_table->GetNextRecordNoCheck(&it)) {
    ZCounter* counter = Of(record);
    if (counter->moved || !counter->parent) continue;
    u64 bookkeeping = counter->startOverhead + counter->stopOverhead;
    // The child's total must already be free of its own start overhead, hence the separate first
    // pass.
    counter->parent->self -= bookkeeping + counter->total;
    ZCounter* ancestor = counter->parent;
    // Each enclosing total also contains this bookkeeping; at most ten levels are corrected.
    for (int i = 0; ancestor && !ancestor->moved && i < 10; ++i, ancestor = ancestor->parent)
      ancestor->total -= bookkeeping;
  }
}

void ZCounters::BlankRows(int firstRow, int columns, int rows, int count) {
  TableCursor cursor(firstRow, columns, rows);
  for (int i = 0; i < count; ++i, cursor.Next())
    SysInterface->DebugText(cursor.column, cursor.row, "%*s", BlankWidth, "");
}

int ZCounters::DrawTable(int firstRow, int columns, int rows) {
  if (!m_table || !SysInterface) return 0;
  if (SysInterface->GetTimersValue() == 0.0f) {
    // Blanks once, on the first call after the timers were turned off. The two extra lines cover
    // the SUM line and one more.
    if (m_tableShown) BlankRows(firstRow, columns, rows, GetCount() + 2);
    m_tableShown = false;
    return 0;
  }
  m_tableShown = true;
  if (m_lastCount > GetCount()) BlankRows(firstRow, columns, rows, m_lastCount + 2);

  REFTABITER it;
  TableCursor names(firstRow, columns, rows);
  m_table->StartLoop(&it);
  while (uword* record = m_table->GetNextRecordNoCheck(&it)) {
    ZCounter* counter = Of(record);
    int indent = counter->depth < MaxIndent ? counter->depth : MaxIndent;
    SysInterface->DebugText(names.column + NameColumn, names.row, "%*s%s", indent, "", counter->name);
    names.Next();
  }
  TakeOutOverheads();
  SysInterface->DebugText(ValueColumn, firstRow, "    Total Raw   Peak   Avg.  Calls   Cycles");

  float cyclesPerSecond = SysInterface->GetCyclesPerSecond();
  // Converts cycles to 1/60-second frames: at 3,000,000,000 cycles per second, 25,000,000 cycles
  // print as about 0.500. Without a known rate the factor is 0, which also suppresses the SUM line
  // and its division.
  double k = cyclesPerSecond > 0.0f ? 1.0 / double(cyclesPerSecond * FrameSeconds) : 0.0;
  double sum = 0.0;
  // A fresh cursor over the same record order puts each value on the row of its name.
  TableCursor values(firstRow, columns, rows);
  m_table->StartLoop(&it);
  while (uword* record = m_table->GetNextRecordNoCheck(&it)) {
    ZCounter* counter = Of(record);
    double peak = Signed(counter->history[0]), all = 0.0;
    for (u64 frame : counter->history) {
      if (Signed(frame) > peak) peak = Signed(frame);
      all += Signed(frame);
    }
    SysInterface->DebugText(values.column + ValueColumn, values.row, ":  %.3f %.3f %2.3f %.3f %4d %8d",
                            Signed(counter->total) * k, Signed(counter->self) * k, peak * k,
                            all * k * (1.0 / ZCounter::HistoryFrames), counter->calls,
                            int(u32(counter->self)));
    // Self times do not overlap, so adding them counts nested work once; adding totals would count
    // it again at each level.
    sum += Signed(counter->self) * k;
    values.Next();
  }
  if (sum != 0.0) {
    // The second figure is the frame rate this load would allow: a sum of 0.5 frames gives 120, a
    // sum of 2 gives 30.
    SysInterface->DebugText(values.column + 1, values.row, "SUM:               :        %.3f - %.3f", sum,
                            60.0 / sum);
    values.Next();
  }
  return values.row;
}
