// The render window's frame and its debug overlays: the text grid, the timer table, the memory
// display, the console and the mouse cursor.
#include <algorithm>
#include <cstring>

#include "engine/drawing/zrenderdraw.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zconsole.h"

void ZRenderDraw::RenderFrame() {
  if (!SysInterface || !SysInterface->IsEngineInitialised()) return;
  HandleDebugKeys();
  if (!m_deviceReady) return;
  std::fill(std::begin(m_frameStats), std::end(m_frameStats), 0);
  if (BeginFrame()) {
    RenderViews();
    DrawOverlays();
    m_rowsPrinted = m_textRow;
    m_textRow = FirstTextRow;
    EndOfFrameStep();
    UpdateConsole();
    EndFrame();
  }
  Present();
  SysInterface->CountRenderedFrame();
  // The frame is closed once its table was drawn.
  m_counters.Update();
}

void ZRenderDraw::DrawOverlays() {
  if (IsConsoleShown()) DrawConsole();
  bool debugText = IsDebugTextOn();
  if (debugText && SysInterface->GetTimersValue() != 0.0f) {
    DrawTimers(TimerTableRow);
    DrawTimerGraph();
  }
  if (debugText && SysInterface->IsMemoryDisplayOn()) DrawMemoryDisplay();
  if (debugText) DrawDebugText();
  if (!IsConsoleShown() && IsCursorVisible()) DrawCursor(0);
}

// Rows the last frame printed and this one did not are blanked, then the grid is drawn and cleared.
void ZRenderDraw::DrawDebugText() {
  while (m_textRow < m_rowsPrinted) PrintLine(" ");
  if (!m_textGrid) return;
  DrawTextGrid(m_textGrid.get(), m_gridColumns, m_gridRows);
  memset(m_textGrid.get(), 0, size_t(m_gridColumns) * size_t(m_gridRows));
}

void ZRenderDraw::UpdateConsole() {
  ZConsole* console = SysInterface->GetConsole();
  if (!console) return;
  if (m_consoleToggle) {
    m_consoleToggle = 0;
    console->Toggle();
  }
  console->Update();
}

bool ZRenderDraw::IsConsoleShown() {
  ZConsole* console = SysInterface ? SysInterface->GetConsole() : nullptr;
  return console && (console->IsOpen() || console->IsVisible());
}

bool ZRenderDraw::IsDebugTextOn() {
  return !IsConsoleShown() && SysInterface && SysInterface->HasDebugOptions() && m_textGrid;
}

int ZRenderDraw::DrawTimers(int firstRow) {
  ZRenderDraw* first = FirstRenderWindow();
  if (!first) return 0;
  return m_counters.DrawTable(firstRow, first->GetTextColumns(), first->GetTextRows());
}

// Text grid -------------------------------------------------------------------------------------------

char* ZRenderDraw::TextGrid() {
  int columns = GetTextColumns(), rows = GetTextRows();
  if (!m_textGrid || columns != m_gridColumns || rows != m_gridRows) {
    m_textGrid.reset(new char[size_t(columns) * size_t(rows)]());
    m_gridColumns = columns;
    m_gridRows = rows;
  }
  return m_textGrid.get();
}

void ZRenderDraw::FreeTextGrid() {
  m_textGrid.reset();
  m_gridColumns = m_gridRows = 0;
}

void ZRenderDraw::PrintAt(int column, int row, const char* text) {
  if (!SysInterface || !SysInterface->HasDebugOptions() || !text) return;
  int columns = GetTextColumns(), rows = GetTextRows();
  if (column < 0 || column >= columns || row < 0 || row >= rows) return;
  char* line = TextGrid() + size_t(row) * size_t(columns);
  size_t length = strnlen(text, size_t(columns - column));
  memcpy(line + column, text, length);
  // What a longer text left behind on the row goes.
  for (int at = column + int(length); at < columns && line[at]; ++at) line[at] = 0;
}

void ZRenderDraw::PrintLine(const char* text) { PrintAt(0, m_textRow++, text); }
