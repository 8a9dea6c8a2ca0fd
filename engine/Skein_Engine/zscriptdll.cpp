/*
 * Passes the script module's calls on to the virtual machine, the event manager and the host
 * interface held in ZScriptDllData, and keeps the map from engine message ids to script event ids.
 * CreateProcess loads a script and then syncs the map, StartProcess hands the process to the
 * machine, and SendMessageEvent looks a message up in the map before the event manager posts it. A
 * scene push marks the map for rebuilding, because message ids belong to one scene's numbering.
 */
#include "engine/Skein_Engine/zscriptdll.h"

#include <cstring>
#include <new>

#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Engine/zscriptdlldata.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// The engine message id of "ScriptEvent", refreshed at every start and scene change.
u16 g_scriptEventMessage = 0;

const char* const PlotHelp =
    "Show status of all running scripts (value is a wildcard, which is matched against the name of the "
    "script)";

}  // namespace

// Members are built in the order the struct declares them, whatever the order here: host, then vm,
// which takes host's raw pointer, then events, which takes vm's. Moving a declaration could hand
// out a pointer that is not yet set.
ZScriptDllData::ZScriptDllData()
    : host(std::make_unique<CHostInterface>()),
      vm(std::make_unique<ScriptVM_t>(host.get())),
      events(vm.get()),
      factories(std::make_unique<ZScriptDllFactories>()) {}

ZScriptDllData::~ZScriptDllData() {
  // Processes hold objects of the factories and call back into the host: they go first.
  if (vm) vm->ClearAll();
  // Left to automatic destruction, which runs in reverse order of declaration, factories would go
  // before the machine. These resets drop the machine and then the host while factories still
  // exists.
  vm.reset();
  host.reset();
}

extern "C" ZScriptDll* CreateScriptEngine() { return new (std::nothrow) ZScriptDll(); }

// Clears the machine as well as the pending list, so no process survives this call. Without a
// module it does nothing.
extern "C" void NotifyDestroy() {
  if (ScriptEngine) ScriptEngine->FlushPendingReleases();
}

ZScriptDll::ZScriptDll() : m_data(new ZScriptDllData()) {}

ZScriptDll::~ZScriptDll() {
  delete m_data;
  // A virtual call inside a destructor runs this class's version, so an override in a derived
  // class is not reached here.
  ResetMethodTables();
}

ScriptVM_t* ZScriptDll::GetVM() const { return m_data->vm.get(); }

ZDllBase* ZScriptDll::GetModule(int place) const {
  // With PlaceCount at 2, places 0 and 1 are looked up. Place -1 or 2 answers null, just as an
  // empty place does.
  return place >= 0 && place < ZScriptDllData::PlaceCount ? m_data->places[place] : nullptr;
}

ExternalScheduler_t* ZScriptDll::GetScheduler() const { return m_data->vm->GetScheduler(); }

const char* ZScriptDll::GetPlotWildcard() const { return m_data->plot.c_str(); }

s32 ZScriptDll::GetSceneCount() const { return m_data->sceneCount; }

u32 ZScriptDll::GetPendingCount() const { return u32(m_data->pending.size()); }

// Lifecycle and scenes ---------------------------------------------------------------------------

void ZScriptDll::Init() {
  // The command is given the address of plot, so plot must outlive it.
  m_data->plotCommand = std::make_unique<CConsoleCommandSZ>("ScriptPlot", PlotHelp, &m_data->plot);
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_data->plotCommand.get());
  RegisterScriptEventMessage();
  RegisterBuiltinTypes();
  // Without a SysInterface there are no settings to read, and the check is turned off.
  SetCheckLibraryDigest(SysInterface && SysInterface->GetSettings().scriptSanityCheck);
}

void ZScriptDll::Shutdown() {
  // Unregistering comes before the reset, or the system would be left with a pointer to a freed
  // command. After the reset the pointer is null, so a second Shutdown skips this step.
  if (m_data->plotCommand && SysInterface) SysInterface->UnregisterConsoleCommand(m_data->plotCommand.get());
  m_data->plotCommand.reset();
  m_data->vm->ClearAll();
}

void ZScriptDll::RegisterScriptEventMessage() { g_scriptEventMessage = EngineMessageId("ScriptEvent"); }

void ZScriptDll::PushScene(const char* sceneName) {
  for (ZDllBase* module : m_data->places) {
    if (module) module->PushScene(sceneName);
  }
  ++m_data->sceneCount;
  // The new scene numbers its messages anew.
  m_mappedCount = 0;
  RegisterScriptEventMessage();
}

void ZScriptDll::PopScene() {
  // After two pushes, the first pop takes the count from 2 to 1 and clears nothing here; the
  // second reaches 0 and clears the machine. That happens before the modules are told, so their
  // PopScene must not count on processes of the closing scene.
  if (--m_data->sceneCount == 0) m_data->vm->ClearAll();
  for (ZDllBase* module : m_data->places) {
    if (module) module->PopScene();
  }
  RegisterScriptEventMessage();
}

