// The records a view keeps of what it draws, next to the draw base's shared ones (zdrawentry.h).
// Each starts with the common ZDrawEntry header; the view finds them by draw id and revives and
// retires them as the scene is seen or lost. Only the primitive instance record is here so far: the
// fields its sorting reads.
#pragma once

#include "engine/drawing/zdrawentry.h"

// One primitive instance a view draws; it sits in the view's sort table while active.
struct ZViewPrimInst : ZDrawEntry {
  static constexpr u16 NotSorted = 0xFFFF;

  ZViewPrimInst() : ZDrawEntry(DRAWKIND_PRIMINST) {}

  bool IsActive() const { return IsInUse(); }

  u8 drawOrder = 0;             // bits 19-26 of the sort key
  u16 sortIndex = NotSorted;    // index in the view's sort table
};
