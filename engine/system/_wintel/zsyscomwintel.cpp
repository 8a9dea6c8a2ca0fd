/*
 * Sends the engine's log messages to their receivers: standard output or a sink, the console, a
 * connected debug tool and the debugger output. The printing methods compose a line and pass it on
 * under one lock, and a per-thread flag drops a message raised while its own thread is already
 * sending one. Console output from other threads waits in a ring that the main thread drains. The
 * tool's messages come in through PumpToolMessages and lead to registration, console commands and
 * profiling records. Printf, PrintfOnce and PrintfRepeated stay silent until ConnectDebugTool has
 * set m_ready.
 */
#include "engine/system/_wintel/zsyscomwintel.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/system/_wintel/zerrorlog.h"
#include "engine/system/zfatalhooksite.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zlittleendian.h"
#include "platform/win/patom.h"
#include "platform/win/pwin.h"

ZSysComWintel::Sink ZSysComWintel::s_sink = nullptr;

namespace {

// Tool message kinds.
enum ToolKind {
  // The kind travels in the low byte of wParam and the program's id above it, so kinds have to
  // stay below 256. Kinds 2 to 7 are handled when they come in, the others are sent out.
  ToolRegister = 2,
  ToolRegisterAndAnswer = 3,
  ToolLeaving = 4,
  ToolCommand = 5,
  ToolProfileOn = 6,
  ToolProfileOff = 7,
  ToolAnswer = 8,
  ToolHello = 9,
  ToolGoodbye = 10,
  ToolText = 12,
  ToolProfileRemoved = 21,
  ToolProfileEnd = 22,
};

enum DataKind { DataLogText = 0, DataProfileRecord = 2 };

constexpr size_t MaxProfileNames = 1000;

// A thread that is already emitting a message (a console or memory system that logs while a
// message goes out) drops further messages instead of waiting for itself.
thread_local bool t_inChannel = false;

class ChannelEntry {
 public:
  // Only the outermost entry of a thread counts as entered, and only it clears the flag; a nested
  // one leaves the flag set for the message still under way.
  ChannelEntry() : m_entered(!t_inChannel) { t_inChannel = true; }
  ~ChannelEntry() {
    if (m_entered) t_inChannel = false;
  }
  explicit operator bool() const { return m_entered; }

 private:
  bool m_entered;
};

void EnsureNewline(char* text, size_t capacity) {
  size_t n = strlen(text);
  // A text that leaves no room for both the newline and the terminator stays as it is.
  if ((n == 0 || text[n - 1] != '\n') && n + 1 < capacity) {
    text[n] = '\n';
    text[n + 1] = 0;
  }
}

// A short line of the log: the formatted text, cut to its size, ending in a line break.
void FormatShortLine(char* buffer, size_t capacity, const char* format, va_list args) {
  ZSysCom::FormatBounded(buffer, capacity - 1, format, args);
  EnsureNewline(buffer, capacity);
}

bool HasOption(const char* name) {
  zstring value;
  return SysInterface && SysInterface->GetOption(name, &value);
}

}  // namespace

ZSysComWintel::ZSysComWintel() { m_messageId = PlatformRegisterWindowMessage("ZSystemMessage"); }

ZSysComWintel::~ZSysComWintel() {
  Release();
  // The goodbye has to go out before the link closes. Release comes first because flushing the
  // repeated lines still logs, to the tool too.
  PostToTool(ToolGoodbye, 0, false);
  m_toolLink.Close();
  free(m_queuedLines);
}

int ZSysComWintel::Format(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatV(buffer, format, args);
  va_end(args);
  return n;
}

void ZSysComWintel::Release() {
  m_repeatedLines.Flush(
      [](void* self, const char* text) { static_cast<ZSysComWintel*>(self)->PrintAlways("%s", text); }, this);
  delete m_onceTable;
  m_onceTable = nullptr;
  ZSysCom::Release();
}

// Only the pointer is kept, so the name has to outlive the message, as a string literal does.
// Returning this lets a print call follow in the same expression.
ZSysCom* ZSysComWintel::SetSource(const char* file, int line) {
  s_sourceFile = file ? file : "";
  s_sourceLine = line;
  return this;
}

void ZSysComWintel::Emit(const char* text) {
  if (s_sink) {
    s_sink(text);
  } else {
    fputs(text, stdout);
    fflush(stdout);
  }
}

