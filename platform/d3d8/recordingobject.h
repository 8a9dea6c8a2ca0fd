// The recording backend's object: adapter profiles a test can change (capabilities, formats,
// multisampling, display mode), the shared call log, and the devices it made.
#pragma once

#include "platform/d3d8/calllog.h"
#include "platform/d3d8/object.h"

namespace d3d8 {

class RecordingDevice;

class RecordingObject : public Object {
 public:
  // One adapter offering every optional feature, so the renderer's full paths can be tested.
  static RecordingObject* Create();
  static AdapterProfile FullProfile();

  AdapterProfile& Profile(uint32_t adapter = 0) { return m_adapters[adapter]; }
  // Further adapters are copies of the first.
  void SetAdapterCount(uint32_t count);
  CallLog& Log() { return m_log; }
  // The device made last, while it exists.
  RecordingDevice* LastDevice() const { return m_lastDevice; }

 protected:
  Result Intercept(CallId id, std::span<const uint32_t> args) override;
  Result MakeDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                    const PresentParameters& params, Device** out) override;

 private:
  friend class RecordingDevice;
  RecordingObject();

  CallLog m_log;
  RecordingDevice* m_lastDevice = nullptr;
};

}  // namespace d3d8
