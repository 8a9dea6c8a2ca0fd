// Save-game part files from outside: whatever the bytes hold, loading the part and reading every
// buffer it names with each kind of typed read must stay inside the part. The bytes are tried as
// they are (a part of a version before the check, or a checked one) and with a matching check
// after them, so what lies behind the check is reached too.
#include <cstring>
#include <vector>

#include "engine/enginedata/zloadgame.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zmat3.h"

namespace {

void IgnoreFatal() {}

void Sink(const void* p) {
  volatile const void* sink = p;
  (void)sink;
}

// One pass over a buffer: every read kind in turn, until the buffer is used up.
void ReadAll(ZLoadGame& reader, int type) {
  reader.SelectBuffer(type);
  for (int step = 0; step < 64; ++step) {
    u32 before = reader.GetPosition();
    switch (step % 8) {
      case 0: {
        char* text = nullptr;
        reader.Read(&text);
        if (text) Sink(memchr(text, 0, 1 << 20));
        EngineFree(text);
        break;
      }
      case 1: {
        char room[16];
        reader.Read(room, sizeof room);
        Sink(memchr(room, 0, sizeof room));
        break;
      }
      case 2: {
        REFTAB records(8, 2);
        reader.Read(&records);
        break;
      }
      case 3: {
        SORTLINKREFTAB sorted(8, 0);
        SORTLINKREFTAB2 pairs(8, 0);
        reader.Read(&sorted);
        reader.Read(&pairs);
        break;
      }
      case 4: {
        SMALLREFTAB refs;
        reader.Read(&refs);
        break;
      }
      case 5: {
        ZMat3 mat;
        bool flags[2];
        reader.Read(&mat);
        reader.ReadBools(&flags[0], &flags[1]);
        break;
      }
      case 6:
        Sink(reader.ReadPointer());
        break;
      default: {
        const void* at = nullptr;
        reader.GetDataPointer(&at, 3);
        if (at) Sink(memchr(at, 0x55, 3));
        break;
      }
    }
    if (reader.GetPosition() == before && before != 0) break;
  }
}

void LoadAndReadAll(const u8* data, size_t size) {
  ZLoadGame reader;
  if (!reader.LoadPartFile(data, u32(size))) return;
  for (int type = 0; type < SAVEBUFFER_COUNT; ++type) {
    if (reader.HasBuffer(type)) ReadAll(reader, type);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 20)) return 0;
  LoadAndReadAll(data, size);
  std::vector<u8> checked(data, data + size);
  checked.resize(size + ZSaveGame::PartCheckSize);
  ZSaveGame::WritePartCheck(checked.data(), u32(size));
  LoadAndReadAll(checked.data(), checked.size());
  return 0;
}
