// How a native script class publishes its methods: descriptors gathered into a list (for filling
// the entry-point arrays and for the method-table export) and one static array of entry points per
// class, through which a call is dispatched by its 16-bit index.
#pragma once

#include <vector>

#include "engine/Skein_Shared/methodsignature.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class OpaqueType_t;
class ScriptValueRange_t;
class OpaqueFactory_t;

// The record of one native call, built by the interpreter.
struct MethodCall_t {
  // The name the script used; read by the root's by-name dispatch and by entry points that serve
  // several methods.
  const char* methodName = nullptr;
  ScriptValueRange_t* arguments = nullptr;
  // Result slots, pushed unset by the caller.
  ScriptValueRange_t* results = nullptr;
  // The calling process's object factory, for methods that create objects to return.
  OpaqueFactory_t* objectFactory = nullptr;
  // Position of the method in the class's list, counted over the class chain.
  u16 methodIndex = 0;
};

using OpaqueMethodEntry_t = void (*)(OpaqueType_t* object, MethodCall_t* call);

// One method descriptor.
struct OpaqueMethodData_t {
  s32 index = 0;
  zstring name;
  MethodSignature_t result;
  MethodSignature_t arguments;
};

// Descriptors of a class and its bases, the derived class's first.
class OpaqueMethodList_t {
 public:
  explicit OpaqueMethodList_t(bool registerEntries) : m_registerEntries(registerEntries) {
    m_methods.reserve(50);
  }
  // Set while the entry points of the class being registered are to be collected.
  bool RegistersEntries() const { return m_registerEntries; }
  void StopRegisteringEntries() { m_registerEntries = false; }
  u32 GetCount() const { return u32(m_methods.size()); }
  const OpaqueMethodData_t& At(u32 i) const { return m_methods[i]; }
  std::vector<OpaqueMethodData_t>& Methods() { return m_methods; }

 private:
  std::vector<OpaqueMethodData_t> m_methods;
  bool m_registerEntries;
};

// Appends a descriptor whose index is its position in the list, its signatures parsed from the
// texts. A name already in the list (without regard to case) is reported as shadowed, and appended
// all the same.
void AddMethod(OpaqueMethodList_t* list, const char* name, const char* resultText, const char* argumentText);

// A class's static array of entry points. Empty at start, filled once by the first object made,
// emptied by the class's reset.
class OpaqueMethodArray_t {
 public:
  OpaqueMethodArray_t(OpaqueMethodEntry_t* storage, u32 capacity)
      : m_entries(storage), m_capacity(capacity) {}
  OpaqueMethodArray_t(const OpaqueMethodArray_t&) = delete;
  OpaqueMethodArray_t& operator=(const OpaqueMethodArray_t&) = delete;

  // False when the array is full.
  bool Append(OpaqueMethodEntry_t entry);
  bool IsEmpty() const { return m_count == 0; }
  u32 GetCount() const { return m_count; }
  void Reset() { m_count = 0; }
  // The entry point at the index; null at or past the count.
  OpaqueMethodEntry_t GetEntry(u32 index) const { return index < m_count ? m_entries[index] : nullptr; }
  // An index below the count calls that entry and answers true. Otherwise the count is taken off the
  // call's index, so the base class goes on with the same call, and the answer is false.
  bool Dispatch(OpaqueType_t* object, MethodCall_t* call) const {
    if (call->methodIndex < m_count) {
      m_entries[call->methodIndex](object, call);
      return true;
    }
    call->methodIndex = u16(call->methodIndex - m_count);
    return false;
  }

 private:
  OpaqueMethodEntry_t* m_entries;
  u32 m_capacity;
  u32 m_count = 0;
};

template <u32 Capacity>
class OpaqueMethodArrayOf_t : public OpaqueMethodArray_t {
 public:
  OpaqueMethodArrayOf_t() : OpaqueMethodArray_t(m_storage, Capacity) {}

 private:
  OpaqueMethodEntry_t m_storage[Capacity] = {};
};

// One native method of a class as the class lists it.
struct OpaqueMethodDef_t {
  const char* name;
  const char* resultText;
  const char* argumentText;
  OpaqueMethodEntry_t entry;
};

// Adds the class's methods, in order, to the list and, while the list collects entry points, each
// entry to the class's array; then stops the collection so the base class's methods follow in the
// list only. Answers false when the array overflowed.
bool RegisterMethodDefs(OpaqueMethodList_t* list, OpaqueMethodArray_t& array, const OpaqueMethodDef_t* defs,
                        u32 count);

// Fills the class's array through the instance's method registration when it is still empty.
// Called from constructors, where the registration is the class's own.
void EnsureMethodData(OpaqueMethodArray_t& array, OpaqueType_t* instance);
