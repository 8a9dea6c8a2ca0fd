// The engine's string value type and the free text helpers used instead of locale-aware functions.
#pragma once

#include "engine/zstdlib/ztypes.h"

class zstring {
 public:
  static constexpr int InlineSize = 124;

  zstring();
  zstring(const char* text);
  zstring(const zstring& other);
  ~zstring();

  const char* c_str() const { return m_text; }
  int length() const;
  bool IsInline() const { return m_text == m_inline; }

  zstring& operator=(const zstring& other);
  zstring& operator=(const char* text);
  zstring& operator+=(const zstring& other);
  zstring operator+(const zstring& other) const;
  bool operator==(const char* text) const;
  bool operator==(const zstring& other) const;

  void AssignInt(s32 value);
  void AssignFloat(float value);
  void AssignDouble(double value);
  void ToLower();
  void ToUpper();

 private:
  void Assign(const char* text);
  void ReleaseHeap();

  char* m_text;
  char m_inline[InlineSize];
};

// Every helper takes terminated texts that are not null unless its contract says otherwise, and
// folds case for ASCII letters only.

// 0 when the text matches the pattern, non-zero otherwise: '*' matches any run of bytes (the only
// wildcard), letters match without regard to case, and an empty pattern matches every text.
int WildcardCompare(const char* text, const char* pattern);
// 0 when the text ends with the suffix (case-insensitive); non-zero otherwise.
int SuffixCompareNoCase(const char* text, const char* suffix);
// The first place in the text where the part begins (case-insensitive); null when it does not
// occur. An empty part is found at the text's start.
const char* StrStrNoCase(const char* text, const char* part);
// The start of the last ".zip" in the path (any case); null when there is none.
const char* FindLastZipInPath(const char* path);
// Whether a sorts after b ignoring case (StrCmpNoCase(a, b) > 0).
bool StrGreaterNoCase(const char* a, const char* b);
// Sorts the count texts in place by StrCmpNoCase; texts equal ignoring case keep their order.
void SortNoCase(const char** texts, size_t count);
// Compares two `const char*` elements: 1 when a sorts after b ignoring case, else -1 (equal texts
// included). It never answers 0, so it is no consistent order and must not be handed to qsort or
// std::sort (sort with StrCmpNoCase).
int CompareNoCaseForSort(const void* a, const void* b);
// False when the texts are equal ignoring case; otherwise whether a sorts after b byte by byte
// with case (signed bytes; of a text and its prefix, the longer one).
bool StrGreater(const char* a, const char* b);
// The ASCII lower-case form of the byte; every other byte stays as it is.
inline char CharToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
// Whether the bytes are equal ignoring ASCII case.
bool CharEqualNoCase(char a, char b);
// Whether a sorts before b ignoring ASCII case, as signed bytes.
bool CharLessNoCase(char a, char b);
// ASCII-only case-insensitive comparison (<0, 0, >0); bytes above 0x7F compare as signed values,
// and of a text and its prefix the longer one is greater.
int StrCmpNoCase(const char* a, const char* b);
// StrCmpNoCase over the first n bytes at most.
int StrNCmpNoCase(const char* a, const char* b, size_t n);
// Writes the value as "%f" prints it ("NAN" for not-a-number), cut to maxLength characters, into
// dest, which holds maxLength + 1 bytes; answers dest.
char* DoubleToText(int maxLength, char* dest, double value);
// A text of n blanks (n limited to 0..255) in a shared buffer that the next call overwrites.
const char* IndentString(int n);
// Writes the code point's UTF-8 bytes (1 to 4, not checked for validity) and a terminator into out,
// which holds 5 bytes; answers the number of bytes before the terminator.
int Utf8EncodeChar(char* out, u32 codePoint);
// The start of the UTF-8 character p points into: p stepped back over continuation bytes, at most
// maxStepBack of them (any number when maxStepBack <= 0, so the text must begin with a start byte).
const char* Utf8FindCharStart(const char* p, int maxStepBack);
// Decodes the character at *cursor and moves the cursor past it; 0 at the terminator, where the
// cursor stays. Malformed sequences decode leniently and never read past the terminator.
u32 Utf8DecodeChar(const char** cursor);
// The input node's identifier for its name (case-insensitive); -1 for an unknown name, a null name
// or before the input node tables exist.
int InputNodeIdFromName(const char* name);

// Bounded copy that always terminates (capacity counts the terminator).
void StrCopyBounded(char* dest, size_t capacity, const char* src);

// The UTF-8 byte-order mark that editors on some systems put at the start of a text file. It is
// not part of the file's text: readers of files a person may edit skip it.
inline constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
// The length of the byte-order mark at the start of the length bytes of text: 3, or 0 without one.
// Inline, for the platform layer's readers, which link none of the engine.
inline size_t Utf8BomLength(const char* text, size_t length) {
  return length >= 3 && u8(text[0]) == 0xEF && u8(text[1]) == 0xBB && u8(text[2]) == 0xBF ? 3 : 0;
}

// The path with every '\' turned into '/', as the disk takes it, or every '/' into '\', as the data
// and the packs store it. Null gives an empty text.
zstring WithSlashes(const char* path);
zstring WithBackslashes(const char* path);
// The part of the path after its last separator ('\' or '/'); the whole path without one.
const char* FileNamePart(const char* path);
