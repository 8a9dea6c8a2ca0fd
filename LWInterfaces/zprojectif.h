// The game's project-interface module: the game's side of the script engine, attached at module
// place 1 (the engine's interfaces hold place 0). On its first start it declares the game's eleven
// script interface types and its 176 script events, whose factories leave the script engine with
// the project; its factory makes the interface objects by
// type name, the vehicles' included; whenever a scene begins it clears the tools interface's
// per-scene caches.
//
// It owns the factory and the event-argument factories, and holds one reference on the tools
// interface from construction to destruction; its destruction ends both shared interfaces whatever
// their counts. While it lives, the engine's event reader also reads the game's typed records.
#pragma once

#include <functional>
#include <span>

#include "LWInterfaces/lweventargs.h"
#include "engine/ScriptInterfaces/scriptinterfacefactory.h"
#include "engine/zstdlib/zdllbase.h"

// The game's script interface types in declaration order. The names, kinds, sizes and flags are
// those of the type library compiled scripts are checked against: the spelling stays as declared
// ("Pmv_If"); the factory matches any spelling without regard to case. "LWMPGameCtrl_if" is
// declared per reference yet answers the shared game-control instance, as "GameController_If" does.
std::span<const ScriptInterfaceType> GameInterfaceTypes();

// The game's factory: the game's types, declared with no bound handle type.
class LWScriptFactory : public ScriptInterfaceFactory {
 public:
  LWScriptFactory() : ScriptInterfaceFactory(GameInterfaceTypes()) {}

  void RegisterTypes(ZScriptDll* engine) { ScriptInterfaceFactory::RegisterTypes(engine, nullptr); }
};

class ZProjectIf : public ZDllBase {
 public:
  // Module place of the game's interfaces in the script engine.
  static constexpr int ModulePlace = 1;
  // The game's script events.
  static constexpr u32 EventCount = 176;

  // Takes its reference on the tools interface (making it), installs the game's record reader and
  // starts (nothing without a script engine).
  ZProjectIf();
  // Leaves place 1 when it holds it, takes its event factories out of the script engine, restores
  // the record reader, then ends the game-control and the tools interfaces in that order.
  ~ZProjectIf() override;

  // Start and Stop are the module's Init and Shutdown.
  void Init() override { Start(); }
  void Shutdown() override { Stop(); }
  // Attaches at place 1; the first start after construction or a Stop also declares the types the
  // script type library does not hold yet from this project (all of them in a library made anew)
  // and registers the events. Nothing without a script engine, so a later start declares them.
  virtual void Start();
  // Leaves place 1 when it holds it; the next Start declares again.
  virtual void Stop();
  // A scene begins: while started, the tools interface (made when absent) forgets its caches.
  void PushScene(const char* sceneName) override;

  LWScriptFactory* GetFactory() { return &m_factory; }
  bool IsStarted() const { return m_started; }

 private:
  using EventVisitor = std::function<void(const char* name, ScriptEventArgsFactory_t* factory)>;
  // The game's events with their factories, group by group.
  void ForEachEvent(const EventVisitor& visit);
  void RegisterEvents();
  void UnregisterEvents();

  LWScriptFactory m_factory;
  LWEventArgsNone m_none;
  LWEventArgsDataInt m_dataInt;
  LWEventArgsN m_n;
  EventArgsVehicleTarget m_nn;
  LWEventArgsNNN m_nnn;
  LWEventArgsNNNN m_nnnn;
  LWEventArgsR m_r;
  LWEventArgsNRR m_nrr;
  LWEventArgsNRRR m_nrrr;
  LWEventArgsNNRRR m_nnrrr;
  LWEventArgsRRR m_rrr;
  LWEventArgsNNNNN m_nnnnn;
  LWEventArgsNNNNR m_nnnnr;
  LWEventArgsNNNNNRRR m_nnnnnrrr;
  LWEventArgsDamageInfo m_damageInfo;
  LWEventArgsRRN m_rrn;
  LWEventArgsRNN m_rnn;
  LWEventArgsSound m_sound;
  LWEventArgsCoverHere m_coverHere;
  LWEventArgsPosDirRN m_posDirRN;
  LWEventArgsPosDirN m_posDirN;
  LWEventArgsPosDir m_posDir;
  EventRecordReader m_previousReader = nullptr;
  bool m_started = false;
};

extern ZProjectIf* ProjectInterfacePtr;

// The program's export: a new, started project interface; null when it cannot be allocated.
extern "C" ZProjectIf* CreateProjectIf();
