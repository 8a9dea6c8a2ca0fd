// Console commands: named objects with a help text and an operation that receives the rest of the
// typed line. Variable commands bind a float, a flag byte or a string of their owner, who keeps the
// variable alive while the command is registered.
#pragma once

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class CConsoleCommand {
 public:
  CConsoleCommand(const char* name, const char* help);
  CConsoleCommand(const CConsoleCommand&) = delete;
  CConsoleCommand& operator=(const CConsoleCommand&) = delete;

  virtual ~CConsoleCommand();
  virtual const char* GetName() { return m_name.c_str(); }
  virtual const char* GetHelp() { return m_help.c_str(); }
  virtual void Reserved(uword, uword) {}
  // Runs the command with the text that followed its name on the line (null when there was none).
  virtual void Execute(const char* text) = 0;

 private:
  zstring m_name;
  zstring m_help;
};

// With text: stores atof(text); without: logs the current value.
class CConsoleCommandFloat : public CConsoleCommand {
 public:
  CConsoleCommandFloat(const char* name, const char* help, float* variable)
      : CConsoleCommand(name, help), m_variable(variable) {}
  void Execute(const char* text) override;

 private:
  float* m_variable;
};

// With text: stores 1 when atol(text) is not 0, else 0; without: logs the current value.
class CConsoleCommandBool : public CConsoleCommand {
 public:
  CConsoleCommandBool(const char* name, const char* help, u8* variable)
      : CConsoleCommand(name, help), m_variable(variable) {}
  void Execute(const char* text) override;

 private:
  u8* m_variable;
};

// Assigns the text (the empty text when there is none).
class CConsoleCommandSZ : public CConsoleCommand {
 public:
  CConsoleCommandSZ(const char* name, const char* help, zstring* variable)
      : CConsoleCommand(name, help), m_variable(variable) {}
  void Execute(const char* text) override;

 private:
  zstring* m_variable;
};
