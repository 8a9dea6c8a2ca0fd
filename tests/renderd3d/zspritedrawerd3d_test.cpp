// Sprite and line drawers on the recording backend: the batches of processor quads, the quads of
// each sprite kind, the weather through the vertex program and on the processor, and line strips.
#include "engine/drawing/_wintel/renderd3d/zspritedrawerd3d.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zlinehandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zspritehandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/drawing/_wintel/zweatherset.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/particlepool.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/recordingdevice.h"
#include "platform/d3d8/recordingobject.h"
#include "tests/renderd3d/renderwindowtest.h"
#include "tools/scenewriter/primbufferwriter.h"

using d3d8::CallId;

namespace {

// A plain global, because an object factory is a function without arguments and has nowhere else
// to leave the object it made. It stays null until a window is opened.
d3d8::RecordingObject* g_spriteObject = nullptr;

// The added reference belongs to the global and is given back in the fixture's destructor. The
// returned one goes to whoever called the factory, so the log and the device can still be read
// whatever that caller does with its own.
d3d8::Object* MakeSpriteTestObject() {
  g_spriteObject = d3d8::RecordingObject::Create();
  g_spriteObject->AddRef();
  return g_spriteObject;
}

// Draws sprites or lines through a real window on the recording device. A test calls Open, then
// MakeSprites or a like helper, then Draw, and after that reads the call log or the vertex
// buffers. Options that affect how the window comes up are set before Open.
class SpriteDrawTest : public RenderWindowTest {
 protected:
  SpriteDrawTest() {
    // The factory is swapped before a window can exist, so the device made in Open is the
    // recording one.
    m_previousFactory = d3d8::SetObjectFactory(MakeSpriteTestObject);
    place.mat.SetIdentity();
    place.pos = {0, 0, 0};
    // The item points at the member, so a test can change the placement at any time before Draw.
    item.matrix = &place;
  }
  // The order matters: the drawer goes before the handler that made it, and both go before their
  // window. Left to the members' own destructors, they would outlive the primitive buffer and the
  // recording object, which are given up here. The object is null if the test never opened a
  // window.
  ~SpriteDrawTest() override {
    drawer.reset();
    handler.reset();
    d3d.reset();
    renderer.SetPrimBuffer(nullptr, 0);
    d3d8::SetObjectFactory(m_previousFactory);
    if (g_spriteObject) g_spriteObject->Release();
    g_spriteObject = nullptr;
  }

  // The window comes back as a raw pointer and the fixture takes ownership; the returned pointer
  // is just for looking. The cast is unchecked and relies on this renderer making a ZRenderD3D.
  ZRenderD3D* Open() {
    system->SetResolution(640, 480, false);
    renderer.Init();
    d3d.reset(static_cast<ZRenderD3D*>(renderer.CreateRenderWindow(MainWindow())));
    return d3d.get();
  }
  // Needs Open first, since it goes through the object that the factory made.
  d3d8::CallLog& Log() const { return g_spriteObject->Log(); }

