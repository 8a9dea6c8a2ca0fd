// The skinned handlers and drawers: the bone palette loaded into the skinning shader's registers,
// and the vertices deformed on the processor (both loops) against positions worked out by hand, and
// their strips drawn joined.
#include <cstring>
#include <ostream>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zbonesswdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zbonesvsdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zskinswhandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zskinvshandlerd3d.h"
#include "platform/d3d8/buffer.h"
#include "platform/d3d8/device.h"
#include "tests/renderd3d/stripdrawertest.h"

using d3d8::CallId;
using R = ZPrimRecord;

namespace {

// Writes small skinned meshes and bone matrices, draws them through the vertex shader handler or
// the processor handler, and checks what reaches the device. Vertices, strips and group table are
// written first; then the writer is installed, handler and drawer are made from the record's
// offset, and one frame is drawn with the log cleared just before. The shader path is judged by
// its constant registers, the processor path by the vertices and indices read back from the
// dynamic buffers. The last test calls both deforming loops directly, without a device.
struct BoneGroup {
  // Both are counted in floats, 12 to a bone: {168, 144} is 14 bones starting at bone 12.
  u32 count, start;
};

// Bone numbers are stored multiplied by the record's scale and cut to a byte, so a bone whose
// product passes 255 would wrap. The texture coordinates repeat x and y of the position, which
// lets a test tell from u which source vertex an output came from.
ZSkinVertex SkinVertex(const ZVec3& position, const ZVec3& normal, float w0, float w1, u8 bone0, u8 bone1) {
  ZSkinVertex vertex = {};
  vertex.position = position;
  vertex.normal = normal;
  vertex.weights[0] = w0;
  vertex.weights[1] = w1;
  vertex.bones[0] = u8(bone0 * R::SkinnedBoneScale);
  vertex.bones[1] = u8(bone1 * R::SkinnedBoneScale);
  vertex.colour = 0xFF336699;
  vertex.u = position.x;
  vertex.v = position.y;
  return vertex;
}

// Answers the record's offset, which becomes the primitive of the geom entry's primitive entry.
// The data blocks are written before the record because the record stores their offsets; the
// vertex count is cut to 16 bits.
u32 WriteSkinned(PrimBufferWriter& writer, const std::vector<ZSkinVertex>& vertices,
                 const std::vector<std::vector<u16>>& strips, const std::vector<BoneGroup>& groups) {
  const u32 data = writer.Bytes(vertices.data(), u32(vertices.size() * sizeof(ZSkinVertex)));
  u32 words = 0;
  const u32 indices = writer.Indices(strips, &words);
  const u32 palette = writer.Bytes(groups.data(), u32(groups.size() * sizeof(BoneGroup)));
  const u32 record =
      writer.Record(PRIMTYPE_SKINNED, R::SkinnedBytes, data, u16(vertices.size()), indices, words);
  // The group table is not among the arguments of Record, so its count and offset are set
  // afterwards.
  writer.Set<u32>(record, ZMeshRecordD3D::GroupCountAt, u32(groups.size()));
  writer.Set<u32>(record, ZMeshRecordD3D::GroupsAt, palette);
  return record;
}

// Bone 0: no rotation, moved by (1, 0, 0). Bone 1: a quarter turn about z (x to y), moved by (0, 2, 0).
const float TwoBones[24] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0};

class SkinnedDrawerTest : public StripDrawerTest {
 protected:
  // The skinning block belongs to this class and is destroyed before the base class's members. The
  // drawer therefore goes first, and the geom entry's borrowed pointer is cleared so that nothing
  // in the base destructor can follow it into freed memory.
  ~SkinnedDrawerTest() override {
    drawer.reset();
    geom.skin = nullptr;
  }
  // A skinning block of the bones whose per-frame matrices are the floats (12 a bone).
  void SetBones(u32 bones, const float* floats) {
    // Assigning may move the vector's storage, so the geom entry's pointer is taken again after
    // it. A second call makes an earlier pointer into the block invalid.
    m_skin.assign(ZSkinEntry::BlockBytes(bones, false), 0);
    geom.skin = reinterpret_cast<ZSkinEntry*>(m_skin.data());
    // The count is kept in a byte, which limits a test to 255 bones.
    geom.boneCount = u8(bones);
    // 48 bytes are the 12 floats of one bone, a matrix of three rows of four.
    memcpy(geom.skin->GetBoneMatrices2(bones), floats, bones * 48);
  }
  // The handler made directly and its instance's drawer.
  template <class Handler>
  void MakeSkinnedDrawer(u32 primitive) {
    // The primitive buffer has to be installed by now, as this is an offset into it. The handler
    // is owned by the fixture and makes the drawer, so it must be set up first.
    prim.primitive = primitive;
    auto* made = new Handler(&prim, drawBase);
    handler.reset(made);
    drawer.reset(made->CreateDrawer(&instance, drawBase));
  }

