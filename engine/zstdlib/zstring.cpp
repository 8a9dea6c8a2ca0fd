/*
 * Holds a string class and free functions for comparing, searching, converting and copying text.
 * The string's text pointer aims either at its own inline buffer or at a heap block it owns, and
 * ReleaseHeap tells the two apart. Assign and operator+= copy the text they need before the old
 * block is freed. The case-blind searches and orderings rest on CharToLower, with StrNCmpNoCase as
 * the shared ordering.
 */
#include "engine/zstdlib/zstring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/system/zinputnodes.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

inline char Unfold(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }

// Signed comparison of folded bytes: bytes with the top bit set sort before ASCII.
inline int FoldedDiff(char a, char b) { return int(s8(CharToLower(a))) - int(s8(CharToLower(b))); }

// Has no terminator test: both sides must hold n bytes, or, as in StrStrNoCase, the text's
// terminator must meet a differing byte that ends the loop.
bool EqualNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (CharToLower(a[i]) != CharToLower(b[i])) return false;
  }
  return true;
}

zstring WithSeparator(const char* path, char from, char to) {
  zstring text(path ? path : "");
  for (char* c = const_cast<char*>(text.c_str()); *c; ++c) {
    if (*c == from) *c = to;
  }
  return text;
}

}  // namespace

zstring::zstring() : m_text(m_inline) { m_inline[0] = 0; }

// m_text must aim at the inline buffer before Assign runs, since Assign calls ReleaseHeap, which
// frees whatever else it points to.
zstring::zstring(const char* text) : m_text(m_inline) {
  m_inline[0] = 0;
  Assign(text);
}

zstring::zstring(const zstring& other) : m_text(m_inline) {
  m_inline[0] = 0;
  Assign(other.m_text);
}

zstring::~zstring() { ReleaseHeap(); }

int zstring::length() const { return int(strlen(m_text)); }

void zstring::ReleaseHeap() {
  if (m_text != m_inline) EngineFree(m_text);
  m_text = m_inline;
}

void zstring::Assign(const char* text) {
  if (!text) text = "";
  size_t len = strlen(text);
  if (len + 1 <= size_t(InlineSize)) {
    // The source may live in our own heap block: copy before releasing it.
    memmove(m_inline, text, len + 1);
    ReleaseHeap();
    return;
  }
  char* block = static_cast<char*>(EngineAlloc(len + 1));
  memcpy(block, text, len + 1);
  ReleaseHeap();
  m_text = block;
}

zstring& zstring::operator=(const zstring& other) {
  if (this != &other) Assign(other.m_text);
  return *this;
}

zstring& zstring::operator=(const char* text) {
  if (text != m_text) Assign(text);
  return *this;
}

zstring& zstring::operator+=(const zstring& other) {
  if (&other == this) return *this;
  size_t a = strlen(m_text), b = strlen(other.m_text);
  // Only inline text with room grows in place; a heap text moves to a new block of exact size on
  // every append.
  if (m_text == m_inline && a + b + 1 < size_t(InlineSize)) {
    memcpy(m_inline + a, other.m_text, b + 1);
    return *this;
  }
  char* block = static_cast<char*>(EngineAlloc(a + b + 1));
  memcpy(block, m_text, a);
  memcpy(block + a, other.m_text, b + 1);
  ReleaseHeap();
  m_text = block;
  return *this;
}

zstring zstring::operator+(const zstring& other) const {
  zstring result(*this);
  if (&other == this) {
    zstring copy(other);
    result += copy;
  } else {
    result += other;
  }
  return result;
}

bool zstring::operator==(const char* text) const { return strcmp(m_text, text ? text : "") == 0; }
bool zstring::operator==(const zstring& other) const { return strcmp(m_text, other.m_text) == 0; }

void zstring::AssignInt(s32 value) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "%d", value);
  Assign(buffer);
}

void zstring::AssignFloat(float value) { AssignDouble(double(value)); }

void zstring::AssignDouble(double value) {
  char buffer[128];
  Assign(DoubleToText(127, buffer, value));
}

