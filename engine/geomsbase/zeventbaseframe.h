// The inline half of ZEventBase's delivery: the frame list's pass makes one frame call per routine
// and frame, so the plain delivery (nothing to check first, no profile kept) is compiled into the
// pass's loop. The checked delivery and the stop after a fault stay out of line in zeventbase.cpp,
// which includes this header for the same pieces. CallFrame and CallFrameUnprofiled are called only
// by the frame list's pass, inside the fault boundary it holds open.
#pragma once

#include "engine/geomsbase/zeventbase.h"
#include "engine/system/zfaultboundary.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"

inline bool ZEventBase::Deliver(u32 type, uword first, uword second, ZCheckSite* failed) {
  try {
    ZFaultBoundary boundary;
    HandleEvent(type, second, first);
    return true;
  } catch (const ZWorkAborted& aborted) {
    *failed = aborted.check;
    return false;
  }
}

inline int ZEventBase::AfterCall(u32 type) {
  // A deinitialised routine is initialised no more: its removal gives it no second deinit.
  if (type == EVENT_DEINIT) SetFlagWord(m_flags & ~ROUTINE_INITIALISED);
  if (!m_owner) return 0;
  if (type & EVENT_INIT) SetFlagWord(m_flags | ROUTINE_INITIALISED);
  if (type & EVENT_START) SetFlagWord(m_flags | ROUTINE_STARTED);
  if (m_flags & ROUTINE_REMOVE) Remove(m_owner);
  return 1;
}

// The handler may delete the geom, and the routine with it: nothing of the routine is read
// afterwards unless its handle (taken before the call) still names it. When no handle changed
// during the call it still does, and the table is not looked at.
inline bool ZEventBase::Survived(REF handle, u64 changes) const {
  return ZSysMem::HandleChanges() == changes || !handle || SysMem->PointerOf(handle) == this;
}

inline bool ZEventBase::ProfileKept(u32 type) {
  return SysInterface && SysCom && SysCom->GetProfileTable() &&
         (type == EVENT_TIMER || type == EVENT_FRAME || type == EVENT_MESSAGE);
}

inline int ZEventBase::CallFrame(REF handle) {
  if (ProfileKept(EVENT_FRAME)) [[unlikely]]
    return CallTimedAs(handle, EVENT_FRAME, 0, 0);
  return CallFrameUnprofiled(handle, ZSysMem::HandleChanges());
}

// The frame list's pass holds one fault boundary open around all its calls, rather than each call
// opening its own: a failure unwinds from the boundary to the nearest catch, which is this call's,
// so the routine that failed is stopped here and the pass goes on with the next one.
// Inlined into each of the pass's loops whatever the optimiser's budget: the call is the loop's body.
[[gnu::always_inline]] inline int ZEventBase::CallFrameUnprofiled(REF handle, u64 changes) {
  if (HasOrderToKeep(EVENT_FRAME)) [[unlikely]]
    return CallTimedAs(handle, EVENT_FRAME, 0, 0);
  // The stop in the catch: nothing to carry out of it on the plain way.
  try {
    if (m_framesDirect) {
      OnFrameUpdate();
    } else {
      HandleEvent(EVENT_FRAME, 0, 0);
    }
  } catch (const ZWorkAborted& aborted) {
    return StopAfterFault(Survived(handle, changes), aborted.check);
  }
  return Survived(handle, changes) ? AfterCall(EVENT_FRAME) : 0;
}

// Nothing to check before the call. After it, while no handle changed and the routine still takes its
// frames straight, the routine neither asked for its removal nor lost its geom: what AfterCall does
// for a frame is left out.
[[gnu::always_inline]] inline void ZEventBase::CallFrameStraight(REF handle, u64 changes) {
  try {
    OnFrameUpdate();
  } catch (const ZWorkAborted& aborted) {
    StopAfterFault(Survived(handle, changes), aborted.check);
    return;
  }
  if (ZSysMem::HandleChanges() == changes && m_framesStraight) [[likely]]
    return;
  if (Survived(handle, changes)) AfterCall(EVENT_FRAME);
}
