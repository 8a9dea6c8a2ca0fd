// Weather placed on the processor: the weather set made from the weather objects' record, the
// particles placed in boxes, masked and culled, the batches handed to DrawSnow, the flakes' corner
// offsets, the streaks' parallelograms, and the four-lane path writing what the plain one writes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/drawing/_wintel/zrenderwintel.h"
#include "engine/drawing/_wintel/zweatherset.h"
#include "tests/renderd3d/renderwindowtest.h"

namespace {

// A render window that keeps what DeformSnow hands to DrawSnow.
class SnowWindow : public TestWindow {
 public:
  struct Batch {
    std::vector<float> records;
    int count;
    bool corners;
    u32 colour;
  };
  void DrawSnow(const float* records, int count, const ZVec3* corners, u32 colour) override {
    const int stride = corners ? SnowRecordFloats : StreakRecordFloats;
    batches.push_back(
        {std::vector<float>(records, records + count * stride), count, corners != nullptr, colour});
  }
  void SetSse(bool on) { SetProcessorFeatures(false, on); }
  std::vector<int> Counts() const {
    std::vector<int> counts;
    for (const Batch& batch : batches) counts.push_back(batch.count);
    return counts;
  }
  std::vector<float> AllRecords() const {
    std::vector<float> all;
    for (const Batch& batch : batches) all.insert(all.end(), batch.records.begin(), batch.records.end());
    return all;
  }
  std::vector<Batch> batches;
};

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

// A box with its minimum corner at the origin and edges of the given lengths along x, y and z.
ZWeatherBox AxisBox(float x, float y, float z, u32 mask = ZWeatherSet::AllGroups) {
  const ZVec3 edges[3] = {{x, 0, 0}, {0, y, 0}, {0, 0, z}};
  return ZWeatherSet::BoxOf({0, 0, 0}, edges, mask);
}

class DeformSnowTest : public RenderWindowTest {
 protected:
  DeformSnowTest() {
    snow = std::make_unique<SnowWindow>();
    set.particles = particles.data();
  }
  // n flakes spread through the unit cube.
  void Flakes(int n, u32 mask = 0) {
    particles.assign(size_t(n), ZWeatherParticle{});
    for (int i = 0; i < n; ++i) {
      ZWeatherParticle& p = particles[size_t(i)];
      p.pos = {float(i % 17) / 17.0f, float(i % 13) / 13.0f, float(i % 7) / 7.0f};
      p.size = 1.0f + float(i);
      p.vStart = 0.25f;
      p.vEnd = 0.5f;
      p.pathMask = mask;
    }
    set.particles = particles.data();
    set.count = n;
  }
  void Deform() { snow->DeformSnow(Identity(), {0, 0, 0}, set); }

