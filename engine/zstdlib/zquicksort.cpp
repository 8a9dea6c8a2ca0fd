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

// Parts of up to this many elements are sorted by insertion: fewer passes over them than
// partitioning takes, and no pivot to draw.
constexpr int InsertionLimit = 16;

// What a sort moves: the pointers themselves, or keys with their pointers alongside.
struct PointerArray {
  void** pointers;
  using Item = void*;
  uword Key(int i) const { return uword(pointers[i]); }
  static uword KeyOf(Item item) { return uword(item); }
  Item Take(int i) const { return pointers[i]; }
  void Put(int i, Item item) const { pointers[i] = item; }
  void Swap(int i, int j) const { std::swap(pointers[i], pointers[j]); }
};

struct KeyArray {
  u32* keys;
  void** pointers;
  struct Item {
    u32 key;
    void* pointer;
  };
  u32 Key(int i) const { return keys[i]; }
  static u32 KeyOf(const Item& item) { return item.key; }
  Item Take(int i) const { return {keys[i], pointers[i]}; }
  void Put(int i, const Item& item) const {
    keys[i] = item.key;
    pointers[i] = item.pointer;
  }
  void Swap(int i, int j) const {
    std::swap(keys[i], keys[j]);
    std::swap(pointers[i], pointers[j]);
  }
};

template <class Array>
void InsertionSort(const Array& a, int first, int last) {
  for (int i = first + 1; i <= last; ++i) {
    auto item = a.Take(i);
    int j = i;
    for (; j > first && Array::KeyOf(item) < a.Key(j - 1); --j) a.Put(j, a.Take(j - 1));
    a.Put(j, item);
  }
}

// Hoare's partition makes the same swaps as a walk from either end: the n-th element from the left
// that is not below the pivot with the n-th from the right that is not above it, until the walks
// cross. While the part is long, the candidates of a block of each end are found first, without a
// branch per element, and then swapped pairwise. Answers where the walks stopped (i, j).
constexpr int Block = 64;

template <class Array, class Key>
void BlockSwaps(const Array& a, Key pivot, int* first, int* last) {
  u8 left[Block], right[Block];
  int i = *first, j = *last;
  int leftCount = 0, rightCount = 0, leftStart = 0, rightStart = 0;
  while (j - i + 1 > 2 * Block) {
    if (!leftCount) {
      leftStart = 0;
      for (int k = 0; k < Block; ++k) {
        left[leftCount] = u8(k);
        leftCount += !(a.Key(i + k) < pivot);
      }
    }
    if (!rightCount) {
      rightStart = 0;
      for (int k = 0; k < Block; ++k) {
        right[rightCount] = u8(k);
        rightCount += !(pivot < a.Key(j - k));
      }
    }
    const int pairs = leftCount < rightCount ? leftCount : rightCount;
    for (int n = 0; n < pairs; ++n) a.Swap(i + left[leftStart + n], j - right[rightStart + n]);
    leftCount -= pairs;
    rightCount -= pairs;
    leftStart += pairs;
    rightStart += pairs;
    if (!leftCount) i += Block;
    if (!rightCount) j -= Block;
  }
  // Everything before the next candidate of a block that is still open has been walked past.
  *first = leftCount ? i + left[leftStart] : i;
  *last = rightCount ? j - right[rightStart] : j;
}

// Hoare partitioning around a drawn pivot; recursion only on the left part, the right part by
// looping.
template <class Array>
void QuickSort(const Array& a, int first, int last) {
  while (last - first >= InsertionLimit) {
    const auto pivot = a.Key(NextPivot(first, last));
    int i = first, j = last;
    BlockSwaps(a, pivot, &i, &j);
    while (i <= j) {
      while (a.Key(i) < pivot) ++i;
      while (a.Key(j) > pivot) --j;
      if (j < i) break;
      a.Swap(i, j);
      ++i;
      --j;
    }
    QuickSort(a, first, j);
    first = i;
  }
  InsertionSort(a, first, last);
}

}  // namespace

void QuickSortPointers(void** array, int first, int last) {
  if (array) QuickSort(PointerArray{array}, first, last);
}

void QuickSortKeys(u32* keys, void** pointers, int first, int last) {
  if (keys && pointers) QuickSort(KeyArray{keys, pointers}, first, last);
}
