// The view's camera table: drawing order by render order, ordinals, removal and its limit.
#include "engine/drawing/zviewcameratable.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/common/lwtest.h"

namespace {

struct CameraTableFixture : ::testing::Test {
  // One camera more than the table holds, so that the last test can try to insert past the limit.
  ZViewCamera cameras[ZViewCameraTable::Capacity + 1];
  ZViewCameraTable table;
};

}  // namespace

// The orders 5, 1, 5 give the sequence 1, 0, 2. Ordinals are the position plus one and are written
// into the cameras, so an insert in front also changes those behind it.
TEST_F(CameraTableFixture, EqualRenderOrdersGoAfterHeldOnes) {
  table.Insert(&cameras[0], 5);
  table.Insert(&cameras[1], 1);
  table.Insert(&cameras[2], 5);
  ASSERT_EQ(table.Count(), 3u);
  EXPECT_EQ(table.At(0), &cameras[1]);
  EXPECT_EQ(table.At(1), &cameras[0]);
  EXPECT_EQ(table.At(2), &cameras[2]);
  EXPECT_EQ(cameras[1].ordinal, 1);
  EXPECT_EQ(cameras[0].ordinal, 2);
  EXPECT_EQ(cameras[2].ordinal, 3);
}

// The comparison must hold for the whole range of the type. Taking the difference of two orders
// would overflow here, for example for 0 and INT_MIN.
TEST_F(CameraTableFixture, ExtremeRenderOrdersKeepAscendingOrder) {
  table.Insert(&cameras[0], 0);
  table.Insert(&cameras[1], INT_MIN);
  table.Insert(&cameras[2], INT_MAX);
  EXPECT_EQ(table.At(0), &cameras[1]);
  EXPECT_EQ(table.At(1), &cameras[0]);
  EXPECT_EQ(table.At(2), &cameras[2]);
}

// Camera 2 moves from position 2 to 1 and its ordinal from 3 to 2. The removed camera is handed
// back, and Find answers -1 once it is gone.
TEST_F(CameraTableFixture, RemovalClosesTheGapAndRenumbers) {
  ZGEOM* geom = reinterpret_cast<ZGEOM*>(&cameras[5]);  // only compared, never used
  ZCameraEntry shared;
  shared.camera = geom;
  cameras[1].shared = &shared;
  for (u32 i = 0; i < 3; ++i) table.Insert(&cameras[i], s32(i));
  ASSERT_EQ(table.Find(geom), 1);
  EXPECT_EQ(table.RemoveAt(1), &cameras[1]);
  EXPECT_EQ(table.Count(), 2u);
  EXPECT_EQ(table.At(1), &cameras[2]);
  EXPECT_EQ(cameras[2].ordinal, 2);
  EXPECT_EQ(table.Find(geom), -1);
}

TEST_F(CameraTableFixture, SeventeenthCameraFailsTheCheck) {
  for (u32 i = 0; i < ZViewCameraTable::Capacity; ++i) table.Insert(&cameras[i], 0);
  ScopedFatalHook hook;
  // The failed insert must leave the count as it was. The index used in the last check equals the
  // count and so is the first one out of range.
  EXPECT_CHECK_FAILS(table.Insert(&cameras[ZViewCameraTable::Capacity], 0), "m_count < Capacity");
  EXPECT_EQ(table.Count(), ZViewCameraTable::Capacity);
  EXPECT_CHECK_FAILS(table.RemoveAt(ZViewCameraTable::Capacity), "index < m_count");
}
