// The device's own semantics, on the recording backend: lost device and reset, locks, the checks
// of every call, references, and what the log keeps.
#include "platform/d3d8/recordingdevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d8/recordingobject.h"
#include "platform/d3d8/vertexlayout.h"

using namespace d3d8;

namespace {

// Position 12 bytes, normal 12, colour 4 and one coordinate pair 8 make 36, the stride and vertex
// size written as a plain 36 in the tests below.
constexpr uint32_t kFvf36 = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex1;

// A valid starting point that tests alter one field at a time; fields not set here keep their
// defaults. The depth format has no stencil bits, which the stencil clear in
// TargetsViewportAndClearAreChecked relies on.
PresentParameters Windowed(uint32_t width, uint32_t height) {
  PresentParameters p;
  p.backBufferWidth = width;
  p.backBufferHeight = height;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = Format::D24X8;
  return p;
}

}  // namespace

// Gives each test its own object and a 640 by 480 device. m_base and m_device point at the same
// device and stand for one reference: m_base is the one released, m_device reaches what the
// recording backend adds, such as the log and LoseDevice. A test that releases the device itself
// must set m_base to null, or TearDown would release it again.
class RecordingDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    m_object = RecordingObject::Create();
    PresentParameters p = Windowed(640, 480);
    ASSERT_EQ(
        m_object->CreateDevice(0, DeviceType::Hal, nullptr, Create::HardwareVertexProcessing, &p, &m_base),
        Result::Ok);
    // LastDevice hands out no reference of its own: the single Release in TearDown is expected to
    // bring the count to 0.
    m_device = m_object->LastDevice();
    ASSERT_EQ(static_cast<Device*>(m_device), m_base);
  }
  void TearDown() override {
    if (m_base) {
      EXPECT_EQ(m_base->Release(), 0u);
    }
    EXPECT_EQ(m_object->Release(), 0u);
  }

  // Room for the given number of 36-byte vertices. Dynamic usage goes with the default pool alone,
  // since Direct3D does not allow it on managed resources. The caller owns the returned reference.
  VertexBuffer* MakeVertexBuffer(uint32_t vertices, Pool pool = Pool::Default) {
    VertexBuffer* vb = nullptr;
    uint32_t usage = Usage::WriteOnly | (pool == Pool::Default ? Usage::Dynamic : 0);
    EXPECT_EQ(m_device->CreateVertexBuffer(vertices * 36, usage, kFvf36, pool, &vb), Result::Ok);
    return vb;
  }
  // Two bytes an index, filled through a lock of offset 0 and size 0, which means the whole
  // buffer. The caller owns the returned reference.
  IndexBuffer* MakeIndexBuffer(std::initializer_list<uint16_t> indices) {
    IndexBuffer* ib = nullptr;
    EXPECT_EQ(
        m_device->CreateIndexBuffer(uint32_t(indices.size() * 2), 0, Format::Index16, Pool::Managed, &ib),
        Result::Ok);
    uint8_t* data = nullptr;
    EXPECT_EQ(ib->Lock(0, 0, &data, 0), Result::Ok);
    std::memcpy(data, indices.begin(), indices.size() * 2);
    ib->Unlock();
    return ib;
  }

  RecordingObject* m_object = nullptr;
  Device* m_base = nullptr;
  RecordingDevice* m_device = nullptr;
};

// --- lost device and reset

TEST_F(RecordingDeviceTest, LostDeviceRecoversThroughReset) {
  // Moved off its default so that the check after the successful Reset can tell whether states
  // were put back.
  m_device->SetRenderState(RenderState::CullMode, CullMode::None);
  VertexBuffer* dynamic = MakeVertexBuffer(16);
  Texture* managed = nullptr;
  ASSERT_EQ(m_device->CreateTexture(8, 8, 0, 0, Format::A8R8G8B8, Pool::Managed, &managed), Result::Ok);

  // From here the device passes through two stages. While it is lost, even Reset answers
  // DeviceLost; after MakeResettable, TestCooperativeLevel answers DeviceNotReset and Reset is
  // allowed, yet Present still fails until a Reset has succeeded.
  m_device->LoseDevice();
  EXPECT_EQ(m_device->Present(), Result::DeviceLost);
  EXPECT_EQ(m_device->TestCooperativeLevel(), Result::DeviceLost);
  PresentParameters p = Windowed(640, 480);
  EXPECT_EQ(m_device->Reset(&p), Result::DeviceLost);
  // Drawing goes on quietly while the device is lost.
  EXPECT_EQ(m_device->BeginScene(), Result::Ok);
  EXPECT_EQ(m_device->Clear(Clear::Target, 0, 1.0f, 0), Result::Ok);
  EXPECT_EQ(m_device->EndScene(), Result::Ok);

  m_device->MakeResettable();
  EXPECT_EQ(m_device->TestCooperativeLevel(), Result::DeviceNotReset);
  EXPECT_EQ(m_device->Present(), Result::DeviceLost);
  // A default-pool buffer still held blocks the reset; managed resources do not.
  EXPECT_EQ(m_device->Reset(&p), Result::InvalidCall);
  // The refused Reset changed nothing: the device still waits for one, so the caller can release
  // the buffer and try again with the same parameters.
  EXPECT_EQ(m_device->TestCooperativeLevel(), Result::DeviceNotReset);
  dynamic->Release();
  ASSERT_EQ(m_device->Reset(&p), Result::Ok);
  EXPECT_EQ(m_device->TestCooperativeLevel(), Result::Ok);
  EXPECT_EQ(m_device->Present(), Result::Ok);

  uint32_t cull = 0;
  m_device->GetRenderState(RenderState::CullMode, &cull);
  EXPECT_EQ(cull, uint32_t(CullMode::CCW));  // states are back at their defaults
  // The managed texture was created before the loss and can be bound afterwards without being made
  // again.
  EXPECT_EQ(m_device->SetTexture(0, managed), Result::Ok);
  m_device->SetTexture(0, nullptr);
  managed->Release();

  // The log keeps refused calls too. The three Reset entries are the ones answered DeviceLost,
  // InvalidCall and Ok, in that order.
  std::vector<CallId> order;
  for (const RecordedCall& c : m_device->Log().Calls())
    if (c.id == CallId::Present || c.id == CallId::TestCooperativeLevel || c.id == CallId::Reset)
      order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<CallId>{CallId::Present, CallId::TestCooperativeLevel, CallId::Reset,
                                        CallId::TestCooperativeLevel, CallId::Present, CallId::Reset,
                                        CallId::TestCooperativeLevel, CallId::Reset,
                                        CallId::TestCooperativeLevel, CallId::Present}));
}

