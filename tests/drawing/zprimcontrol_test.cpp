// The primitive control over a primitive buffer written in code: offsets and the buffer's bounds,
// run-time records, strips, vertex components, copies, lights, materials, plane lists and draw
// memory; and the range allocator of the dynamic buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/_wintel/zrangeallocator.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/ztexturedirectory.h"
#include "tests/drawing/trianglerecorder.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

using R = ZPrimRecord;
using Xs = std::vector<std::vector<float>>;

// Vertices 0 to n - 1 at x = their number.
std::vector<ZVec3> Row(int n) {
  std::vector<ZVec3> row;
  for (int i = 0; i < n; ++i) row.push_back({float(i), 0, 0});
  return row;
}

// Installs a renderer with a primitive control, then lets each test write its records into scene
// first and call Install after that. Offsets returned by the writer stay good as offsets into the
// installed buffer.
class PrimControlTest : public EngineTest {
 protected:
  PrimControlTest() {
    // The default initialiser of prims has already run when this body starts, so the control
    // exists before it is handed over. The tests go on calling it through the same pointer.
    renderer.SetPrimControl(prims);
    system->InstallRenderer(&renderer);
  }
  // Uninstalls before the renderer member is destroyed, so the system is not left with a pointer
  // to it.
  ~PrimControlTest() override { system->InstallRenderer(nullptr); }

  // The scene's records with room for those made at run time behind them.
  void Install(u32 room = 0x1000) { scene.Install(&renderer, scene.Size() + room); }
  // Plain pointer arithmetic without a bounds check, so tests can look at raw record bytes
  // independently of the control's own checks.
  u8* Record(u32 offset) { return renderer.GetPrimBuffer() + offset; }
  // The used part includes the scene's records, so this is also the offset the next run-time
  // record will get.
  u32 Used() { return u32(renderer.GetPrimBufferCurrent() - renderer.GetPrimBuffer()); }

  ZRenderD3DDll renderer;
  ZPrimControlWintel* prims = new ZPrimControlWintel();
  PrimBufferWriter scene;
};

// Offsets and the buffer -------------------------------------------------------------------------

TEST_F(PrimControlTest, WithoutABufferOffsetsNameNothing) {
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(prims->GetPrimPointer(16), ZPrimBufferView::SpanCheck);
  // The renderer's address merely stands for some pointer. The reverse lookup warns and answers 0,
  // while turning an offset into a pointer is a failed check.
  EXPECT_EQ(prims->GetPrimBufferOffset(&renderer), 0u);
  EXPECT_TRUE(log.Contains("WARNING: Tried to get prim buffer offset when primbuffer is not installed"));
  EXPECT_FALSE(prims->IsInPrimBuffer(&renderer));
  EXPECT_CHECK_FAILS(prims->CreateLight(LIGHTKIND_POINT), "buffer.IsInstalled()");
}

TEST_F(PrimControlTest, OffsetsAreCheckedAgainstTheBuffersEnd) {
  Install(64);
  u32 capacity = scene.Size() + 64;
  u8* start = renderer.GetPrimBuffer();
  EXPECT_EQ(prims->GetPrimPointer(12), start + 12);
  EXPECT_EQ(prims->GetPrimBufferOffset(start + 40), 40u);
  EXPECT_TRUE(prims->IsInPrimBuffer(start + capacity - 1));
  EXPECT_FALSE(prims->IsInPrimBuffer(start + capacity));
  ScopedFatalHook hook;
  // The offset one past the last byte is refused too. For the type, 8 bytes are left, which is
  // less than the 16-byte header, so reading one field still needs the whole header inside the
  // buffer.
  EXPECT_CHECK_FAILS(prims->GetPrimPointer(capacity), ZPrimBufferView::SpanCheck);
  EXPECT_CHECK_FAILS(prims->GetPrimType(capacity - 8), ZPrimBufferView::SpanCheck);
}

TEST_F(PrimControlTest, AMoveTypeRecordIsNamedByItsOffsetAndMustFitTheBuffer) {
  Install(0x400);
  const u32 capacity = scene.Size() + 0x400;
  // Rounds up to a multiple of 4, since the record must be word-aligned: a size of 101 would give
  // 104, and 104 stays 104.
  const u32 offset = (scene.Size() + 3) & ~3u;
  const s32 run = 2;
  memcpy(Record(offset), &run, sizeof run);
  const ZMoveTypeRecord* record = prims->GetMoveTypeRecord(offset);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->moveType, 2);
  EXPECT_EQ(prims->GetMoveTypeRecord(0), nullptr);
  EXPECT_FALSE(log.Contains("ERROR:")) << "0 names nothing";
  // With 216 bytes left the record does not fit. It is refused with a logged error and a null
  // result, unlike the plain offset lookups, which fail a check.
  EXPECT_EQ(prims->GetMoveTypeRecord(capacity - 216), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Primitive record"));
  // Clearing the log makes the next error prove itself, since the refusal above has already
  // written the same words.
  log.Clear();
  EXPECT_EQ(prims->GetMoveTypeRecord(offset + 2), nullptr) << "records are word-aligned";
  EXPECT_TRUE(log.Contains("ERROR: Primitive record"));
}

