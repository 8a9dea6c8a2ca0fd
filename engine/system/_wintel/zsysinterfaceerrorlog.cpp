// The system interface's side of the error log: its path, the option that replaces it and the
// translator of processor exceptions.
#include "engine/system/_wintel/zerrorlog.h"
#include "engine/system/_wintel/zexceptionreport.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "platform/win/pwinexception.h"
#include "platform/win/pwinpaths.h"

void ZSysInterfaceWintel::SetUpErrorLog() {
  m_errorLogPath = (PlatformOutputFolder() + "error.log").c_str();
  ErrorLogReportPath = &m_errorLogPath;
  ErrorLog::RefreshLocalTimeOffset();
  PlatformSetExceptionTranslator(WriteExceptionReport);
}

void ZSysInterfaceWintel::ReleaseErrorLog() {
  if (ErrorLogReportPath != &m_errorLogPath) return;
  PlatformSetExceptionTranslator(nullptr);
  ErrorLogReportPath = nullptr;
}
