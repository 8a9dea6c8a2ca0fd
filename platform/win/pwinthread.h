// A thread of the engine's own: started with a procedure and its argument, joined with a time limit
// (the caller decides what to do with a thread that outlives it) or to its end. The object owns the
// thread: its destructor waits for a thread that still runs, so a procedure never outlives what it
// was handed. Priority is best effort: raising it needs rights a user rarely has, and a refusal is
// not an error.
//
// Threads are POSIX threads made directly: a standard thread object keeps its start record on the
// heap and frees it from the ending thread, and while a scene is loaded the main thread holds the
// memory system's section, so a thread joined from there could never end.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <mutex>

class PThread {
 public:
  using Procedure = unsigned (*)(void* argument);

  PThread() = default;
  PThread(const PThread&) = delete;
  PThread& operator=(const PThread&) = delete;
  // Waits for a thread that still runs.
  ~PThread();

  // Runs the procedure on a new thread; false when no thread could be made or one is still held.
  bool Start(Procedure procedure, void* argument);
  // True between Start and the join; the procedure may have returned already.
  bool IsStarted() const { return m_started; }
  // True once a started procedure has returned.
  bool HasEnded();
  // Asks for the highest normal priority (before or after the procedure began); best effort.
  void SetHighestPriority();
  // Waits at most the time for the procedure to return and joins the thread; false when it still
  // runs (the thread stays held). True at once when no thread is held.
  bool Join(unsigned timeoutMilliseconds);
  // Waits however long the procedure takes.
  void JoinToEnd();
  // The procedure's result once it returned; 0 before.
  unsigned GetExitCode();

  // The calling thread sleeps; 0 only lets other threads run.
  static void Sleep(unsigned milliseconds);
  static void Yield();

 private:
  static void* Run(void* self);
  void ApplyPriority();
  void JoinThread();

  pthread_t m_thread{};
  bool m_started = false;
  Procedure m_procedure = nullptr;
  void* m_argument = nullptr;
  std::mutex m_lock;
  std::condition_variable m_endedSignal;
  bool m_ended = false;
  unsigned m_exitCode = 0;
  long m_systemId = 0;  // the kernel's id of the running thread, 0 before it runs
  bool m_highPriority = false;
};
