// Fault boundaries. Once a scene runs, a failed check or a script exception stops only the piece of
// work that met it (a routine, an object's update, a script process, a window's drawing), never the
// program. Such a piece of work opens a ZFaultBoundary where it starts and catches ZWorkAborted
// where it can be stopped cleanly; while a boundary is open on the thread, the fatal-error hook's
// place (no hook installed: the program's case) throws ZWorkAborted to the innermost one.
//
// An installed hook keeps precedence: the scene load's (which aborts the load) and the tests'. A
// hook of its own may hand on to the boundaries with ThrowToBoundary. Scope objects restore their
// state on the way out, so nothing a stopped piece of work had begun stays half done.
#pragma once

#include <string>

#include "engine/system/zsyscom.h"

// Thrown to the innermost open boundary; carries the failed check (empty texts for a failure
// without one, such as a script exception).
struct ZWorkAborted {
  ZCheckSite check;
};

class ZFaultBoundary {
 public:
  ZFaultBoundary() { ++s_depth; }
  ~ZFaultBoundary() { --s_depth; }
  ZFaultBoundary(const ZFaultBoundary&) = delete;
  ZFaultBoundary& operator=(const ZFaultBoundary&) = delete;

  // Whether a boundary is open on this thread.
  static bool Open() { return s_depth > 0; }
  // Throws ZWorkAborted with the check being reported when a boundary is open; else returns.
  static void ThrowToBoundary();
  // " at the failed check <condition> (<file>:<line>)", or nothing without a check: the tail of the
  // error line that reports the stop.
  static std::string AtCheck(const ZCheckSite& check);

 private:
  static thread_local int s_depth;
};
