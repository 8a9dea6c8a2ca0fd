// Formatting with a format text that comes from data (a localized text, a script's text): the text
// is checked against the arguments the caller gives before anything is formatted. Every conversion
// must match the next argument in kind (d i u x X o c take a number, f F e E g G a float, s a text)
// and the text must use every argument exactly once; otherwise the text is copied as it stands. "%%"
// is a percent sign. Flags, a width and a precision of up to three digits each are allowed, as are
// the length modifiers h and l (the argument's own type decides); "*", "n", positional arguments and
// any other conversion count as a mismatch.
//
// The output is always bounded by the buffer and zero-terminated, cut where it does not fit.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "engine/zstdlib/ztypes.h"

class ZFormatArg {
 public:
  enum class Kind { Number, Float, Text };

  ZFormatArg(s32 value) : m_kind(Kind::Number), m_number(value) {}
  ZFormatArg(u32 value) : m_kind(Kind::Number), m_number(value) {}
  ZFormatArg(double value) : m_kind(Kind::Float), m_float(value) {}
  ZFormatArg(const char* text) : m_kind(Kind::Text), m_text(text ? text : "") {}

  Kind GetKind() const { return m_kind; }
  long long GetNumber() const { return m_number; }
  double GetFloat() const { return m_float; }
  const char* GetText() const { return m_text; }

 private:
  Kind m_kind;
  long long m_number = 0;
  double m_float = 0.0;
  const char* m_text = "";
};

// Writes the formatted text (or the text itself when it does not match the arguments) into out,
// at most size - 1 characters and a zero; nothing for size 0. Answers whether it was formatted.
bool ZFormatFromData(char* out, size_t size, const char* format, std::initializer_list<ZFormatArg> args);
