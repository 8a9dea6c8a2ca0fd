// The console command that lists the input actions in the log.
#pragma once

#include "engine/zstdlib/cconsolecommand.h"

class ZInputActions;

class CListActionsCommand : public CConsoleCommandSZ {
 public:
  CListActionsCommand(const char* name, const char* help, ZInputActions* actions);
  void Execute(const char* text) override;

 private:
  zstring m_text;
  ZInputActions* m_actions;
};
