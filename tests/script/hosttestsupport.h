// The engine around the script host for the tests: a system interface whose engine time the test
// sets, an engine database whose scene references name test geoms, the type library with the
// built-in types, the event-name table and the host. Images are built with the assembler and
// loaded as the image cache loads them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/Skein_Engine/chostinterface.h"
#include "engine/Skein_Engine/ppofile.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/system/zsysinterface.h"
#include "tests/script/scripttestsupport.h"
#include "tools/scriptasm/ppoassembler.h"

class ScriptTestDataBase : public ZEngineDataBase {
 public:
  ScriptTestDataBase() : ZEngineDataBase("test") {}
  ZGEOM* GeomFromRef(s32 reference) override {
    auto it = geoms.find(reference);
    return it == geoms.end() ? nullptr : it->second;
  }
  std::map<s32, ZGEOM*> geoms;
};

class ScriptTestSystem : public ZSysInterface {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  void SetEngineSeconds(float seconds) { m_engineTime = ZTime(seconds * 1024.0f); }
  void SetProjectPath(const std::string& path) { m_projectPath = path.c_str(); }
  void SetFrameDuration(float seconds) { m_frameDuration = seconds; }
  // Debug texts reach the window objects only with debug options.
  void EnableDebugOptions() { m_debugOptions = 1.0f; }
  void EnableScriptSanityCheck() { m_settings.scriptSanityCheck = true; }
};

// Writes the compiled script below the folder; the name may hold folders separated by '\'.
void WriteScriptFile(const TempDir& dir, const std::string& name, const PpoAssembler& script);

// A data exchange's reference maker: records what it was asked for and makes a test object.
class RecordingMaker : public OpaqueFactory_t {
 public:
  OpaqueType_t* Create(const char* typeName, uword datum) override;
  void ReleaseObject(OpaqueType_t* object) override { object->Release(); }
  s32 GetMethodTableSize(const char*) override { return 0; }
  void WriteMethodTable(const char*, SerialInfo_t*) override {}
  void ReadMethodTable(const char*, SerialInfo_t*) override {}
  OpaqueType_t* CreateFromStream(const char*, SerialInfo_t*, OpaqueObjectSerialBuffer_t*) override {
    return nullptr;
  }

  std::string type;
  uword datum = 0;
  int calls = 0;
};

class HostTest : public ScriptTest {
 protected:
  HostTest();
  ~HostTest() override;

  // Reads the file as the image cache does and loads its body; null when either fails.
  std::unique_ptr<VMImageInfo_t> Load(const PpoAssembler& assembler, VMImageInfo_t* parent = nullptr,
                                      bool checkDigest = false, bool* mismatch = nullptr);
  std::unique_ptr<VMImageInfo_t> LoadFile(std::string file, VMImageInfo_t* parent = nullptr,
                                          bool checkDigest = false, bool* mismatch = nullptr);

  ScopedTypeLibrary m_library;
  BuiltinFactories m_factories;
  ScriptTestSystem m_system;
  ScriptTestDataBase* m_database = new ScriptTestDataBase();
  ZSysFileWintel m_files;
  std::unique_ptr<SKEINEventIds> m_eventIds = std::make_unique<SKEINEventIds>();
  CHostInterface m_host;
};
