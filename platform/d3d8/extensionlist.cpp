/*
 * Finds a name by substring search, keeping only hits bounded by spaces or the ends of the list.
 */
#include "platform/d3d8/extensionlist.h"

#include <cstring>

namespace d3d8 {

bool ExtensionListHas(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  // A longer name with the same start, such as GL_foo_bar for GL_foo, is passed over and the
  // search continues.
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
  return false;
}

}  // namespace d3d8
