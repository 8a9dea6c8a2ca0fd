// The Direct3D render window itself: the window it adopts, the shared device object and draw base,
// the frame (begin, end, present), the recovery of a lost device, the options it changes while the
// game runs, and the statics of the current device. The rest of the class is spread as zrenderd3d.h
// maps it.
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"

#include <cmath>
#include <string>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/object.h"
#include "platform/win/pwin.h"

namespace {

// Process-wide values shared by every Direct3D render window.
d3d8::Object* g_object = nullptr;
// Counts the successful takes of g_object that have not been dropped yet.
u32 g_objectUsers = 0;
// Set by a successful BeginFrame and cleared by EndFrame, so code that draws through CurrentDevice
// has to expect null.
d3d8::Device* g_currentDevice = nullptr;
// Shared by the windows: a loss noticed in one window's present makes BeginFrame refuse in the
// others as well, until a reset succeeds.
bool g_deviceLost = false;
u32 g_textureUnits = 1;
u32 g_textureStages = 1;
ZDrawD3D* g_drawBase = nullptr;
ZTextureEntry g_fontTexture;
ZTextureEntry g_shadowClipTexture;
ZTextureEntry g_whiteTexture;

constexpr u32 MinMultisamples = 2;
constexpr u32 MaxQueriedMultisamples = 15;

}  // namespace

d3d8::Device* ZRenderD3D::CurrentDevice() { return g_currentDevice; }
void ZRenderD3D::SetCurrentDevice(d3d8::Device* device) { g_currentDevice = device; }
bool ZRenderD3D::IsDeviceLost() { return g_deviceLost; }
void ZRenderD3D::SetDeviceLost(bool lost) { g_deviceLost = lost; }
u32 ZRenderD3D::GetTextureUnits() { return g_textureUnits; }
u32 ZRenderD3D::GetTextureStages() { return g_textureStages; }
void ZRenderD3D::SetTextureCounts(u32 units, u32 stages) {
  g_textureUnits = units;
  g_textureStages = stages;
}
ZTextureEntry* ZRenderD3D::FontTexture() { return &g_fontTexture; }
ZTextureEntry* ZRenderD3D::ShadowClipTexture() { return &g_shadowClipTexture; }
ZTextureEntry* ZRenderD3D::WhiteTexture() { return &g_whiteTexture; }

// Each successful call gives its caller one reference, either the one the object is created with
// or an added one, to be returned through DropSharedObject. A failed creation answers null and
// leaves the count alone.
d3d8::Object* ZRenderD3D::TakeSharedObject() {
  if (g_object) {
    g_object->AddRef();
  } else {
    g_object = d3d8::CreateObject(d3d8::kSdkVersion);
    if (!g_object) return nullptr;
  }
  ++g_objectUsers;
  return g_object;
}

void ZRenderD3D::DropSharedObject() {
  if (!g_object) return;
  // The count, not the object's own, decides: the last user clears the pointer, so a renderer made
  // after an engine restart never takes a released object.
  d3d8::Object* object = g_object;
  if (--g_objectUsers == 0) g_object = nullptr;
  object->Release();
}

// Construction -----------------------------------------------------------------------------------

ZRenderD3D::ZRenderD3D(void* instance, PWindow* parentWindow) : ZRenderWintel(instance, parentWindow) {
  // The first window makes the draw base and later ones join it; the destructor deletes it when
  // RemoveWindow answers that 0 windows remain.
  if (!g_drawBase) g_drawBase = new ZDrawD3D();
  g_drawBase->AddWindow(this);
  m_drawD3D = g_drawBase;
  SetDrawBase(m_drawD3D, false);
}

ZRenderD3D::~ZRenderD3D() {
  // A device creation that threw half-way holds the object, perhaps the device too.
  if (IsDeviceReady() || m_device || m_object) ReleaseViews();
  // The base must not release the shared draw base a second time.
  SetDrawBase(nullptr, false);
  // The last window that shares the draw base deletes it.
  if (g_drawBase->RemoveWindow(this) == 0) {
    g_drawBase->Release();
    delete g_drawBase;
    g_drawBase = nullptr;
  }
}

void ZRenderD3D::AttachWindow(PWindow* window) {
  // Without a title of the game's the window shows the program's name.
  std::string title = SysInterface ? SysInterface->GetWindowTitle().c_str() : "";
  if (title.empty()) title = PlatformProgramName();
  if (title.empty()) title = "Direct3D";
  SetupWindow(window, title.c_str());
  InitDevice();
  // A rate of 0 from the platform leaves the refresh rate as it is.
  if (int hertz = PlatformGetDesktopRefreshRate()) SetRefreshRate(hertz);
}

