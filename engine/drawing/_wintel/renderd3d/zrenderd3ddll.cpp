/*
 * Connects the engine's renderer module calls to the first Direct3D render window and its texture
 * manager. CreateRenderWindow makes that window, and the later calls look it up again each time
 * through FirstD3DRenderWindow instead of keeping a pointer. With no such window the texture calls
 * do no device work, while the buffer calls still hand their buffer to the base class. Run-time
 * textures are known by the id of their texture manager entry, which links CreateRuntimeTexture to
 * later updates.
 */
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"

#include <memory>
#include <new>

#include "engine/drawing/_wintel/renderd3d/zprimcontrold3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/_wintel/zexceptionrender.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "platform/win/pwinwindow.h"

namespace {

constexpr u32 CheckerGreen = 0xFF00FF00;
constexpr u32 CheckerRed = 0xFFFF0000;

ZTextureManagerD3D* FirstTextureManager() {
  ZRenderD3D* window = FirstD3DRenderWindow();
  return window ? window->GetTextureManager() : nullptr;
}

}  // namespace

extern "C" ZDllBase* CreateD3DDll() { return new (std::nothrow) ZRenderD3DDll(); }

ZRenderD3D* FirstD3DRenderWindow() { return dynamic_cast<ZRenderD3D*>(FirstRenderWindow()); }

ZRenderD3DDll::ZRenderD3DDll() { SetModule("RenderD3D.dll", nullptr); }

// The system interface creates its window hidden; showing it is the renderer's part.
void ZRenderD3DDll::Init() {
  ZRenderBaseDll::Init();
  if (SysInterface) PlatformShowWindow(static_cast<PWindow*>(SysInterface->GetMainWindow()));
}

// The window object links itself into the system interface's list, which deletes it at shutdown.
ZRenderDraw* ZRenderD3DDll::CreateRenderWindow(void* window) {
  // Owned here until the device is up: a fatal-error hook that unwinds leaves no half-made window.
  std::unique_ptr<ZRenderD3D> render;
  try {
    render = std::make_unique<ZRenderD3D>(nullptr, nullptr);
    render->AttachWindow(static_cast<PWindow*>(window));
  } catch (const ZExceptionRender& exception) {
    // The half-made window is destroyed before the error is reported; the title and message live
    // in the exception, not in the window.
    render.reset();
    SysCom->FatalError("%s: %s", exception.GetTitle(), exception.GetMessage());
  }
  SetTextureDirectory(render->GetTextureManager());
  return render.release();
}

void ZRenderD3DDll::SetPrimBuffer(u8* buffer, u32 capacity) {
  FreePrimBuffer();
  if (!GetPrimControl()) SetPrimControl(new ZPrimControlD3D());
  if (ZRenderD3D* window = FirstD3DRenderWindow()) window->RecreateDeviceResources();
  ZRenderWintelDll::SetPrimBuffer(buffer, capacity);
}

void ZRenderD3DDll::SetPackBuffer(u8* buffer, u32 readPos) {
  ZRenderWintelDll::SetPackBuffer(buffer, readPos);
  // The base class has to take the buffer first, because the start and size given to LoadTexture
  // are read back from it.
  if (ZTextureManagerD3D* textures = FirstTextureManager())
    textures->LoadTexture(GetPackBuffer(), size_t(GetPackBufferEnd() - GetPackBuffer()));
}

s32 ZRenderD3DDll::CreateRuntimeTexture(s32 width, s32 height) {
  ZTextureManagerD3D* textures = FirstTextureManager();
  if (!textures) return 0;
  // The limit is on the area, not on each side: 512 x 128 is exactly 65,536 texels and passes, 512
  // x 256 is refused. The product is taken in 64 bits so that two large sides cannot overflow and
  // slip under it.
  if (width <= 0 || height <= 0 || s64(width) * height > RuntimePatternSize * RuntimePatternSize) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: A run-time texture of %dx%d is larger than its pattern",
                                    int(width), int(height));
    return 0;
  }
  u32 id = textures->AllocEntry();
  if (!id) return 0;
  // The pattern has its full size whatever was asked for, so the area test above keeps width x
  // height texels inside it. A texel is green where row and column differ in parity: (0,0) is red,
  // (0,1) green.
  auto pattern = std::make_unique<u32[]>(size_t(RuntimePatternSize) * RuntimePatternSize);
  for (int i = 0; i < RuntimePatternSize; ++i)
    for (int j = 0; j < RuntimePatternSize; ++j)
      pattern[size_t(i) * RuntimePatternSize + size_t(j)] = ((i ^ j) & 1) ? CheckerGreen : CheckerRed;
  // Row by row from the pattern's start: a narrower texture takes whole pattern rows per texture row.
  ZTextureRGBA texture(pattern.get(), width, height, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetName("runtime");
  texture.SetIndex(id);
  textures->CreateDeviceTexture(&texture, textures->GetEntry(id, 0));
  return s32(id);
}

void ZRenderD3DDll::UpdateRuntimeTexture(s32 id, const void* textureData) {
  ZTextureManagerD3D* textures = FirstTextureManager();
  if (!textures || !textureData) return;
  // The cast only drops const, since UpdateDeviceTexture takes a plain pointer; the caller must
  // really pass a ZTextureBase, as nothing checks the type.
  auto* texture = const_cast<ZTextureBase*>(static_cast<const ZTextureBase*>(textureData));
  textures->UpdateDeviceTexture(texture, textures->GetEntry(u32(id), 0));
}
