/*
 * Keeps a look-up path in one normal form together with its sound file name, and reads the one or
 * two optional texts of a leaf in place, guided by its flags byte.
 */
#include "engine/enginedata/localeresource.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr u8 HasFirstText = 0x1;
constexpr u8 HasSecondText = 0x2;

// The text at the position when it ends before end; null otherwise.
const char* TerminatedText(const u8* at, const u8* end) {
  if (!at || at >= end) return nullptr;
  return memchr(at, 0, size_t(end - at)) ? reinterpret_cast<const char*>(at) : nullptr;
}

}  // namespace

void LocaleResource::SetPath(const char* path) {
  int length = 0;
  const char* at = path ? path : "";
  while (*at == '/') ++at;
  for (; *at && length < MaxPathLength; ++at) {
    // Of a run of slashes the last is kept, so "//a///b/" becomes "a/b/": a slash at the end
    // stays.
    if (*at == '/' && at[1] == '/') continue;
    m_path[length++] = *at;
  }
  m_path[length] = 0;
  // The precision states the path's limit, which leaves room for the extension.
  snprintf(m_soundFile, sizeof m_soundFile, "%.*s.wav", MaxPathLength, m_path);
}

void LocaleResource::SetData(const u8* data, const u8* end) {
  m_data = data;
  m_end = end;
}

const char* LocaleResource::FirstText(const u8* leaf, const u8* end) {
  if (!leaf || leaf >= end || !(*leaf & HasFirstText)) return "";
  const char* text = TerminatedText(leaf + 1, end);
  return text ? text : "";
}

const char* LocaleResource::SecondText(const u8* leaf, const u8* end) {
  if (!leaf || leaf >= end || !(*leaf & HasSecondText)) return nullptr;
  const u8* at = leaf + 1;
  if (*leaf & HasFirstText) {
    // The second text can only be found by stepping over the first. After "ab" the step is three
    // bytes, terminator included; a first text without an end makes the second count as missing
    // too.
    const char* first = TerminatedText(at, end);
    if (!first) return nullptr;
    at += strlen(first) + 1;
  }
  return TerminatedText(at, end);
}

const char* LocaleResource::GetText() const { return FirstText(m_data, m_end); }

const char* LocaleResource::GetSecondText() const { return SecondText(m_data, m_end); }
