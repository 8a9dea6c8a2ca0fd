// The static mesh handler and its drawers: the drawer chosen per instance, the vertices copied and
// tweened into the strip vertex buffer, the strips drawn by the headless OpenGL backend.
#include "engine/drawing/_wintel/renderd3d/zstripsdrawerd3d.h"

#include <cmath>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zmeshhandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripsdyndrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripsexdrawerd3d.h"
#include "platform/d3d8/device.h"
#include "tests/renderd3d/stripdrawertest.h"

using d3d8::CallId;
using R = ZPrimRecord;

namespace {

// A quad over the left half of the screen (clip space, identity transforms), facing the camera
// (counter-clockwise: the device culls clockwise triangles).
std::vector<ZStripVertex> LeftHalf(u32 colour) {
  // The strip runs top-left, bottom-left, top-right, bottom-right. Its first triangle goes down
  // the left edge and back up to (0, 1), which is counter-clockwise; the second shares the edge
  // between vertices 1 and 2. Depth 0.5 keeps the quad inside the clip range with identity
  // transforms.
  return {StripVertex({-1, 1, 0.5f}, colour), StripVertex({-1, -1, 0.5f}, colour),
          StripVertex({0, 1, 0.5f}, colour), StripVertex({0, -1, 0.5f}, colour)};
}

// The single test here that opens the device with false and reads pixels back; the others pass
// true and check the log, the buffers or the recorded device calls instead.
TEST_F(StripDrawerTest, AOneStripMeshCoversItsPixelsInAnOpenGlFrame) {
  ASSERT_TRUE(Open(false));
  // WriteMesh returns the place of the mesh record, and later fields are set at offsets from it.
  // Install follows the last write, because the handler and the record class read the installed
  // buffer.
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFF0000)}, {{0, 1, 2, 3}});
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  ASSERT_NE(dynamic_cast<ZStripsDrawerD3D*>(drawer.get()), nullptr);
  EXPECT_FALSE(drawer->Relight(drawBase, nullptr, 0)) << "one frame needs no further update";
  const std::vector<u32> pixels = DrawFrame();
  ASSERT_EQ(pixels.size(), 64u * 48u);
  // The quad's right edge, x = 0, falls at column (0 + 1) / 2 * 64 = 32. Columns 5 and 28 are
  // therefore inside it and 36 and 60 outside, a few pixels clear of the edge so that rasterizing
  // rules cannot decide the result. Red 0xFF halves to 0x7F and doubles to 0xFE, not 0xFF.
  for (int y : {2, 24, 45}) {
    // Stored at half intensity and modulated twice.
    EXPECT_EQ(pixels[size_t(y) * 64 + 5] & 0xFFFFFF, 0xFE0000u) << "row " << y;
    EXPECT_EQ(pixels[size_t(y) * 64 + 28] & 0xFFFFFF, 0xFE0000u) << "row " << y;
    EXPECT_EQ(pixels[size_t(y) * 64 + 36] & 0xFFFFFF, 0u) << "row " << y;
    EXPECT_EQ(pixels[size_t(y) * 64 + 60] & 0xFFFFFF, 0u) << "row " << y;
  }
}

// Drawer choice -------------------------------------------------------------------------------------

struct DrawerKindCase {
  const char* name;
  // 1.0 is the neutral value; 0.99 is already enough to need the extended drawer.
  float zBias;
  // Neutral at 0; the 0.5 case selects the extended drawer.
  float pullBack;
  // Bits 0x1000 and 0x100 each select the extended drawer on their own; 0x80 does not.
  u32 flags;
  // 2.0 means no cull planes: the cases put the limit between 1.99, which selects the extended
  // drawer, and 2.0, which does not.
  float firstPlaneValue;  // of the cull-plane record
  bool dynamicLights;
  ZMeshHandlerD3D::DrawerKind kind;
};

class MeshDrawerKinds : public StripDrawerTest, public testing::WithParamInterface<DrawerKindCase> {};

