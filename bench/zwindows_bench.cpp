// The window system's frame work that runs in every menu frame: the key scan of 262 key codes
// with the navigation actions of the current map looked up by name (so a map the input actions
// dropped is never reached), against a scan of the same key records with the six actions held as
// pointers; and the delivery of an event to 32 listeners by reference, against direct calls of the
// same receivers.
#include <memory>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwindowskeymaps.h"

namespace {

// A listener that counts the events it hears.
class CountingListener : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  void* OnMessage(u32 message, uword data) override {
    if (message == WinEventMessage && ZMsgRecord<ZWinEvent>::From(data)) ++heard;
    return this;
  }
  u64 heard = 0;
};

}  // namespace

ZGEOM_CLASSINFO(CountingListener, "ZSTDOBJ", 0x207F60, 0);

namespace {

constexpr int Listeners = 32;

// A window system with its input actions and 32 listeners, in a database installed in the system.
class Menu {
 public:
  Menu() {
    m_system = std::make_unique<BenchSystem>();
    m_system->ResetInputState();
    m_system->CreateInputActions();
    m_database = new ZEngineDataBase("bench");
    m_store = new GeomBuffer(Nodes * GeomBuffer::NodeStride, 1 << 17, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    windows = static_cast<ZWINDOWS*>(
        m_store->CreateGeomByClassName("Windows", "ZWINDOWS", nullptr, nullptr)->GetOwner());
    windows->Initialise();
    for (int i = 0; i < Listeners; ++i) {
      ZBaseGeom* node = m_store->CreateGeomByClassName("listener", "CountingListener", nullptr, nullptr);
      listeners.push_back(static_cast<CountingListener*>(node->GetOwner()));
      windows->AddListener(WINEVENT_COMMAND, 0, listeners.back(), float(i), false);
    }
  }
  ~Menu() {
    m_system->ClearBusyFlag();
    while (ZEventBase* object = m_database->GetFirstUpdateObject()) m_database->DeleteEvent(nullptr, object);
    for (u32 i = 1; i <= Nodes; ++i) {
      ZBaseGeom* node = m_store->NodeFromIndex(i);
      if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
    }
    m_system->DeleteInputActions();
    m_system->SetEngine(nullptr);
  }

  ZWINDOWS* windows;
  std::vector<CountingListener*> listeners;

 private:
  static constexpr u32 Nodes = Listeners + 8;
  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
};

void Keys_engine(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) menu.windows->UpdateKeys();
}

void Keys_reference(benchmark::State& state) {
  Menu menu;
  ZActionMap* map = menu.windows->GetActionMap();
  ZInputActions* actions = SysInterface->GetInputActions();
  ZInputActionBase* held[2 * ZWindowsKeyMaps::NavigationCount];
  for (int i = 0; i < ZWindowsKeyMaps::NavigationCount; ++i) {
    held[2 * i] = map->FindAction(ZWindowsKeyMaps::KeyActionNames[i]);
    held[2 * i + 1] = map->FindAction(ZWindowsKeyMaps::PadActionNames[i]);
  }
  for (auto _ : state) {
    int down = 0;
    for (int key = 0; key < KeyRecordCount; ++key)
      down += (SysInterface->GetKeyRecord(key)->flags & KEYREC_DOWN) != 0;
    for (ZInputActionBase* action : held) down += actions->IsActive(action);
    benchmark::DoNotOptimize(down);
  }
}

void Listeners_engine(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) menu.windows->SendEvent(WINEVENT_COMMAND, 1, 0, nullptr);
}

void Listeners_reference(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) {
    ZWinEvent event = {0, WINEVENT_COMMAND, 1, 0, 0};
    ZMsgRecord<ZWinEvent> scope(&event);
    for (CountingListener* listener : menu.listeners) listener->OnMessage(WinEventMessage, scope.Data());
  }
}

}  // namespace

BENCHMARK(Keys_engine)->Name("Keys/engine");
BENCHMARK(Keys_reference)->Name("Keys/reference");
BENCHMARK(Listeners_engine)->Name("Listeners32/engine");
BENCHMARK(Listeners_reference)->Name("Listeners32/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv);
}
