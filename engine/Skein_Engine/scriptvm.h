// The script virtual machine: the image cache, the table of running processes and threads, the
// event-name table, the per-frame run (built in, or through the game's scheduler), the status lines
// of the ScriptPlot display and the processes' part of a save game. It is the event manager's
// receiver of events. Threads come after their parent in the table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Skein_Engine/externalscheduler.h"
#include "engine/Skein_Engine/scripteventmanager.h"

class OpaqueObjectSerialBuffer_t;
class Process_t;
class SKEINEventIds;
class ScriptHostInterface_t;
class ScriptImageCache_t;
class SerialInfo_t;
class SkeinHostDataExchange_t;
class VMImageInfo_t;

class ScriptVM_t : public ScriptEventReceiver_t {
 public:
  static constexpr u32 InitialProcessRoom = 10;
  // The version that opens the processes' part of a save game.
  static constexpr float SaveVersion = 0.99f;
  static constexpr u32 SaveObjectRoom = 3500;
  static constexpr u32 NoParent = 0xFFFFFFFF;
  static constexpr size_t StatusLineSize = 256;

  // Makes the type library (when there is none yet), the image cache and the event-name table.
  explicit ScriptVM_t(ScriptHostInterface_t* host);
  ScriptVM_t(const ScriptVM_t&) = delete;
  ScriptVM_t& operator=(const ScriptVM_t&) = delete;
  // Kills every process, then frees the images, the event-name table and the type library.
  ~ScriptVM_t() override;

  ScriptHostInterface_t* GetHost() const { return m_host; }
  SKEINEventIds* GetEventIds() const { return m_eventIds.get(); }
  ScriptImageCache_t* GetImageCache() const { return m_cache.get(); }

  // A process of the named script (see ScriptImageCache_t::CreateProcess), not yet in the table.
  Process_t* CreateProcess(const char* name, SkeinHostDataExchange_t* exchange, bool listMode,
                           std::vector<std::string>* outList);
  // Takes the process into the table and sets it to its image's entry point.
  void AddProcess(Process_t* process);
  // Runs every process once: through the external scheduler when one is installed, else in table
  // order, killing a process that asked to terminate.
  void RunAll();
  // Removes, reports and deletes the process; a top-level process takes its threads with it. A
  // pointer not in the table changes nothing.
  void KillProcess(Process_t* process);
  // Kills every process from the last to the first, then drops every image.
  void KillAllProcesses();
  void ClearAll() { KillAllProcesses(); }
  bool HasProcess(const Process_t* process) const;
  u32 GetProcessCount() const { return u32(m_processes.size()); }
  Process_t* GetProcess(u32 i) const { return i < m_processes.size() ? m_processes[i] : nullptr; }
  const ScriptProcessTable_t& GetProcessTable() const { return m_processes; }
  // The process the built-in pass runs.
  Process_t* GetCurrentProcess() const { return m_current; }
  // A thread of the process's top-level process, started in the state; the new process count.
  u32 SpawnThread(Process_t* process, u32 stateAddress);

  void SetScheduler(ExternalScheduler_t* scheduler) { m_scheduler = scheduler; }
  ExternalScheduler_t* GetScheduler() const { return m_scheduler; }
  // A number the game stores; nothing reads it.
  void SetParameter(s32 value) { m_parameter = value; }
  s32 GetParameter() const { return m_parameter; }
  // Whether loading an image compares its library digest with the running type library's.
  void SetCheckLibraryDigest(bool check) { m_checkLibraryDigest = check; }
  bool GetCheckLibraryDigest() const { return m_checkLibraryDigest; }

  // Status lines (engine/Skein_Engine/scriptvmstatus.cpp). Line 0 is the header, line 1 its
  // underline, line n >= 2 the process at table index n - 2 (null past the table; the process is
  // given out, null for the header lines). The text lives in a buffer the next call overwrites.
  const char* GetStatusLine(u32 n, Process_t** process);
  // One line for the process in the top-level format, with the plain status text.
  const char* GetProcessStatusLine(Process_t* process);

  // Save games (engine/Skein_Engine/scriptvmsave.cpp): every process with its objects, and back.
  // A damaged or foreign record calls the fatal-error hook.
  void SaveProcesses(SerialInfo_t* stream);
  void LoadProcesses(SerialInfo_t* stream);

  bool IsProcessAlive(Process_t* process) override { return HasProcess(process); }
  void QueueAndDeliver(Process_t* process, ScriptEvent_t* event) override;

  // The machine that lives, or null.
  static ScriptVM_t* GetInstance();

 private:
  void RunBuiltIn();
  const char* FormatStatusLine(Process_t* process, bool plainStatus);
  const char* StatusText(Process_t* process, bool plainStatus, char* buffer, size_t capacity);
  // Loading: one record of the table; parent indexes count from the first loaded process.
  bool LoadProcessRecord(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, u32 first);

  ScriptHostInterface_t* m_host;
  std::unique_ptr<ScriptImageCache_t> m_cache;
  std::unique_ptr<SKEINEventIds> m_eventIds;
  ScriptProcessTable_t m_processes;
  ExternalScheduler_t* m_scheduler = nullptr;
  s32 m_parameter = 0;
  bool m_checkLibraryDigest = false;
  Process_t* m_current = nullptr;
  char m_statusLine[StatusLineSize] = {};
};
