/*
 * Passes the text to the base command first, then has the input actions list themselves, unless
 * none were given.
 */
#include "engine/system/clistactionscommand.h"

#include "engine/system/zinputactions.h"

CListActionsCommand::CListActionsCommand(const char* name, const char* help, ZInputActions* actions)
    : CConsoleCommandSZ(name, help, &m_text), m_actions(actions) {}

void CListActionsCommand::Execute(const char* text) {
  CConsoleCommandSZ::Execute(text);
  if (m_actions) m_actions->ListActions();
}
