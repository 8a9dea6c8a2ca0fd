/*
 * Passes a reported failure to the thread's innermost boundary and words the failed check for an
 * error line.
 */
#include "engine/system/zfaultboundary.h"

bool ZFaultBoundary::HandToBoundary() {
  ZFaultBoundary* boundary = t_innermost;
  if (!boundary) return false;
  if (boundary->m_kind == Unwind) throw ZWorkAborted{CurrentFailedCheck()};
  // Only the first failure is kept, since later ones may merely follow from it.
  if (!boundary->m_faulted) boundary->m_firstFault = CurrentFailedCheck();
  boundary->m_faulted = true;
  return true;
}

std::string ZFaultBoundary::AtCheck(const ZCheckSite& check) {
  if (!check.condition) return {};
  return std::string(" at the failed check ") + check.condition + " (" + (check.file ? check.file : "") +
         ":" + std::to_string(check.line) + ")";
}