// Classifies the record directly through DrawerKindOf, without making a handler or a drawer, so
// each condition is tested apart from the vertex and index copies.
TEST_P(MeshDrawerKinds, TheFirstMatchingConditionChoosesTheDrawer) {
  ASSERT_TRUE(Open(true));
  const DrawerKindCase& c = GetParam();
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFFFFFF)}, {{0, 1, 2, 3}});
  // The range fields of the general primitive record hold the depth bias and the pull-back when
  // the record is a mesh.
  writer.Set<float>(mesh, R::RangeStartAt, c.zBias);
  writer.Set<float>(mesh, R::RangeEndAt, c.pullBack);
  writer.Set<u32>(mesh, R::MaterialWordAt, c.flags);
  // The planes live in a separate zeroed block that the mesh record refers to by its place in the
  // buffer. The first plane's first float is at byte 16 of that block.
  const u32 planes = writer.Zeros(R::BoundsBytes);
  writer.Set<float>(planes, 16, c.firstPlaneValue);
  writer.Set<u32>(mesh, R::BoundsAt, planes);
  Install(writer);
  const ZMeshRecordD3D record(mesh);
  EXPECT_EQ(ZMeshHandlerD3D::DrawerKindOf(record, c.dynamicLights), c.kind);
}

// Rows two to six each depart from the neutral values in one field. The last row sets the bias,
// the 0x1000 flag and a low plane value together with dynamic lights, and so proves that dynamic
// lights are decided before the conditions for the extended drawer.
INSTANTIATE_TEST_SUITE_P(
    Records, MeshDrawerKinds,
    testing::Values(
        DrawerKindCase{"plain", 1.0f, 0.0f, 0x80, 2.0f, false, ZMeshHandlerD3D::DRAWER_STRIPS},
        DrawerKindCase{"bias", 0.99f, 0.0f, 0, 2.0f, false, ZMeshHandlerD3D::DRAWER_STRIPS_EX},
        DrawerKindCase{"pull_back", 1.0f, 0.5f, 0, 2.0f, false, ZMeshHandlerD3D::DRAWER_STRIPS_EX},
        DrawerKindCase{"reflection", 1.0f, 0.0f, 0x1000, 2.0f, false, ZMeshHandlerD3D::DRAWER_STRIPS_EX},
        DrawerKindCase{"bump_bit", 1.0f, 0.0f, 0x100, 2.0f, false, ZMeshHandlerD3D::DRAWER_STRIPS_EX},
        DrawerKindCase{"planes", 1.0f, 0.0f, 0, 1.99f, false, ZMeshHandlerD3D::DRAWER_STRIPS_EX},
        DrawerKindCase{"dynamic_lights", 0.5f, 0.0f, 0x1000, 0.0f, true, ZMeshHandlerD3D::DRAWER_STRIPS_DYN}),
    [](const testing::TestParamInfo<DrawerKindCase>& info) { return std::string(info.param.name); });

// Vertices --------------------------------------------------------------------------------------

struct TweenCase {
  const char* name;
  float time;
  // The test compares x alone; y and z are 0 in each frame of vertex 0.
  ZVec3 position;  // expected, frame k of vertex 0 at x = 10 k
  u32 colour;      // expected before halving
};

class MeshTween : public StripDrawerTest, public testing::WithParamInterface<TweenCase> {};

