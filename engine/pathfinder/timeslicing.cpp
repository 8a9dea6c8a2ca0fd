/*
 * Spreads long work over several frames. CTimeSlice measures elapsed time against a budget and
 * limits how often a pass may yield; CTimeSliceContext remembers which step comes next. A pass
 * calls Enter, asks Runs before each step, calls Yield after it and Finish at the end. Nested
 * contexts are given the same slice, so they draw on one budget while each keeps its own position.
 */
#include "engine/pathfinder/timeslicing.h"

#include <cstdio>

#include "engine/system/zsysinterface.h"

// CTimeSlice ---------------------------------------------------------------------------------------

u32 CTimeSlice::Now() { return SysInterface ? u32(SysInterface->ReadLogicCounter(ZSRC)) : 0; }

void CTimeSlice::Init(u32 budget, u32 maxSlices) {
  m_budget = budget;
  m_maxSlices = maxSlices;
  Reset();
  m_enabled = true;
}

void CTimeSlice::Reset() {
  m_slicesUsed = 0;
  Start();
}

void CTimeSlice::Start() { m_start = Now(); }

bool CTimeSlice::SetEnabled(bool enabled) {
  bool previous = m_enabled;
  m_enabled = enabled;
  return previous;
}

// Elapsed time equal to the budget is not yet over. An overrun restarts the clock even when no
// yields are left. With maxSlices 2, the first two overruns answer true and later ones false until
// Reset; with 0 it never yields.
bool CTimeSlice::Expired() {
  if (!m_enabled) return false;
  u32 now = Now();
  bool over = now - m_start > m_budget;
  if (over) m_start = now;
  // Once a pass has yielded maxSlices times it runs to its end in this frame.
  if (m_slicesUsed >= m_maxSlices) return false;
  if (over) ++m_slicesUsed;
  return over;
}

// Restarts an overrun clock without using up one of the yields.
void CTimeSlice::RenewIfOver() {
  if (!m_enabled) return;
  u32 now = Now();
  if (now - m_start > m_budget) m_start = now;
}

// CTimeSliceContext --------------------------------------------------------------------------------

CTimeSliceContext::CTimeSliceContext(CTimeSlice* slice, const char* name) : m_slice(slice) {
  snprintf(m_name, sizeof m_name, "%s", name);
}

// Only a finished context goes back to step 0; an interrupted one keeps its resume position.
void CTimeSliceContext::Enter() {
  m_step = 0;
  if (m_finished) {
    m_finished = false;
    m_resumeAt = 0;
  }
}

// Without an enabled slice every step runs, whatever the resume position.
bool CTimeSliceContext::Runs(int index) {
  ++m_step;
  if (!m_slice || !m_slice->IsEnabled()) return true;
  return !m_finished && m_resumeAt == index;
}

bool CTimeSliceContext::Yield() {
  bool yield = Expired();
  // Advances whether or not it yields: after step 0, Runs(1) is true in this pass or after the
  // next Enter.
  ++m_resumeAt;
  return yield;
}

void CTimeSliceContext::Finish() {
  if (m_slice) m_slice->RenewIfOver();
  m_finished = true;
}

// The pathfinder's contexts --------------------------------------------------------------------------

CFindPathTwoContext_packed::CFindPathTwoContext_packed(CTimeSlice* slice)
    : CTimeSliceContext(slice, "CFindPathTwoContext_packed") {}

CFindPath3Context_packed::CFindPath3Context_packed(CTimeSlice* slice)
    : CTimeSliceContext(slice, "CFindPath3Context_packed"), fine(slice) {}

CFindPathContext::CFindPathContext(CTimeSlice* slice)
    : CTimeSliceContext(slice, "CFindPathContext"), packed(slice) {}

CRespondToRequestContext::CRespondToRequestContext(CTimeSlice* slice)
    : CTimeSliceContext(slice, "CRespondToRequestContext"), findPath(slice) {}

CClassFrameUpdateContext::CClassFrameUpdateContext(CTimeSlice* slice)
    : CTimeSliceContext(slice, "CClassFrameUpdateContext"), respond(slice) {}
