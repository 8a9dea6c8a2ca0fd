// The saved states of the fog controller and the light toggle (outside data): whatever the bytes
// hold, a load either fails or leaves at most five bursts, and a loaded routine must take a frame
// and a save again.
#include <new>
#include <type_traits>
#include <vector>

#include "LWBackground/fogcontroller.h"
#include "LWBackground/lighttoggle.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

template <class T>
void LoadAndSave(const u8* data, size_t size) {
  alignas(T) unsigned char storage[sizeof(T)];
  auto* routine = new (storage) T();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  if (routine->LoadState(&reader)) {
    routine->OnFrameUpdate();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    routine->SaveState(&writer);
  }
  if constexpr (std::is_same_v<T, FogController>) {
    if (routine->GetBurstCount() > FogController::MaxBursts) __builtin_trap();
  }
  routine->~T();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static FuzzSystemBase* system = FuzzCoreOnce() ? new FuzzSystemBase() : nullptr;
  (void)system;
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 12)) return 0;
  LoadAndSave<FogController>(data, size);
  LoadAndSave<LightToggle>(data, size);
  return 0;
}
