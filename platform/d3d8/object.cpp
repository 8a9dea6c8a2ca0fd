/*
 * Answers capability questions from the adapter profiles, and turns a request for a device into
 * checked, completed parameters for the backend's MakeDevice. Calls that have a CallId go through
 * Record first, so a backend can log or fail them before their arguments are checked. The adapter
 * index is then checked before a profile is read, because m_adapters is indexed without a bounds
 * check. The kind of object CreateObject returns depends on one factory pointer shared by the
 * whole program.
 */
#include "platform/d3d8/object.h"

#include <SDL.h>

#include <algorithm>

#include "platform/d3d8/device.h"
#include "platform/d3d8/formatinfo.h"
#include "platform/d3d8/globject.h"

namespace d3d8 {

namespace {

constexpr uint32_t kMaxBackBufferCount = 3;
constexpr uint32_t kVertexProcessing =
    Create::SoftwareVertexProcessing | Create::HardwareVertexProcessing | Create::MixedVertexProcessing;

ObjectFactory g_factory = nullptr;

// v & (v - 1) clears the lowest set bit, so only a power of two leaves zero: 4 & 3 = 0 passes, 6 &
// 5 = 4 does not. Zero is refused by the first test.
bool ExactlyOneBit(uint32_t v) { return v && !(v & (v - 1)); }

Result CompleteWindowedSize(WindowHandle window, PresentParameters* p) {
  // Only a missing side is taken from the window: 640x0 on an 800x600 window becomes 640x600. With
  // both sides given, no window is needed.
  if (p->backBufferWidth && p->backBufferHeight) return Result::Ok;
  if (!window) return Result::InvalidCall;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return Result::InvalidCall;
  if (!p->backBufferWidth) p->backBufferWidth = uint32_t(w);
  if (!p->backBufferHeight) p->backBufferHeight = uint32_t(h);
  return Result::Ok;
}

}  // namespace

bool AdapterProfile::Contains(const std::vector<Format>& list, Format f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

bool AdapterProfile::SupportsTexture(Format f, uint32_t usage) const {
  return Contains((usage & Usage::RenderTarget) ? renderTargetFormats : textureFormats, f);
}

// A bad index gives InvalidCall even when the type is unsupported too; callers may index
// m_adapters once this succeeds.
Result Object::CheckAdapter(uint32_t adapter, DeviceType type) const {
  if (adapter >= GetAdapterCount()) return Result::InvalidCall;
  return type == DeviceType::Hal ? Result::Ok : Result::NotAvailable;
}

Result Object::GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out) {
  if (Result r = Record(CallId::GetAdapterIdentifier, {adapter, flags}); Failed(r)) return r;
  if (!out || adapter >= GetAdapterCount()) return Result::InvalidCall;
  *out = m_adapters[adapter].identifier;
  return Result::Ok;
}

Result Object::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) {
  if (Result r = Record(CallId::GetAdapterDisplayMode, {adapter}); Failed(r)) return r;
  if (!out || adapter >= GetAdapterCount()) return Result::InvalidCall;
  *out = m_adapters[adapter].displayMode;
  return Result::Ok;
}

Result Object::GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* out) {
  if (Result r = Record(CallId::GetDeviceCaps, {adapter, uint32_t(type)}); Failed(r)) return r;
  if (!out) return Result::InvalidCall;
  if (Result r = CheckAdapter(adapter, type); Failed(r)) return r;
  *out = m_adapters[adapter].caps;
  // Profiles can be copies of one another, so the ordinal comes from the argument and not from the
  // stored caps.
  out->adapterOrdinal = adapter;
  return Result::Ok;
}

Result Object::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                 ResourceType resourceType, Format checkFormat) {
  if (Result r = Record(CallId::CheckDeviceFormat, {adapter, uint32_t(type), uint32_t(adapterFormat), usage,
                                                    uint32_t(resourceType), uint32_t(checkFormat)});
      Failed(r))
    return r;
  if (Result r = CheckAdapter(adapter, type); Failed(r)) return r;
  // A malformed question gives InvalidCall; a well-formed one about something the adapter lacks
  // gives NotAvailable at the end.
  if (!IsDisplayFormat(adapterFormat) || (usage & ~Usage::All)) return Result::InvalidCall;
  const AdapterProfile& a = m_adapters[adapter];
  bool supported = false;
  // Depth usage decides before the resource type is looked at, so a depth texture is checked
  // against the depth formats alone.
  if (usage & Usage::DepthStencil) {
    supported = AdapterProfile::Contains(a.depthFormats, checkFormat);
  } else if (resourceType == ResourceType::Texture || resourceType == ResourceType::Surface) {
    supported = a.SupportsTexture(checkFormat, usage);
  } else {
    supported =
        checkFormat == Format::VertexData || checkFormat == Format::Index16 || checkFormat == Format::Index32;
  }
  return supported ? Result::Ok : Result::NotAvailable;
}

