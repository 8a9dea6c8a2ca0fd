// Batch classification of node boxes against a frustum and portal volumes.
#include "engine/drawing/zfrustumclassify.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A box-shaped frustum around the camera: |x| <= 100, |y| <= 100, 1 <= z <= 1000, outward normals.
const ZPlane Frustum[6] = {
    {{1, 0, 0}, -100},  {{-1, 0, 0}, -100}, {{0, 1, 0}, -100},
    {{0, -1, 0}, -100}, {{0, 0, -1}, 1},    {{0, 0, 1}, -1000},
};

ZRoomInCamera Untransformed() {
  ZRoomInCamera room;
  room.mat.SetIdentity();
  room.pos = {};
  return room;
}

// A box of the half sizes at the centre, its axes the room's, its radius the half sizes' length.
ZRoomTableRecord Box(const ZVec3& centre, const ZVec3& halfSize, float radius = -1.0f) {
  ZRoomTableRecord record;
  record.centre = centre;
  record.halfSize = halfSize;
  record.radius = radius >= 0.0f ? radius : halfSize.Length();
  record.axes.SetIdentity();
  return record;
}

// A portal volume of the pyramid from the camera through the rectangle |x| <= w, |y| <= h at depth 1,
// shifted sideways by cx.
ZPortalVolume Portal(float cx, float w, float h) {
  ZPortalVolume portal = {};
  auto normal = [](const ZVec3& a, const ZVec3& b) {
    ZVec3 n = Vec3Cross(a, b);
    return n.Scale(1.0f / n.Length());
  };
  // Corners in this order give outward normals.
  ZVec3 corners[4] = {{cx - w, -h, 1}, {cx - w, h, 1}, {cx + w, h, 1}, {cx + w, -h, 1}};
  for (int i = 0; i < 4; ++i) portal.normals[i] = normal(corners[i], corners[(i + 1) % 4]);
  return portal;
}

std::vector<u32> Classify(const std::vector<ZRoomTableRecord>& records,
                          const ZPortalVolume* portals = nullptr, u32 portalCount = 0,
                          const ZRoomInCamera& room = Untransformed()) {
  std::vector<u64> words((records.size() + 31) / 32 + 1, ~u64(0));
  ClassifyRecords(records.data(), u32(records.size()), Frustum, portals, portalCount, words.data(), room);
  std::vector<u32> codes;
  for (u32 k = 0; k < records.size(); ++k) codes.push_back(ClassifiedCode(words.data(), k));
  return codes;
}

struct FrustumCase {
  const char* what;
  ZRoomTableRecord record;
  u32 code;
};

class FrustumCaseTest : public ::testing::TestWithParam<FrustumCase> {};

TEST_P(FrustumCaseTest, GivesTheCode) {
  EXPECT_EQ(Classify({GetParam().record}), std::vector<u32>{GetParam().code}) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Frustum, FrustumCaseTest,
    ::testing::Values(FrustumCase{"inside", Box({0, 0, 500}, {10, 10, 10}), CLASSIFY_VISIBLE},
                      FrustumCase{"sphere beyond the far plane", Box({0, 0, 1200}, {10, 10, 10}),
                                  CLASSIFY_OUTSIDE_SPHERE},
                      FrustumCase{"sphere and box touching a plane from outside",
                                  Box({110, 0, 500}, {10, 1, 1}, 10.0f), CLASSIFY_VISIBLE},
                      FrustumCase{"sphere just beyond a plane", Box({110.5f, 0, 500}, {10, 1, 1}, 10.0f),
                                  CLASSIFY_OUTSIDE_SPHERE},
                      FrustumCase{"sphere reaching in, box not", Box({108, 0, 500}, {1, 1, 1}, 10.0f),
                                  CLASSIFY_OUTSIDE_BOX},
                      FrustumCase{"a long box reaching in along its x axis", Box({150, 0, 500}, {60, 1, 1}),
                                  CLASSIFY_VISIBLE},
                      FrustumCase{"behind the camera", Box({0, 0, -50}, {5, 5, 5}), CLASSIFY_OUTSIDE_SPHERE}),
    [](const ::testing::TestParamInfo<FrustumCase>& info) { return "Case" + std::to_string(info.index); });

