// The log channel's formatter: printf's conversions plus %v for float vectors, always bounded.
//
// Each conversion takes its argument with va_arg of its own type. Texts, characters, integers and
// finite floating-point values are written here directly, digit by digit or through
// std::to_chars, which rounds exactly as printf does; every other case (wide texts, long doubles,
// hexadecimal floats, infinities and NaNs, the '#' and '0' flags where printf gives them a meaning
// of its own, a null text) is handed to snprintf for that one conversion. Either way the bytes are
// printf's.
#include <sys/types.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "engine/system/zsyscom.h"

namespace {

// Text written into a caller's buffer, cut to its capacity; the caller terminates it.
struct FormatOutput {
  char* buffer;
  size_t capacity;  // at least 1
  size_t length = 0;

  void Append(const char* text, size_t n) {
    n = std::min(n, capacity - 1 - length);
    char* to = buffer + length;
    length += n;
    // Most pieces are a few characters: copied here rather than through a call.
    if (n <= 16) {
      for (size_t i = 0; i < n; ++i) to[i] = text[i];
    } else {
      memcpy(to, text, n);
    }
  }

  void Fill(char c, size_t n) {
    n = std::min(n, capacity - 1 - length);
    char* to = buffer + length;
    length += n;
    for (size_t i = 0; i < n; ++i) to[i] = c;
  }

  template <class T>
  void Print(const char* spec, T value) {
    size_t room = capacity - length;
    int n = snprintf(buffer + length, room, spec, value);
    if (n > 0) length += std::min(size_t(n), room - 1);
  }
};

enum class Length { None, HH, H, L, LL, J, Z, T, LongDouble };

// One conversion of a format: flags, width, precision, length and conversion character.
struct Conversion {
  bool left = false, plus = false, space = false, alternate = false, zero = false, grouping = false;
  int width = -1;  // -1: none given
  bool widthStar = false;
  bool hasDot = false;
  int precision = -1;
  bool precisionStar = false;
  Length length = Length::None;
  char conv = 0;
  const char* end = nullptr;
};

int ReadCount(const char** p) {
  int value = 0;
  while (**p >= '0' && **p <= '9') {
    if (value < 100000) value = value * 10 + (**p - '0');
    ++*p;
  }
  return value;
}

Length ReadLength(const char** p) {
  switch (**p) {
    case 'h':
      if ((*p)[1] == 'h') return *p += 2, Length::HH;
      return ++*p, Length::H;
    case 'l':
      if ((*p)[1] == 'l') return *p += 2, Length::LL;
      return ++*p, Length::L;
    case 'q':
      return ++*p, Length::LL;
    case 'j':
      return ++*p, Length::J;
    case 'z':
      return ++*p, Length::Z;
    case 't':
      return ++*p, Length::T;
    case 'L':
      return ++*p, Length::LongDouble;
    default:
      return Length::None;
  }
}

bool ReadFlag(char f, Conversion* c) {
  switch (f) {
    case '-':
      return c->left = true;
    case '+':
      return c->plus = true;
    case ' ':
      return c->space = true;
    case '#':
      return c->alternate = true;
    case '0':
      return c->zero = true;
    case '\'':
      return c->grouping = true;
    default:
      return false;
  }
}

// Parses the conversion that starts at the '%'; false when it is not one (printed as it stands).
bool ParseConversion(const char* p, Conversion* c) {
  const char* q = p + 1;
  while (ReadFlag(*q, c)) ++q;
  if (*q == '*') {
    c->widthStar = true;
    ++q;
  } else if (*q >= '0' && *q <= '9') {
    c->width = ReadCount(&q);
  }
  if (*q == '.') {
    c->hasDot = true;
    ++q;
    if (*q == '*') {
      c->precisionStar = true;
      ++q;
    } else {
      c->precision = ReadCount(&q);
    }
  }
  c->length = ReadLength(&q);
  switch (*q) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
    case 'c':
    case 's':
    case 'p':
    case 'n':
    case 'v':
      c->conv = *q;
      c->end = q + 1;
      return true;
    default:
      return false;
  }
}