// Three frames, start 5, 2 per frame: vertex 0 at x = 0, 10, 20; its blue channel 0, 100, 200.
TEST_P(MeshTween, FramesAreBlendedAtTheInstancesTime) {
  ASSERT_TRUE(Open(true));
  std::vector<std::vector<ZStripVertex>> frames;
  // Vertex 0 carries its frame number k in x as 10 k, in u as k and in blue as 100 k, so one blend
  // factor can be checked in three attributes. The other two vertices are the same in each frame.
  for (u32 k = 0; k < 3; ++k)
    frames.push_back({StripVertex({10.0f * float(k), 0, 0}, 0xFF000000 | (100 * k), float(k), 0),
                      StripVertex({0, 1, 0}, 0xFFFFFFFF), StripVertex({1, 0, 0}, 0xFFFFFFFF)});
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, frames, {{0, 1, 2}});
  writer.Set<float>(mesh, R::AnimatedAt, GetParam().time);
  // Start time and time per frame: the frame position is (time - 5) / 2.
  writer.Set<float>(mesh, R::CountAAt, 5.0f);
  writer.Set<float>(mesh, R::CountBAt, 2.0f);
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  auto* strips = dynamic_cast<ZStripsDrawerD3D*>(drawer.get());
  ASSERT_NE(strips, nullptr);
  // Relight does the blending and writes the result to the strip vertex buffer, so it has to run
  // before the vertices are read back. Its true result asks for another update next frame.
  EXPECT_TRUE(drawer->Relight(drawBase, nullptr, 0)) << "tweened vertices are updated every frame";
  const ZStripVertex* vertex = StripVertexAt(strips->GetVertices().start);
  ASSERT_NE(vertex, nullptr);
  EXPECT_FLOAT_EQ(vertex->position.x, GetParam().position.x);
  EXPECT_FLOAT_EQ(vertex->u, GetParam().position.x / 10.0f);
  // The shift halves four channels at once, and the mask removes the bits that slide into the
  // channel below. For 0xFF000096 the shift gives 0x7F80004B; clearing the stray top bit of red
  // leaves 0x7F00004B.
  EXPECT_EQ(vertex->colour, (GetParam().colour >> 1) & ZStripDrawerD3D::HalfMask);
  EXPECT_EQ(vertex[1].colour, 0x7F7F7F7Fu) << "equal colours stay as they are";
}

// Worked times: 8 gives (8 - 5) / 2 = 1.5, halfway from frame 1 to 2, so x = 15 and blue = 150 =
// 0x96. 5.5 gives 0.25, so x = 2.5 and blue = 25 = 0x19. 10.5 gives 2.75: frame 2 has no successor
// and is blended with itself. Times before the start are held at frame 0.
INSTANTIATE_TEST_SUITE_P(
    Times, MeshTween,
    testing::Values(TweenCase{"time_zero_shows_frame_0", 0.0f, {0, 0, 0}, 0xFF000000},
                    TweenCase{"before_the_start_shows_frame_0", 1.0f, {0, 0, 0}, 0xFF000000},
                    TweenCase{"half_way_between_1_and_2", 8.0f, {15, 0, 0}, 0xFF000096},
                    TweenCase{"a_quarter_into_frame_0", 5.5f, {2.5f, 0, 0}, 0xFF000019},
                    TweenCase{"last_frame_blends_with_itself", 10.5f, {20, 0, 0}, 0xFF0000C8},
                    TweenCase{"far_past_the_end_stays_on_the_last_frame", 1000.0f, {20, 0, 0}, 0xFF0000C8}),
    [](const testing::TestParamInfo<TweenCase>& info) { return std::string(info.param.name); });

// The lit colours of one vertex through each processor variant of the lighting copy.
TEST_F(StripDrawerTest, EachProcessorVariantStoresTheSameLitColours) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer,
                             {{StripVertex({0, 0, 0}, 0xFFFF8000), StripVertex({0, 1, 0}, 0xFFFF8000),
                               StripVertex({1, 0, 0}, 0xFFFF8000)}},
                             {{0, 1, 2}});
  // LitOnProcessor makes Relight compute the colours itself; the flat ambient flag goes with the
  // constant light below, so the vertices' positions do not affect the result.
  writer.Set<u32>(mesh, R::MaterialWordAt, ZMeshRecordD3D::LitOnProcessor | VERTEXLIGHT_FLAT_AMBIENT);
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  ZLightRecord ambient;
  ambient.kind = LIGHTKIND_CONSTANT;
  ambient.multiplier = 1.0f;
  ambient.colour = ambient.constantWord = 0xFF808080;  // half of each channel
  // Aligned SSE loads need 16-byte addresses, and the last variant turns SSE on.
  alignas(16) ZVertexLight light;
  ZMatPos identity;
  identity.mat.SetIdentity();
  identity.pos = {0, 0, 0};
  light.Fill(ambient, 1, identity, identity);
  const u32 start = static_cast<ZStripsDrawerD3D*>(drawer.get())->GetVertices().start;
  const struct { bool mmx, sse; } variants[] = {{false, false}, {true, false}, {true, true}};
  // Each pass relights the same vertices in place, so the start read once above serves all three
  // variants.
  for (const auto& variant : variants) {
    d3d->SetProcessorFeatures(variant.mmx, variant.sse);
    drawer->Relight(drawBase, &light, 1);
    const u32 colour = StripVertexAt(start)->colour;
    // Material x light = (1, 0.5, 0) x 0.5, stored at half intensity; the alpha halved.
    EXPECT_EQ(colour >> 24, 0x7Fu);
    // Red: 255 * 0.5 / 2 is about 64. Green: 128 * 0.5 / 2 is about 32. The tolerance of 1 allows
    // the variants to round differently; alpha and blue must match exactly.
    EXPECT_NEAR(double((colour >> 16) & 0xFF), 64.0, 1.0) << variant.mmx << variant.sse;
    EXPECT_NEAR(double((colour >> 8) & 0xFF), 32.0, 1.0) << variant.mmx << variant.sse;
    EXPECT_EQ(colour & 0xFF, 0u);
  }
}