// In full screen the size of the display mode replaces the one passed in, both for the back buffer
// and for SetSize. A zero or unchanged size causes no reset.
void ZRenderD3D::OnResize(int width, int height) {
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  if (system && system->GetDisplayMode().fullScreen) {
    width = system->GetDisplayMode().width;
    height = system->GetDisplayMode().height;
  }
  if (m_device && width > 0 && height > 0 &&
      (u32(width) != m_params.backBufferWidth || u32(height) != m_params.backBufferHeight)) {
    // The new size takes effect through the reset of the present below; a refused one keeps the old.
    m_pendingParams = m_params;
    m_pendingParams.backBufferWidth = u32(width);
    m_pendingParams.backBufferHeight = u32(height);
    m_resetPending = true;
    // Presents the current picture and, since m_resetPending is now set, runs ApplyPendingReset
    // before SetSize is reached.
    Present();
  }
  SetSize(width, height);
}

bool ZRenderD3D::DebugVideo() const {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer && renderer->GetOption(RENDEROPT_DEBUG_VIDEO);
}

// Release ----------------------------------------------------------------------------------------

void ZRenderD3D::ReleaseViews() {
  // Works from the dependents down: resources and vertex programs go while the device still
  // exists, the device goes before the object that made it. Pointers are nulled on the way, so a
  // second call does not release the device or object again.
  ZRenderWintel::ReleaseViews();
  ReleaseDeviceResources();
  DeleteVertexPrograms();
  m_cursorTexture = nullptr;
  // The module's pointer is cleared only if it names this window's manager, so that another
  // window's directory stays installed. It must happen before the reset below, or the module would
  // keep a dangling pointer.
  if (GetRenderModule() && GetRenderModule()->GetTextureDirectory() == m_textureManager.get())
    GetRenderModule()->SetTextureDirectory(nullptr);
  m_textureManager.reset();
  if (m_device) {
    if (g_currentDevice == m_device) g_currentDevice = nullptr;
    m_device->Release();
    m_device = nullptr;
  }
  if (m_object) {
    DropSharedObject();
    m_object = nullptr;
  }
}

void ZRenderD3D::Release() {
  // A call on a window whose device is not ready does nothing, which makes repeated calls
  // harmless.
  if (!IsDeviceReady()) return;
  ReleaseViews();
  SetDeviceReady(false);
}

// Frame ------------------------------------------------------------------------------------------

bool ZRenderD3D::BeginFrame() {
  // A false answer here means that no scene was opened and the current device was not set.
  if (g_deviceLost || !m_device) return false;
  // A frame not shown is walked and sent to the device as ever, which checks it but draws nothing.
  m_device->HoldPicture(!IsFrameShown());
  ZRenderWintel::BeginFrame();
  if (d3d8::Failed(m_device->BeginScene())) return false;
  // Set only once BeginScene has succeeded, so that EndFrame calls EndScene for an open scene
  // alone.
  m_inScene = true;
  g_currentDevice = m_device;
  return true;
}

bool ZRenderD3D::EndFrame() {
  // After a failed BeginFrame this part is skipped and only the frame state is cleared.
  if (m_device && m_inScene) {
    DrawFrameRateGraph();
    m_device->EndScene();
  }
  g_currentDevice = nullptr;
  m_inScene = false;
  return true;
}

void ZRenderD3D::Present() {
  if (!m_device) return;
  {
    ZProfileScope flip("Flip");
    if (m_device->Present() == d3d8::Result::DeviceLost) {
      g_deviceLost = true;
      ZLOG("Device lost");
    }
  }
  // The shared flag is tested rather than this call's result, so a device still lost from an
  // earlier frame is tried again at each present.
  if (g_deviceLost) RecoverLostDevice();
  if (m_resetPending) ApplyPendingReset();
}

void ZRenderD3D::RecoverLostDevice() {
  // Direct3D 8 reports DeviceNotReset when a lost device can be reset. With any other answer the
  // flag stays set and a later present asks again.
  if (m_device->TestCooperativeLevel() != d3d8::Result::DeviceNotReset) return;
  ZLOG("Resetting device");
  // Direct3D 8 refuses a reset while resources in the default pool are still held, so they are
  // released first and made again after it.
  ReleaseDeviceResources();
  if (d3d8::Failed(m_device->Reset(&m_params))) {
    // Still lost: the next present tries again.
    ZLOG("Reset not ok");
    return;
  }
  ZLOG("Reset ok");
  CreateDeviceResources();
  if (GetDrawBase()) GetDrawBase()->Flush();
  // Cleared last, so that BeginFrame keeps refusing until the device's resources exist again.
  g_deviceLost = false;
}

