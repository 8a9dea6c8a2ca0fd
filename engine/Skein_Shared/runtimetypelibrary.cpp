/*
 * Keeps the types scripts can name in one map and gives script variables their initial values. The
 * add functions refuse a name already present, build an entry and pass it to Insert, which also
 * marks the stored digest out of date. Type numbers and the serial form both follow the map's
 * order, not the order of registration, so adding a type can shift the numbers of others.
 * MatchesDigest recomputes the digest when needed by writing the serial form to a temporary
 * stream.
 */
#include "engine/Skein_Shared/runtimetypelibrary.h"

#include <cstring>

#include "engine/Skein_Shared/md5.h"
#include "engine/Skein_Shared/opaquefactory.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scriptvalue.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

RunTimeTypeLibrary_t* g_library = nullptr;

constexpr size_t DigestSize = MD5_t::DigestSize;

// A list is stored wrapped in commas so a member is found by searching for ",name,".
zstring CommaList(const char* text) {
  // Null gives an empty string, while "int,Float" becomes ",int,Float,", so a search for ",int,"
  // cannot hit part of a longer name.
  return text ? zstring((std::string(",") + text + ",").c_str()) : zstring();
}

bool EqualsNoCase(const char* a, const char* b) { return StrCmpNoCase(a, b) == 0; }

}  // namespace

const char* GetRunTimeTypeKindName(u32 kind) {
  // The order must follow RunTimeTypeKind, and the bound below must equal the length of this
  // table.
  static const char* const names[] = {"Object", "Container", "Handle", "Value", "Opaque", "Opaque-Nif"};
  return kind < 6 ? names[kind] : "<unknown>";
}

RunTimeTypeEntry_t::RunTimeTypeEntry_t(const char* name, u32 kind, u32 instancing, s32 size,
                                       OpaqueFactory_t* factory, s32 flags,
                                       std::unique_ptr<RunTimeTypeInfo_t> info)
    : m_name(name),
      m_kind(kind),
      m_instancing(instancing),
      m_size(size),
      m_factory(factory),
      m_flags(flags),
      m_info(std::move(info)) {}

// Only handles, opaque types and the value types int, Bool and Float have an initial value. Other
// types raise the exception and leave the value as it was.
void RunTimeTypeEntry_t::InitValue(ScriptValue_t& value, OpaqueFactory_t* objectFactory) {
  switch (m_kind) {
    case KindHandle:
      value.SetInt(0);
      return;
    case KindValue:
      if (EqualsNoCase(GetName(), "int") || EqualsNoCase(GetName(), "Bool")) {
        value.SetInt(0);
      } else if (EqualsNoCase(GetName(), "Float")) {
        value.SetFloat(0.0f);
      } else {
        RaiseScriptException(ZSRC, "NIY");
      }
      return;
    case KindOpaque:
      InitOpaque(value, objectFactory);
      return;
    default:
      RaiseScriptException(ZSRC, "NIY");
      return;
  }
}

void RunTimeTypeEntry_t::InitOpaque(ScriptValue_t& value, OpaqueFactory_t* objectFactory) {
  if (!m_factory) {
    RaiseScriptException(ZSRC, "NIY");
    return;
  }
  if (!objectFactory) {
    RaiseScriptException(ZSRC, "NIY");
    // The exception can return to here; the type's own factory then makes the object.
    objectFactory = m_factory;
  }
  OpaqueType_t* object = objectFactory->Create(GetName(), 0);
  if (!object) return;
  // The creation's reference becomes the value's; a value holding a number or text keeps it, and the
  // new object is let go again.
  if (!value.TakeObject(object)) object->Release();
}

