/*
 * Turns a set of script objects into a table of type names and a table of objects, so that both
 * can be referred to by number in a stream. For a save, objects are registered first and Write
 * then puts out the names followed by the objects. Read rebuilds the tables in the same order,
 * making each object through its type's factory, the script host or a direct creator. Positions in
 * the tables are the saved numbers, so the order of entries must not change between registering
 * and writing.
 */
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"

#include <algorithm>
#include <cstring>

#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Shared/opaquefactory.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Room reserved at the start, not a limit; the name table can grow past it.
constexpr u32 NameRoom = 1000;
// Counts read from a stream only size the first allocation up to this; the tables grow past it.
constexpr u32 MaxReservedOnRead = 4096;

}  // namespace

OpaqueObjectSerialBuffer_t::OpaqueObjectSerialBuffer_t(u32 objectRoom) {
  m_names.reserve(NameRoom);
  m_objects.reserve(objectRoom);
}

OpaqueObjectSerialBuffer_t::~OpaqueObjectSerialBuffer_t() = default;

s32 OpaqueObjectSerialBuffer_t::FindOrAddTypeName(const char* name) {
  s32 index = FindTypeName(name, false);
  if (index >= 0) return index;
  index = s32(m_names.size());
  m_names.emplace_back(name ? name : "");
  m_nameIndex.emplace(m_names.back(), index);
  return index;
}

s32 OpaqueObjectSerialBuffer_t::FindTypeName(const char* name, bool mustExist) {
  auto it = m_nameIndex.find(name ? name : "");
  if (it != m_nameIndex.end()) return it->second;
  if (mustExist) Z_FAIL("the type name is registered in the serial buffer");
  return -1;
}

// The text belongs to the name table, so the pointer should not be kept once names are added or
// Read clears the table.
const char* OpaqueObjectSerialBuffer_t::GetTypeNameAt(s32 index) {
  if (!Z_CHECK(index >= 0 && u32(index) < m_names.size())) return nullptr;
  return m_names[size_t(index)].c_str();
}

// An object already in the table keeps its first number, so one that is shared by several others
// is written once.
s32 OpaqueObjectSerialBuffer_t::AddObject(OpaqueType_t* object) {
  auto [it, added] = m_objectIndex.emplace(object, s32(m_objects.size()));
  if (added) m_objects.push_back(object);
  return it->second;
}

s32 OpaqueObjectSerialBuffer_t::RegisterObject(OpaqueType_t* object) {
  FindOrAddTypeName(object->GetTypeName());
  // Runs before the object gets its own number, so objects registered during the preparation come
  // earlier in the table and are already made when Read reaches this one.
  object->PrepareSave(this);
  return AddObject(object);
}

s32 OpaqueObjectSerialBuffer_t::FindObject(OpaqueType_t* object) {
  auto it = m_objectIndex.find(object);
  if (it != m_objectIndex.end()) return it->second;
  Z_FAIL("the object is registered in the serial buffer");
  return -1;
}

OpaqueType_t* OpaqueObjectSerialBuffer_t::GetObject(s32 index) {
  if (!Z_CHECK(index >= 0 && u32(index) < m_objects.size())) return nullptr;
  return m_objects[size_t(index)];
}

bool OpaqueObjectSerialBuffer_t::BeginPrepare(OpaqueType_t* object) {
  // The set holds objects whose preparation has begun but not ended. Meeting one again means a
  // cycle, while an object reached twice in turn passes, because EndPrepare has removed it in
  // between.
  if (m_preparing.insert(object).second) return true;
  m_failed = true;
  RaiseScriptException(ZSRC, "Objects that refer to each other in a cycle cannot be saved");
  return false;
}

void OpaqueObjectSerialBuffer_t::EndPrepare(OpaqueType_t* object) { m_preparing.erase(object); }

bool OpaqueObjectSerialBuffer_t::Write(SerialInfo_t* stream) {
  // Checked before the first write, so a refused save adds nothing to the stream.
  if (m_failed) {
    RaiseScriptException(ZSRC, "Save refused: its objects could not be prepared");
    return false;
  }
  stream->WriteInt(s32(m_names.size()));
  for (const std::string& name : m_names) stream->WriteCStr(name.c_str());
  stream->WriteInt(s32(m_objects.size()));
  for (OpaqueType_t* object : m_objects) object->Save(stream, this);
  return true;
}

bool OpaqueObjectSerialBuffer_t::Read(SerialInfo_t* stream) {
  m_names.clear();
  m_nameIndex.clear();
  m_objects.clear();
  m_objectIndex.clear();

  s32 nameCount;
  stream->ReadInt(nameCount);
  // A negative count reserves nothing and the loop below does not run. A count of 100000 reserves
  // 4096 places, and the rest are added as names are read.
  m_names.reserve(std::min(u32(std::max(nameCount, 0)), MaxReservedOnRead));
  for (s32 i = 0; i < nameCount; ++i) {
    zstring name;
    stream->ReadString(name);
    m_names.emplace_back(name.c_str());
    m_nameIndex.emplace(m_names.back(), i);
  }

  s32 objectCount;
  stream->ReadInt(objectCount);
  m_objects.reserve(std::min(u32(std::max(objectCount, 0)), MaxReservedOnRead));
  for (s32 i = 0; i < objectCount; ++i) {
    s32 typeIndex;
    stream->ReadInt(typeIndex);
    const char* typeName = GetTypeNameAt(typeIndex);
    OpaqueType_t* object = typeName ? CreateObjectFromStream(typeName, stream) : nullptr;
    // Without the object the rest of the stream cannot be read in step.
    if (!object) return false;
    // Added as soon as it is made, so that later objects can find it by number through GetObject
    // while they are being read.
    AddObject(object);
  }
  return true;
}

OpaqueType_t* OpaqueObjectSerialBuffer_t::CreateObjectFromStream(const char* typeName, SerialInfo_t* stream) {
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetIfExists();
  RunTimeTypeEntry_t* type = library ? library->FindType(typeName) : nullptr;
  if (type && type->GetFactory()) return type->GetFactory()->CreateFromStream(typeName, stream, this);
  // Records and events are not in the type library: the script host makes them (directly while
  // there is no host).
  ScriptHostInterface_t* host = GetScriptHost();
  // This name is compared without regard to case, "ScriptEvent" below with exact case. Both are
  // reached only when the library offers no factory for the name.
  if (StrCmpNoCase(typeName, "Opaque UserType") == 0) {
    return host ? host->CreateUserType(stream, this) : OpaqueUserType_t::CreateFromStream(stream, this);
  }
  if (strcmp(typeName, "ScriptEvent") == 0) {
    return host ? host->CreateEventFromStream(stream, this) : ScriptEvent_t::CreateFromStream(stream, this);
  }
  Z_FAIL("a factory makes objects of this type from a stream");
  return nullptr;
}
