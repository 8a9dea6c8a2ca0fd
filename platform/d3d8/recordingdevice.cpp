/*
 * Writes each intercepted device call to the log of the owning object and returns the result that
 * log gives for it, and moves the device between its lost and resettable conditions.
 */
#include "platform/d3d8/recordingdevice.h"

#include "platform/d3d8/recordingobject.h"

namespace d3d8 {

RecordingDevice::RecordingDevice(RecordingObject* object, uint32_t adapter, WindowHandle focusWindow,
                                 uint32_t behaviour)
    : Device(object, adapter, focusWindow, behaviour), m_owner(object) {}

RecordingDevice::~RecordingDevice() {
  // An older device that ends must not clear the pointer to a newer one.
  if (m_owner->m_lastDevice == this) m_owner->m_lastDevice = nullptr;
}

CallLog& RecordingDevice::Log() { return m_owner->Log(); }

void RecordingDevice::LoseDevice() { SetCondition(Condition::Lost); }

void RecordingDevice::MakeResettable() {
  if (GetCondition() == Condition::Lost) SetCondition(Condition::NotReset);
}

Result RecordingDevice::Intercept(CallId id, std::span<const uint32_t> args, const void* object) {
  Log().Add(id, args, object);
  return Log().TakeFailure(id);
}

}  // namespace d3d8