// Writes "(file:line)" and the message, and returns where the message starts, or 0 when the tag
// was dropped. The buffer must hold MessageSize bytes.
size_t ZSysComWintel::ComposeTagged(char* buffer, bool checkLength, const char* format, va_list args) {
  snprintf(buffer, MessageSize, "(%s:%d)", s_sourceFile, s_sourceLine);
  size_t tag = strlen(buffer);
  size_t room = MessageSize - tag - 1;  // one byte stays free for the newline
  if (checkLength && tag + strlen(format) >= size_t(MessageSize)) {
    StrCopyBounded(buffer + tag, room, "[Message too long]");
  } else {
    FormatBounded(buffer + tag, room, format, args);
  }
  // A message that carries its own source tag keeps only that one.
  if (buffer[tag] == '(') {
    // Text composed by PrintfOnce or PrintfRepeated comes back through Printf with its tag at the
    // front; this step removes the second tag.
    memmove(buffer, buffer + tag, strlen(buffer + tag) + 1);
    return 0;
  }
  return tag;
}

// The option is looked up on the first messages only, since the options may not be read yet; only
// the main thread reads the option store.
void ZSysComWintel::UpdateDebuggerOutput() {
  if (m_optionCountdown <= 0 || !OnMainThread()) return;
  --m_optionCountdown;
  m_debuggerOutput = false;
  if (HasOption("VStudioDebug")) {
    m_debuggerOutput = true;
    m_optionCountdown = 0;
  }
}

void ZSysComWintel::Printf(const char* format, ...) {
  if (!m_ready) return;
  va_list args;
  va_start(args, format);
  EmitPrintf(format, args);
  va_end(args);
}

void ZSysComWintel::EmitPrintf(const char* format, va_list args) {
  // The entry is tested before the lock: std::mutex is not recursive, so a message raised by this
  // thread while it holds m_lock must not reach the lock again.
  ChannelEntry entry;
  if (!entry) return;
  std::lock_guard<std::mutex> hold(m_lock);
  UpdateDebuggerOutput();
  char buffer[MessageSize];
  size_t start = ComposeTagged(buffer, true, format, args);
  EnsureNewline(buffer, sizeof buffer);
  Emit(buffer);
  if (SysMem && SysMem->ConsoleEcho()) EchoToConsole(buffer);
  if (m_toolWindow) {
    SendTextToTool(buffer);
  } else if (m_debuggerOutput) {
    PlatformDebugOutput(buffer + start);
  }
}

void ZSysComWintel::PrintAlways(const char* format, ...) {
  va_list args;
  va_start(args, format);
  EmitPrintf(format, args);
  va_end(args);
}

// Returns true only for the call that first logs the text. The source tag is normally part of the
// key, so the same words from two source lines are logged once each.
bool ZSysComWintel::PrintfOnce(const char* format, ...) {
  if (!m_ready) return false;
  char buffer[MessageSize];
  va_list args;
  va_start(args, format);
  ComposeTagged(buffer, false, format, args);
  va_end(args);
  {
    ChannelEntry entry;
    if (!entry) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_onceTable) m_onceTable = new STRINGREFTAB(32);
    if (!m_onceTable->AddOnce(buffer)) return false;
  }
  // Done outside the block, since Printf takes the entry and the lock again and would drop the
  // message while this entry is alive.
  Printf("%s", buffer);
  return true;
}

void ZSysComWintel::PrintfRepeated(const char* format, ...) {
  if (!m_ready) return;
  char line[MessageSize];
  va_list args;
  va_start(args, format);
  ComposeTagged(line, true, format, args);
  va_end(args);
  EnsureNewline(line, sizeof line);
  // The count is worked out under the lock and logged after it, as logging takes it again.
  char counted[MessageSize];
  const char* text = nullptr;
  {
    ChannelEntry entry;
    if (!entry) return;
    std::lock_guard<std::mutex> hold(m_lock);
    text = m_repeatedLines.Note(line, counted, sizeof counted);
  }
  if (text) Printf("%s", text);
}

// Carries no source tag and does not wait for m_ready, so ConnectDebugTool can log through it
// while it is still setting up.
void ZSysComWintel::LogMessage(const char* format, ...) {
  ChannelEntry entry;
  if (!entry) return;
  std::lock_guard<std::mutex> hold(m_lock);
  char buffer[ShortSize + 1];
  va_list args;
  va_start(args, format);
  FormatShortLine(buffer, sizeof buffer, format, args);
  va_end(args);
  Emit(buffer);
  if (m_toolWindow) SendTextToTool(buffer);
}

void ZSysComWintel::ConsolePrintf(const char* format, ...) {
  char buffer[ShortSize + 1];
  va_list args;
  va_start(args, format);
  FormatShortLine(buffer, sizeof buffer, format, args);
  va_end(args);
  ChannelEntry entry;
  if (!entry) return;
  std::lock_guard<std::mutex> hold(m_lock);
  EchoToConsole(buffer);
}