void zstring::ToLower() {
  for (char* p = m_text; *p; ++p) *p = CharToLower(*p);
}

void zstring::ToUpper() {
  for (char* p = m_text; *p; ++p) *p = Unfold(*p);
}

// Returns 0 for a match, ignoring case; an empty pattern matches anything. Characters before the
// first star must open the text, a middle segment is taken at its leftmost place after the
// previous one, and the last must end the text. With "a*b*c" and "aXbYc", t moves to "XbYc", then
// to "Yc", whose end matches "c".
int WildcardCompare(const char* text, const char* pattern) {
  if (!*pattern) return 0;
  const char* t = text;
  const char* p = pattern;
  if (*p != '*') {
    const char* star = strchr(p, '*');
    if (!star) return StrCmpNoCase(p, t);
    size_t n = size_t(star - p);
    if (strlen(t) < n || !EqualNoCaseN(t, p, n)) return 1;
    t += n;
    p = star;
  }
  while (*p == '*') {
    const char* segment = p + 1;
    const char* next = strchr(segment, '*');
    if (!next) {
      size_t n = strlen(segment), have = strlen(t);
      // Characters already matched can't serve twice: "ab*ba" against "aba" leaves only "a",
      // shorter than "ba", so it fails.
      if (have < n) return 1;
      return EqualNoCaseN(t + have - n, segment, n) ? 0 : 1;
    }
    if (next == segment) return 0;  // two adjacent stars match the rest
    size_t n = size_t(next - segment), have = strlen(t);
    bool found = false;
    for (size_t start = 0; n <= have && start <= have - n; ++start) {
      if (EqualNoCaseN(t + start, segment, n)) {
        t += start + n;
        found = true;
        break;
      }
    }
    if (!found) return 1;
    p = next;
  }
  return 0;
}

int SuffixCompareNoCase(const char* text, const char* suffix) {
  size_t t = strlen(text), s = strlen(suffix);
  if (t < s) return 1;
  return StrCmpNoCase(text + t - s, suffix);
}

// When one text is a prefix of the other the longer one is greater, whatever its next byte.
int StrNCmpNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!a[i] || !b[i]) return (a[i] != 0) - (b[i] != 0);
    int d = FoldedDiff(a[i], b[i]);
    if (d) return d;
  }
  return 0;
}

int StrCmpNoCase(const char* a, const char* b) { return StrNCmpNoCase(a, b, size_t(-1)); }

const char* StrStrNoCase(const char* text, const char* part) {
  size_t n = strlen(part);
  for (const char* t = text;; ++t) {
    if (EqualNoCaseN(t, part, n)) return t;
    if (!*t) return nullptr;
  }
}

const char* FindLastZipInPath(const char* path) {
  const char* last = nullptr;
  // The search resumes one character past a hit: "a.zip/b.zip" hits at offsets 1 and 7, and the
  // second is returned.
  for (const char* p = path; (p = StrStrNoCase(p, ".zip")) != nullptr; ++p) last = p;
  return last;
}

bool StrGreaterNoCase(const char* a, const char* b) { return StrCmpNoCase(a, b) > 0; }

void SortNoCase(const char** texts, size_t count) {
  std::stable_sort(texts, texts + count, [](const char* a, const char* b) { return StrCmpNoCase(a, b) < 0; });
}

int CompareNoCaseForSort(const void* a, const void* b) {
  return StrGreaterNoCase(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b)) ? 1 : -1;
}

// Texts that differ only in case are not greater either way; others are ordered by exact signed
// bytes. So "a" (97) is greater than "B" (66), the reverse of StrGreaterNoCase.
bool StrGreater(const char* a, const char* b) {
  if (StrCmpNoCase(a, b) == 0) return false;
  for (;; ++a, ++b) {
    if (!*a || !*b) return *a != 0;
    if (*a != *b) return s8(*a) > s8(*b);
  }
}

bool CharEqualNoCase(char a, char b) { return CharToLower(a) == CharToLower(b); }
bool CharLessNoCase(char a, char b) { return s8(CharToLower(a)) < s8(CharToLower(b)); }

