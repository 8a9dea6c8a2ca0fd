// Processor vertex lighting: light records in the item's frame, the lighting model through the three
// kernels, their agreement, and the lit entry points of the strip drawers.
#include "engine/drawing/_wintel/zvertexlight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/drawing/zprimrecord.h"

namespace {

// The tests run the same vertices and lights through the float, fixed-point and vector lighting
// kernels and compare the colours. Light() is the common path: PrepareBatch sets the material and
// clears the sums in the kernel's shared batch, Run calls the kernel, and Result converts one
// vertex's sum back to floats. Because the batches outlive a call, each run must be prepared first
// and read before the next run of that kernel. The last test uses a recording drawer to check
// which steps the lit entry points choose.
struct TestVertex {
  ZVec3 position;
  ZVec3 normal;
  u8 rest[12];
};
// Run passes the vertices as raw bytes, so a different size would make the kernels step to the
// wrong place from the second vertex on.
static_assert(sizeof(TestVertex) == ZPrimRecord::VertexBytes);

enum class Kernel { Float, Fixed, Vector };

const char* Name(Kernel kernel) {
  return kernel == Kernel::Float ? "Float" : kernel == Kernel::Fixed ? "Fixed" : "Vector";
}

// Material of every vertex, accumulators cleared.
void PrepareBatch(Kernel kernel, int count, const ZVec3& material) {
  for (int i = 0; i < count; ++i) {
    switch (kernel) {
      case Kernel::Float:
        LightBatchFloat().material[i][0] = material.x;
        LightBatchFloat().material[i][1] = material.y;
        LightBatchFloat().material[i][2] = material.z;
        // The kernels add to these sums, so values left from an earlier run would show up in the
        // next result.
        memset(LightBatchFloat().light[i], 0, sizeof LightBatchFloat().light[i]);
        break;
      case Kernel::Fixed: {
        s16* m = LightBatchFixed().material[i];
        // The fixed batch holds its components in reverse, z first and x third, with 4096 standing
        // for 1.0. Result has to undo the same order.
        m[0] = VertexLightFixed(material.z), m[1] = VertexLightFixed(material.y);
        m[2] = VertexLightFixed(material.x), m[3] = 4096;
        memset(LightBatchFixed().light[i], 0, sizeof LightBatchFixed().light[i]);
        break;
      }
      case Kernel::Vector:
        // The vector batch is laid out by component first and vertex second, the other way round
        // from the other two, with the three material rows following one another from MR.
        for (int c = 0; c < 3; ++c) {
          LightBatchVector().input[ZLightBatchVector::MR + c][i] = material[c];
          LightBatchVector().light[c][i] = 0.0f;
        }
        break;
    }
  }
}

void Run(Kernel kernel, const std::vector<TestVertex>& vertices, const ZVertexLight* lights, int lightCount,
         u32 flags) {
  const u8* data = reinterpret_cast<const u8*>(vertices.data());
  const int count = int(vertices.size());
  if (kernel == Kernel::Float) LightVerticesFloat(data, count, lights, lightCount, flags);
  if (kernel == Kernel::Fixed) LightVerticesFixed(data, count, lights, lightCount, flags);
  if (kernel == Kernel::Vector) LightVerticesVector(data, count, lights, lightCount, flags);
}

// Brings the three layouts to one x, y, z form so that tests can compare kernels directly. A fixed
// sum of 2048 comes back as 0.5.
ZVec3 Result(Kernel kernel, int i) {
  switch (kernel) {
    case Kernel::Float:
      return {LightBatchFloat().light[i][0], LightBatchFloat().light[i][1], LightBatchFloat().light[i][2]};
    case Kernel::Fixed: {
      const s16* l = LightBatchFixed().light[i];
      return {l[2] / 4096.0f, l[1] / 4096.0f, l[0] / 4096.0f};
    }
    default:
      return {LightBatchVector().light[0][i], LightBatchVector().light[1][i], LightBatchVector().light[2][i]};
  }
}

// Lights everything in every kernel and answers the results.
std::vector<ZVec3> Light(Kernel kernel, const std::vector<TestVertex>& vertices, const ZVertexLight* lights,
                         int lightCount, u32 flags = 0, ZVec3 material = {1, 1, 1}) {
  // The batch is indexed by vertex without a check here, so callers must pass no more than
  // VERTEXLIGHT_BATCH vertices.
  PrepareBatch(kernel, int(vertices.size()), material);
  Run(kernel, vertices, lights, lightCount, flags);
  std::vector<ZVec3> out;
  for (int i = 0; i < int(vertices.size()); ++i) out.push_back(Result(kernel, i));
  return out;
}

ZMatPos Place(const ZVec3& position) {
  ZMatPos m;
  m.mat.SetIdentity();
  m.pos = position;
  return m;
}

// White at full strength, so with a white material the result is the light's distance and angle
// factor itself.
ZLightRecord PointLight(float nearRange, float farRange) {
  ZLightRecord data;
  data.kind = LIGHTKIND_POINT;
  data.colour = 0x00FFFFFF;
  data.multiplier = 1.0f;
  data.nearRange = nearRange;
  data.farRange = farRange;
  return data;
}

// The angles are measured from the axis to the cone's side, not across it. The outer one must be
// larger than the inner, as equal angles would divide by zero in coneInverse. For 40 and 20
// degrees the cosines are 0.766 and 0.940, which gives about 5.76.
ZLightRecord SpotLight(float outerDegrees, float innerDegrees, u8 kind = LIGHTKIND_SPOT) {
  ZLightRecord data = PointLight(50, 500);
  data.kind = kind;
  data.fallOff = outerDegrees * 3.14159265f / 180.0f;
  data.hotSpot = innerDegrees * 3.14159265f / 180.0f;
  data.cosFallOff = std::cos(data.fallOff);
  data.cosHotSpot = std::cos(data.hotSpot);
  data.coneInverse = 1.0f / (data.cosHotSpot - data.cosFallOff);
  data.aspect = 1.5f;
  return data;
}

// By default the item sits unrotated at the origin, so item space equals world space, and the
// light carries flag 1, which VERTEXLIGHT_ONLY_FLAGGED lets through.
ZVertexLight Collect(const ZLightRecord& data, const ZMatPos& light, const ZMatPos& item = Place({}),
                     u32 flags = 1) {
  ZVertexLight record;
  record.Fill(data, flags, light, item);
  return record;
}

// A vertex at the point whose normal faces the origin.
TestVertex Facing(const ZVec3& position) {
  TestVertex v = {};
  v.position = position;
  // Scales the reversed position to unit length, so (0, 0, 6) gets the normal (0, 0, -1). A
  // position at the origin has no direction and would divide by zero.
  v.normal = position * (-1.0f / std::sqrt(Vec3Dot(position, position)));
  return v;
}

// Limits for the difference from the exact value. One fixed-point step is 1/4096, about 0.00024,
// so 0.03 allows for some 120 steps of accumulated rounding.
float Tolerance(Kernel kernel) {
  return kernel == Kernel::Fixed ? 0.03f : kernel == Kernel::Vector ? 0.01f : 1e-5f;
}

class KernelTest : public ::testing::TestWithParam<Kernel> {};

TEST_P(KernelTest, APointLightFadesFromItsNearToItsFarDistance) {
  // The fade is linear over the 8 units between 2 and 10: at 6 the factor is (10 - 6) / 8 = 0.5.
  // Nearer than 2 it stays at 1, and beyond 10 it must not go negative.
  const ZVertexLight light = Collect(PointLight(2, 10), Place({}));
  const struct {
    float distance;
    float expected;
  } cases[] = {{1, 1.0f}, {6, 0.5f}, {10, 0.0f}, {11, 0.0f}};
  std::vector<TestVertex> vertices;
  for (const auto& c : cases) vertices.push_back(Facing({0, 0, c.distance}));
  const std::vector<ZVec3> lit = Light(GetParam(), vertices, &light, 1);
  for (size_t i = 0; i < vertices.size(); ++i)
    EXPECT_NEAR(lit[i].x, cases[i].expected, Tolerance(GetParam())) << "at " << cases[i].distance;
}

TEST_P(KernelTest, AVertexFacingAwayGetsNothingFromDirectLights) {
  const ZVertexLight lights[] = {Collect(PointLight(2, 100), Place({})),
                                 Collect(SpotLight(60, 30), Place({})),
                                 Collect(SpotLight(60, 30, LIGHTKIND_SPOTEX), Place({}))};
  // The point is on the spots' axis and within range of every light, so only the turned normal can
  // bring the result to zero. The comparison is exact because the angle factor has to be clamped,
  // not merely small.
  TestVertex away = Facing({0, 0, 20});
  away.normal = -away.normal;
  for (const ZVertexLight& light : lights) EXPECT_EQ(Light(GetParam(), {away}, &light, 1)[0].x, 0.0f);
}

TEST_P(KernelTest, AnAmbientLightWithEqualColoursIgnoresTheNormal) {
  ZLightRecord data;
  data.kind = LIGHTKIND_CONSTANT;
  data.colour = 0x00336699;
  data.constantWord = 0x00336699;
  data.multiplier = 1.0f;
  const ZVertexLight light = Collect(data, Place({}));
  std::vector<TestVertex> vertices = {Facing({0, 0, 1}), Facing({0, 0, -1}), Facing({1, 2, 3})};
  // Opposite and slanted normals must give the same colour. Red is 0x33 / 255 = 0.2, halved by the
  // material to 0.1; blue is 0x99 / 255 = 0.6.
  for (const ZVec3& c : Light(GetParam(), vertices, &light, 1, 0, {0.5f, 1, 1})) {
    EXPECT_NEAR(c.x, 0.5f * 0x33 / 255.0f, Tolerance(GetParam()));
    EXPECT_NEAR(c.z, 0x99 / 255.0f, Tolerance(GetParam()));
  }
}

TEST_P(KernelTest, OnlyFlaggedLightsLightUnderTheFlaggedMode) {
  const ZVertexLight lights[] = {Collect(PointLight(100, 200), Place({}), Place({}), 0),
                                 Collect(PointLight(100, 200), Place({}), Place({}), 1)};
  const std::vector<TestVertex> vertices = {Facing({0, 0, 5})};
  // Both lights reach the vertex at full strength, and the sum is not cut off at 1. The tolerance
  // doubles because each light adds its own rounding.
  EXPECT_NEAR(Light(GetParam(), vertices, lights, 2)[0].x, 2.0f, 2 * Tolerance(GetParam()));
  EXPECT_NEAR(Light(GetParam(), vertices, lights, 2, VERTEXLIGHT_ONLY_FLAGGED)[0].x, 1.0f,
              Tolerance(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest, ::testing::Values(Kernel::Float, Kernel::Fixed, Kernel::Vector),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST(VertexLightTest, ASpotContributesNothingAtItsOuterConeAndAllWithinItsInner) {
  // The spot looks along its z axis from the origin: a vertex at angle a off the axis.
  const ZVertexLight light = Collect(SpotLight(40, 20), Place({}));
  auto at = [&](float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    // Inside the near distance: the full factor.
    return Light(Kernel::Float, {Facing({40 * std::sin(a), 0, 40 * std::cos(a)})}, &light, 1)[0].x;
  };
  // At the edge itself rounding of the cosines may leave a trace of light, hence the tolerance;
  // one degree further out the result must be exactly zero.
  EXPECT_NEAR(at(40.0f), 0.0f, 1e-4f);
  EXPECT_EQ(at(41.0f), 0.0f);
  EXPECT_FLOAT_EQ(at(20.0f), 1.0f);
  EXPECT_FLOAT_EQ(at(10.0f), 1.0f);
  // Halfway between the cones only a partial value is asked for, which leaves the shape of the
  // curve open.
  EXPECT_GT(at(30.0f), 0.1f);
  EXPECT_LT(at(30.0f), 0.9f);
}

TEST(VertexLightTest, RecordsAreInTheItemsFrame) {
  // The item sits at (100, 0, 0) turned a quarter about y: its x axis is the world's -z.
  ZMatPos item = Place({100, 0, 0});
  item.mat.XAxis() = {0, 0, -1};
  item.mat.ZAxis() = {1, 0, 0};
  const ZVertexLight light = Collect(PointLight(2, 10), Place({100, 0, 5}), item);
  // The light is (0, 0, 5) from the item in world axes. Its product with the item's x axis (0, 0,
  // -1) is -5, and with the z axis (1, 0, 0) it is 0.
  EXPECT_NEAR(light.position.x, -5.0f, 1e-6f);
  EXPECT_NEAR(light.position.z, 0.0f, 1e-6f);
  // The last of the four lanes is read, to show that the value was spread across the whole vector.
  EXPECT_FLOAT_EQ(light.splat[ZVertexLight::SPLAT_POS_X][3], light.position.x);
  EXPECT_FLOAT_EQ(light.falloff, 1.0f / 8.0f);
  EXPECT_EQ(light.fixedColour[3], 4096);
}

TEST(VertexLightTest, TheThreeKernelsAgree) {
  // Every kind of light over 32 vertices scattered around them.
  ZMatPos turned = Place({-20, 10, -30});
  // The two axes are unit length and at right angles (0.48 - 0.48 = 0), so the frame stays a pure
  // rotation.
  turned.mat.ZAxis() = {0.6f, 0, 0.8f};
  turned.mat.XAxis() = {0.8f, 0, -0.6f};
  ZLightRecord ambient;
  ambient.kind = LIGHTKIND_CONSTANT;
  ambient.colour = 0x00204060;
  ambient.constantWord = 0x00102030;
  ambient.multiplier = 1.0f;
  ZMatPos item = Place({5, -5, 5});
  alignas(16) ZVertexLight lights[] = {
      Collect(PointLight(20, 90), Place({10, 20, 30}), item), Collect(SpotLight(50, 25), turned, item),
      Collect(SpotLight(45, 30, LIGHTKIND_SPOTEX), Place({0, 0, -60}), item), Collect(ambient, turned, item)};
  std::vector<TestVertex> vertices;
  // A fixed seed gives the same scene on every run, so a failing vertex number can be looked up
  // again.
  u32 seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Takes 15 bits of the state and maps 0 to -1 and 32767 to 1.
    return float((seed >> 16) & 0x7FFF) / 32767.0f * 2.0f - 1.0f;
  };
  for (int i = 0; i < VERTEXLIGHT_BATCH; ++i) {
    TestVertex v = {};
    // Braces evaluate their elements from left to right, so the random values always land in the
    // same components.
    v.position = {next() * 80, next() * 80, next() * 80};
    v.normal = {next(), next(), next()};
    v.normal *= 1.0f / std::sqrt(Vec3Dot(v.normal, v.normal));
    vertices.push_back(v);
  }
  // Three different values, so a kernel that swaps components cannot agree by chance.
  const ZVec3 material = {0.9f, 0.6f, 0.3f};
  const std::vector<ZVec3> reference = Light(Kernel::Float, vertices, lights, 4, 0, material);
  float lit = 0;
  for (const ZVec3& c : reference) lit += c.x + c.y + c.z;
  // Without this, three kernels that all return black would count as agreeing.
  ASSERT_GT(lit, 1.0f) << "the scene lights something";
  for (Kernel kernel : {Kernel::Fixed, Kernel::Vector}) {
    const std::vector<ZVec3> other = Light(kernel, vertices, lights, 4, 0, material);
    for (size_t i = 0; i < vertices.size(); ++i)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(other[i][c], reference[i][c], Tolerance(kernel)) << Name(kernel) << " vertex " << i;
  }
}

// A drawer that records which of its steps ran.
struct RecordingDrawer : ZLitStripDrawer {
  void DrawUnlitNoResult(void*, const u8*, int) override { steps += "unlit-"; }
  // Each step that answers a value has its own number, so the result shows which step's answer the
  // entry point passed on. The comma appends the name first and then returns the number.
  u32 DrawUnlit(void*, const u8*, int) override { return steps += "unlit+", 1; }
  void PrepareFloat(const u8*, int, u32) override { steps += "prepF "; }
  void PrepareFixed(const u8*, int, u32) override { steps += "prepX "; }
  void PrepareVector(const u8*, int, u32) override { steps += "prepV "; }
  void FinishFloatNoResult(void*, const u8*, int) override { steps += "finF-"; }
  u32 FinishFloat(void*, const u8*, int) override { return steps += "finF", 2; }
  u32 FinishFixed(void*, const u8*, int) override { return steps += "finX", 3; }
  u32 FinishVector(void*, const u8*, int) override { return steps += "finV", 4; }
  std::string steps;
};

TEST(VertexLightTest, EntryPointsLightOnlyLitPrimitives) {
  const ZVertexLight light = Collect(PointLight(2, 10), Place({}));
  const std::vector<TestVertex> vertices = {Facing({0, 0, 1})};
  const u8* data = reinterpret_cast<const u8*>(vertices.data());
  struct Case {
    u32 (*entry)(ZLitStripDrawer*, void*, const u8*, int, const ZVertexLight*, int, u32);
    u32 flags;
    const char* steps;
    u32 result;
  } cases[] = {{DrawLitFloat, 0, "unlit+", 1},
               {DrawLitFloat, VERTEXLIGHT_LIT, "prepF finF", 2},
               {DrawLitFixed, VERTEXLIGHT_LIT, "prepX finX", 3},
               {DrawLitVector, VERTEXLIGHT_LIT, "prepV finV", 4},
               {DrawLitVector, 0, "unlit+", 1}};
  for (const Case& c : cases) {
    // A new drawer for each case keeps the steps of earlier cases out of the string.
    RecordingDrawer drawer;
    EXPECT_EQ(c.entry(&drawer, nullptr, data, 1, &light, 1, c.flags), c.result);
    EXPECT_EQ(drawer.steps, c.steps);
  }
  // One drawer takes both calls, so its string holds the unlit path followed by the lit one. With
  // flags 0 the light is passed but no prepare step runs.
  RecordingDrawer drawer;
  DrawLitFloatNoResult(&drawer, nullptr, data, 1, &light, 1, 0);
  DrawLitFloatNoResult(&drawer, nullptr, data, 1, &light, 1, VERTEXLIGHT_LIT);
  EXPECT_EQ(drawer.steps, "unlit-prepF finF-");
}

}  // namespace