// The console ------------------------------------------------------------------------------------

void ZSysComWintel::EchoToConsole(const char* text) {
  // Callers hold m_lock, which guards the ring. The main thread drains the ring before its own
  // line, so that lines queued earlier by other threads come first.
  if (!OnMainThread()) return QueueConsoleLine(text);
  DrainConsoleQueue();
  if (!SysInterface) return;
  if (ZConsole* console = SysInterface->GetConsole()) console->Printf("%s", text);
}

void ZSysComWintel::QueueConsoleLine(const char* text) {
  if (!m_queuedLines) {
    m_queuedLines = static_cast<char*>(malloc(size_t(QueuedLineCount) * QueuedLineSize));
    if (!m_queuedLines) return;
  }
  // A full queue gives up its oldest line, as the console would scroll it out.
  if (m_queueCount == QueuedLineCount) {
    m_queueHead = (m_queueHead + 1) % QueuedLineCount;
    --m_queueCount;
  }
  // The first free slot behind the queued lines. In a full ring of N lines with head 0, the oldest
  // goes, head becomes 1 and the count N - 1, so the new line takes slot 0.
  int slot = (m_queueHead + m_queueCount) % QueuedLineCount;
  StrCopyBounded(m_queuedLines + size_t(slot) * QueuedLineSize, QueuedLineSize, text);
  ++m_queueCount;
}

void ZSysComWintel::DrainConsoleQueue() {
  ZConsole* console = SysInterface ? SysInterface->GetConsole() : nullptr;
  // Without a console the lines are still taken out, and lost.
  for (; m_queueCount > 0; --m_queueCount) {
    if (console) console->Printf("%s", m_queuedLines + size_t(m_queueHead) * QueuedLineSize);
    m_queueHead = (m_queueHead + 1) % QueuedLineCount;
  }
}

void ZSysComWintel::EchoQueuedLines() {
  if (!OnMainThread()) return;
  ChannelEntry entry;
  if (!entry) return;
  std::lock_guard<std::mutex> hold(m_lock);
  DrainConsoleQueue();
}

void ZSysComWintel::SendTextToTool(const char* text) {
  m_toolLink.Send(ToolLink::FrameData, DataLogText, uword(m_programWindow), text, u32(strlen(text) + 1));
}

void ZSysComWintel::DataToDebug(const char* format, ...) {
  if (!m_toolWindow) return;
  char text[ShortSize];
  va_list args;
  va_start(args, format);
  FormatBounded(text, sizeof text, format, args);
  va_end(args);
  if (!*text) {
    SetSource(ZSRC)->Printf("ZSysComWintel::DataToDebug: Tried to send empty string");
    return;
  }
  u32 wParam = u32(m_programId * 256 + ToolText);
  if (!m_toolLink.Send(ToolLink::FrameText, wParam, 0, text, u32(strlen(text)))) {
    SetSource(ZSRC)->Printf("ZSysComWintel::DataToDebug: Couldn't send \"%s\"", text);
  }
}

void ZSysComWintel::FatalError(const char* format, ...) {
  char message[ShortSize];
  va_list args;
  va_start(args, format);
  FormatBounded(message, sizeof message, format, args);
  va_end(args);
  // Printed even before the channel is ready: a fatal error is never lost.
  SetSource(ZSRC);
  PrintAlways("ERROR: %s", message);
  if (IsDebuggerAttached()) PlatformDebugBreak();
  // The hook may unwind (a scene load ends cleanly) or record (tests), and reads the message as what
  // failed; otherwise the program ends.
  if (FatalErrorHook) CallFatalErrorHookAt({ZSRC, message});
  // The run ends here: what ended it stays in the error log, where a player looks after the window
  // is gone.
  char time[26];
  ErrorLog::FormatLocalTime(time);
  ErrorLogPrintf("Fatal error on %.24s: %s\n", time, message);
  if (SysInterface) SysInterface->CloseRenderWindows();
  if (!HasOption("UseTryCatchMainLoop")) {
    PlatformMessageBox(message, "Fatal error");
    if (SysInterface) SysInterface->SetRefTabLoopCheck(false);
  }
  // _exit runs no destructors or atexit handlers and need not flush stdio, so pending output is
  // written here first.
  fflush(stdout);
  fflush(stderr);
  _exit(-1);
}

