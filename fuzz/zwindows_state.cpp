// A window system's state from a saved game (outside data): whatever the bytes hold, loading it
// and running menu frames over the tables it names (listeners, stacked windows, mouse cameras,
// camera and pointer refs) must stay clean; refs that name nothing are skipped.
#include <vector>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwindows.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

using FuzzSystem = FuzzCountingSystem;

constexpr u32 Nodes = 32;

// The scene the window systems live in, made once: a database with a small geom store and a few
// geoms the loaded refs may happen to name.
ZGEOM* Scene() {
  static ZGEOM* anchor = nullptr;
  if (anchor) return anchor;
  auto* system = new FuzzSystem();
  system->ResetInputState();
  system->CreateInputActions();
  GeomBuffer* store = FuzzGeomStore(system, Nodes, 1 << 17);
  anchor = store->CreateGeomByClassName("anchor", "ZGROUP", nullptr, nullptr)->GetOwner();
  for (const char* name : {"ZWINGROUP", "ZWINDOW", "ZCAMERA", "ZSTDOBJ"})
    store->CreateGeomByClassName(name, name, anchor->GetNode(), nullptr);
  return anchor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 16)) return 0;
  ZGEOM* anchor = Scene();
  GeomBuffer* store = EngineDataBase()->GetGeomStore();
  ZBaseGeom* node = store->CreateGeomByClassName("Windows", "ZWINDOWS", anchor->GetNode(), nullptr);
  auto* windows = static_cast<ZWINDOWS*>(node->GetOwner());
  const u32 ref = ZGEOM::RefOf(windows);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  if (windows->Load(&reader)) {
    for (int frame = 0; frame < 2; ++frame) windows->Update();
    windows->SendEvent(WINEVENT_COMMAND, 1, 0, windows);
    windows->SendEvent(WINEVENT_VALUECHANGED, 1, 0, nullptr);
    windows->PopWindow();
    windows->PushWindow(anchor);
    const float at[2] = {10.0f, 10.0f};
    windows->SetMousePos(at);
  }
  if (ZGEOM::RefAlive(ref)) node->Delete();
  return 0;
}
