// The game's script interfaces re-created from a saved script state (outside data): whatever the
// bytes hold, each of the four game types loads or is refused, a loaded per-reference interface
// binds only objects of its own class (or nothing), a loaded shared one becomes the one instance,
// and every loaded interface answers, saves again and goes. The fixture scene holds a hero, a game
// character and a plain object.
#include <vector>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "LWInterfaces/clwmpgamecontrol_if.h"
#include "LWInterfaces/clwtools_if.h"
#include "LWInterfaces/zlwactorif.h"
#include "LWInterfaces/zlwheroif.h"
#include "LWInterfaces/zprojectif.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

constexpr u32 Nodes = 8;

LWScriptFactory* Scene() {
  static LWScriptFactory* factory = nullptr;
  if (factory) return factory;
  auto* system = new FuzzCountingSystem();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  store->CreateGeomByClassName("Hero", "ZLWHERO", nullptr, nullptr);
  store->CreateGeomByClassName("Guard", "ZLWActor", nullptr, nullptr);
  store->CreateGeomByClassName("Crate", "ZSTDOBJ", nullptr, nullptr);
  factory = new LWScriptFactory();
  return factory;
}

void Check(OpaqueType_t* object, const char* typeName) {
  if (auto* hero = dynamic_cast<ZLWHeroIf*>(object)) {
    if (hero->GetHero() && !dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(hero->GetHeroRef()))) __builtin_trap();
    (void)hero->GetLinkObject();
  } else if (auto* actor = dynamic_cast<ZLWActorIf*>(object)) {
    if (actor->GetCharacter() && !dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(actor->GetCharacterRef())))
      __builtin_trap();
    (void)actor->GetActor();
  } else if (object != CLWTools_if::GetInstance() && object != CLWMPGameControl_if::GetInstance()) {
    __builtin_trap();
  }
  if (StrCmpNoCase(object->GetTypeName(), typeName) != 0) __builtin_trap();
  SerialInfo_t saved;
  saved.Allocate(256);
  OpaqueObjectSerialBuffer_t buffer;
  object->PrepareSave(&buffer);
  object->Save(&saved, &buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 12)) return 0;
  LWScriptFactory* factory = Scene();
  std::vector<u8> bytes(data, data + size);
  for (const char* typeName : {"LWTools_If", "LWActor_If", "LWHero_If", "GameController_If"}) {
    SerialInfo_t stream;
    stream.Attach(bytes.data(), s32(bytes.size()));
    OpaqueObjectSerialBuffer_t buffer;
    OpaqueType_t* object = factory->CreateFromStream(typeName, &stream, &buffer);
    if (!object) continue;
    Check(object, typeName);
    // A loaded count may be anything: a bound interface goes now, the shared ones below.
    if (dynamic_cast<ZSceneRefInterface*>(object)) object->DeleteObject(object);
  }
  CLWTools_if::DeleteInstance();
  CLWMPGameControl_if::DeleteInstance();
  return 0;
}
