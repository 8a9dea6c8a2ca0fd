#include "engine/zstdlib/zquicksort.h"

#include <bit>
#include <utility>

namespace {

// One generator for every sort of the run.
u32 PivotState = 0x026065CAu;

int NextPivot(int first, int last) {
  PivotState = PivotState + std::rotl(PivotState, int(PivotState & 31)) + 3u;
  return first + int((PivotState & 0xFFFFFFu) % u32(last - first + 1));
}

// Hoare partitioning; recursion only on the left part, the right part by looping.
template <class Key, class Swap>
void QuickSort(Key key, Swap swap, int first, int last) {
  while (first < last) {
    auto pivot = key(NextPivot(first, last));
    int i = first, j = last;
    while (i <= j) {
      while (key(i) < pivot) ++i;
      while (key(j) > pivot) --j;
      if (j < i) break;
      swap(i, j);
      ++i;
      --j;
    }
    QuickSort(key, swap, first, j);
    first = i;
  }
}

}  // namespace

void QuickSortPointers(void** array, int first, int last) {
  if (!array) return;
  QuickSort([array](int i) { return uword(array[i]); },
            [array](int i, int j) { std::swap(array[i], array[j]); }, first, last);
}

void QuickSortKeys(u32* keys, void** pointers, int first, int last) {
  if (!keys || !pointers) return;
  QuickSort([keys](int i) { return keys[i]; },
            [keys, pointers](int i, int j) {
              std::swap(keys[i], keys[j]);
              std::swap(pointers[i], pointers[j]);
            },
            first, last);
}