// dest needs maxLength + 1 bytes. "%f" can write over 300 digits for a large double, hence the
// roomy scratch text that is then cut.
char* DoubleToText(int maxLength, char* dest, double value) {
  char scratch[512];
  if (std::isnan(value)) {
    snprintf(scratch, sizeof scratch, "NAN");
  } else {
    snprintf(scratch, sizeof scratch, "%f", value);
  }
  size_t n = maxLength > 0 ? size_t(maxLength) : 0;
  size_t len = strnlen(scratch, n);
  memcpy(dest, scratch, len);
  dest[len] = 0;
  return dest;
}

// The result is a shared static buffer, so the next call overwrites it; n is held to 0..255 to
// leave room for the terminator.
const char* IndentString(int n) {
  static char buffer[256];
  if (n < 0) n = 0;
  if (n > 255) n = 255;
  memset(buffer, ' ', size_t(n));
  buffer[n] = 0;
  return buffer;
}

// out needs up to five bytes, terminator included. 0x20AC takes the three-byte form E2 82 AC.
int Utf8EncodeChar(char* out, u32 cp) {
  int n;
  if (cp < 0x80) {
    out[0] = char(cp);
    n = 1;
  } else if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp <= 0xFFFF) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    n = 4;
  }
  out[n] = 0;
  return n;
}

// With maxStepBack of 0 or less nothing bounds the walk, so a byte that is no continuation byte
// must precede p.
const char* Utf8FindCharStart(const char* p, int maxStepBack) {
  const char* limit = maxStepBack > 0 ? p - maxStepBack : nullptr;
  while ((u8(*p) & 0xC0) == 0x80 && (!limit || p > limit)) --p;
  return p;
}

// At the terminator it returns 0 and leaves the cursor in place. For E2 82 AC, n is 3 and the mask
// keeps 4 bits: 2, then 0x82, then 0x20AC, and the cursor moves by 3.
u32 Utf8DecodeChar(const char** cursor) {
  const u8* p = reinterpret_cast<const u8*>(*cursor);
  if (!*p) return 0;
  u8 first = *p;
  if (first < 0x80) {
    *cursor += 1;
    return first;
  }
  int n = 0;
  while (n < 8 && (first & (0x80 >> n))) ++n;
  int valueBits = 7 - n;
  // A first byte of 0xFF has eight leading ones and would give -1, an invalid shift count below.
  if (valueBits < 1) valueBits = 1;
  u32 cp = first & ((1u << valueBits) - 1);
  int consumed = 1;
  // A lone continuation byte (n == 1) is a one-byte character. Stop at a terminator so a cut-off
  // sequence never reads past the text.
  for (int i = 1; i < n && p[i]; ++i, ++consumed) cp = (cp << 6) | (p[i] & 0x3F);
  *cursor += consumed;
  return cp;
}

// The first match in list order wins. Both levels end at a null entry, and -1 means no match or no
// name.
int InputNodeIdFromName(const char* name) {
  if (!InputNodeLists || !name) return -1;
  for (const ZInputNodeList* list = InputNodeLists; list->nodes; ++list) {
    for (int row = 0; list->nodes[row].name; ++row) {
      if (StrCmpNoCase(list->nodes[row].name, name) == 0) return list->baseIndex + row;
    }
  }
  return -1;
}

// capacity includes the terminator: with 4, "hello" becomes "hel". A capacity of 0 writes nothing.
void StrCopyBounded(char* dest, size_t capacity, const char* src) {
  if (!capacity) return;
  if (!src) src = "";
  size_t n = strnlen(src, capacity - 1);
  memcpy(dest, src, n);
  dest[n] = 0;
}

zstring WithSlashes(const char* path) { return WithSeparator(path, '\\', '/'); }

zstring WithBackslashes(const char* path) { return WithSeparator(path, '/', '\\'); }

// The result points into path, so it lives no longer than path; a trailing separator gives an
// empty name.
const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c) {
    if (*c == '\\' || *c == '/') name = c + 1;
  }
  return name;
}
