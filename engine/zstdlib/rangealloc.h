// Manages the free parts of an address or offset range as an unsorted list of pieces that never
// overlap; pieces that touch are merged. Values are pointer-width so that addresses fit.
#pragma once

#include "engine/zstdlib/ztypes.h"

class REFTAB;

struct RANGEPIECE {
  uword start;
  uword length;
};

class RANGEALLOC {
 public:
  static constexpr uword NoRange = ~uword(0);  // the -1 of a failed allocation

  // [start, end) is free; capacity is the number of pieces the array holds at first.
  RANGEALLOC(uword start, uword end, int capacity);
  RANGEALLOC(const RANGEALLOC&) = delete;
  RANGEALLOC& operator=(const RANGEALLOC&) = delete;
  virtual ~RANGEALLOC();

  void Reset(uword start, uword end);
  // Best fit from the beginning of a piece; NoRange when nothing fits.
  uword Alloc(uword size);
  // From the end of the highest piece that fits; NoRange when nothing fits.
  uword AllocHigh(uword size);
  void Free(uword start, uword length);
  bool Reserve(uword start, uword length);
  bool IsFree(uword start, uword length) const;
  uword GetFreeTotal() const;
  void ForEachFree(REFTAB* table) const;
  void PushPiece(uword start, uword length);
  bool PopPiece(RANGEPIECE* out);

  int GetPieceCount() const { return m_count; }
  const RANGEPIECE& GetPiece(int i) const { return m_pieces[i]; }

 private:
  int FindContaining(uword address) const;
  void RemovePiece(int i);
  uword TakeWhole(int i);

  RANGEPIECE* m_pieces;
  int m_count = 0;
  int m_capacity;
};
