/*
 * Checks the vector helpers that work through pointers against values worked out by hand,
 * including a copy of a vector onto itself. The random direction is tested with scripted draws, so
 * both the number of draws and the resulting vector are known in advance.
 */
#include "engine/dynamics/vecutil.h"

#include <gtest/gtest.h>

#include "tests/common/scriptedrandom.h"

TEST(VecUtil, LengthsAndDots) {
  struct Case {
    ZVec3 v;
    float length;
  } cases[] = {{{3, 4, 0}, 5}, {{0, 0, 0}, 0}, {{-2, 3, 6}, 7}, {{0, 0, -1}, 1}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Vec3LengthOf(&c.v), c.length);
    EXPECT_FLOAT_EQ(Vec3LengthSqOf(&c.v), c.length * c.length);
    // The comparison is exact, so the squared length has to round just as the dot product does.
    EXPECT_EQ(Vec3DotOf(&c.v, &c.v), Vec3LengthSqOf(&c.v));
  }
  ZVec3 a = {1, 2, 3}, b = {4, -5, 6};
  EXPECT_EQ(Vec3DotOf(&a, &b), 12.0f);
}

TEST(VecUtil, SetAndCopy) {
  ZVec3 v, w = {7, 8, 9};
  Vec3SetXYZ(&v, 1, 2, 3);
  EXPECT_EQ(v, (ZVec3{1, 2, 3}));
  Vec3CopyTo(&v, &w);
  EXPECT_EQ(v, w);
  Vec3CopyTo(&v, &v);
  EXPECT_EQ(v, w);
}

TEST(VecUtil, RandomUnitDirectionDrawsAgainWhileTooShort) {
  ScriptedRandomSystem system;
  // The first draw is the centre of the cube (length 0); the second points along -y.
  system.Push({0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f});
  ZVec3 v;
  RandomUnitDirection(&v);
  EXPECT_EQ(system.Draws(), 6);
  EXPECT_FLOAT_EQ(v.x, 0.0f);
  EXPECT_FLOAT_EQ(v.y, -1.0f);
  EXPECT_FLOAT_EQ(v.z, 0.0f);

  // These draws lie 0.3, 0.4 and 0 from the cube's centre, a length of 0.5, which normalises to
  // (0.6, 0.8, 0).
  system.Push({0.8f, 0.9f, 0.5f});
  RandomUnitDirection(&v);
  EXPECT_NEAR(Vec3LengthOf(&v), 1.0f, 1e-6f);
  EXPECT_NEAR(v.x, 0.6f, 1e-6f);
  EXPECT_NEAR(v.y, 0.8f, 1e-6f);
}
