// The recording backend's device: all checks and state of a device, no pixels. Every call lands in
// the object's log; a test can fail calls and lose the device to drive the renderer's recovery.
#pragma once

#include "platform/d3d8/calllog.h"
#include "platform/d3d8/device.h"

namespace d3d8 {

class RecordingObject;

class RecordingDevice : public Device {
 public:
  CallLog& Log();

  // From now on presenting reports a lost device and a reset is refused.
  void LoseDevice();
  // The loss is over: the cooperative-level test reports that a reset is needed, and one succeeds.
  void MakeResettable();

 protected:
  Result Intercept(CallId id, std::span<const uint32_t> args, const void* object) override;
  Result CreateSwapChain(const PresentParameters&) override { return Result::Ok; }
  Result PresentFrame() override { return Result::Ok; }
  void ClearTarget(uint32_t, uint32_t, float, uint32_t) override {}
  void DrawPrimitives(const DrawRequest&) override {}
  Result ReadFrontBuffer(Surface*) override { return Result::Ok; }

 private:
  friend class RecordingObject;
  RecordingDevice(RecordingObject* object, uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour);
  ~RecordingDevice() override;

  RecordingObject* m_owner;
};

}  // namespace d3d8
