/*
 * Counts the movie objects alive in the process, keeps a text of the last failure for each thread,
 * and turns result codes into names. PMObject's constructor and destructor move the count, so
 * classes derived from it need no counting code of their own.
 */
#include "platform/movie/pmovietypes.h"

#include <atomic>
#include <cstdio>

namespace {

// Atomic, so objects may be made and ended on different threads without losing a count.
std::atomic<int> g_liveObjects{0};
thread_local char t_lastError[256] = "";

}  // namespace

const char* PlatformMovieErrorName(PMResult result) {
  switch (result) {
    case PM_OK:
      return "PM_OK";
    case PM_S_ENDOFSTREAM:
      return "PM_S_ENDOFSTREAM";
    case PM_E_FAIL:
      return "PM_E_FAIL";
    case PM_E_NOINTERFACE:
      return "PM_E_NOINTERFACE";
    case PM_E_INVALIDARG:
      return "PM_E_INVALIDARG";
    case PM_E_OUTOFMEMORY:
      return "PM_E_OUTOFMEMORY";
    case PM_E_FILENOTFOUND:
      return "PM_E_FILENOTFOUND";
    case PM_E_UNSUPPORTEDSTREAM:
      return "PM_E_UNSUPPORTEDSTREAM";
    case PM_E_NOTINITIALIZED:
      return "PM_E_NOTINITIALIZED";
    case PM_E_NOCOOPERATIVELEVEL:
      return "PM_E_NOCOOPERATIVELEVEL";
    case PM_E_NOSTREAM:
      return "PM_E_NOSTREAM";
    case PM_E_DECODE:
      return "PM_E_DECODE";
    case PM_E_NOTRUNNING:
      return "PM_E_NOTRUNNING";
    case PM_E_INVALIDRECT:
      return "PM_E_INVALIDRECT";
    default:
      return "Unknown";
  }
}

const char* PlatformMovieLastError() { return t_lastError; }

void PlatformMovieClearLastError() { t_lastError[0] = 0; }

void PlatformMovieSetLastError(const char* text) {
  // Longer texts are cut to 255 characters plus the terminator, and null is stored as the empty
  // text.
  snprintf(t_lastError, sizeof t_lastError, "%s", text ? text : "");
}

int PlatformMovieLiveObjects() { return g_liveObjects.load(); }

PMObject::PMObject() { ++g_liveObjects; }

PMObject::~PMObject() { --g_liveObjects; }
