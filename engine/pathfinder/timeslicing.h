// Time slicing of the pathfinder's per-frame work. A long search runs as a resumable function: it
// keeps its progress in a context record, tests the cycle budget at its step boundaries, and when the
// slice is used up returns to its caller, which returns in turn; the next frame calls the same function
// again and it continues with the step it stopped before.
//
// A resumable function with steps 0, 1, 2, ... is written against its context like this:
//
//   ctx.Enter();
//   if (ctx.Runs(0)) { ...step 0...; if (ctx.Yield()) return; }
//   if (ctx.Runs(1)) {
//     Nested(ctx.nested);
//     if (!ctx.nested.Finished()) return;  // re-entered next time, nothing advanced
//     if (ctx.Yield()) return;
//   }
//   ctx.Finish();
//
// A step that ends the function early (no path) calls Finish and returns. A step that loops yields
// between its iterations with `if (ctx.Expired()) return;`, its loop state kept in the context, and is
// re-entered next time. With the slice missing or disabled every step runs, whatever an earlier call
// had done, so a half-done pass starts again from its first step and completes within the call.
//
// The counter is the system interface's logic counter (nanoseconds here): with a fixed frame step it
// stands still within a frame, so no slice expires and every pass ends in the frame it began, as on a
// machine fast enough for it. Differences are taken in unsigned 32-bit arithmetic, so a counter that
// wraps between two reads still measures right.
// Main thread only; contexts are built once by their owner and never saved.
#pragma once

#include "engine/pathfinder/pathrequest.h"
#include "engine/pathfinder/zpfcursor.h"
#include "engine/zstdlib/zvec3.h"

class CTimeSlice {
 public:
  CTimeSlice() = default;
  // Init at once.
  CTimeSlice(u32 budget, u32 maxSlices) { Init(budget, maxSlices); }

  // Stores both, resets the count and starts a slice; the slice is enabled afterwards.
  void Init(u32 budget, u32 maxSlices);
  // A new pass: no slices used, a slice starts now.
  void Reset();
  // A new slice starts now (the counter's low 32 bits).
  void Start();
  // Answers the previous enabled state.
  bool SetEnabled(bool enabled);
  bool IsEnabled() const { return m_enabled; }
  // The yield test: true when more than the budget has passed since the slice began and the pass
  // still may yield (fewer than maxSlices slices used). An exceeded budget always starts a new slice;
  // a yield counts it. False while disabled.
  bool Expired();
  // The end of a resumable function: an exceeded budget starts a new slice without counting it.
  void RenewIfOver();

  u32 GetBudget() const { return m_budget; }
  u32 GetMaxSlices() const { return m_maxSlices; }
  u32 GetSlicesUsed() const { return m_slicesUsed; }

 private:
  static u32 Now();

  u32 m_start = 0;
  u32 m_budget = 0;
  u32 m_maxSlices = 0;
  u32 m_slicesUsed = 0;
  bool m_enabled = false;
};

// The part every context shares: the budget it obeys (shared by the whole nested chain, may be null),
// whether the last call ran to the end, and the step to continue with.
class CTimeSliceContext {
 public:
  static constexpr int NameSize = 68;

  CTimeSliceContext(CTimeSlice* slice, const char* name);
  CTimeSliceContext(const CTimeSliceContext&) = delete;
  CTimeSliceContext& operator=(const CTimeSliceContext&) = delete;

  // Entry of every call: counts steps from 0; after a finished pass a new pass begins at step 0.
  void Enter();
  // Whether step `index` runs in this call: always with the slice missing or disabled, else only
  // the step the last call stopped before. Counts the step.
  bool Runs(int index);
  // After a step's body: advances to the next step and answers whether the call must return now
  // (the slice is used up; the function is not finished).
  bool Yield();
  // Inside a step's loop: whether the slice is used up; nothing advances.
  bool Expired() { return m_slice && m_slice->Expired(); }
  // The end of the function, also of an early one: an exceeded budget starts a new slice (not
  // counted); the function is finished.
  void Finish();

  bool Finished() const { return m_finished; }
  int ResumeAt() const { return m_resumeAt; }
  // Steps passed in the current call.
  int StepCount() const { return m_step; }
  CTimeSlice* Slice() const { return m_slice; }
  // The context's class name, for the debugger and the log.
  const char* Name() const { return m_name; }

 private:
  char m_name[NameSize];
  CTimeSlice* m_slice;
  bool m_finished = false;
  int m_resumeAt = 0;
  int m_step = 0;
};

// The contexts of the pathfinder's resumable functions, each followed by the context of the function
// it calls and then its own saved locals. The pathfinder builds the outermost one and keeps it.

// ZPfOctreePacked::FindPathFine.
class CFindPathTwoContext_packed : public CTimeSliceContext {
 public:
  explicit CFindPathTwoContext_packed(CTimeSlice* slice);

  ZPfCursor cursor;
  ZPfCell start = {};
  ZPfCell goal = {};
  float maxCost = 0.0f;
  u16 current = 0;      // search node being expanded (the open list's head)
  u16 highestNode = 0;  // highest pool index used by the search
  u16 result = 0;       // the start cell's search node once found; 0 no path
};

// ZPfOctreePacked::FindPath.
class CFindPath3Context_packed : public CTimeSliceContext {
 public:
  explicit CFindPath3Context_packed(CTimeSlice* slice);

  CFindPathTwoContext_packed fine;
  ZVec3 goal = {};  // raised
  ZVec3 start = {};
  ZPfCell goalCell = {};
  ZPfCell startCell = {};
  bool goalInCell = false;
  bool startInCell = false;
  float maxCost = 0.0f;
  bool noStartPoint = false;
  bool noGoalPoint = false;
  int coarseStep = 1;       // the next corridor level of the coarse searches
  u16 result = 0;           // search node of the fine search's answer
  ZPfPath* path = nullptr;  // the answer once finished (null: no path); the caller takes it
};

// ZPathfinder3::FindPath.
class CFindPathContext : public CTimeSliceContext {
 public:
  explicit CFindPathContext(CTimeSlice* slice);

  CFindPath3Context_packed packed;
};

// ZPathfinder3::RespondToRequest.
class CRespondToRequestContext : public CTimeSliceContext {
 public:
  explicit CRespondToRequestContext(CTimeSlice* slice);

  CFindPathContext findPath;
};

// ZPathfinder3::UpdateRequests.
class CClassFrameUpdateContext : public CTimeSliceContext {
 public:
  explicit CClassFrameUpdateContext(CTimeSlice* slice);

  CRespondToRequestContext respond;
  PathRequest request = {};  // the request being served
  bool serving = false;
};
