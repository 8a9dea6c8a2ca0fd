// Device creation of the Direct3D render window: the adapter from the options, the capabilities
// that decide vertex processing and vertex programs, the presentation parameters, multisampling and
// the depth format the adapter accepts, then the device with its texture manager, resources and two
// blank frames. Every missing feature is logged and switched off; only a device that cannot be made
// at all throws ZExceptionRenderD3D.
#include <cstdlib>
#include <string>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zexceptionrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zfatalhooksite.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/object.h"
#include "platform/win/pwin.h"

// Messages only the verbose device log shows.
#define D3DLOG(...) (DebugVideo() ? ZLOG(__VA_ARGS__) : void())

namespace {

constexpr const char* ExceptionTitle = "Direct3D";
constexpr u32 MaxAntialias = 16;
// The two buffer sizes serve only the log lines in InitDevice; changing them here resizes nothing.
constexpr u32 IndexBufferKb = 448;
constexpr u32 VertexBufferKb = 3072;
// Compared with the lowest 16 bits of the driver version alone.
constexpr u32 OldDriverBuild = 4000;
constexpr int CursorSize = 16;

// Adapter vendors and devices with known driver faults.
enum : u32 {
  VENDOR_NVIDIA_A = 0x10B4,
  VENDOR_NVIDIA_B = 0x12D2,
  VENDOR_NVIDIA = 0x10DE,
  VENDOR_SIS = 0x1039,
  VENDOR_3DFX_A = 0x1142,
  VENDOR_3DFX_B = 0x10D9,
  VENDOR_3DFX_C = 0x121A,
  VENDOR_ATI = 0x1002,
  DEVICE_RADEON_7500 = 0x5157,
};

// The option's text is dropped unless the caller passes a string for it. Before the system
// interface exists, each option counts as not given.
bool HasOption(const char* name, zstring* value = nullptr) {
  zstring ignored;
  return SysInterface && SysInterface->GetOption(name, value ? value : &ignored);
}

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

// The adapter's number; one past the last names the last.
const ZOptionNumber AdapterOption("Adapter", AnyNumberRange);

// Falls back to a 640 x 480 window at 32 bits when there is no Windows system interface to ask.
ZDisplayMode SystemDisplayMode() {
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  return system ? system->GetDisplayMode() : ZDisplayMode{640, 480, 32, false};
}

// The fallback of 0 is Direct3D's value for the adapter's default rate.
u32 SystemRefreshRate() {
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  return system ? u32(system->GetWintelSettings().refreshRate) : 0;
}

// The 16 x 16 mouse pointer: an arrow, white inside a black edge, transparent around it.
void BuildCursorImage(u32* pixels) {
  // Row y is y + 1 pixels wide down to row 10, and rows 11 to 15 stay transparent. Row 4, for
  // example, has black pixels at x = 0 and 4 with white ones at 1 to 3, while row 10 is black
  // throughout and closes the arrow. Pixels are alpha, red, green, blue from the top byte down,
  // which the masks in CreateCursorTexture must match.
  for (int y = 0; y < CursorSize; ++y) {
    for (int x = 0; x < CursorSize; ++x) {
      int width = y < 11 ? y + 1 : 0;
      u32 pixel = 0;
      if (x < width) pixel = (x == 0 || x == width - 1 || y == 10) ? 0xFF000000 : 0xFFFFFFFF;
      pixels[y * CursorSize + x] = pixel;
    }
  }
}

}  // namespace

// The order of the steps is fixed by what they read. The capabilities decide the behaviour flags,
// the presentation parameters supply the back buffer format that the depth check tests, and all of
// these must be final before CreateDevice. The workarounds may still change the vertex buffer
// usage and switch vertex programs off, so they come before CreateDeviceResources. Any step may
// throw, which leaves the remaining ones undone.
void ZRenderD3D::InitDevice() {
  // Stops in an attached debugger.
  if (HasOption("BreakOnVideoInit")) CallFatalErrorHookAt({ZSRC, "BreakOnVideoInit"});
  D3DLOG("Initializing D3D environment");
  AcquireDeviceObject();     // the shared object of the graphics system
  SelectAdapter();           // the Adapter option against the adapter count
  ReadDeviceCaps();          // what the adapter's hardware device offers
  ChooseVertexProcessing();  // hardware or software, and whether vertex programs may run
  DetectProcessorFeatures();
  D3DLOG("sizeof(indexbuffer) =%dKb", int(IndexBufferKb));
  D3DLOG("sizeof(vertexbuffer)=%dKb", int(VertexBufferKb));
  BuildPresentParameters();
  ChooseMultisampling();
  ChooseDepthFormat();
  CreateDevice();
  CreateTextureManager();  // its format checks switch DXT and bump mapping off when missing
  ApplyHardwareWorkarounds();
  ReadTextureUnits();
  ZRenderBaseDll* renderer = GetRenderModule();
  if (renderer && renderer->GetGammaValue() != 1.0f) SetGamma(renderer->GetGammaValue());
  ForgetBuiltInTextures();
  CreateDeviceResources();
  CreateCursorTexture();
  PresentBlankFrames();
  FinishDeviceSetup();
}