char* AppendCount(char* out, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) *out++ = digits[--n];
  return out;
}

const char* LengthText(Length length) {
  static const char* const texts[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "L"};
  return texts[int(length)];
}

// The conversion written out again as printf's spec, with the widths taken from the arguments (a
// negative width from an argument means left-justified, a negative precision none).
void WriteSpec(char* spec, const Conversion& c, bool haveWidth, int width, int precision) {
  char* q = spec;
  *q++ = '%';
  if (c.left) *q++ = '-';
  if (c.plus) *q++ = '+';
  if (c.space) *q++ = ' ';
  if (c.alternate) *q++ = '#';
  if (c.zero) *q++ = '0';
  if (c.grouping) *q++ = '\'';
  if (haveWidth) {
    if (width < 0) *q++ = '-';
    q = AppendCount(q, width < 0 ? -width : width);
  }
  if (c.hasDot && precision >= 0) {
    *q++ = '.';
    q = AppendCount(q, precision);
  }
  for (const char* l = LengthText(c.length); *l; ++l) *q++ = *l;
  *q++ = c.conv;
  *q = 0;
}

// Where a conversion's characters go: at least `width` of them, blanks after them when left-justified,
// else blanks in front, or zeros between the prefix (sign, "0x") and the digits when asked for.
struct Field {
  size_t width = 0;
  bool left = false;
  bool zeroPad = false;
};

void Emit(FormatOutput& out, const Field& f, const char* prefix, size_t prefixLength, size_t zeros,
          const char* body, size_t bodyLength) {
  const size_t used = prefixLength + zeros + bodyLength;
  const size_t pad = f.width > used ? f.width - used : 0;
  const bool zeroPad = f.zeroPad && !f.left;
  if (!f.left && !zeroPad) out.Fill(' ', pad);
  out.Append(prefix, prefixLength);
  out.Fill('0', zeros + (zeroPad ? pad : 0));
  out.Append(body, bodyLength);
  if (f.left) out.Fill(' ', pad);
}

// The decimal digits of a value in front of *at, which moves to the first of them.
void WriteDecimal(char** at, u64 value) {
  static constexpr char Pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* to = *at;
  while (value >= 100) {
    const char* pair = Pairs + 2 * (value % 100);
    value /= 100;
    to -= 2;
    to[0] = pair[0];
    to[1] = pair[1];
  }
  if (value >= 10) {
    to -= 2;
    to[0] = Pairs[2 * value];
    to[1] = Pairs[2 * value + 1];
  } else {
    *--to = char('0' + value);
  }
  *at = to;
}

// An integer in base 8, 10 or 16: precision is the least number of digits (none for a zero of
// precision 0), '#' puts 0 in front in base 8 and 0x in front of a non-zero in base 16.
void FormatInteger(FormatOutput& out, const Conversion& c, Field field, int precision, u64 magnitude,
                   bool negative) {
  const bool upper = c.conv == 'X';
  const unsigned base = c.conv == 'o' ? 8 : (c.conv == 'x' || c.conv == 'X') ? 16 : 10;
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];
  char* end = digits + sizeof digits;
  char* at = end;
  if (!(magnitude == 0 && precision == 0)) {
    // Each base divides by its constant; decimals go two digits a step.
    auto write = [&](auto divisor) {
      do {
        *--at = digitSet[magnitude % divisor];
        magnitude /= divisor;
      } while (magnitude);
    };
    if (base == 10) {
      WriteDecimal(&at, magnitude);
    } else {
      base == 16 ? write(16u) : write(8u);
    }
  }
  size_t count = size_t(end - at);
  size_t zeros = precision > 0 && size_t(precision) > count ? size_t(precision) - count : 0;
  if (base == 8 && c.alternate && zeros == 0 && (count == 0 || *at != '0')) zeros = 1;
  char prefix[2];
  size_t prefixLength = 0;
  const bool isSigned = c.conv == 'd' || c.conv == 'i';
  if (negative) {
    prefix[prefixLength++] = '-';
  } else if (isSigned && c.plus) {
    prefix[prefixLength++] = '+';
  } else if (isSigned && c.space) {
    prefix[prefixLength++] = ' ';
  }
  if (base == 16 && c.alternate && count && !(count == 1 && *at == '0')) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }
  field.zeroPad = c.zero && precision < 0;
  Emit(out, field, prefix, prefixLength, zeros, at, count);
}