TEST(FrustumClassify, The33rdRecordLandsInBitZeroOfTheSecondWord) {
  std::vector<ZRoomTableRecord> records(33, Box({0, 0, 500}, {1, 1, 1}));
  records[32] = Box({0, 0, 5000}, {1, 1, 1});
  std::vector<u64> words(2, ~u64(0));
  ClassifyRecords(records.data(), 33, Frustum, nullptr, 0, words.data(), Untransformed());
  EXPECT_EQ(words[0], 0u) << "thirty-two visible records";
  EXPECT_EQ(words[1], u64(CLASSIFY_OUTSIDE_SPHERE));
}

TEST(FrustumClassify, TheRoomsFrameCarriesThePlanesIntoTheRoom) {
  // The room is turned a quarter about y and lies 500 ahead: its x axis is the camera's -z axis.
  ZRoomInCamera room;
  Mat3FromAxisAngle(room.mat, {0, 1, 0}, 1.5707964f);
  if (room.mat.LocalToParent({1, 0, 0}).z > 0.0f) Mat3FromAxisAngle(room.mat, {0, 1, 0}, -1.5707964f);
  room.pos = {0, 0, 500};
  ASSERT_LT(Vec3Distance(room.mat.LocalToParent({1, 0, 0}), {0, 0, -1}), 1e-5f);
  ASSERT_LT(Vec3Distance(room.mat.LocalToParent({0, 0, 1}), {1, 0, 0}), 1e-5f);
  // 600 along the room's x is 100 behind the camera; a box long along the room's z reaches sideways.
  EXPECT_EQ(Classify({Box({600, 0, 0}, {5, 5, 5})}, nullptr, 0, room),
            std::vector<u32>{CLASSIFY_OUTSIDE_SPHERE});
  EXPECT_EQ(Classify({Box({0, 0, 0}, {5, 5, 5})}, nullptr, 0, room), std::vector<u32>{CLASSIFY_VISIBLE});
  ZRoomTableRecord sideways = Box({0, 0, 150}, {1, 1, 60}, 61.0f);
  EXPECT_EQ(Classify({sideways}, nullptr, 0, room), std::vector<u32>{CLASSIFY_VISIBLE});
  sideways.halfSize = {60, 1, 1};
  EXPECT_EQ(Classify({sideways}, nullptr, 0, room), std::vector<u32>{CLASSIFY_OUTSIDE_BOX})
      << "the same box turned the other way misses";
}

TEST(FrustumClassify, WithPortalsARecordMustLieInsideOneOfThem) {
  ZPortalVolume portals[3] = {Portal(-0.15f, 0.03f, 0.03f), Portal(0.0f, 0.02f, 0.02f),
                              Portal(0.15f, 0.03f, 0.03f)};
  portals[0].next = &portals[1];
  portals[1].next = &portals[2];
  // At depth 500 the portals cover x in [-90, -60], [-10, 10] and [60, 90].
  std::vector<ZRoomTableRecord> records = {
      Box({75, 0, 500}, {5, 5, 5}),         // inside only the last portal
      Box({15, 0, 500}, {1, 1, 1}, 10.0f),  // its sphere reaches into the middle portal, its box does not
      Box({40, 0, 500}, {5, 5, 5}),         // between the portals
      Box({0, 0, 500}, {1, 1, 1}),          // inside the middle portal
  };
  EXPECT_EQ(Classify(records, portals, 3), (std::vector<u32>{CLASSIFY_VISIBLE, CLASSIFY_OUTSIDE_BOX,
                                                             CLASSIFY_OUTSIDE_SPHERE, CLASSIFY_VISIBLE}));
  EXPECT_EQ(Classify(records, portals, 2), (std::vector<u32>{CLASSIFY_OUTSIDE_SPHERE, CLASSIFY_OUTSIDE_BOX,
                                                             CLASSIFY_OUTSIDE_SPHERE, CLASSIFY_VISIBLE}))
      << "only the first two portals of the list count";
}

TEST(FrustumClassify, ARecordOutsideTheFrustumByItsBoxStaysSoWhereAPortalHoldsItsSphere) {
  ZPortalVolume wide = Portal(0.0f, 0.5f, 0.5f);
  ZPortalVolume narrow = Portal(0.0f, 0.01f, 0.01f);
  ZRoomTableRecord edge = Box({108, 0, 500}, {1, 1, 1}, 10.0f);
  EXPECT_EQ(Classify({edge}, &wide, 1), std::vector<u32>{CLASSIFY_OUTSIDE_BOX});
  EXPECT_EQ(Classify({edge}, &narrow, 1), std::vector<u32>{CLASSIFY_OUTSIDE_SPHERE});
}

}  // namespace