void ZSysComWintel::PostToTool(int kind, uword value, bool wait) {
  // Without a known tool window a posted message goes to whoever is connected.
  if (wait && !m_toolWindow) return;
  // Program 3 sending ToolHello gives 3 * 256 + 9 = 777; HandleToolMessage splits incoming values
  // the same way, 777 / 256 = 3 and 777 & 0xFF = 9.
  m_toolLink.Send(ToolLink::FrameMessage, u32(m_programId * 256 + kind), value, nullptr, 0);
}

void ZSysComWintel::ConnectDebugTool(void* programWindow) {
  m_programWindow = programWindow;
  PostToTool(ToolHello, uword(programWindow), false);
  if (!HasOption("DebugToolSocket")) {
    m_ready = true;
    return;
  }
  char error[256];
  if (m_toolLink.Open(error, sizeof error)) {
    LogMessage("INFORMATION: debug tool socket %s", m_toolLink.Path());
    // Give a waiting tool a second to connect and register.
    for (int i = 0; i < 200 && !m_toolWindow; ++i) PumpToolMessages(5);
  } else {
    LogMessage("WARNING: no debug tool socket: %s", error);
  }
  // Set last: during the wait above Printf stays silent and HandleToolMessage discards commands.
  m_ready = true;
}

void ZSysComWintel::PumpToolMessages(int timeoutMs) { m_toolLink.Poll(timeoutMs, OnToolEvent, this); }

void ZSysComWintel::OnToolEvent(void* self, const ToolEvent& event) {
  auto* com = static_cast<ZSysComWintel*>(self);
  switch (event.kind) {
    case ToolEvent::Connected:
      com->PostToTool(ToolHello, uword(com->m_programWindow), false);
      break;
    case ToolEvent::Message:
      com->HandleToolMessage(event.wParam, uword(event.lParam));
      break;
    case ToolEvent::Text: {
      // Texts stand in for atoms; only commands come as texts.
      u32 owner = event.wParam / 256;
      // Commands for another program have to be refused before the atom is made, because
      // HandleToolMessage returns early for them and would leave the atom undeleted. Owner 0
      // addresses every program.
      if ((event.wParam & 0xFF) != ToolCommand || (owner != 0 && owner != u32(com->m_programId))) break;
      com->HandleToolMessage(event.wParam, PlatformAddAtom(event.text));
      break;
    }
    case ToolEvent::Disconnected:
      // Handled as a leaving message from the registered tool itself, so that profiling stops as
      // well.
      com->HandleToolMessage(uword(com->m_programId * 256 + ToolLeaving), uword(com->m_toolWindow.load()));
      com->m_toolWindow = nullptr;
      break;
  }
}

void ZSysComWintel::StopProfiling() {
  // The table's existence marks this program as a counted profiling consumer: +1 when
  // ToolProfileOn creates it, -1 here, so repeated messages of either kind leave the count
  // balanced.
  if (m_profileTable) {
    ReleaseProfileTable();
    if (SysInterface) SysInterface->ChangeProfilingConsumers(-1);
  }
  m_profileRequested = false;
}

uword ZSysComWintel::HandleToolMessage(uword wParam, uword lParam) {
  uword owner = wParam / 256;
  if (owner != 0 && owner != uword(m_programId)) return 0;
  switch (wParam & 0xFF) {
    case ToolRegister:
      if (!m_toolWindow) m_toolWindow = reinterpret_cast<void*>(lParam);
      break;
    case ToolRegisterAndAnswer:
      if (!m_toolWindow) m_toolWindow = reinterpret_cast<void*>(lParam);
      PostToTool(ToolAnswer, uword(m_programWindow), false);
      break;
    case ToolLeaving:
      if (m_toolWindow == reinterpret_cast<void*>(lParam)) m_toolWindow = nullptr;
      StopProfiling();
      break;
    case ToolCommand:
      if (!lParam) {
        LogMessage("ZSM_DOSETTING: Didn't get any string");
      } else if (m_ready) {
        RunToolCommand(u16(lParam));
      } else {
        // The receiver of a command has to delete its atom, even when the command is not run.
        PlatformDeleteAtom(u16(lParam));
      }
      break;
    case ToolProfileOn:
      if (!m_profileTable) {
        m_profileTable = new LINKREFTAB(128, ProfileRecordWords - 1);
        if (SysInterface) SysInterface->ChangeProfilingConsumers(+1);
      }
      m_profileRequested = true;
      break;
    case ToolProfileOff:
      StopProfiling();
      break;
    default:
      break;
  }
  return 0;
}

