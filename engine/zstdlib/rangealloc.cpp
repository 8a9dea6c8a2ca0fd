/*
 * Hands out and takes back parts of a number range by keeping only the free pieces in a growable
 * array. Allocation cuts from a piece or removes it, Free joins the returned range to the pieces
 * it touches, and Reserve cuts a given place out of a piece. Removal reorders the array, so an
 * index or reference to a piece holds only until the next change.
 */
#include "engine/zstdlib/rangealloc.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"

// Capacity is at least 1 because Reset stores a piece without checking for room and PushPiece
// grows by doubling, which would leave 0 at 0.
RANGEALLOC::RANGEALLOC(uword start, uword end, int capacity) : m_capacity(capacity < 1 ? 1 : capacity) {
  m_pieces = static_cast<RANGEPIECE*>(EngineAlloc(size_t(m_capacity) * sizeof(RANGEPIECE)));
  if (!m_pieces) ZFatalError("RANGEALLOC: out of memory");
  Reset(start, end);
}

RANGEALLOC::~RANGEALLOC() { EngineFree(m_pieces); }

// An empty or reversed range leaves no free piece, so allocations then answer NoRange.
void RANGEALLOC::Reset(uword start, uword end) {
  m_count = 0;
  if (!Z_CHECK(start < end)) return;
  m_pieces[m_count++] = {start, end - start};
}

// The last piece fills the gap, so a different piece may now be at index i.
void RANGEALLOC::RemovePiece(int i) { m_pieces[i] = m_pieces[--m_count]; }

uword RANGEALLOC::TakeWhole(int i) {
  uword start = m_pieces[i].start;
  RemovePiece(i);
  return start;
}

// With pieces {0,50}, {100,20}, {200,30}, a request for 15 takes the 20 long piece, returns 100
// and leaves {115,5}.
uword RANGEALLOC::Alloc(uword size) {
  int best = -1;
  for (int i = 0; i < m_count; ++i) {
    uword length = m_pieces[i].length;
    if (length == size) return TakeWhole(i);
    if (length > size && (best < 0 || length < m_pieces[best].length)) best = i;
  }
  if (best < 0) return NoRange;
  uword start = m_pieces[best].start;
  m_pieces[best].start += size;
  m_pieces[best].length -= size;
  return start;
}

// An exact fit is taken at once wherever it lies. Otherwise {0,50}, {100,40} and a request for 10
// return 130 and leave {100,30}.
uword RANGEALLOC::AllocHigh(uword size) {
  int best = -1;
  for (int i = 0; i < m_count; ++i) {
    if (m_pieces[i].length == size) return TakeWhole(i);
    if (m_pieces[i].length > size && (best < 0 || m_pieces[i].start > m_pieces[best].start)) best = i;
  }
  if (best < 0) return NoRange;
  m_pieces[best].length -= size;
  return m_pieces[best].start + m_pieces[best].length;
}

// The range must not overlap a free piece; this is not checked. With {0,10} and {30,10}, freeing
// 10 to 30 grows the first piece to {0,30}, then joins the second to give {0,40}. The inner loop
// can begin after i, because the earlier pieces were found to touch neither side.
void RANGEALLOC::Free(uword start, uword length) {
  if (length == 0) return;
  uword end = start + length;
  for (int i = 0; i < m_count; ++i) {
    RANGEPIECE& piece = m_pieces[i];
    bool followsFreed = piece.start == end;
    bool precedesFreed = piece.start + piece.length == start;
    if (!followsFreed && !precedesFreed) continue;
    if (followsFreed) piece.start = start;
    piece.length += length;
    // The neighbour on the other side, if any, joins too.
    for (int j = i + 1; j < m_count; ++j) {
      const RANGEPIECE& other = m_pieces[j];
      if (followsFreed ? other.start + other.length == piece.start
                       : other.start == piece.start + piece.length) {
        if (followsFreed) piece.start = other.start;
        piece.length += other.length;
        RemovePiece(j);
        break;
      }
    }
    return;
  }
  PushPiece(start, length);
}

int RANGEALLOC::FindContaining(uword address) const {
  for (int i = 0; i < m_count; ++i) {
    // Comparing the distance from the start avoids computing the piece's end, which could wrap at
    // the top of the range.
    if (address >= m_pieces[i].start && address - m_pieces[i].start < m_pieces[i].length) return i;
  }
  return -1;
}

// Reserving 120 to 130 in {100,50} leaves {100,20} and {130,20}. False means that the start itself
// is not free.
bool RANGEALLOC::Reserve(uword start, uword length) {
  if (length == 0) return true;
  int i = FindContaining(start);
  if (i < 0) return false;
  uword pieceEnd = m_pieces[i].start + m_pieces[i].length;
  // The range should lie inside the piece; what reaches past it takes the rest of the piece.
  uword end = length > pieceEnd - start ? pieceEnd : start + length;
  uword before = start - m_pieces[i].start;
  uword after = pieceEnd - end;
  if (before) {
    m_pieces[i].length = before;
    if (after) PushPiece(end, after);
  } else if (after) {
    m_pieces[i] = {end, after};
  } else {
    RemovePiece(i);
  }
  return true;
}

// Looking at one piece is enough because Free merges the pieces that touch.
bool RANGEALLOC::IsFree(uword start, uword length) const {
  if (length == 0) return true;
  int i = FindContaining(start);
  return i >= 0 && m_pieces[i].start + m_pieces[i].length - start >= length;
}

uword RANGEALLOC::GetFreeTotal() const {
  uword total = 0;
  for (int i = 0; i < m_count; ++i) total += m_pieces[i].length;
  return total;
}

// One-word tables get start and length as two records in turn; wider ones get the length as
// reference and the start in the next word. Existing entries stay.
void RANGEALLOC::ForEachFree(REFTAB* table) const {
  bool oneWord = table->GetRecordWords() == 1;
  for (int i = 0; i < m_count; ++i) {
    if (oneWord) {
      table->Add(m_pieces[i].start);
      table->Add(m_pieces[i].length);
    } else {
      table->Add(m_pieces[i].length)[1] = m_pieces[i].start;
    }
  }
}

// The array grows when a free or a split needs one more piece than it holds.
void RANGEALLOC::PushPiece(uword start, uword length) {
  if (m_count == m_capacity) {
    int capacity = m_capacity * 2;
    auto* pieces = static_cast<RANGEPIECE*>(EngineAlloc(size_t(capacity) * sizeof(RANGEPIECE)));
    if (!pieces) ZFatalError("RANGEALLOC: out of memory");
    memcpy(pieces, m_pieces, size_t(m_count) * sizeof(RANGEPIECE));
    EngineFree(m_pieces);
    m_pieces = pieces;
    m_capacity = capacity;
  }
  m_pieces[m_count++] = {start, length};
}

bool RANGEALLOC::PopPiece(RANGEPIECE* out) {
  if (m_count == 0) return false;
  *out = m_pieces[--m_count];
  return true;
}