void ZRenderD3D::ApplyPendingReset() {
  // Cleared before the attempt, so refused parameters are tried once and not at every present.
  m_resetPending = false;
  ReleaseDeviceResources();
  // The reset gets a copy, and m_params takes it over only on success. Until then m_params still
  // describes the old mode, which the failure branch needs to go back to.
  d3d8::PresentParameters pending = m_pendingParams;
  if (d3d8::Succeeded(m_device->Reset(&pending))) {
    ZLOG("Reset ok.");
    m_params = pending;
  } else {
    ZLOG("Reset failed with new parameters. Restoring to old ones");
    m_device->Reset(&m_params);
  }
  CreateDeviceResources();
  if (GetDrawBase()) GetDrawBase()->Flush();
}

void ZRenderD3D::Clear(u32 flags, u32 colour) {
  if (!m_device) return;
  u32 clear = 0;
  if (flags & 1) clear |= d3d8::Clear::Target;
  // The stencil is cleared along with the depth, but only when the window has one: Direct3D 8
  // fails a clear that names a missing stencil buffer.
  if (flags & 2) clear |= d3d8::Clear::ZBuffer | (m_stencil ? d3d8::Clear::Stencil : 0);
  m_device->Clear(clear, colour, 1.0f, 0);
}

void ZRenderD3D::SetViewport(float x, float y, float width, float height) {
  if (!m_device) return;
  // A negative value has no pixel to name: it counts as 0.
  auto pixels = [](float value) { return value > 0.0f ? u32(value) : 0u; };
  // Fractions are cut off, so 100.7 becomes 100. The depth range is always the full 0 to 1.
  d3d8::Viewport viewport{pixels(x), pixels(y), pixels(width), pixels(height), 0.0f, 1.0f};
  m_device->SetViewport(viewport);
}

// Gamma and capabilities -------------------------------------------------------------------------

void ZRenderD3D::SetGamma(float gamma) {
  ZRenderWintel::SetGamma(gamma);
  if (!m_device) return;
  d3d8::GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    // Index 0 is fixed at black because pow(0, 0) would give 1 and a negative gamma infinity. With
    // gamma 1, index 128 gives 32767 and index 255 gives 65279, so the ramp ends a little below
    // 65535.
    double value = i == 0 ? 0.0 : std::pow(double(i) / 256.0, double(gamma)) * 65535.0;
    // Clamping comes before the cast, since converting a double outside the range of u16 is
    // undefined. A gamma of -1 would give 131070 at index 128, which is stored as 65535.
    u16 entry = !(value > 0.0) ? 0 : value >= 65535.0 ? 65535 : u16(value);  // NaN counts as 0
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry;
  }
  m_device->SetGammaRamp(0, ramp);
}

void ZRenderD3D::GetCaps(ZRenderCaps* caps) {
  if (!caps) return;
  // Both fields are zeroed before the device check, so without a device the caller reads no
  // capabilities instead of old values.
  caps->flags = 0;
  caps->multisampleMask = 0;
  if (!m_device || !m_object) return;
  // Support for n samples sets bit n - 1: 4 samples set 0x8. The loop covers 2 to 15.
  for (u32 n = MinMultisamples; n <= MaxQueriedMultisamples; ++n) {
    if (d3d8::Succeeded(m_object->CheckDeviceMultiSampleType(
            m_adapter, d3d8::DeviceType::Hal, m_params.backBufferFormat, false, d3d8::MultiSampleSamples(n))))
      caps->multisampleMask |= 1u << (n - 1);
  }
  bool debug = DebugVideo();
  // Sets the flag whether or not debug output is on; a null text means the capability is not
  // logged.
  auto found = [&](u32 flag, bool has, const char* text) {
    if (!has) return;
    caps->flags |= flag;
    if (debug && text) ZLOG("%s", text);
  };
  found(RENDERCAP_ANISOTROPY, m_caps.anisotropy, "Supports anisotropy");
  // Relies on the mask filled by the loop above.
  found(RENDERCAP_ANTIALIAS, caps->multisampleMask != 0, nullptr);
  found(RENDERCAP_EMBM, m_textureManager && m_textureManager->SupportsEMBM(), "Supports EMBM");
  found(RENDERCAP_DXT, m_textureManager && m_textureManager->SupportsDXT(), "Supports DXT");
  found(RENDERCAP_TRILINEAR, m_caps.mipFilterLinear, "Supports trilinear filtering");
}