 private:
  std::vector<u8> m_skin;
};

// 26 bones are 312 floats, and four floats fill one register. The first group's 144 floats take 36
// registers from 17, the second's 168 floats take 42 from 53, so the last one used is 94.
TEST_F(SkinnedDrawerTest, PaletteGroupsLoadTheirShaderRegistersInOrder) {
  ASSERT_TRUE(Open(true));
  std::vector<float> bones(26 * 12);
  // Each float holds its own index, so a register's content tells which palette float was loaded
  // there.
  for (size_t i = 0; i < bones.size(); ++i) bones[i] = float(i);
  SetBones(26, bones.data());
  PrimBufferWriter writer;
  // One vertex used three times is enough to cause a draw; the test looks at the registers and not
  // at the picture.
  const u32 skinned = WriteSkinned(writer, {SkinVertex({0, 0, 0}, {0, 0, 1}, 1, 0, 0, 0)}, {{0, 0, 0}},
                                   {{144, 0}, {168, 144}});
  Install(writer);
  MakeSkinnedDrawer<ZSkinVSHandlerD3D>(skinned);
  ASSERT_NE(dynamic_cast<ZBonesVSDrawerD3D*>(drawer.get()), nullptr);
  // The draw base's own choice follows the window's vertex shaders.
  std::unique_ptr<ZPrimDeviceX86> chosen(drawBase->CreatePrimHandler(&prim));
  if (d3d->CanUseVertexShaders())
    EXPECT_NE(dynamic_cast<ZSkinVSHandlerD3D*>(chosen.get()), nullptr);
  else
    EXPECT_NE(dynamic_cast<ZSkinSWHandlerD3D*>(chosen.get()), nullptr);
  chosen.reset();
  ASSERT_TRUE(d3d->BeginFrame());
  // Cleared after the frame has begun, so that the calls of device creation and of the frame's
  // start are not counted.
  Log().Clear();
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  std::vector<std::pair<u32, u32>> palette;
  // Other constants are loaded through the same call; the range from the palette's first register
  // up to the fog register keeps those out.
  for (const d3d8::RecordedCall& call : Log().Of(CallId::SetVertexShaderConstant))
    if (call.Arg(0) >= ZBonesVSDrawerD3D::PaletteRegister && call.Arg(0) < ZBonesVSDrawerD3D::FogRegister)
      palette.emplace_back(call.Arg(0), call.Arg(1));
  // Registers 17 to 52, then 53 to 94.
  const std::vector<std::pair<u32, u32>> expected = {{17, 36}, {53, 42}};
  EXPECT_EQ(palette, expected);
  float registers[4] = {};
  // Register 53 starts the second group, so its first component is float 144; the last component
  // of register 94 is float 311, the end of the palette.
  Device()->GetVertexShaderConstant(53, registers, 1);
  EXPECT_EQ(registers[0], 144.0f);
  Device()->GetVertexShaderConstant(94, registers, 1);
  EXPECT_EQ(registers[3], 311.0f);
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), 1u);
}

// v0 follows bone 0 alone; v1 both bones half and half; v2 bone 1 by 0.7 and, as its second
// influence, bone 0 by 0.3.
std::vector<ZSkinVertex> TwoBoneStrip() {
  // For the point (1, 0, 0) bone 0 gives (2, 0, 0) and bone 1 gives (0, 3, 0). Half of each is (1,
  // 1.5, 0); 0.7 of bone 1 with 0.3 of bone 0 is (0.6, 2.1, 0).
  return {SkinVertex({1, 2, 3}, {0, 0, 1}, 1.0f, 0.0f, 0, 0),
          SkinVertex({1, 0, 0}, {1, 0, 0}, 0.5f, 0.5f, 0, 1),
          SkinVertex({1, 0, 0}, {1, 0, 0}, 0.7f, 0.3f, 1, 0)};
}

