#include "engine/zstdlib/cconsolecommand.h"

#include <cstdlib>

#include "engine/system/zsyscom.h"

CConsoleCommand::CConsoleCommand(const char* name, const char* help) : m_name(name), m_help(help) {}

CConsoleCommand::~CConsoleCommand() {}

void CConsoleCommandFloat::Execute(const char* text) {
  if (text) {
    *m_variable = float(atof(text));
  } else {
    ZLOG("%s(%p) = %f", GetName(), static_cast<void*>(m_variable), double(*m_variable));
  }
}

void CConsoleCommandBool::Execute(const char* text) {
  if (text) {
    *m_variable = atol(text) != 0 ? 1 : 0;
  } else {
    ZLOG("%s(%p) = %d", GetName(), static_cast<void*>(m_variable), int(*m_variable));
  }
}

void CConsoleCommandSZ::Execute(const char* text) { *m_variable = text ? text : ""; }