// The end of the scene's records divides the two kinds: offsets below it belong to the scene,
// offsets from there on count as dynamic. Run-time records are packed without gaps, so the marker
// starts right behind the light.
TEST_F(PrimControlTest, RunTimeRecordsFollowTheScenesAndCountAsDynamic) {
  u32 mesh = scene.Mesh(Row(3), {{0, 1, 2}});
  Install();
  u32 light = prims->CreateLight(LIGHTKIND_POINT);
  EXPECT_EQ(light, scene.Size()) << "the first run-time record starts where the scene's end";
  EXPECT_FALSE(prims->IsDynamicPrim(mesh));
  EXPECT_TRUE(prims->IsDynamicPrim(light));
  // The two words are not stored in argument order: the second argument lands in word 28 and the
  // third in word 12.
  u32 marker = prims->CreateMarker(0x812, 0xAAAA, 0xBBBB);
  EXPECT_EQ(marker, light + R::PointLightBytes);
  const u8* m = Record(marker);
  EXPECT_EQ(m[R::RecordByteAt], 0);
  EXPECT_EQ(m[R::MarkerByteAt], 1);
  EXPECT_EQ(R::GetType(m), PRIMTYPE_MARKER);
  EXPECT_EQ(R::Get<u16>(m, R::MaterialIdAt), 0x812);
  EXPECT_EQ(R::Get<u32>(m, R::MarkerWord12At), 0xBBBBu);
  EXPECT_EQ(R::Get<u32>(m, R::MarkerWord28At), 0xAAAAu);
  EXPECT_EQ(Used(), marker + R::MarkerBytes);
}

TEST_F(PrimControlTest, AnOverflowingAppendReachesTheHookAndCopiesNothing) {
  // A point light takes 36 of the 40 spare bytes. The 4 left cannot hold the 56 bytes of a spot
  // light, which sets up the overflow.
  Install(40);
  u32 light = prims->CreateLight(LIGHTKIND_POINT);
  ASSERT_NE(light, 0u);
  u32 used = Used();
  // Keeps a copy of the unused bytes, so that even a partial copy of the refused record would
  // show.
  std::vector<u8> tail(renderer.GetPrimBufferEnd() - renderer.GetPrimBufferCurrent());
  memcpy(tail.data(), renderer.GetPrimBufferCurrent(), tail.size());

  // Counting lets AppendDynamic return after its failed check, so its answer of 0 and the
  // untouched buffer can be examined.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  std::vector<u8> record(R::SpotLightBytes, 0x5A);
  EXPECT_EQ(prims->AppendDynamic(record.data(), u32(record.size())), 0u);
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("ERROR: Dynamic prim buffer too small! (requested datasize: 56"));
  EXPECT_EQ(Used(), used) << "the used part does not grow past the end";
  EXPECT_EQ(memcmp(tail.data(), renderer.GetPrimBufferCurrent(), tail.size()), 0) << "nothing was copied";
  // CreateLight passes the failed append on as offset 0, so callers have to treat 0 as no record.
  EXPECT_EQ(prims->CreateLight(LIGHTKIND_SPOT), 0u);
  EXPECT_EQ(hook.calls(), 2);
}

// Strips -----------------------------------------------------------------------------------------

TEST_F(PrimControlTest, StripsSplitWhereAnIndexRepeatsAndKeepOneWinding) {
  // In the first strip the windows 6 7 7 and 7 7 8 repeat an index and give nothing. The run then
  // restarts at the second 7, and 7 8 9 keeps its order although it is the strip's fourth window.
  // In the last strip 1 2 3 is an odd window, so its last two corners are swapped to 1 3 2. Two
  // indices make no triangle.
  u32 mesh = scene.Mesh(Row(10), {{5, 6, 7, 7, 8, 9}, {1, 2}, {0, 1, 2, 3}});
  Install();
  TriangleRecorder sink;
  prims->EmitTriangles(&sink, mesh);
  EXPECT_EQ(sink.Xs(), (Xs{{5, 6, 7}, {7, 8, 9}, {0, 1, 2}, {1, 3, 2}}));
  for (const auto& t : sink.triangles) EXPECT_EQ(t.kind, TRIKIND_STRIP);
}

// The walker gets the block with its size: the count a strip walk sees is the block's own.
TEST_F(PrimControlTest, IndexStripsWalkTheRecordsWholeIndexBlock) {
  u32 mesh = scene.Mesh(Row(10), {{5, 6, 7, 7, 8, 9}, {1, 2}, {0, 1, 2, 3}});
  Install();
  // The walker hands out strips as stored, with the repeated 7 and the two-index strip still in
  // place. Splitting runs and skipping short strips belongs to EmitTriangles, so other users of
  // the walker must do this themselves.
  ZPrimStrips strips = prims->IndexStrips(mesh);
  const u8* indices = nullptr;
  u32 length = 0;
  std::vector<std::vector<u16>> walked;
  while (strips.Next(&indices, &length)) {
    walked.emplace_back();
    // The block is a byte pointer, so each 16-bit index is fetched through Index instead of by
    // subscripting.
    for (u32 i = 0; i < length; ++i) walked.back().push_back(ZPrimStrips::Index(indices, i));
  }
  EXPECT_EQ(walked, (std::vector<std::vector<u16>>{{5, 6, 7, 7, 8, 9}, {1, 2}, {0, 1, 2, 3}}));
  EXPECT_FALSE(prims->IndexStrips(0).Next(&indices, &length)) << "offset 0 names no record";
}

