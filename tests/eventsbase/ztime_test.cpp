// Time arithmetic: wrapping sums, seconds truncated toward zero (NaN and huge values giving 0, with
// no undefined conversion under the sanitizers) and the fixed-point product rounded down.
#include "engine/eventsbase/ztime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(ZTimeTest, SumsAndDifferencesWrapAround) {
  EXPECT_EQ(ZTimeAdd(INT_MAX, 1), INT_MIN);
  EXPECT_EQ(ZTimeSub(INT_MIN, 1), INT_MAX);
  EXPECT_EQ(ZTimeAdd(-5, 3), -2);
  EXPECT_EQ(ZTimeSub(1024, 2048), -1024);
}

struct SecondsCase {
  float seconds;
  ZTime ticks;
};

class SecondsTest : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsTest, SecondsBecomeTicksTruncatedTowardZero) {
  const SecondsCase& c = GetParam();
  EXPECT_EQ(ZTimeSetSeconds(c.seconds), c.ticks);
  EXPECT_EQ(ZTimeSecondsToTicks(c.seconds), c.ticks);
  EXPECT_EQ(ZTimeAddSeconds(5000, c.seconds), ZTimeAdd(5000, c.ticks));
}

constexpr float Inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondsTest,
    ::testing::Values(SecondsCase{0.1f, 102}, SecondsCase{-0.1f, -102}, SecondsCase{1.0f, 1024},
                      SecondsCase{0.0009f, 0}, SecondsCase{-0.0005f, 0}, SecondsCase{2.5f, 2560},
                      SecondsCase{-2.5f, -2560},
                      // Past the 32-bit range the ticks wrap; past the 64-bit range, and for NaN, 0.
                      SecondsCase{2097152.0f, INT_MIN}, SecondsCase{3145728.0f, -1073741824},
                      SecondsCase{std::nanf(""), 0}, SecondsCase{Inf, 0}, SecondsCase{-Inf, 0},
                      SecondsCase{1e30f, 0}, SecondsCase{-1e30f, 0}));

TEST(ZTimeTest, TheProductIsFixedPointRoundedDown) {
  EXPECT_EQ(ZTimeMul(1024, 1024), 1024);
  EXPECT_EQ(ZTimeMul(1536, 2048), 3072);
  EXPECT_EQ(ZTimeMul(-1, 1), -1);
  EXPECT_EQ(ZTimeMul(3, 341), 0);
  EXPECT_EQ(ZTimeMul(INT_MIN, INT_MIN), 0);  // 2^52: the low 32 bits
  EXPECT_EQ(ZTimeMul(INT_MAX, 1024), INT_MAX);
}

TEST(ZTimeTest, SecondsOfATime) {
  EXPECT_FLOAT_EQ(ZTimeToSeconds(12800), 12.5f);
  EXPECT_FLOAT_EQ(ZTimeToSeconds(-512), -0.5f);
}

}  // namespace
