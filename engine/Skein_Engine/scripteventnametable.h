// The engine-wide table of script event names and their 16-bit ids (from 1; names compared without
// regard to case), as event objects and the event manager use it. The virtual machine's table
// implements it and makes itself the process-wide one.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ScriptEventNameTable_t {
 public:
  virtual ~ScriptEventNameTable_t() = default;
  // The id of the name; an unknown name is entered with the next id.
  virtual u16 GetId(const char* name) = 0;
  // The id of the name, 0 when it is unknown (nothing is entered).
  virtual u16 FindId(const char* name) = 0;
  // The name of an id, null for one not given.
  virtual const char* GetName(u16 id) = 0;
};

// The process-wide table, null while there is none.
ScriptEventNameTable_t* GetScriptEventNames();
void SetScriptEventNames(ScriptEventNameTable_t* table);
