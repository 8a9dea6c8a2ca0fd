/*
 * Holds the one host pointer and routes printing, formatting and wildcard matching through it, or
 * through C library and string fallbacks when no host exists. A host registers itself on
 * construction, and the latest one made is used.
 */
#include "engine/Skein_Shared/scripthostinterface.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/zstdlib/zstring.h"

namespace {

ScriptHostInterface_t* g_host = nullptr;

// Patterns beyond this length are refused rather than matched.
constexpr size_t MaxWildcardPattern = 1000;

}  // namespace

ScriptHostInterface_t::ScriptHostInterface_t() { g_host = this; }

ScriptHostInterface_t::~ScriptHostInterface_t() {
  // A host that has been replaced must not withdraw its successor.
  if (g_host == this) g_host = nullptr;
}

ScriptHostInterface_t* GetScriptHost() { return g_host; }

void ScriptHostPrint(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  ScriptHostFormatV(text, sizeof text, format, args);
  va_end(args);
  if (g_host) {
    // The finished text goes in as an argument, so percent signs in it are not read as formats
    // again.
    g_host->Print("%s", text);
  } else {
    fputs(text, stdout);
    fflush(stdout);
  }
}

int ScriptHostFormat(char* buffer, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = ScriptHostFormatV(buffer, capacity, format, args);
  va_end(args);
  return n;
}

int ScriptHostFormatV(char* buffer, size_t capacity, const char* format, va_list args) {
  if (g_host) return g_host->FormatV(buffer, capacity, format, args);
  return vsnprintf(buffer, capacity, format, args);
}

int ScriptHostMatchWildcard(const char* name, const char* pattern) {
  if (g_host) return g_host->MatchWildcard(name, pattern);
  // The -1 counts as no match, since only 0 means one.
  if (strlen(pattern) > MaxWildcardPattern) return -1;
  std::string wrapped = std::string("*") + pattern + "*";
  return WildcardCompare(name, wrapped.c_str());
}