// The module is borrowed and never deleted here. Its owner must detach it before destroying it, or
// the next scene change would call through a dead pointer. A module attached late is not told of
// scenes already pushed.
void ZScriptDll::AttachModule(int place, ZDllBase* module) {
  if (place >= 0 && place < ZScriptDllData::PlaceCount) m_data->places[place] = module;
}

void ZScriptDll::DetachModule(int place) {
  if (place >= 0 && place < ZScriptDllData::PlaceCount) m_data->places[place] = nullptr;
}

// Processes --------------------------------------------------------------------------------------

Process_t* ZScriptDll::CreateProcess(const char* scriptName, SkeinHostDataExchange_t* exchange,
                                     s32 ownerRef) {
  // False and null ask for an ordinary process; ListScriptFiles passes true and a vector to
  // collect the ancestors instead.
  Process_t* process = m_data->vm->CreateProcess(scriptName, exchange, false, nullptr);
  // Stands before the null test, so event names gained during a failed load are mapped too.
  SyncEventMap();
  if (!process) {
    ZLOG("ERROR: Unable to read script %s", scriptName ? scriptName : "");
    return nullptr;
  }
  process->SetOwnerRef(ownerRef);
  return process;
}

void ZScriptDll::StartProcess(Process_t* process) { m_data->vm->AddProcess(process); }

void ZScriptDll::KillProcess(Process_t* process) { m_data->vm->KillProcess(process); }

void ZScriptDll::FlushPendingReleases() {
  m_data->vm->ClearAll();
  m_data->pending.clear();
}

void ZScriptDll::AddPendingRelease(u32 value) { m_data->pending.push_back(value); }

void ZScriptDll::SetScheduler(ExternalScheduler_t* scheduler) {
  // The scheduler learns its machine before the machine starts using it. Null skips this step but
  // is still passed on, which removes the current scheduler.
  if (scheduler) scheduler->SetVM(m_data->vm.get());
  m_data->vm->SetScheduler(scheduler);
}

void ZScriptDll::SetVmParameter(s32 value) { m_data->vm->SetParameter(value); }

void ZScriptDll::SetCheckLibraryDigest(bool check) { m_data->vm->SetCheckLibraryDigest(check); }

const char* ZScriptDll::GetProcessStatusLine(Process_t* process) {
  return m_data->vm->GetProcessStatusLine(process);
}

bool ZScriptDll::GetProcessInfo(Process_t* process, const char** stateName, u32* instruction) {
  *stateName = "<Invalid process>";
  *instruction = InvalidInstruction;
  // The pointer is checked against the live processes before anything is read through it, so a
  // killed process yields the defaults set above.
  if (!m_data->vm->HasProcess(process)) return false;
  *stateName = process->GetStateName();
  *instruction = process->GetInstructionOffset();
  return true;
}

SkeinHostDataExchange_t* ZScriptDll::CreateDataExchange() { return new CSkeinDataExchange(DataExchangeRoom); }

void ZScriptDll::DeleteDataExchange(SkeinHostDataExchange_t* exchange) { delete exchange; }

// Events -----------------------------------------------------------------------------------------

void ZScriptDll::RegisterEvent(const char* eventName, ScriptEventArgsFactory_t* factory) {
  m_data->events.RegisterEvent(eventName, factory);
}

void ZScriptDll::UnregisterEvent(const char* eventName, const ScriptEventArgsFactory_t* factory) {
  m_data->events.UnregisterEvent(eventName, factory);
}

ScriptEventArgsFactory_t* ZScriptDll::GetEventFactory(const char* eventName) const {
  return m_data->events.GetFactory(eventName);
}

u16 ZScriptDll::GetScriptEventMessageId() { return g_scriptEventMessage; }

// Works incrementally: with 5 events mapped and 8 known, only ids 6, 7 and 8 are added. Event ids
// start at 1, which leaves 0 in the map to mean no event.
void ZScriptDll::SyncEventMap() {
  SKEINEventIds* ids = m_data->vm->GetEventIds();
  // A count of 0 means a first sync or a new scene. Entries from the old numbering must go, or an
  // old message id would still lead to an event.
  if (m_mappedCount == 0) memset(m_eventMap, 0, sizeof m_eventMap);
  u32 count = ids->GetCount();
  for (u32 id = m_mappedCount + 1; id <= count; ++id) {
    u16 message = EngineMessageId(ids->GetName(u16(id)));
    // An event whose message id is 0 or at least EventMapSize gets no entry, yet counts as mapped
    // and is not tried again until a push resets the count. SendNamedEvent does not need the
    // entry.
    if (message != 0 && message < EventMapSize) m_eventMap[message] = u16(id);
  }
  m_mappedCount = count;
}

