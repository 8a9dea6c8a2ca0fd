// The base of every native object a script can hold: strings, records, events and the script
// interfaces of the engine and the game. Objects are reference counted (a new object has count 1,
// its creator's reference; the last Release deletes it) and each has a 32-bit handle, by which
// script values and the data segment name it.
#pragma once

#include "engine/Skein_Shared/opaquemethodlist.h"
#include "engine/Skein_Shared/scripthandletable.h"
#include "engine/Skein_Shared/scriptvalue.h"
#include "engine/zstdlib/ztypes.h"

class OpaqueFactory_t;
class OpaqueObjectSerialBuffer_t;
class SerialInfo_t;
class zstring;

// Capacity of the entry-point arrays of the base, strings and records.
constexpr u32 MaxCallMethodsInArray = 50;

class OpaqueType_t {
 public:
  OpaqueType_t();
  // No object is held more often than this; a saved count outside 1..MaxRefCount is damaged.
  static constexpr s32 MaxRefCount = 1 << 24;

  // Load constructor: reads the saved reference count; a damaged one is a failed check and taken as 1.
  explicit OpaqueType_t(SerialInfo_t* stream);
  OpaqueType_t(const OpaqueType_t&) = delete;
  OpaqueType_t& operator=(const OpaqueType_t&) = delete;

  virtual ~OpaqueType_t();
  // Deletes the given object of the class (null is ignored).
  virtual void DeleteObject(OpaqueType_t* object) = 0;
  virtual s32 ReservedFirst() = 0;
  // The index of the type name in the buffer's name table and the reference count; classes append
  // their data.
  virtual void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  virtual void Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  // Answers only "referenceCount", by name.
  virtual void CallMethod(MethodCall_t* call);
  // Widens the range by one and pushes a value holding this object.
  virtual void PushCopy(ScriptValueRange_t* range) = 0;
  virtual void RegisterMethods(OpaqueMethodList_t* list);
  virtual s32 ReservedSecond() = 0;
  virtual OpaqueType_t* AddRef();
  virtual void Release();
  virtual bool GetString(zstring& out) = 0;
  virtual bool SetText(const char* text) = 0;
  virtual const char* GetCStr();
  virtual const char* GetTypeName() = 0;
  // Registers in the buffer what the saved form will refer to; a class that cannot be saved refuses.
  virtual void PrepareSave(OpaqueObjectSerialBuffer_t* buffer);
  virtual s32 GetRefCount();
  virtual void ReportMethodOverflow(const char* className);

  u32 GetHandle() const { return m_handle; }
  // The live object of a handle; null for 0 and for a handle whose object is gone.
  static OpaqueType_t* FromHandle(u32 handle) {
    return static_cast<OpaqueType_t*>(const_cast<void*>(ScriptObjectHandles().Get(handle)));
  }
  OpaqueFactory_t* GetMaker() const { return m_maker; }
  void SetMaker(OpaqueFactory_t* maker) { m_maker = maker; }

  // Empties the base class's entry-point array.
  static void ResetMethods();

 private:
  static OpaqueMethodArrayOf_t<MaxCallMethodsInArray> s_baseMethods;

  s32 m_refCount = 1;
  OpaqueFactory_t* m_maker = nullptr;
  u32 m_handle;
};
