/*
 * Fills the table in list order by asking the caller's resolver for each name with its gl prefix,
 * and stops at the first null, leaving the later members as they were.
 */
#include "platform/d3d8/glapi.h"

namespace d3d8 {

bool GlApi::Load(void* (*getProc)(void* context, const char* name), void* context, std::string* missing) {
#define LW_GL_LOAD(name)                                                 \
  name = reinterpret_cast<decltype(name)>(getProc(context, "gl" #name)); \
  if (!name) {                                                           \
    if (missing) *missing = "gl" #name;                                  \
    return false;                                                        \
  }
  LW_GL_REQUIRED_FUNCTIONS(LW_GL_LOAD)
#undef LW_GL_LOAD
  return true;
}

}  // namespace d3d8