void ZScriptDll::SendMessageEvent(Process_t* process, u16 messageId, uword* arguments) {
  if (!process) return;
  if (IsScriptEventMessage(messageId)) {
    // The event is named by the first argument; the event's own arguments follow it.
    const char* eventName = arguments ? reinterpret_cast<const char*>(arguments[0]) : nullptr;
    if (!eventName) return;
    // The name is turned back into a message id so that both kinds of message share the map lookup
    // below. For the words {name, 7, 3}, the event's factory then receives a pointer to the 7.
    messageId = EngineMessageId(eventName);
    ++arguments;
  }
  u16 eventId = GetMappedEvent(messageId);
  if (eventId != 0) m_data->events.PostEvent(process, eventId, arguments);
}

void ZScriptDll::SendNamedEvent(Process_t* process, const char* eventName, uword* arguments) {
  if (!eventName) return;
  ZLOG("EVENT: %s", eventName);
  // Takes the id from the machine's own event names instead of the map, so it does not depend on
  // an earlier sync.
  m_data->events.PostEvent(process, m_data->vm->GetEventIds()->GetId(eventName), arguments);
}

// Types ------------------------------------------------------------------------------------------

void ZScriptDll::RegisterBuiltinTypes() {
  // These point into m_data and are handed to the type library, so the factories must stay alive
  // while types can still make objects.
  OpaqueFactory_t* strings = &m_data->factories->strings;
  OpaqueFactory_t* records = &m_data->factories->records;
  RegisterValueType("Bool", "LONG", "", "", KindValue, 4, 1, nullptr);
  RegisterValueType("Int", "LONG", "", "float,bool", KindValue, 4, 1, nullptr);
  RegisterValueType("Float", "FLOAT", "", "int", KindValue, 4, 1, nullptr);
  RegisterValueType("Fuzzy", "FLOAT", "", "", KindValue, 4, 1, nullptr);
  RegisterValueType("StateRef", nullptr, nullptr, nullptr, KindValue, 4, 1, nullptr);
  // The KindOpaque types come with a factory; the KindValue types above pass null.
  RegisterValueType("String", "STRING", "", "", KindOpaque, 4, 1, strings);
  RegisterValueType("UserType", nullptr, nullptr, nullptr, KindOpaque, 0, 1, records);
  RegisterHandleType("SceneRef", "", "ZGEOMREF", "Int", "");
  // Names SceneRef as its base, so it is registered after it.
  RegisterHandleType("ActorRef", "SceneRef", "ZGEOMREF", "Int", "SceneRef");
  RegisterHandleType("SoundRef", "", "SndRef", nullptr, nullptr);
  RegisterHandleType("SoundSetRef", "", "SndSetRef", nullptr, nullptr);
  RegisterHandleType("AnimHandle", "", "ZGEOMREF", nullptr, nullptr);
}

void ZScriptDll::RegisterInterfaceType(const char* name, const char* bindingHandleType, s32 size, s32 flags,
                                       OpaqueFactory_t* factory, u32 instancing) {
  // A std::string cannot be built from null, so a null name is registered as an empty one; the
  // other two Register functions do the same. The remaining texts are passed on unchanged, null
  // included.
  std::string copy = name ? name : "";
  RunTimeTypeLibrary_t::GetInstance()->addNifType(copy.c_str(), bindingHandleType, size, flags, factory,
                                                  instancing);
}

void ZScriptDll::RegisterValueType(const char* name, const char* storageName, const char* thirdText,
                                   const char* conversionList, u32 kind, s32 size, s32 flags,
                                   OpaqueFactory_t* factory) {
  std::string copy = name ? name : "";
  RunTimeTypeLibrary_t::GetInstance()->addNewType(copy.c_str(), storageName, thirdText, conversionList, kind,
                                                  size, flags, factory);
}

void ZScriptDll::RegisterHandleType(const char* name, const char* base, const char* referenceType,
                                    const char* valueConversions, const char* handleConversions) {
  std::string copy = name ? name : "";
  RunTimeTypeLibrary_t::GetInstance()->addHandleType(copy.c_str(), base, referenceType, valueConversions,
                                                     handleConversions);
}

// The tables belong to the two classes and not to this module, so a reset affects every user of
// them.
void ZScriptDll::ResetMethodTables() {
  OpaqueType_t::ResetMethods();
  OpaqueUserType_t::ResetMethods();
}

// The host's console flag and the operations that answer fixed values ----------------------------

void ZScriptDll::SetConsoleOutput(bool on) { m_data->host->SetConsoleOutput(on); }

bool ZScriptDll::GetConsoleOutput() { return m_data->host->GetConsoleOutput(); }

const char* ZScriptDll::GetStatusText() { return "Go AWAY!"; }

const char* ZScriptDll::NextStatusLine(bool) { return nullptr; }

void ZScriptDll::UnsupportedOperation(uword) { RaiseScriptException(ZSRC, "FIX"); }

s32 ZScriptDll::UnsupportedQuery() {
  RaiseScriptException(ZSRC, "FIX");
  // What the caller gets if RaiseScriptException returns.
  return -1;
}

bool ZScriptDll::ReservedQuery(uword, uword) { return false; }

void ZScriptDll::ReservedNotify(uword) {}