// A back buffer reference held by the caller blocks Reset just as a default-pool buffer does. Once
// it is gone, a Reset that fails for want of memory must leave the device able to take the next
// one.
TEST_F(RecordingDeviceTest, ResetWaitsForSwapChainSurfacesAndCanBeRetried) {
  Surface* back = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, &back), Result::Ok);
  PresentParameters p = Windowed(800, 600);
  p.multiSampleType = MultiSampleSamples(4);
  EXPECT_EQ(m_device->Reset(&p), Result::InvalidCall);
  EXPECT_EQ(back->Release(), 0u);

  // FailNext plans a failure for one call. The first Reset uses it up, so the second, with the
  // same parameters, goes through.
  m_device->Log().FailNext(CallId::Reset, Result::OutOfVideoMemory);
  EXPECT_EQ(m_device->Reset(&p), Result::OutOfVideoMemory);
  ASSERT_EQ(m_device->Reset(&p), Result::Ok);
  ASSERT_EQ(m_device->GetBackBuffer(0, &back), Result::Ok);
  SurfaceDesc desc;
  back->GetDesc(&desc);
  back->Release();
  EXPECT_EQ(desc.width, 800u);
  EXPECT_EQ(desc.height, 600u);
  // Reset also fits the viewport to the new back buffer; it was 640 wide before.
  Viewport v;
  m_device->GetViewport(&v);
  EXPECT_EQ(v.width, 800u);
  EXPECT_EQ(m_device->GetPresentParameters().multiSampleType, MultiSampleSamples(4));
  p.multiSampleType = MultiSampleSamples(3);  // not offered by the adapter
  EXPECT_EQ(m_device->Reset(&p), Result::InvalidCall);
}

// --- locks

TEST_F(RecordingDeviceTest, VertexBufferSubRangeLocks) {
  // 20 vertices of 36 bytes make 720 bytes, the limit the offsets below are measured against.
  VertexBuffer* vb = MakeVertexBuffer(20);
  uint8_t *part = nullptr, *whole = nullptr;
  // Vertices 10 to 13: 360 is 10 * 36 and 144 is 4 * 36, so the span ends at byte 504.
  ASSERT_EQ(vb->Lock(360, 144, &part, Lock::NoOverwrite | Lock::NoSysLock), Result::Ok);
  ASSERT_EQ(vb->Lock(0, 0, &whole, Lock::ReadOnly), Result::Ok);  // locks nest
  EXPECT_EQ(part - whole, 360);
  EXPECT_EQ(vb->Unlock(), Result::Ok);
  EXPECT_EQ(vb->Unlock(), Result::Ok);
  // Each Lock needs its own Unlock. The two above balance the two locks, so a third has nothing to
  // close.
  EXPECT_EQ(vb->Unlock(), Result::InvalidCall);

  const RecordedCall* lock = m_device->Log().Last(CallId::LockVertexBuffer);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->object, vb);
  EXPECT_EQ(lock->args, (std::vector<uint32_t>{0, 0, Lock::ReadOnly}));
  EXPECT_EQ(m_device->Log().Of(CallId::LockVertexBuffer)[0].args,
            (std::vector<uint32_t>{360, 144, Lock::NoOverwrite | Lock::NoSysLock}));

  uint8_t* tail = nullptr;
  ASSERT_EQ(vb->Lock(700, 0, &tail, Lock::Discard), Result::Ok);  // size 0: to the end
  // Compared with the address from the earlier lock, which holds because the buffer's memory stays
  // in place across locks, even a discarding one.
  EXPECT_EQ(tail - whole, 700);
  vb->Unlock();
  // Offset 721 starts past the 720 bytes, and 700 + 21 ends at 721. The third range would fit, but
  // the flag value 0x4 is refused.
  EXPECT_EQ(vb->Lock(721, 0, &tail, 0), Result::InvalidCall);
  EXPECT_EQ(vb->Lock(700, 21, &tail, 0), Result::InvalidCall);
  EXPECT_EQ(vb->Lock(0, 36, &tail, 0x4), Result::InvalidCall);

  // The backend learns the span written since it last looked, and that a lock discarded.
  Buffer::DirtyRange range;
  // The written spans 360..504 and 700..720 merge into one, gap included. The read-only lock from
  // offset 0 and the refused locks add nothing, or begin would be 0. TakeDirty also clears the
  // range, so the second call finds none.
  ASSERT_TRUE(vb->TakeDirty(&range));
  EXPECT_EQ(range.begin, 360u);
  EXPECT_EQ(range.end, 720u);
  EXPECT_TRUE(range.discard);
  EXPECT_FALSE(vb->TakeDirty(&range));
  vb->Release();
}

