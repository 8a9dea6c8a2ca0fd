// Script records: reference-counted objects with a fixed number of value fields, the run-time form
// of user-defined script types (script type name "Opaque UserType").
#pragma once

#include "engine/Skein_Shared/opaquefactory.h"
#include "engine/Skein_Shared/opaquetype.h"

class MethodSignature_t;

class OpaqueUserType_t : public OpaqueType_t {
 public:
  // A record of n unset fields.
  explicit OpaqueUserType_t(u32 fieldCount);
  // Load constructor: reads the reference count only; Load reads the fields.
  explicit OpaqueUserType_t(SerialInfo_t* stream);
  ~OpaqueUserType_t() override = default;

  // A record re-created from its saved form.
  static OpaqueUserType_t* CreateFromStream(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void DeleteObject(OpaqueType_t* object) override;
  s32 ReservedFirst() override;
  // The base form, the field count and every field. Fields are saved without an owning process, so
  // a record holding a text value cannot be saved.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  void Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  void CallMethod(MethodCall_t* call) override;
  void PushCopy(ScriptValueRange_t* range) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  s32 ReservedSecond() override;
  bool GetString(zstring&) override { return false; }
  bool SetText(const char*) override { return false; }
  const char* GetTypeName() override { return "Opaque UserType"; }
  // Registers the record's type name and, for each field holding an object, that object's type
  // name, what it refers to and the object itself. Records that refer to each other in a cycle are
  // refused.
  void PrepareSave(OpaqueObjectSerialBuffer_t* buffer) override;
  // Gives field i the initial value of the signature's type i.
  virtual void InitFields(const MethodSignature_t& signature, OpaqueFactory_t* objectFactory);

  u32 GetFieldCount() const { return m_fields.GetCount(); }
  ScriptValue_t& Field(u32 i) { return m_fields.At(i); }

  // Empties the record and event method array.
  static void ResetMethods();

 private:
  ScriptValueArray_t m_fields;
};

class OpaqueUserTypeFactory_t : public OpaqueFactory_t {
 public:
  // The datum is the number of fields.
  OpaqueType_t* Create(const char* typeName, uword datum) override;
  void ReleaseObject(OpaqueType_t* object) override;
  s32 GetMethodTableSize(const char* typeName) override;
  void WriteMethodTable(const char* typeName, SerialInfo_t* stream) override;
  void ReadMethodTable(const char* typeName, SerialInfo_t* stream) override;
  // Refused: saved records carry the type name "Opaque UserType" and are re-created by the host.
  OpaqueType_t* CreateFromStream(const char* typeName, SerialInfo_t* stream,
                                 OpaqueObjectSerialBuffer_t* buffer) override;
};