TEST_F(PrimControlTest, ARunLongerThanAnyFixedArrayIsEmittedWhole) {
  // 6000 vertices in one run give 6000 - 2 = 5998 triangles. Triangles 4999 and 5997 are odd, so
  // their last two corners come out swapped; a run broken up on the way could lose triangles or
  // change this parity.
  std::vector<u16> strip(6000);
  std::iota(strip.begin(), strip.end(), 0);
  u32 mesh = scene.Mesh(Row(6000), {strip});
  Install();
  TriangleRecorder sink;
  prims->EmitTriangles(&sink, mesh);
  ASSERT_EQ(sink.triangles.size(), 5998u);
  EXPECT_EQ(sink.Xs()[4999], (std::vector<float>{4999, 5001, 5000}));
  EXPECT_EQ(sink.Xs().back(), (std::vector<float>{5997, 5999, 5998}));
}

TEST_F(PrimControlTest, MaskedEmissionTakesTheChainsMeshesWhoseFlagsMatch) {
  u32 first = scene.Mesh(Row(3), {{0, 1, 2}});
  u32 second = scene.Mesh({{10, 0, 0}, {11, 0, 0}, {12, 0, 0}}, {{0, 1, 2}});
  u32 light = scene.Light(LIGHTKIND_POINT, {});
  // The mask 4 shares no bit with 1 but one with 6, so a single common bit is enough. The light
  // between the meshes is passed over for drawing, yet it still counts as entry 1 of the chain.
  scene.Set<u32>(first, R::MeshFlagsAt, 1);
  scene.Set<u32>(second, R::MeshFlagsAt, 6);
  scene.Chain({first, light, second});
  Install();
  TriangleRecorder sink;
  prims->EmitTrianglesMasked(&sink, first, 4);
  EXPECT_EQ(sink.Xs(), (Xs{{10, 11, 12}}));
  EXPECT_EQ(prims->GetMeshFlags(second), 6u);
  EXPECT_EQ(prims->GetMeshFlags(light), 0u);
  EXPECT_EQ(prims->GetChainEntry(first, 2), second);
  EXPECT_EQ(prims->GetChainEntry(first, 3), 0u);
}

TEST_F(PrimControlTest, DamagedStripsStopAtTheCheck) {
  // Index 3 does not exist in a mesh of three vertices. Corners are checked triangle by triangle,
  // so 0 1 2 has already reached the sink when 1 2 3 fails.
  u32 mesh = scene.Mesh(Row(3), {{0, 1, 2, 3}});
  u32 words = 0;
  u32 shortBlock = scene.Indices({{0, 1, 2}}, &words);
  u32 cut = scene.Mesh(Row(3), {});
  scene.Set<u32>(cut, R::IndicesAt, shortBlock);
  // The block for one strip of three holds five words: the number of strips, the strip's length
  // and its indices. Claiming one word less leaves the last index outside, and the strip is
  // refused before it emits anything.
  scene.Set<u32>(cut, R::IndexWordsAt, words - 1);
  Install();
  ScopedFatalHook hook;
  TriangleRecorder sink;
  EXPECT_CHECK_FAILS(prims->EmitTriangles(&sink, mesh),
                     "corner[0] < total && corner[1] < total && corner[2] < total");
  EXPECT_EQ(sink.Xs(), (Xs{{0, 1, 2}}));
  EXPECT_CHECK_FAILS(prims->EmitTriangles(&sink, cut), "fits");
  EXPECT_EQ(sink.triangles.size(), 1u);
}

TEST_F(PrimControlTest, ALoopingChainEndsAtTheCheck) {
  u32 mesh = scene.Mesh(Row(3), {{0, 1, 2}});
  // Links the record to itself, so the next offset never becomes 0 and the walk cannot end in the
  // normal way.
  scene.Chain({mesh, mesh});
  Install(64);
  ScopedFatalHook hook;
  TriangleRecorder sink;
  EXPECT_CHECK_FAILS(prims->EmitTrianglesMasked(&sink, mesh, ~0u), "chainFitsBuffer");
}

// Vertex components --------------------------------------------------------------------------------

TEST_F(PrimControlTest, ComponentsAreCopiedOutAndInWithinTheVertexCount) {
  u32 mesh = scene.Mesh(Row(4), {{0, 1, 2, 3}});
  Install();
  EXPECT_EQ(prims->GetComponentCount(mesh, PRIMCOMP_POSITION), 4u);
  // The index component is the raw block, not the bare indices: one strip, its length 4, then 0 1
  // 2 3, six words together.
  EXPECT_EQ(prims->GetComponentCount(mesh, PRIMCOMP_INDICES), 6u);
  ZVec3 positions[4];
  prims->GetVertexData(mesh, PRIMCOMP_POSITION, positions, 4);
  EXPECT_EQ(positions[3], (ZVec3{3, 0, 0}));
  u32 colours[2];
  prims->GetVertexColours(mesh, colours, 2);
  EXPECT_EQ(colours[1], 0xFF000001u);
  // The count is in vertices, not floats: four vertices fill eight floats. Elements 6 and 7 belong
  // to vertex 3, which the writer gave the pair (3, -3).
  float uv[8];
  prims->GetVertexData(mesh, PRIMCOMP_TEXCOORD, uv, 4);
  EXPECT_EQ(uv[6], 3.0f);
  EXPECT_EQ(uv[7], -3.0f);
  u16 indices[6];
  prims->GetVertexData(mesh, PRIMCOMP_INDICES, indices, 6);
  EXPECT_EQ(indices[0], 1);
  EXPECT_EQ(indices[1], 4);
  EXPECT_EQ(indices[5], 3);

  // Two of four normals are replaced. Reading three back shows that the third still has the
  // writer's (0, 1, 0), so a short write leaves the rest alone.
  ZVec3 normals[2] = {{1, 0, 0}, {0, 0, 1}};
  prims->SetVertexData(mesh, PRIMCOMP_NORMAL, normals, 2);
  prims->GetVertexData(mesh, PRIMCOMP_NORMAL, positions, 3);
  EXPECT_EQ(positions[1], (ZVec3{0, 0, 1}));
  EXPECT_EQ(positions[2], (ZVec3{0, 1, 0}));
  ZVec3 strip[8];
  // Here the last argument is the room in the array: the result is cut to it, and 8 still yields
  // the strip's 4. The component copies below refuse a count that is too large instead of
  // shortening it.
  EXPECT_EQ(prims->GetStripPositions(mesh, strip, 3), 3u);
  EXPECT_EQ(strip[2], (ZVec3{2, 0, 0}));
  EXPECT_EQ(prims->GetStripPositions(mesh, strip, 8), 4u);

  ScopedFatalHook hook;
  ZVec3 many[5];
  EXPECT_CHECK_FAILS(prims->GetVertexData(mesh, PRIMCOMP_POSITION, many, 5), "count <= available");
  EXPECT_CHECK_FAILS(prims->SetVertexData(mesh, PRIMCOMP_POSITION, many, 5), "count <= available");
  EXPECT_CHECK_FAILS(prims->GetComponentCount(mesh, 3), "knownComponent");
}

