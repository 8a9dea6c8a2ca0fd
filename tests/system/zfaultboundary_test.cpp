// Fault boundaries without a hook installed (the program's case): the innermost boundary takes a
// failed check, an Unwind boundary by the exception its work catches, a Record boundary by noting
// it while the check answers false to the work; outside every boundary the program stops.
#include "engine/system/zfaultboundary.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/common/lwtest.h"

namespace {

class FaultBoundaryTest : public ::testing::Test {
 protected:
  FaultBoundaryTest() : m_hook(FatalErrorHook) { FatalErrorHook = nullptr; }
  ~FaultBoundaryTest() override { FatalErrorHook = m_hook; }

 private:
  FatalErrorHookFn m_hook;
};

TEST_F(FaultBoundaryTest, AnUnwindBoundaryTakesTheFailedCheckByItsException) {
  CoreEnvironment env;
  std::string caught;
  try {
    ZFaultBoundary boundary;
    Z_CHECK(1 + 1 == 3);
    ADD_FAILURE() << "the work went on";
  } catch (const ZWorkAborted& aborted) {
    caught = aborted.check.condition;
  }
  EXPECT_EQ(caught, "1 + 1 == 3");
  EXPECT_FALSE(ZFaultBoundary::Open());
}

TEST_F(FaultBoundaryTest, ARecordBoundaryNotesTheFirstFailureAndTheWorkGoesOnWithTheAnswer) {
  CoreEnvironment env;
  ZFaultBoundary boundary(ZFaultBoundary::Record);
  EXPECT_FALSE(boundary.Faulted());
  const bool held = Z_CHECK(2 < 1);
  EXPECT_FALSE(held);
  Z_FAIL("a second failure");
  ASSERT_TRUE(boundary.Faulted());
  EXPECT_STREQ(boundary.FirstFault().condition, "2 < 1");
  EXPECT_EQ(ZFaultBoundary::AtCheck(boundary.FirstFault()).rfind(" at the failed check 2 < 1 (", 0), 0u);
}

TEST_F(FaultBoundaryTest, TheInnermostBoundaryTakesTheFailure) {
  CoreEnvironment env;
  bool unwound = false;
  try {
    ZFaultBoundary outer;
    ZFaultBoundary inner(ZFaultBoundary::Record);
    Z_CHECK(false);
    EXPECT_TRUE(inner.Faulted());
  } catch (const ZWorkAborted&) {
    unwound = true;
  }
  EXPECT_FALSE(unwound) << "the Record boundary inside took it";

  ZFaultBoundary outer(ZFaultBoundary::Record);
  try {
    ZFaultBoundary inner;
    Z_CHECK(false);
  } catch (const ZWorkAborted&) {
    unwound = true;
  }
  EXPECT_TRUE(unwound) << "the Unwind boundary inside took it";
  EXPECT_FALSE(outer.Faulted());
}

TEST_F(FaultBoundaryTest, OutsideEveryBoundaryAFailedCheckStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        { ZFaultBoundary closed(ZFaultBoundary::Record); }
        Z_CHECK(3 < 2);
      },
      ::testing::KilledBySignal(SIGTRAP), "Check failed: 3 < 2");
}

}  // namespace