TEST_F(RecordingDeviceTest, TextureSubRectLocks) {
  Texture* t = nullptr;
  // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 pixels make five levels, one bit
  // each in 0x1F. Taking the dirty levels clears them, so the later check sees just the locks made
  // in between.
  ASSERT_EQ(m_device->CreateTexture(16, 16, 0, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
  EXPECT_EQ(t->GetLevelCount(), 5u);
  EXPECT_EQ(t->TakeDirtyLevels(), 0x1Fu);  // new levels are zeros the backend has not seen
  LockedRect whole, part;
  ASSERT_EQ(t->LockRect(1, &whole, nullptr, Lock::ReadOnly), Result::Ok);
  // Level 1 is 8 pixels wide at 4 bytes each, giving 32 bytes a row.
  EXPECT_EQ(whole.pitch, 32);
  t->UnlockRect(1);
  // Left 4, top 2, right 8, bottom 6. The pointer returned is that of the rectangle's first pixel:
  // two rows of 32 bytes and four pixels of 4 bytes, 80 bytes in.
  Rect r{4, 2, 8, 6};
  ASSERT_EQ(t->LockRect(1, &part, &r, 0), Result::Ok);
  EXPECT_EQ(static_cast<uint8_t*>(part.bits) - static_cast<uint8_t*>(whole.bits), 2 * 32 + 4 * 4);
  EXPECT_EQ(t->LockRect(1, &part, nullptr, 0), Result::InvalidCall);  // already locked
  t->UnlockRect(1);
  EXPECT_EQ(t->TakeDirtyLevels(), 0x2u);  // the read-only lock left level 1 clean, the other did not
  // Level 1 has columns 0 to 7, so a rectangle from 8 to 9 lies outside. Level 5 in the next check
  // is one past the last, since levels count from 0.
  Rect outside{8, 0, 9, 1};
  EXPECT_EQ(t->LockRect(1, &part, &outside, 0), Result::InvalidCall);
  EXPECT_EQ(t->LockRect(5, &part, nullptr, 0), Result::InvalidCall);
  t->Release();

  ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, Format::Dxt1, Pool::Managed, &t), Result::Ok);
  ASSERT_EQ(t->LockRect(0, &whole, nullptr, Lock::ReadOnly), Result::Ok);
  t->UnlockRect(0);
  EXPECT_EQ(whole.pitch, 32);  // four blocks of 8 bytes a row
  // Compressed pixels can be reached by whole 4 by 4 blocks. Pixel (4, 4) begins the second block
  // of the second block row, at 32 + 8 = 40 bytes; a left edge of 2 would cut a block in half.
  Rect block{4, 4, 8, 8}, unaligned{2, 4, 8, 8};
  ASSERT_EQ(t->LockRect(0, &part, &block, 0), Result::Ok);
  EXPECT_EQ(static_cast<uint8_t*>(part.bits) - static_cast<uint8_t*>(whole.bits), 32 + 8);
  t->UnlockRect(0);
  EXPECT_EQ(t->LockRect(0, &part, &unaligned, 0), Result::InvalidCall);
  t->Release();

  ASSERT_EQ(m_device->CreateTexture(16, 16, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &t),
            Result::Ok);
  EXPECT_EQ(t->LockRect(0, &part, nullptr, 0), Result::InvalidCall);  // render targets live on the backend
  t->Release();
}

// --- drawing

