// The saved states of the damage routines (outside data): the hit-point controller, the demolition
// charge and the impact response. The first byte picks the routine, the rest is its record. Whatever
// the bytes hold, a load either fails or leaves finite hit points, delay and countdown, a recipient
// list and text inside their limits; a loaded routine saves again.
#include <cmath>
#include <new>
#include <vector>

#include "LWBackground/hitpointcontrol.h"
#include "LWBackground/impactresponse.h"
#include "LWBackground/zlwitembomb.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

// Loads the bytes into a fresh routine of the type, checks it and saves it again.
template <class T, class Check>
void LoadInto(const std::vector<u8>& bytes, Check check) {
  alignas(T) unsigned char storage[sizeof(T)];
  T* routine = new (storage) T();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  if (routine->LoadState(&reader)) {
    check(*routine);
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    routine->SaveState(&writer);
  }
  routine->~T();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static FuzzSystemBase* system = FuzzCoreOnce() ? new FuzzSystemBase() : nullptr;
  (void)system;
  FatalErrorHook = IgnoreFatal;
  if (size < 1 || size > (1u << 18)) return 0;
  const std::vector<u8> bytes(data + 1, data + size);
  switch (data[0] % 3) {
    case 0:
      LoadInto<HitpointControl>(bytes, [](const HitpointControl& control) {
        if (!std::isfinite(control.GetHitPoints()) || !std::isfinite(control.GetBreakDelay()))
          __builtin_trap();
      });
      break;
    case 1:
      LoadInto<ZLWItemBomb>(bytes, [](const ZLWItemBomb& bomb) {
        if (!std::isfinite(bomb.GetElapsed())) __builtin_trap();
      });
      break;
    default:
      LoadInto<ImpactResponse>(bytes, [](const ImpactResponse& response) {
        if (response.GetRecipients().size() > ImpactResponse::MaxRecipients ||
            response.GetText().size() > ImpactResponse::MaxTextLength)
          __builtin_trap();
      });
      break;
  }
  return 0;
}
