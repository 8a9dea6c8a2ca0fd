#include "engine/drawing/_wintel/renderd3d/zshadowrendertexture.h"

#include "engine/system/zsyscom.h"
#include "platform/d3d8/device.h"

bool ZShadowRenderTexture::Create(d3d8::Device* device, u32 width, u32 height, d3d8::Format format) {
  Release();
  m_device = device;
  m_width = width;
  m_height = height;
  if (!device) return false;
  for (u32 usage : {d3d8::Usage::RenderTarget, 0u}) {
    if (d3d8::Succeeded(
            device->CreateTexture(width, height, 1, usage, format, d3d8::Pool::Default, &m_texture)))
      return true;
    m_texture = nullptr;
  }
  SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to create shadow texture");
  return false;
}

void ZShadowRenderTexture::Release() {
  if (m_texture) m_texture->Release();
  m_texture = nullptr;
}