TEST_F(RecordingDeviceTest, DrawChecksBuffersIndicesAndScene) {
  // With base vertex 4 the indices 0 to 3 reach vertices 4 to 7, the last four of the eight. The
  // valid draw therefore fits exactly, and each refused one below changes a single thing about it.
  VertexBuffer* vb = MakeVertexBuffer(8);
  IndexBuffer* ib = MakeIndexBuffer({0, 1, 2, 0, 2, 3});
  m_device->SetIndices(ib, 4);
  m_device->SetStreamSource(0, vb, 36);
  auto draw = [&](uint32_t minIndex, uint32_t vertices, uint32_t start, uint32_t triangles) {
    return m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList, minIndex, vertices, start, triangles);
  };
  EXPECT_EQ(draw(0, 4, 0, 2), Result::InvalidCall);  // outside a scene
  ASSERT_EQ(m_device->BeginScene(), Result::Ok);
  EXPECT_EQ(draw(0, 4, 0, 2), Result::InvalidCall);  // no vertex format yet
  ASSERT_EQ(m_device->SetVertexShader(kFvf36), Result::Ok);
  EXPECT_EQ(draw(0, 4, 0, 2), Result::Ok);
  // Three vertices from 0 cover 0 to 2, but the index list also uses 3.
  EXPECT_EQ(draw(0, 3, 0, 2), Result::InvalidCall);  // index 3 lies outside the stated range
  // Two triangles need six indices; starting at 3 they would end at 9, and the buffer holds 6.
  EXPECT_EQ(draw(0, 4, 3, 2), Result::InvalidCall);  // runs past the index buffer
  m_device->SetIndices(ib, 5);
  EXPECT_EQ(draw(0, 4, 0, 2), Result::InvalidCall);  // base vertex 5 + 4 vertices > 8
  m_device->SetIndices(ib, 4);
  m_device->SetStreamSource(0, vb, 24);
  EXPECT_EQ(draw(0, 4, 0, 2), Result::InvalidCall);  // stride smaller than the vertex
  m_device->SetStreamSource(0, vb, 36);
  uint8_t* data = nullptr;
  // The lock covers vertex 0, which the draw does not touch. A lock anywhere in a bound buffer is
  // enough to refuse it.
  vb->Lock(0, 36, &data, 0);
  EXPECT_EQ(draw(0, 4, 0, 2), Result::InvalidCall);  // buffer still locked
  vb->Unlock();
  // Both strips use the six indices in full: four triangles need 4 + 2, and five lines need 5 + 1.
  EXPECT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 4, 0, 4), Result::Ok);
  EXPECT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::LineStrip, 0, 4, 0, 5), Result::Ok);
  EXPECT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType(1), 0, 4, 0, 1), Result::InvalidCall);

  // Drawing from memory unbinds stream 0 and the indices afterwards.
  const uint16_t indices[3] = {1, 2, 3};
  uint8_t vertices[4 * 36] = {};
  EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 1, 3, 1, indices, Format::Index16,
                                             vertices, 36),
            Result::Ok);
  EXPECT_EQ(m_device->State().streams[0].buffer, nullptr);
  EXPECT_EQ(m_device->State().indices, nullptr);
  // The same indices 1, 2, 3 with a stated range of 2 to 3: index 1 falls below it.
  EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 2, 2, 1, indices, Format::Index16,
                                             vertices, 36),
            Result::InvalidCall);
  EXPECT_EQ(m_device->EndScene(), Result::Ok);
  // The eleven include refused draws as well as accepted ones. The two draws from memory do not
  // count here, as they go by another call id.
  EXPECT_EQ(m_device->Log().Count(CallId::DrawIndexedPrimitive), 11u);
  vb->Release();
  ib->Release();
}

// --- states

TEST_F(RecordingDeviceTest, StatesStartAtTheirDefaults) {
  // A reference to the device's own state, read before the test has set anything.
  const DeviceState& s = m_device->State();
  EXPECT_EQ(s.Get(RenderState::ZEnable), 1u);  // with an automatic depth buffer
  EXPECT_EQ(s.Get(RenderState::CullMode), uint32_t(CullMode::CCW));
  EXPECT_EQ(s.Get(RenderState::Lighting), 1u);
  EXPECT_EQ(s.Get(RenderState::TextureFactor), 0xFFFFFFFFu);
  // Render states are stored as 32-bit words, so a float state has to be turned back from its bits
  // before comparing.
  EXPECT_EQ(BitsFloat(s.Get(RenderState::FogEnd)), 1.0f);
  // Stage 0 modulates and stage 1 is disabled, so by default texturing ends after one stage.
  // Further down, stage 3 reads coordinate set 3, its own number.
  EXPECT_EQ(s.Get(0, TextureStageState::ColorOp), uint32_t(TextureOp::Modulate));
  EXPECT_EQ(s.Get(1, TextureStageState::ColorOp), uint32_t(TextureOp::Disable));
  EXPECT_EQ(s.Get(3, TextureStageState::TexCoordIndex), 3u);
  EXPECT_EQ(s.Get(0, TextureStageState::MipFilter), uint32_t(TextureFilter::None));
  EXPECT_EQ(s.viewport.width, 640u);
}

