/*
 * Splits the joined name lists of action descriptions into separate strings, treating an empty
 * list as no names.
 */
#include "engine/system/zinputactionbase.h"

namespace {

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

}  // namespace

bool IsEmptyList(const char* text) {
  if (!text) return true;
  text = SkipBlanks(text);
  return !*text || *text == '0';
}

std::vector<std::string> SplitActionList(const char* text, char separator) {
  std::vector<std::string> names;
  if (IsEmptyList(text)) return names;
  const char* start = SkipBlanks(text);
  for (const char* p = start;; ++p) {
    if (*p && *p != separator) continue;
    if (p > start) names.emplace_back(start, p);
    if (!*p) break;
    start = SkipBlanks(p + 1);
    // Steps back one because the loop's ++p follows; "A+ B++C" thus gives A, B and C.
    p = start - 1;
  }
  return names;
}
