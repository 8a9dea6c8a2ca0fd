// Console commands: named objects with a help text and an operation that receives the rest of the
// typed line. Variable commands bind a number, a flag byte or a string of their owner, who keeps the
// variable alive while the command is registered.
#pragma once

#include "engine/zstdlib/zsettingrange.h"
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

// A numeric variable: with a number it takes it through ReadSetting, so a number that is no finite
// one within the variable's range is refused in a line and the variable keeps its value; with no
// text, or blanks only (a completed name), it logs the current value.
template <typename T>
class CConsoleCommandNumber : public CConsoleCommand {
 public:
  CConsoleCommandNumber(const char* name, const char* help, T* variable, const ZSettingRange& range)
      : CConsoleCommand(name, help), m_variable(variable), m_range(range) {}
  void Execute(const char* text) override;
  const ZSettingRange& GetRange() const { return m_range; }

 private:
  T* m_variable;
  ZSettingRange m_range;
};

extern template class CConsoleCommandNumber<float>;
extern template class CConsoleCommandNumber<u8>;
extern template class CConsoleCommandNumber<s32>;

class CConsoleCommandFloat : public CConsoleCommandNumber<float> {
 public:
  using CConsoleCommandNumber::CConsoleCommandNumber;
};

// A flag byte: 0 or 1.
class CConsoleCommandBool : public CConsoleCommandNumber<u8> {
 public:
  CConsoleCommandBool(const char* name, const char* help, u8* variable)
      : CConsoleCommandNumber(name, help, variable, SwitchRange) {}
};

class CConsoleCommandInt : public CConsoleCommandNumber<s32> {
 public:
  using CConsoleCommandNumber::CConsoleCommandNumber;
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
