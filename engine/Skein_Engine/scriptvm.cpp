/*
 * Keeps the table of processes and threads and runs it once per RunAll, through the installed
 * scheduler or else in table order. A process from CreateProcess takes part once AddProcess has
 * entered it, while SpawnThread makes and enters a thread in one step. The table owns its entries:
 * KillProcess unlinks, reports and deletes them.
 */
#include "engine/Skein_Engine/scriptvm.h"

#include <algorithm>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptimagecache.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/system/zsyscom.h"

namespace {

ScriptVM_t* g_machine = nullptr;

}  // namespace

ScriptVM_t::ScriptVM_t(ScriptHostInterface_t* host)
    : m_host(host),
      m_cache(std::make_unique<ScriptImageCache_t>(host)),
      m_eventIds(std::make_unique<SKEINEventIds>()) {
  RunTimeTypeLibrary_t::GetInstance();
  m_processes.reserve(InitialProcessRoom);
  g_machine = this;
}

ScriptVM_t::~ScriptVM_t() {
  // Processes go while the cache still stands, because killing one releases its imports through
  // the cache. The type library goes last, after the images whose signatures refer to its types.
  KillAllProcesses();
  if (g_machine == this) g_machine = nullptr;
  m_cache.reset();
  m_eventIds.reset();
  RunTimeTypeLibrary_t::FreeInstance();
}

ScriptVM_t* ScriptVM_t::GetInstance() { return g_machine; }

Process_t* ScriptVM_t::CreateProcess(const char* name, SkeinHostDataExchange_t* exchange, bool listMode,
                                     std::vector<std::string>* outList) {
  return m_cache->CreateProcess(name, exchange, listMode, outList, m_checkLibraryDigest);
}

void ScriptVM_t::AddProcess(Process_t* process) {
  if (!process) return;
  process->SetVM(this);
  m_processes.push_back(process);
  process->StartAtEntry();
}

void ScriptVM_t::RunAll() {
  if (m_scheduler) {
    m_scheduler->RunProcesses(m_processes);
    return;
  }
  RunBuiltIn();
}

void ScriptVM_t::RunBuiltIn() {
  // A killed process closes the table up; the one that moves into its place runs next frame.
  for (u32 i = 0; i < m_processes.size(); ++i) {
    // The loop reads the table size anew at every turn, so a thread spawned during the pass is
    // appended and can still run in it.
    Process_t* process = m_processes[i];
    m_current = process;
    process->Execute();
    if (process->IsTerminateRequested()) KillProcess(process);
  }
  m_current = nullptr;
}

bool ScriptVM_t::HasProcess(const Process_t* process) const {
  return process && std::find(m_processes.begin(), m_processes.end(), process) != m_processes.end();
}

void ScriptVM_t::KillProcess(Process_t* process) {
  auto it = std::find(m_processes.begin(), m_processes.end(), process);
  if (!process || it == m_processes.end()) return;
  // Once the process has left the table, a nested call for it finds nothing and returns.
  m_processes.erase(it);
  // Threads run on their parent's data segment: they go first.
  while (!process->GetThreads().empty()) {
    Process_t* thread = process->GetThreads().back();
    // Unlinking the thread here shortens the list even when the table does not hold that thread,
    // so the loop ends.
    process->RemoveThread(thread);
    KillProcess(thread);
  }
  if (Process_t* parent = process->GetParent()) parent->RemoveThread(process);
  if (m_current == process) m_current = nullptr;
  // The host hears of the end while the process and its imports are still intact.
  if (m_host) m_host->OnProcessFinished(process);
  m_cache->ReleaseProcessData(process);
  delete process;
}

void ScriptVM_t::KillAllProcesses() {
  while (!m_processes.empty()) KillProcess(m_processes.back());
  m_cache->Clear();
}

u32 ScriptVM_t::SpawnThread(Process_t* process, u32 stateAddress) {
  // Threads hang from the top-level process, so a thread spawned by a thread becomes its sibling
  // and one list holds them both.
  Process_t* top = process;
  while (top->GetParent()) top = top->GetParent();
  auto* thread = new Process_t(top, stateAddress);
  top->AddThread(thread);
  thread->SetRunState(Process_t::Running);
  m_processes.push_back(thread);
  return u32(m_processes.size());
}

void ScriptVM_t::QueueAndDeliver(Process_t* process, ScriptEvent_t* event) {
  process->QueueEvent(event);
  process->DeliverEvents();
}