// A finite double in fixed, exponent or general form, as printf rounds it.
void FormatFloat(FormatOutput& out, const Conversion& c, Field field, int precision, double value) {
  const char lower = char(c.conv | 0x20);
  const std::chars_format form = lower == 'f'   ? std::chars_format::fixed
                                 : lower == 'e' ? std::chars_format::scientific
                                                : std::chars_format::general;
  if (precision < 0) precision = 6;
  if (lower == 'g' && precision == 0) precision = 1;
  char digits[400];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value, form, precision);
  if (result.ec != std::errc()) return;
  char* body = digits;
  size_t bodyLength = size_t(result.ptr - digits);
  if (c.conv == 'E' || c.conv == 'G') {
    for (char* p = body; p < result.ptr; ++p) {
      if (*p == 'e') *p = 'E';
    }
  }
  char sign = 0;
  if (*body == '-') {
    sign = '-';
    ++body;
    --bodyLength;
  } else if (c.plus) {
    sign = '+';
  } else if (c.space) {
    sign = ' ';
  }
  field.zeroPad = c.zero;
  Emit(out, field, &sign, sign ? 1 : 0, 0, body, bodyLength);
}

// A text, cut to the precision.
void FormatText(FormatOutput& out, const Field& field, const char* text, size_t length) {
  Emit(out, field, nullptr, 0, 0, text, length);
}

u64 Magnitude(s64 value) { return value < 0 ? 0 - u64(value) : u64(value); }

s64 SignedArgument(Length length, va_list* ap) {
  switch (length) {
    case Length::HH:
      return s8(va_arg(*ap, int));
    case Length::H:
      return s16(va_arg(*ap, int));
    case Length::L:
      return va_arg(*ap, long);
    case Length::LL:
      return va_arg(*ap, long long);
    case Length::J:
      return va_arg(*ap, intmax_t);
    case Length::Z:
      return va_arg(*ap, ssize_t);
    case Length::T:
      return va_arg(*ap, ptrdiff_t);
    default:
      return va_arg(*ap, int);
  }
}

u64 UnsignedArgument(Length length, va_list* ap) {
  switch (length) {
    case Length::HH:
      return u8(va_arg(*ap, unsigned));
    case Length::H:
      return u16(va_arg(*ap, unsigned));
    case Length::L:
      return va_arg(*ap, unsigned long);
    case Length::LL:
      return va_arg(*ap, unsigned long long);
    case Length::J:
      return va_arg(*ap, uintmax_t);
    case Length::Z:
      return va_arg(*ap, size_t);
    case Length::T:
      return u64(va_arg(*ap, ptrdiff_t));
    default:
      return va_arg(*ap, unsigned);
  }
}

// Vectors print as groups of floats: [ 1.000000, 2.000000, 3.000000].
void FormatVector(FormatOutput& out, const Conversion& c, const float* values) {
  int groups = 1, perGroup = c.width > 0 ? c.width : 3;
  if (c.hasDot) {
    groups = c.width > 0 ? c.width : 1;
    perGroup = c.precision > 0 ? c.precision : 3;
  }
  if (!values) return out.Append("[null]", 6);
  Conversion each;  // "% 8f"
  each.space = true;
  each.conv = 'f';
  Field field;
  field.width = 8;
  for (int g = 0; g < groups; ++g) {
    out.Append("[", 1);
    for (int i = 0; i < perGroup; ++i) {
      if (i) out.Append(",", 1);
      const double value = values[g * perGroup + i];
      std::isfinite(value) ? FormatFloat(out, each, field, 6, value) : out.Print("% 8f", value);
    }
    out.Append("]", 1);
  }
}

