// The performance counters: scopes by name and parent, frame closing and history, and the
// switch-off on unpaired scopes.
#include "engine/drawing/zcounters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/zstdlib/linkreftab.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// The cycle counter the bookkeeping is measured with: the stamp of the call plus a fixed cost.
s64 g_now = 0;
s64 FakeClock() { return g_now; }

class CountersTest : public EngineTest {
 protected:
  // FakeClock reads this much past the stamp passed in, so each start and each stop should book 10
  // as overhead, kept apart from the scope's own time.
  static constexpr s64 Bookkeeping = 10;

  CountersTest() {
    system->EnableDebugOptions();
    // Update closes frames only while the timers value is on, so the history tests depend on this
    // setting.
    system->SetTimersValue(1.0f);
    counters.SetCycleClock(&FakeClock);
  }

  void Start(const char* name, s64 at) {
    g_now = at + Bookkeeping;
    counters.StartCounter(at, name);
  }
  void Stop(const char* name, s64 at) {
    g_now = at + Bookkeeping;
    counters.StopCounter(at, name);
  }
  // "name<parent" for every counter, in table order.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    if (!counters.GetTable()) return names;
    // GetRecordAt gives null past the last record, which ends the loop.
    for (int i = 0; uword* record = counters.GetTable()->GetRecordAt(i); ++i) {
      ZCounter* c = ZCounters::Of(record);
      names.push_back(std::string(c->name) + "<" + (c->parent ? c->parent->name : ""));
    }
    return names;
  }
  // The index is not checked: the counter must already be in the table.
  ZCounter* At(int i) { return ZCounters::Of(counters.GetTable()->GetRecordAt(i)); }

  ZCounters counters;
};

TEST_F(CountersTest, AScopeStartedTwiceUnderOneParentIsOneCounter) {
  Start("Frame", 0);
  Start("Draw", 100);
  Stop("Draw", 200);
  Start("Draw", 300);
  Stop("Draw", 350);
  Stop("Frame", 1000);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Frame<", "Draw<Frame"}));
  ZCounter* draw = At(1);
  EXPECT_EQ(draw->calls, 2);
  // The two runs add up: 200 - 100 plus 350 - 300 is 150, with the bookkeeping left out.
  EXPECT_EQ(draw->total, 150u);
  EXPECT_EQ(draw->startOverhead, u64(2 * Bookkeeping));
  EXPECT_EQ(draw->stopOverhead, u64(2 * Bookkeeping));
  EXPECT_EQ(draw->depth, 1);
  EXPECT_EQ(counters.GetDepth(), 0);
}

TEST_F(CountersTest, TheSameNameUnderTwoParentsIsTwoCountersInTheirParentsOrder) {
  Start("A", 0);
  Start("Light", 1);
  Stop("Light", 2);
  Start("Sort", 3);
  Stop("Sort", 4);
  Stop("A", 5);
  Start("B", 6);
  Start("Light", 7);
  Stop("Light", 8);
  Stop("B", 9);
  // Light appears once under each parent, and each parent's children follow it directly. The
  // second Light therefore goes to the end, after B, and does not join the first.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A<", "Light<A", "Sort<A", "B<", "Light<B"}));
}

TEST_F(CountersTest, NamesAreComparedInTheirFirstNineteenCharacters) {
  // The names differ only from the twentieth character on, so this stop pairs with the start above
  // it.
  Start("ABCDEFGHIJKLMNOPQRS-one", 0);
  Stop("ABCDEFGHIJKLMNOPQRS-two", 5);
  EXPECT_FALSE(counters.IsDisabled());
  EXPECT_STREQ(At(0)->name, "ABCDEFGHIJKLMNOPQRS");
  Start("ABCDEFGHIJKLMNOPQRS-three", 10);
  // A stop without a name closes whichever scope is open, so it counts as a second call of the
  // same counter.
  Stop(nullptr, 20);
  EXPECT_EQ(counters.GetCount(), 1);
  EXPECT_EQ(At(0)->calls, 2);
}

TEST_F(CountersTest, ACounterNotStoppedForAWholeHistoryIsDropped) {
  Start("Once", 0);
  Stop("Once", 40);
  counters.Update();
  EXPECT_EQ(At(0)->history[0], 40u);
  EXPECT_EQ(At(0)->total, 0u);
  // The first Update filled slot 0. The remaining HistoryFrames - 1 closes bring the frame index
  // round to 0 again without yet closing slot 0 a second time, so the counter survives until the
  // next Update.
  for (int frame = 1; frame < ZCounter::HistoryFrames; ++frame) counters.Update();
  EXPECT_EQ(counters.GetFrameIndex(), 0);
  EXPECT_EQ(counters.GetCount(), 1) << "kept until the frame close that comes back to its last frame";
  counters.Update();
  EXPECT_EQ(counters.GetCount(), 0);
}

TEST_F(CountersTest, FramesCloseOnlyWhileTheTimersAreOn) {
  Start("Frame", 0);
  Stop("Frame", 40);
  system->SetTimersValue(0.0f);
  counters.Update();
  EXPECT_EQ(counters.GetFrameIndex(), 0);
  EXPECT_EQ(At(0)->total, 40u);
}

TEST_F(CountersTest, ClosingAFrameWithAnOpenScopeSwitchesTheCountersOff) {
  Start("Frame", 0);
  Start("Draw", 10);
  Stop("Draw", 20);
  // Draw is paired but Frame is still open. The failed close replaces the whole table with a
  // single marker counter, and later starts add nothing to it.
  counters.Update();
  EXPECT_TRUE(counters.IsDisabled());
  EXPECT_TRUE(log.Contains("ERROR: Time Counters not pairing correctly -> Disabling Counters"));
  EXPECT_TRUE(log.Contains("Last counter was Frame"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Not pairing correct<"}));
  Start("Again", 30);
  EXPECT_EQ(counters.GetCount(), 1) << "switched off for good";
}

TEST_F(CountersTest, UnpairedStopsSwitchTheCountersOff) {
  Stop("Lonely", 0);
  EXPECT_TRUE(counters.IsDisabled());
  EXPECT_TRUE(log.Contains("Missing StartCounter for Lonely!"));

  // The first object is already switched off, so the mismatched name needs fresh counters. Here a
  // scope is open, but the stop names another one, and the message blames the scope left open.
  ZCounters other;
  other.SetCycleClock(&FakeClock);
  other.StartCounter(0, "Frame");
  other.StopCounter(5, "Draw");
  EXPECT_TRUE(other.IsDisabled());
  EXPECT_TRUE(log.Contains("Missing StopCounter for Frame"));
}

}  // namespace
