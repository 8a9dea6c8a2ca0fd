// The in-game console. Only what other code asks of it is declared so far: an output line, and
// whether it is shown (the keyboard is not read as game input while it is).
#pragma once

class ZConsole {
public:
  virtual ~ZConsole() = default;
  // Adds an output line (lines of the log channel lose their "(file:line)" prefix).
  virtual void Printf(const char* /*format*/, ...) __attribute__((format(printf, 2, 3))) {}
  virtual bool IsVisible() { return false; }
};
