// The engine script interfaces against a small scene: a geom store below a root group, the real
// script engine and script-interfaces modules started as the system interface starts them, the
// "Probe" type through which test scripts leave notes, and a folder for compiled scripts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/Skein_Engine/opaquestring.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tests/script/processtestsupport.h"

using Notes = std::vector<std::string>;

// How a probe notes a float: its bits as a signed integer.
std::string FloatNote(float value);

class InterfaceTest : public SceneTest {
 protected:
  // The root group "ROOT" of the class; a ZROOM root is the database's scene root as well.
  explicit InterfaceTest(const char* rootClass = "ZGROUP", u32 objectBytes = ObjectBytes);
  ~InterfaceTest() override;

  // A geom of the class below the root group (or the given parent) at the position.
  ZGEOM* Add(const char* name, ZVec3 position = {}, const char* className = "ZSTDOBJ",
             ZGEOM* parent = nullptr);
  static u32 Ref(ZGEOM* geom) { return ZGEOM::RefOf(geom); }
  // A new Geom_If bound to the geom, made by the module's factory; released at the end of the test.
  ZGeomIf* Interface(ZGEOM* geom);
  // A new interface of the type bound to the geom, made by the module's factory; released at the
  // end of the test.
  OpaqueType_t* InterfaceOf(const char* typeName, ZGEOM* geom);
  // Writes the script and starts it on the geom as a scene does.
  void RunScript(ZGEOM* geom, const TestScript& script);
  const Notes& Seen() const { return ProbeObject::s_log; }
  int FatalCalls() const { return fatal.calls(); }
  const std::vector<std::string>& FatalChecks() const { return fatal.checks(); }
  bool Logged(const std::string& part) const { return log.Contains(part); }

  ScopedFatalHook fatal{ScopedFatalHook::Count};
  ZSysFileWintel files;
  TempDir scripts;
  ProbeFactory probes;
  OpaqueStringFactory_t strings;
  std::unique_ptr<ZScriptDll> engine;
  std::unique_ptr<ScriptInterfaceModule> module;
  ZGEOM* root = nullptr;

 private:
  std::vector<OpaqueType_t*> m_interfaces;
};

// The script's reference global of type "Geom_If", bound to the script's own geom when it starts;
// its data offset.
u32 GeomGlobal(TestScript& s);
// Calls the interface's method index on the object of the raw variable with the arguments already
// pushed, leaving the results on the stack.
void CallGeom(TestScript& s, u32 variable, u16 index, u32 arguments, u32 results);
// Notes the top n values of the stack, the top first.
void NoteTop(TestScript& s, u32 n);
