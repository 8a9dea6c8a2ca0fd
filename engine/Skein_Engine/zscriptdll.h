// The script engine module: the one object through which the engine and the game reach the script
// virtual machine. It owns the machine, the host interface the machine calls back and the event
// manager; the script-interface modules attach to it and register their types and events; geoms
// with a script get their data exchange and process through it; engine messages reach processes
// through its event map; once per frame it runs every process; save games carry the processes in
// block 18 (SCRIPTS).
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/zdllbase.h"

class DBLK;
class ExternalScheduler_t;
class OpaqueFactory_t;
class Process_t;
class ScriptEventArgsFactory_t;
class ScriptVM_t;
class SerialInfo_t;
class SkeinHostDataExchange_t;
class ZGEOM;
class ZLoadGame;
class ZSaveGame;
struct ZScriptDllData;

// The most words an event's argument factory reads: one per argument.
constexpr u32 ScriptEventArgumentWords = 15;

// The record a script event sends by address, under "ScriptEvent" or under the event's own name:
// word 0 the address of the event's name, then one word per argument (a number's 32-bit payload in
// the low bits, or the data word of an address its sender registered for the event's factory), the
// rest zero. ZScriptEventSender (zscripteventsender.h) fills it and registers it for the send with
// ZMsgRecord<ScriptEventRecord> (engine/geomsbase/zmsgrecord.h); any other data of a "ScriptEvent"
// message is a number and reaches no script.
struct ScriptEventRecord {
  uword words[1 + ScriptEventArgumentWords] = {};
};

class ZScriptDll : public ZDllBase {
 public:
  // Engine message ids run below this; the event map has one entry per id.
  static constexpr u32 EventMapSize = 2048;
  static constexpr u32 DataExchangeRoom = 20;
  static constexpr size_t ScriptTextSize = 65000;
  static constexpr s32 SaveStreamSize = 1000000;
  // Where the ScriptPlot table is drawn on the engine's text grid.
  static constexpr int PlotColumn = 10;
  static constexpr int PlotFirstRow = 4;
  // What GetProcessInfo answers for a pointer that is no live process.
  static constexpr u32 InvalidInstruction = 0x0FFFFFFF;

  // Makes the host interface, the machine and the event manager; Init registers the rest.
  ZScriptDll();
  // Kills every process and frees the machine (with the type library), the host and the factories.
  ~ZScriptDll() override;

  // The system releases this module itself, not in its sweep over the module list.
  bool GetDllFlag() override { return false; }
  // Registers the ScriptPlot command and the message "ScriptEvent", the built-in types, and turns the
  // library-digest check on when the option ScriptEnableSanityCheck was given.
  void Init() override;
  // Removes the ScriptPlot command, kills every process and drops every image.
  void Shutdown() override;
  // Told to the attached script-interface modules. The last pop kills every process and drops
  // every image; a push rebuilds the event map on the next sync.
  void PushScene(const char* sceneName) override;
  void PopScene() override;