Result Object::CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat,
                                          bool windowed, MultiSampleType multiSample) {
  if (Result r = Record(CallId::CheckDeviceMultiSampleType,
                        {adapter, uint32_t(type), uint32_t(surfaceFormat), windowed, uint32_t(multiSample)});
      Failed(r))
    return r;
  if (Result r = CheckAdapter(adapter, type); Failed(r)) return r;
  uint32_t samples = uint32_t(multiSample);
  if (samples == 0) return Result::Ok;
  if (samples == 1 || samples > 16) return Result::InvalidCall;
  // With a mask of 0x14 (bits 2 and 4), 4 samples shift it to 1 and are available; 3 samples shift
  // it to 2, whose low bit is clear. The limit of 16 above also keeps the shift within the mask's
  // 32 bits.
  return (m_adapters[adapter].multiSampleMask >> samples) & 1 ? Result::Ok : Result::NotAvailable;
}

// The adapter index must already be valid. Fields are filled in place between the checks, so a
// failing call can leave *p partly completed.
Result Object::CompletePresentParameters(uint32_t adapter, WindowHandle focusWindow,
                                         PresentParameters* p) const {
  const AdapterProfile& a = m_adapters[adapter];
  WindowHandle window = p->deviceWindow ? p->deviceWindow : focusWindow;
  // Must come before the copy check below, which accepts exactly one back buffer: a count left at
  // 0 then passes.
  if (p->backBufferCount == 0) p->backBufferCount = 1;
  if (p->backBufferCount > kMaxBackBufferCount) return Result::InvalidCall;
  if (p->windowed) {
    if (p->backBufferFormat == Format::Unknown) p->backBufferFormat = a.displayMode.format;
    if (p->fullScreenRefreshRate != 0 || p->presentationInterval != PresentInterval::Default)
      return Result::InvalidCall;
    if (Result r = CompleteWindowedSize(window, p); Failed(r)) return r;
  }
  // Full-screen parameters get no size from the window, so a side left at zero is refused here.
  if (p->backBufferWidth == 0 || p->backBufferHeight == 0 || p->backBufferWidth > MaxBackBufferSize ||
      p->backBufferHeight > MaxBackBufferSize)
    return Result::InvalidCall;
  if (!AdapterProfile::Contains(a.backBufferFormats, p->backBufferFormat)) return Result::InvalidCall;
  uint32_t swap = uint32_t(p->swapEffect);
  if (swap < uint32_t(SwapEffect::Discard) || swap > uint32_t(SwapEffect::CopyVSync))
    return Result::InvalidCall;
  bool copies = p->swapEffect == SwapEffect::Copy || p->swapEffect == SwapEffect::CopyVSync;
  if (copies && p->backBufferCount != 1) return Result::InvalidCall;
  if (uint32_t(p->presentationInterval) > uint32_t(PresentInterval::Immediate)) return Result::InvalidCall;
  uint32_t samples = uint32_t(p->multiSampleType);
  if (samples) {
    // Multisampling goes only with the Discard swap effect, and the sample count follows the same
    // limits as in CheckDeviceMultiSampleType.
    if (p->swapEffect != SwapEffect::Discard || samples == 1 || samples > 16) return Result::InvalidCall;
    if (!((a.multiSampleMask >> samples) & 1)) return Result::InvalidCall;
  }
  if (p->enableAutoDepthStencil && !AdapterProfile::Contains(a.depthFormats, p->autoDepthStencilFormat))
    return Result::InvalidCall;
  return Result::Ok;
}

Result Object::CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviour,
                            PresentParameters* params, Device** out) {
  if (Result r = Record(CallId::CreateDevice, {adapter, uint32_t(type), behaviour}); Failed(r)) return r;
  if (!params || !out) return Result::InvalidCall;
  *out = nullptr;
  if (Result r = CheckAdapter(adapter, type); Failed(r)) return r;
  // Software, hardware and mixed vertex processing exclude one another, and one of them must be
  // named.
  if (!ExactlyOneBit(behaviour & kVertexProcessing)) return Result::InvalidCall;
  bool hardware = behaviour & (Create::HardwareVertexProcessing | Create::MixedVertexProcessing);
  if (hardware && !m_adapters[adapter].caps.hardwareTransformAndLight) return Result::InvalidCall;
  // Completion works on a copy, so the caller's parameters change only once the device has been
  // made.
  PresentParameters completed = *params;
  if (Result r = CompletePresentParameters(adapter, focusWindow, &completed); Failed(r)) return r;
  Result r = MakeDevice(adapter, focusWindow, behaviour, completed, out);
  if (Succeeded(r)) *params = completed;
  return r;
}

Object* CreateObject(uint32_t sdkVersion) {
  if (sdkVersion != kSdkVersion) return nullptr;
  return g_factory ? g_factory() : CreateGlObject();
}

// Passing the returned pointer back in later restores the earlier state, also when it is null and
// stands for the OpenGL default.
ObjectFactory SetObjectFactory(ObjectFactory factory) {
  ObjectFactory previous = g_factory;
  g_factory = factory;
  return previous;
}

}  // namespace d3d8