struct Deformed {
  ZVec3 position, normal;
};
// The blended normals are not brought back to unit length: (0.5, 0.5, 0) is what the weighted sum
// leaves, and the loops are held to that.
const Deformed HandComputed[3] = {
    {{2, 2, 3}, {0, 0, 1}}, {{1, 1.5f, 0}, {0.5f, 0.5f, 0}}, {{0.6f, 2.1f, 0}, {0.3f, 0.7f, 0}}};

// Looks at the first three vertices alone, so a caller with a fourth checks that one itself.
// Positions and normals get a tolerance because weights such as 0.7 have no exact float; colour
// and u must pass through unchanged.
void ExpectHandComputed(const ZStripVertex* out, const std::vector<ZSkinVertex>& source) {
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(out[i].position[c], HandComputed[i].position[c], 1e-5) << "vertex " << i << " axis " << c;
      EXPECT_NEAR(out[i].normal[c], HandComputed[i].normal[c], 1e-5) << "vertex " << i << " axis " << c;
    }
    EXPECT_EQ(out[i].colour, source[size_t(i)].colour);
    EXPECT_EQ(out[i].u, source[size_t(i)].u);
  }
}

class ProcessorSkinning : public SkinnedDrawerTest, public testing::WithParamInterface<bool> {};

TEST_P(ProcessorSkinning, ATwoBoneStripLandsWhereWorkedOutByHand) {
  const bool sse = GetParam();
  ASSERT_TRUE(Open(true));
  // Chosen before the handler is made, since the handler holds the SSE records or none according
  // to this setting.
  d3d->SetProcessorFeatures(true, sse);
  SetBones(2, TwoBones);
  PrimBufferWriter writer;
  const std::vector<ZSkinVertex> source = TwoBoneStrip();
  // Two bones of 12 floats make the single group of 24.
  const u32 skinned = WriteSkinned(writer, source, {{0, 1, 2}}, {{24, 0}});
  Install(writer);
  MakeSkinnedDrawer<ZSkinSWHandlerD3D>(skinned);
  EXPECT_EQ(static_cast<ZSkinSWHandlerD3D*>(handler.get())->GetRecords() != nullptr, sse);
  // A batch before moves the vertices' place in the dynamic buffer.
  ASSERT_NE(d3d->UserVertices().Lock(5), nullptr);
  d3d->UserVertices().Unlock();
  ASSERT_TRUE(d3d->BeginFrame());
  Log().Clear();
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  // Read after the draw, when it names the place of the batch just drawn: 5, behind the five
  // vertices locked before.
  const u32 base = d3d->UserVertices().GetBatchStart();
  EXPECT_EQ(base, 5u);
  const d3d8::RecordedCall* draw = Log().Last(CallId::DrawIndexedPrimitive);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->Arg(1), base) << "the minimum index";
  EXPECT_EQ(draw->Arg(2), 3u);
  EXPECT_EQ(draw->Arg(3), d3d->QuadIndexBuffer().GetBatchStart());
  // A strip of three indices is one triangle.
  EXPECT_EQ(draw->Arg(4), 1u);
  u8* data = nullptr;
  // Vertices are 36 bytes, so the three of this batch lie at bytes 180 to 287.
  ASSERT_EQ(d3d->UserVertices().GetVertexBuffer()->Lock(base * 36, 3 * 36, &data, d3d8::Lock::ReadOnly),
            d3d8::Result::Ok);
  ExpectHandComputed(reinterpret_cast<const ZStripVertex*>(data), source);
  d3d->UserVertices().GetVertexBuffer()->Unlock();
  u8* indices = nullptr;
  const u32 first = d3d->QuadIndexBuffer().GetBatchStart();
  // Indices are 16 bits wide: three of them are 6 bytes, from twice the batch's first index.
  ASSERT_EQ(d3d->QuadIndexBuffer().GetIndexBuffer()->Lock(first * 2, 6, &indices, d3d8::Lock::ReadOnly),
            d3d8::Result::Ok);
  const u16* written = reinterpret_cast<const u16*>(indices);
  EXPECT_EQ(written[0], 5u);
  EXPECT_EQ(written[2], 7u) << "indices are moved to the vertices' place";
  d3d->QuadIndexBuffer().GetIndexBuffer()->Unlock();
}

INSTANTIATE_TEST_SUITE_P(Loops, ProcessorSkinning, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "sse" : "plain";
                         });

