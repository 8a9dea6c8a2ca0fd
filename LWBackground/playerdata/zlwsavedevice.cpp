/*
 * Fallback behaviour of a save device: queries succeed at once, while commands fail without
 * touching any file.
 */
#include "LWBackground/zlwsavedevice.h"

#include <cstdio>

ZLWSaveDevice::ZLWSaveDevice() { std::snprintf(m_statusText, sizeof m_statusText, "%s", NotInitializedText); }

ZLWSaveDevice::~ZLWSaveDevice() = default;

bool ZLWSaveDevice::QueryCommand(s32 command, s32* status) {
  (void)command;
  // A null status is accepted.
  if (status) *status = StatusNoCheck;
  return true;
}

bool ZLWSaveDevice::ExecuteCommand(s32 command, s32* status) {
  (void)command, (void)status;
  return false;
}
