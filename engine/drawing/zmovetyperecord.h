// A character's move-type record: a data resource in the primitive buffer, named by its offset
// there (its resource id). The first word is the move type it serves (1 Walk, 2 Run, 3 User0,
// 4 User1), then one {animation offset, extra word} pair per move-animation column, column 0 first.
// Animation offsets are relative to the scene's animation data (0: the column has no animation);
// extra-word bit 0x8 keeps the phase when a character switches to the column.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZMoveAnimEntry {
  s32 offset;
  s32 extra;
};

struct ZMoveTypeRecord {
  static constexpr int ColumnCount = 27;
  static constexpr u32 KeepPhase = 0x8;

  s32 moveType;
  ZMoveAnimEntry columns[ColumnCount];
};

static_assert(sizeof(ZMoveTypeRecord) == 4 + 27 * 8, "a move-type record is 220 bytes");
