// An object factory that also makes the events of one process from the event definitions of its
// script. The process is one.
#pragma once

#include "engine/Skein_Shared/opaquefactory.h"

class ScriptEvent_t;

class ScriptEventFactory_t : public OpaqueFactory_t {
 public:
  // A process has no method table of its own.
  s32 GetMethodTableSize(const char* typeName) override;
  void WriteMethodTable(const char*, SerialInfo_t*) override {}
  void ReadMethodTable(const char*, SerialInfo_t*) override {}

  // A new event of the id, its arguments initialised from the script's definition; null when the
  // script defines no such event.
  virtual ScriptEvent_t* CreateEventById(u16 eventId) = 0;
  virtual ScriptEvent_t* CreateEventByName(const char* eventName) = 0;
  virtual void DeleteEvent(ScriptEvent_t* event) = 0;
};