// The steps after this one use m_object without testing it, so a missing object has to end the
// setup here.
void ZRenderD3D::AcquireDeviceObject() {
  m_object = TakeSharedObject();
  if (!m_object) throw ZExceptionRenderD3D(ExceptionTitle, "Unable to create Direct3D8");
}

void ZRenderD3D::SelectAdapter() {
  u32 count = m_object->GetAdapterCount();
  D3DLOG("Number of adapters in system %d", int(count));
  m_adapter = 0;
  s32 adapter = 0;
  if (AdapterOption.Read(&adapter)) {
    // Compared unsigned: a negative number is past the end.
    auto wanted = u32(adapter);
    // With two adapters, 1 stays 1, while 2, 7 and -1 (4,294,967,295 as unsigned) all give 1.
    // Without the option the choice stays at adapter 0.
    m_adapter = wanted >= count ? count - 1 : wanted;
  }
  D3DLOG("Adapter selected %d", int(m_adapter));
}

void ZRenderD3D::ReadDeviceCaps() {
  // Starting from default capabilities keeps values of an earlier adapter out of the decisions
  // that follow.
  m_caps = d3d8::Caps();
  m_object->GetDeviceCaps(m_adapter, d3d8::DeviceType::Hal, &m_caps);
  D3DLOG("Maximum number of indexed matrices: %d", int(m_caps.maxVertexBlendMatrixIndex));
  D3DLOG("MaxVertexIndex %08x", unsigned(m_caps.maxVertexIndex));
  D3DLOG("MaxStreams %d", int(m_caps.maxStreams));
  if (m_caps.maxStreams > 1) D3DLOG("Enabling 2 streams code");
  if (m_caps.nPatches) D3DLOG("Device supports N-Patches");
}

// Vertex programs stay usable only if three things hold: version 1.1 or better, no
// DisableVertexShader option, and hardware vertex processing. ApplyHardwareWorkarounds can still
// take them away for certain adapters, but nothing later in the setup switches them back on.
void ZRenderD3D::ChooseVertexProcessing() {
  ZRenderBaseDll* renderer = GetRenderModule();
  m_hardwareVertexProcessing = m_caps.hardwareTransformAndLight;
  if (!m_hardwareVertexProcessing) ZLOG("No Hardware T&L detected! Performance may be poor.");
  if (!m_caps.zBias) ZLOG("No ZBias support - gfx may flicker somewhat");
  if (m_hardwareVertexProcessing && renderer && renderer->GetOption(RENDEROPT_DISABLE_HWTNL)) {
    ZLOG("Disabling Hardware TnL");
    m_hardwareVertexProcessing = false;
  }
  // Taken after the renderer option has had its say, because CreateDevice passes these flags on
  // unchanged.
  m_behaviour = m_hardwareVertexProcessing ? d3d8::Create::HardwareVertexProcessing
                                           : d3d8::Create::SoftwareVertexProcessing;
  D3DLOG("Vertex shader %d.%d", int(m_caps.vertexShaderVersion.major), int(m_caps.vertexShaderVersion.minor));
  D3DLOG("Pixel shader  %d.%d", int(m_caps.pixelShaderVersion.major), int(m_caps.pixelShaderVersion.minor));
  m_vertexShadersUsable = m_caps.vertexShaderVersion.AtLeast(1, 1);
  if (!m_vertexShadersUsable) D3DLOG("Vertex shader version 1.1 or better required!");
  if (HasOption("DisableVertexShader")) {
    D3DLOG("Vertex shader disabled");
    m_vertexShadersUsable = false;
  }
  // Tests the final choice, not the raw capability: a card with version 1.1 programs still loses
  // them when RENDEROPT_DISABLE_HWTNL forces software processing.
  if (!m_hardwareVertexProcessing) {
    D3DLOG("Vertex shader disabled (no HW TnL)");
    m_vertexShadersUsable = false;
  }
}