  // A sprite primitive of the kind installed as the only record; its handler and an instance drawer.
  void MakeSprites(u32 kind, u32 flags = 0) {
    PrimBufferWriter writer;
    // The record starts as zeros, so the fields not set below read as zero. The entry keeps what
    // the writer returned for it, and the buffer is installed before a handler is made from that
    // entry.
    entry.primitive = writer.Zeros(ZPrimRecord::MarkerBytes);
    writer.Set<u16>(entry.primitive, ZPrimRecord::TypeAt, PRIMTYPE_MARKER);
    writer.Set<u32>(entry.primitive, ZPrimRecord::MarkerWord12At, kind);
    writer.Set<u32>(entry.primitive, ZPrimRecord::MarkerWord28At, flags);
    writer.Install(&renderer, writer.Size() + 256);
    MakeDrawer();
  }
  // Returns void because ASSERT_NE can be used in no other kind of function. It stands apart from
  // MakeSprites so that line sets, which have another record, can share it.
  void MakeDrawer() {
    auto* drawBase = static_cast<ZDrawD3D*>(d3d->GetDrawBase());
    handler.reset(drawBase->CreatePrimHandler(&entry));
    ASSERT_NE(handler, nullptr);
    drawer.reset(handler->CreateDrawEntry(nullptr, drawBase));
  }
  // The log is cleared after BeginFrame, so what the frame's start recorded is not counted; calls
  // from EndFrame are. The item keeps the source pointer without copying what it points at, so the
  // source has to live through the call.
  void Draw(const void* source) {
    item.source = source;
    ASSERT_TRUE(d3d->BeginFrame());
    Log().Clear();
    drawer->DrawItem(d3d.get(), &item);
    d3d->EndFrame();
  }
  // The primitive counts of the frame's indexed draws.
  std::vector<u32> DrawnPrimitives() const {
    std::vector<u32> counts;
    // The arguments follow Direct3D 8's DrawIndexedPrimitive: type, lowest vertex, vertex count,
    // first index, primitive count.
    for (const d3d8::RecordedCall& call : Log().Of(CallId::DrawIndexedPrimitive))
      counts.push_back(call.Arg(4));
    return counts;
  }
  // The vertices of the last indexed draw, from the buffer it read.
  template <class Vertex>
  std::vector<Vertex> LastDrawnVertices(ZD3DDynamicBuffer& buffer) const {
    // With several batches this gives the last one alone. The result is empty when nothing was
    // drawn or the lock failed, which is why callers assert the size before they index.
    const d3d8::RecordedCall* draw = Log().Last(CallId::DrawIndexedPrimitive);
    std::vector<Vertex> out(draw ? draw->Arg(2) : 0);
    u8* data = nullptr;
    // The test for empty has to come first: without a draw the size is 0, and the arguments of a
    // null draw are then not read.
    if (out.empty() || d3d8::Failed(buffer.GetVertexBuffer()->Lock(
                           draw->Arg(1) * sizeof(Vertex), u32(out.size() * sizeof(Vertex)), &data, 0)))
      return {};
    memcpy(out.data(), data, out.size() * sizeof(Vertex));
    buffer.GetVertexBuffer()->Unlock();
    return out;
  }

  std::unique_ptr<ZRenderD3D> d3d;
  // Handlers are made with this entry's address, so it is declared before them and outlives them.
  ZPrimEntry entry;
  std::unique_ptr<ZPrimDeviceX86> handler;
  std::unique_ptr<ZPrimInstDrawEntryX86> drawer;
  ZViewD3DPrimInst item;
  ZMatPos place;
  d3d8::ObjectFactory m_previousFactory;
};

// Positions have been through matrix and rotation arithmetic and get a tolerance. Colours and
// texture coordinates must match exactly.
void ExpectCorner(const ZUserVertex& v, float x, float y, float z, u32 colour, float u, float vv) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
  EXPECT_EQ(v.colour, colour);
  EXPECT_EQ(v.u, u);
  EXPECT_EQ(v.v, vv);
}

// Sprite quads ---------------------------------------------------------------------------------------

TEST_F(SpriteDrawTest, FiveThousandSpritesAreDrawnInBatchesOf2048_2048And904) {
  Open();
  MakeSprites(ZSpriteDrawerD3D::KIND_TURNED);
  std::vector<ZSpriteParticle1> particles(5000, ZSpriteParticle1{{0, 0, 10}, 1.0f, 0.0f, 0xFFFFFFFF});
  const ZSpriteSet set = {5000, particles.data()};
  Draw(&set);
  // Two triangles to a sprite, and 5000 = 2048 + 2048 + 904.
  EXPECT_EQ(DrawnPrimitives(), (std::vector<u32>{2 * 2048, 2 * 2048, 2 * 904}));
  for (const d3d8::RecordedCall& call : Log().Of(CallId::DrawIndexedPrimitive))
    EXPECT_EQ(call.Arg(0), u32(d3d8::PrimitiveType::TriangleList));
}

// Turned a quarter: corner (cx, cy) lands at the centre plus size (cy, -cx).
TEST_F(SpriteDrawTest, ATurnedSpriteIsRotatedAndScaledAroundItsCameraSpaceCentre) {
  Open();
  MakeSprites(ZSpriteDrawerD3D::KIND_TURNED);
  place.pos = {0, 0, 5};
  // The centre lands at (1, 0, 5). Corner (-0.5, -0.5) goes to (1 + 2 * -0.5, 0 + 2 * 0.5) = (0,
  // 1). The colour comes out with each byte halved: FF, 80, 40, F0 become 7F, 40, 20, 78.
  const ZSpriteParticle1 particle = {{1, 0, 0}, 2.0f, std::numbers::pi_v<float> / 2, 0xFF8040F0};
  const ZSpriteSet set = {1, &particle};
  Draw(&set);
  const auto quad = LastDrawnVertices<ZUserVertex>(d3d->UserVertices());
  ASSERT_EQ(quad.size(), 4u);
  ExpectCorner(quad[0], 0, 1, 5, 0x7F402078, 0, 0);
  ExpectCorner(quad[1], 0, -1, 5, 0x7F402078, 1, 0);
  ExpectCorner(quad[2], 2, -1, 5, 0x7F402078, 1, 1);
  ExpectCorner(quad[3], 2, 1, 5, 0x7F402078, 0, 1);
}

