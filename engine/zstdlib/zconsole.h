// The in-game console: a panel that slides down over the picture, shows the last lines of console
// output and takes a typed command line with history and tab completion. It owns the command list,
// so console commands exist only while a console does.
#pragma once

#include "engine/zstdlib/cconsolecommandlist.h"
#include "engine/zstdlib/ztypes.h"

class CConsoleCommand;
class ZPrefixList;

class ZConsole {
 public:
  static constexpr int OutputLineCount = 1000;
  static constexpr int OutputLineSize = 150;  // 149 characters and the terminator
  static constexpr int HistorySize = 20;
  static constexpr int InputLineSize = 200;  // the prompt, 198 characters and the terminator
  static constexpr int FormatLimit = 1024;   // formats this long or longer are ignored
  static constexpr float SlideSpeed = 0.2f;

  // Virtual-key codes the console acts on.
  enum : int {
    KeyBackspace = 8,
    KeyTab = 9,
    KeyEnter = 13,
    KeyShift = 16,
    KeyEscape = 27,
    KeyPageUp = 33,
    KeyPageDown = 34,
    KeyUp = 38,
    KeyDown = 40,
    KeyDelete = 46,
  };

  ZConsole();
  ZConsole(const ZConsole&) = delete;
  ZConsole& operator=(const ZConsole&) = delete;
  virtual ~ZConsole();

  // Advances the slide: towards open while open, towards shut (and invisible) while shut.
  virtual void Update();
  // Adds an output line; lines of the log channel lose their "(file:line)" prefix.
  virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Offset 0: the input line with its prompt; -1: the newest output line (when not scrolled), and
  // so on back. The empty text beyond the ring.
  virtual const char* GetLine(int offset);
  virtual bool IsVisible() { return m_visible; }
  virtual void OnKeyDown(int virtualKey, int repeatCount);
  virtual void OnKeyUp(int virtualKey, int repeatCount);
  // Appends a printable character repeat-count times.
  virtual void OnChar(int character, int repeatCount);
  // Runs the input line as a command.
  virtual void ExecuteLine();
  virtual void RegisterCommand(CConsoleCommand* command);
  virtual void UnregisterCommand(CConsoleCommand* command);
  // Runs the text as a typed command line.
  virtual void ExecuteText(const char* text);
  // Opens or shuts the console; the new state.
  virtual bool Toggle();
  // Recalls the next (forward) or previous history entry into the input line.
  virtual void HistoryStep(bool forward);
  virtual void AddHistory(const char* text);
  virtual float GetSlidePosition() { return m_slidePosition; }

  bool IsOpen() const { return m_open; }
  int GetScrollOffset() const { return m_scrollOffset; }

 private:
  // The typed text, after the prompt.
  const char* TypedText() const { return m_inputLine + 1; }
  void SetTypedText(const char* text);
  void ClearInputLine() { SetTypedText(""); }
  void RemoveLastCharacters(int count);
  void Complete();
  void EndCompletion();

  bool m_open = false;
  bool m_shift = false;
  bool m_visible = false;
  float m_slidePosition = 0.0f;
  float m_slideSpeed = SlideSpeed;
  char* m_outputLines = nullptr;  // OutputLineCount lines of OutputLineSize bytes
  int m_writeLine = 0;
  int m_scrollOffset = 0;
  char* m_history[HistorySize] = {};
  char m_inputLine[InputLineSize] = {};
  int m_cursor = 0;  // length of the input line, prompt included
  int m_historyWrite = 0;
  int m_historyBrowse = 0;
  CConsoleCommandList m_commands;
  bool m_completing = false;
  ZPrefixList* m_completion = nullptr;
};
