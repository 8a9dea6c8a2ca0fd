// A cut-sequence list's part of a saved game (outside data): whatever the bytes hold, the load
// either fails or leaves flags, an event index and tables the list can run, end and save again.
// The fixture scene holds the list "Cut" with one member "Part" that uses "Prop", and a gate.
#include <vector>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

constexpr u32 Nodes = 16;

ZGEOM* Make(GeomBuffer* store, const char* name, const char* className, ZGEOM* parent) {
  ZBaseGeom* node =
      store->CreateGeomByClassName(name, className, parent ? parent->GetNode() : nullptr, nullptr);
  return node ? node->GetOwner() : nullptr;
}

CCutSequenceList* Scene() {
  static CCutSequenceList* list = nullptr;
  if (list) return list;
  auto* system = new FuzzCountingSystem();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  ZGEOM* root = Make(store, "Root", "ZGROUP", nullptr);
  auto* cut = static_cast<ZLIST*>(Make(store, "Cut", "ZLIST", root));
  auto* part = static_cast<ZLIST*>(Make(store, "Part", "ZLIST", root));
  ZGEOM* prop = Make(store, "Prop", "ZSTDOBJ", root);
  Make(store, "Door", "ZGATE", root);
  part->AddRef(ZGEOM::RefOf(prop));
  part->CreateEvent("CutSequence", 1);
  cut->AddRef(ZGEOM::RefOf(part));
  list = dynamic_cast<CCutSequenceList*>(cut->CreateEvent("CutSequenceList", 0));
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 16)) return 0;
  CCutSequenceList* list = Scene();
  if (!list) return 0;
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  if (list->LoadState(&reader)) {
    list->PostLoad(0);
    list->PostLoad(1);
    list->OnFrameUpdate();
    list->OnFrameUpdate();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    list->SaveState(&writer);
  }
  // Every input starts from an idle list with empty tables.
  if (list->IsRunning()) list->EndSequence();
  if (REFTAB* queue = CCutSequenceList::Queue()) queue->Clear();
  return 0;
}
