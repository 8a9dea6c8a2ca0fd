// Frames drawn by the OpenGL backend headless (Mesa's software rasteriser) and read back.
#include "platform/d3d8/gldevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3d8/d3dxmath.h"
#include "tests/platform/d3d8/glrender.h"

using namespace d3d8;
using namespace d3d8test;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// A managed 32-bit texture whose level 0 holds `texels` (width x height, rows from the top).
Texture* MakeTexture(Device* device, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
  Texture* t = nullptr;
  EXPECT_EQ(device->CreateTexture(width, height, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
  LockedRect locked;
  EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), Result::Ok);
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &texels[y * width], width * 4);
  t->UnlockRect(0);
  return t;
}

void UseTexture(Device* d, Texture* t, TextureOp op) {
  d->SetTexture(0, t);
  d->SetTextureStageState(0, TextureStageState::ColorOp, op);
  d->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  d->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  d->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  d->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
}

}  // namespace

class GlDeviceTest : public GlRenderTest {
 protected:
  void SetUp() override {
    GlRenderTest::SetUp();
    ASSERT_TRUE(CreateDevice(GlObjectOptions()));
    ASSERT_EQ(m_device->Clear(Clear::Target | Clear::ZBuffer, 0xFF000000, 1.0f, 0), Result::Ok);
    ASSERT_EQ(m_device->BeginScene(), Result::Ok);
    UseVertexColour();
  }
  std::vector<uint32_t> Finish() {
    EXPECT_EQ(m_device->EndScene(), Result::Ok);
    return PresentAndRead();
  }
};

TEST_F(GlDeviceTest, ClearFillsOnlyTheViewport) {
  ASSERT_EQ(m_device->Clear(Clear::Target, 0xFF336699, 1.0f, 0), Result::Ok);
  ASSERT_EQ(m_device->SetViewport(Viewport{0, 8, 64, 16, 0.0f, 1.0f}), Result::Ok);
  ASSERT_EQ(m_device->Clear(Clear::Target, kGreen, 1.0f, 0), Result::Ok);
  std::vector<uint32_t> image = Finish();
  EXPECT_TRUE(ColorNear(0xFF336699, Pixel(image, 0, 7), 0));
  EXPECT_TRUE(ColorNear(kGreen, Pixel(image, 0, 8), 0));
  EXPECT_TRUE(ColorNear(kGreen, Pixel(image, 63, 23), 0));
  EXPECT_TRUE(ColorNear(0xFF336699, Pixel(image, 63, 24), 0));
}

// A triangle list whose stage selects the texture factor: the factor inside, the clear colour
// outside; top-left in clip space is top-left on screen.
TEST_F(GlDeviceTest, TextureFactorTriangleInTheTopLeft) {
  m_device->SetRenderState(RenderState::TextureFactor, 0xFF20C040u);
  m_device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  m_device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::TFactor);
  std::vector<Vertex36> quad = Quad(-1, 1, 0, 0, 0.5f, kWhite);
  ASSERT_EQ(m_device->SetVertexShader(kFvf36), Result::Ok);
  const uint16_t triangle[3] = {0, 1, 3};
  ASSERT_EQ(m_device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 1, triangle, Format::Index16,
                                             quad.data(), sizeof(Vertex36)),
            Result::Ok);
  std::vector<uint32_t> image = Finish();
  EXPECT_TRUE(ColorNear(0xFF20C040, Pixel(image, 2, 2)));
  EXPECT_TRUE(ColorNear(0xFF20C040, Pixel(image, 20, 8)));
  EXPECT_TRUE(ColorNear(0xFF000000, Pixel(image, 30, 30)));  // beyond the diagonal
  EXPECT_TRUE(ColorNear(0xFF000000, Pixel(image, 40, 2)));
  EXPECT_TRUE(ColorNear(0xFF000000, Pixel(image, 2, 40)));
}