TEST_F(RecordingDeviceTest, StateValuesAreChecked) {
  // The cases run in order on one device, and the check after the loop depends on it: ZBias takes
  // 16, its highest value, before 17 is refused.
  struct Case {
    RenderState state;
    uint32_t value;
    Result expected;
  } renderCases[] = {{RenderState::ZBias, 16, Result::Ok},
                     {RenderState::ZBias, 17, Result::InvalidCall},
                     {RenderState::SrcBlend, uint32_t(Blend::InvSrcColor), Result::Ok},
                     {RenderState::SrcBlend, 0, Result::InvalidCall},
                     {RenderState::CullMode, 4, Result::InvalidCall},
                     {RenderState::FogVertexMode, 1, Result::InvalidCall},
                     {RenderState::AlphaRef, 256, Result::InvalidCall},
                     {RenderState::Lighting, 2, Result::InvalidCall},
                     {RenderState::Count, 0, Result::InvalidCall}};
  for (const Case& c : renderCases)
    EXPECT_EQ(m_device->SetRenderState(c.state, c.value), c.expected) << uint32_t(c.state) << " " << c.value;
  uint32_t bias = 0;
  // Still 16, so a refused value leaves the earlier one in place.
  m_device->GetRenderState(RenderState::ZBias, &bias);
  EXPECT_EQ(bias, 16u);

  // Stages run from 0 to 7, and so do coordinate sets, though a set number may be combined with a
  // generation flag. Projection divides by the last output, so Count3 is accepted with it while
  // Count1, which leaves nothing to divide, is refused. A filter of None suits mipmaps but not
  // magnification.
  struct StageCase {
    uint32_t stage;
    TextureStageState state;
    uint32_t value;
    Result expected;
  } stageCases[] = {
      {7, TextureStageState::ColorOp, uint32_t(TextureOp::BumpEnvMapLuminance), Result::Ok},
      {8, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate), Result::InvalidCall},
      {0, TextureStageState::ColorOp, 0, Result::InvalidCall},
      {0, TextureStageState::TexCoordIndex, TexCoord::CameraSpaceReflectionVector | 1, Result::Ok},
      {0, TextureStageState::TexCoordIndex, 8, Result::InvalidCall},
      {0, TextureStageState::TextureTransformFlags, TextureTransform::Count3 | TextureTransform::Projected,
       Result::Ok},
      {0, TextureStageState::TextureTransformFlags, TextureTransform::Count1 | TextureTransform::Projected,
       Result::InvalidCall},
      {0, TextureStageState::AddressU, uint32_t(TextureAddress::Border), Result::Ok},
      {0, TextureStageState::AddressU, 2, Result::InvalidCall},
      {0, TextureStageState::MagFilter, uint32_t(TextureFilter::None), Result::InvalidCall},
  };
  for (const StageCase& c : stageCases)
    EXPECT_EQ(m_device->SetTextureStageState(c.stage, c.state, c.value), c.expected)
        << c.stage << " " << uint32_t(c.state) << " " << c.value;
}

TEST_F(RecordingDeviceTest, LightsAndTheirLimit) {
  Light l;
  EXPECT_EQ(m_device->GetLight(3, &l), Result::InvalidCall);
  // Enabling a light never set gives it a white directional default.
  ASSERT_EQ(m_device->LightEnable(3, true), Result::Ok);
  ASSERT_EQ(m_device->GetLight(3, &l), Result::Ok);
  EXPECT_EQ(l.type, LightType::Directional);
  EXPECT_EQ(l.direction.z, 1.0f);
  // Light 3 and lights 10 to 16 make eight enabled. Light 20 is refused for being the ninth, not
  // for its number.
  for (uint32_t i = 10; i < 17; ++i) ASSERT_EQ(m_device->LightEnable(i, true), Result::Ok);
  EXPECT_EQ(m_device->LightEnable(20, true), Result::InvalidCall);  // eight at a time
  // l still holds light 3's default and becomes a point light with a negative range. The corrected
  // one is accepted with eight lights already on, because setting a light does not enable it.
  l.type = LightType::Point;
  l.range = -1.0f;
  EXPECT_EQ(m_device->SetLight(0, l), Result::InvalidCall);
  l.range = 100.0f;
  l.attenuation0 = 1.0f;
  EXPECT_EQ(m_device->SetLight(0, l), Result::Ok);
}

