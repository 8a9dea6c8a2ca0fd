#include "engine/zstdlib/zformatfromdata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One piece of the format: literal text, or a conversion rebuilt from checked characters only.
struct Piece {
  std::string text;  // the literal text, or the conversion as written ("%-5d")
  bool conversion = false;
  char type = 0;
};

constexpr int MaxDigits = 3;

bool TakeDigits(const char** p, std::string* directive) {
  int digits = 0;
  while (**p >= '0' && **p <= '9') {
    if (++digits > MaxDigits) return false;
    *directive += *(*p)++;
  }
  return true;
}

ZFormatArg::Kind KindOf(char type) {
  if (std::strchr("fFeEgG", type)) return ZFormatArg::Kind::Float;
  if (type == 's') return ZFormatArg::Kind::Text;
  return ZFormatArg::Kind::Number;
}

// Only the flags the C library defines for the conversion: the others are undefined behaviour.
bool FlagsFit(char type, const std::string& flags, bool precision) {
  const char* allowed = "-+ #0";
  if (type == 's') allowed = "-";
  if (type == 'c') allowed = "-";
  if (type == 'd' || type == 'i') allowed = "-+ 0";
  if (type == 'u') allowed = "-0";
  if (type == 'x' || type == 'X' || type == 'o') allowed = "-#0";
  if (type == 'c' && precision) return false;
  return flags.find_first_not_of(allowed) == std::string::npos;
}

// Parses one conversion after its '%'; false for anything outside the checked set.
bool ParseConversion(const char** p, Piece* piece) {
  std::string directive = "%";
  std::string flags;
  while (**p && std::strchr("-+ #0", **p)) flags += *(*p)++;
  directive += flags;
  if (!TakeDigits(p, &directive)) return false;
  const bool precision = **p == '.';
  if (precision) {
    directive += *(*p)++;
    if (!TakeDigits(p, &directive)) return false;
  }
  while (**p == 'h' || **p == 'l') ++*p;  // the argument's own type decides the length
  const char type = **p;
  if (!type || !std::strchr("diuxXocfFeEgGs", type)) return false;
  ++*p;
  if (!FlagsFit(type, flags, precision)) return false;
  piece->conversion = true;
  piece->type = type;
  piece->text = directive;
  return true;
}

// The pieces of the format; false when a conversion is not one of the checked set.
bool Split(const char* format, std::vector<Piece>* pieces) {
  Piece literal;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      literal.text += *p++;
      continue;
    }
    if (p[1] == '%') {
      literal.text += '%';
      p += 2;
      continue;
    }
    ++p;
    Piece conversion;
    if (!ParseConversion(&p, &conversion)) return false;
    pieces->push_back(literal);
    literal = Piece{};
    pieces->push_back(conversion);
  }
  pieces->push_back(literal);
  return true;
}

// One checked conversion; the output is sized first, so nothing is cut here.
template <class T>
std::string Print(const std::string& directive, T value) {
  const int length = std::snprintf(nullptr, 0, directive.c_str(), value);
  std::string out(size_t(length > 0 ? length : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, directive.c_str(), value);
  return out;
}

std::string FormatOne(const Piece& piece, const ZFormatArg& arg) {
  const std::string& directive = piece.text;
  switch (arg.GetKind()) {
    case ZFormatArg::Kind::Number:
      if (piece.type == 'c') return Print(directive + 'c', int(arg.GetNumber()));
      if (piece.type == 'd' || piece.type == 'i')
        return Print(directive + "ll" + piece.type, arg.GetNumber());
      return Print(directive + "ll" + piece.type, static_cast<unsigned long long>(u32(arg.GetNumber())));
    case ZFormatArg::Kind::Float:
      return Print(directive + piece.type, arg.GetFloat());
    case ZFormatArg::Kind::Text:
      return Print(directive + 's', arg.GetText());
  }
  return {};
}

void CopyBounded(char* out, size_t size, const char* text) {
  const size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

bool ZFormatFromData(char* out, size_t size, const char* format, std::initializer_list<ZFormatArg> args) {
  if (!out || size == 0) return false;
  if (!format) format = "";
  std::vector<Piece> pieces;
  bool matches = Split(format, &pieces);
  size_t conversions = 0;
  for (const Piece& piece : pieces) {
    if (!piece.conversion) continue;
    const size_t index = conversions++;
    if (index >= args.size() || KindOf(piece.type) != args.begin()[index].GetKind()) matches = false;
  }
  if (!matches || conversions != args.size()) {
    CopyBounded(out, size, format);
    return false;
  }
  std::string text;
  size_t next = 0;
  for (const Piece& piece : pieces)
    text += piece.conversion ? FormatOne(piece, args.begin()[next++]) : piece.text;
  CopyBounded(out, size, text.c_str());
  return true;
}
