#include "engine/system/zfaultboundary.h"

thread_local int ZFaultBoundary::s_depth = 0;

void ZFaultBoundary::ThrowToBoundary() {
  if (Open()) throw ZWorkAborted{CurrentFailedCheck()};
}

std::string ZFaultBoundary::AtCheck(const ZCheckSite& check) {
  if (!check.condition) return {};
  return std::string(" at the failed check ") + check.condition + " (" + (check.file ? check.file : "") +
         ":" + std::to_string(check.line) + ")";
}
