// What the level objects (targets, flags, notices, sewer openers, logic operators) share: message ids
// by name, localised notices on the first local player's HUD, the mission variables through the
// level controller's messages (its published name and the record they travel in), and the targets
// a message goes to.
//
// Every function looks its objects up at the call (game data, named objects, GeomRefs), keeps
// nothing, and does nothing (or answers its neutral value) when they are missing.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZEventBase;
class ZGEOM;

// The record of "GETMISSIONVAR": the value is written for the named variable.
struct MissionVarRequest {
  s32 value = 0;
  const char* name = nullptr;
};

namespace LevelObjects {

// Notices are shown in white without an announcer.
constexpr u32 NoticeWhite = 0xFFFFFFFFu;
// The name the level controller publishes itself under in the scene's values.
constexpr const char* LevelControllerName = "LevelController";

// The id of a message name, registered when new; 0 without an engine database.
u16 Message(const char* name);
// The locale's text for the key; null when the locale has no text of that key or none is loaded.
const char* LocaleTextOrNull(const char* key);
// Shows the text on local player 1's HUD, in white and without an announcer.
void ShowNotice(const char* text);

// The message (data 0) to the geom the reference names, from the sender: to every member of a
// list geom, else to the geom itself. Nothing when the reference does not resolve.
void SendToTarget(ZGEOM* sender, u32 targetRef, u16 message);

// Stops the routine's frame updates, also when the scene has not entered it in its frame list yet
// (during its initialisation).
void StopFrameUpdates(ZEventBase* routine);

// The level controller's geom, by its published name; null when there is none.
ZGEOM* LevelControllerGeom();
// The mission variable through "GETMISSIONVAR"; 0 without a level controller.
s32 GetMissionVar(ZGEOM* sender, const char* name);
// Sets the mission variable to 1 through "SETMISSIONVAR"; false without a level controller.
bool SetMissionVar(ZGEOM* sender, const char* name);

}  // namespace LevelObjects
