/*
 * Matches a pointer against the name, anim and primitive blocks of the running scene and keeps
 * only the block's kind and the offset in it; the way back adds the offset to wherever that block
 * lies now. Both ways take start and size from one lookup made afresh at each call, so no block
 * address is held here except the renderer's.
 */
#include "engine/enginedata/zsavepointer.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"

const u8* ZSavePointer::s_primitives = nullptr;
u32 ZSavePointer::s_primitiveBytes = 0;

void ZSavePointer::SetPrimitiveBuffer(const void* start, u32 size) {
  s_primitives = static_cast<const u8*>(start);
  s_primitiveBytes = start ? size : 0;
}

ZSavePointer::Block ZSavePointer::BlockOf(s32 kind) {
  if (kind == PrimBuffer) return {s_primitives, s_primitiveBytes};
  ZEngineDataBase* database = EngineDataBase();
  if (!database || (kind != NameBlock && kind != AnimBlock)) return {nullptr, 0};
  const u8* start = kind == NameBlock ? database->GetBufData() : database->GetAnimData();
  // The scene's blocks are as long as the memory system made them.
  return {start, start && SysMem ? SysMem->BlockSize(start) : 0};
}

void ZSavePointer::Encode(const void* pointer, s32* kind, u32* offset) {
  *kind = Null;
  *offset = 0;
  if (!pointer) return;
  const u8* at = static_cast<const u8*>(pointer);
  for (s32 candidate : {NameBlock, AnimBlock, PrimBuffer}) {
    Block block = BlockOf(candidate);
    // A block at 0x1000 of 0x100 bytes turns 0x10FF into offset 0xFF, while 0x1100 lies outside.
    if (block.start && at >= block.start && size_t(at - block.start) < block.size) {
      *kind = candidate;
      *offset = u32(at - block.start);
      return;
    }
  }
  *kind = Unknown;
}

bool ZSavePointer::Decode(s32 kind, u32 offset, void** pointer) {
  *pointer = nullptr;
  if (kind == Null) return true;
  Block block = BlockOf(kind);
  if (!block.start || offset >= block.size) return false;
  *pointer = const_cast<u8*>(block.start + offset);
  return true;
}
