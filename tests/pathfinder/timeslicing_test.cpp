// The cycle budget of the pathfinder's resumable functions: when a slice expires, how a wrapped
// counter measures, and how resumable functions yield, resume and restart.
#include "engine/pathfinder/timeslicing.h"

#include <string>
#include <vector>

#include "tests/enginedata/enginetestsupport.h"

namespace {

// Every read of the test system's counter adds 100 cycles to what the test set.
class TimeSliceTest : public EngineTest {
 protected:
  // Sets the counter so that the next read answers the value.
  void NextRead(s64 value) { system->cycles = value - 100; }
};

TEST_F(TimeSliceTest, ExpiredAnswersFalseOnceMaxSlicesAreUsedAlthoughOverBudget) {
  NextRead(0);
  CTimeSlice slice(1000, 2);
  NextRead(5000);
  EXPECT_TRUE(slice.Expired());
  NextRead(5500);
  EXPECT_FALSE(slice.Expired());  // a new slice began at 5000
  NextRead(10000);
  EXPECT_TRUE(slice.Expired());
  EXPECT_EQ(slice.GetSlicesUsed(), 2u);
  NextRead(20000);
  EXPECT_FALSE(slice.Expired());
  EXPECT_EQ(slice.GetSlicesUsed(), 2u);
  // The pass ends and the next one may yield again.
  slice.Reset();
  NextRead(40000);
  EXPECT_TRUE(slice.Expired());
}

TEST_F(TimeSliceTest, ADisabledSliceNeverExpires) {
  NextRead(0);
  CTimeSlice slice(1000, 60);
  EXPECT_TRUE(slice.SetEnabled(false));
  NextRead(50000);
  EXPECT_FALSE(slice.Expired());
  EXPECT_FALSE(slice.SetEnabled(true));
  EXPECT_TRUE(slice.Expired());
}

// With a fixed frame step the counter stands still within a frame: however long the machine takes, a
// pass is never cut, so where a search ends does not depend on the machine's speed.
TEST_F(TimeSliceTest, WithAFixedFrameStepASliceNeverExpiresWithinAFrame) {
  system->SetFixedFrameStep(0.02);
  NextRead(0);
  CTimeSlice slice(1000, 60);
  NextRead(50000);
  EXPECT_FALSE(slice.Expired());
  EXPECT_EQ(slice.GetSlicesUsed(), 0u);
}

struct WrapCase {
  u32 budget;
  bool expired;
};

class TimeSliceWrapTest : public TimeSliceTest, public ::testing::WithParamInterface<WrapCase> {};

// From 0xFFFFFF00 to 0x100 past the wrap of the low 32 bits: 512 cycles.
TEST_P(TimeSliceWrapTest, ACounterThatWrapsBetweenStartAndExpiredMeasuresRight) {
  NextRead(0xFFFFFF00);
  CTimeSlice slice(GetParam().budget, 60);
  NextRead(0x100000100);
  EXPECT_EQ(slice.Expired(), GetParam().expired);
}

INSTANTIATE_TEST_SUITE_P(Budgets, TimeSliceWrapTest,
                         ::testing::Values(WrapCase{511, true}, WrapCase{512, false}));

// A resumable function of three steps that notes each step it runs.
void ThreeSteps(CTimeSliceContext& ctx, std::vector<int>* ran) {
  ctx.Enter();
  for (int step = 0; step < 3; ++step) {
    if (ctx.Runs(step)) {
      ran->push_back(step);
      if (ctx.Yield()) return;
    }
  }
  ctx.Finish();
}

TEST_F(TimeSliceTest, ADisabledSliceRunsEveryStepAlsoThoseAnEarlierCallFinished) {
  CTimeSlice slice(0, 60);  // every yield test is over budget
  CTimeSliceContext ctx(&slice, "ThreeSteps");
  std::vector<int> ran;
  ThreeSteps(ctx, &ran);
  ThreeSteps(ctx, &ran);
  EXPECT_EQ(ran, (std::vector<int>{0, 1}));
  EXPECT_FALSE(ctx.Finished());
  EXPECT_EQ(ctx.ResumeAt(), 2);

  slice.SetEnabled(false);
  ThreeSteps(ctx, &ran);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 0, 1, 2}));
  EXPECT_TRUE(ctx.Finished());

  // A finished function starts a new pass at its first step.
  slice.SetEnabled(true);
  ThreeSteps(ctx, &ran);
  EXPECT_EQ(ran.back(), 0);
  EXPECT_EQ(ctx.ResumeAt(), 1);
}

