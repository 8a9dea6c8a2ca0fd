#include "platform/d3d8/refcounted.h"

namespace d3d8 {

uint32_t RefCounted::AddRef() { return ++m_public; }

uint32_t RefCounted::Release() {
  if (m_public == 0) return 0;
  if (--m_public > 0) return m_public;
  // Keep the object alive while it lets go of what it holds.
  ++m_internal;
  OnFinalRelease();
  --m_internal;
  DeleteIfUnused();
  return 0;
}

void RefCounted::ReleaseInternalRef() {
  if (m_internal == 0) return;
  --m_internal;
  DeleteIfUnused();
}

void RefCounted::DeleteIfUnused() {
  if (m_public == 0 && m_internal == 0) delete this;
}

}  // namespace d3d8