TEST_F(RecordingDeviceTest, VertexShadersWithDeclarationsAndConstants) {
  // Offsets follow from the order of the elements: 12 + 12 + 4 + 12 + 4 + 8 bytes make the 52 that
  // the layout of stream 0 must report.
  const VertexElement skinned[] = {{0, 0, DeclType::Float3}, {0, 1, DeclType::Float3},
                                   {0, 2, DeclType::Color},  {0, 3, DeclType::Float3},
                                   {0, 4, DeclType::Color},  {0, 5, DeclType::Float2}};
  // A version token comes first and an end token last. The two arrays below each break one of
  // these: the first asks for a newer version than the device takes, the other stops without its
  // end token.
  const uint32_t program[] = {0xFFFE0101, 0x00000001, 0x0000FFFF};
  uint32_t handle = 0;
  ASSERT_EQ(m_device->CreateVertexShader(skinned, program, &handle, 0), Result::Ok);
  // The low bit marks a shader handle. Vertex format codes such as kFvf36 have it clear, so
  // SetVertexShader can take either in one parameter.
  EXPECT_EQ(handle & 1, 1u);
  EXPECT_EQ(m_device->VertexShaders().Find(handle)->layout.streamSize[0], 52u);
  const uint32_t newer[] = {0xFFFE0200, 0x0000FFFF};
  EXPECT_EQ(m_device->CreateVertexShader(skinned, newer, &handle, 0), Result::InvalidCall);
  const uint32_t unterminated[] = {0xFFFE0101, 0x00000001};
  EXPECT_EQ(m_device->CreateVertexShader(skinned, unterminated, &handle, 0), Result::InvalidCall);

  // The handle is still the first shader's, as the two refused creations did not overwrite it.
  ASSERT_EQ(m_device->SetVertexShader(handle), Result::Ok);
  const float constants[8] = {1, -1, 256, 0, 0.5f, 0.25f, 0, 0};
  // Eight floats fill registers 7 and 8, so reading register 8 gives the second four, with 0.25 as
  // its y. Two registers from 95 on would need register 96, which is refused.
  EXPECT_EQ(m_device->SetVertexShaderConstant(7, constants, 2), Result::Ok);
  EXPECT_EQ(m_device->SetVertexShaderConstant(95, constants, 2), Result::InvalidCall);
  float back[4];
  m_device->GetVertexShaderConstant(8, back, 1);
  EXPECT_EQ(back[1], 0.25f);
  // The shader may be deleted while it is the current one. Afterwards its handle is unknown both
  // to a second delete and to SetVertexShader.
  EXPECT_EQ(m_device->DeleteVertexShader(handle), Result::Ok);
  EXPECT_EQ(m_device->DeleteVertexShader(handle), Result::InvalidCall);
  EXPECT_EQ(m_device->SetVertexShader(handle), Result::InvalidCall);
  EXPECT_EQ(m_device->SetVertexShader(0x004), Result::InvalidCall);  // pre-transformed vertices

  // The profile has to change before the second device is created. Without vertex shader support
  // that device refuses a program, but accepts a declaration alone, which describes vertices for
  // the fixed pipeline.
  m_object->Profile().caps.vertexShaderVersion = {0, 0};
  PresentParameters p = Windowed(64, 64);
  Device* plain = nullptr;
  ASSERT_EQ(m_object->CreateDevice(0, DeviceType::Hal, nullptr, Create::SoftwareVertexProcessing, &p, &plain),
            Result::Ok);
  EXPECT_EQ(plain->CreateVertexShader(skinned, program, &handle, 0), Result::NotAvailable);
  EXPECT_EQ(plain->CreateVertexShader(skinned, {}, &handle, 0), Result::Ok);  // declaration only
  plain->Release();
}

// An image as large as a device makes (16384 pixels a side, 1 GB) is more than the allocator gives
// one block: the surface is refused, not made without its memory.
TEST_F(RecordingDeviceTest, AnImageTheAllocatorRefusesIsOutOfMemory) {
  Surface* image = nullptr;
  EXPECT_EQ(m_device->CreateImageSurface(MaxBackBufferSize, MaxBackBufferSize, Format::A8R8G8B8, &image),
            Result::OutOfMemory);
  EXPECT_EQ(image, nullptr);
}

TEST_F(RecordingDeviceTest, TargetsViewportAndClearAreChecked) {
  Surface* image = nullptr;
  ASSERT_EQ(m_device->CreateImageSurface(16, 16, Format::A8R8G8B8, &image), Result::Ok);
  // An image surface can be locked and copied into, but it is not a render target.
  EXPECT_EQ(m_device->SetRenderTarget(image, nullptr), Result::InvalidCall);
  Texture* target = nullptr;
  ASSERT_EQ(
      m_device->CreateTexture(1024, 1024, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &target),
      Result::Ok);
  Surface *level = nullptr, *depth = nullptr;
  target->GetSurfaceLevel(0, &level);
  // The automatic depth buffer, 640 by 480, which cannot serve a target of 1024 by 1024.
  m_device->GetDepthStencilSurface(&depth);
  EXPECT_EQ(m_device->SetRenderTarget(level, depth), Result::InvalidCall);  // depth smaller than the target
  ASSERT_EQ(m_device->SetRenderTarget(level, nullptr), Result::Ok);
  // Changing the target resets the viewport to its full size. With no depth surface bound, a depth
  // clear has nothing to act on and is refused.
  Viewport v;
  m_device->GetViewport(&v);
  EXPECT_EQ(v.width, 1024u);
  EXPECT_EQ(m_device->Clear(Clear::ZBuffer, 0, 1.0f, 0), Result::InvalidCall);
  level->Release();
  target->Release();  // still the render target: kept until replaced
  // Putting the back buffer in place drops the device's hold on the texture. It also brings back
  // the 640 by 480 size and the D24X8 depth buffer that the checks below count on.
  Surface* back = nullptr;
  m_device->GetBackBuffer(0, &back);
  ASSERT_EQ(m_device->SetRenderTarget(back, depth), Result::Ok);
  back->Release();
  depth->Release();

  // 600 + 41 ends at column 641 of 640. The next viewport has its near depth above its far depth.
  EXPECT_EQ(m_device->SetViewport(Viewport{600, 0, 41, 10, 0, 1}), Result::InvalidCall);
  EXPECT_EQ(m_device->SetViewport(Viewport{0, 0, 10, 10, 0.5f, 0.4f}), Result::InvalidCall);
  EXPECT_EQ(m_device->Clear(Clear::Stencil, 0, 1.0f, 0), Result::InvalidCall);  // D24X8 has no stencil
  EXPECT_EQ(m_device->Clear(Clear::ZBuffer, 0, 1.5f, 0), Result::InvalidCall);
  EXPECT_EQ(m_device->Clear(0, 0, 1.0f, 0), Result::InvalidCall);
  EXPECT_EQ(m_device->GetFrontBuffer(image), Result::Ok);
  m_device->LoseDevice();
  EXPECT_EQ(m_device->GetFrontBuffer(image), Result::DeviceLost);
  image->Release();
}

