// Sound banks and saved sound states from arbitrary bytes. The first two bytes give the length of
// the bank block that follows them; the rest is the save's sound buffer. Every bank query, both
// resolvers and the dump must stay inside the block whatever its offsets, counts, tables and names
// say; the load must take the buffer whole or leave an empty pool, never reading or writing outside
// it, and the pool it leaves must save again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "fuzz/fuzzenvironment.h"

namespace {

using FuzzSystem = FuzzSystemBase;

// Offsets the queries are asked about: every list entry, and the block's own words read as offsets.
std::vector<u32> CandidateOffsets(ZSoundBank& bank, const u8* block, u32 size) {
  std::vector<u32> offsets;
  for (int list = 0; list < ZSoundBank::LIST_COUNT; ++list) {
    int count = bank.GetCount(ZSoundBank::List(list));
    for (int i = 0; i < count && i < 64; ++i) offsets.push_back(bank.GetListEntry(ZSoundBank::List(list), i));
  }
  for (u32 at = 0; at + 4 <= size && at < 256; at += 4) offsets.push_back(LoadLE32(block + at));
  return offsets;
}

void QueryBank(ZDllSound& sound, const u8* block, u32 size) {
  ZSoundBank& bank = sound.GetBank();
  for (const char* pattern : {"*", "*a*", "Step", ""}) {
    sound.FindWave(pattern);
    sound.FindSound(pattern);
    sound.FindSoundSet(pattern);
    sound.FindMaterial(pattern);
    sound.FindMaterialMappingByName(pattern);
    sound.FindRoom(pattern);
    sound.FindAnyObject(pattern);
  }
  std::vector<u32> offsets = CandidateOffsets(bank, block, size);
  u32 previous = 0;
  for (u32 offset : offsets) {
    if (const char* name = sound.GetObjectNameByOffset(offset)) (void)strlen(name);
    sound.IsWave(offset);
    sound.GetDuration(offset);
    sound.IsLooping(offset);
    sound.ResolveSound(offset);
    sound.ResolvePlayable(offset);
    sound.FindInSoundSet(offset, "");
    sound.FindInSoundSet(offset, "*e*");
    sound.GetMaterialMapping(offset, previous);
    bank.DumpObject(bank.GetObject(offset));
    previous = offset;
  }
  sound.DumpBank();
}

void LoadAndSaveAgain(ZDllSound& sound, const uint8_t* data, size_t size) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_SOUNDDLL, std::vector<u8>(data, data + size));
  sound.LoadState(&reader);
  ZSaveGame writer;
  sound.SaveState(&writer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return 0;
  if (FuzzCoreOnce()) new FuzzSystem();
  u32 bankSize = u32(data[0] | data[1] << 8);
  if (bankSize > size - 2) bankSize = u32(size - 2);
  // The block is exactly the bank's size, so that any read past it is caught.
  auto* block = static_cast<u8*>(EngineAlloc(bankSize ? bankSize : 1));
  memcpy(block, data + 2, bankSize);

  ZDllSoundWintel sound;
  sound.PushScene("fuzz");
  sound.SetBankData(block, s32(bankSize));
  QueryBank(sound, block, bankSize);
  LoadAndSaveAgain(sound, data + 2 + bankSize, size - 2 - bankSize);
  sound.PopScene();
  return 0;
}
