// What the script engine module keeps behind its pointer: the host interface, the machine, the
// event manager, the ScriptPlot state, the scene count, the attached script-interface modules, the
// built-in factories and the pending list.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/Skein_Engine/chostinterface.h"
#include "engine/Skein_Engine/opaquestring.h"
#include "engine/Skein_Engine/opaqueusertype.h"
#include "engine/Skein_Engine/scripteventmanager.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zstring.h"

// The factories of the two built-in object types, "String" and "UserType", made as one object.
struct ZScriptDllFactories {
  OpaqueStringFactory_t strings;
  OpaqueUserTypeFactory_t records;
};

struct ZScriptDllData {
  static constexpr int PlaceCount = 2;

  ZScriptDllData();
  ~ZScriptDllData();

  std::unique_ptr<CHostInterface> host;
  std::unique_ptr<ScriptVM_t> vm;
  ScriptEventManager_t events;
  // The wildcard typed into ScriptPlot; empty: no table.
  zstring plot;
  std::unique_ptr<CConsoleCommandSZ> plotCommand;
  s32 previousPlotLines = 0;
  // Scene pushes minus pops.
  s32 sceneCount = 0;
  ZDllBase* places[PlaceCount] = {};
  std::unique_ptr<ZScriptDllFactories> factories;
  std::vector<u32> pending;
  std::array<char, ZScriptDll::ScriptTextSize> scriptText = {};
};
