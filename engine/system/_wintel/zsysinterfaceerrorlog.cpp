// The system interface's side of the error log: the reports go to its error-log path (option
// "ErrorLog"), written by the translator of processor exceptions it installs.
#include "engine/system/_wintel/zerrorlog.h"
#include "engine/system/_wintel/zexceptionreport.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "platform/win/pwinexception.h"

void ZSysInterfaceWintel::SetUpErrorLog() {
  ErrorLogReportPath = &m_wintel.errorLog;
  ErrorLog::Refresh();
  PlatformSetExceptionTranslator(WriteExceptionReport);
}

void ZSysInterfaceWintel::PrepareErrorLog() {
  ErrorLog::Refresh();
  if (m_tryCatch) StartErrorLog();
}

void ZSysInterfaceWintel::ReleaseErrorLog() {
  if (ErrorLogReportPath != &m_wintel.errorLog) return;
  PlatformSetExceptionTranslator(nullptr);
  ErrorLogReportPath = nullptr;
}
