/*
 * Takes a drawing from device creation to pixels a test can compare. CreateDevice fills m_object
 * and m_device; the drawing and reading methods use m_device unchecked, so they need that call to
 * have succeeded. UseVertexColour makes a quad's own colour the expected pixel, DrawQuad submits
 * four corners with the shared index list, and PresentAndRead returns the image whose pixels
 * ColorNear compares. TearDown releases what was created.
 */
#include "tests/platform/d3d8/glrender.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace d3d8;

namespace d3d8test {

// The triangles 0-1-2 and 0-2-3 share the diagonal between corners 0 and 2, so Quad must list its
// corners in order round the edge.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

std::vector<Vertex36> Quad(float x0, float y0, float x1, float y1, float z, uint32_t color) {
  return {{x0, y0, z, 0, 0, -1, color, 0, 0},
          {x1, y0, z, 0, 0, -1, color, 1, 0},
          {x1, y1, z, 0, 0, -1, color, 1, 1},
          {x0, y1, z, 0, 0, -1, color, 0, 1}};
}

void GlRenderTest::SetUp() {
  // Tests render with Mesa's software rasteriser, whatever graphics the machine has.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

void GlRenderTest::TearDown() {
  // Either pointer is null if the test did not get that far. The device goes before the object
  // that made it, and a count other than 0 means a reference is still held.
  if (m_device) {
    EXPECT_EQ(m_device->Release(), 0u);
  }
  if (m_object) {
    EXPECT_EQ(m_object->Release(), 0u);
  }
}

bool GlRenderTest::CreateDevice(const GlObjectOptions& options, Format depth) {
  m_object = CreateGlObject(options);
  PresentParameters p;
  p.backBufferWidth = p.backBufferHeight = kSize;
  p.backBufferFormat = Format::X8R8G8B8;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = depth;
  Result r =
      m_object->CreateDevice(0, DeviceType::Hal, nullptr, Create::HardwareVertexProcessing, &p, &m_device);
  if (Failed(r)) ADD_FAILURE() << "no GL device: " << m_object->LastError();
  return Succeeded(r);
}

void GlRenderTest::UseVertexColour() {
  m_device->SetRenderState(RenderState::Lighting, 0u);
  m_device->SetRenderState(RenderState::CullMode, CullMode::None);
  m_device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  m_device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  m_device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  m_device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
}

void GlRenderTest::DrawQuad(const std::vector<Vertex36>& quad) {
  ASSERT_EQ(m_device->SetVertexShader(kFvf36), Result::Ok);
  ASSERT_EQ(m_device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, kQuadIndices,
                                             Format::Index16, quad.data(), sizeof(Vertex36)),
            Result::Ok);
}

std::vector<uint32_t> GlRenderTest::PresentAndRead() {
  std::vector<uint32_t> image(kSize * kSize);
  EXPECT_EQ(m_device->Present(), Result::Ok);
  Surface* copy = nullptr;
  EXPECT_EQ(m_device->CreateImageSurface(kSize, kSize, Format::A8R8G8B8, &copy), Result::Ok);
  EXPECT_EQ(m_device->GetFrontBuffer(copy), Result::Ok);
  LockedRect locked;
  EXPECT_EQ(copy->LockRect(&locked, nullptr, Lock::ReadOnly), Result::Ok);
  // Copied row by row because the surface's pitch need not equal kSize * 4, while the returned
  // image is packed.
  for (uint32_t y = 0; y < kSize; ++y)
    std::memcpy(&image[y * kSize], static_cast<uint8_t*>(locked.bits) + y * locked.pitch, kSize * 4);
  copy->UnlockRect();
  copy->Release();
  return image;
}

testing::AssertionResult ColorNear(uint32_t expected, uint32_t actual, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    // As signed ints the difference can go below zero: 0x10 against 0x12 gives -2, within a
    // tolerance of 3.
    int e = int((expected >> shift) & 0xFF), a = int((actual >> shift) & 0xFF);
    if (std::abs(e - a) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "expected %08X, got %08X", expected, actual);
      return testing::AssertionFailure() << text;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace d3d8test