// Texel (0, 0), the first in memory, lands at the top left; the vertex colour modulates it.
TEST_F(GlDeviceTest, TexturedModulatedQuad) {
  Texture* t = MakeTexture(m_device, 2, 2, {kRed, kGreen, kBlue, kWhite});
  UseTexture(m_device, t, TextureOp::Modulate);
  DrawQuad(Quad(-1, 1, 1, -1, 0.5f, 0xFF808080));
  std::vector<uint32_t> image = Finish();
  t->Release();
  EXPECT_TRUE(ColorNear(0xFF800000, Pixel(image, 8, 8)));
  EXPECT_TRUE(ColorNear(0xFF008000, Pixel(image, 56, 8)));
  EXPECT_TRUE(ColorNear(0xFF000080, Pixel(image, 8, 56)));
  EXPECT_TRUE(ColorNear(0xFF808080, Pixel(image, 56, 56)));
}

TEST_F(GlDeviceTest, ModulateTwiceAndTextureTransformScroll) {
  Texture* t = MakeTexture(m_device, 2, 1, {kRed, kGreen});
  UseTexture(m_device, t, TextureOp::Modulate2x);
  // Scrolled by half the texture along u: the offset sits in the third row for coordinate pairs.
  Matrix scroll = MatrixIdentity();
  scroll.m[2][0] = 0.5f;
  m_device->SetTransform(TransformState::Texture0, scroll);
  m_device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, TextureTransform::Count2);
  DrawQuad(Quad(-1, 1, 1, -1, 0.5f, 0xFF404040));
  std::vector<uint32_t> image = Finish();
  t->Release();
  EXPECT_TRUE(ColorNear(0xFF008000, Pixel(image, 8, 32)));
  EXPECT_TRUE(ColorNear(0xFF800000, Pixel(image, 56, 32)));
}

// Coordinates generated from the camera-space position, divided by the third output (as projected
// shadows use them): u = (x + 2z) / 4z runs from 0 to 1 across the screen at depth 0.5.
TEST_F(GlDeviceTest, ProjectedCameraSpaceCoordinates) {
  Texture* t = MakeTexture(m_device, 2, 1, {kRed, kGreen});
  UseTexture(m_device, t, TextureOp::SelectArg1);
  m_device->SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Clamp);
  m_device->SetTextureStageState(0, TextureStageState::TexCoordIndex, TexCoord::CameraSpacePosition);
  m_device->SetTextureStageState(0, TextureStageState::TextureTransformFlags,
                                 TextureTransform::Count3 | TextureTransform::Projected);
  Matrix m{};
  m.m[0][0] = 1.0f;
  m.m[2][0] = 2.0f;
  m.m[1][1] = 1.0f;
  m.m[2][2] = 4.0f;
  m_device->SetTransform(TransformState::Texture0, m);
  DrawQuad(Quad(-1, 1, 1, -1, 0.5f, kWhite));
  std::vector<uint32_t> image = Finish();
  t->Release();
  EXPECT_TRUE(ColorNear(kRed, Pixel(image, 24, 32)));  // undivided it would be past the middle
  EXPECT_TRUE(ColorNear(kGreen, Pixel(image, 40, 32)));
}

TEST_F(GlDeviceTest, AlphaBlendingAndAlphaTest) {
  ASSERT_EQ(m_device->Clear(Clear::Target, kBlue, 1.0f, 0), Result::Ok);
  m_device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  m_device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  m_device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  DrawQuad(Quad(-1, 1, 0, -1, 0.5f, 0x80FF0000));
  m_device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  m_device->SetRenderState(RenderState::AlphaTestEnable, 1u);
  m_device->SetRenderState(RenderState::AlphaFunc, CmpFunc::Greater);
  m_device->SetRenderState(RenderState::AlphaRef, 0x80u);
  DrawQuad(Quad(0, 1, 1, 0, 0.5f, 0x80FFFFFF));   // alpha 0x80 is not greater: rejected
  DrawQuad(Quad(0, 0, 1, -1, 0.5f, 0x81FFFFFF));  // passes
  std::vector<uint32_t> image = Finish();
  EXPECT_TRUE(ColorNear(0xFF80007F, Pixel(image, 16, 32)));
  EXPECT_TRUE(ColorNear(kBlue, Pixel(image, 48, 16)));
  EXPECT_TRUE(ColorNear(kWhite, Pixel(image, 48, 48)));
}

