// The in-game console. Only what the log channel, the system interface and the input system ask of
// it is declared so far: output lines, console commands, command lines, and whether it is shown
// (the keyboard is not read as game input while it is).
#pragma once

class CConsoleCommand;

class ZConsole {
public:
  virtual ~ZConsole() = default;
  // Adds an output line (lines of the log channel lose their "(file:line)" prefix).
  virtual void Printf(const char* /*format*/, ...) __attribute__((format(printf, 2, 3))) {}
  virtual void RegisterCommand(CConsoleCommand* /*command*/) {}
  virtual void UnregisterCommand(CConsoleCommand* /*command*/) {}
  // Runs the text as a typed command line.
  virtual void ExecuteText(const char* /*text*/) {}
  virtual bool IsVisible() { return false; }
};