TEST_F(StripDrawerTest, HandlerAndDrawerGiveEveryRangeBack) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFFFFFF)}, {{0, 1, 2, 3}, {3, 2, 1}});
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  // A reference into the handler, so it must not be used after handler.reset() below.
  const ZIndexReservation& ranges = static_cast<ZMeshHandlerD3D*>(handler.get())->GetIndexRanges();
  ASSERT_NE(ranges.ranges, nullptr);
  // The Reserved bit shares the word with the start index. If it stayed set after the copy, the
  // start would point far outside the index buffer.
  EXPECT_FALSE(ranges.ranges[ranges.rangeCount - 1].start & ZPrimInstDrawEntryX86::Reserved)
      << "copied indices lose the mark";
  // The drawer goes first because it was made by the handler and may still have to hand shared
  // vertices back to it.
  drawer.reset();
  handler.reset();
  // The whole of each buffer is free again (the allocators hand out from 1).
  ZRangeAllocator* allocators[] = {drawBase->GetStripIndexAllocator(), drawBase->GetStripVertexAllocator()};
  // Unit 0 is never handed out, so the largest possible range is size - 1 units from 1. A single
  // unit still held anywhere would make this allocation fail.
  for (ZRangeAllocator* allocator : allocators) EXPECT_EQ(allocator->Alloc(allocator->GetSize() - 1), 1u);
}

TEST_F(StripDrawerTest, AFullVertexBufferLeavesTheDrawerInert) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFFFFFF)}, {{0, 1, 2, 3}});
  Install(writer);
  ZRangeAllocator* vertices = drawBase->GetStripVertexAllocator();
  // Taking size - 2 units from 1 leaves one free unit, too few for the quad's four vertices.
  ASSERT_EQ(vertices->Alloc(vertices->GetSize() - 2), 1u);
  // Running out of vertices does not stop the drawer from being made: the failure is logged,
  // Relight reports no further updates and Draw issues nothing.
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  EXPECT_TRUE(log.Contains("ZPrimInstDrawEntryX86::Create(): Vertex buffer too small!"));
  EXPECT_FALSE(drawer->Relight(drawBase, nullptr, 0));
  ASSERT_TRUE(d3d->BeginFrame());
  Log().Clear();
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), 0u);
}

TEST_F(StripDrawerTest, StripsWithAnIndexPastTheVerticesAreRefused) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  // Four vertices allow indices 0 to 3, so 4 is the smallest index out of range.
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFFFFFF)}, {{0, 1, 2, 4}});
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  // The handler keeps no index ranges at all for such a mesh, though a drawer can still be created
  // from it.
  EXPECT_EQ(static_cast<ZMeshHandlerD3D*>(handler.get())->GetIndexRanges().ranges, nullptr);
  EXPECT_TRUE(log.Contains("no strips that fit its 4 vertices"));
}