void FormatConversion(FormatOutput& out, const Conversion& c, va_list* ap) {
  const bool haveWidth = c.widthStar || c.width >= 0;
  int width = c.widthStar ? va_arg(*ap, int) : c.width;
  int precision = c.precisionStar ? va_arg(*ap, int) : c.precision;
  width = std::clamp(width, -100000, 100000);
  precision = c.hasDot ? std::min(precision, 100000) : -1;
  // printf's own conversion, for the cases written by snprintf.
  char spec[64];
  auto byPrintf = [&](auto value) {
    WriteSpec(spec, c, haveWidth, width, precision);
    out.Print(spec, value);
  };
  Field field;
  if (haveWidth) {
    field.width = size_t(width < 0 ? -width : width);
    field.left = c.left || width < 0;
  } else {
    field.left = c.left;
  }
  switch (c.conv) {
    case 'v':
      return FormatVector(out, c, va_arg(*ap, const float*));
    case 'n':
      (void)va_arg(*ap, void*);  // counts are not written back
      return;
    case 'd':
    case 'i': {
      const s64 value = SignedArgument(c.length, ap);
      if (c.grouping) return byPrintf(value);
      return FormatInteger(out, c, field, precision, Magnitude(value), value < 0);
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
      const u64 value = UnsignedArgument(c.length, ap);
      if (c.grouping) return byPrintf(value);
      return FormatInteger(out, c, field, precision, value, false);
    }
    case 'c': {
      if (c.length == Length::L) return byPrintf(va_arg(*ap, wint_t));
      const char ch = char(va_arg(*ap, int));
      if (c.zero) return byPrintf(int(u8(ch)));
      return FormatText(out, field, &ch, 1);
    }
    case 's': {
      if (c.length == Length::L) return byPrintf(va_arg(*ap, const wchar_t*));
      const char* text = va_arg(*ap, const char*);
      if (!text || c.zero) return byPrintf(text);
      return FormatText(out, field, text, precision >= 0 ? strnlen(text, size_t(precision)) : strlen(text));
    }
    case 'p':
      return byPrintf(va_arg(*ap, void*));
    case 'a':
    case 'A':
      if (c.length == Length::LongDouble) return byPrintf(va_arg(*ap, long double));
      return byPrintf(va_arg(*ap, double));
    default: {
      if (c.length == Length::LongDouble) return byPrintf(va_arg(*ap, long double));
      const double value = va_arg(*ap, double);
      if (!std::isfinite(value) || c.alternate || c.grouping) return byPrintf(value);
      return FormatFloat(out, c, field, precision, value);
    }
  }
}

}  // namespace

int ZSysCom::FormatBounded(char* buffer, size_t capacity, const char* format, va_list args) {
  if (!buffer || !capacity) return 0;
  FormatOutput out{buffer, capacity};
  buffer[0] = 0;
  if (!format) return 0;
  va_list ap;
  va_copy(ap, args);
  for (const char* p = format; *p;) {
    if (*p != '%') {
      const char* next = strchr(p, '%');
      size_t n = next ? size_t(next - p) : strlen(p);
      out.Append(p, n);
      p += n;
      continue;
    }
    if (p[1] == '%') {
      out.Append("%", 1);
      p += 2;
      continue;
    }
    Conversion c;
    if (!ParseConversion(p, &c)) {
      out.Append(p, 1);
      ++p;
      continue;
    }
    FormatConversion(out, c, &ap);
    p = c.end;
  }
  va_end(ap);
  buffer[out.length] = 0;
  return int(out.length);
}
