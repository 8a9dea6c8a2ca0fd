#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"

#include <new>

#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zrenderdraw.h"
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
ZRenderDraw* ZRenderD3DDll::CreateRenderWindow(void*) { return new ZRenderDraw(); }

ZCollisionBase* ZRenderD3DDll::CreateCollisionObject() {
  if (!GetCollisionObject()) SetCollisionObject(new ZCollisionBase());
  return GetCollisionObject();
}