// Drawing ---------------------------------------------------------------------------------------------

TEST_F(StripDrawerTest, StripsAreDrawnJoinedFromTheDrawersVerticesWithTheirStartIndex) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFFFFFF)}, {{0, 1, 2, 3}, {3, 2, 1}});
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  const ZIndexReservation& ranges = static_cast<ZMeshHandlerD3D*>(handler.get())->GetIndexRanges();
  const u32 first = static_cast<ZStripsDrawerD3D*>(drawer.get())->GetVertices().start;
  drawer->Relight(drawBase, nullptr, 0);
  ASSERT_TRUE(d3d->BeginFrame());
  // Forgetting the cached states makes the draw send its bindings again, so that the SetIndices
  // call examined below appears in the log.
  d3d->ResetStateCache();
  Log().Clear();
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  const std::vector<d3d8::RecordedCall> draws = Log().Of(CallId::DrawIndexedPrimitive);
  ASSERT_EQ(draws.size(), 1u) << "both strips in one call";
  ASSERT_EQ(ranges.rangeCount, 1u);
  EXPECT_EQ(draws[0].Arg(0), u32(d3d8::PrimitiveType::TriangleStrip));
  EXPECT_EQ(draws[0].Arg(2), 4u) << "the primitive's vertices";
  EXPECT_EQ(draws[0].Arg(3), ranges.ranges[0].start);
  // A strip of n indices gives n - 2 triangles. The count is read from the range rather than taken
  // as 4 + 3, because joining adds linking indices between the strips.
  EXPECT_EQ(draws[0].Arg(4), ranges.ranges[0].count - 2);
  // Direct3D 8 adds the base vertex given to SetIndices to each index. The indices can thus stay
  // relative to the mesh, and drawers with different vertex ranges can share one copy of them.
  EXPECT_EQ(Log().Last(CallId::SetIndices)->Arg(0), first) << "the drawer's first vertex is the base";
  // Both buffers must be unlocked by the time the device draws from them.
  EXPECT_FALSE(d3d->StripVertexBuffer().IsLocked());
  EXPECT_FALSE(d3d->StripIndexBuffer().IsLocked());
}

// Strips of odd and even lengths, one too short to draw, and more indices than one strip's 16-bit
// length holds once joined.
std::vector<StripSet> MeshStripSets() {
  std::vector<std::vector<u16>> many;
  // 12000 strips of 4 indices are 48000, which would still fit in 16 bits. With two linking
  // indices per strip the total is about 72000, above 65535, hence two draws. The four indices of
  // a strip always differ, so no source triangle is degenerate.
  for (u16 i = 0; i < 12000; ++i) many.push_back({u16(i % 4), u16(4 + i % 3), u16(8), u16(9)});
  // The last value of each set is the expected number of draws. Odd lengths matter because winding
  // alternates along a strip, so what follows an odd strip starts on the opposite winding unless
  // the join corrects it.
  return {{"EvenAndOddLengths", {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 1, 2}, {3, 4, 5, 6}}, 1},
          {"AStripWithoutATriangle", {{0, 1, 2}, {3, 4}, {5, 6, 7, 8}}, 1},
          {"MoreIndicesThanOneStripHolds", many, 2}};
}

class MeshStrips : public StripDrawerTest, public testing::WithParamInterface<StripSet> {};

TEST_P(MeshStrips, DrawTheTrianglesOfEveryStripInFewDraws) {
  const StripSet& set = GetParam();
  ASSERT_TRUE(Open(true));
  std::vector<ZStripVertex> vertices;
  // Ten vertices cover the highest index used by the sets, 9. They lie on one line, which does no
  // harm: the test compares indices, not pixels.
  for (int i = 0; i < 10; ++i) vertices.push_back(StripVertex({float(i), 0, 0.5f}, 0xFFFFFFFF));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {vertices}, set.strips);
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  drawer->Relight(drawBase, nullptr, 0);
  ASSERT_TRUE(d3d->BeginFrame());
  Log().Clear();
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  std::vector<Triangle> expected;
  // The expected list is built from the strips before joining, and the drawn one from the logged
  // calls and the index buffer. Equality therefore shows that joining neither loses, adds nor
  // reorders triangles, even across a split into two draws.
  for (const std::vector<u16>& strip : set.strips)
    AddStripTriangles(strip.data(), u32(strip.size()), &expected);
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), set.draws);
  EXPECT_EQ(DrawnStripTriangles(d3d->StripIndexBuffer().GetIndexBuffer()), expected);
}

