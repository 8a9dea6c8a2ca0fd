/*
 * Runs the in-game console: key and character events edit one input line, ExecuteLine hands it to
 * the command list, and Printf collects output in a ring of fixed-size lines that GetLine reads
 * back. The input line holds the prompt at index 0, and the cursor is always its full length, so
 * editing happens only at the end. History is a second ring, of allocated strings. The completion
 * list borrows names from the command list and is dropped before commands change.
 */
#include "engine/zstdlib/zconsole.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zprefixlist.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr char Prompt = '>';
constexpr int MaxTypedLength = ZConsole::InputLineSize - 2;

// Modulo that stays inside 0 .. count - 1 for negative values too.
int Wrap(int value, int count) { return ((value % count) + count) % count; }

}  // namespace

ZConsole::ZConsole() {
  // If this allocation fails, Printf drops its text and GetLine returns empty lines.
  m_outputLines = static_cast<char*>(EngineAlloc(size_t(OutputLineCount) * OutputLineSize));
  if (m_outputLines) memset(m_outputLines, 0, size_t(OutputLineCount) * OutputLineSize);
  ClearInputLine();
}

ZConsole::~ZConsole() {
  EngineFree(m_outputLines);
  for (char*& entry : m_history) {
    EngineFree(entry);
    entry = nullptr;
  }
  delete m_completion;
  m_completion = nullptr;
}

void ZConsole::Update() {
  if (m_open) {
    m_visible = true;
    m_slidePosition += m_slideSpeed;
    if (m_slidePosition > 1.0f) m_slidePosition = 1.0f;
    return;
  }
  // The step is per call, not per second: at 0.2 a full slide takes about five updates. The panel
  // stays visible until it is completely shut.
  m_slidePosition -= m_slideSpeed;
  if (m_slidePosition <= 0.0f) {
    m_slidePosition = 0.0f;
    m_visible = false;
  }
}

void ZConsole::Printf(const char* format, ...) {
  if (!format || strlen(format) >= size_t(FormatLimit) || !m_outputLines) return;
  char text[FormatLimit];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Lines of the log channel begin with their source as "(file:line)": keep what follows it.
  const char* close = strchr(text, ')');
  const char* start = close ? close + 1 : text;
  StrCopyBounded(m_outputLines + size_t(m_writeLine) * OutputLineSize, OutputLineSize, start);
  m_writeLine = (m_writeLine + 1) % OutputLineCount;
}

const char* ZConsole::GetLine(int offset) {
  if (offset == 0) return m_inputLine;
  int n = offset + m_scrollOffset;
  if (n > OutputLineCount || n < -OutputLineCount || !m_outputLines) return "";
  // m_writeLine is the slot to be written next, so the newest line is one before it: with
  // m_writeLine at 0, offset -1 wraps to slot 999. A scroll offset of -3 makes the same call
  // return the fourth newest line.
  return m_outputLines + size_t(Wrap(m_writeLine + n, OutputLineCount)) * OutputLineSize;
}

void ZConsole::OnKeyDown(int virtualKey, int repeatCount) {
  int count = repeatCount > 0 ? repeatCount : 1;
  // Shift is excepted because Shift+Tab steps backwards through the matches; other keys make the
  // next Tab start a new search.
  if (virtualKey != KeyTab && virtualKey != KeyShift) m_completing = false;
  switch (virtualKey) {
    case KeyBackspace:
    case KeyDelete:
      RemoveLastCharacters(count);
      break;
    case KeyTab:
      Complete();
      break;
    case KeyEnter:
      ExecuteLine();
      break;
    case KeyShift:
      m_shift = true;
      break;
    case KeyEscape:
      ClearInputLine();
      break;
    case KeyPageUp:
      if (m_scrollOffset > -OutputLineCount) --m_scrollOffset;
      break;
    case KeyPageDown:
      if (m_scrollOffset < 0) ++m_scrollOffset;
      break;
    case KeyUp:
      HistoryStep(false);
      break;
    case KeyDown:
      HistoryStep(true);
      break;
    default:
      break;
  }
}

void ZConsole::OnKeyUp(int virtualKey, int) {
  if (virtualKey == KeyShift) m_shift = false;
}