// Kind 5 follows the set's scale (the lengths of its camera-space x and y axes); kind 6 takes its
// size as given and keeps its corner colours whole.
TEST_F(SpriteDrawTest, UprightSpritesTakeTheirRangesAndScale) {
  Open();
  place.mat.r[2] = {2, 0, 0};  // x axis twice as long
  MakeSprites(ZSpriteDrawerD3D::KIND_SCALED);
  // The centre's x doubles to 2. The width of 1 doubles as well and the height of 2 stays, so both
  // half sizes are 1. The colour is halved.
  const ZSpriteParticle5 scaled = {{1, 1, 1}, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 2.0f, 0x02020202};
  const ZSpriteSet scaledSet = {1, &scaled};
  Draw(&scaledSet);
  auto quad = LastDrawnVertices<ZUserVertex>(d3d->UserVertices());
  ASSERT_EQ(quad.size(), 4u);
  ExpectCorner(quad[0], 2 - 1, 1 - 1, 1, 0x01010101, 0.25f, 0.75f);
  ExpectCorner(quad[2], 2 + 1, 1 + 1, 1, 0x01010101, 0.5f, 1.0f);

  MakeSprites(ZSpriteDrawerD3D::KIND_CORNERS);
  // The placement still has its doubled x axis, yet the corners lie at half of 4 and half of 2
  // from the centre. That shows the scale is ignored here.
  const ZSpriteParticle6 corners = {{0, 0, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 4.0f, 2.0f, {1, 2, 3, 4}};
  const ZSpriteSet cornerSet = {1, &corners};
  Draw(&cornerSet);
  quad = LastDrawnVertices<ZUserVertex>(d3d->UserVertices());
  ASSERT_EQ(quad.size(), 4u);
  ExpectCorner(quad[1], 2, -1, 3, 2, 1, 0);
  ExpectCorner(quad[3], -2, 1, 3, 4, 0, 1);
}

// At birth a template particle sits at its start point with the first size and its own angle; past
// its end its colour index stays on the table's last entry.
TEST_F(SpriteDrawTest, AgedParticlesFollowTheirAgeAndStayWithinTheColourTable) {
  Open();
  MakeSprites(ZSpriteDrawerD3D::KIND_AGED);
  std::vector<u32> ramp(128);
  // Entry i has 2i in its top byte, so the colour drawn tells which entry was picked. Entry 127
  // gives 0xFE000020, which still fits 32 bits.
  for (u32 i = 0; i < 128; ++i) ramp[i] = 0x02000000u * i + 0x20;
  ParticleRecord particles[2] = {};
  particles[0].base = {1, 2, 3};
  particles[0].decay = {0, 0, 4};
  particles[0].spawn = 2.0f;
  particles[0].death = 3.0f;
  // The copy differs in its times alone. At time 2 it has lived twice its span of 1, so an
  // unlimited colour index would run past the 128 entries.
  particles[1] = particles[0];
  particles[1].spawn = 0.0f;
  particles[1].death = 1.0f;  // ended a second ago
  ParticleBatch batch = {};
  batch.count = 2;
  batch.particles = particles;
  batch.time = 2.0f;
  batch.scale = 2.0f;
  batch.friction = 1.0f;
  batch.ramp = ramp.data();
  Draw(&batch);
  const auto quads = LastDrawnVertices<ZUserVertex>(d3d->UserVertices());
  ASSERT_EQ(quads.size(), 8u);
  ExpectCorner(quads[0], 0, 1, 7, 0x10, 0, 1);  // (1, 2, 3 + 4) less half the size of 2
  ExpectCorner(quads[2], 2, 3, 7, 0x10, 1, 0);
  EXPECT_EQ(quads[4].colour, ((0x02000000u * 127 + 0x20) >> 1) & 0x7F7F7F7Fu);
}

TEST_F(SpriteDrawTest, ASpriteKindWithoutDrawingIsAFatalError) {
  Open();
  MakeSprites(2);
  const ZSpriteSet set = {1, &place};
  ScopedFatalHook hook;
  // DrawItem is called directly rather than through Draw, because the expected failure has to
  // happen inside the macro's own expression. The set's contents don't matter, as the kind is
  // refused.
  item.source = &set;
  EXPECT_CHECK_FAILS(drawer->DrawItem(d3d.get(), &item), "a sprite kind with a drawing");
  EXPECT_TRUE(log.Contains("ERROR: ZSpriteDrawerD3D::DrawItem - sprite kind 2 of primitive")) << log.text();
}

// The statistics line counts each set's sprites, weather once per box it is drawn in; a sprite
// entry without a drawer counts nothing.
TEST_F(SpriteDrawTest, TheFrameStatisticsCountEachSetsSprites) {
  Open();
  ZSpriteParticle1 particles[7] = {};
  const ZSpriteSet set{7, particles};
  ParticleBatch batch{};
  batch.count = 5;
  ZParticleBoxRecord boxed;
  boxed.count = 10;
  ZWeatherCellBasis cells[3] = {};
  ZParticleBoxRecord celled;
  celled.count = 10;
  celled.cells = cells;
  celled.cellCount = 3;
  // The celled record gives 10 particles * 3 cells = 30, while the one without cells counts as a
  // single box of 10. Kind 2 gets a drawer but has no drawing, so it counts 0.
  struct Case {
    u32 kind;
    const void* source;
    s32 sprites;
  } cases[] = {{ZSpriteDrawerD3D::KIND_TURNED, &set, 7},   {ZSpriteDrawerD3D::KIND_CORNERS, &set, 7},
               {ZSpriteDrawerD3D::KIND_AGED, &batch, 5},   {ZSpriteDrawerD3D::KIND_SNOW, &boxed, 10},
               {ZSpriteDrawerD3D::KIND_RAIN, &celled, 30}, {2, &set, 0}};
  ZPrimInstEntry instance;
  instance.prim = &entry;
  item.shared = &instance;
  constexpr u32 SpriteKey = (3u << 4) | 2u;
  for (const Case& c : cases) {
    MakeSprites(c.kind);
    // MakeSprites has just replaced the drawer, so the instance must be pointed at the new one in
    // each round.
    instance.device = drawer.get();
    item.source = c.source;
    s32 stats[FRAMESTAT_COUNT] = {};
    ZViewX86::AddEntryStatistics(SpriteKey, &item, stats);
    EXPECT_EQ(stats[FRAMESTAT_SPRITES], c.sprites) << "kind " << c.kind;
    EXPECT_EQ(stats[FRAMESTAT_TRIANGLES] + stats[FRAMESTAT_STRIPS] + stats[FRAMESTAT_CHARACTERS], 0);
  }
  instance.device = nullptr;
  s32 stats[FRAMESTAT_COUNT] = {};
  ZViewX86::AddEntryStatistics(SpriteKey, &item, stats);
  EXPECT_EQ(stats[FRAMESTAT_SPRITES], 0);
}

// Weather ---------------------------------------------------------------------------------------------

class WeatherDrawTest : public SpriteDrawTest {
 protected:
  // The record points into the vector, so a change to a particle is seen without calling this
  // again, but resizing the vector elsewhere would leave the pointer stale. The particles start
  // with no groups, so no cell's mask hides them.
  void Particles(int n) {
    particles.assign(size_t(n), ZWeatherParticle{});
    for (int i = 0; i < n; ++i) particles[size_t(i)].pos = {0.5f, float(i % 10) / 10.0f, 0.5f};
    record.count = n;
    record.particles = particles.data();
    record.boxEdges[0] = {1, 0, 0};
    record.boxEdges[1] = {0, 1, 0};
    record.boxEdges[2] = {0, 0, 1};
  }
  std::vector<ZWeatherParticle> particles;
  ZParticleBoxRecord record;
};

TEST_F(WeatherDrawTest, WithoutVertexProgramsFiveThousandFlakesAreDrawnOnTheProcessor) {
  system->SetOption("DisableHWTnL", "");
  Open();
  ASSERT_FALSE(d3d->CanUseVertexShaders());
  MakeSprites(ZSpriteDrawerD3D::KIND_SNOW);
  Particles(5000);
  Draw(&record);
  EXPECT_EQ(DrawnPrimitives(), (std::vector<u32>{2 * 2048, 2 * 2048, 2 * 904}));
}

// Streaks come out of the processor in camera space: they are drawn with the identity world, flakes
// with the set's placement.
TEST_F(WeatherDrawTest, WithoutVertexProgramsRainIsDrawnInCameraSpace) {
  system->SetOption("DisableHWTnL", "");
  Open();
  Particles(10);
  place.pos = {0, 0, 5};
  for (const float speed : {0.0f, 1.0f}) {
    MakeSprites(speed != 0.0f ? ZSpriteDrawerD3D::KIND_RAIN : ZSpriteDrawerD3D::KIND_SNOW);
    record.speedScale = speed;
    Draw(&record);
    EXPECT_EQ(DrawnPrimitives(), std::vector<u32>{20});
    d3d8::Matrix world{};
    g_spriteObject->LastDevice()->GetTransform(d3d8::TransformState::World, &world);
    // Row 3 of a Direct3D matrix holds the translation, so this is the placement's z of 5 or the
    // identity's 0.
    EXPECT_EQ(world.m[3][2], speed != 0.0f ? 0.0f : 5.0f) << "speed " << speed;
  }
}

// Half the weather of 1,000 particles, written once and drawn once per cell with that cell's shape.
TEST_F(WeatherDrawTest, TheVertexProgramDrawsTheSameParticlesOncePerCell) {
  Open();
  ASSERT_TRUE(d3d->CanUseVertexShaders());
  MakeSprites(ZSpriteDrawerD3D::KIND_SNOW);
  Particles(1000);
  ZWeatherCellBasis cells[2] = {};
  cells[1].basis[0] = {7, 8, 9};
  cells[1].neighbourMask = 0x5;
  record.cells = cells;
  record.cellCount = 2;
  record.farDepth = 900.0f;
  // 1000 * 0.5 = 500 particles are written, which makes 2000 vertices and 1000 triangles in each
  // of the two draws.
  d3d->WeatherEffectsFactor() = 0.5f;
  Draw(&record);
  const auto draws = Log().Of(CallId::DrawIndexedPrimitive);
  ASSERT_EQ(draws.size(), 2u);
  for (const d3d8::RecordedCall& draw : draws) {
    EXPECT_EQ(draw.Arg(2), 2000u);
    EXPECT_EQ(draw.Arg(4), 1000u);
    EXPECT_EQ(draw.Arg(3), draws[0].Arg(3)) << "the indices are written once";
  }
  // Shader constants keep their values after a draw, so these are what the second cell left
  // behind.
  float base[4], mask[4], cutoff[4];
  g_spriteObject->LastDevice()->GetVertexShaderConstant(8, base, 1);
  g_spriteObject->LastDevice()->GetVertexShaderConstant(12, mask, 1);
  g_spriteObject->LastDevice()->GetVertexShaderConstant(21, cutoff, 1);
  EXPECT_EQ(cutoff[0], 900.0f) << "flakes beyond the particle depth are hidden";
  EXPECT_EQ(base[0], 7.0f) << "the last cell's first base point";
  EXPECT_EQ(mask[2], 1.0f) << "bit 0 in the blue place";
  EXPECT_EQ(mask[0], 1.0f) << "bit 2 in the red place";
  u32 shader = 0;
  g_spriteObject->LastDevice()->GetVertexShader(&shader);
  EXPECT_EQ(shader, ZRenderD3D::UserVertexFvf) << "the fixed pipeline again afterwards";
}

struct GroupCase {
  u32 particle;
  u32 cell;
  bool visible;
};

class WeatherGroupTest : public WeatherDrawTest, public testing::WithParamInterface<GroupCase> {};

// What the weather programs compute of the groups: the bits a particle shares with its cell (its
// mask colours v3..v9 dotted with the cell's constants c12..c18) against its own count (v9's alpha).
TEST_P(WeatherGroupTest, AParticleShowsWhenTheCellHasAllItsGroups) {
  Open();
  Particles(1);
  particles[0].pathMask = GetParam().particle;
  ZWeatherSet set;
  // From comes after the mask is set, and the box mask is changed after From, which would
  // otherwise overwrite it.
  ZWeatherSet::From(record, &set);
  set.boxes[0].mask = GetParam().cell;
  ASSERT_TRUE(d3d->BeginFrame());
  d3d->DrawWeatherShader(place.mat, place.pos, set);
  d3d->EndFrame();
  // Has to match the layout of the weather buffer byte for byte, since LastDrawnVertices uses its
  // size for both the offset and the copy.
  struct WeatherVertex {
    float position[3], shape[4], corner[3];
    u32 mask[7];
  };
  const auto vertices = LastDrawnVertices<WeatherVertex>(d3d->WeatherVertices());
  ASSERT_EQ(vertices.size(), 4u);
  float constants[7][4];
  g_spriteObject->LastDevice()->GetVertexShaderConstant(12, constants, 7);
  float shared = 0.0f;
  // Does by hand the dot products of the vertex program, with each colour byte scaled to 0..1 as
  // the device does. Groups 0x5 in a cell of 0x7 share 2 of their own 2 and show; in a cell of 0x1
  // they share 1 and do not.
  for (int k = 0; k < 7; ++k) {
    const u32 colour = vertices[0].mask[k];
    const float rgba[4] = {float(colour >> 16 & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
                           float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
    for (int c = 0; c < 4; ++c) shared += rgba[c] * constants[k][c];
  }
  // The count is read as the raw byte, not scaled by 255, so it compares directly with the number
  // of shared bits.
  const float own = float(vertices[0].mask[6] >> 24);
  EXPECT_EQ(shared == own, GetParam().visible);
}

// Seven colours of four bytes, less the alpha that holds the count, leave room for 27 groups. Bit
// 26 is thus the highest that a cell can match, and the last case fails because its particle has
// groups above it.
INSTANTIATE_TEST_SUITE_P(Masks, WeatherGroupTest,
                         testing::Values(GroupCase{0, 0, true}, GroupCase{0, 0x7FFFFFF, true},
                                         GroupCase{0x5, 0, false}, GroupCase{0x5, 0x1, false},
                                         GroupCase{0x5, 0x7, true}, GroupCase{1u << 26, 0x7FFFFFF, true},
                                         GroupCase{0x7FFFFFFF, 0x7FFFFFF, false}));

// Lines -----------------------------------------------------------------------------------------------

class LineDrawTest : public SpriteDrawTest {
 protected:
  void MakeLines(u32 flags) {
    PrimBufferWriter writer;
    u32 words = 0;
    // Five vertices and two lists: a strip of four indices and one of two, which share vertex 3.
    const u32 vertices = writer.Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}});
    const u32 indices = writer.Indices({{0, 1, 2, 3}, {3, 4}}, &words);
    entry.primitive = writer.Record(PRIMTYPE_LINES, ZPrimRecord::LinesBytes + 8, vertices, 5, indices, words);
    writer.Set<u32>(entry.primitive, ZPrimRecord::MaterialWordAt, flags);
    writer.Install(&renderer, writer.Size() + 256);
    d3d->GetDrawBase()->Init();
    MakeDrawer();
  }
};

