#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"

#include <new>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/zexceptionrender.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "platform/win/pwinwindow.h"

extern "C" ZDllBase* CreateD3DDll() { return new (std::nothrow) ZRenderD3DDll(); }

ZRenderD3DDll::ZRenderD3DDll() { SetModule("RenderD3D.dll", nullptr); }

// The system interface creates its window hidden; showing it is the renderer's part.
void ZRenderD3DDll::Init() {
  ZRenderBaseDll::Init();
  if (SysInterface) PlatformShowWindow(static_cast<PWindow*>(SysInterface->GetMainWindow()));
}

// The window object links itself into the system interface's list, which deletes it at shutdown.
ZRenderDraw* ZRenderD3DDll::CreateRenderWindow(void* window) {
  ZRenderD3D* render = nullptr;
  try {
    render = new ZRenderD3D(nullptr, nullptr);
    render->AttachWindow(static_cast<PWindow*>(window));
  } catch (const ZExceptionRender& exception) {
    delete render;
    SysCom->FatalError("%s: %s", exception.GetTitle(), exception.GetMessage());
  }
  return render;
}