// Depth 0 is nearest; the depth test keeps the nearer quad whatever the order, until the test is off.
TEST_F(GlDeviceTest, DepthTestOrder) {
  m_device->SetRenderState(RenderState::ZEnable, 1u);
  m_device->SetRenderState(RenderState::ZFunc, CmpFunc::LessEqual);
  DrawQuad(Quad(-1, 1, 0, -1, 0.3f, kRed));
  DrawQuad(Quad(-1, 1, 0, -1, 0.6f, kGreen));  // behind: hidden
  DrawQuad(Quad(0, 1, 1, -1, 0.6f, kGreen));
  DrawQuad(Quad(0, 1, 1, -1, 0.3f, kRed));  // in front: drawn over
  m_device->SetRenderState(RenderState::ZFunc, CmpFunc::Always);
  DrawQuad(Quad(0, 0, 1, -1, 0.9f, kBlue));
  std::vector<uint32_t> image = Finish();
  EXPECT_TRUE(ColorNear(kRed, Pixel(image, 16, 32)));
  EXPECT_TRUE(ColorNear(kRed, Pixel(image, 48, 16)));
  EXPECT_TRUE(ColorNear(kBlue, Pixel(image, 48, 48)));
}

TEST_F(GlDeviceTest, CullingFollowsScreenWinding) {
  // Top left, top right, bottom left: clockwise on screen.
  std::vector<Vertex36> quad = Quad(-1, 1, 1, -1, 0.5f, kRed);
  const uint16_t clockwise[3] = {0, 1, 3};
  ASSERT_EQ(m_device->SetVertexShader(kFvf36), Result::Ok);
  m_device->SetRenderState(RenderState::CullMode, CullMode::CW);
  m_device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 1, clockwise, Format::Index16,
                                   quad.data(), 36);
  m_device->SetRenderState(RenderState::CullMode, CullMode::CCW);
  quad = Quad(-1, 1, 1, -1, 0.5f, kGreen);
  m_device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 1, clockwise, Format::Index16,
                                   quad.data(), 36);
  std::vector<uint32_t> image = Finish();
  EXPECT_TRUE(ColorNear(kGreen, Pixel(image, 8, 8)));
}

// Linear vertex fog by camera-space depth: half way between start and end gives half fog.
TEST_F(GlDeviceTest, LinearVertexFog) {
  m_device->SetRenderState(RenderState::FogEnable, 1u);
  m_device->SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
  m_device->SetRenderState(RenderState::FogTableMode, FogMode::None);
  m_device->SetRenderState(RenderState::FogColor, 0xFF0000FFu);
  m_device->SetRenderState(RenderState::FogStart, FloatBits(10.0f));
  m_device->SetRenderState(RenderState::FogEnd, FloatBits(30.0f));
  // Camera-space depth 20 drawn through a projection that maps it into view.
  Matrix projection = MatrixIdentity();
  projection.m[2][2] = 0.01f;
  m_device->SetTransform(TransformState::Projection, projection);
  DrawQuad(Quad(-1, 1, 1, -1, 20.0f, kRed));
  std::vector<uint32_t> image = Finish();
  EXPECT_TRUE(ColorNear(0xFF80007F, Pixel(image, 32, 32), 4));
}

