// In-place quicksorts with a pseudo-random pivot, ascending by unsigned 32-bit comparison; equal
// elements end up in any order. The pivot generator's state lives for the whole run, shared by both
// sorts. Long parts are partitioned (Hoare) a block at a time, parts of 16 elements or fewer are
// sorted by insertion.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Sorts the pointers themselves by address, elements first..last.
void QuickSortPointers(void** array, int first, int last);
// Sorts the keys and carries the parallel pointers along.
void QuickSortKeys(u32* keys, void** pointers, int first, int last);