void ZRenderD3D::DetectProcessorFeatures() {
  PlatformCpuFeatures cpu = PlatformGetCpuFeatures();
  D3DLOG("Has MMX %s", YesNo(cpu.mmx));
  D3DLOG("Has SSE %s", YesNo(cpu.sse));
  // The options can only take a feature away; one the processor lacks cannot be forced on.
  if (HasOption("DisableMMX")) {
    D3DLOG("MMX Disabled");
    cpu.mmx = false;
  }
  if (HasOption("DisableSSE")) {
    D3DLOG("SSE Disabled");
    cpu.sse = false;
  }
  SetProcessorFeatures(cpu.mmx, cpu.sse);
}

// Fills a local structure and stores it in m_params at the end. ChooseMultisampling and
// ChooseDepthFormat then adjust the stored copy before the device is made from it.
void ZRenderD3D::BuildPresentParameters() {
  d3d8::DisplayMode mode{};
  if (d3d8::Failed(m_object->GetAdapterDisplayMode(m_adapter, &mode)))
    throw ZExceptionRenderD3D(ExceptionTitle, "Unable to get adapter display mode");
  m_displayFormat = mode.format;
  ZDisplayMode display = SystemDisplayMode();
  ZRenderBaseDll* renderer = GetRenderModule();
  bool noVSync = renderer && renderer->GetOption(RENDEROPT_DISABLE_VSYNC);
  d3d8::PresentParameters p{};
  p.backBufferWidth = u32(display.width);
  p.backBufferHeight = u32(display.height);
  // Full screen picks the format from the colour depth, where anything but 32 gives the 16-bit
  // R5G6B5. A window shares the desktop, so its back buffer takes the desktop's format.
  if (display.fullScreen)
    p.backBufferFormat = display.colorDepth == 32 ? d3d8::Format::X8R8G8B8 : d3d8::Format::R5G6B5;
  else
    p.backBufferFormat = mode.format;
  // Triple buffering means two back buffers beside the front one.
  p.backBufferCount = renderer && renderer->GetOption(RENDEROPT_TRIPLE_BUFFERING) ? 2 : 1;
  // In a window, waiting for the vertical retrace is part of the swap effect, so CopyVSync is used
  // unless vsync is disabled. Full screen uses Discard in both cases and sets the wait through the
  // presentation interval below.
  p.swapEffect = !display.fullScreen && !noVSync ? d3d8::SwapEffect::CopyVSync : d3d8::SwapEffect::Discard;
  // Without a display the device draws headless: it gets no window to present into.
  p.deviceWindow = PlatformHasDisplay() ? PlatformGetSdlWindow(GetWindowHandle()) : nullptr;
  p.windowed = !display.fullScreen;
  p.enableAutoDepthStencil = true;
  // Only a starting value: ChooseDepthFormat replaces it with the first format the adapter
  // accepts, or throws.
  p.autoDepthStencilFormat = d3d8::Format::D32;
  // Refresh rate and presentation interval apply to full screen only; Direct3D 8 expects them at
  // their defaults for a windowed device.
  if (display.fullScreen) {
    p.fullScreenRefreshRate = SystemRefreshRate();
    p.presentationInterval = noVSync ? d3d8::PresentInterval::Immediate : d3d8::PresentInterval::One;
  }
  m_params = p;
}

// Whatever is decided is written back with SetAntialias, so the renderer's setting agrees with the
// device that gets made. The first loop only logs the levels on offer and has no influence on the
// choice.
void ZRenderD3D::ChooseMultisampling() {
  if (DebugVideo()) {
    for (u32 n = 2; n <= 15; ++n) {
      if (d3d8::Succeeded(m_object->CheckDeviceMultiSampleType(m_adapter, d3d8::DeviceType::Hal,
                                                               m_params.backBufferFormat, false,
                                                               d3d8::MultiSampleSamples(n))))
        ZLOG("Multisample level %d", int(n));
    }
  }
  ZRenderBaseDll* renderer = GetRenderModule();
  if (!renderer) return;
  // Direct3D 8 allows multisampling only with the Discard swap effect, which a window waiting for
  // the retrace does not use; here no window gets it.
  if (m_params.windowed) {
    renderer->SetAntialias(0);
    return;
  }
  auto samples = u32(renderer->GetAntialias());
  // One sample is the same as none. 2 to 16 are kept and 20 becomes 16; a negative setting turns
  // into a huge unsigned number and also ends at 16.
  if (samples == 1) samples = 0;
  if (samples > MaxAntialias) samples = MaxAntialias;
  // Stored before the early return so that the renderer sees the adjusted number even when it is
  // 0.
  renderer->SetAntialias(s32(samples));
  if (samples == 0) return;
  if (d3d8::Failed(m_object->CheckDeviceMultiSampleType(m_adapter, d3d8::DeviceType::Hal, m_displayFormat,
                                                        false, d3d8::MultiSampleSamples(samples)))) {
    ZLOG("Unable to create a %d multisample device - disabling multisampling", int(samples));
    renderer->SetAntialias(0);
    return;
  }
  m_params.multiSampleType = d3d8::MultiSampleSamples(samples);
  D3DLOG("Using multisample %d", int(samples));
}

