// The OpenGL backend's object: one adapter whose profile is what this backend implements on any
// GL 2.1 compatibility context (fixed function, texture combiners, framebuffer objects). Missing are
// vertex shaders, bump formats and bump operations, palettised textures, DXT2 and DXT4, 32-bit depth
// and multisampling; the renderer has fallbacks for all of them. Point lights have no range cut-off.
#pragma once

#include "platform/d3d8/glcontext.h"
#include "platform/d3d8/object.h"

namespace d3d8 {

struct GlObjectOptions {
  // How to get a context for a device without a window.
  HeadlessApi headless = HeadlessApi::Auto;
  // False decompresses DXT textures on upload even when the driver takes them as they are.
  bool nativeDxt = true;
};

class GlObject : public Object {
 public:
  explicit GlObject(const GlObjectOptions& options);
  static AdapterProfile GlProfile();
  // What a device's context reported, shown in the adapter identifier from then on.
  void NoteRenderer(const char* renderer, const char* version);

 protected:
  Result MakeDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                    const PresentParameters& params, Device** out) override;

 private:
  GlObjectOptions m_options;
};

Object* CreateGlObject(const GlObjectOptions& options = GlObjectOptions());

}  // namespace d3d8
