// The factory of a set of script interface types: it makes their objects by type name (compared
// without regard to case), re-creates them from saved games, answers their method-table
// descriptions and registers the types with the script engine. The engine's module owns one over
// the engine's interface types; the game's project module may own another over its own.
#pragma once

#include <span>

#include "engine/ScriptInterfaces/scriptinterface.h"
#include "engine/Skein_Shared/opaquefactory.h"

class ZScriptDll;

class ScriptInterfaceFactory : public OpaqueFactory_t {
 public:
  // The types in registration order; the table outlives the factory.
  explicit ScriptInterfaceFactory(std::span<const ScriptInterfaceType> types) : m_types(types) {}

  // The datum is the geom a kind 2 object binds to (a ZGEOM*, 0 for none); kind 1 types answer
  // their instance. A name not among the types calls the fatal-error hook and answers null.
  OpaqueType_t* Create(const char* typeName, uword datum) override;
  // The object's Release.
  void ReleaseObject(OpaqueType_t* object) override;
  // The description of a temporary object's methods. The interfaces publish no method records, so
  // it is a count of 0: size 8 (the type library's allowance included), 4 bytes written. Scripts
  // bind interface methods by type name and index alone.
  s32 GetMethodTableSize(const char* typeName) override;
  void WriteMethodTable(const char* typeName, SerialInfo_t* stream) override;
  // Refused: "RAISE_EXCEPTION NIY" and the fatal-error hook.
  void ReadMethodTable(const char* typeName, SerialInfo_t* stream) override;
  // As Create, but load-constructed from the saved form; a kind 1 type's loaded object replaces its
  // instance. A name not among the types calls the fatal-error hook and answers null.
  OpaqueType_t* CreateFromStream(const char* typeName, SerialInfo_t* stream,
                                 OpaqueObjectSerialBuffer_t* buffer) override;

  // Registers every type with the script engine in table order: size 4, flags 1, this factory, the
  // kind as instancing, kind 2 types bound to the handle type (null: to none). A type the script
  // type library already holds from this factory is left as it is.
  void RegisterTypes(ZScriptDll* engine, const char* handleType = "ZGEOMREF");
  // Every type's shutdown hook in table order.
  void ShutdownTypes();
  // The type of the name (without regard to case); null when it is not one of these.
  const ScriptInterfaceType* FindType(const char* typeName) const;

 private:
  // The type of the name; otherwise the fatal-error hook and null.
  const ScriptInterfaceType* RequireType(const char* typeName) const;

  std::span<const ScriptInterfaceType> m_types;
};

// The engine's interface types in registration order.
std::span<const ScriptInterfaceType> EngineInterfaceTypes();
