// A cut-sequence event's property section or saved record (both outside data): whatever the bytes
// hold, the event reads them, joins or leaves the list, runs, updates and saves again without
// failing. The first byte picks the event class, the second whether the rest is a property section
// (a data block) or a saved record. The fixture scene holds the list "Cut" with one member "Part"
// that uses "Prop", and a substitute list.
#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ccutsequenceevent.h"
#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zlittleendian.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

constexpr u32 Nodes = 16;

const char* const EventClasses[] = {
    "CutSequenceCommand",          "CutSequenceShowHide",
    "ExternCutSequenceCommand",    "CutSequenceSound",
    "CutSequenceSoundInRoot",      "CutSequenceSoundStartStop",
    "CutSequenceSoundEnvironment", "CutSequenceSoundFXAttenuation",
    "CutSequenceCharacterSound",
};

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
  auto* substitutes = static_cast<ZLIST*>(Make(store, "Subs", "ZLIST", root));
  substitutes->AddRef(ZGEOM::RefOf(Make(store, "Prop", "ZSTDOBJ", root)));
  part->AddRef(ZGEOM::RefOf(prop));
  part->CreateEvent("CutSequence", 1);
  cut->AddRef(ZGEOM::RefOf(part));
  list = dynamic_cast<CCutSequenceList*>(cut->CreateEvent("CutSequenceList", 0));
  return list;
}

// The input as a data block: a header claiming more than the input holds is cut to it.
std::vector<u8> Block(const u8* data, size_t size) {
  std::vector<u8> bytes(data, data + size);
  bytes.resize(std::max<size_t>(bytes.size(), 4));
  if ((LoadLE32(bytes.data()) & 0xFFFFFF) > bytes.size()) {
    for (int i = 0; i < 3; ++i) bytes[size_t(i)] = u8(bytes.size() >> (8 * i));
  }
  return bytes;
}

void ReadSection(ZEventBase* event, const u8* data, size_t size) {
  std::vector<u8> bytes = Block(data, size);
  DBLK block(bytes.data());
  DBREAD reader(block);
  event->ReadProperties(&reader);
}

bool LoadRecord(ZEventBase* event, const u8* data, size_t size) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  return event->LoadState(&reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size < 2 || size > (1u << 16)) return 0;
  CCutSequenceList* list = Scene();
  if (!list) return 0;
  ZGEOM* cut = list->GetAttachedGeom();
  auto* event =
      dynamic_cast<CCutSequenceEvent*>(cut->CreateEvent(EventClasses[data[0] % std::size(EventClasses)], 0));
  if (!event) return 0;
  if (data[1] & 1) {
    event->SetUpWithoutProperties();
    if (!LoadRecord(event, data + 2, size - 2)) event->SetFrame(-1);
  } else {
    ReadSection(event, data + 2, size - 2);
  }
  event->OnStart();
  event->Execute(list->GetDuplicates(), list->GetBorrowed());
  event->OnFrameUpdate();
  event->OnFrameUpdate();
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  event->SaveState(&writer);
  // Every input starts from a list without events.
  if (EngineDataBase()) EngineDataBase()->DeleteEvent(cut, event);
  return 0;
}