void ZRenderD3D::ChooseDepthFormat() {
  struct Candidate {
    d3d8::Format format;
    const char* message;
  };
  // Tried from top to bottom, and the first accepted format wins. An adapter that refuses D32 but
  // takes both 24-bit formats gets D24X8, so a stencil buffer comes only when D32 and D24X8 are
  // both refused. Reordering the table therefore changes who has a stencil.
  static constexpr Candidate Candidates[] = {
      {d3d8::Format::D32, "Trying D32"},
      {d3d8::Format::D24X8, "Trying D24X8"},
      {d3d8::Format::D24S8, "Trying D24S8"},
      {d3d8::Format::D16, "Trying D16"},
  };
  for (const Candidate& candidate : Candidates) {
    D3DLOG("%s", candidate.message);
    if (d3d8::Failed(m_object->CheckDeviceFormat(m_adapter, d3d8::DeviceType::Hal, m_params.backBufferFormat,
                                                 d3d8::Usage::DepthStencil, d3d8::ResourceType::Surface,
                                                 candidate.format)))
      continue;
    m_params.autoDepthStencilFormat = candidate.format;
    // D24S8 is the one candidate with stencil bits.
    m_stencil = candidate.format == d3d8::Format::D24S8;
    return;
  }
  throw ZExceptionRenderD3D(ExceptionTitle,
                            "Unable to create device. Try changing resolution or color depth");
}

// The focus window and the device window are the same, and both are null when drawing headless. A
// failure always throws, so the steps after this one can rely on m_device.
void ZRenderD3D::CreateDevice() {
  d3d8::WindowHandle focus = m_params.deviceWindow;
  d3d8::Result result =
      m_object->CreateDevice(m_adapter, d3d8::DeviceType::Hal, focus, m_behaviour, &m_params, &m_device);
  if (d3d8::Succeeded(result)) return;
  // Cleared before throwing, so that no code that tests m_device takes a failed creation for a
  // device.
  m_device = nullptr;
  if (!m_object->LastError().empty()) ZLOG("ERROR: %s", m_object->LastError().c_str());
  if (result == d3d8::Result::OutOfVideoMemory)
    throw ZExceptionRenderD3D(ExceptionTitle,
                              "Not enough video memory. Try changing resolution of color depth");
  throw ZExceptionRenderD3D(ExceptionTitle,
                            "Unable to create device. Try changing resolution of color depth");
}

// What the device lacks is recorded as a renderer option, as if the user had switched it off, so
// code that reads the options needs no separate capability test. Bump luminance is kept in a
// member instead, which is cleared here but never set.
void ZRenderD3D::CreateTextureManager() {
  ZRenderBaseDll* renderer = GetRenderModule();
  m_textureManager = std::make_unique<ZTextureManagerD3D>(m_device);
  m_textureManager->CheckFormats(m_params.backBufferFormat);
  if (!m_textureManager->SupportsEMBM()) {
    D3DLOG("No Environment bump mapping support detected");
    if (renderer) renderer->SetOption(RENDEROPT_DISABLE_EMBM, 1);
  }
  if (!m_textureManager->SupportsBumpLuminance()) m_bumpLuminance = false;
  if (!m_textureManager->SupportsDXT()) {
    D3DLOG("No texture compression support detected");
    if (renderer) renderer->SetOption(RENDEROPT_DISABLE_DXT, 1);
  }
}

