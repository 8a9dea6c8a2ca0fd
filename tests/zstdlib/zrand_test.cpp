/*
 * Pins the first three draws that follow a seed of 1.
 */
#include "engine/zstdlib/zrand.h"

#include <gtest/gtest.h>

TEST(CRand, ClassicSequence) {
  CSrand(1);
  EXPECT_EQ(CRand(), 16838);
  EXPECT_EQ(CRand(), 5758);
  EXPECT_EQ(CRand(), 10113);
}
