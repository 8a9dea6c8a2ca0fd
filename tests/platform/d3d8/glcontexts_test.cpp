// The OpenGL backend on each kind of context, and DXT textures uploaded as blocks or decompressed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d8/gldevice.h"
#include "tests/platform/d3d8/glrender.h"

using namespace d3d8;
using namespace d3d8test;

namespace {

// One DXT1 block: colour 0 red, colour 1 blue, row r of texels taking colour r.
const uint8_t kDxt1Block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};

}  // namespace

class GlDxtTest : public GlRenderTest, public testing::WithParamInterface<bool> {};

TEST_P(GlDxtTest, Dxt1TextureRowsTakeTheirPaletteColours) {
  GlObjectOptions options;
  options.nativeDxt = GetParam();
  ASSERT_TRUE(CreateDevice(options));
  Texture* t = nullptr;
  ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, Format::Dxt1, Pool::Managed, &t), Result::Ok);
  LockedRect locked;
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), Result::Ok);
  EXPECT_EQ(locked.pitch, 8);  // one row of blocks
  std::memcpy(locked.bits, kDxt1Block, sizeof kDxt1Block);
  t->UnlockRect(0);
  ASSERT_EQ(m_device->Clear(Clear::Target | Clear::ZBuffer, 0, 1.0f, 0), Result::Ok);
  ASSERT_EQ(m_device->BeginScene(), Result::Ok);
  UseVertexColour();
  m_device->SetTexture(0, t);
  m_device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  m_device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  DrawQuad(Quad(-1, 1, 1, -1, 0.5f, 0xFFFFFFFF));
  m_device->SetTexture(0, nullptr);
  t->Release();
  ASSERT_EQ(m_device->EndScene(), Result::Ok);
  std::vector<uint32_t> image = PresentAndRead();
  EXPECT_TRUE(ColorNear(0xFFFF0000, Pixel(image, 32, 8)));
  EXPECT_TRUE(ColorNear(0xFF0000FF, Pixel(image, 32, 24)));
  EXPECT_TRUE(ColorNear(0xFFAA0055, Pixel(image, 32, 40)));
  EXPECT_TRUE(ColorNear(0xFF5500AA, Pixel(image, 32, 56)));
}

INSTANTIATE_TEST_SUITE_P(UploadedAsBlocksOrDecompressed, GlDxtTest, testing::Bool());

class GlContextTest : public GlRenderTest {};

TEST_F(GlContextTest, OsMesaHeadlessContextRenders) {
  GlObjectOptions options;
  options.headless = HeadlessApi::OsMesa;
  ASSERT_TRUE(CreateDevice(options));
  EXPECT_STREQ(static_cast<GlDevice*>(m_device)->ContextKind(), "OSMesa headless");
  ASSERT_EQ(m_device->Clear(Clear::Target | Clear::ZBuffer, 0xFF102030, 1.0f, 0), Result::Ok);
  ASSERT_EQ(m_device->BeginScene(), Result::Ok);
  UseVertexColour();
  DrawQuad(Quad(0, 0, 1, -1, 0.5f, 0xFFFFFF00));
  ASSERT_EQ(m_device->EndScene(), Result::Ok);
  std::vector<uint32_t> image = PresentAndRead();
  EXPECT_TRUE(ColorNear(0xFF102030, Pixel(image, 8, 8), 0));
  EXPECT_TRUE(ColorNear(0xFFFFFF00, Pixel(image, 48, 48), 0));
}

