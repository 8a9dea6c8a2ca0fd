#include "engine/geomsbase/zmsgrecord.h"

namespace {

// The innermost open scope; each scope links to the one that was innermost when it opened.
thread_local ZMsgRecordScope* t_innermost = nullptr;

}  // namespace

ZMsgRecordScope::ZMsgRecordScope(const void* address, const void* kind)
    : m_address(const_cast<void*>(address)), m_kind(kind), m_outer(t_innermost) {
  t_innermost = this;
}

ZMsgRecordScope::~ZMsgRecordScope() {
  // Scopes end in the reverse order of their opening; the unlink does not rely on it.
  for (ZMsgRecordScope** link = &t_innermost; *link; link = &(*link)->m_outer) {
    if (*link != this) continue;
    *link = m_outer;
    return;
  }
}

void* ZMsgRecordScope::Find(uword data, const void* kind) {
  if (!data) return nullptr;
  for (ZMsgRecordScope* scope = t_innermost; scope; scope = scope->m_outer) {
    if (scope->m_kind == kind && uword(scope->m_address) == data) return scope->m_address;
  }
  return nullptr;
}
