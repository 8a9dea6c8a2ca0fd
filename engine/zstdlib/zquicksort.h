// In-place quicksorts with a pseudo-random pivot, ascending by unsigned 32-bit comparison. The
// pivot generator's state lives for the whole run, shared by both sorts.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Sorts the pointers themselves by address, elements first..last.
void QuickSortPointers(void** array, int first, int last);
// Sorts the keys and carries the parallel pointers along.
void QuickSortKeys(u32* keys, void** pointers, int first, int last);
