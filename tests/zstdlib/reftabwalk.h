// The references of a table in loop order, for the tests of the table kinds.
#pragma once

#include <vector>

#include "engine/zstdlib/reftab.h"

inline std::vector<uword> Forward(REFTAB& t) {
  std::vector<uword> refs;
  REFTABITER it;
  t.StartLoop(&it);
  for (uword ref = t.GetNext(&it); it.block; ref = t.GetNext(&it)) refs.push_back(ref);
  return refs;
}

inline std::vector<uword> Backward(REFTAB& t) {
  std::vector<uword> refs;
  REFTABITER it;
  t.StartLoopBack(&it);
  for (uword ref = t.GetPrev(&it); it.block; ref = t.GetPrev(&it)) refs.push_back(ref);
  return refs;
}
