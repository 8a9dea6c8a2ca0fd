/*
 * Logs the exception when the system interface exists, then calls the fatal-error hook; null text
 * becomes empty.
 */
#include "engine/Skein_Shared/scriptexception.h"

#include "engine/system/zfatalhooksite.h"
#include "engine/system/zsyscom.h"

void RaiseScriptException(const char* file, int line, const char* text) {
  if (SysCom) SysCom->SetSource(file, line)->Printf("RAISE_EXCEPTION %s", text ? text : "");
  CallFatalErrorHookAt({file, line, text ? text : ""});
}
