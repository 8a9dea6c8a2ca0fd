#include "tests/zwindows/drawnwintestsupport.h"

#include <unistd.h>

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zdrawbase.h"
#include "platform/d3d8/recordingdevice.h"
#include "platform/win/psharedcounter.h"
#include "platform/win/pwinwindow.h"

namespace {

constexpr const char* WindowClass = "DrawnWinTestWindow";
int g_counterNumber = 0;

PLResult DrawnWindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  return PlatformDefWindowProc(window, message, wParam, lParam);
}

}  // namespace

DrawnScreen::DrawnScreen(ZRenderD3DDll* renderer, ZWINDOWS* windows, TestSystem* system, u32 fontTexture)
    : drawingModule(renderer), shownWindows(windows), drawingSystem(system), fontTexture(fontTexture) {
  // Other copies of the program running beside the tests must not move the window.
  counterName = "LarkspurAppsDrawnTest-" + std::to_string(getpid()) + "-" + std::to_string(++g_counterNumber);
  ZRenderWintel::SetInstanceCounterName(counterName.c_str());
  drawingSystem->SetEngineRunning(true);
}

DrawnScreen::~DrawnScreen() {
  // The views let go of the scene's objects before they go.
  d3d.reset();
  if (window) PlatformDestroyWindow(window);
  d3d8::SetObjectFactory(previousFactory);
  ReleaseRecordingObjects();
  PlatformRemoveSharedCounter(counterName.c_str());
}

void DrawnScreen::Open(Backend backend) {
  // No factory is the OpenGL backend.
  previousFactory = d3d8::SetObjectFactory(backend == Backend::Recording ? MakeRecordingObject : nullptr);
  if (!PlatformIsWindowClassRegistered(WindowClass))
    PlatformRegisterWindowClass(WindowClass, DrawnWindowProc);
  window = PlatformCreateWindow(WindowClass, "Drawn", 0, 0, WinTestWidth, WinTestHeight);
  ASSERT_NE(window, nullptr);
  d3d.reset(static_cast<ZRenderD3D*>(drawingModule->CreateRenderWindow(window)));
  ASSERT_NE(d3d, nullptr);
  LoadSmallFontTexture(d3d.get(), fontTexture);
  ZDrawBase* drawBase = d3d->GetDrawBase();
  if (!drawBase->IsActive()) {
    drawBase->SetMemorySize(1 << 20);
    drawBase->Init();
  }
  d3d->AddRootGeom(shownWindows->GetCamera(), 0.0f);
}

void DrawnScreen::DrawFrame() {
  ASSERT_TRUE(d3d->BeginFrame());
  d3d->Clear(3, Black);
  d3d->RenderViews();
  d3d->EndFrame();
  d3d->Present();
  drawingSystem->CountFrame();
}

u32 DrawnScreen::RenderStateOf(d3d8::RenderState state) const {
  u32 value = 0;
  g_objects.back()->LastDevice()->GetRenderState(state, &value);
  return value;
}

std::vector<ZUserVertex> DrawnScreen::VerticesOf(const d3d8::RecordedCall& draw) {
  const u32 count = draw.Arg(2);
  std::vector<ZUserVertex> vertices(count);
  u8* data = nullptr;
  d3d8::VertexBuffer* buffer = d3d->UserVertices().GetVertexBuffer();
  if (d3d8::Succeeded(buffer->Lock(draw.Arg(1) * ZRenderD3D::UserVertexSize,
                                   count * ZRenderD3D::UserVertexSize, &data, 0))) {
    memcpy(vertices.data(), data, count * sizeof(ZUserVertex));
    buffer->Unlock();
  }
  return vertices;
}

const void* DrawnScreen::TextureObjectOf(u32 id) {
  const ZTextureEntry* entry = d3d->GetTextureManager()->GetEntry(id, 0);
  return entry ? entry->texture : nullptr;
}

std::vector<std::pair<int, int>> DrawnScreen::LitPixels(const std::vector<u32>& screen, u32 rgb) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < WinTestHeight; ++y) {
    for (int x = 0; x < WinTestWidth; ++x) {
      if ((screen[size_t(y) * WinTestWidth + size_t(x)] & 0xFFFFFF) == rgb) out.push_back({x, y});
    }
  }
  return out;
}

size_t DrawnScreen::LitCount(const std::vector<u32>& screen) {
  size_t lit = 0;
  for (u32 pixel : screen) lit += (pixel & 0xFFFFFF) != 0;
  return lit;
}

ZCHAROBJ* ShowText(ZCHAROBJ* text, u32 rgb, float x, float y) {
  text->SetColor(rgb);
  text->SetDrawMode(ZSpriteSystem::DrawModeBlend | ZWINOBJ::DefaultDrawMode, -1);
  text->SetPos({x, y, 0.0f});
  return text;
}
