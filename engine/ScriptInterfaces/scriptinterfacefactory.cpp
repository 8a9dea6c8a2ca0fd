/*
 * Turns a script type name into an object by finding its row in a table of interface types and
 * calling that row's creation function, either fresh or from a saved stream. Creation goes through
 * the checked lookup, which reports an unknown name, while FindType stays silent. RegisterTypes
 * hands the same rows to the script engine together with this factory's address, so the factory
 * has to stay alive as long as the engine may call it.
 */
#include "engine/ScriptInterfaces/scriptinterfacefactory.h"

#include "engine/ScriptInterfaces/zactorif.h"
#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/ScriptInterfaces/zlistif.h"
#include "engine/ScriptInterfaces/zscriptengineinterface.h"
#include "engine/ScriptInterfaces/zscriptiteminterface.h"
#include "engine/ScriptInterfaces/zscriptsceneinterface.h"
#include "engine/ScriptInterfaces/zscriptsoundinterface.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// The engine's interfaces in registration order: "Engine_If", "Item_If", "Scene_If" and "Sound_If"
// (kind 1), then "Geom_If", "Link_If", "Actor_If" and "List_If" (kind 2).
const ScriptInterfaceType EngineTypes[] = {
    GlobalInterfaceType<ZScriptEngineInterface_t>("Engine_If"),
    GlobalInterfaceType<ZScriptItemInterface_t>("Item_If"),
    GlobalInterfaceType<ZScriptSceneInterface_t>("Scene_If"),
    GlobalInterfaceType<ZScriptSoundInterface_t>("Sound_If"),
    PerReferenceInterfaceType<ZGeomIf>("Geom_If"),
    PerReferenceInterfaceType<ZLinkIf>("Link_If"),
    PerReferenceInterfaceType<ZActorIf>("Actor_If"),
    PerReferenceInterfaceType<ZListIf>("List_If"),
};

}  // namespace

std::span<const ScriptInterfaceType> EngineInterfaceTypes() { return EngineTypes; }

// Walks the table from the start, so if two rows had names that differ only in case, the earlier
// one would win. The pointer returned points into the table itself, not to a copy. A null name
// ends the search before any comparison.
const ScriptInterfaceType* ScriptInterfaceFactory::FindType(const char* typeName) const {
  if (!typeName) return nullptr;
  for (const ScriptInterfaceType& type : m_types) {
    if (StrCmpNoCase(type.name, typeName) == 0) return &type;
  }
  return nullptr;
}

const ScriptInterfaceType* ScriptInterfaceFactory::RequireType(const char* typeName) const {
  const ScriptInterfaceType* type = FindType(typeName);
  // The check reports the unknown name but can return, so callers still have to test the result
  // for null.
  Z_CHECK(type);
  return type;
}

OpaqueType_t* ScriptInterfaceFactory::Create(const char* typeName, uword datum) {
  const ScriptInterfaceType* type = RequireType(typeName);
  return type ? type->create(reinterpret_cast<ZGEOM*>(datum)) : nullptr;
}

void ScriptInterfaceFactory::ReleaseObject(OpaqueType_t* object) {
  if (object) object->Release();
}

s32 ScriptInterfaceFactory::GetMethodTableSize(const char* typeName) {
  return GetMethodTableSizeOf(this, typeName);
}

void ScriptInterfaceFactory::WriteMethodTable(const char* typeName, SerialInfo_t* stream) {
  WriteMethodTableOf(this, typeName, stream);
}

void ScriptInterfaceFactory::ReadMethodTable(const char*, SerialInfo_t*) {
  RaiseScriptException(ZSRC, "NIY");
}

OpaqueType_t* ScriptInterfaceFactory::CreateFromStream(const char* typeName, SerialInfo_t* stream,
                                                       OpaqueObjectSerialBuffer_t* buffer) {
  // Same lookup as in Create; with an unknown name the stream is left unread.
  const ScriptInterfaceType* type = RequireType(typeName);
  return type ? type->createFromStream(stream, buffer) : nullptr;
}

// The type library lives as long as the script engine's machine, which may outlive a module's stop
// or be made anew: a type it holds from this factory stays declared, a new library gets them all.
void ScriptInterfaceFactory::RegisterTypes(ZScriptDll* engine, const char* handleType) {
  const RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetIfExists();
  for (const ScriptInterfaceType& type : m_types) {
    const RunTimeTypeEntry_t* held = library ? library->FindType(type.name) : nullptr;
    // A type of the same name held from another factory does not count, and is registered again
    // with this one.
    if (held && held->GetFactory() == this) continue;
    // With the default handle type, "Geom_If" is bound to "ZGEOMREF" and "Engine_If" to null.
    const char* bound = type.kind == ScriptInterfacePerReference ? handleType : nullptr;
    engine->RegisterInterfaceType(type.name, bound, 4, 1, this, type.kind);
  }
}

void ScriptInterfaceFactory::ShutdownTypes() {
  for (const ScriptInterfaceType& type : m_types) {
    // The hook is optional; a row without one is passed over.
    if (type.shutdown) type.shutdown();
  }
}
