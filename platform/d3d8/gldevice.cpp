/*
 * Carries out the device's drawing on OpenGL. Create makes a context, loads GL from it and only
 * then initializes the base device. A draw binds the render target, applies fixed-function and
 * texture-stage state, points the vertex arrays at their sources and issues one indexed call.
 * Dirty bits in the shared device state decide how much of that is sent again. Code that binds
 * another framebuffer has to put m_targetFbo back, because BindTarget returns early while its bit
 * is clear.
 */
#include "platform/d3d8/gldevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/d3d8/extensionlist.h"
#include "platform/d3d8/formatinfo.h"
#include "platform/d3d8/glbufferstorage.h"
#include "platform/d3d8/glformat.h"
#include "platform/d3d8/globject.h"
#include "platform/d3d8/gltexturestorage.h"

namespace d3d8 {

namespace {

// Reads just the leading major.minor pair, so "3.1 Mesa" passes for 3.0 but not for 3.2. A null or
// unparsable string counts as too old.
bool VersionAtLeast(const char* version, int major, int minor) {
  int ma = 0, mi = 0;
  if (!version || std::sscanf(version, "%d.%d", &ma, &mi) != 2) return false;
  return ma > major || (ma == major && mi >= minor);
}

GLenum GlPrimitive(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::LineList:
      return GL_LINES;
    case PrimitiveType::LineStrip:
      return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
      return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    default:
      return GL_TRIANGLE_FAN;
  }
}

const void* Offset(const uint8_t* base, uint32_t offset) { return base + offset; }

// A position inside the bound buffer object, passed where GL takes a pointer.
const void* BufferOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

bool IsFloatType(DeclType t) {
  return t == DeclType::Float1 || t == DeclType::Float2 || t == DeclType::Float3 || t == DeclType::Float4;
}

}  // namespace

Result GlDevice::Create(GlObject* object, uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                        const PresentParameters& params, const GlObjectOptions& options, Device** out) {
  // A device window wins over the focus window; with neither, the context is headless.
  WindowHandle window = params.deviceWindow ? params.deviceWindow : focusWindow;
  std::string error;
  std::unique_ptr<GlContext> context =
      window ? CreateWindowGlContext(window, &error) : CreateHeadlessGlContext(options.headless, &error);
  if (!context) {
    object->SetLastError(error);
    return Result::NotAvailable;
  }
  GlDevice* device = new GlDevice(object, adapter, focusWindow, behaviour, std::move(context));
  if (!device->InitializeGl(options, &error)) {
    object->SetLastError(error);
    device->Release();
    return Result::NotAvailable;
  }
  object->NoteRenderer(reinterpret_cast<const char*>(device->m_gl.GetString(GL_RENDERER)),
                       reinterpret_cast<const char*>(device->m_gl.GetString(GL_VERSION)));
  if (Result r = device->Initialize(params); Failed(r)) {
    device->Release();
    return r;
  }
  *out = device;
  return Result::Ok;
}

GlDevice::GlDevice(GlObject* object, uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                   std::unique_ptr<GlContext> context)
    : Device(object, adapter, focusWindow, behaviour), m_context(std::move(context)) {}

GlDevice::~GlDevice() {
  // m_units stays 0 until InitializeGl has loaded the entry points and made its objects, so a
  // device that failed earlier makes no GL calls here.
  if (m_units && MakeCurrent()) {
    DeleteSwapChain();
    GLuint fbos[] = {m_targetFbo, m_backFbo, m_frontFbo};
    m_gl.DeleteFramebuffers(3, fbos);
    m_gl.DeleteTextures(1, &m_whiteTexture);
  }
  // The context goes after the GL objects, which can be deleted only while it is current.
  m_context.reset();
}