TEST_F(PrimControlTest, MeshFieldsAnswerOnlyForMeshes) {
  // The triangle count comes from the vertex count and not from the strips: six vertices answer 2
  // although the one strip holds a single triangle. Setting it to 1 therefore stores 3 vertices.
  u32 mesh = scene.Mesh(Row(6), {{0, 1, 2}});
  scene.Set<u32>(mesh, R::CountAAt, 7);
  scene.Set<u32>(mesh, R::CountBAt, 8);
  scene.Set<u32>(mesh, R::VertexSetsAt, 1);
  u32 light = scene.Light(LIGHTKIND_POINT, {});
  Install();
  u32 a = 0, b = 0, sets = 0;
  EXPECT_TRUE(prims->GetMeshCounts(mesh, &a, &b, &sets));
  EXPECT_EQ(std::vector<u32>({a, b, sets}), (std::vector<u32>{7, 8, 1}));
  EXPECT_FALSE(prims->GetMeshCounts(light, &a, &b, &sets));
  // The stored number of sets is 1, and a single set does not count as having vertex sets.
  EXPECT_FALSE(prims->HasVertexSets(mesh));
  EXPECT_EQ(prims->GetTriangleCount(mesh), 2u);
  prims->SetTriangleCount(mesh, 1);
  EXPECT_EQ(prims->GetTriangleCount(mesh), 1u);
  EXPECT_EQ(R::Get<u16>(Record(mesh), R::VertexCountAt), 3);
  prims->SetPrimTag(mesh, 0x1234);
  EXPECT_EQ(R::Get<u32>(Record(mesh), R::TagAt), 0x1234u);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(prims->GetComponentCount(light, PRIMCOMP_POSITION),
                     "R::GetType(header) == PRIMTYPE_MESH");
}

// Copies ------------------------------------------------------------------------------------------------

TEST_F(PrimControlTest, AChainCopyIsLinkedInOrderAndCanOwnItsVertices) {
  u32 first = scene.Mesh(Row(3), {{0, 1, 2}});
  u32 second = scene.Light(LIGHTKIND_SPOT, {});
  scene.Chain({first, second});
  // Template 0 names the chain's first record, and instantiating it copies the light behind it
  // too.
  scene.Templates({first});
  Install();

  u32 copy = prims->InstantiateTemplate(0);
  ASSERT_NE(copy, 0u);
  EXPECT_TRUE(prims->IsDynamicPrim(copy));
  // The copies lie one behind the other, and the links are rewritten to the copies' own offsets.
  // The last one ends the new chain with 0.
  u32 copiedLight = prims->GetChainEntry(copy, 1);
  EXPECT_EQ(copiedLight, copy + R::MeshBytes);
  EXPECT_EQ(prims->GetPrimType(copiedLight), PRIMTYPE_LIGHT);
  EXPECT_EQ(R::GetNext(Record(copiedLight)), 0u);
  EXPECT_EQ(R::Get<u32>(Record(copy), R::VerticesAt), R::Get<u32>(Record(first), R::VerticesAt))
      << "without component flags the copy shares the vertices";

  // Asking for positions places a private vertex block directly behind the new record and points
  // the record at it. Without that, the write below would move the original's vertex as well.
  u32 own = prims->DuplicatePrim(first, PRIMCOMP_POSITION);
  u32 vertices = R::Get<u32>(Record(own), R::VerticesAt);
  EXPECT_EQ(vertices, own + R::MeshBytes);
  ZVec3 moved = {9, 9, 9};
  prims->SetVertexData(own, PRIMCOMP_POSITION, &moved, 1);
  ZVec3 original;
  prims->GetVertexData(first, PRIMCOMP_POSITION, &original, 1);
  EXPECT_EQ(original, (ZVec3{0, 0, 0}));

  ScopedFatalHook hook;
  // Vertices can be copied for meshes alone, so a component flag on a light is a failed check.
  EXPECT_CHECK_FAILS(prims->DuplicatePrim(second, PRIMCOMP_POSITION), "R::GetType(record) == PRIMTYPE_MESH");
}

