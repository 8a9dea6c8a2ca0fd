// Reservations of primitive instances in the dynamic vertex and index buffers.
#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/common/lwtest.h"

namespace {

// A strip list: the strip count, then per strip its index count and that many indices.
std::vector<u16> StripList(const std::vector<u16>& counts) {
  // Counts {4, 5} give {2, 4, 0, 1, 2, 3, 5, 0, 1, 2, 3, 4}: the index values start again at 0 in
  // each strip.
  std::vector<u16> list = {u16(counts.size())};
  for (u16 count : counts) {
    list.push_back(count);
    for (u16 i = 0; i < count; ++i) list.push_back(i);
  }
  return list;
}

struct ReservationTest : ::testing::Test {
  CoreEnvironment core;
  LogCapture log;
};

TEST_F(ReservationTest, OneStripKeepsItsRangeInline) {
  ZRangeAllocator indices(100);
  ZIndexReservation reservation;
  ZPrimInstDrawEntryX86::CreateIndexed(&reservation, StripList({10}).data(), &indices);
  // With one strip, ranges points into the reservation itself, so the reservation must stay where
  // it is while it holds the range.
  ASSERT_EQ(reservation.ranges, &reservation.inlineRange);
  EXPECT_EQ(reservation.total, 10u);
  EXPECT_EQ(reservation.ranges[0].count, 10u);
  // The start carries the Reserved flag along with the offset, so the offset has to be read
  // through StartOf.
  EXPECT_TRUE(reservation.ranges[0].start & ZPrimInstDrawEntryX86::Reserved);
  EXPECT_NE(ZPrimInstDrawEntryX86::StartOf(reservation.ranges[0]), 0u) << "offset 0 is never handed out";
  ZPrimInstDrawEntryX86::ReleaseIndexed(&reservation);
  EXPECT_EQ(reservation.ranges, nullptr);
}

TEST_F(ReservationTest, StripsGetConsecutiveStartsAndGiveTheWholeRangeBack) {
  ZRangeAllocator indices(16);  // units 1..15: exactly the three strips
  ZIndexReservation reservation;
  ZPrimInstDrawEntryX86::CreateIndexed(&reservation, StripList({4, 5, 6}).data(), &indices);
  ASSERT_NE(reservation.ranges, nullptr);
  EXPECT_EQ(reservation.total, 15u);
  const u32 s = ZPrimInstDrawEntryX86::StartOf(reservation.ranges[0]);
  // The strips share one allocation, and each starts where the one before it ends: s, s + 4, then
  // s + 4 + 5 = s + 9.
  EXPECT_EQ(ZPrimInstDrawEntryX86::StartOf(reservation.ranges[1]), s + 4);
  EXPECT_EQ(ZPrimInstDrawEntryX86::StartOf(reservation.ranges[2]), s + 9);
  EXPECT_EQ(indices.Alloc(1), ZRangeAllocator::NoRange) << "the buffer is full";
  ZPrimInstDrawEntryX86::ReleaseIndexed(&reservation);
  // A request for 15 units succeeds only if the freed units form a single run again.
  EXPECT_EQ(indices.Alloc(15), s) << "all 15 units came back in one piece";
}

TEST_F(ReservationTest, AFullIndexBufferLeavesNoRanges) {
  // Units 1 to 7 are free and the strips need 4 + 5 = 9. The first strip alone would fit, but the
  // reservation is all or nothing, as the final request for all 7 units shows.
  ZRangeAllocator indices(8);
  ZIndexReservation reservation;
  ZPrimInstDrawEntryX86::CreateIndexed(&reservation, StripList({4, 5}).data(), &indices);
  EXPECT_EQ(reservation.ranges, nullptr);
  EXPECT_TRUE(log.Contains("ZPrimInstDrawEntryX86::Create(): Index buffer too small!"));
  ZPrimInstDrawEntryX86::ReleaseIndexed(&reservation);  // nothing to give back
  EXPECT_EQ(indices.Alloc(7), 1u) << "nothing was taken";
}

TEST_F(ReservationTest, APrimitiveWithoutVerticesOrIndicesIsToldAsSuchNotAsAFullBuffer) {
  // One allocator serves both halves of the test. Its 15 units stay free throughout, so a message
  // about a full buffer would be wrong in either half.
  ZRangeAllocator buffer(16);
  ZVertexReservation vertices;
  // A start of 0 means that nothing is reserved, which is unambiguous because the allocator never
  // hands out offset 0.
  ZPrimInstDrawEntryX86::Create(&vertices, 0, &buffer);
  EXPECT_EQ(vertices.start, 0u);
  EXPECT_TRUE(
      log.Contains("ZPrimInstDrawEntryX86::Create(): The primitive has no vertices: it draws nothing"));
  ZIndexReservation indices;
  // The list is {1, 0}: there is a strip, but the total over the strips is 0.
  ZPrimInstDrawEntryX86::CreateIndexed(&indices, StripList({0}).data(), &buffer);
  EXPECT_EQ(indices.ranges, nullptr);
  EXPECT_TRUE(log.Contains("ZPrimInstDrawEntryX86::Create(): The primitive's strips have no indices"));
  EXPECT_FALSE(log.Contains("too small")) << log.text();
  ZPrimInstDrawEntryX86::Release(&vertices);
  EXPECT_EQ(buffer.Alloc(15), 1u) << "nothing was taken";
}

TEST_F(ReservationTest, AFullVertexBufferLogsOncePerReservationAndReleasesNothing) {
  // Units 1 to 10 are free, so the first reservation takes them all and the second finds none.
  ZRangeAllocator vertices(11);
  ZVertexReservation first, second;
  ZPrimInstDrawEntryX86::Create(&first, 10, &vertices);
  EXPECT_EQ(first.start, 1u);
  ZPrimInstDrawEntryX86::Create(&second, 10, &vertices);
  EXPECT_EQ(second.start, 0u);
  const std::string text = log.text();
  const std::string message = "ZPrimInstDrawEntryX86::Create(): Vertex buffer too small!";
  // Equal positions mean one message, or none at all; the check after it rules out none.
  EXPECT_EQ(text.find(message), text.rfind(message)) << "one message for the one failure";
  EXPECT_NE(text.find(message), std::string::npos);
  // The failed reservation is released first, while the other still holds its range. That must
  // leave the allocator alone, and the last request then gets all 10 units from offset 1.
  ZPrimInstDrawEntryX86::Release(&second);
  ZPrimInstDrawEntryX86::Release(&first);
  EXPECT_EQ(first.start, 0u);
  EXPECT_EQ(vertices.Alloc(10), 1u);
}

}  // namespace
