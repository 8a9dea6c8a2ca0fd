/*
 * Runs one procedure at a time on a POSIX thread and passes its result back through fields guarded
 * by m_lock. Start fills those fields, Run copies them, calls the procedure and signals the end,
 * and a join then frees the object for another Start. m_started is written without the lock, so
 * starting and joining belong to one controlling thread.
 */
#include "platform/win/pwinthread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// The niceness asked for "highest": a step above normal, as far as the system allows it.
constexpr int HighestNiceness = -5;

}  // namespace

PThread::~PThread() { JoinToEnd(); }

bool PThread::Start(Procedure procedure, void* argument) {
  if (m_started) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_ended = false;
    m_exitCode = 0;
    m_systemId = 0;
    m_procedure = procedure;
    m_argument = argument;
  }
  m_started = pthread_create(&m_thread, nullptr, Run, this) == 0;
  return m_started;
}

void* PThread::Run(void* argument) {
  auto* self = static_cast<PThread*>(argument);
  Procedure procedure;
  void* procedureArgument;
  {
    std::lock_guard<std::mutex> hold(self->m_lock);
    self->m_systemId = long(syscall(SYS_gettid));
    if (self->m_highPriority) self->ApplyPriority();
    procedure = self->m_procedure;
    procedureArgument = self->m_argument;
  }
  // Called without the lock, so the other methods can be used while it runs.
  unsigned code = procedure(procedureArgument);
  std::lock_guard<std::mutex> hold(self->m_lock);
  self->m_exitCode = code;
  self->m_ended = true;
  self->m_endedSignal.notify_all();
  return nullptr;
}

void PThread::JoinThread() {
  pthread_join(m_thread, nullptr);
  m_started = false;
}

bool PThread::HasEnded() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_started && m_ended;
}

void PThread::SetHighestPriority() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_highPriority = true;
  // Before the thread has an id, setting the flag is enough: Run applies it. The flag survives the
  // join, so later threads of this object ask for it too.
  if (m_systemId != 0 && !m_ended) ApplyPriority();
}

void PThread::ApplyPriority() {
  // Without the right to raise priority the call fails and the thread keeps its niceness.
  setpriority(PRIO_PROCESS, id_t(m_systemId), HighestNiceness);
}

bool PThread::Join(unsigned timeoutMilliseconds) {
  if (!m_started) return true;
  {
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate covers a procedure that ended before the wait began and ignores spurious
    // wakeups.
    if (!m_endedSignal.wait_for(hold, std::chrono::milliseconds(timeoutMilliseconds),
                                [this] { return m_ended; }))
      return false;
  }
  JoinThread();
  return true;
}

void PThread::JoinToEnd() {
  if (m_started) JoinThread();
}

unsigned PThread::GetExitCode() {
  std::lock_guard<std::mutex> hold(m_lock);
  // Still answers after the join, until the next Start clears it.
  return m_ended ? m_exitCode : 0;
}

void PThread::Sleep(unsigned milliseconds) {
  if (milliseconds == 0) {
    Yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void PThread::Yield() { std::this_thread::yield(); }