// Loads GL and checks what the backend needs: GL 2.1 with framebuffer objects and vertex colours in
// blue, green, red, alpha byte order.
bool GlDevice::InitializeGl(const GlObjectOptions& options, std::string* error) {
  if (!MakeCurrent()) {
    *error = "the GL context could not be made current";
    return false;
  }
  std::string missing;
  if (!m_gl.Load(&GlContext::GetProcThunk, m_context.get(), &missing)) {
    *error = "OpenGL entry point missing: " + missing;
    return false;
  }
  const char* version = reinterpret_cast<const char*>(m_gl.GetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(m_gl.GetString(GL_EXTENSIONS));
  // Framebuffer objects became core in 3.0 and blue-first vertex colours in 3.2; an older context
  // has to list the extension.
  bool fbo = VersionAtLeast(version, 3, 0) || ExtensionListHas(extensions, "GL_ARB_framebuffer_object");
  bool bgra = VersionAtLeast(version, 3, 2) || ExtensionListHas(extensions, "GL_ARB_vertex_array_bgra") ||
              ExtensionListHas(extensions, "GL_EXT_vertex_array_bgra");
  GLint units = 0;
  m_gl.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  if (!VersionAtLeast(version, 2, 1) || !fbo || !bgra || units < 2) {
    *error = std::string("OpenGL 2.1 with framebuffer objects and two texture units needed, got ") +
             (version ? version : "nothing");
    return false;
  }
  m_nativeDxt = options.nativeDxt && ExtensionListHas(extensions, "GL_EXT_texture_compression_s3tc");
  // Without either extension m_maxAnisotropy keeps its 1, which HasAnisotropy reports as
  // unsupported.
  if (ExtensionListHas(extensions, "GL_EXT_texture_filter_anisotropic") ||
      ExtensionListHas(extensions, "GL_ARB_texture_filter_anisotropic"))
    m_gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_maxAnisotropy);
  // Alignment 1 makes GL step from row to row without padding. With its default of 4 it would
  // advance 8 bytes over a 6-byte row and skew the image.
  m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);

  const uint32_t white = 0xFFFFFFFF;
  m_gl.GenTextures(1, &m_whiteTexture);
  m_gl.BindTexture(GL_TEXTURE_2D, m_whiteTexture);
  // GL's default minification filter wants a full mip chain, and a texture without one is
  // incomplete and samples as if texturing were off. One level and plain filters make this single
  // texel complete.
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  GLuint fbos[3];
  m_gl.GenFramebuffers(3, fbos);
  m_targetFbo = fbos[0];
  m_backFbo = fbos[1];
  m_frontFbo = fbos[2];
  // The smaller of the driver's unit count and kMaxTextureStages, so loops up to m_units stay
  // within both. Setting it also tells the destructor that there are GL objects to delete.
  m_units = std::min<uint32_t>(uint32_t(units), kMaxTextureStages);
  m_fixed.Initialize(m_gl);
  m_stages.Initialize(m_gl, m_units);
  return true;
}

// GL ignores the name 0, so this may run before the first swap chain exists or twice in a row.
// Resetting the names keeps a rebuild that fails early from leaving stale ones behind.
void GlDevice::DeleteSwapChain() {
  GLuint buffers[] = {m_backColor, m_frontColor, m_depth};
  m_gl.DeleteRenderbuffers(3, buffers);
  m_backColor = m_frontColor = m_depth = 0;
}

