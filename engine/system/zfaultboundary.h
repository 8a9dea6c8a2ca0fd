// Fault boundaries. Once a scene runs, a failed check or a script exception stops only the piece of
// work that met it (a routine, an object's update, a script process, the drawing of one object),
// never the program. Such a piece of work opens a ZFaultBoundary where it starts; while a boundary
// is open on the thread, the fatal-error hook's place (no hook installed: the program's case) hands
// the failure to the innermost one, which stops the work in one of two ways:
//   - Unwind: ZWorkAborted is thrown to it, and the work catches it where it can be stopped
//     cleanly. Scope objects restore their state on the way out, so nothing a stopped piece of
//     work had begun stays half done.
//   - Record: the failure is noted, the failed check answers false to the work, which goes on
//     with that answer as its contract says (a read that does not fit reads nothing), and the
//     boundary's owner stops the work once it returns. For work that keeps shared bookkeeping
//     (reference counts, lists) an unwinding would leave half done: the drawing of one object.
//
// An installed hook keeps precedence: the scene load's (which aborts the load) and the tests'. A
// hook of its own may hand on to the boundaries with HandToBoundary.
#pragma once

#include <string>

#include "engine/system/zsyscom.h"

// Thrown to the innermost open Unwind boundary; carries the failed check (empty texts for a failure
// without one, such as a script exception).
struct ZWorkAborted {
  ZCheckSite check;
};

class ZFaultBoundary {
 public:
  enum Kind { Unwind, Record };

  // Inline: every routine's call and every script run opens one.
  explicit ZFaultBoundary(Kind kind = Unwind) : m_kind(kind), m_outer(t_innermost) { t_innermost = this; }
  ~ZFaultBoundary() { t_innermost = m_outer; }
  ZFaultBoundary(const ZFaultBoundary&) = delete;
  ZFaultBoundary& operator=(const ZFaultBoundary&) = delete;

  // Whether a Record boundary noted a failure; the first one noted (an empty site for a failure
  // without a check).
  bool Faulted() const { return m_faulted; }
  const ZCheckSite& FirstFault() const { return m_firstFault; }

  // Whether a boundary is open on this thread.
  static bool Open() { return t_innermost != nullptr; }
  // Hands the failure being reported (CurrentFailedCheck) to the innermost boundary: an Unwind
  // boundary throws ZWorkAborted, a Record boundary notes it and the answer is true. False when no
  // boundary is open.
  static bool HandToBoundary();
  // " at the failed check <condition> (<file>:<line>)", or nothing without a check: the tail of the
  // error line that reports the stop.
  static std::string AtCheck(const ZCheckSite& check);

 private:
  const Kind m_kind;
  ZFaultBoundary* const m_outer;
  bool m_faulted = false;
  ZCheckSite m_firstFault;

  static inline thread_local ZFaultBoundary* t_innermost = nullptr;
};
