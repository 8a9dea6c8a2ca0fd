#include "engine/system/zfaultboundary.h"

thread_local ZFaultBoundary* ZFaultBoundary::t_innermost = nullptr;

ZFaultBoundary::ZFaultBoundary(Kind kind) : m_kind(kind), m_outer(t_innermost) { t_innermost = this; }

ZFaultBoundary::~ZFaultBoundary() { t_innermost = m_outer; }

bool ZFaultBoundary::HandToBoundary() {
  ZFaultBoundary* boundary = t_innermost;
  if (!boundary) return false;
  if (boundary->m_kind == Unwind) throw ZWorkAborted{CurrentFailedCheck()};
  if (!boundary->m_faulted) boundary->m_firstFault = CurrentFailedCheck();
  boundary->m_faulted = true;
  return true;
}

std::string ZFaultBoundary::AtCheck(const ZCheckSite& check) {
  if (!check.condition) return {};
  return std::string(" at the failed check ") + check.condition + " (" + (check.file ? check.file : "") +
         ":" + std::to_string(check.line) + ")";
}
