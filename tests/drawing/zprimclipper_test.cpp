// Cutting primitive triangles to a convex volume: the stored volume, strips wholly inside, triangles
// cut by one plane or more, cuts too flat to place, and the chains of static, skinned and line
// records placed in the caller's space.
#include "engine/drawing/_wintel/zprimclipper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "tests/drawing/trianglerecorder.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

using R = ZPrimRecord;
using Xs = std::vector<std::vector<float>>;

// The square 0 <= x <= 10, 0 <= y <= 10 as given planes (inside where a x + b y + c z + d >= 0).
const ZClipPlane Square[] = {{1, 0, 0, 0}, {-1, 0, 0, 10}, {0, 1, 0, 0}, {0, -1, 0, 10}};

float Area(const TriangleRecorder::Triangle& t) {
  return 0.5f * Vec3Cross(t.v[1] - t.v[0], t.v[2] - t.v[0]).Length();
}

class ClipperTest : public EngineTest {
 protected:
  ClipperTest() {
    renderer.SetPrimControl(new ZPrimControlWintel());
    system->InstallRenderer(&renderer);
    planes = clipper.CreateClipVolume(1, 4, Square, 0)->planes;
    identity.SetIdentity();
  }
  ~ClipperTest() override { system->InstallRenderer(nullptr); }

  void Gather(u32 chain, const ZVec3& position = {0, 0, 0}, const ZSkinMatrix* skin = nullptr,
              u32 bones = 0) {
    clipper.GatherPrimTriangles(&sink, u32(planes.size()), planes.data(), chain, identity, position, skin,
                                bones);
  }

  ZRenderD3DDll renderer;
  ZPrimClipper clipper;
  std::vector<ZClipPlane> planes;
  ZMat3 identity;
  TriangleRecorder sink;
  PrimBufferWriter scene;
};

TEST_F(ClipperTest, TheVolumeKeepsThePlanesNegatedAndReplacesTheLastOne) {
  ZClipVolume* volume = clipper.CreateClipVolume(7, 2, Square, 99);
  ASSERT_EQ(clipper.GetClipVolume(), volume);
  EXPECT_EQ(volume->kind, 7u);
  EXPECT_EQ(volume->userValue, 99u);
  ASSERT_EQ(volume->planes.size(), 2u);
  EXPECT_EQ(volume->planes[1].a, 1.0f);
  EXPECT_EQ(volume->planes[1].d, -10.0f);
  clipper.FreeClipVolume();
  EXPECT_EQ(clipper.GetClipVolume(), nullptr);
}

