/*
 * Turns one typed console line into one script event for one scene object. Execute splits the line
 * into path and event name, looks the object up below the scene's root group and passes it to
 * Send, which does no lookup of its own and can also be called without the console.
 */
#include "engine/ScriptInterfaces/zscripteventcommand.h"

#include <string>

#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr const char* Blanks = " \t";

// The text without its leading and trailing blanks.
std::string Trimmed(const std::string& text) {
  // For "  ab " first is 2 and the last non-blank index is 3, so 3 - 2 + 1 = 2 characters are
  // kept.
  size_t first = text.find_first_not_of(Blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

ZGEOM* FindInScene(const char* path) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  return root ? root->FindChild(path) : nullptr;
}

}  // namespace

ZScriptEventCommand::ZScriptEventCommand()
    : CConsoleCommand("ScriptEvent",
                      "Sends a script event to an object: ScriptEvent <object path> <event name>") {}

void ZScriptEventCommand::Execute(const char* text) {
  // The event name is the last word; an object's path may hold blanks.
  std::string line = Trimmed(text ? text : "");
  // In "Hall\Big Crate Open" the last blank is at 14, so the path is "Hall\Big Crate" and the
  // event "Open". Trimming first keeps the event from being empty.
  size_t blank = line.find_last_of(Blanks);
  if (blank == std::string::npos) {
    SysCom->SetSource(ZSRC)->Printf("Usage: ScriptEvent <object path> <event name>");
    return;
  }
  std::string path = Trimmed(line.substr(0, blank)), event = line.substr(blank + 1);
  ZGEOM* geom = FindInScene(path.c_str());
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf("ScriptEvent: no object %s", path.c_str());
    return;
  }
  Send(geom, event.c_str());
}

void ZScriptEventCommand::Send(ZGEOM* geom, const char* eventName) {
  ZScriptEventSender(eventName).SendTo(geom);
}
