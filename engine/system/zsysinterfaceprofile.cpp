// The system interface's profile scopes: each starts or stops the named counter of every render
// window, so every window's timer table shows the same scopes.
#include "engine/drawing/zcounters.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/system/zsysinterface.h"

void ZSysInterface::StartProfile(s64 stamp, const char* label) {
  for (ZRenderDraw* window = FirstRenderWindow(); window; window = NextRenderWindow(window))
    window->GetCounters()->StartCounter(stamp, label);
}

void ZSysInterface::StopProfile(s64 stamp, const char* label) {
  for (ZRenderDraw* window = FirstRenderWindow(); window; window = NextRenderWindow(window))
    window->GetCounters()->StopCounter(stamp, label);
}

ZProfileScope::ZProfileScope(const char* label)
    : m_label(label), m_timed(SysInterface && SysInterface->AreTimersOn()) {
  if (m_timed) SysInterface->StartProfile(SysInterface->ReadCycleCounter(ZSRC), m_label);
}

ZProfileScope::~ZProfileScope() {
  if (m_timed && SysInterface) SysInterface->StopProfile(SysInterface->ReadCycleCounter(ZSRC), m_label);
}
