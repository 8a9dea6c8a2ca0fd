// Arbitrary bytes read as a data block, with the strict block object, the converting reader, the
// reference remapping and in-place editing. The strict getters' type mismatches end in the
// fatal-error hook, which throws here so that the walk goes on.
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmodifydatablock.h"

namespace {

struct Mismatch {};

void ThrowingHook() { throw Mismatch{}; }

// One strict read by the entry's type; every getter once.
void StrictRead(DBLK& block, int type) {
  double d[2];
  float f;
  s32 i;
  u16 m;
  bool b;
  void* data;
  char text[16];
  SMALLREFTAB refs;
  switch (type) {
    case DBLK_DOUBLE:
      return block.GetDoubles(d, 2);
    case DBLK_FLOAT:
      return block.GetFloats(&f, 1);
    case DBLK_LONG:
      return block.GetBools(&b, 1);
    case DBLK_ZMSG:
      return block.GetMsgs(&m, 1);
    case DBLK_GEOMREF:
    case DBLK_SNDREF:
      return block.GetInts(&i, 1);
    case DBLK_STRING:
      return block.CopyString(text, sizeof text);
    case DBLK_FILE:
      return (void)block.GetString();
    case DBLK_DATA:
    case DBLK_SCRIPT:
      return (void)block.GetData(&data);
    case DBLK_GEOMREFTAB:
      return (void)block.GetRefTab(&refs);
    case DBLK_NONE:
      return block.ExpectGroup();
    default:
      return block.GetInts(&i, 1);
  }
}

void StrictWalk(u8* bytes) {
  DBLK block(bytes);
  for (int type = block.GetType(); type != DBLK_END; type = block.GetType()) {
    u32 before = block.GetOffset();
    try {
      StrictRead(block, type);
    } catch (const Mismatch&) {
    }
    if (block.GetOffset() == before) block.SkipEntry();
  }
  block.Rewind();
  block.SkipEntries(3);
  block.SkipEntries(-2);
  block.NextGroup();
  block.SkipToType(DBLK_SCRIPT);
}

// Every converting getter at every entry the block object finds.
void ConvertingWalk(u8* bytes) {
  DBLK block(bytes);
  s32 ints[4];
  float floats[4];
  double doubles[4];
  char text[16];
  SMALLREFTAB refs;
  for (; block.GetType() != DBLK_END; block.SkipEntry()) {
    DBREAD peek(block);
    peek.PeekInt();
    peek.PeekFloat();
    peek.IsArrayElement();
    DBREAD(block).GetInt();
    DBREAD(block).GetFloat();
    DBREAD(block).GetString();
    DBREAD(block).CopyString(text, sizeof text);
    DBREAD(block).GetRefTab(&refs);
    DBREAD(block).GetIntArray(ints, 4);
    DBREAD(block).GetFloatArray(floats, 4);
    DBREAD(block).GetDoubleArray(doubles, 4);
    try {
      void* data;
      DBREAD(block).GetData(&data);
    } catch (const Mismatch&) {
    }
  }
}

void Edit(u8* bytes, bool markedOnly) {
  const u32 remap[] = {11, 12, 13};
  const u32 messages[] = {0, 21};
  DBLK(bytes).LookupRemap(remap, 3, messages, 2, markedOnly);
  DBLK walker(bytes);
  for (; walker.GetType() != DBLK_END; walker.SkipEntry()) DBREAD(walker).SetFloat(1.5f);
  ZModifyDataBlock modify(bytes);
  while (modify.GetType() != DBLK_END) {
    u32 before = modify.GetOffset();
    int type = modify.GetType();
    if (type == DBLK_STRING) {
      modify.Set("ab");
      modify.SkipEntry();
    } else if (type == DBLK_FLOAT) {
      modify.Set(2.5f);
    } else {
      modify.Set(s32(7));
    }
    if (modify.GetOffset() == before) modify.SkipEntry();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size < 4) return 0;
  FatalErrorHook = ThrowingHook;
  // The header may claim more than the input holds; the block is what the input holds.
  std::vector<u8> bytes(data, data + size);
  u32 header = LoadLE32(bytes.data());
  u32 declared = header & 0xFFFFFF;
  if (declared > size) {
    for (int i = 0; i < 3; ++i) bytes[size_t(i)] = u8(size >> (8 * i));
  }
  StrictWalk(bytes.data());
  ConvertingWalk(bytes.data());
  Edit(bytes.data(), header & 0x1000000);
  StrictWalk(bytes.data());
  return 0;
}