// Three nested resumable functions; the innermost works through `remaining` rounds, each taking 2000
// cycles, and yields between them.
struct Chain {
  explicit Chain(CTimeSlice* slice) : outer(slice, "Outer"), middle(slice, "Middle"), inner(slice, "Inner") {}
  CTimeSliceContext outer, middle, inner;
  int remaining = 3;
  std::vector<std::string> seen;
};

class NestedYieldTest : public TimeSliceTest {
 protected:
  void Inner(Chain& c) {
    c.inner.Enter();
    c.seen.push_back("inner");
    if (c.inner.Runs(0)) {
      while (c.remaining > 0) {
        --c.remaining;
        system->cycles += 2000;
        c.seen.push_back("round");
        if (c.inner.Expired()) return;
      }
      if (c.inner.Yield()) return;
    }
    c.inner.Finish();
  }
  void Middle(Chain& c) {
    c.middle.Enter();
    c.seen.push_back("middle");
    if (c.middle.Runs(0)) {
      Inner(c);
      if (!c.inner.Finished()) return;
      if (c.middle.Yield()) return;
    }
    c.middle.Finish();
  }
  void Outer(Chain& c) {
    c.outer.Enter();
    c.seen.push_back("outer");
    if (c.outer.Runs(0)) {
      c.seen.push_back("prepare");
      if (c.outer.Yield()) return;
    }
    if (c.outer.Runs(1)) {
      Middle(c);
      if (!c.middle.Finished()) return;
      if (c.outer.Yield()) return;
    }
    c.outer.Finish();
  }
};

TEST_F(NestedYieldTest, ANestedYieldIsReEnteredThroughEveryOuterContextForThreeFrames) {
  CTimeSlice slice(1000, 60);
  Chain chain(&slice);
  std::vector<std::vector<std::string>> frames;
  for (int frame = 0; frame < 4 && !chain.outer.Finished(); ++frame) {
    slice.Start();
    Outer(chain);
    frames.push_back(chain.seen);
    chain.seen.clear();
  }
  using Seen = std::vector<std::string>;
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], (Seen{"outer", "prepare", "middle", "inner", "round"}));
  EXPECT_EQ(frames[1], (Seen{"outer", "middle", "inner", "round"}));
  EXPECT_EQ(frames[2], (Seen{"outer", "middle", "inner", "round"}));
  EXPECT_EQ(frames[3], (Seen{"outer", "middle", "inner"}));
  EXPECT_TRUE(chain.inner.Finished());
  EXPECT_TRUE(chain.middle.Finished());
  EXPECT_TRUE(chain.outer.Finished());
  EXPECT_EQ(slice.GetSlicesUsed(), 3u);
}

TEST_F(TimeSliceTest, ThePathfinderContextsShareTheirSliceDownTheChain) {
  CTimeSlice slice(3000000, 60);
  CClassFrameUpdateContext frame(&slice);
  const CTimeSliceContext* chain[] = {&frame, &frame.respond, &frame.respond.findPath,
                                      &frame.respond.findPath.packed, &frame.respond.findPath.packed.fine};
  const char* names[] = {"CClassFrameUpdateContext", "CRespondToRequestContext", "CFindPathContext",
                         "CFindPath3Context_packed", "CFindPathTwoContext_packed"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(chain[i]->Slice(), &slice);
    EXPECT_STREQ(chain[i]->Name(), names[i]);
    EXPECT_FALSE(chain[i]->Finished());
    EXPECT_EQ(chain[i]->ResumeAt(), 0);
  }
}

}  // namespace