INSTANTIATE_TEST_SUITE_P(Sets, MeshStrips, testing::ValuesIn(MeshStripSets()),
                         [](const testing::TestParamInfo<StripSet>& info) { return info.param.name; });

struct ExtraPassCase {
  const char* name;
  u32 flags;
  // Total draws, the base pass included.
  size_t draws;
};

class MeshExtraPasses : public StripDrawerTest, public testing::WithParamInterface<ExtraPassCase> {};

TEST_P(MeshExtraPasses, AReflectionPassDrawsTheStripsAgainAndRestoresTheTexture) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFFFFFF)}, {{0, 1, 2, 3}});
  writer.Set<u32>(mesh, R::MaterialWordAt, GetParam().flags);
  writer.Set<u32>(mesh, ZMeshRecordD3D::PassParametersAt, 7);           // environment texture
  writer.Set<float>(mesh, ZMeshRecordD3D::PassParametersAt + 4, 0.5f);  // strength
  // The bias selects the extended drawer even when the flags are 0, which the cast below relies
  // on.
  writer.Set<float>(mesh, R::RangeStartAt, 0.5f);                       // a depth bias in every case
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  ASSERT_NE(dynamic_cast<ZStripsExDrawerD3D*>(drawer.get()), nullptr);
  drawer->Relight(drawBase, nullptr, 0);
  ASSERT_TRUE(d3d->BeginFrame());
  d3d->ResetStateCache();
  Log().Clear();
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), GetParam().draws);
  // Both start at values that differ from the expected ones, so a query that wrote nothing would
  // fail the test.
  u32 coordinates = 1, stage1 = 0;
  Device()->GetTextureStageState(0, d3d8::TextureStageState::TexCoordIndex, &coordinates);
  Device()->GetTextureStageState(1, d3d8::TextureStageState::ColorOp, &stage1);
  EXPECT_EQ(coordinates, 0u) << "stage 0 takes the vertices' coordinates again";
  EXPECT_EQ(stage1, u32(d3d8::TextureOp::Disable));
}

// 0x1100 combines the reflection and bump bits and still adds one pass, not two.
INSTANTIATE_TEST_SUITE_P(Flags, MeshExtraPasses,
                         testing::Values(ExtraPassCase{"none_with_a_bias", 0, 1},
                                         ExtraPassCase{"reflection", 0x1000, 2},
                                         ExtraPassCase{"bump_reflection", 0x1100, 2}),
                         [](const testing::TestParamInfo<ExtraPassCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(StripDrawerTest, AnInstanceBehindBothCullPlanesIsNotDrawn) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFFFFFF)}, {{0, 1, 2, 3}});
  const u32 planes = writer.Zeros(R::BoundsBytes);
  // Planes x = 1 and y = 1 (object frame): culled when the position lies beyond both.
  const float values[8] = {1, 0, 0, 1, 0, 1, 0, 1};
  // Each plane is four floats, a normal and a distance. The first value, 1, is below the limit of
  // 2, so this record also gets the extended drawer, which does the culling.
  for (u32 i = 0; i < 8; ++i) writer.Set<float>(planes, 16 + 4 * i, values[i]);
  writer.Set<u32>(mesh, R::BoundsAt, planes);
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  drawer->Relight(drawBase, nullptr, 0);
  // (2, 2) is past both planes, since 2 > 1 on each axis, and is culled. (2, 0) and (0, 2) are
  // past one plane each and are drawn, as is the origin.
  const struct {
    ZVec3 position;
    size_t draws;
  } cases[] = {{{2, 2, 0}, 0}, {{2, 0, 0}, 1}, {{0, 2, 0}, 1}, {{0, 0, 0}, 1}};
  for (const auto& c : cases) {
    ZMat3 upright;
    upright.SetIdentity();
    // The world matrix alone changes between cases. The cull test is made in Draw, so the instance
    // needs no new Relight after it moves.
    world = D3DMatrixFromMatPos(upright, c.position);
    ASSERT_TRUE(d3d->BeginFrame());
    Log().Clear();
    drawer->Draw(&record, d3d.get());
    d3d->EndFrame();
    EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), c.draws) << c.position.x << ", " << c.position.y;
  }
}