// --- references

TEST_F(RecordingDeviceTest, BoundResourcesOutliveTheirLastReference) {
  Texture* t = nullptr;
  ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
  m_device->SetTexture(1, t);
  // The count tells of the caller's references alone: it reaches 0 while the binding on stage 1
  // keeps the texture in being.
  EXPECT_EQ(t->Release(), 0u);
  Texture* bound = nullptr;
  // GetTexture adds a reference for the caller, which the Release below gives back.
  ASSERT_EQ(m_device->GetTexture(1, &bound), Result::Ok);
  EXPECT_EQ(bound, t);
  bound->Release();
  m_device->SetTexture(1, nullptr);  // frees it

  // A resource keeps the device alive after its last reference; the device lets go of what it binds.
  VertexBuffer* vb = MakeVertexBuffer(4, Pool::Managed);
  m_device->SetStreamSource(0, vb, 36);
  EXPECT_EQ(m_base->Release(), 0u);
  // Tells TearDown that the device reference has been given up already.
  m_base = nullptr;
  uint8_t* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), Result::Ok);
  vb->Unlock();
  // The buffer, whose one reference the test still holds, is what keeps the device there. The
  // device dropped its stream binding at its last Release, so releasing the buffer ends both.
  EXPECT_NE(m_object->LastDevice(), nullptr);
  vb->Release();
  EXPECT_EQ(m_object->LastDevice(), nullptr);
}

// --- the object

TEST(RecordingObjectTest, ProfileDrivesQueriesAndDeviceCreation) {
  RecordingObject* object = RecordingObject::Create();
  Caps caps;
  ASSERT_EQ(object->GetDeviceCaps(0, DeviceType::Hal, &caps), Result::Ok);
  EXPECT_TRUE(caps.zBias);
  EXPECT_EQ(object->GetDeviceCaps(0, DeviceType::Ref, &caps), Result::NotAvailable);
  EXPECT_EQ(object->GetDeviceCaps(1, DeviceType::Hal, &caps), Result::InvalidCall);
  auto depth = [&](Format f) {
    return object->CheckDeviceFormat(0, DeviceType::Hal, Format::X8R8G8B8, Usage::DepthStencil,
                                     ResourceType::Surface, f);
  };
  EXPECT_EQ(depth(Format::D32), Result::Ok);
  // Queries read the profile at the time of the call, so an edit takes effect on the next one.
  object->Profile().depthFormats = {Format::D16};
  EXPECT_EQ(depth(Format::D32), Result::NotAvailable);
  EXPECT_EQ(depth(Format::D16), Result::Ok);
  EXPECT_EQ(
      object->CheckDeviceFormat(0, DeviceType::Hal, Format::X8R8G8B8, 0, ResourceType::Texture, Format::V8U8),
      Result::Ok);
  EXPECT_EQ(
      object->CheckDeviceFormat(0, DeviceType::Hal, Format::A8R8G8B8, 0, ResourceType::Texture, Format::V8U8),
      Result::InvalidCall);  // not a display format
  // A count of 0 stands for no multisampling and is accepted. 3 is a proper count this adapter
  // lacks, hence NotAvailable, whereas 1 is not a valid request at all.
  auto samples = [&](uint32_t n) {
    return object->CheckDeviceMultiSampleType(0, DeviceType::Hal, Format::X8R8G8B8, false,
                                              MultiSampleSamples(n));
  };
  EXPECT_EQ(samples(0), Result::Ok);
  EXPECT_EQ(samples(4), Result::Ok);
  EXPECT_EQ(samples(3), Result::NotAvailable);
  EXPECT_EQ(samples(1), Result::InvalidCall);
  // Three depth queries and two texture queries, whatever their results.
  EXPECT_EQ(object->Log().Count(CallId::CheckDeviceFormat), 5u);

  // Adapter 1 was refused above because there was one adapter. Each adapter has its own profile,
  // so this edit leaves adapter 0 as it was.
  object->SetAdapterCount(2);
  object->Profile(1).caps.hardwareTransformAndLight = false;
  PresentParameters p = Windowed(320, 240);
  p.autoDepthStencilFormat = Format::D16;  // the only depth format left
  Device* device = nullptr;
  // Refused because adapter 1 cannot transform vertices in hardware. The next call names no kind
  // of vertex processing, and one is required.
  EXPECT_EQ(object->CreateDevice(1, DeviceType::Hal, nullptr, Create::HardwareVertexProcessing, &p, &device),
            Result::InvalidCall);
  EXPECT_EQ(object->CreateDevice(1, DeviceType::Hal, nullptr, 0, &p, &device), Result::InvalidCall);
  object->Log().FailNext(CallId::CreateDevice, Result::OutOfVideoMemory);
  EXPECT_EQ(object->CreateDevice(1, DeviceType::Hal, nullptr, Create::SoftwareVertexProcessing, &p, &device),
            Result::OutOfVideoMemory);
  ASSERT_EQ(object->CreateDevice(1, DeviceType::Hal, nullptr, Create::SoftwareVertexProcessing, &p, &device),
            Result::Ok);
  // CreateDevice writes the settings it chose back into the caller's structure.
  EXPECT_EQ(p.backBufferCount, 1u);                 // completed
  EXPECT_EQ(p.backBufferFormat, Format::X8R8G8B8);  // the display's, in a window
  Caps deviceCaps;
  device->GetDeviceCaps(&deviceCaps);
  EXPECT_FALSE(deviceCaps.hardwareTransformAndLight);
  // The object goes on while its device lives.
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(device->Release(), 0u);
}

