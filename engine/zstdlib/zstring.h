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

// 0 when the text matches the pattern ('*' is the only wildcard, case-insensitive).
int WildcardCompare(const char* text, const char* pattern);
int SuffixCompareNoCase(const char* text, const char* suffix);
const char* StrStrNoCase(const char* text, const char* part);
const char* FindLastZipInPath(const char* path);
bool StrGreaterNoCase(const char* a, const char* b);
int CompareNoCaseForSort(const void* a, const void* b);
bool StrGreater(const char* a, const char* b);
// The ASCII lower-case form of the byte; every other byte stays as it is.
inline char CharToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
bool CharEqualNoCase(char a, char b);
bool CharLessNoCase(char a, char b);
// ASCII-only case-insensitive comparison (<0, 0, >0); bytes above 0x7F compare as signed values.
int StrCmpNoCase(const char* a, const char* b);
int StrNCmpNoCase(const char* a, const char* b, size_t n);
char* DoubleToText(int maxLength, char* dest, double value);
const char* IndentString(int n);
int Utf8EncodeChar(char* out, u32 codePoint);
const char* Utf8FindCharStart(const char* p, int maxStepBack);
u32 Utf8DecodeChar(const char** cursor);
int InputNodeIdFromName(const char* name);

// Bounded copy that always terminates (capacity counts the terminator).
void StrCopyBounded(char* dest, size_t capacity, const char* src);

// The path with every '\' turned into '/', as the disk takes it, or every '/' into '\', as the data
// and the packs store it. Null gives an empty text.
zstring WithSlashes(const char* path);
zstring WithBackslashes(const char* path);
// The part of the path after its last separator ('\' or '/'); the whole path without one.
const char* FileNamePart(const char* path);
