// The frame's run of the script processes and the ScriptPlot table: a header, its underline and one
// line per process whose owner matches the wildcard, drawn on the engine's text grid.
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Engine/zscriptdlldata.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zstring.h"

namespace {

void PrintAt(int column, int row, const char* text) {
  if (SysInterface) SysInterface->DebugText(column, row, "%s", text);
}

}  // namespace

void ZScriptDll::Update() {
  m_data->vm->RunAll();
  const char* wildcard = m_data->plot.c_str();
  int lines = *wildcard ? PlotScripts(wildcard) : 0;
  BlankPlotRows(lines);
  m_data->previousPlotLines = lines;
}

void ZScriptDll::BlankPlotRows(int lines) {
  // Rows shown last frame and not now.
  for (int row = m_data->previousPlotLines + PlotFirstRow - 1; row >= lines + PlotFirstRow; --row)
    PrintAt(PlotColumn, row, " ");
}

s32 ZScriptDll::PlotScripts(const char* wildcard) {
  s32 printed = 0;
  Process_t* process = nullptr;
  for (u32 n = 0; const char* line = m_data->vm->GetStatusLine(n, &process); ++n) {
    // The header and its underline always show.
    if (process && WildcardCompare(process->GetOwnerName(), wildcard ? wildcard : "*") != 0) continue;
    PrintAt(PlotColumn, PlotFirstRow + printed, line);
    ++printed;
  }
  return printed;
}