// Strips of odd and even lengths, one too short to draw, and more strips than one draw takes.
std::vector<StripSet> StripSets() {
  std::vector<std::vector<u16>> many;
  // 300 strips of four different vertices, all below 10 to suit the mesh of the test. Each strip
  // gives two triangles.
  for (u16 i = 0; i < 300; ++i) many.push_back({u16(i % 4), u16(4 + i % 3), u16(8), u16(9)});
  return {{"OneTriangle", {{0, 1, 2}}, 1},
          {"EvenAndOddLengths", {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 1, 2}, {3, 4, 5, 6}}, 1},
          {"AStripWithoutATriangle", {{0, 1, 2}, {3, 4}, {5, 6, 7, 8}}, 1},
          {"MoreStripsThanOneDrawTakes", many, 2}};
}

class ProcessorSkinnedStrips : public SkinnedDrawerTest, public testing::WithParamInterface<StripSet> {};

TEST_P(ProcessorSkinnedStrips, DrawTheTrianglesOfEveryStripInFewDraws) {
  const StripSet& set = GetParam();
  ASSERT_TRUE(Open(true));
  SetBones(2, TwoBones);
  std::vector<ZSkinVertex> vertices;
  // Ten vertices, as the strips name indices up to 9. All follow bone 0 alone; their positions
  // play no part here.
  for (int i = 0; i < 10; ++i) vertices.push_back(SkinVertex({float(i), 0, 0}, {0, 0, 1}, 1.0f, 0.0f, 0, 0));
  PrimBufferWriter writer;
  const u32 skinned = WriteSkinned(writer, vertices, set.strips, {{24, 0}});
  Install(writer);
  MakeSkinnedDrawer<ZSkinSWHandlerD3D>(skinned);
  ASSERT_TRUE(d3d->BeginFrame());
  Log().Clear();
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  const u32 base = d3d->UserVertices().GetBatchStart();
  std::vector<Triangle> expected;
  for (const std::vector<u16>& strip : set.strips) {
    std::vector<u16> placed;
    // The drawer adds the batch's start to the indices it writes, so the expected strips are moved
    // by the same amount.
    for (u16 index : strip) placed.push_back(u16(index + base));
    AddStripTriangles(placed.data(), u32(placed.size()), &expected);
  }
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), set.draws);
  // Joining strips puts in triangles with equal corners, which the helper leaves out on both
  // sides. What remains must agree in order and winding as well as in number.
  EXPECT_EQ(DrawnStripTriangles(d3d->QuadIndexBuffer().GetIndexBuffer()), expected);
}

INSTANTIATE_TEST_SUITE_P(Sets, ProcessorSkinnedStrips, testing::ValuesIn(StripSets()),
                         [](const testing::TestParamInfo<StripSet>& info) { return info.param.name; });

TEST(BonesSWDrawerTest, BothLoopsAgreeOnEveryInfluenceRule) {
  auto palette = std::make_unique<ZBonesSWDrawerD3D::Palette>();
  memcpy(palette->floats, TwoBones, sizeof TwoBones);
  auto rewritten = std::make_unique<ZBonesSWDrawerD3D::PaletteSSE>();
  // The SSE loop reads its own layout of the palette and its own vertex records, so both are
  // converted from the data the plain loop uses.
  ZBonesSWDrawerD3D::RewriteForSSE(*palette, rewritten.get());
  std::vector<ZSkinVertex> source = TwoBoneStrip();
  // A bone byte past the palette reads a zero matrix, never memory behind it.
  source.push_back(SkinVertex({1, 1, 1}, {0, 1, 0}, 1.0f, 0.0f, 85, 0));
  std::vector<ZSkinRecordSSE> records;
  for (const ZSkinVertex& vertex : source) records.push_back(ZSkinSWHandlerD3D::MakeRecord(vertex));
  ZStripVertex plain[4], sse[4];
  ZBonesSWDrawerD3D::DeformPlain(reinterpret_cast<const u8*>(source.data()), 4, *palette,
                                 reinterpret_cast<u8*>(plain));
  ZBonesSWDrawerD3D::DeformSSE(records.data(), 4, *rewritten, reinterpret_cast<u8*>(sse));
  ExpectHandComputed(plain, source);
  ExpectHandComputed(sse, source);
  // This vertex hangs on the bone past the palette with full weight, so the zero matrix takes even
  // the translation away and leaves the origin.
  EXPECT_EQ(plain[3].position, (ZVec3{0, 0, 0}));
  EXPECT_EQ(sse[3].position, (ZVec3{0, 0, 0}));
}

}  // namespace
