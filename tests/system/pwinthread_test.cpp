// The platform's events and threads: polls of manual- and auto-reset events, a buffer handed from
// one thread to another through them, and joins with and without a time limit.
#include "platform/win/pwinthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/system/zsysmem.h"
#include "platform/win/pwinevent.h"
#include "tests/common/lwtest.h"

namespace {

TEST(PEvent, AManualResetEventStaysSignalledAndAnAutoResetOneIsTakenByOnePoll) {
  PEvent manual(PEvent::ManualReset, true);
  EXPECT_TRUE(manual.TryWait());
  EXPECT_TRUE(manual.TryWait());
  manual.Reset();
  EXPECT_FALSE(manual.TryWait());

  PEvent automatic(PEvent::AutoReset, false);
  EXPECT_FALSE(automatic.TryWait());
  automatic.Set();
  EXPECT_TRUE(automatic.TryWait());
  EXPECT_FALSE(automatic.TryWait());
  automatic.Create(PEvent::ManualReset, true);
  EXPECT_TRUE(automatic.TryWait());
  EXPECT_TRUE(automatic.TryWait());
}

// Two threads pass one buffer back and forth: each sees what the other wrote before its Set.
struct PingPong {
  PEvent toWorker{PEvent::AutoReset, false};
  PEvent toMain{PEvent::AutoReset, false};
  std::vector<int> buffer;
  static constexpr int Rounds = 200;

  static unsigned Worker(void* argument) {
    auto* self = static_cast<PingPong*>(argument);
    for (int round = 0; round < Rounds; ++round) {
      while (!self->toWorker.TryWait()) PThread::Yield();
      self->buffer.push_back(int(self->buffer.size()));
      self->toMain.Set();
    }
    return 7;
  }
};

TEST(PThread, HandsABufferOverThroughEventsAndJoinsWithItsResult) {
  PingPong shared;
  PThread thread;
  ASSERT_TRUE(thread.Start(PingPong::Worker, &shared));
  EXPECT_FALSE(thread.Start(PingPong::Worker, &shared));  // one thread at a time
  thread.SetHighestPriority();
  for (int round = 0; round < PingPong::Rounds; ++round) {
    shared.buffer.push_back(int(shared.buffer.size()));
    shared.toWorker.Set();
    while (!shared.toMain.TryWait()) PThread::Yield();
  }
  ASSERT_TRUE(thread.Join(HangGuardMilliseconds));
  EXPECT_FALSE(thread.IsStarted());
  EXPECT_EQ(thread.GetExitCode(), 7u);
  ASSERT_EQ(shared.buffer.size(), size_t(2 * PingPong::Rounds));
  for (size_t i = 0; i < shared.buffer.size(); ++i) EXPECT_EQ(shared.buffer[i], int(i));
}

TEST(PThread, AJoinThatTimesOutLeavesTheThreadHeldUntilItEnds) {
  static std::atomic<bool> release{false};
  release = false;
  PThread thread;
  ASSERT_TRUE(thread.Start(
      [](void*) -> unsigned {
        while (!release) PThread::Sleep(1);
        return 0;
      },
      nullptr));
  EXPECT_FALSE(thread.Join(10));
  EXPECT_TRUE(thread.IsStarted());
  EXPECT_FALSE(thread.HasEnded());
  release = true;
  thread.JoinToEnd();
  EXPECT_FALSE(thread.IsStarted());
  EXPECT_TRUE(thread.Join(0));  // nothing held
}

}  // namespace

// A thread joined while the joining thread holds the memory system's section must still be able to
// end.
TEST(PThread, EndsWhileTheJoiningThreadHoldsTheMemorySection) {
  CoreEnvironment core;
  PThread thread;
  SysMem->Lock();
  bool started = thread.Start([](void*) -> unsigned { return 9; }, nullptr);
  bool joined = started && thread.Join(HangGuardMilliseconds);
  SysMem->Unlock();
  ASSERT_TRUE(started);
  EXPECT_TRUE(joined);
  EXPECT_EQ(thread.GetExitCode(), 9u);
}