// A type, a light kind and the record length expected for them. The kind is left at 0 for types
// that are not lights.
struct HeaderSizeCase {
  u16 type;
  u8 kind;
  u32 size;
};

class HeaderSizeTest : public PrimControlTest, public ::testing::WithParamInterface<HeaderSizeCase> {};

TEST_P(HeaderSizeTest, FollowsTheTypeAndLightKind) {
  // The common header is enough here: the size is worked out from the type and kind, before the
  // length of the full record is known.
  u8 record[R::HeaderBytes] = {};
  R::Put<u16>(record, R::TypeAt, GetParam().type);
  record[R::LightKindAt] = GetParam().kind;
  EXPECT_EQ(prims->GetPrimHeaderSize(record), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Types, HeaderSizeTest,
                         ::testing::Values(HeaderSizeCase{PRIMTYPE_MESH, 0, 124},
                                           HeaderSizeCase{PRIMTYPE_SKINNED, 0, 160},
                                           HeaderSizeCase{PRIMTYPE_MESHEX, 0, 132},
                                           HeaderSizeCase{PRIMTYPE_LIGHT, LIGHTKIND_SPOT, 56},
                                           HeaderSizeCase{PRIMTYPE_LIGHT, LIGHTKIND_POINT, 36},
                                           HeaderSizeCase{PRIMTYPE_LIGHT, LIGHTKIND_SPOTEX, 60},
                                           HeaderSizeCase{PRIMTYPE_LIGHT, LIGHTKIND_CONSTANT, 28}));

// Copying relies on this size, so a type or light kind without one has to stop at a check instead
// of yielding a guess.
TEST_F(PrimControlTest, RecordsWithoutASizeAreRefused) {
  u8 record[R::HeaderBytes] = {};
  R::Put<u16>(record, R::TypeAt, PRIMTYPE_MARKER);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(prims->GetPrimHeaderSize(record), "a primitive type with a known size");
  EXPECT_TRUE(log.Contains("ERROR: Unable to determine size of primitive type 2"));
  R::Put<u16>(record, R::TypeAt, PRIMTYPE_LIGHT);
  record[R::LightKindAt] = 4;
  EXPECT_CHECK_FAILS(prims->GetPrimHeaderSize(record), "kind <= LIGHTKIND_CONSTANT");
}

TEST_F(PrimControlTest, AMergedRangeStartsStepsBelowOne) {
  u32 a = scene.Mesh(Row(3), {});
  u32 b = scene.Mesh(Row(3), {});
  u32 target = scene.Mesh(Row(3), {});
  scene.Set<float>(a, R::RangeStartAt, 1.0f);
  scene.Set<float>(a, R::RangeEndAt, 0.25f);
  scene.Set<float>(b, R::RangeStartAt, 1.0f);
  scene.Set<float>(b, R::RangeEndAt, 0.75f);
  scene.Chain({a, b});
  Install();
  // Both starts are 1, so the step count is trunc(0 x 6375 + 0.5) + 1 = 1, and the merged start
  // lies one step below 1. The end is 0.75 from b, not 0.25 from a.
  prims->MergeRange(a, target);
  EXPECT_FLOAT_EQ(R::Get<float>(Record(target), R::RangeStartAt), 1.0f - 1.0f / 6375.0f);
  EXPECT_EQ(R::Get<float>(Record(target), R::RangeEndAt), 0.75f);
  // A start of 0.5 gives trunc(0.5 x 6375 + 0.5) + 1 steps, at most 64.
  R::Put<float>(Record(b), R::RangeStartAt, 0.995f);
  // 0.005 x 6375 is 31.875; adding 0.5 and truncating gives 32, and one more makes 33 steps.
  prims->MergeRange(a, target);
  EXPECT_FLOAT_EQ(R::Get<float>(Record(target), R::RangeStartAt), 1.0f - 33.0f / 6375.0f);
  R::Put<float>(Record(b), R::RangeStartAt, 0.5f);
  // The formula gives 3189 steps here, so the limit of 64 decides.
  prims->MergeRange(a, target);
  EXPECT_FLOAT_EQ(R::Get<float>(Record(target), R::RangeStartAt), 1.0f - 64.0f / 6375.0f);
}

// Lights ------------------------------------------------------------------------------------------------

TEST_F(PrimControlTest, APointLightIsStoredWithItsFallOffInsideItsRange) {
  Install();
  u32 light = prims->CreateLight(LIGHTKIND_POINT);
  const u8* record = Record(light);
  EXPECT_EQ(R::GetType(record), PRIMTYPE_LIGHT);
  EXPECT_EQ(record[R::LightKindAt], LIGHTKIND_POINT);
  EXPECT_EQ(record[R::MarkerByteAt], 0);

  ZLightRecord source;
  source.colour = 0xFF102030;
  source.multiplier = 2.0f;
  // Near and far are equal on purpose: their difference would be 0 and its inverse undefined. The
  // stored near range becomes 9, one below the far range, which makes the inverse 1 / (10 - 9) =
  // 1.
  source.nearRange = 10.0f;
  source.farRange = 10.0f;
  ASSERT_TRUE(prims->SetPointLight(light, source));
  EXPECT_EQ(R::Get<u32>(record, 16), 0xFF102030u);
  EXPECT_EQ(R::Get<float>(record, 20), 2.0f);
  EXPECT_EQ(R::Get<float>(record, 24), 9.0f);
  EXPECT_EQ(R::Get<float>(record, 28), 10.0f);
  EXPECT_EQ(R::Get<float>(record, 32), 1.0f);

  ZLightRecord read;
  ASSERT_TRUE(prims->GetPointLight(light, &read));
  EXPECT_EQ(read.kind, LIGHTKIND_POINT);
  EXPECT_EQ(read.nearRange, 9.0f);
  EXPECT_EQ(read.inverse, 1.0f);
  // 2 x (1 - (10 - 9.5)) x ... at 9.5: clamp(0.5 x 1) x 2 times the sum of red, green and blue.
  EXPECT_FLOAT_EQ(prims->GetLightStrength(light, 9.5f), 1.0f * float(0x10 + 0x20 + 0x30));

  // A spot's fields never reach past the point light's 36 bytes.
  u32 next = prims->CreateMarker(1, 2, 3);
  source.fallOff = source.hotSpot = 0.5f;
  prims->SetSpotLight(light, source);
  EXPECT_EQ(R::GetType(Record(next)), PRIMTYPE_MARKER);
  EXPECT_EQ(R::Get<u16>(Record(next), R::MaterialIdAt), 1);
}

TEST_F(PrimControlTest, ASpotsConeIsStoredWithItsCosines) {
  Install();
  u32 spot = prims->CreateLight(LIGHTKIND_SPOTEX);
  ZLightRecord source;
  source.nearRange = 5.0f;
  source.farRange = 50.0f;
  // Equal angles make the difference of the cosines 0, so the stored cone inverse is 1 instead of
  // a division by zero. The range inverse is 1 / (50 - 5).
  source.fallOff = source.hotSpot = 0.4f;
  source.aspect = 2.0f;
  prims->SetSpotLightEx(spot, source);
  ZLightRecord read;
  ASSERT_TRUE(prims->GetSpotLightEx(spot, &read));
  EXPECT_EQ(read.coneInverse, 1.0f) << "equal angles";
  EXPECT_FLOAT_EQ(read.cosFallOff, std::cos(0.4f));
  EXPECT_FLOAT_EQ(read.inverse, 1.0f / 45.0f);
  EXPECT_EQ(read.aspect, 2.0f);
  source.hotSpot = 0.2f;
  prims->SetSpotLightEx(spot, source);
  // The plain spot reader also accepts the extended kind. With 0.2 and 0.4 the cosines differ by
  // about 0.059, so the inverse is about 16.9.
  prims->GetSpotLight(spot, &read);
  EXPECT_FLOAT_EQ(read.coneInverse, 1.0f / (std::cos(0.2f) - std::cos(0.4f)));

  ScopedFatalHook hook;
  // A constant light cannot be made at run time through this call, so tests that need one let the
  // scene writer store it.
  EXPECT_CHECK_FAILS(prims->CreateLight(LIGHTKIND_CONSTANT), "size");
}

TEST_F(PrimControlTest, AConstantLightHasNoReachAndKeepsItsSecondColour) {
  ZLightRecord constant;
  constant.colour = 0x00FFFFFF;
  constant.multiplier = 0.5f;
  u32 light = scene.Light(LIGHTKIND_CONSTANT, constant);
  Install();
  ZLightRecord source;
  source.colour = 0x00010203;
  source.multiplier = 3.0f;
  source.constantWord = 0x00405060;
  prims->SetConstantLight(light, source);
  ZLightRecord read;
  ASSERT_TRUE(prims->GetConstantLight(light, &read));
  EXPECT_EQ(read.constantWord, 0x00405060u);
  ZVec3 centre, half;
  ASSERT_TRUE(prims->GetPrimBounds(light, &centre, &half));
  EXPECT_EQ(half, (ZVec3{0, 0, 0}));
  // Distance plays no part for this kind: multiplier 3 times the colour sum 1 + 2 + 3 gives 18,
  // even at 1000.
  EXPECT_FLOAT_EQ(prims->GetLightStrength(light, 1000.0f), 3.0f * 6.0f);
}

TEST_F(PrimControlTest, ALightsColourIsScaledOnce) {
  ZLightRecord light;
  light.colour = 0x80402010;
  u32 offset = scene.Light(LIGHTKIND_POINT, light);
  Install();
  // The first call turns 40, 20 and 10 (hex) into C0, 60 and 30 and sets the flag. The second
  // finds the flag and leaves the colour alone; without it the factor would be applied twice.
  prims->ScaleLightColour(offset, 3.0f);
  prims->ScaleLightColour(offset, 3.0f);
  EXPECT_EQ(R::Get<u32>(Record(offset), 16), 0xFFC06030u);
  EXPECT_EQ(Record(offset)[R::LightFlagsAt], R::LightColourScaled);
}

TEST_F(PrimControlTest, ColoursConvertToAndFromFloats) {
  u32 colour = 0;
  // The arguments run red, green, blue, alpha, while the word has alpha on top. Products are
  // truncated: 0.5 x 255 = 127.5 becomes 7F and 0.25 x 255 = 63.75 becomes 3F.
  prims->ColourFromFloats(&colour, 1.0f, 0.5f, 0.0f, 0.25f);
  EXPECT_EQ(colour, 0x3FFF7F00u);
  float rgba[4];
  // Because of that truncation the way back gives 127/255 and not 0.5, so repeated conversion can
  // darken a colour.
  prims->ColourToFloats(rgba, 0x3FFF7F00u);
  EXPECT_EQ(rgba[0], 1.0f);
  EXPECT_FLOAT_EQ(rgba[1], 127.0f / 255.0f);
  EXPECT_EQ(rgba[2], 0.0f);
  EXPECT_FLOAT_EQ(rgba[3], 63.0f / 255.0f);
}

// Bounds and plane lists ---------------------------------------------------------------------------

TEST_F(PrimControlTest, BoundsComeFromTheBoundsBlock) {
  u32 mesh = scene.Mesh({{-2, 0, 4}, {6, 2, 8}}, {});
  // A mesh record whose offsets are all 0 has no bounds block. That is a failed check, whereas
  // offset 0 in place of a record simply answers false.
  u32 bare = scene.Record(PRIMTYPE_MESH, R::MeshBytes, 0, 0, 0, 0);
  Install();
  ZVec3 centre, half;
  ASSERT_TRUE(prims->GetPrimBounds(mesh, &centre, &half));
  EXPECT_EQ(centre, (ZVec3{2, 1, 6}));
  EXPECT_EQ(half, (ZVec3{4, 1, 2}));
  EXPECT_FALSE(prims->GetPrimBounds(0, &centre, &half));
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(prims->GetPrimBounds(bare, &centre, &half), "bounds");
}

// A node's box is its primitive's first record's: a chain's first record holds them all (a flat
// floor first, then the walls above it and a light).
TEST_F(PrimControlTest, AChainsFirstRecordIsBoundedAroundTheWholeChain) {
  u32 floor = scene.Mesh({{-4, 0, -4}, {4, 0, 4}}, {});
  u32 light = scene.Light(LIGHTKIND_POINT, {});
  u32 walls = scene.Mesh({{-4, 0, 4}, {4, 3, 5}}, {});
  scene.Chain({floor, light, walls});
  Install();
  ZVec3 centre, half;
  // The floor alone would have half sizes (4, 0, 4). Together with the walls the box runs from
  // (-4, 0, -4) to (4, 3, 5), and the light adds nothing to it.
  ASSERT_TRUE(prims->GetPrimBounds(floor, &centre, &half));
  EXPECT_EQ(centre, (ZVec3{0, 1.5f, 0.5f}));
  EXPECT_EQ(half, (ZVec3{4, 1.5f, 4.5f}));
  ASSERT_TRUE(prims->GetPrimBounds(walls, &centre, &half));
  EXPECT_EQ(half, (ZVec3{4, 1.5f, 0.5f})) << "the others keep their own";
}

TEST_F(PrimControlTest, PlaneListsDecideWhatLiesInside) {
  // The slab 0 <= x <= 10: outside where x < 0 or x > 10.
  u32 planes = scene.Planes({{-1, 0, 0, 0}, {1, 0, 0, -10}});
  u32 mesh = scene.Mesh(Row(3), {});
  // The planes hang on the chain's second record, while the sphere tests ask the first, so the
  // list has to be found along the chain.
  scene.Set<u32>(mesh, R::PlanesAt, planes);
  u32 open = scene.Mesh(Row(3), {});
  scene.Chain({open, mesh});
  Install();
  // The whole sphere must fit. At radius 5 it touches both planes, which still counts as inside;
  // at 5.5 it sticks out by 0.5 on either side.
  EXPECT_TRUE(prims->IsSphereInside(open, {5, 0, 0}, 5.0f));
  EXPECT_FALSE(prims->IsSphereInside(open, {5, 0, 0}, 5.5f));
  // Without a record there are no planes, and nothing is excluded.
  EXPECT_TRUE(prims->IsSphereInside(0, {50, 0, 0}, 1.0f));

  ZMat3 turned;
  turned.SetIdentity();
  // A box needs just to overlap the slab, unlike a sphere: around 11 with half size 2 it reaches
  // back to 9, around 13 no further than 11.
  EXPECT_TRUE(prims->IsBoxInside(mesh, turned, {11, 0, 0}, {2, 1, 1})) << "the box reaches back inside";
  EXPECT_FALSE(prims->IsBoxInside(mesh, turned, {13, 0, 0}, {2, 1, 1}));
  // The quick test: beyond the largest half size is outside although the turned box would reach.
  Mat3FromAxisAngle(turned, {0, 1, 0}, 0.78539816f);
  // The centre is 2.1 past the plane, more than the largest half size 2, so the quick test rejects
  // it although the turned box reaches about 2.83 along x. At 12.0 the distance is not above 2,
  // and the exact test accepts the box.
  EXPECT_FALSE(prims->IsBoxInside(mesh, turned, {12.1f, 0, 0}, {2, 1, 2}));
  EXPECT_TRUE(prims->IsBoxInside(mesh, turned, {12.0f, 0, 0}, {2, 1, 2}));
}

// Materials ---------------------------------------------------------------------------------------

struct NamedTextures : ZTextureDirectory {
  ZTextureEntry* GetEntry(u32 id, u32) override {
    // The directory's own address serves as a recognisable entry pointer. It is good for
    // comparison and must not be read as a texture entry.
    return id == 7 ? reinterpret_cast<ZTextureEntry*>(this) : nullptr;
  }
  const char* GetName(u32 id) override { return id == 7 ? "Rock_Wall" : id == 9 ? "Grass" : nullptr; }
  u32 GetListLength(u32 id) override { return id == 9 ? 4 : id == 3 ? 6 : 0; }
  u32 GetMaterialIndex(u32 id) override { return id == 7 ? 12 : 0; }
};

TEST_F(PrimControlTest, MaterialsAreFoundByTheirTexturesNames) {
  u32 bare = scene.Mesh(Row(3), {});
  u32 rock = scene.Mesh(Row(3), {});
  u32 grass = scene.Mesh(Row(3), {});
  scene.Set<u16>(rock, R::MaterialIdAt, 0x1807);  // the bits above the low 11 are no texture's
  scene.Set<u16>(grass, R::MaterialIdAt, 9);
  scene.Set<u32>(grass, R::Layer2TextureAt, 3);
  scene.Chain({bare, rock, grass});
  Install();
  NamedTextures textures;
  renderer.SetTextureDirectory(&textures);

  // A null pattern behaves like "*": both take the first record whose texture has a name, which
  // passes over bare.
  EXPECT_EQ(prims->FindPrimByMaterial(bare, nullptr), rock);
  EXPECT_EQ(prims->FindPrimByMaterial(bare, "*"), rock);
  // Matching ignores case and a star stands for any run of characters, so "gr*" finds Grass and
  // "*wall" finds Rock_Wall. The id returned keeps its upper bits, while the directory is asked
  // for 0x1807 & 0x7FF = 7.
  EXPECT_EQ(prims->FindPrimByMaterial(bare, "gr*"), grass);
  EXPECT_EQ(prims->FindMaterialId(bare, "*wall"), 0x1807u);
  EXPECT_EQ(prims->FindMaterialId(bare, "sand"), 0u);
  EXPECT_EQ(prims->GetMaterial(rock), reinterpret_cast<ZTextureEntry*>(&textures));
  EXPECT_EQ(prims->GetMaterial(bare), nullptr);

  u32 length = 0;
  // The answer 6 belongs to the second layer's texture 3, not to material id 9, whose list has 4.
  // A length of 0, as for the rock, answers false.
  EXPECT_TRUE(prims->GetTextureListLength(grass, &length));
  EXPECT_EQ(length, 6u);
  EXPECT_FALSE(prims->GetTextureListLength(rock, &length));
  u32 index = 99;
  EXPECT_TRUE(prims->GetPrimMaterialIndex(rock, &index));
  EXPECT_EQ(index, 12u);
  EXPECT_FALSE(prims->GetPrimMaterialIndex(0, &index));

  u32 copy = prims->DuplicatePrim(bare, 0);
  R::Put<u32>(Record(rock), R::MaterialWordAt, 0xABCD);
  prims->CopyMaterial(copy, rock);
  EXPECT_EQ(R::Get<u16>(Record(copy), R::MaterialIdAt), 0x1807);
  EXPECT_EQ(R::Get<u32>(Record(copy), R::MaterialWordAt), 0xABCDu);
  // The directory is a local variable and the renderer outlives it, so it has to be detached
  // before the test returns.
  renderer.SetTextureDirectory(nullptr);
}

// Draw memory ----------------------------------------------------------------------------------------

TEST_F(PrimControlTest, DrawMemoryComesFromTheFirstWindowsDrawBase) {
  // Each missing stage answers null instead of failing a check: no window, a window whose frame
  // buffers are not created, and later a count of 0.
  EXPECT_EQ(prims->AllocDraw24(2), nullptr) << "no window";
  ZRenderDraw window;
  EXPECT_EQ(prims->AllocDraw24(2), nullptr) << "a draw base without its arena";
  window.GetDrawBase()->CreateFrameBuffers();
  EXPECT_EQ(prims->AllocDraw40(0), nullptr);
  auto* cleared = static_cast<u8*>(prims->AllocDraw8(3));
  ASSERT_NE(cleared, nullptr);
  // Three elements of 8 bytes make 24, and the block arrives filled with zeros.
  EXPECT_EQ(std::count(cleared, cleared + 24, 0), 24);
  void* block = prims->AllocDraw68(2);
  ASSERT_NE(block, nullptr);
  // Writes the full 2 x 68 bytes to show that the block is that large. The free calls are given
  // the same count as the allocation.
  memset(block, 1, 136);
  prims->FreeDraw68(block, 2);
  prims->FreeDraw8(cleared, 3);
}

// Range allocator ---------------------------------------------------------------------------------

TEST(RangeAllocatorTest, HandsOutBestFitsFromOneOn) {
  // A size of 100 gives out 1 to 99, so 0 is never a valid start. After 10, 20 and 5 the free tail
  // is 36 to 99, exactly the 64 requested later.
  ZRangeAllocator ranges(100);
  EXPECT_EQ(ranges.Alloc(10), 1u);
  EXPECT_EQ(ranges.Alloc(20), 11u);
  EXPECT_EQ(ranges.Alloc(5), 31u);
  ranges.Free(11, 20);
  // Both the hole of 20 and the longer tail would do; best fit takes the hole and keeps the tail
  // whole for the large request.
  EXPECT_EQ(ranges.Alloc(20), 11u) << "the freed range fits exactly";
  EXPECT_EQ(ranges.Alloc(64), 36u);
  EXPECT_EQ(ranges.Alloc(1), ZRangeAllocator::NoRange);
  // Free needs the length as well as the start. Neither freed range holds 30 alone; joined they
  // cover 1 to 30.
  ranges.Free(1, 10);
  ranges.Free(11, 20);
  EXPECT_EQ(ranges.Alloc(30), 1u) << "neighbours merge";
}

}  // namespace
