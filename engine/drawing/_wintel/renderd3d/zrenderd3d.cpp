#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"

#include "engine/system/zsysinterface.h"

void ZRenderD3D::AttachWindow(PWindow* window) {
  const char* title = SysInterface ? SysInterface->GetWindowTitle().c_str() : "";
  SetupWindow(window, *title ? title : "Direct3D");
  InitDevice();
}

void ZRenderD3D::OnResize(int width, int height) {
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  if (system && system->GetDisplayMode().fullScreen) {
    width = system->GetDisplayMode().width;
    height = system->GetDisplayMode().height;
  }
  SetSize(width, height);
}