// A command line from the tool: its first word and the rest as the argument.
void ZSysComWintel::RunToolCommand(u16 atom) {
  char text[256];
  PlatformGetAtomName(atom, text, sizeof text);
  PlatformDeleteAtom(atom);
  // For "  speed = 20" the word is "speed" and the argument "20": the first separator is
  // overwritten with a terminator and the rest are skipped. A word alone gets an empty argument,
  // as the pointer then stays on the terminator.
  char* word = text + strspn(text, " \t");
  char* argument = word + strcspn(word, " \t=");
  if (*argument) *argument++ = 0;
  argument += strspn(argument, " \t=");
  if (SysInterface) SysInterface->HandleConsoleWord(word, argument);
}

void ZSysComWintel::SendProfileData() {
  // Polled first without waiting, so a ToolProfileOn that has just arrived is answered in this
  // call. Each answer clears the request, and the tool has to ask again for the next one.
  PumpToolMessages(0);
  if (!m_profileTable) return;
  if (m_profileRequested) {
    float perSecond = SysInterface ? SysInterface->GetCyclesPerSecond() : 0.0f;
    if (perSecond <= 0.0f) perSecond = 1e9f;
    // At 1e9 cycles per second the factor is 6e-8, so 16,666,667 cycles are reported as about 1.0.
    float timeFactor = 60.0f / perSecond;  // reported times are in 60 Hz frames
    REFTABITER it;
    m_profileTable->StartLoop(&it);
    while (uword* record = m_profileTable->GetNextRecord(&it)) {
      if (record[ProfileCycles]) {
        record[ProfileIdleFrames] = 0;
      } else {
        ++record[ProfileIdleFrames];
      }
      const char* geomName = ProfileGeomName(u32(record[ProfileGeomRef]));
      u32 handle = u32(record[ProfileMemoryHandle]);
      bool alive = ProfileRoutineExists(handle);
      // The idle count grows by one with each answered request and returns to zero with activity,
      // so a record goes at its 101st idle pass in a row, or at once when its geom name or routine
      // is gone.
      if (record[ProfileIdleFrames] > 100 || !geomName || !alive) {
        if (alive) ProfileForgetRecord(handle);
        PostToTool(ToolProfileRemoved, handle, false);
        m_profileTable->RemoveAt(&it);
        continue;
      }
      SendProfileRecord(record, geomName, timeFactor);
      // Cleared after sending, so the next record holds only the time since this one.
      record[ProfileCycles] = 0;
    }
  }
  PostToTool(ToolProfileEnd, 0, false);
  m_profileRequested = false;
}

// handle, event kind, time (f32), geom name and class name each with a NUL; the length given is
// that of the names plus 17.
void ZSysComWintel::SendProfileRecord(const uword* record, const char* geomName, float timeFactor) {
  if (!m_toolWindow) return;
  auto* className = reinterpret_cast<const char*>(record[ProfileClassName]);
  if (!className) className = "";
  size_t a = strlen(geomName), b = strlen(className);
  while (a + b > MaxProfileNames) {
    a /= 2;
    b /= 2;
    SetSource(ZSRC)->PrintfOnce("INFORMATION: Timedata names have been truncated");
  }
  // Zero filling supplies both terminators. The 12 bytes of numbers, the names and the terminators
  // take a + b + 14 of the a + b + 17 bytes sent, and the last three stay zero; names at the limit
  // of 1,000 fill the buffer exactly.
  u8 data[MaxProfileNames + 17] = {};
  StoreLE32(data, u32(record[ProfileMemoryHandle]));
  StoreLE32(data + 4, u32(record[ProfileEventKind]));
  float time = float(double(record[ProfileCycles]) * timeFactor);
  u32 timeBits;
  memcpy(&timeBits, &time, sizeof timeBits);
  StoreLE32(data + 8, timeBits);
  memcpy(data + 12, geomName, a);
  memcpy(data + 13 + a, className, b);
  m_toolLink.Send(ToolLink::FrameData, DataProfileRecord, uword(m_programWindow), data, u32(a + b + 17));
}

zstring GetUserAccountName() {
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  char account[256];
  passwd entry;
  passwd* found = nullptr;
  char scratch[4096];
  // getpwuid_r also returns 0 when the user has no entry and then leaves found null; the user's
  // number stands in for the name.
  if (getpwuid_r(geteuid(), &entry, scratch, sizeof scratch, &found) == 0 && found) {
    StrCopyBounded(account, sizeof account, found->pw_name);
  } else {
    snprintf(account, sizeof account, "%u", unsigned(geteuid()));
  }
  char text[sizeof host + sizeof account + 2];
  snprintf(text, sizeof text, "%s\\%s", host, account);
  return zstring(text);
}