// A device on an SDL window (the offscreen video driver here) shows the back buffer in the window
// and keeps the presented frame for screen copies.
class GlWindowTest : public GlRenderTest {
 protected:
  // Video and its GL library stay loaded for the rest of the program: unloading them terminates
  // SDL's EGL display, and Mesa's driver leaves a few allocations behind when it is unloaded.
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
  }
  void TearDown() override {
    GlRenderTest::TearDown();
    if (m_window) SDL_DestroyWindow(m_window);
  }
  Result CreateWindowDevice(uint32_t flags) {
    m_window = SDL_CreateWindow("d3d8", 0, 0, 48, 32, flags | SDL_WINDOW_HIDDEN);
    if (!m_window) return Result::NotAvailable;
    m_object = CreateGlObject();
    PresentParameters p;  // size and format from the window and the desktop
    p.swapEffect = SwapEffect::CopyVSync;
    return m_object->CreateDevice(0, DeviceType::Hal, m_window, Create::SoftwareVertexProcessing, &p,
                                  &m_device);
  }
  SDL_Window* m_window = nullptr;
};

TEST_F(GlWindowTest, PresentsIntoTheWindow) {
  ASSERT_EQ(CreateWindowDevice(SDL_WINDOW_OPENGL), Result::Ok) << m_object->LastError();
  EXPECT_STREQ(static_cast<GlDevice*>(m_device)->ContextKind(), "SDL window");
  const PresentParameters& p = m_device->GetPresentParameters();
  EXPECT_EQ(p.backBufferWidth, 48u);
  EXPECT_EQ(p.backBufferHeight, 32u);
  EXPECT_EQ(p.backBufferCount, 1u);
  ASSERT_EQ(m_device->Clear(Clear::Target, 0xFF00FF00, 1.0f, 0), Result::Ok);
  ASSERT_EQ(m_device->Present(), Result::Ok);
  Surface* copy = nullptr;
  ASSERT_EQ(m_device->CreateImageSurface(48, 32, Format::A8R8G8B8, &copy), Result::Ok);
  ASSERT_EQ(m_device->GetFrontBuffer(copy), Result::Ok);
  LockedRect locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, Lock::ReadOnly), Result::Ok);
  uint32_t pixel;
  std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + 31 * locked.pitch + 47 * 4, 4);
  EXPECT_EQ(pixel, 0xFF00FF00u);
  copy->UnlockRect();
  copy->Release();
}

// Each device makes its own context current before it works, whichever was made last.
TEST_F(GlWindowTest, HeadlessAndWindowDevicesTakeTurns) {
  Object* headlessObject = CreateGlObject();
  PresentParameters p;
  p.backBufferWidth = p.backBufferHeight = 8;
  Device* headless = nullptr;
  ASSERT_EQ(headlessObject->CreateDevice(0, DeviceType::Hal, nullptr, Create::HardwareVertexProcessing, &p,
                                         &headless),
            Result::Ok);
  ASSERT_EQ(CreateWindowDevice(SDL_WINDOW_OPENGL), Result::Ok) << m_object->LastError();
  ASSERT_EQ(headless->Clear(Clear::Target, 0xFFFF0000, 1.0f, 0), Result::Ok);
  ASSERT_EQ(m_device->Clear(Clear::Target, 0xFF0000FF, 1.0f, 0), Result::Ok);
  ASSERT_EQ(headless->Present(), Result::Ok);
  ASSERT_EQ(m_device->Present(), Result::Ok);
  for (auto [device, expected] : {std::pair{headless, 0xFFFF0000u}, std::pair{m_device, 0xFF0000FFu}}) {
    Surface* copy = nullptr;
    ASSERT_EQ(device->CreateImageSurface(8, 8, Format::A8R8G8B8, &copy), Result::Ok);
    ASSERT_EQ(device->GetFrontBuffer(copy), Result::Ok);
    uint32_t pixel;
    std::memcpy(&pixel, copy->Memory(), 4);
    EXPECT_EQ(pixel, expected);
    copy->Release();
  }
  headless->Release();
  headlessObject->Release();
}

TEST_F(GlWindowTest, WindowWithoutOpenGlIsRefused) {
  EXPECT_EQ(CreateWindowDevice(0), Result::NotAvailable);
  EXPECT_NE(m_object->LastError().find("OpenGL"), std::string::npos);
  EXPECT_EQ(m_device, nullptr);
}
