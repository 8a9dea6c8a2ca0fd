/*
 * Times single calls with the cycle counter and prints each result at once as debug text in a
 * grid. Run puts Begin and End around the call: the first Begin of a new frame resets the line
 * count and prints the heading, and each End moves on to the next cell.
 */
#include "engine/enginedata/updateprofiler.h"

#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

namespace {

constexpr int ColumnWidth = 45;
constexpr int Columns = 3;
constexpr int FirstRow = 5;
constexpr int HeadingRow = 4;

const char* Heading(int kind) {
  switch (kind) {
    case UpdateProfiler::ClassFrameUpdate:
      return "ClassFrameUpdate";
    case UpdateProfiler::EventFrameUpdate:
      return "EventFrameUpdate";
    case UpdateProfiler::ClassTimeUpdate:
      return "ClassTimeUpdate";
    default:
      return "EventTimeUpdate";
  }
}

}  // namespace

UpdateProfiler& UpdateProfiler::Get() {
  static UpdateProfiler profiler;
  return profiler;
}

void UpdateProfiler::Register() {
  // Dropping an earlier variable first keeps a repeated call from leaking it or leaving it
  // registered.
  Unregister();
  m_variable = new CConsoleCommandFloat(
      "calls", "1=ClassFrameUpdate 2=EventsFrameUpdate 3=ClassTimeUpdate 4=EventsTimeUpdate", &m_mode,
      ZSettingRange{0.0, 4.0});
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_variable);
  m_lineCount = 0;
}

void UpdateProfiler::Unregister() {
  if (!m_variable) return;
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_variable);
  delete m_variable;
  m_variable = nullptr;
}

void UpdateProfiler::BlankLines() {
  if (!SysInterface) return;
  for (u32 i = 0; i < m_lineCount; ++i) {
    SysInterface->DebugText(int(i % Columns) * ColumnWidth, int(i / Columns) + FirstRow, " ");
  }
}

s64 UpdateProfiler::Begin(int kind) {
  if (!SysInterface) return 0;
  if (SysInterface->GetFrameCounter() != m_frame) {
    m_lineCount = 0;
    SysInterface->DebugText(0, HeadingRow, "%s", Heading(kind));
    m_frame = SysInterface->GetFrameCounter();
  }
  m_startCycles = SysInterface->ReadCycleCounter(ZSRC);
  return m_startCycles;
}

void UpdateProfiler::End(s64 start, const char* label) {
  if (!SysInterface) return;
  // The start is the caller's own copy, so a measured call inside another does not disturb the
  // outer time.
  s64 cycles = SysInterface->ReadCycleCounter(ZSRC) - start;
  SysInterface->DebugText(int(m_lineCount % Columns) * ColumnWidth, int(m_lineCount / Columns) + FirstRow,
                          "%8d %s", int(u32(cycles)), label);
  ++m_lineCount;
}
