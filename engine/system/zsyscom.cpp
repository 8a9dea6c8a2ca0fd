#include "engine/system/zsyscom.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/linkreftab.h"

ZSysCom* SysCom = nullptr;
FatalErrorHookFn FatalErrorHook = nullptr;

thread_local const char* ZSysCom::s_sourceFile = "";
thread_local int ZSysCom::s_sourceLine = 0;

// The program-wide named-value store lives over a static area and exists before the entry runs.
alignas(16) static u8 GlobalComArea[8192];
CGlobalCom GlobalCom(GlobalComArea, sizeof GlobalComArea);

namespace {

ZProfileLinks g_profileLinks;

// Text written into a caller's buffer, cut to its capacity and always terminated.
struct FormatOutput {
  char* buffer;
  size_t capacity;  // at least 1
  size_t length = 0;

  void Append(const char* text, size_t n) {
    n = std::min(n, capacity - 1 - length);
    memcpy(buffer + length, text, n);
    length += n;
    buffer[length] = 0;
  }

  template <class T>
  void Print(const char* spec, T value) {
    size_t room = capacity - length;
    int n = snprintf(buffer + length, room, spec, value);
    if (n > 0) length += std::min(size_t(n), room - 1);
    buffer[length] = 0;
  }
};

enum class Length { None, HH, H, L, LL, J, Z, T, LongDouble };

// One conversion of a format: flags, width, precision, length and conversion character.
struct Conversion {
  char flags[8] = {};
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
  static const struct {
    const char* text;
    Length length;
  } kinds[] = {{"hh", Length::HH}, {"ll", Length::LL}, {"h", Length::H},
               {"l", Length::L},   {"q", Length::LL},  {"j", Length::J},
               {"z", Length::Z},   {"t", Length::T},   {"L", Length::LongDouble}};
  for (const auto& kind : kinds) {
    size_t n = strlen(kind.text);
    if (strncmp(*p, kind.text, n) == 0) {
      *p += n;
      return kind.length;
    }
  }
  return Length::None;
}

// Parses the conversion that starts at the '%'; false when it is not one (printed as it stands).
bool ParseConversion(const char* p, Conversion* c) {
  const char* q = p + 1;
  int flags = 0;
  while (*q && strchr("-+ #0'", *q)) {
    if (flags < 7) c->flags[flags++] = *q;
    ++q;
  }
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
  if (!*q || !strchr("diouxXeEfFgGaAcspnv", *q)) return false;
  c->conv = *q;
  c->end = q + 1;
  return true;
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

// Vectors print as groups of floats: [ 1.000000, 2.000000, 3.000000].
void FormatVector(FormatOutput& out, const Conversion& c, const float* values) {
  int groups = 1, perGroup = c.width > 0 ? c.width : 3;
  if (c.hasDot) {
    groups = c.width > 0 ? c.width : 1;
    perGroup = c.precision > 0 ? c.precision : 3;
  }
  if (!values) return out.Append("[null]", 6);
  for (int g = 0; g < groups; ++g) {
    out.Append("[", 1);
    for (int i = 0; i < perGroup; ++i) {
      if (i) out.Append(",", 1);
      out.Print("% 8f", double(values[g * perGroup + i]));
    }
    out.Append("]", 1);
  }
}

void FormatSigned(FormatOutput& out, const char* spec, Length length, va_list* ap) {
  switch (length) {
    case Length::L:
      return out.Print(spec, va_arg(*ap, long));
    case Length::LL:
      return out.Print(spec, va_arg(*ap, long long));
    case Length::J:
      return out.Print(spec, va_arg(*ap, intmax_t));
    case Length::Z:
      return out.Print(spec, va_arg(*ap, ssize_t));
    case Length::T:
      return out.Print(spec, va_arg(*ap, ptrdiff_t));
    default:
      return out.Print(spec, va_arg(*ap, int));
  }
}

void FormatUnsigned(FormatOutput& out, const char* spec, Length length, va_list* ap) {
  switch (length) {
    case Length::L:
      return out.Print(spec, va_arg(*ap, unsigned long));
    case Length::LL:
      return out.Print(spec, va_arg(*ap, unsigned long long));
    case Length::J:
      return out.Print(spec, va_arg(*ap, uintmax_t));
    case Length::Z:
      return out.Print(spec, va_arg(*ap, size_t));
    case Length::T:
      return out.Print(spec, va_arg(*ap, ptrdiff_t));
    default:
      return out.Print(spec, va_arg(*ap, unsigned));
  }
}

// Each conversion takes its argument with va_arg of its own type and is printed on its own.
void FormatConversion(FormatOutput& out, const Conversion& c, va_list* ap) {
  bool haveWidth = c.widthStar || c.width >= 0;
  int width = c.widthStar ? va_arg(*ap, int) : c.width;
  int precision = c.precisionStar ? va_arg(*ap, int) : c.precision;
  width = std::clamp(width, -100000, 100000);
  precision = std::min(precision, 100000);
  if (c.conv == 'v') return FormatVector(out, c, va_arg(*ap, const float*));
  if (c.conv == 'n') {
    (void)va_arg(*ap, void*);  // counts are not written back
    return;
  }
  // The conversion again, with the widths taken from the arguments written out (a negative width
  // from an argument means left-justified, a negative precision none).
  char spec[64];
  char* q = spec;
  *q++ = '%';
  for (const char* f = c.flags; *f; ++f) *q++ = *f;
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
  switch (c.conv) {
    case 'd':
    case 'i':
      return FormatSigned(out, spec, c.length, ap);
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      return FormatUnsigned(out, spec, c.length, ap);
    case 'c':
      if (c.length == Length::L) return out.Print(spec, va_arg(*ap, wint_t));
      return out.Print(spec, va_arg(*ap, int));
    case 's':
      if (c.length == Length::L) return out.Print(spec, va_arg(*ap, const wchar_t*));
      return out.Print(spec, va_arg(*ap, const char*));
    case 'p':
      return out.Print(spec, va_arg(*ap, void*));
    default:
      if (c.length == Length::LongDouble) return out.Print(spec, va_arg(*ap, long double));
      return out.Print(spec, va_arg(*ap, double));
  }
}

}  // namespace

void CallFatalErrorHook() {
  if (FatalErrorHook) {
    FatalErrorHook();
    return;
  }
  // No hook: the break into the debugger. Without a debugger attached this ends the process.
  fflush(stdout);
  raise(SIGTRAP);
  abort();
}

namespace {
thread_local ZCheckSite t_failedCheck;

// Keeps the site readable for the hook's handler and clears it on every way out, a hook that
// unwinds included.
class FailedCheckScope {
 public:
  explicit FailedCheckScope(const ZCheckSite& site) : m_previous(t_failedCheck) { t_failedCheck = site; }
  ~FailedCheckScope() { t_failedCheck = m_previous; }