Result GlDevice::CreateSwapChain(const PresentParameters& p) {
  if (!MakeCurrent()) return Result::NotAvailable;
  DeleteSwapChain();
  // Drains errors left by earlier calls, so the check after the allocations sees just their own.
  while (m_gl.GetError() != GL_NO_ERROR) {
  }
  GLsizei w = GLsizei(p.backBufferWidth), h = GLsizei(p.backBufferHeight);
  GLuint buffers[3];
  m_gl.GenRenderbuffers(3, buffers);
  m_backColor = buffers[0];
  m_frontColor = buffers[1];
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_backColor);
  m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_frontColor);
  m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  if (p.enableAutoDepthStencil) {
    m_depth = buffers[2];
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GlDepthFormat(p.autoDepthStencilFormat), w, h);
  } else {
    // The third name was generated along with the colour buffers and goes back unused. m_depth
    // stays 0, which later means that nothing is attached for depth.
    m_gl.DeleteRenderbuffers(1, &buffers[2]);
  }
  // RenderbufferStorage returns nothing, so running out of memory shows only in the error flag.
  if (m_gl.GetError() == GL_OUT_OF_MEMORY) return Result::OutOfVideoMemory;
  // New buffers start black and at the far depth rather than with whatever the memory held.
  for (auto [fbo, color] : {std::pair{m_backFbo, m_backColor}, std::pair{m_frontFbo, m_frontColor}}) {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    // The depth buffer joins just the back buffer's turn, so that it gets cleared once. Drawing
    // reaches it through m_targetFbo, so it is detached again at the end of the turn.
    bool withDepth = fbo == m_backFbo && m_depth;
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                 withDepth ? m_depth : 0);
    if (m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return Result::NotAvailable;
    m_gl.ClearColor(0, 0, 0, 0);
    m_gl.ClearDepth(1.0);
    // A clear leaves depth untouched while the mask is off, as an earlier draw may have left it.
    m_gl.DepthMask(GL_TRUE);
    m_gl.Clear(GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT : 0));
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  }
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
  // The attachments of m_targetFbo refer to the deleted buffers and the depth mask has changed, so
  // the next draw has to bind and send everything afresh.
  MutableState().dirty = Dirty::All;
  m_fixed.Invalidate();
  m_stages.Invalidate();
  if (WindowHandle window = m_context->Window()) {
    // Full screen keeps the desktop's display mode whatever the back buffer's size; FillWindow
    // does the scaling.
    SDL_SetWindowFullscreen(window, p.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // A windowed device waits for the vertical sync just with the CopyVSync effect, a full-screen
    // one unless its interval is Immediate.
    bool vsync = p.windowed ? p.swapEffect == SwapEffect::CopyVSync
                            : p.presentationInterval != PresentInterval::Immediate;
    m_context->SetSwapInterval(vsync ? 1 : 0);
  }
  return Result::Ok;
}

void GlDevice::BindTarget() {
  DeviceState& s = MutableState();
  if (!(s.dirty & Dirty::Target)) return;
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
  Surface* target = s.renderTarget;
  if (target == BackBuffer()) {
    m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_backColor);
  } else {
    // A texture target is drawn into at the mip level its surface stands for, so the storage
    // behind the whole container is prepared first.
    GlTextureStorage* storage = GlTextureStorage::Prepare(*this, *target->Container());
    m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, storage->Name(),
                              GLint(target->Level()));
  }
  const Surface* depth = s.depthStencil;
  // One renderbuffer serves both attachment points. GL calls a framebuffer incomplete when its
  // stencil attachment has no stencil bits, so the format decides whether the second point is
  // filled.
  bool stencil = depth && HasStencil(depth->GetFormat());
  m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth ? m_depth : 0);
  m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? m_depth : 0);
  s.dirty &= ~Dirty::Target;
}

void GlDevice::ClearTarget(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
  if (!MakeCurrent()) return;
  BindTarget();
  DeviceState& s = MutableState();
  const Viewport& v = s.viewport;
  // A clear ignores GL's viewport but obeys the scissor box, which therefore confines it to the
  // device's viewport. The y needs no turning, since row 0 of the target is the top row.
  m_gl.Enable(GL_SCISSOR_TEST);
  m_gl.Scissor(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
  GLbitfield bits = 0;
  if (flags & Clear::Target) {
    float c[4];
    ArgbToFloats(color, c);
    m_gl.ClearColor(c[0], c[1], c[2], c[3]);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & Clear::ZBuffer) {
    // Clearing ignores the depth-write state; it is sent again before the next draw.
    m_gl.DepthMask(GL_TRUE);
    m_gl.ClearDepth(z);
    s.dirty |= Dirty::Depth;
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & Clear::Stencil) {
    m_gl.StencilMask(0xFF);
    m_gl.ClearStencil(GLint(stencil));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  m_gl.Clear(bits);
  // The scissor test stays off outside this method, because it would also cut the blits in
  // PresentFrame and the full clears in CreateSwapChain.
  m_gl.Disable(GL_SCISSOR_TEST);
}

Result GlDevice::PresentFrame() {
  if (!MakeCurrent()) return Result::DeviceLost;
  const PresentParameters& p = GetPresentParameters();
  GLint w = GLint(p.backBufferWidth), h = GLint(p.backBufferHeight);
  // The front copy is made even without a window, since ReadFrontBuffer reads it. A window's own
  // back buffer is undefined after a swap and could not serve.
  m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
  m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_frontFbo);
  m_gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (m_context->Window()) FillWindow();
  // GL_FRAMEBUFFER sets the read and the draw binding together, which ends the split made above.
  // The target's dirty bit is not set here, so BindTarget would not do it.
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
  return Result::Ok;
}

// The back buffer's row 0 is the top row, GL's window row 0 the bottom one: the copy turns it over,
// scaled to the window's drawable size.
void GlDevice::FillWindow() {
  const PresentParameters& p = GetPresentParameters();
  GLint w = GLint(p.backBufferWidth), h = GLint(p.backBufferHeight);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(m_context->Window(), &dw, &dh);
  m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
  m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The destination runs from y = dh down to 0. With 480 rows shown in a window 960 high, source
  // row 0 fills window rows 959 and 958, the topmost. Equal sizes use the nearest filter, so
  // pixels stay exact.
  m_gl.BlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                       (w == dw && h == dh) ? GL_NEAREST : GL_LINEAR);
  m_context->Swap();
}

