// The object that stands for the graphics system: adapters, their capabilities, display mode and
// formats, and the factory of devices. A backend fills the adapter profiles and makes its devices.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/d3d8/callid.h"
#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/refcounted.h"

namespace d3d8 {

class Device;

// The largest back buffer a device makes, in pixels a side (the smallest is 1).
constexpr uint32_t MaxBackBufferSize = 16384;

// What one adapter offers.
struct AdapterProfile {
  Caps caps;
  DisplayMode displayMode{1024, 768, 60, Format::X8R8G8B8};
  AdapterIdentifier identifier;
  std::vector<Format> textureFormats;
  std::vector<Format> renderTargetFormats;
  std::vector<Format> depthFormats;
  std::vector<Format> backBufferFormats;
  uint32_t multiSampleMask = 0;  // bit n: n samples per pixel are available (n from 2 to 16)

  static bool Contains(const std::vector<Format>& list, Format f);
  bool SupportsTexture(Format f, uint32_t usage) const;
};

class Object : public RefCounted {
 public:
  uint32_t GetAdapterCount() const { return uint32_t(m_adapters.size()); }
  Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out);
  Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out);
  Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* out);
  Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                           ResourceType resourceType, Format checkFormat);
  Result CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat, bool windowed,
                                    MultiSampleType multiSample);
  // Fills in what the parameters leave open (back-buffer size from the window, count 1) before the
  // device is made.
  Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviour,
                      PresentParameters* params, Device** out);

  // Why the last failing call of this object or its backend failed; empty when nothing is known.
  const std::string& LastError() const { return m_lastError; }
  void SetLastError(std::string text) { m_lastError = std::move(text); }

  const AdapterProfile& Adapter(uint32_t adapter) const { return m_adapters[adapter]; }
  // Completes and checks presentation parameters against an adapter (creation and reset).
  Result CompletePresentParameters(uint32_t adapter, WindowHandle focusWindow,
                                   PresentParameters* params) const;

 protected:
  Object() = default;

  virtual Result Intercept(CallId, std::span<const uint32_t>) { return Result::Ok; }
  virtual Result MakeDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                            const PresentParameters& params, Device** out) = 0;

  std::vector<AdapterProfile> m_adapters;

 private:
  Result Record(CallId id, std::initializer_list<uint32_t> args) {
    return Intercept(id, std::span<const uint32_t>(args.begin(), args.size()));
  }
  Result CheckAdapter(uint32_t adapter, DeviceType type) const;
  std::string m_lastError;
};

// The stand-in for the system's object factory: `sdkVersion` must be kSdkVersion. Makes the OpenGL
// object unless a factory is installed (renderer tests install one that makes recording objects).
Object* CreateObject(uint32_t sdkVersion);
using ObjectFactory = Object* (*)();
// Installs a factory (null restores the default) and returns the previous one.
ObjectFactory SetObjectFactory(ObjectFactory factory);

}  // namespace d3d8
