// The registry of every type compiled scripts may name: value types, handle types, opaque types and
// the native script interfaces with their method tables. Its serial form, and the MD5 digest of
// that form, tie a compiled image to the library it was compiled against. Names are compared
// without regard to ASCII case, and the library's order is that case-folded order.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class OpaqueFactory_t;
class ScriptValue_t;
class SerialInfo_t;

enum RunTimeTypeKind : u32 {
  KindObject = 0,
  KindContainer = 1,
  KindHandle = 2,
  KindValue = 3,
  KindOpaque = 4,
  KindOpaqueNif = 5,
};

// "Object", "Container", ...; "<unknown>" for any other number.
const char* GetRunTimeTypeKindName(u32 kind);

// Four texts describing how a type maps onto the engine: two comma-wrapped lists (conversions), the
// base handle type and the engine's storage or reference type.
struct RunTimeTypeInfo_t {
  zstring firstList;
  zstring secondList;
  zstring base;
  zstring storageName;
};

class RunTimeTypeEntry_t {
 public:
  RunTimeTypeEntry_t(const char* name, u32 kind, u32 instancing, s32 size, OpaqueFactory_t* factory,
                     s32 flags, std::unique_ptr<RunTimeTypeInfo_t> info);
  virtual ~RunTimeTypeEntry_t() = default;

  // Gives a script variable of this type its initial value; opaque types get a new object from the
  // object factory.
  virtual void InitValue(ScriptValue_t& value, OpaqueFactory_t* objectFactory);

  const char* GetName() const { return m_name.c_str(); }
  u32 GetKind() const { return m_kind; }
  u32 GetInstancing() const { return m_instancing; }
  s32 GetSize() const { return m_size; }
  OpaqueFactory_t* GetFactory() const { return m_factory; }
  s32 GetFlags() const { return m_flags; }
  const RunTimeTypeInfo_t* GetInfo() const { return m_info.get(); }
  // The storage name, "" without type info.
  const char* GetStorageName() const { return m_info ? m_info->storageName.c_str() : ""; }

 private:
  void InitOpaque(ScriptValue_t& value, OpaqueFactory_t* objectFactory);

  zstring m_name;
  u32 m_kind;
  u32 m_instancing;
  s32 m_size;
  OpaqueFactory_t* m_factory;
  s32 m_flags;
  std::unique_ptr<RunTimeTypeInfo_t> m_info;
};

class RunTimeTypeLibrary_t {
 public:
  // The library, made empty on first use.
  static RunTimeTypeLibrary_t* GetInstance();
  // The library; without one, "Type Library not instantiated" and null.
  static RunTimeTypeLibrary_t* Get();
  // The library or null, without a report.
  static RunTimeTypeLibrary_t* GetIfExists();
  static void FreeInstance();

  // A value or opaque type (instancing 2). Texts may be null; a value type with all three null has
  // no type info.
  void addNewType(const char* name, const char* storageName, const char* thirdText,
                  const char* conversionList, u32 kind, s32 size, s32 flags, OpaqueFactory_t* factory);
  // A native interface type; its type info holds the binding handle type when one is given.
  void addNifType(const char* name, const char* bindingHandleType, s32 size, s32 flags,
                  OpaqueFactory_t* factory, u32 instancing);
  void addHandleType(const char* name, const char* base, const char* referenceType,
                     const char* valueConversions, const char* handleConversions);

  RunTimeTypeEntry_t* FindType(const char* name) const;
  // Position in library order among the entries with any bit of the mask (all for 0); -1 when the
  // entry is not counted.
  s32 GetTypeNumber(const RunTimeTypeEntry_t* entry, s32 flagMask) const;
  RunTimeTypeEntry_t* GetTypeByNumber(s32 n) const;
  u32 GetCount() const { return u32(m_types.size()); }

  // The size callers allocate for the serial form. It is not exact: it undercounts the header by 12
  // and overcounts each factory's method table by 4.
  s32 GetSerialSize() const;
  // Room for the serial form in an allocated stream: past the reported size's shortfall and the
  // stream's spare byte.
  s32 GetSerialCapacity() const { return GetSerialSize() + 13; }
  // Writes the serial form and computes its digest, which is stored and written over the 16 bytes
  // reserved at the start.
  void WriteDigestData(SerialInfo_t* stream);
  bool MatchesDigest(const u8 digest[16]);
  const u8* GetDigest() const { return m_digest; }

 private:
  struct FoldedLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  RunTimeTypeLibrary_t() = default;
  // False (after the report) when the name is already registered.
  bool CheckNewName(const char* name, const char* doubleDefinitionText);
  void Insert(std::unique_ptr<RunTimeTypeEntry_t> entry);

  bool m_digestValid = false;
  std::map<std::string, std::unique_ptr<RunTimeTypeEntry_t>, FoldedLess> m_types;
  u8 m_digest[16] = {};
};
