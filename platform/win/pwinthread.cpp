#include "platform/win/pwinthread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

namespace {

// The niceness asked for "highest": a step above normal, as far as the system allows it.
constexpr int HighestNiceness = -5;

}  // namespace

PThread::~PThread() { JoinToEnd(); }

bool PThread::Start(Procedure procedure, void* argument) {
  if (m_thread.joinable()) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_ended = false;
    m_exitCode = 0;
    m_systemId = 0;
  }
  try {
    m_thread = std::thread(Run, this, procedure, argument);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PThread::Run(PThread* self, Procedure procedure, void* argument) {
  {
    std::lock_guard<std::mutex> hold(self->m_lock);
    self->m_systemId = long(syscall(SYS_gettid));
    if (self->m_highPriority) self->ApplyPriority();
  }
  unsigned code = procedure(argument);
  std::lock_guard<std::mutex> hold(self->m_lock);
  self->m_exitCode = code;
  self->m_ended = true;
  self->m_endedSignal.notify_all();
}

bool PThread::HasEnded() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_thread.joinable() && m_ended;
}

void PThread::SetHighestPriority() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_highPriority = true;
  if (m_systemId != 0 && !m_ended) ApplyPriority();
}

void PThread::ApplyPriority() {
  // Without the right to raise priority the call fails and the thread keeps its niceness.
  setpriority(PRIO_PROCESS, id_t(m_systemId), HighestNiceness);
}

bool PThread::Join(unsigned timeoutMilliseconds) {
  if (!m_thread.joinable()) return true;
  {
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_endedSignal.wait_for(hold, std::chrono::milliseconds(timeoutMilliseconds),
                                [this] { return m_ended; }))
      return false;
  }
  m_thread.join();
  return true;
}

void PThread::JoinToEnd() {
  if (m_thread.joinable()) m_thread.join();
}

unsigned PThread::GetExitCode() {
  std::lock_guard<std::mutex> hold(m_lock);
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