void ZConsole::OnChar(int character, int repeatCount) {
  if (character < 0 || character > 255 || !isprint(character)) return;
  // The cursor counts the prompt, so it stops at 199, the last byte of the line, which holds the
  // terminator.
  for (int i = repeatCount > 0 ? repeatCount : 1; i > 0 && m_cursor - 1 < MaxTypedLength; --i) {
    m_inputLine[m_cursor++] = char(character);
    m_inputLine[m_cursor] = 0;
  }
}

void ZConsole::ExecuteLine() {
  // The command may print, or run another line through ExecuteText: work on a copy.
  char line[InputLineSize];
  StrCopyBounded(line, sizeof line, TypedText());
  if (*line) AddHistory(line);
  m_scrollOffset = 0;
  char* name = line + strspn(line, " ");
  if (!*name) return;
  char* blank = strchr(name, ' ');
  const char* argument = nullptr;
  if (blank) {
    *blank = 0;
    // Everything after the first blank is one argument, further blanks included. A name with just
    // a trailing blank, as completion leaves it, passes an empty text rather than null.
    argument = blank + 1;
  }
  if (!m_commands.Execute(name, argument)) {
    Printf("%s - Unknown command - use <commands> to display list", name);
  } else if (argument) {
    Printf("%s %s", name, argument);
  } else {
    Printf("%s", name);
  }
  ClearInputLine();
}

void ZConsole::RegisterCommand(CConsoleCommand* command) {
  // The completion list points at the command list's names, which may change now.
  EndCompletion();
  m_commands.Register(command);
}

void ZConsole::UnregisterCommand(CConsoleCommand* command) {
  EndCompletion();
  m_commands.Unregister(command);
}

// Replaces whatever was being typed and enters the history like a typed line. The text must not
// point into the input line, which is overwritten while it is read.
void ZConsole::ExecuteText(const char* text) {
  snprintf(m_inputLine, sizeof m_inputLine, "%c%s", Prompt, text ? text : "");
  m_cursor = int(strlen(m_inputLine));
  ExecuteLine();
}

bool ZConsole::Toggle() {
  m_open = !m_open;
  return m_open;
}

void ZConsole::HistoryStep(bool forward) {
  bool any = false;
  for (char* entry : m_history) any = any || entry;
  // Without an entry the loop below, which skips empty slots, would never end.
  if (!any) return;
  int step = forward ? 1 : -1;
  do {
    m_historyBrowse = Wrap(m_historyBrowse + step, HistorySize);
  } while (!m_history[m_historyBrowse]);
  SetTypedText(m_history[m_historyBrowse]);
}

void ZConsole::AddHistory(const char* text) {
  // The oldest entry is freed before the new text is copied, so the text must not be that entry.
  EngineFree(m_history[m_historyWrite]);
  m_history[m_historyWrite] = EngineStrDup(text ? text : "");
  m_historyWrite = (m_historyWrite + 1) % HistorySize;
  // Browsing restarts at the write slot, so the first step back reaches the entry just added.
  m_historyBrowse = m_historyWrite;
}

void ZConsole::SetTypedText(const char* text) {
  m_inputLine[0] = Prompt;
  // The bound of 199 includes the terminator, leaving room for 198 characters after the prompt.
  StrCopyBounded(m_inputLine + 1, MaxTypedLength + 1, text);
  m_cursor = int(strlen(m_inputLine));
}

void ZConsole::RemoveLastCharacters(int count) {
  while (count-- > 0 && m_cursor > 1) m_inputLine[--m_cursor] = 0;
}

void ZConsole::Complete() {
  const char* found;
  if (!m_completing) {
    delete m_completion;
    std::vector<const char*> names;
    REFTABITER it;
    STRINGREFTAB* table = m_commands.GetNames();
    table->StartLoopKeepGuard(&it);
    while (uword* record = table->GetNextRecordNoCheck(&it)) names.push_back(STRINGREFTAB::Text(record));
    m_completion = new ZPrefixList(names.data(), int(names.size()));
    // Only the first Tab searches by the typed text. Later ones step through the list, since the
    // line by then holds a found name and a blank.
    found = m_completion->FindFirst(TypedText());
  } else {
    found = m_shift ? m_completion->FindPrev() : m_completion->FindNext();
  }
  if (found) {
    char text[InputLineSize];
    snprintf(text, sizeof text, "%s ", found);
    SetTypedText(text);
  }
  // Set even when nothing matched, so a repeated Tab steps on instead of rebuilding the list.
  m_completing = true;
}

void ZConsole::EndCompletion() {
  m_completing = false;
  delete m_completion;
  m_completion = nullptr;
}