// Bytes are folded and compared as unsigned. "Int" and "int" are neither less than the other, so
// the map takes them as one key; this is what makes them a double definition. When one name is the
// start of another the shorter sorts first, as "int" before "Integer".
bool RunTimeTypeLibrary_t::FoldedLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    u8 x = u8(CharToLower(a[i])), y = u8(CharToLower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

RunTimeTypeLibrary_t* RunTimeTypeLibrary_t::GetInstance() {
  if (!g_library) g_library = new RunTimeTypeLibrary_t();
  return g_library;
}

RunTimeTypeLibrary_t* RunTimeTypeLibrary_t::Get() {
  if (!g_library) RaiseScriptException(ZSRC, "Type Library not instantiated");
  return g_library;
}

RunTimeTypeLibrary_t* RunTimeTypeLibrary_t::GetIfExists() { return g_library; }

void RunTimeTypeLibrary_t::FreeInstance() {
  // The entries go with the library, so pointers from FindType end here. Factories are held by
  // plain pointer and are not deleted.
  delete g_library;
  g_library = nullptr;
}

bool RunTimeTypeLibrary_t::CheckNewName(const char* name, const char* doubleDefinitionText) {
  if (!FindType(name)) return true;
  RaiseScriptException(ZSRC, doubleDefinitionText);
  return false;
}

void RunTimeTypeLibrary_t::Insert(std::unique_ptr<RunTimeTypeEntry_t> entry) {
  // The key is copied before the entry is moved away. The emplace would drop an entry whose name
  // exists, which is why callers run CheckNewName first.
  std::string key = entry->GetName();
  m_types.emplace(std::move(key), std::move(entry));
  m_digestValid = false;
}

void RunTimeTypeLibrary_t::addNewType(const char* name, const char* storageName, const char* thirdText,
                                      const char* conversionList, u32 kind, s32 size, s32 flags,
                                      OpaqueFactory_t* factory) {
  // Native interfaces carry their own instancing, while this function stores a fixed 2.
  if (kind == KindOpaqueNif) {
    RaiseScriptException(ZSRC, "Add Nif's with addNifType() instead of addNewType()");
    return;
  }
  if (!CheckNewName(name, "Double definition of type is not allowed!")) return;
  std::unique_ptr<RunTimeTypeInfo_t> info;
  if (storageName || thirdText || conversionList) {
    info = std::make_unique<RunTimeTypeInfo_t>();
    info->firstList = CommaList(thirdText);
    info->secondList = CommaList(conversionList);
    info->storageName = storageName;
  }
  Insert(std::make_unique<RunTimeTypeEntry_t>(name, kind, 2, size, factory, flags, std::move(info)));
}

void RunTimeTypeLibrary_t::addNifType(const char* name, const char* bindingHandleType, s32 size, s32 flags,
                                      OpaqueFactory_t* factory, u32 instancing) {
  if (!CheckNewName(name, "Double definition of type is not allowed!")) return;
  std::unique_ptr<RunTimeTypeInfo_t> info;
  if (bindingHandleType) {
    info = std::make_unique<RunTimeTypeInfo_t>();
    info->storageName = bindingHandleType;
  }
  Insert(std::make_unique<RunTimeTypeEntry_t>(name, KindOpaqueNif, instancing, size, factory, flags,
                                              std::move(info)));
}

void RunTimeTypeLibrary_t::addHandleType(const char* name, const char* base, const char* referenceType,
                                         const char* valueConversions, const char* handleConversions) {
  if (!CheckNewName(name, "Double definition of handle/type is not allowed!")) return;
  // Unlike the other add functions, this one makes type info even when every text is absent.
  auto info = std::make_unique<RunTimeTypeInfo_t>();
  info->firstList = CommaList(valueConversions);
  info->secondList = CommaList(handleConversions);
  info->base = base;
  info->storageName = referenceType;
  Insert(std::make_unique<RunTimeTypeEntry_t>(name, KindHandle, 0, 4, nullptr, 1, std::move(info)));
}

RunTimeTypeEntry_t* RunTimeTypeLibrary_t::FindType(const char* name) const {
  // Null is answered first because the lookup builds a std::string from the name.
  if (!name) return nullptr;
  auto it = m_types.find(name);
  return it == m_types.end() ? nullptr : it->second.get();
}

// With flags 1, 2, 1 in map order and mask 1, the third entry has number 1, since the second is
// skipped uncounted; with mask 0 it has number 2.
s32 RunTimeTypeLibrary_t::GetTypeNumber(const RunTimeTypeEntry_t* entry, s32 flagMask) const {
  s32 n = 0;
  for (const auto& [name, type] : m_types) {
    if (flagMask && !(type->GetFlags() & flagMask)) continue;
    if (type.get() == entry) return n;
    ++n;
  }
  return -1;
}

// Counts over the whole map, so it reverses GetTypeNumber only for numbers taken with mask 0.
RunTimeTypeEntry_t* RunTimeTypeLibrary_t::GetTypeByNumber(s32 n) const {
  if (n < 0 || u32(n) >= m_types.size()) return nullptr;
  auto it = m_types.begin();
  std::advance(it, n);
  return it->second.get();
}

s32 RunTimeTypeLibrary_t::GetSerialSize() const {
  s32 size = 8;
  for (const auto& [name, type] : m_types) {
    // The 21 covers the name's terminator and five 4-byte numbers: kind, instancing, size, flags
    // and the info mark. With the 4 for the factory mark below, a type "int" without info or
    // factory adds 3 + 21 + 4 = 28.
    size += s32(strlen(type->GetName())) + 21;
    if (const RunTimeTypeInfo_t* info = type->GetInfo()) {
      size += info->firstList.length() + info->secondList.length() + info->base.length() +
              info->storageName.length() + 4;
    }
    size += 4;
    if (type->GetFactory()) size += type->GetFactory()->GetMethodTableSize(type->GetName());
  }
  return size;
}

void RunTimeTypeLibrary_t::WriteDigestData(SerialInfo_t* stream) {
  // This pointer is used again after all the writing, so the stream's block must stay in place;
  // allocate it with GetSerialCapacity beforehand.
  u8* start = stream->GetCursor();
  s32 startOffset = stream->GetUsedSize();
  stream->WriteData(nullptr, DigestSize);
  stream->WriteUInt(u32(m_types.size()));
  for (const auto& [name, type] : m_types) {
    stream->WriteCStr(type->GetName());
    stream->WriteUInt(type->GetKind());
    stream->WriteUInt(type->GetInstancing());
    stream->WriteInt(type->GetSize());
    stream->WriteInt(type->GetFlags());
    const RunTimeTypeInfo_t* info = type->GetInfo();
    stream->WriteUInt(info ? 1 : 0);
    if (info) {
      for (const zstring* text : {&info->firstList, &info->secondList, &info->base, &info->storageName}) {
        stream->WriteCStr(text->c_str());
      }
    }
  }
  // Method tables come in a second pass, so a reader must take every type record before the first
  // table.
  for (const auto& [name, type] : m_types) {
    OpaqueFactory_t* factory = type->GetFactory();
    stream->WriteUInt(factory ? 1 : 0);
    if (factory) factory->WriteMethodTable(type->GetName(), stream);
  }
  s32 endOffset = stream->GetUsedSize();
  // The reserved bytes are left out, so the digest does not depend on itself: a form from offset 0
  // to 120 hashes 104 bytes.
  s32 bodySize = endOffset - startOffset - s32(DigestSize);
  if (bodySize >= 0) MD5_t::Compute(start + DigestSize, size_t(bodySize), m_digest);
  stream->Seek(startOffset);
  stream->WriteData(m_digest, DigestSize);
  // Back to the end, so that later writes follow the form instead of overwriting it.
  stream->Seek(endOffset);
}

// The temporary stream serves only to fill m_digest. The result is kept until the next Insert, so
// repeated checks cost one comparison.
bool RunTimeTypeLibrary_t::MatchesDigest(const u8 digest[16]) {
  if (!m_digestValid) {
    SerialInfo_t stream;
    stream.Allocate(GetSerialCapacity());
    WriteDigestData(&stream);
    m_digestValid = true;
  }
  return memcmp(digest, m_digest, DigestSize) == 0;
}