TEST_F(LineDrawTest, EachIndexListIsALineStripFromTheSetsVertices) {
  Open();
  MakeLines(0);
  Draw(&place);
  const auto draws = Log().Of(CallId::DrawIndexedPrimitive);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].Arg(0), u32(d3d8::PrimitiveType::LineStrip));
  EXPECT_EQ(draws[0].Arg(2), 5u);
  // A strip has one line fewer than it has indices: 4 give 3, and 2 give 1.
  EXPECT_EQ(draws[0].Arg(4), 3u);
  EXPECT_EQ(draws[1].Arg(4), 1u);
  EXPECT_EQ(draws[1].Arg(3), draws[0].Arg(3) + 4) << "the second list follows the first";
  const auto& lines = static_cast<const ZLineHandlerD3D&>(*handler);
  // In Direct3D 8 the base vertex is passed with SetIndices and not with the draw, so the lists'
  // indices count from where this set's vertices start in the buffer.
  EXPECT_EQ(Log().Last(CallId::SetIndices)->Arg(0), lines.Vertices().start);
}

TEST_F(LineDrawTest, AHiddenLineSetDrawsNothing) {
  Open();
  // The handler and the drawer are still made for a hidden set; what is checked is that no draw
  // call comes of them.
  MakeLines(ZPrimRecord::MaterialHidden);
  Draw(&place);
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), 0u);
}

}  // namespace
