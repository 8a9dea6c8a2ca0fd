// The in-game console. Only what the log channel hands it is declared so far: an output line.
#pragma once

class ZConsole {
public:
  virtual ~ZConsole() = default;
  // Adds an output line (lines of the log channel lose their "(file:line)" prefix).
  virtual void Printf(const char* /*format*/, ...) __attribute__((format(printf, 2, 3))) {}
};