void ZRenderD3D::ApplyHardwareWorkarounds() {
  // The device stays current through the rest of the setup, until FinishDeviceSetup sets it back
  // to null.
  SetCurrentDevice(m_device);
  d3d8::AdapterIdentifier id;
  m_object->GetAdapterIdentifier(m_adapter, 0, &id);
  // The 64-bit driver version holds four 16-bit parts, highest first. For a version 4.14.10.3082,
  // part(48) is 4 and part(0) is 3082, which is below OldDriverBuild and brings the warning on an
  // NVIDIA card.
  auto part = [&](int shift) { return int((id.driverVersion >> shift) & 0xFFFF); };
  D3DLOG("Driver: %s", id.driver.c_str());
  D3DLOG("Description: %s", id.description.c_str());
  D3DLOG("Version %d.%d.%d.%d", part(48), part(32), part(16), part(0));
  D3DLOG("Vendor Id %04x", unsigned(id.vendorId));
  D3DLOG("Device Id %04x", unsigned(id.deviceId));
  u32 vendor = id.vendorId;
  if ((vendor == VENDOR_NVIDIA_A || vendor == VENDOR_NVIDIA_B || vendor == VENDOR_NVIDIA) &&
      u32(part(0)) < OldDriverBuild)
    ZLOG("Old NVIDIA drivers detected. Corruption might occur. Please upgrade to newer drivers.");
  // Write-only is the rule for every adapter; the SiS branch below clears it again, so this line
  // must come first.
  m_vertexBufferUsage = d3d8::Usage::WriteOnly;
  if (vendor == VENDOR_SIS) {
    ZLOG("SiS Graphics card detected. Enabling hw bug circumvention");
    m_vertexBufferUsage = 0;
    // The option merely skips this switch-off. It cannot bring back vertex programs that
    // ChooseVertexProcessing has already ruled out.
    if (!HasOption("SisUseVertexShader")) {
      ZLOG(
          "Disabling vertex shaders due to bad performance (reenable with SisUseVertexShader in .ini file).");
      m_vertexShadersUsable = false;
    }
  }
  if (vendor == VENDOR_3DFX_A || vendor == VENDOR_3DFX_B || vendor == VENDOR_3DFX_C) {
    ZLOG("Enabling 3DFX driver bug circumvention");
    // Set even when CreateTextureManager found DXT support, which is why this runs after the
    // format checks.
    if (ZRenderBaseDll* renderer = GetRenderModule()) renderer->SetOption(RENDEROPT_DISABLE_DXT, 1);
  }
  if (vendor == VENDOR_ATI && id.deviceId == DEVICE_RADEON_7500) {
    ZLOG("ATI 7500 detected. Disabling vertex shader");
    m_vertexShadersUsable = false;
  }
}

void ZRenderD3D::ReadTextureUnits() {
  u32 units = m_caps.maxSimultaneousTextures, stages = m_caps.maxTextureBlendStages;
  D3DLOG("Number of texturing units: %d", int(units));
  D3DLOG("Number of simultaneous stages: %d", int(stages));
  D3DLOG("BlendDst SrcAlpha: %s", YesNo(m_caps.destBlendSrcAlpha));
  D3DLOG("Render depth: %d", int(SystemDisplayMode().colorDepth));
  D3DLOG("Has TextureBorder Caps? %s", YesNo(m_caps.borderAddress));
  ZRenderBaseDll* renderer = GetRenderModule();
  // One unit and one stage are reported in place of the real capabilities, which m_caps still
  // holds.
  if (renderer && renderer->GetOption(RENDEROPT_DISABLE_MULTITEXTURE)) {
    ZLOG("MultiTexturing is disabled!");
    units = stages = 1;
  }
  SetTextureCounts(units, stages);
}

void ZRenderD3D::CreateCursorTexture() {
  // The pixels live on the stack, so the image built over them is good only within this function.
  u32 pixels[CursorSize * CursorSize];
  BuildCursorImage(pixels);
  ZTextureRGBA image(pixels, CursorSize, CursorSize, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  image.SetName("Mouse16x16");
  u32 id = m_textureManager->AllocEntry();
  // With no free entry m_cursorTexture is left as it was; DrawCursor draws nothing while it is
  // null.
  if (!id) return;
  image.SetIndex(id);
  m_cursorTexture = m_textureManager->GetEntry(id, 0);
  m_textureManager->CreateDeviceTexture(&image, m_cursorTexture);
}

void ZRenderD3D::PresentBlankFrames() {
  // Two rounds cover the front and the back buffer of a chain with one back buffer.
  for (int frame = 0; frame < 2; ++frame) {
    Clear(3, 0);
    Present();
  }
}

void ZRenderD3D::FinishDeviceSetup() {
  SetDeviceReady(true);
  D3DLOG("Initialized D3D environment.");
  SetClientValue(s32(GetTextureUnits()));
  // True from three times as wide as high, in whole numbers: 2400 x 800 gives 800 >= 800 and sets
  // the flag, 1920 x 1080 gives 640 and does not.
  if (m_params.backBufferWidth / 3 >= m_params.backBufferHeight) SetPresentationFlag3(1);
  SetCurrentDevice(nullptr);
}