  // A new process of the named script for the owner geom, not yet running; null (logged) when the
  // script cannot be read.
  virtual Process_t* CreateProcess(const char* scriptName, SkeinHostDataExchange_t* exchange, s32 ownerRef);
  virtual void RegisterEvent(const char* eventName, ScriptEventArgsFactory_t* factory);
  // Takes the module's factory off the event name, unless another has been registered for it since:
  // a module does it for each of its events before its factories go.
  virtual void UnregisterEvent(const char* eventName, const ScriptEventArgsFactory_t* factory);
  // The factory registered for the event name; null for none.
  ScriptEventArgsFactory_t* GetEventFactory(const char* eventName) const;
  // Enters the process in the process table at its image's entry point.
  virtual void StartProcess(Process_t* process);
  // Fills the exchange from a script entry of a data block (the block's cursor stands on it): its
  // declaration text names the values that follow, one by one.
  virtual void FillDataExchange(SkeinHostDataExchange_t* exchange, DBLK* entry);
  // Kills every process and empties the pending list.
  virtual void FlushPendingReleases();
  virtual u16 GetScriptEventMessageId();
  // Whether the engine message id is that of "ScriptEvent" (never while the id is not registered).
  bool IsScriptEventMessage(u16 messageId) {
    return messageId != 0 && messageId == GetScriptEventMessageId();
  }
  virtual SkeinHostDataExchange_t* CreateDataExchange();
  virtual void DeleteDataExchange(SkeinHostDataExchange_t* exchange);
  // An engine message as the script event of its name. The arguments are pointer-width words the
  // event's factory reads before this returns; a "ScriptEvent" message's array is its record: the
  // address of the event's name, then the event's arguments. Messages without a script event, and
  // records without a name, are dropped.
  virtual void SendMessageEvent(Process_t* process, u16 messageId, uword* arguments);
  virtual void SendNamedEvent(Process_t* process, const char* eventName, uword* arguments);
  // The scheduler runs the processes in place of the built-in pass; null removes it.
  virtual void SetScheduler(ExternalScheduler_t* scheduler);
  virtual void SetVmParameter(s32 value);
  virtual void KillProcess(Process_t* process);
  // The engine's "ScriptStatus" command prints these: a fixed text and no lines.
  virtual const char* GetStatusText();
  virtual const char* NextStatusLine(bool first);
  virtual void RegisterBuiltinTypes();
  // Operations the engine no longer supports: "RAISE_EXCEPTION FIX" and the fatal-error hook.
  virtual void UnsupportedOperation(uword value);
  virtual s32 UnsupportedQuery();
  virtual void AddPendingRelease(u32 value);
  virtual void SetCheckLibraryDigest(bool check);
  // Prints the status table of the processes whose owner matches the wildcard; the lines printed.
  virtual s32 PlotScripts(const char* wildcard);
  virtual const char* GetProcessStatusLine(Process_t* process);
  virtual void SetConsoleOutput(bool on);
  virtual bool GetConsoleOutput();
  // The process's state name and instruction offset; false (with "<Invalid process>" and
  // InvalidInstruction) for a pointer that is no live process.
  virtual bool GetProcessInfo(Process_t* process, const char** stateName, u32* instruction);
  virtual void ResetMethodTables();
  // Runs every process once and keeps the ScriptPlot table on screen.
  virtual void Update();
  // Detaches a finished top-level process from the geom that owns it.
  virtual void OnProcessFinished(Process_t* process);
  virtual void RegisterInterfaceType(const char* name, const char* bindingHandleType, s32 size, s32 flags,
                                     OpaqueFactory_t* factory, u32 instancing);
  virtual void RegisterValueType(const char* name, const char* storageName, const char* thirdText,
                                 const char* conversionList, u32 kind, s32 size, s32 flags,
                                 OpaqueFactory_t* factory);
  virtual void RegisterHandleType(const char* name, const char* base, const char* referenceType,
                                  const char* valueConversions, const char* handleConversions);
  // A new memory stream holding the type library's serial form and digest; the caller deletes it.
  virtual SerialInfo_t* CreateSerialInfo();
  virtual bool ReservedQuery(uword first, uword second);
  virtual void ReservedNotify(uword value);
  // Places 0 (the engine's interfaces) and 1 (the game's); other places are ignored.
  virtual void AttachModule(int place, ZDllBase* module);
  virtual void DetachModule(int place);
  // The text at the start of the script's compiled file (read from the working folder), at most
  // ScriptTextSize - 1 characters, in a buffer the next call overwrites; "" when it cannot be read.
  virtual const char* ReadScriptText(const char* scriptName);
  // The ".ppo" files the script needs: its own, then its ancestors' from the root-most to the direct
  // parent. Kills every process and drops every image. False when the script cannot be loaded.
  virtual bool ListScriptFiles(const char* scriptName, std::vector<std::string>* names);
  virtual void LoadGame(ZLoadGame* reader);
  virtual void SaveGame(ZSaveGame* writer);

  ScriptVM_t* GetVM() const;
  ZDllBase* GetModule(int place) const;
  ExternalScheduler_t* GetScheduler() const;
  const char* GetPlotWildcard() const;
  s32 GetSceneCount() const;
  u32 GetPendingCount() const;
  // The script event of an engine message id; 0 for none.
  u16 GetMappedEvent(u16 messageId) const { return messageId < EventMapSize ? m_eventMap[messageId] : 0; }

 private:
  // Every script event name known so far becomes an engine message name mapped to its event.
  void SyncEventMap();
  void RegisterScriptEventMessage();
  void BlankPlotRows(int lines);
  // The geom side of a script: the record in which a geom keeps its process.
  bool DetachGeomScript(ZGEOM* geom, Process_t* process);
  void AttachLoadedProcess(ZGEOM* geom, Process_t* process);

  ZScriptDllData* m_data;
  u16 m_eventMap[EventMapSize] = {};
  u32 m_mappedCount = 0;
};

// The program's exports: a new, not yet initialised module (null when allocation fails), and the
// flush of the existing module's pending releases.
extern "C" ZScriptDll* CreateScriptEngine();
extern "C" void NotifyDestroy();
