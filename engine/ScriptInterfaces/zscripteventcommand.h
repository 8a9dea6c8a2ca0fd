// The console command "ScriptEvent <object path> <event name>": sends the object (found by its path
// below the scene's root group, "Hall\Crate") the message "ScriptEvent" naming the event, so the
// script the object runs receives that event as level data and game code would send it. Only
// events the script engine knows a factory for, and the script has a handler for, arrive.
#pragma once

#include "engine/zstdlib/cconsolecommand.h"

class ZGEOM;

class ZScriptEventCommand : public CConsoleCommand {
 public:
  ZScriptEventCommand();

  // Logs the usage when the text lacks a path or an event name, and "ScriptEvent: no object %s"
  // when no object of the scene has the path.
  void Execute(const char* text) override;

  // Sends the geom the "ScriptEvent" message whose record names the event.
  static void Send(ZGEOM* geom, const char* eventName);
};
