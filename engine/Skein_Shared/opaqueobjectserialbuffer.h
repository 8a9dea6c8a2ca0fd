// The tables through which the opaque objects of one save or load are written once and re-created:
// a name table (type names, string texts, image names), written first, and an object table in
// which every object appears once, after the objects it refers to. Values refer to objects, and
// objects to names, by index.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class OpaqueType_t;
class SerialInfo_t;

class OpaqueObjectSerialBuffer_t {
 public:
  explicit OpaqueObjectSerialBuffer_t(u32 objectRoom = 3500);
  OpaqueObjectSerialBuffer_t(const OpaqueObjectSerialBuffer_t&) = delete;
  OpaqueObjectSerialBuffer_t& operator=(const OpaqueObjectSerialBuffer_t&) = delete;
  virtual ~OpaqueObjectSerialBuffer_t();

  // The index of the name (compared exactly), appended when missing.
  virtual s32 FindOrAddTypeName(const char* name);
  // The index of the name, or -1; a missing name that must exist calls the fatal-error hook.
  s32 FindTypeName(const char* name, bool mustExist);
  const char* GetTypeNameAt(s32 index);
  u32 GetNameCount() const { return u32(m_names.size()); }

  // The object's index, appended when missing (compared by identity). The table holds no reference.
  s32 AddObject(OpaqueType_t* object);
  // What a referrer does for an object its saved form names: registers the object's type name, lets
  // the object register what it refers to, then adds it (after those, so a load finds them first).
  s32 RegisterObject(OpaqueType_t* object);
  // The index of an object that must be present; else the fatal-error hook and -1.
  s32 FindObject(OpaqueType_t* object);
  OpaqueType_t* GetObject(s32 index);
  u32 GetObjectCount() const { return u32(m_objects.size()); }

  // Guards the preparation walk: false (after reporting the cycle) when the object is already being
  // prepared further up the walk, so records that refer to each other are refused, not followed
  // without end. A refused preparation leaves the buffer failed.
  bool BeginPrepare(OpaqueType_t* object);
  void EndPrepare(OpaqueType_t* object);
  bool HasFailed() const { return m_failed; }

  // The name table, then every object's saved form. Refused when the preparation failed.
  bool Write(SerialInfo_t* stream);
  // Reads both tables back, re-creating every object. False when an object could not be made.
  bool Read(SerialInfo_t* stream);
  // An object of the named type re-created from the stream.
  OpaqueType_t* CreateObjectFromStream(const char* typeName, SerialInfo_t* stream);

 private:
  std::vector<std::string> m_names;
  std::unordered_map<std::string, s32> m_nameIndex;
  std::vector<OpaqueType_t*> m_objects;
  std::unordered_map<OpaqueType_t*, s32> m_objectIndex;
  std::unordered_set<OpaqueType_t*> m_preparing;
  bool m_failed = false;
};