// The value must point to a 32-bit integer for the kinds handled here. Other kinds pass to the
// base class with the pointer untouched, though the integer has been read by then.
void ZRenderD3D::SetRenderOption(int kind, const void* value) {
  if (!value) return;
  s32 number = *static_cast<const s32*>(value);
  switch (kind) {
    case RENDEROPTION_ANISOTROPY:
      return SetAnisotropy(number);
    case RENDEROPTION_ANTIALIAS:
      return SetAntialias(number);
    case RENDEROPTION_DXT:
      return SetTextureCompression(number);
    case RENDEROPTION_EMBM:
      return SetBumpMapping(number);
    case RENDEROPTION_TRILINEAR:
      return SetTrilinear(number);
    default:
      return ZRenderWintel::SetRenderOption(kind, value);
  }
}

void ZRenderD3D::SetAnisotropy(s32 value) {
  // A maximum of 1 is no anisotropy at all, so at least 2 is required.
  if (m_caps.maxAnisotropy < 2) {
    ZLOG("WARNING: Anisotropic filtering not supported");
    return;
  }
  ZD3DStateCache& cache = D3DStateCache();
  u32 filter = u32(value ? d3d8::TextureFilter::Anisotropic : d3d8::TextureFilter::Linear);
  cache.minFilter = cache.magFilter = filter;
  // The value is a switch, not a degree: asking for 4 on a device that allows 16 sets 16.
  cache.maxAnisotropy = value ? m_caps.maxAnisotropy : 1;
  if (m_device) {
    // The cache keeps the choice even without a device; with one, stage 0 is changed at once.
    m_device->SetTextureStageState(0, d3d8::TextureStageState::MinFilter, cache.minFilter);
    m_device->SetTextureStageState(0, d3d8::TextureStageState::MagFilter, cache.magFilter);
    m_device->SetTextureStageState(0, d3d8::TextureStageState::MaxAnisotropy, cache.maxAnisotropy);
  }
  if (ZRenderBaseDll* renderer = GetRenderModule()) renderer->SetAnisotropy(value);
}

void ZRenderD3D::SetAntialias(s32 value) {
  ZRenderBaseDll* renderer = GetRenderModule();
  // An unchanged setting stops here, which spares a device reset.
  if (!renderer || !m_object || value == renderer->GetAntialias()) return;
  if (d3d8::Failed(m_object->CheckDeviceMultiSampleType(m_adapter, d3d8::DeviceType::Hal,
                                                        m_params.backBufferFormat, false,
                                                        d3d8::MultiSampleSamples(u32(value))))) {
    ZLOG("WARNING: Antialiasing not supported");
    return;
  }
  renderer->SetAntialias(value);
  // Starts from the parameters in force, so only the sample type differs. Nothing changes on the
  // device until the next Present applies the reset.
  m_pendingParams = m_params;
  m_pendingParams.multiSampleType = d3d8::MultiSampleSamples(u32(value));
  m_resetPending = true;
}

void ZRenderD3D::SetTextureCompression(s32 value) {
  ZRenderBaseDll* renderer = GetRenderModule();
  if (!m_textureManager || !m_textureManager->SupportsDXT()) {
    ZLOG("WARNING: Texture compression not supported");
    return;
  }
  // The option is a negative one, hence the inversion: a value of 1 stores 0 in
  // RENDEROPT_DISABLE_DXT.
  if (renderer) renderer->SetOption(RENDEROPT_DISABLE_DXT, value ? 0 : 1);
}

void ZRenderD3D::SetBumpMapping(s32 value) {
  ZRenderBaseDll* renderer = GetRenderModule();
  if (!m_textureManager || !m_textureManager->SupportsEMBM()) {
    ZLOG("WARNING: EMBM not supported");
    return;
  }
  // Inverted in the same way: turning bump mapping on stores 0 in the disabling option.
  if (renderer) renderer->SetOption(RENDEROPT_DISABLE_EMBM, value ? 0 : 1);
}

void ZRenderD3D::SetTrilinear(s32 value) {
  if (!m_caps.mipFilterLinear) {
    ZLOG("WARNING: Trilinear filtering not supported");
    return;
  }
  ZD3DStateCache& cache = D3DStateCache();
  // Switched off, the filter is Point, not none: mip levels are still used, but each sample comes
  // from the nearest one without blending.
  cache.mipFilter = u32(value ? d3d8::TextureFilter::Linear : d3d8::TextureFilter::Point);
  if (m_device) {
    // Goes through all g_textureStages stages, where the anisotropy setting touches stage 0 only.
    for (u32 stage = 0; stage < g_textureStages; ++stage)
      m_device->SetTextureStageState(stage, d3d8::TextureStageState::MipFilter, cache.mipFilter);
  }
  if (ZRenderBaseDll* renderer = GetRenderModule()) renderer->SetOption(RENDEROPT_TRILINEAR, value ? 1 : 0);
}
