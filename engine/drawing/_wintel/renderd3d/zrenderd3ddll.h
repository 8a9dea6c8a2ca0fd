// The Direct3D renderer module, made by the exported factory CreateD3DDll when the DrawDll option
// names "RenderD3D.dll". It makes the Direct3D render window over the program's window, the
// primitive control when the first primitive buffer arrives, and run-time textures; the scene's
// collision object comes from the Windows module layer. The render window's texture manager is the
// module's texture directory.
#pragma once

#include "engine/drawing/_wintel/zrenderwinteldll.h"

class ZRenderD3D;

class ZRenderD3DDll : public ZRenderWintelDll {
 public:
  // The side of the checker board a run-time texture starts as; larger textures are refused.
  static constexpr int RuntimePatternSize = 256;

  ZRenderD3DDll();

  // The options, then the main window is shown.
  void Init() override;
  // The Direct3D render window over the main window, with its device. A window or device that
  // cannot be made is a fatal error naming why.
  ZRenderDraw* CreateRenderWindow(void* window) override;
  // Makes the primitive control on first use and the first window's device resources again, then
  // takes the buffer.
  void SetPrimBuffer(u8* buffer, u32 capacity) override;
  // Takes the buffer, then the first window's texture manager loads the textures it holds.
  void SetPackBuffer(u8* buffer, u32 readPos) override;
  // A texture of the size showing a red and green checker board until UpdateRuntimeTexture fills
  // it; returns its id, 0 when the size lies outside 1 to 65,536 texels or no id is free.
  s32 CreateRuntimeTexture(s32 width, s32 height) override;
  // The texture data (a ZTextureBase) written into the id's device texture.
  void UpdateRuntimeTexture(s32 id, const void* textureData) override;
};

// The first render window when it is a Direct3D one; null otherwise.
ZRenderD3D* FirstD3DRenderWindow();

extern "C" ZDllBase* CreateD3DDll();