  std::unique_ptr<SnowWindow> snow;
  std::vector<ZWeatherParticle> particles;
  ZWeatherSet set;
};

TEST_F(DeformSnowTest, FiveThousandFlakesInOneBoxAreDrawnIn2048_2048And904) {
  Flakes(5000);
  set.boxCount = 1;
  set.boxes[0] = AxisBox(10, 10, 10);
  Deform();
  EXPECT_EQ(snow->Counts(), (std::vector<int>{2048, 2048, 904}));
  for (const SnowWindow::Batch& batch : snow->batches) EXPECT_TRUE(batch.corners) << "flakes get their quad";
}

struct FactorCase {
  float factor;
  int drawn;
};

class WeatherFactorTest : public DeformSnowTest, public testing::WithParamInterface<FactorCase> {};

// Above 1 the factor stays within the set rather than reading past it.
TEST_P(WeatherFactorTest, TheWeatherSettingScalesTheParticlesPlaced) {
  Flakes(1000);
  set.boxCount = 1;
  set.boxes[0] = AxisBox(1, 1, 1);
  snow->WeatherEffectsFactor() = GetParam().factor;
  Deform();
  int drawn = 0;
  for (int count : snow->Counts()) drawn += count;
  EXPECT_EQ(drawn, GetParam().drawn);
  EXPECT_EQ(snow->batches.empty(), GetParam().drawn == 0) << "nothing at all is drawn for nothing placed";
}

INSTANTIATE_TEST_SUITE_P(Factors, WeatherFactorTest,
                         testing::Values(FactorCase{0.0f, 0}, FactorCase{0.5f, 500}, FactorCase{0.9995f, 999},
                                         FactorCase{1.0f, 1000}, FactorCase{2.0f, 1000}, FactorCase{NAN, 0}));

TEST_F(DeformSnowTest, AParticleIsPlacedTrilinearlyInItsBox) {
  Flakes(1);
  particles[0].pos = {0.5f, 0.25f, 1.0f};
  set.boxCount = 1;
  ZWeatherBox& box = set.boxes[0];
  box.mask = ZWeatherSet::AllGroups;
  for (int k = 0; k < 4; ++k) {
    box.base[k] = {0.0f, float(k / 2) * 4.0f, float(k % 2) * 8.0f};
    box.edge[k] = {2.0f + float(k), 0.0f, 0.0f};
  }
  Deform();
  ASSERT_EQ(snow->Counts(), std::vector<int>{1});
  // a = 0.5 along the edges, c = 1 picks A1 and A3, b = 0.25 blends them.
  const std::vector<float>& r = snow->batches[0].records;
  EXPECT_FLOAT_EQ(r[0], 0.75f * 1.5f + 0.25f * 2.5f);
  EXPECT_FLOAT_EQ(r[1], 1.0f);
  EXPECT_FLOAT_EQ(r[2], 8.0f);
  EXPECT_EQ(r[3], 1.0f) << "size, u0 and u1 are copied";
  EXPECT_EQ(r[4], 0.25f);
  EXPECT_EQ(r[5], 0.5f);
}

TEST_F(DeformSnowTest, AParticleShowsOnlyInTheBoxesThatHaveAllItsGroups) {
  Flakes(2);
  particles[0].pathMask = 0x5;  // groups 0 and 2
  particles[1].pathMask = 0;    // no group: shown everywhere
  set.boxCount = 3;
  set.boxes[0] = AxisBox(1, 1, 1, 0x1);
  set.boxes[1] = AxisBox(1, 1, 1, 0x7);
  set.boxes[2] = AxisBox(1, 1, 1, 0x0);
  Deform();
  // The first box's records are drawn when it ends (the colour is new), the others at the end.
  EXPECT_EQ(snow->Counts(), (std::vector<int>{1, 3}));
}

// The weather objects' planes bound what is outside when n . q + w > 0; the set turns them around.
// Two planes cut the unit box at x = 0.5 (x above is outside) and y = 0.5 (y below is outside).
TEST_F(DeformSnowTest, FlakesOutsideTheCameraPlanesOrOnThemAreDropped) {
  ZParticleBoxRecord record;
  Flakes(5);
  const ZVec3 inside = {0.25f, 0.75f, 0.5f};
  particles[0].pos = inside;
  particles[1].pos = {0.75f, 0.75f, 0.5f};  // beyond x
  particles[2].pos = {0.25f, 0.25f, 0.5f};  // beyond y
  particles[3].pos = {0.5f, 0.75f, 0.5f};   // on the x plane
  particles[4].pos = {0.25f, 0.5f, 0.5f};   // on the y plane
  record.count = 5;
  record.particles = particles.data();
  record.boxEdges[0] = {1, 0, 0};
  record.boxEdges[1] = {0, 1, 0};
  record.boxEdges[2] = {0, 0, 1};
  record.planes[0] = {{1, 0, 0}, -0.5f};
  record.planes[1] = {{0, -1, 0}, 0.5f};
  record.planeCount = 2;
  ZWeatherSet::From(record, &set);
  Deform();
  ASSERT_EQ(snow->Counts(), std::vector<int>{1});
  EXPECT_EQ(snow->batches[0].records[0], inside.x);
  EXPECT_EQ(snow->batches[0].records[1], inside.y);
}

// The weather objects' cells are b0 + u b1 + v b2 + w b3 + uv b4 + uw b5 + vw b6 + uvw b7.
TEST(ZWeatherSetTest, ACellBasisBecomesABoxOfTheSameShape) {
  ZWeatherCellBasis cell;
  for (int i = 0; i < 8; ++i) cell.basis[i] = {float(i) + 1.0f, float(i * i) - 3.0f, 2.0f - float(i)};
  cell.neighbourMask = 0x1234;
  const ZWeatherBox box = ZWeatherSet::BoxOf(cell);
  EXPECT_EQ(box.mask, 0x1234u);
  for (float u : {0.0f, 0.3f, 1.0f})
    for (float v : {0.0f, 0.6f, 1.0f})
      for (float w : {0.0f, 0.9f, 1.0f}) {
        const ZVec3* b = cell.basis;
        const ZVec3 expected = b[0] + u * b[1] + v * b[2] + w * b[3] + u * v * b[4] + u * w * b[5] +
                               v * w * b[6] + u * v * w * b[7];
        const ZVec3 got = box.PointAt(u, v, w);
        EXPECT_NEAR(got.x, expected.x, 1e-4f);
        EXPECT_NEAR(got.y, expected.y, 1e-4f);
        EXPECT_NEAR(got.z, expected.z, 1e-4f);
      }
}

TEST(ZWeatherSetTest, ARecordWithoutCellsIsOneBoxShowingEveryParticle) {
  ZParticleBoxRecord record;
  record.boxMin = {-1, -2, -3};
  record.boxEdges[0] = {2, 0, 0};
  record.boxEdges[1] = {0, 4, 0};
  record.boxEdges[2] = {0, 0, 6};
  record.colour = 0x80FFFFFF;
  record.speedScale = 0.5f;
  ZWeatherSet set;
  ZWeatherSet::From(record, &set);
  ASSERT_EQ(set.boxCount, 1);
  EXPECT_TRUE(set.boxes[0].Shows(0xFFFFFFFFu));
  EXPECT_EQ(set.boxes[0].PointAt(1, 1, 1), (ZVec3{1, 2, 3}));
  EXPECT_TRUE(set.IsStreaks());
  EXPECT_EQ(set.colour, 0x80FFFFFFu);
  EXPECT_GT(set.cutoff, 1e30f) << "no far depth hides nothing";
}

// Corner c becomes (c . N2, c . N1, c . N0), the rows made unit length.
TEST(ZRenderWintelSnowTest, FlakeCornersFaceTheCameraAndAZeroRowStaysZero) {
  ZMat3 rotation;
  rotation.r[0] = {0, 0, 3};  // z axis, not unit length
  rotation.r[1] = {0, 0, 0};  // no y axis
  rotation.r[2] = {2, 0, 0};
  ZVec3 corners[4];
  ZRenderWintel::SnowCorners(rotation, corners);
  EXPECT_EQ(corners[0], (ZVec3{-0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(corners[2], (ZVec3{0.5f, 0.0f, 0.0f}));
  for (const ZVec3& corner : corners) EXPECT_EQ(corner.y, 0.0f);
}

// A streak from (0, 0, 10) along +y, width 2, camera at rest: the parallelogram spans x by the
// width and y by the streak.
TEST_F(DeformSnowTest, StreaksBecomeCameraSpaceParallelograms) {
  Flakes(1);
  particles[0].pos = {0, 0, 0};
  particles[0].size = 2.0f;
  particles[0].streak = {0, 0.5f, 0};
  set.streak = 1.0f;
  set.boxCount = 1;
  set.boxes[0] = AxisBox(4, 4, 4);
  snow->DeformSnow(Identity(), {0, 0, 10}, set);
  ASSERT_EQ(snow->Counts(), std::vector<int>{1});
  EXPECT_FALSE(snow->batches[0].corners);
  const std::vector<float>& r = snow->batches[0].records;
  // P' = (0, 0, 10), D' = (0, 2, 0), S = normalised P' x D' times 2 = (-2, 0, 0).
  const float expected[12] = {1, 1, 10, -1, 1, 10, -1, -1, 10, 1, -1, 10};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(r[size_t(i)], expected[i]) << i;
  EXPECT_EQ(r[12], 0.25f);
  EXPECT_EQ(r[13], 0.5f);
}

TEST_F(DeformSnowTest, TheFourLanePathWritesWhatThePlainPathWrites) {
  Flakes(1003);
  for (size_t i = 0; i < particles.size(); i += 5) particles[i].pathMask = 0x2;
  set.boxCount = 2;
  set.boxes[0] = AxisBox(3, 5, 7, 0x1);
  set.boxes[1] = ZWeatherSet::BoxOf(ZWeatherCellBasis{{{1, 2, 3},
                                                       {4, 0.5f, 0},
                                                       {0, 6, 1},
                                                       {0.5f, 0, 8},
                                                       {1, 1, 0},
                                                       {0, 1, 1},
                                                       {1, 0, 1},
                                                       {0.25f, 0.5f, 0.75f}},
                                                      0x3});
  set.planeCount = 2;
  set.planes[0] = {{1, 0.5f, 0}, -1.0f};
  set.planes[1] = {{0, -1, 0.25f}, 6.0f};
  snow->SetSse(false);
  Deform();
  const std::vector<float> plain = snow->AllRecords();
  snow->batches.clear();
  snow->SetSse(true);
  Deform();
  EXPECT_GT(plain.size(), 600u) << "the planes keep a good part";
  EXPECT_EQ(snow->AllRecords(), plain);
}

}  // namespace
