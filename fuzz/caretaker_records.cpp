// The saved records of the level caretakers (outside data): the first byte picks the caretaker, the
// rest is its record. Whatever the bytes hold, a load either fails or saves again exactly the bytes
// it read, and a loaded caretaker then takes a frame.
#include <algorithm>
#include <new>
#include <vector>

#include "LWBackground/zlwcaretaker_c01a.h"
#include "LWBackground/zlwcaretaker_c02a.h"
#include "LWBackground/zlwcaretaker_c03a.h"
#include "LWBackground/zlwcaretaker_c05a.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

template <class T>
void LoadAndSave(const std::vector<u8>& bytes) {
  alignas(T) unsigned char storage[sizeof(T)];
  T* routine = new (storage) T();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  if (routine->LoadState(&reader)) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    routine->SaveState(&writer);
    const std::vector<u8>& saved = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
    if (saved.size() > bytes.size() || !std::equal(saved.begin(), saved.end(), bytes.begin()))
      __builtin_trap();
    routine->OnFrameUpdate();
  }
  routine->~T();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static FuzzSystemBase* system = FuzzCoreOnce() ? new FuzzSystemBase() : nullptr;
  (void)system;
  FatalErrorHook = IgnoreFatal;
  if (size < 1 || size > (1u << 12)) return 0;
  const std::vector<u8> bytes(data + 1, data + size);
  switch (data[0] % 4) {
    case 0:
      LoadAndSave<ZLWCareTaker_C03A>(bytes);
      break;
    case 1:
      LoadAndSave<ZLWCareTaker_C05A>(bytes);
      break;
    case 2:
      LoadAndSave<ZLWCareTaker_C01A>(bytes);
      break;
    default:
      LoadAndSave<ZLWCareTaker_C02A>(bytes);
      break;
  }
  return 0;
}
