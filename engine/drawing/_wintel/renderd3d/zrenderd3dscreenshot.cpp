// The Direct3D render window's screenshot: the screen is read into an image surface, the window's
// part of it cut out and handed to the TGA or JPEG writer the file name asks for.
#include <memory>
#include <new>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/screenshot.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/object.h"

namespace {

// Releases the image surface on every way out.
struct SurfaceReference {
  d3d8::Surface* surface = nullptr;
  ~SurfaceReference() {
    if (surface) surface->Release();
  }
};

}  // namespace

ZScreenArea ZRenderD3D::ScreenshotArea() {
  // In full screen the window is the screen; a device drawing without a display shows its picture
  // from the screen's corner.
  if (!m_params.windowed || !m_params.deviceWindow) return {0, 0, GetWidth(), GetHeight()};
  ZWindowRect client;
  GetWindowRectangle(&client);
  return {client.left, client.top, GetWidth(), GetHeight()};
}

void ZRenderD3D::SaveScreenshot(const char* fileName) {
  if (!m_device || !m_object || !fileName) return;
  d3d8::DisplayMode screen{};
  m_object->GetAdapterDisplayMode(m_adapter, &screen);
  SurfaceReference image;
  if (d3d8::Failed(m_device->CreateImageSurface(screen.width, screen.height, d3d8::Format::A8R8G8B8,
                                                &image.surface))) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to take screen shot - out of graphics memory maybe?");
    return;
  }
  // A lost device has no picture to give: a black file would pass for a screenshot.
  d3d8::LockedRect locked{};
  if (d3d8::Failed(m_device->GetFrontBuffer(image.surface)) ||
      d3d8::Failed(image.surface->LockRect(&locked, nullptr, d3d8::Lock::ReadOnly))) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to read the screen for the screen shot %s", fileName);
    return;
  }
  ZScreenArea area = ClipToScreen(ScreenshotArea(), int(screen.width), int(screen.height));
  std::unique_ptr<u32[]> pixels;
  if (area.width > 0) pixels.reset(new (std::nothrow) u32[size_t(area.width) * size_t(area.height)]);
  if (pixels) CopyScreenArea(static_cast<const u8*>(locked.bits), locked.pitch, area, pixels.get());
  image.surface->UnlockRect();
  if (!pixels) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The window shows nothing on the screen for the screen shot %s",
                                    fileName);
    return;
  }
  SaveScreenshotFile(fileName, pixels.get(), area.width, area.height);
}
