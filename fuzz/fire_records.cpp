// The saved states of the fire routines and the hazard volumes (outside data): the fire controller,
// the molotov, the damage box and the kill box. The first byte picks the routine, the rest is its
// record. A fire controller's load keeps at most 64 burning entries, each naming a geom. A molotov's
// load either fails and leaves nothing burning, or leaves a known state and a blob cursor in range. Whatever
// the bytes hold, a damage box's load either fails and leaves it tracking nobody, or tracks no more
// characters than its list has members, each naming a geom; a loaded routine must take frames and a save
// again. The fixture scene holds a box, three game actors and the list "TrackLinkObjects" naming them;
// GeomRefs count from 1, so small numbers in the input name them.
#include <type_traits>
#include <vector>

#include "LWBackground/cexplodemolotov.h"
#include "LWBackground/firecontroller.h"
#include "LWBackground/zdamagebox.h"
#include "LWBackground/zkillbox.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

constexpr u32 Nodes = 16;
constexpr int Characters = 3;

ZLIST* s_list = nullptr;
ZGEOM* s_box = nullptr;
ZGEOM* s_bottle = nullptr;

void Scene() {
  if (s_list) return;
  auto* system = new FuzzSystemBase();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  s_box = store->CreateGeomByClassName("Box", "ZGEOM", nullptr, nullptr)->GetOwner();
  s_bottle = store->CreateGeomByClassName("Bottle", "ZGROUP", nullptr, nullptr)->GetOwner();
  s_list = dynamic_cast<ZLIST*>(
      store->CreateGeomByClassName("TrackLinkObjects", "ZLIST", nullptr, nullptr)->GetOwner());
  for (int i = 0; i < Characters; i++)
    s_list->AddGeom(store->CreateGeomByClassName("Guard", "ZLWActor", nullptr, nullptr)->GetOwner());
}

void CheckDamageBox(const ZDamageBox& box, bool loaded) {
  if (!loaded && !box.GetTracked().empty()) __builtin_trap();
  if (box.GetTracked().size() > size_t(s_list->GetMemberCount())) __builtin_trap();
  for (const ZDamageBox::Tracked& entry : box.GetTracked())
    if (!entry.geom || ZGEOM::GeomOf(entry.ref) != entry.geom) __builtin_trap();
}

void CheckFireController(const FireController& controller, bool loaded) {
  if (!loaded && !controller.GetBurning().empty()) __builtin_trap();
  if (controller.GetBurning().size() > size_t(FireController::MaxBurning)) __builtin_trap();
  for (const FireController::Burning& entry : controller.GetBurning())
    if (!ZGEOM::GeomOf(entry.character)) __builtin_trap();
}

void CheckMolotov(const CExplodeMolotov& molotov, bool loaded) {
  const bool known =
      molotov.GetState() >= CExplodeMolotov::Idle && molotov.GetState() <= CExplodeMolotov::Out;
  if (!known || (!loaded && molotov.GetState() != CExplodeMolotov::Idle)) __builtin_trap();
  FireController* controller = FireController::Level();
  for (int i = 0; i < CExplodeMolotov::BlobCount && controller; i++)
    if (controller->HasFire(&molotov.GetBlob(i).slot) && molotov.GetState() != CExplodeMolotov::Burning)
      __builtin_trap();
}

template <class T>
void LoadInto(ZGEOM* geom, const char* className, const std::vector<u8>& bytes) {
  auto* routine = dynamic_cast<T*>(geom->CreateEvent(className, 0));
  if (!routine) __builtin_trap();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  const bool loaded = routine->LoadState(&reader);
  if constexpr (std::is_same_v<T, ZDamageBox>) CheckDamageBox(*routine, loaded);
  if constexpr (std::is_same_v<T, FireController>) CheckFireController(*routine, loaded);
  if constexpr (std::is_same_v<T, CExplodeMolotov>) CheckMolotov(*routine, loaded);
  if (loaded) {
    for (int i = 0; i < 3; i++) routine->OnFrameUpdate();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    routine->SaveState(&writer);
  }
  routine->Remove(geom);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size < 1 || size > (1u << 16)) return 0;
  Scene();
  const std::vector<u8> bytes(data + 1, data + size);
  switch (data[0] % 4) {
    case 0:
      LoadInto<ZDamageBox>(s_box, "ZGEOM_ZDamageBox", bytes);
      break;
    case 1:
      LoadInto<ZKillBox>(s_box, "ZGEOM_ZKillBox", bytes);
      break;
    case 2:
      LoadInto<CExplodeMolotov>(s_bottle, "ZGROUP_ExplodeMolotov", bytes);
      break;
    default:
      LoadInto<FireController>(s_box, "ZGEOM_FireController", bytes);
      break;
  }
  return 0;
}
