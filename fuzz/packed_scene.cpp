// Packed scenes from arbitrary bytes: the first two bytes give the size of the buf data (the names)
// that follows them, the rest is the packed geoms block. Creating the scene from them, initialising
// it and unloading it again must stay inside both blocks; a damaged scene ends in the fatal-error
// hook, which throws here as it does during a scene load.
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "fuzz/fuzzenvironment.h"

namespace {

struct Abandoned {};

void ThrowingHook() { throw Abandoned{}; }

using FuzzSystem = FuzzSystemBase;

// The database's buf data is its own to free.
class FuzzDataBase : public ZEngineDataBase {
 public:
  FuzzDataBase() : ZEngineDataBase("fuzz") {}
  void TakeBufData(u8* data, u32 size) {
    m_bufData = data;
    m_bufSize = size;
  }
};

void SetUpOnce() {
  if (FuzzCoreOnce()) new FuzzSystem();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return 0;
  SetUpOnce();
  u32 bufSize = u32(data[0] | data[1] << 8);
  if (bufSize > size - 2) return 0;
  auto* buf = static_cast<u8*>(EngineAlloc(bufSize + 1));
  memcpy(buf, data + 2, bufSize);
  std::vector<u8> packed(data + 2 + bufSize, data + size);

  auto* database = new FuzzDataBase();
  SysInterface->SetEngine(database);
  database->TakeBufData(buf, bufSize);
  FatalErrorHook = ThrowingHook;
  REFTAB created(64, 0);
  auto dynamic = std::make_unique<ZDynamicNodeList>();
  SysInterface->ClearBusyFlag();
  try {
    database->CreateGeoms(&created, dynamic.get(), packed.data(), u32(packed.size()), buf, bufSize);
    database->MakeListedNodesDynamic(dynamic.get());
    database->InitialiseScene(&created);
  } catch (const Abandoned&) {
  }
  FatalErrorHook = nullptr;
  database->UnloadScene();
  SysInterface->SetEngine(nullptr);
  return 0;
}
