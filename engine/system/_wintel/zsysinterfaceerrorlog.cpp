// The system interface's side of the error log: the reports go to its error-log path (option
// "ErrorLog"), written by the translator of processor exceptions it installs.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/system/_wintel/zerrorlog.h"
#include "engine/system/_wintel/zexceptionreport.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zsyscom.h"
#include "platform/win/pfile.h"
#include "platform/win/pwinexception.h"
#include "platform/win/pwinpaths.h"

namespace {

// Why a report could not be appended to the file, or null when it can: the file is written when
// there is one, else made in its folder.
const char* UnwritableBecause(const char* path) {
  const std::string file = PlatformResolvePath(path);
  if (file.empty()) return "no file is named";
  struct stat info;
  if (stat(file.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    return access(file.c_str(), W_OK) == 0 ? nullptr : strerror(errno);
  }
  const size_t slash = file.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  return access(folder.c_str(), W_OK) == 0 ? nullptr : strerror(errno);
}

}  // namespace

zstring ZSysInterfaceWintel::DefaultErrorLog() { return (PlatformOutputFolder() + "error.log").c_str(); }

// Reports are written when the program is already failing, where nobody could say that the file
// was out of reach: a path that cannot be written is said now and the log stays where it was.
void ZSysInterfaceWintel::ReadErrorLog(const char* path) {
  if (const char* because = UnwritableBecause(path)) {
    const zstring fallback = DefaultErrorLog();
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: The error log cannot be written to %s (%s); it goes to %s instead", path, because,
        fallback.c_str());
    m_wintel.errorLog = fallback;
    return;
  }
  m_wintel.errorLog = path;
}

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