TEST(RecordingObjectTest, PresentParametersAreChecked) {
  RecordingObject* object = RecordingObject::Create();
  // Each change breaks one rule of otherwise valid parameters, so a refusal can have just that
  // cause. The lambdas capture nothing, which lets them be stored as plain function pointers.
  struct Case {
    const char* what;
    void (*change)(PresentParameters*);
  } cases[] = {
      {"windowed with an interval",
       [](PresentParameters* p) { p->presentationInterval = PresentInterval::One; }},
      {"copy with two buffers",
       [](PresentParameters* p) {
         p->swapEffect = SwapEffect::Copy;
         p->backBufferCount = 2;
       }},
      {"multisampling without discard",
       [](PresentParameters* p) {
         p->swapEffect = SwapEffect::Flip;
         p->multiSampleType = MultiSampleSamples(2);
       }},
      {"four back buffers", [](PresentParameters* p) { p->backBufferCount = 4; }},
      {"depth format not offered",
       [](PresentParameters* p) { p->autoDepthStencilFormat = Format::A8R8G8B8; }},
      {"no size and no window", [](PresentParameters* p) { p->backBufferWidth = 0; }},
      {"back buffer format", [](PresentParameters* p) { p->backBufferFormat = Format::A4R4G4B4; }},
  };
  for (const Case& c : cases) {
    // Made afresh for each case, so that neither an earlier change nor values filled in by the
    // call carry over.
    PresentParameters p = Windowed(320, 240);
    c.change(&p);
    EXPECT_EQ(object->CompletePresentParameters(0, nullptr, &p), Result::InvalidCall) << c.what;
  }
  PresentParameters full = Windowed(320, 240);
  full.windowed = false;
  full.backBufferFormat = Format::R5G6B5;
  full.presentationInterval = PresentInterval::Immediate;
  full.backBufferCount = 2;
  EXPECT_EQ(object->CompletePresentParameters(0, nullptr, &full), Result::Ok);
  object->Release();
}

TEST(ObjectFactoryTest, InstalledFactoryMakesTheObjects) {
  // The factory is shared by the whole program, so the previous one is kept here and put back at
  // the end; otherwise later tests would get recording objects.
  ObjectFactory previous = SetObjectFactory([]() -> Object* { return RecordingObject::Create(); });
  Object* object = CreateObject(kSdkVersion);
  ASSERT_NE(object, nullptr);
  EXPECT_NE(dynamic_cast<RecordingObject*>(object), nullptr);
  object->Release();
  // A caller built for another interface version gets null, even with a factory installed.
  EXPECT_EQ(CreateObject(kSdkVersion - 1), nullptr);
  SetObjectFactory(previous);
}

TEST_F(RecordingDeviceTest, ANamedProgramIsAValidShaderThatKeepsItsName) {
  const VertexElement position[] = {{0, 0, DeclType::Float3}};
  constexpr uint32_t name = MakeFourCC('S', 'K', 'I', 'N');
  // The name travels inside the shader's tokens. The result must pass the same checks as any
  // program, and the name must be readable from the function the device stored.
  std::vector<uint32_t> tokens = NamedProgramTokens(ShaderVersion{1, 1}, name);
  uint32_t handle = 0;
  ASSERT_EQ(m_device->CreateVertexShader(position, tokens, &handle, 0), Result::Ok);
  EXPECT_EQ(ProgramName(m_device->VertexShaders().Find(handle)->function), name);
  const uint32_t plain[] = {0xFFFE0101, 0x00000001, 0x0000FFFF};
  EXPECT_EQ(ProgramName(plain), 0u);
  m_device->DeleteVertexShader(handle);
}

// A device that is only there to check its caller keeps no calls, but still checks each one and still
// returns the failures planned for it.
TEST_F(RecordingDeviceTest, ALogThatKeepsNoCallsStillChecksAndFails) {
  // Emptied first, so that the check for no calls speaks of those made while keeping was off.
  m_device->Log().Clear();
  m_device->Log().KeepCalls(false);
  EXPECT_EQ(m_device->SetRenderState(RenderState::ZBias, 17), Result::InvalidCall);
  m_device->Log().FailNext(CallId::BeginScene, Result::DeviceLost);
  EXPECT_EQ(m_device->BeginScene(), Result::DeviceLost);
  // The planned failure is spent and did not open a scene, so this call can.
  EXPECT_EQ(m_device->BeginScene(), Result::Ok);
  EXPECT_TRUE(m_device->Log().Calls().empty());
  m_device->Log().KeepCalls(true);
  // The scene is open although its BeginScene was not kept: the device's state does not depend on
  // the log. Calls are recorded again from here.
  EXPECT_EQ(m_device->EndScene(), Result::Ok);
  EXPECT_EQ(m_device->Log().Count(CallId::EndScene), 1u);
}
