/*
 * Builds and tears down the small running scene in which script interfaces are tested, and emits
 * the script code that calls them and records results. The constructor brings up the root group,
 * then the script engine, then the module; the destructor releases the interfaces first and then
 * takes the rest down from the geoms to the engine. Scripts started on a geom leave their notes in
 * one static log, which the constructor empties for each test.
 */
#include "tests/scriptinterfaces/interfacetestsupport.h"

#include <bit>

#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "tests/script/hosttestsupport.h"

using namespace ScriptOp;

std::string FloatNote(float value) { return std::to_string(s32(std::bit_cast<u32>(value))); }

InterfaceTest::InterfaceTest(const char* rootClass, u32 objectBytes) : SceneTest(NodeCount, objectBytes) {
  ProbeObject::s_log.clear();
  // The library outlives a single test, so types left by an earlier one are dropped before the
  // engine starts.
  RunTimeTypeLibrary_t::FreeInstance();
  system->SetProjectPath((scripts.path() + "/").c_str());
  root = Make("ROOT", rootClass)->GetOwner();
  if (auto* room = dynamic_cast<ZROOM*>(root)) database->SetRootGroup(room);
  engine = std::make_unique<ZScriptDll>();
  ScriptEngine = engine.get();
  engine->Init();
  module = std::make_unique<ScriptInterfaceModule>();
  ScriptInterfaces = module.get();
  module->Init();
  RunTimeTypeLibrary_t::GetInstance()->addNewType("Probe", nullptr, nullptr, nullptr, KindOpaque, 4, 1,
                                                  &probes);
}

InterfaceTest::~InterfaceTest() {
  for (OpaqueType_t* object : m_interfaces) object->Release();
  // Geoms end their scripts through the script engine while it is still there.
  database->SetRootGroup(nullptr);
  DeleteGeoms();
  // A test may have deleted the module itself, which leaves the pointer null here.
  if (module) module->Shutdown();
  module.reset();
  ScriptInterfaces = nullptr;
  engine->Shutdown();
  engine.reset();
  ScriptEngine = nullptr;
}

ZGEOM* InterfaceTest::Add(const char* name, ZVec3 position, const char* className, ZGEOM* parent) {
  ZBaseGeom* node = Make(name, className, (parent ? parent : root)->GetNode());
  node->SetPos(position);
  return node->GetOwner();
}

ZGeomIf* InterfaceTest::Interface(ZGEOM* geom) { return static_cast<ZGeomIf*>(InterfaceOf("Geom_If", geom)); }

OpaqueType_t* InterfaceTest::InterfaceOf(const char* typeName, ZGEOM* geom) {
  OpaqueType_t* object = module->GetInterfaceFactory()->Create(typeName, reinterpret_cast<uword>(geom));
  m_interfaces.push_back(object);
  return object;
}

void InterfaceTest::RunScript(ZGEOM* geom, const TestScript& script) {
  std::string file = std::string(script.ImageName()) + ".ppo";
  WriteScriptFile(scripts, file, script);
  geom->AttachScript(file.c_str(), new CSkeinDataExchange());
  geom->PostInit();
}

u32 GeomGlobal(TestScript& s) {
  u32 offset = s.DataWord();
  s.ReferenceGlobal(offset, "Geom_If");
  return offset;
}

void CallGeom(TestScript& s, u32 variable, u16 index, u32 arguments, u32 results) {
  s.Op(CALLNV).U16(u16(variable)).U16(s.String("GeomMethod")).U16(index).S32(CallWord(results, arguments));
}

void NoteTop(TestScript& s, u32 n) {
  // The call takes one argument and returns nothing, so each round removes the value it noted and
  // the next round finds the one below.
  for (u32 i = 0; i < n; ++i)
    s.Op(CALLN).U16(s.String("Probe")).U16(s.String("note")).U16(0).S32(CallWord(0, 1, true));
}