// A directional light at 45 degrees to the surface normal, material colour from the material. Lights
// are given in world space: turning view and world half round together leaves the picture as it is.
TEST_F(GlDeviceTest, OneDirectionalLight) {
  m_device->SetRenderState(RenderState::Lighting, 1u);
  m_device->SetRenderState(RenderState::DiffuseMaterialSource, MaterialSource::Material);
  Material material{};
  material.diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
  m_device->SetMaterial(material);
  Light light{};
  light.type = LightType::Directional;
  light.diffuse = {1, 1, 1, 1};
  light.direction = {0, 1, 1};  // travels up and away from the viewer; the quad faces the viewer
  ASSERT_EQ(m_device->SetLight(0, light), Result::Ok);
  ASSERT_EQ(m_device->LightEnable(0, true), Result::Ok);
  DrawQuad(Quad(-1, 1, 0, -1, 0.5f, kWhite));
  Matrix halfTurn = MatrixIdentity();
  halfTurn.m[0][0] = halfTurn.m[2][2] = -1.0f;
  m_device->SetTransform(TransformState::World, halfTurn);
  m_device->SetTransform(TransformState::View, halfTurn);
  light.direction = {0, 1, -1};
  m_device->SetLight(0, light);
  DrawQuad(Quad(0, 1, 1, -1, 0.5f, kWhite));
  std::vector<uint32_t> image = Finish();
  const uint32_t k = uint32_t(std::lround(255 * std::sqrt(0.5)));
  const uint32_t lit = 0xFF000000 | k << 16 | (k / 2) << 8;
  EXPECT_TRUE(ColorNear(lit, Pixel(image, 16, 32), 3));
  EXPECT_TRUE(ColorNear(lit, Pixel(image, 48, 32), 3));
}

// The top half of a render-target texture is drawn red, then the texture covers the back buffer.
TEST_F(GlDeviceTest, RenderToTextureThenSample) {
  Texture* target = nullptr;
  ASSERT_EQ(m_device->CreateTexture(32, 32, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &target),
            Result::Ok);
  Surface *level = nullptr, *saved = nullptr, *savedDepth = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), Result::Ok);
  ASSERT_EQ(m_device->GetRenderTarget(&saved), Result::Ok);
  ASSERT_EQ(m_device->GetDepthStencilSurface(&savedDepth), Result::Ok);
  ASSERT_EQ(m_device->SetRenderTarget(level, nullptr), Result::Ok);
  ASSERT_EQ(m_device->Clear(Clear::Target, kBlue, 1.0f, 0), Result::Ok);
  EXPECT_EQ(m_device->Clear(Clear::ZBuffer, 0, 1.0f, 0), Result::InvalidCall);  // no depth surface now
  DrawQuad(Quad(-1, 1, 1, 0, 0.5f, kRed));
  ASSERT_EQ(m_device->SetRenderTarget(saved, savedDepth), Result::Ok);
  level->Release();
  saved->Release();
  savedDepth->Release();
  UseTexture(m_device, target, TextureOp::SelectArg1);
  DrawQuad(Quad(-1, 1, 1, -1, 0.5f, kWhite));
  m_device->SetTexture(0, nullptr);
  std::vector<uint32_t> image = Finish();
  target->Release();
  EXPECT_TRUE(ColorNear(kRed, Pixel(image, 32, 8)));
  EXPECT_TRUE(ColorNear(kBlue, Pixel(image, 32, 56)));
}

TEST_F(GlDeviceTest, VertexAndIndexBuffersWithBaseVertex) {
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(
      m_device->CreateVertexBuffer(8 * 36, Usage::WriteOnly | Usage::Dynamic, kFvf36, Pool::Default, &vb),
      Result::Ok);
  ASSERT_EQ(m_device->CreateIndexBuffer(12 * 2, Usage::WriteOnly, Format::Index16, Pool::Default, &ib),
            Result::Ok);
  uint8_t* data = nullptr;
  std::vector<Vertex36> left = Quad(-1, 1, 0, -1, 0.5f, kRed), right = Quad(0, 1, 1, -1, 0.5f, kGreen);
  ASSERT_EQ(vb->Lock(0, 4 * 36, &data, Lock::Discard), Result::Ok);
  std::memcpy(data, left.data(), 4 * 36);
  vb->Unlock();
  ASSERT_EQ(vb->Lock(4 * 36, 4 * 36, &data, Lock::NoOverwrite), Result::Ok);
  std::memcpy(data, right.data(), 4 * 36);
  vb->Unlock();
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), Result::Ok);
  std::memcpy(data, kQuadIndices, sizeof kQuadIndices);
  ib->Unlock();
  m_device->SetVertexShader(kFvf36);
  m_device->SetStreamSource(0, vb, 36);
  m_device->SetIndices(ib, 0);
  ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::Ok);
  m_device->SetIndices(ib, 4);  // the same indices, the second quad
  ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::Ok);
  m_device->SetStreamSource(0, nullptr, 0);
  m_device->SetIndices(nullptr, 0);
  std::vector<uint32_t> image = Finish();
  vb->Release();
  ib->Release();
  EXPECT_TRUE(ColorNear(kRed, Pixel(image, 16, 32)));
  EXPECT_TRUE(ColorNear(kGreen, Pixel(image, 48, 32)));
}