TEST_F(StripDrawerTest, DynamicInstancesShareTheFirstFramesVerticesWhileTheyDraw) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFF102030)}, {{0, 1, 2, 3}});
  Install(writer);
  std::vector<u8> skinBlock(ZSkinEntry::BlockBytes(1, false));
  // A skin with one bone makes the handler choose the dynamic drawer. The geometry borrows the
  // local block, so the pointer is cleared at the end, before the vector is destroyed.
  geom.skin = reinterpret_cast<ZSkinEntry*>(skinBlock.data());
  geom.boneCount = 1;
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  ASSERT_NE(dynamic_cast<ZStripsDynDrawerD3D*>(drawer.get()), nullptr);
  auto* mesh3d = static_cast<ZMeshHandlerD3D*>(handler.get());
  // A second drawer from the same handler joins the existing vertex range and raises the user
  // count instead of copying the vertices again.
  std::unique_ptr<ZPrimInstDrawEntryX86> second(mesh3d->CreateDrawEntry(&instance, drawBase));
  EXPECT_EQ(mesh3d->GetVertexUsers(), 2u);
  const u32 shared = mesh3d->GetSharedVertices().start;
  // Ranges start from 1, so a start of 0 stands for no range.
  ASSERT_NE(shared, 0u);
  // Unlike the colours of the processor-lit drawer, these are not halved.
  EXPECT_EQ(StripVertexAt(shared)->colour, 0xFF102030u) << "copied as stored";
  EXPECT_FALSE(drawer->Relight(drawBase, nullptr, 0));
  ASSERT_TRUE(d3d->BeginFrame());
  Log().Clear();
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), 1u);
  EXPECT_EQ(Log().Last(CallId::SetIndices)->Arg(0), shared);
  u32 lighting = 0;
  Device()->GetRenderState(d3d8::RenderState::Lighting, &lighting);
  EXPECT_EQ(lighting, 1u) << "the device lights the shared vertices";
  // The range outlives the first release and is freed with its last user.
  second.reset();
  EXPECT_EQ(mesh3d->GetSharedVertices().start, shared) << "one user left";
  drawer.reset();
  EXPECT_EQ(mesh3d->GetSharedVertices().start, 0u);
  geom.skin = nullptr;
}

TEST_F(StripDrawerTest, TheDirect3DViewDrawsAnInstanceWithItsRecordsMatrices) {
  ASSERT_TRUE(Open(true));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFFFFFF)}, {{0, 1, 2, 3}});
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  drawer->Relight(drawBase, nullptr, 0);
  // The view reaches the drawer through the record: record.shared leads to the instance, whose
  // device field is the drawer.
  instance.device = drawer.get();
  auto* view = dynamic_cast<ZViewD3D*>(drawBase->CreateView(d3d.get(), 0));
  ASSERT_NE(view, nullptr);
  record.shared = &instance;
  // A value unlike the identity's 1 shows that the matrix came from this record and was not left
  // from earlier.
  projection.m[0][0] = 0.5f;
  ASSERT_TRUE(d3d->BeginFrame());
  Log().Clear();
  view->DrawEntry(&record, 0);
  d3d->EndFrame();
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), 1u);
  d3d8::Matrix sent{};
  Device()->GetTransform(d3d8::TransformState::Projection, &sent);
  EXPECT_EQ(sent.m[0][0], 0.5f) << "the record's projection";
  // The instance does not own the drawer, so the link is dropped before the fixture destroys it.
  instance.device = nullptr;
}

}  // namespace