Result GlDevice::ReadFrontBuffer(Surface* destination) {
  if (!MakeCurrent()) return Result::DeviceLost;
  const PresentParameters& p = GetPresentParameters();
  uint32_t w = p.backBufferWidth, h = p.backBufferHeight;
  // The global allocator hands back null for what it refuses, which a vector would write through.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(w) * h * 4]);
  if (!pixels) return Result::OutOfMemory;
  m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_frontFbo);
  // The front buffer has its top row at GL row 0, so the rows arrive top first and need no
  // turning.
  m_gl.ReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, pixels.get());
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
  int x = 0, y = 0;
  // The destination stands for the screen, so a windowed frame is placed where its window is.
  // Full-screen and headless frames go to 0, 0.
  if (m_context->Window() && p.windowed) SDL_GetWindowPosition(m_context->Window(), &x, &y);
  uint8_t* out = destination->Memory();
  uint32_t outW = destination->Width(), outH = destination->Height(), pitch = destination->Pitch();
  // Parts of the destination that the frame does not cover stay zero, alpha included.
  std::memset(out, 0, size_t(pitch) * outH);
  for (uint32_t row = 0; row < h; ++row) {
    // Signed 64-bit positions allow a window that hangs over an edge: at y = -10, rows 0 to 9 are
    // skipped and row 10 lands on destination row 0.
    int64_t dy = int64_t(y) + row;
    if (dy < 0 || dy >= int64_t(outH)) continue;
    for (uint32_t column = 0; column < w; ++column) {
      int64_t dx = int64_t(x) + column;
      if (dx < 0 || dx >= int64_t(outW)) continue;
      uint8_t* d = out + size_t(dy) * pitch + size_t(dx) * 4;
      // Just blue, green and red are copied; the alpha the frame happened to hold is replaced by
      // opaque.
      std::memcpy(d, &pixels[(size_t(row) * w + column) * 4], 3);
      d[3] = 0xFF;
    }
  }
  return Result::Ok;
}

void GlDevice::GammaRampChanged() {
  WindowHandle window = m_context->Window();
  // The ramp acts on the whole display, not on one window, so it is sent only while the device is
  // full screen.
  if (!window || GetPresentParameters().windowed) return;
  const GammaRamp& ramp = CurrentGammaRamp();
  SDL_SetWindowGammaRamp(window, ramp.red, ramp.green, ramp.blue);
}