TEST_F(GlDeviceTest, FrontBufferCopyIsThePresentedFrame) {
  DrawQuad(Quad(-1, 1, 1, -1, 0.5f, kRed));
  ASSERT_EQ(m_device->EndScene(), Result::Ok);
  ASSERT_EQ(m_device->Present(), Result::Ok);
  // Drawing into the back buffer afterwards does not change the copy of what the screen shows.
  ASSERT_EQ(m_device->Clear(Clear::Target, kGreen, 1.0f, 0), Result::Ok);
  Surface* copy = nullptr;
  ASSERT_EQ(m_device->CreateImageSurface(80, 70, Format::A8R8G8B8, &copy), Result::Ok);
  ASSERT_EQ(m_device->GetFrontBuffer(copy), Result::Ok);
  LockedRect locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, Lock::ReadOnly), Result::Ok);
  auto at = [&](int x, int y) {
    const uint8_t* p = static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4;
    return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(0, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));  // blue, green, red, alpha
  EXPECT_EQ(at(63, 63), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(at(70, 10), (std::array<uint8_t, 4>{0, 0, 0, 0}));  // beyond the window
  copy->UnlockRect();
  copy->Release();
  EXPECT_EQ(m_device->CreateImageSurface(8, 8, Format::X8R8G8B8, &copy), Result::Ok);
  EXPECT_EQ(m_device->GetFrontBuffer(copy), Result::InvalidCall);  // only 32-bit with alpha
  copy->Release();
  ASSERT_EQ(m_device->BeginScene(), Result::Ok);
}

// While the picture is held the frame's calls are checked as ever, but neither the back buffer nor
// the screen changes: the screen keeps the frame presented last. Let go, the next frame is drawn
// and shown whole.
TEST_F(GlDeviceTest, AHeldPictureLeavesTheScreenAsPresentedLast) {
  DrawQuad(Quad(-1, 1, 1, -1, 0.5f, kRed));
  ASSERT_TRUE(ColorNear(kRed, Pixel(Finish(), 10, 10)));

  m_device->HoldPicture(true);
  ASSERT_EQ(m_device->Clear(Clear::Target, kGreen, 1.0f, 0), Result::Ok);
  EXPECT_EQ(m_device->Clear(0, kGreen, 1.0f, 0), Result::InvalidCall) << "still checked";
  ASSERT_EQ(m_device->BeginScene(), Result::Ok);
  DrawQuad(Quad(-1, 1, 0, 0, 0.5f, kBlue));
  std::vector<uint32_t> held = Finish();
  EXPECT_TRUE(ColorNear(kRed, Pixel(held, 10, 10)));
  EXPECT_TRUE(ColorNear(kRed, Pixel(held, 50, 50)));

  m_device->HoldPicture(false);
  EXPECT_TRUE(ColorNear(kRed, Pixel(PresentAndRead(), 10, 10))) << "the back buffer kept no held draw";
  ASSERT_EQ(m_device->Clear(Clear::Target, kGreen, 1.0f, 0), Result::Ok);
  ASSERT_EQ(m_device->BeginScene(), Result::Ok);
  DrawQuad(Quad(-1, 1, 0, 0, 0.5f, kBlue));
  std::vector<uint32_t> shown = Finish();
  EXPECT_TRUE(ColorNear(kBlue, Pixel(shown, 10, 10)));
  EXPECT_TRUE(ColorNear(kGreen, Pixel(shown, 50, 50)));
}
