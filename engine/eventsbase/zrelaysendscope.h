// The scope of a routine passing a message on (relays and forwarders). What such a routine sends
// may come back to it before the send returns: a relay that sends its own trigger to its own geom,
// or a cycle of relays, would recurse without end. The routine keeps a sending flag; the scope sets
// it for the send, and a scope opened while it is set is refused with one warning, which ends the
// cycle there.
//
// A receiver may delete the routine's geom, and the routine with it, during the send: the scope
// then touches nothing of the routine, and RoutineLives tells the routine to stop at once.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZRoutineBase;

class ZRelaySendScope {
 public:
  // Takes the routine's sending flag; refused, with a warning naming the routine and its geom, when
  // the flag is set already.
  ZRelaySendScope(ZRoutineBase* routine, bool* sending);
  // Clears the flag when this scope set it and the routine still exists.
  ~ZRelaySendScope();
  ZRelaySendScope(const ZRelaySendScope&) = delete;
  ZRelaySendScope& operator=(const ZRelaySendScope&) = delete;

  bool Refused() const { return !m_taken; }
  // Whether the routine still exists.
  bool RoutineLives() const;

 private:
  ZRoutineBase* m_routine;
  bool* m_sending;
  REF m_handle;
  bool m_taken = false;
};
