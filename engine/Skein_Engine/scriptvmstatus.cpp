// The status lines of the ScriptPlot display: a header, its underline and one line per process
// with its status word, instruction offset, owner, run state, awaited event and state.
#include <cstring>
#include <iterator>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Shared/scripthostinterface.h"

namespace {

// The precisions clip long texts so that the columns stay aligned: the status column is 12 wide
// but takes 10 characters, and "Constructing" shows as "Constructi".
constexpr const char* TopLevelFormat = " %8x %6x %-34.34s %-12.10s %-14.14s %-28.28s";
// A thread's owner is indented by one place.
constexpr const char* ThreadFormat = " %8x %6x  %-33.33s %-12.10s %-14.14s %-28.28s";

// Indexed by the run state's number, so the order must follow the run states of Process_t.
const char* const RunStateNames[] = {"Constructing", "Running",      "Sleeping",
                                     "DelayedSleep", "WaitForEvent", "WaitForEventTO"};

}  // namespace

const char* ScriptVM_t::StatusText(Process_t* process, bool plainStatus, char* buffer, size_t capacity) {
  u32 state = process->GetRunState();
  if (state == Process_t::Sleeping && !plainStatus) {
    float now = m_host ? m_host->GetTime() : 0.0f;
    ScriptHostFormat(buffer, capacity, "%s %.1f", "Sleep", double(process->GetWakeTime() - now));
    return buffer;
  }
  return state < std::size(RunStateNames) ? RunStateNames[state] : "<unknown>";
}

const char* ScriptVM_t::FormatStatusLine(Process_t* process, bool plainStatus) {
  // Lives until the line is formatted, since StatusText may answer with a pointer to it.
  char status[32];
  const char* awaited = nullptr;
  if (process->GetRunState() == Process_t::WaitForEvent) awaited = process->GetAwaitedEventName();
  const char* format = process->GetParent() && !plainStatus ? ThreadFormat : TopLevelFormat;
  const char* stateName = process->GetStateName();
  ScriptHostFormat(m_statusLine, sizeof m_statusLine, format, process->GetStatusWord(),
                   process->GetInstructionOffset(), process->GetOwnerName(),
                   StatusText(process, plainStatus, status, sizeof status), awaited ? awaited : "",
                   stateName ? stateName : "");
  return m_statusLine;
}

const char* ScriptVM_t::GetStatusLine(u32 n, Process_t** process) {
  if (process) *process = nullptr;
  if (n <= 1) {
    ScriptHostFormat(m_statusLine, sizeof m_statusLine, TopLevelFormat, 0u, 0u, "name", "status", "event",
                     "state");
    // The header is formatted first in both cases, so the dashes overwrite a text of exactly the
    // header's length and its terminator stays.
    if (n == 1) memset(m_statusLine, '-', strlen(m_statusLine));
    return m_statusLine;
  }
  Process_t* at = GetProcess(n - 2);
  if (!at) return nullptr;
  if (process) *process = at;
  return FormatStatusLine(at, false);
}

const char* ScriptVM_t::GetProcessStatusLine(Process_t* process) {
  if (!process) return nullptr;
  return FormatStatusLine(process, true);
}
