/*
 * Describes the single OpenGL adapter and creates devices on it. The constructor takes a fixed
 * profile of capabilities and formats and adds the desktop's mode, without calling GL.
 * NoteRenderer later replaces the identifier's texts with what a context reported, and MakeDevice
 * hands the options kept since construction to the new device.
 */
#include "platform/d3d8/globject.h"

#include <SDL.h>

#include "platform/d3d8/gldevice.h"
#include "platform/win/pwin.h"
#include "platform/win/pwinwindow.h"

namespace d3d8 {

namespace {

// The desktop's mode when there is a display; headless runs get the platform's stand-in desktop,
// which holds every window, so that the picture read back from the screen holds the window's.
DisplayMode DesktopMode() {
  // These values stay in force wherever a query below fails or gives nothing usable.
  DisplayMode mode{1024, 768, 60, Format::X8R8G8B8};
  if (!PlatformHasDisplay()) {
    int width = 0, height = 0;
    if (PlatformGetVirtualScreen(&width, &height)) {
      mode.width = uint32_t(width);
      mode.height = uint32_t(height);
    }
    return mode;
  }
  SDL_DisplayMode sdl;
  if (SDL_GetDesktopDisplayMode(0, &sdl) != 0) return mode;
  if (sdl.w <= 0 || sdl.h <= 0) return mode;
  mode.width = uint32_t(sdl.w);
  mode.height = uint32_t(sdl.h);
  // SDL reports a rate of 0 when it does not know it; 60 then stays.
  if (sdl.refresh_rate > 0) mode.refreshRate = uint32_t(sdl.refresh_rate);
  // SDL counts 24 bits for a 32-bit desktop without alpha, so the test is for 16 and other depths
  // stay X8R8G8B8.
  if (SDL_BITSPERPIXEL(sdl.format) == 16) mode.format = Format::R5G6B5;
  return mode;
}

}  // namespace

// The one entry must exist from here on, since NoteRenderer writes to index 0 unchecked.
GlObject::GlObject(const GlObjectOptions& options) : m_options(options) {
  m_adapters.push_back(GlProfile());
  m_adapters[0].displayMode = DesktopMode();
}

AdapterProfile GlObject::GlProfile() {
  AdapterProfile p;
  Caps& c = p.caps;
  c.hardwareTransformAndLight = true;
  c.zBias = true;
  c.anisotropy = true;
  c.dither = true;
  c.mipFilterLinear = true;
  c.borderAddress = true;
  c.destBlendSrcAlpha = true;
  c.maxAnisotropy = 16;
  c.maxSimultaneousTextures = 2;
  c.maxTextureBlendStages = 2;
  c.maxTextureWidth = c.maxTextureHeight = 2048;
  c.maxVertexIndex = 0xFFFFFF;
  c.maxStreams = 16;
  c.maxActiveLights = 8;
  p.identifier.driver = "OpenGL";
  p.identifier.description = "OpenGL fixed-function device";
  // DXT textures are decompressed here when the driver cannot take them as they are.
  p.textureFormats = {Format::Dxt1,   Format::Dxt3,     Format::Dxt5,     Format::A8R8G8B8, Format::X8R8G8B8,
                      Format::R5G6B5, Format::X1R5G5B5, Format::A1R5G5B5, Format::A4R4G4B4};
  p.renderTargetFormats = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5, Format::X1R5G5B5};
  p.depthFormats = {Format::D24X8, Format::D24S8, Format::D16};
  p.backBufferFormats = {Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5, Format::X1R5G5B5};
  return p;
}

// A null text leaves the present one in place, as glGetString may return null. A version of "2.1"
// gives the driver text "OpenGL 2.1".
void GlObject::NoteRenderer(const char* renderer, const char* version) {
  AdapterIdentifier& id = m_adapters[0].identifier;
  if (renderer) id.description = renderer;
  if (version) id.driver = std::string("OpenGL ") + version;
}

Result GlObject::MakeDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                            const PresentParameters& params, Device** out) {
  return GlDevice::Create(this, adapter, focusWindow, behaviour, params, m_options, out);
}

Object* CreateGlObject(const GlObjectOptions& options) { return new GlObject(options); }

}  // namespace d3d8