TEST_F(ClipperTest, AStripWhollyInsidePassesOneTrianglePerVertexAfterTheSecond) {
  ZVec3 strip[] = {{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {2, 2, 0}, {3, 1, 0}};
  clipper.ClipStrip(&sink, planes.data(), 4, strip, 5, false);
  ASSERT_EQ(sink.triangles.size(), 3u);
  for (const auto& t : sink.triangles) EXPECT_EQ(t.kind, TRIKIND_STRIP);
  EXPECT_EQ(sink.Xs(), (Xs{{1, 1, 2}, {1, 2, 2}, {2, 2, 3}}));
}

TEST_F(ClipperTest, AWholeRunStartsOnAnEvenVertex) {
  // Vertex 0 lies outside: triangle 0 is cut, triangle 1 lies inside but would start a run on an
  // odd vertex, so it is passed as a clipped triangle in the strip's winding; triangle 2 starts the run.
  ZVec3 strip[] = {{-1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {2, 2, 0}, {3, 1, 0}};
  clipper.ClipStrip(&sink, planes.data(), 4, strip, 5, false);
  ASSERT_EQ(sink.triangles.size(), 4u);
  EXPECT_EQ(sink.triangles[0].kind, TRIKIND_CLIPPED);
  EXPECT_EQ(sink.triangles[1].kind, TRIKIND_CLIPPED);
  EXPECT_EQ(sink.triangles[2].kind, TRIKIND_CLIPPED);
  EXPECT_EQ(sink.Xs()[2], (std::vector<float>{1, 2, 2}));
  EXPECT_EQ(sink.triangles[3].kind, TRIKIND_STRIP);
  EXPECT_EQ(sink.Xs()[3], (std::vector<float>{2, 2, 3}));
}

TEST_F(ClipperTest, ATriangleOutsideOnePlaneGivesNothing) {
  ZVec3 triangle[] = {{-1, 1, 0}, {-2, 5, 0}, {-3, 1, 0}};
  clipper.ClipTriangle(&sink, planes.data(), 4, triangle, triangle, true);
  ZVec3 strip[] = {{-1, 1, 0}, {-2, 5, 0}, {-3, 1, 0}, {-4, 5, 0}};
  clipper.ClipStrip(&sink, planes.data(), 4, strip, 4, true);
  EXPECT_TRUE(sink.triangles.empty());
}

TEST_F(ClipperTest, OneVertexOutsideGivesTwoPiecesMarkedWhereTheyLeaveTheSource) {
  ZVec3 triangle[] = {{-2, 1, 0}, {4, 1, 0}, {4, 5, 0}};
  clipper.ClipTriangle(&sink, planes.data(), 4, triangle, triangle, true);
  ASSERT_EQ(sink.triangles.size(), 2u);
  float area = 0;
  for (const auto& t : sink.triangles) {
    EXPECT_EQ(t.kind & 0xFFFF, TRIKIND_CLIPPED);
    EXPECT_NE(t.kind & (TRIKIND_CUT_EDGE01 | TRIKIND_CUT_EDGE12 | TRIKIND_CUT_EDGE20), 0u);
    for (const ZVec3& v : t.v) EXPECT_GE(v.x, -1e-5f);
    area += Area(t);
  }
  // The part of the triangle right of x = 0: the whole (12) less the cut-off corner (2 x 4/3 / 2).
  EXPECT_NEAR(area, 12.0f - 4.0f / 3.0f, 1e-4);
  // The first piece (P, B, C) keeps edges on A-B and B-C: only its closing edge C-P is new.
  EXPECT_EQ(sink.triangles[0].kind, TRIKIND_CLIPPED | TRIKIND_CUT_EDGE20);
  // The second (P, C, Q): P-C and the cut Q-P are new, C-Q lies on C-A.
  EXPECT_EQ(sink.triangles[1].kind, TRIKIND_CLIPPED | TRIKIND_CUT_EDGE01 | TRIKIND_CUT_EDGE20);

  sink.triangles.clear();
  clipper.ClipTriangle(&sink, planes.data(), 4, triangle, triangle, false);
  for (const auto& t : sink.triangles) EXPECT_EQ(t.kind, TRIKIND_CLIPPED) << "no marks unless asked";
}

TEST_F(ClipperTest, TwoVerticesOutsideLeaveTheCornerInside) {
  ZVec3 triangle[] = {{5, 5, 0}, {15, 4, 0}, {15, 6, 0}};
  clipper.ClipTriangle(&sink, planes.data(), 4, triangle, triangle, false);
  ASSERT_EQ(sink.triangles.size(), 1u);
  EXPECT_EQ(sink.triangles[0].v[0], (ZVec3{5, 5, 0}));
  EXPECT_EQ(sink.triangles[0].v[1], (ZVec3{10, 4.5f, 0}));
  EXPECT_EQ(sink.triangles[0].v[2], (ZVec3{10, 5.5f, 0}));

  // Each of two planes cuts one corner off: the pieces cover the rest.
  sink.triangles.clear();
  ZVec3 large[] = {{2, 2, 0}, {14, 2, 0}, {2, 14, 0}};
  clipper.ClipTriangle(&sink, planes.data(), 4, large, large, false);
  float area = 0;
  for (const auto& t : sink.triangles) {
    area += Area(t);
    for (const ZVec3& v : t.v) EXPECT_TRUE(v.x <= 10.0001f && v.y <= 10.0001f);
  }
  EXPECT_NEAR(area, 72.0f - 8.0f - 8.0f, 1e-3);
}

TEST_F(ClipperTest, ACutTooFlatToPlaceDropsTheTriangle) {
  ZVec3 triangle[] = {{-0.00001f, 1, 0}, {0.00001f, 5, 0}, {5, 1, 0}};
  clipper.ClipTriangle(&sink, planes.data(), 4, triangle, triangle, false);
  EXPECT_TRUE(sink.triangles.empty());
}

// Primitive chains ----------------------------------------------------------------------------------

TEST_F(ClipperTest, AStaticStripSplitsAtARepeatedIndexAndIsPlaced) {
  u32 mesh = scene.Mesh({{0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {1, 2, 0}, {2, 1, 0}}, {{0, 1, 2, 2, 3, 4}});
  u32 light = scene.Light(LIGHTKIND_POINT, {});
  scene.Chain({mesh, light});
  scene.Install(&renderer, scene.Size() + 64);
  Gather(mesh, {3, 0, 0});
  EXPECT_EQ(sink.Xs(), (Xs{{3, 3, 4}, {4, 4, 5}}));
  for (const auto& t : sink.triangles) EXPECT_EQ(t.kind, TRIKIND_STRIP);
}

TEST_F(ClipperTest, VerticesArePlacedWithTheRotationsRowsInStorageOrder) {
  // A vertex (x, y, z) goes to x r2 + y r1 + z r0 + position: here (y, x, z) + (1, 1, 0).
  ZMat3 rotation = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
  u32 mesh = scene.Mesh({{1, 2, 0}, {1, 3, 0}, {2, 2, 0}}, {{0, 1, 2}});
  scene.Install(&renderer, scene.Size() + 64);
  clipper.GatherPrimTriangles(&sink, u32(planes.size()), planes.data(), mesh, rotation, {1, 1, 0});
  ASSERT_EQ(sink.triangles.size(), 1u);
  EXPECT_EQ(sink.triangles[0].v[0], (ZVec3{3, 2, 0}));
  EXPECT_EQ(sink.triangles[0].v[1], (ZVec3{4, 2, 0}));
  EXPECT_EQ(sink.triangles[0].v[2], (ZVec3{3, 3, 0}));
}

TEST_F(ClipperTest, LineRecordsEnterEachIndexOnce) {
  u32 vertices = scene.Vertices({{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {2, 2, 0}});
  u32 words = 0;
  u32 indices = scene.Indices({{0, 1, 2, 3}}, &words);
  u32 lines = scene.Record(PRIMTYPE_LINES, R::LinesBytes, vertices, 4, indices, words);
  scene.Install(&renderer, scene.Size() + 64);
  Gather(lines);
  EXPECT_EQ(sink.Xs(), (Xs{{1, 1, 2}, {1, 2, 2}})) << "no degenerate triangles";
}

TEST_F(ClipperTest, SkinnedRecordsArePosedByTheirBones) {
  // Vertex: position, weights w0..w2, four bone bytes (bone number x 3), padding to 52 bytes.
  struct SkinnedVertex {
    ZVec3 position;
    float weight[3];
    u8 bone[4];
    u8 rest[24];
  };
  static_assert(sizeof(SkinnedVertex) == R::SkinnedVertexBytes);
  SkinnedVertex skinned[3] = {{{1, 1, 0}, {1, 0, 0}, {0, 3, 0, 0}, {}},
                              {{1, 2, 0}, {0.5f, 0.5f, 0}, {0, 3, 0, 0}, {}},
                              {{2, 1, 0}, {0.5f, 0.25f, 0.125f}, {0, 3, 0, 3}, {}}};
  u32 vertices = scene.Bytes(skinned, sizeof skinned);
  u32 words = 0;
  u32 indices = scene.Indices({{0, 1, 2}}, &words);
  u32 record = scene.Record(PRIMTYPE_SKINNED, R::SkinnedBytes, vertices, 3, indices, words);
  scene.Install(&renderer, scene.Size() + 64);

  ZSkinMatrix bones[2];
  ZMatPos rest = {identity, {0, 0, 0}};
  BuildSkinMatrix(&bones[0], rest, rest);
  BuildSkinMatrix(&bones[1], {identity, {4, 0, 0}}, rest);
  Gather(record);
  EXPECT_TRUE(sink.triangles.empty()) << "without bones a skinned record is left out";
  Gather(record, {0, 0, 0}, bones, 2);
  // Vertex 0 follows bone 0, vertex 1 half of each, vertex 2 bone 1 by 0.25 and the fourth weight.
  EXPECT_EQ(sink.Xs(), (Xs{{1, 3, 3.5f}}));
  ScopedFatalHook hook;
  sink.triangles.clear();
  EXPECT_CHECK_FAILS(Gather(record, {0, 0, 0}, bones, 1), "bone < boneCount");
}

TEST(SkinMatrixTest, TurnsTheBindPoseIntoTheWorldPose) {
  ZMatPos bind, world;
  bind.mat.SetIdentity();
  bind.pos = {0, 1, 0};
  Mat3FromAxisAngle(world.mat, {0, 0, 1}, 1.5707963f);
  world.pos = {5, 5, 5};
  ZSkinMatrix skin;
  BuildSkinMatrix(&skin, world, bind);
  // The bind position itself lands on the bone's world position.
  ZVec3 placed = skin.Apply(bind.pos);
  EXPECT_NEAR(placed.x, 5.0f, 1e-5);
  EXPECT_NEAR(placed.y, 5.0f, 1e-5);
  EXPECT_NEAR(placed.z, 5.0f, 1e-5);
  // A point one unit off the bind position along x turns with the bone.
  ZVec3 turned = skin.Apply({1, 1, 0}) - world.pos;
  EXPECT_NEAR(turned.Length(), 1.0f, 1e-5);
  EXPECT_NEAR(std::fabs(turned.y), 1.0f, 1e-5);
}

}  // namespace