 private:
  ZCheckSite m_previous;
};
}  // namespace

ZCheckSite CurrentFailedCheck() { return t_failedCheck; }

bool ZCheckFailed(const char* condition, const char* file, int line) {
  // Before the log channel exists (or after it is gone) the line still reaches whoever reads the
  // program's output: without a hook the next step is the trap.
  if (SysCom) {
    SysCom->SetSource(file, line)->Printf("ERROR: Check failed: %s (%s:%d)", condition, file, line);
  } else {
    fprintf(stderr, "ERROR: Check failed: %s (%s:%d)\n", condition, file, line);
    fflush(stderr);
  }
  FailedCheckScope scope({file, line, condition});
  CallFatalErrorHook();
  return false;
}

void ZFatalError(const char* format, ...) {
  char message[ZSysCom::ShortSize];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (SysCom) SysCom->FatalError("%s", message);
  fprintf(stderr, "ERROR: %s\n", message);
  fflush(stderr);
  if (FatalErrorHook) FatalErrorHook();
  fflush(stdout);
  _exit(-1);
}

ZSysCom::ZSysCom() { SysCom = this; }

ZSysCom::~ZSysCom() {
  delete m_profileTable;
  if (SysCom == this) SysCom = nullptr;
}

void ZSysCom::Release() { ReleaseProfileTable(); }

void ZSysCom::SetProfileLinks(const ZProfileLinks& links) { g_profileLinks = links; }

bool ZSysCom::ProfileRoutineExists(u32 memoryHandle) {
  return g_profileLinks.routineExists ? g_profileLinks.routineExists(memoryHandle) : true;
}

void ZSysCom::ProfileForgetRecord(u32 memoryHandle) {
  if (g_profileLinks.forgetRecord) g_profileLinks.forgetRecord(memoryHandle);
}

const char* ZSysCom::ProfileGeomName(u32 geomRef) {
  return g_profileLinks.geomName ? g_profileLinks.geomName(geomRef) : "";
}

// Every routine with a record loses its pointer to it and the tool hears of each removal.
void ZSysCom::ReleaseProfileTable() {
  if (m_profileTable) {
    REFTABITER it;
    m_profileTable->StartLoop(&it);
    while (uword* record = m_profileTable->GetNextRecord(&it)) {
      u32 handle = u32(record[ProfileMemoryHandle]);
      if (!handle) continue;
      if (ProfileRoutineExists(handle)) ProfileForgetRecord(handle);
      PostToTool(21, handle, false);
    }
    delete m_profileTable;
    m_profileTable = nullptr;
  }
  if (m_profileRequested) {
    PostToTool(22, 0, false);
    m_profileRequested = false;
  }
}

bool ZSysCom::IsDebuggerAttached() {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  bool attached = false;
  while (fgets(line, sizeof line, status)) {
    if (strncmp(line, "TracerPid:", 10) == 0) {
      attached = atoi(line + 10) != 0;
      break;
    }
  }
  fclose(status);
  return attached;
}

int ZSysCom::FormatV(char* buffer, const char* format, va_list args) {
  return FormatBounded(buffer, MessageSize, format, args);
}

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
  return int(out.length);
}