void GlDevice::DrawPrimitives(const DrawRequest& request) {
  // A layout without a position gives GL nothing to place, so the draw is dropped.
  if (!request.layout->position.present || !MakeCurrent()) return;
  BindTarget();
  DeviceState& s = MutableState();
  m_fixed.Apply(m_gl, s);
  // The returned count decides which texture coordinate arrays are switched on, so the stages have
  // to be applied before SetupVertexArrays.
  uint32_t active = m_stages.Apply(*this, s, *request.layout);
  m_fixed.ApplyVertexSources(m_gl, s, *request.layout);
  SetupVertexArrays(request, active);
  const void* indices = IndexSource(request);
  m_gl.DrawElements(GlPrimitive(request.type), GLsizei(request.indexCount),
                    request.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
}

const void* GlDevice::IndexSource(const DrawRequest& request) {
  if (!request.indexBuffer) {
    // While an element buffer is bound, GL takes the index pointer for an offset into it, so
    // indices from memory need binding 0.
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return request.indexData;
  }
  GlBufferStorage::Prepare(*this, *request.indexBuffer, GL_ELEMENT_ARRAY_BUFFER);
  // The start index becomes a byte offset: 100 with 2-byte indices gives 200.
  return BufferOffset(size_t(request.startIndex) * request.indexSize);
}

// Points GL's arrays at the vertex components. Buffer objects are addressed by offset, starting at
// the base vertex; vertices from memory by pointer.
void GlDevice::SetupVertexArrays(const DrawRequest& request, uint32_t activeStages) {
  const DeviceState& s = State();
  const VertexLayout& layout = *request.layout;
  auto source = [&](const VertexAttribute& a, GLsizei* stride) -> const void* {
    if (request.vertexData) {
      // GL remembers the array buffer bound at the moment of each pointer call, so every component
      // binds its own source just before its call.
      m_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
      *stride = GLsizei(request.vertexStride);
      return Offset(static_cast<const uint8_t*>(request.vertexData), a.offset);
    }
    const StreamBinding& b = s.streams[a.stream];
    // Components that share a stream come here repeatedly. The first call uploads and takes the
    // dirty range, the later ones just bind.
    GlBufferStorage::Prepare(*this, *b.buffer, GL_ARRAY_BUFFER);
    *stride = GLsizei(b.stride);
    // Base vertex 10 with a stride of 32 and a component at offset 12 gives 332. Shifting the
    // arrays this way leaves the indices as they are.
    return BufferOffset(size_t(request.baseVertex) * b.stride + a.offset);
  };
  GLsizei stride = 0;
  const void* p = source(layout.position, &stride);
  // The position array has no enable call here, because GlFixedFunction::Initialize switches it on
  // for good.
  m_gl.VertexPointer(GLint(DeclTypeComponents(layout.position.type)), GL_FLOAT, stride, p);

  // NormalPointer has no component count and reads three, so other types are not passed on.
  if (layout.normal.present && layout.normal.type == DeclType::Float3) {
    p = source(layout.normal, &stride);
    m_gl.EnableClientState(GL_NORMAL_ARRAY);
    m_gl.NormalPointer(GL_FLOAT, stride, p);
  } else {
    m_gl.DisableClientState(GL_NORMAL_ARRAY);
  }

  if (layout.diffuse.present) {
    p = source(layout.diffuse, &stride);
    m_gl.EnableClientState(GL_COLOR_ARRAY);
    // Float colours go over in component order. A packed ARGB value lies in little-endian memory
    // as blue, green, red, alpha, which GL_BGRA in place of a count describes.
    if (IsFloatType(layout.diffuse.type))
      m_gl.ColorPointer(GLint(DeclTypeComponents(layout.diffuse.type)), GL_FLOAT, stride, p);
    else
      m_gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, p);
  } else {
    m_gl.DisableClientState(GL_COLOR_ARRAY);
  }

  // The loop covers all units, not just the active ones, so that arrays left on by an earlier draw
  // are switched off.
  for (uint32_t i = 0; i < m_units; ++i) {
    m_gl.ClientActiveTexture(GL_TEXTURE0 + i);
    // The low 16 bits choose the coordinate set, so stage 1 with index 0 shares set 0 with stage
    // 0. Bits under ModeMask ask for generated coordinates, which need no array.
    uint32_t index = s.Get(i, TextureStageState::TexCoordIndex);
    const VertexAttribute& a = layout.texCoords[index & 0xFFFF];
    if (i < activeStages && !(index & TexCoord::ModeMask) && a.present && IsFloatType(a.type)) {
      p = source(a, &stride);
      m_gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
      m_gl.TexCoordPointer(GLint(DeclTypeComponents(a.type)), GL_FLOAT, stride, p);
    } else {
      m_gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
      // With its array off a unit uses its current coordinate, which earlier draws may have
      // changed, so it gets a fixed value.
      m_gl.MultiTexCoord4f(GL_TEXTURE0 + i, 0, 0, 0, 1);
    }
  }
  m_gl.ClientActiveTexture(GL_TEXTURE0);
}

}  // namespace d3d8
