// Window objects drawn as a person sees them: a Direct3D render window on a window of its own shows
// the window system's camera, on the recording device or on a headless OpenGL device. A frame runs
// the drawing core's walk of that camera, which has the objects queue their sprites, and the render
// window draws the queue in its 2D pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "platform/d3d8/device.h"
#include "tests/renderd3d/d3ddevices.h"
#include "tests/zwindows/winobjtestsupport.h"

struct PWindow;

// The drawing of a window-object scene: the render window of the scene's renderer module, on a
// window of its own, showing the window system's camera. Fixtures of other suites hold one beside
// their scene.
class DrawnScreen {
 public:
  enum class Backend { Recording, OpenGl };
  static constexpr u32 Black = 0xFF000000;

  // The font's texture goes under the id.
  DrawnScreen(ZRenderD3DDll* renderer, ZWINDOWS* windows, TestSystem* system, u32 fontTexture);
  ~DrawnScreen();
  DrawnScreen(const DrawnScreen&) = delete;
  DrawnScreen& operator=(const DrawnScreen&) = delete;

  // The render window on the backend, the font's texture loaded, showing the window system's camera.
  void Open(Backend backend);
  // One frame: cleared to black, the views drawn (the 2D pass last), shown.
  void DrawFrame();
  // What the OpenGL frame shows, row after row.
  std::vector<u32> Screen() { return ReadFrontBuffer(d3d.get(), WinTestWidth, WinTestHeight); }
  // The recording device's calls of the frames drawn since Open.
  d3d8::CallLog& Log() const { return g_objects.back()->Log(); }
  u32 RenderStateOf(d3d8::RenderState state) const;
  // The vertices of a recorded indexed draw, as the dynamic buffer holds them.
  std::vector<ZUserVertex> VerticesOf(const d3d8::RecordedCall& draw);
  // The device's texture object of the texture id.
  const void* TextureObjectOf(u32 id);
  // The pixels of the screen that are not black, by colour (0xRRGGBB), as x, y pairs.
  static std::vector<std::pair<int, int>> LitPixels(const std::vector<u32>& screen, u32 rgb);
  static size_t LitCount(const std::vector<u32>& screen);

  std::unique_ptr<ZRenderD3D> d3d;
  PWindow* window = nullptr;
  d3d8::ObjectFactory previousFactory = nullptr;
  std::string counterName;

 private:
  ZRenderD3DDll* drawingModule;
  ZWINDOWS* shownWindows;
  TestSystem* drawingSystem;
  u32 fontTexture;
};

// The window-object scene drawn.
class DrawnWinTest : public WinObjTest, public DrawnScreen {
 protected:
  DrawnWinTest() : DrawnScreen(renderer, windows, system, FontTexture) {}
};

// Shows the text in the colour at the pixel position of the window system, blended.
ZCHAROBJ* ShowText(ZCHAROBJ* text, u32 rgb, float x, float y);
