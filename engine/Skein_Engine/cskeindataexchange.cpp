/*
 * Keeps a flat list of named values and makes script objects from its reference entries. The Add
 * calls end in Append, which stores a value as 32 bits plus a text; the single-value lookups go
 * through Find, a linear scan that matches kind as well as name, so an integer and a float may
 * share a name without hiding each other. ResolveReference scans by itself, since it watches for
 * two names at once, and passes a type and a datum to the caller's factory.
 */
#include "engine/Skein_Engine/cskeindataexchange.h"

#include <bit>

#include "engine/Skein_Engine/chostinterface.h"
#include "engine/Skein_Shared/opaquefactory.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// A null name compares as the empty text, which is also how Append stores a null name.
bool SameName(const std::string& a, const char* b) { return StrCmpNoCase(a.c_str(), b ? b : "") == 0; }

// Without a type library, or for an unknown type, the answer is false and the value is then passed
// on unconverted.
bool IsInterfaceType(const char* typeName) {
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetIfExists();
  RunTimeTypeEntry_t* type = library && typeName ? library->FindType(typeName) : nullptr;
  return type && type->GetKind() == KindOpaqueNif;
}

// What an interface type's maker binds to is the geom a GeomRef names; other types take the
// value as it is.
uword ReferenceDatum(const char* typeName, u32 value) {
  if (!IsInterfaceType(typeName)) return value;
  return reinterpret_cast<uword>(CHostInterface::GeomFromRef(s32(value)));
}

}  // namespace

CSkeinDataExchange::CSkeinDataExchange(u32 initialRoom) { m_entries.reserve(initialRoom); }

const CSkeinDataExchange::Entry* CSkeinDataExchange::Find(const char* name, Kind kind) const {
  for (const Entry& entry : m_entries) {
    if (entry.kind == kind && SameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

void CSkeinDataExchange::Append(Kind kind, const char* name, u32 value, const char* text) {
  m_entries.push_back(Entry{kind, value, text ? text : "", name ? name : ""});
}

s32 CSkeinDataExchange::FindInt(const char* name) {
  const Entry* entry = Find(name, KindInt);
  return entry ? s32(entry->value) : 0;
}

// The value field holds the float's bit pattern, not a rounded number: 1.0f is kept as 0x3F800000
// and comes back exactly.
float CSkeinDataExchange::FindFloat(const char* name) {
  const Entry* entry = Find(name, KindFloat);
  return entry ? std::bit_cast<float>(entry->value) : 0.0f;
}

// The pointer leads into the entry itself, so a later Add, which may move the entries, can
// invalidate it.
const char* CSkeinDataExchange::FindString(const char* name) {
  const Entry* entry = Find(name, KindText);
  return entry ? entry->text.c_str() : nullptr;
}

void CSkeinDataExchange::UnsupportedLookup(uword, uword) { RaiseScriptException(ZSRC, "FIX"); }

OpaqueType_t* CSkeinDataExchange::ResolveReference(const char* name, const char* requestedType,
                                                   OpaqueFactory_t* maker) {
  if (!Z_CHECK(maker)) return nullptr;
  const Entry* thisGeom = nullptr;
  for (const Entry& entry : m_entries) {
    if (entry.kind != KindReference) continue;
    // A match returns at once, even if the geom's own entry has not been passed yet. The fallback
    // is therefore used only after the whole list was searched, and of several such entries the
    // last one counts.
    if (SameName(entry.name, name))
      return maker->Create(entry.text.c_str(), ReferenceDatum(entry.text.c_str(), entry.value));
    if (SameName(entry.name, ThisGeomRefName)) thisGeom = &entry;
  }
  if (!Z_CHECK(thisGeom)) return nullptr;
  // A reference the scene did not fill binds to the script's own geom when it is an interface.
  return maker->Create(requestedType,
                       IsInterfaceType(requestedType) ? ReferenceDatum(requestedType, thisGeom->value) : 0);
}

// The geom is looked up among the integer entries; one added through AddReference is not found
// here.
ZGEOM* CSkeinDataExchange::FindGeom(const char* name) {
  const Entry* entry = Find(name, KindInt);
  return entry ? CHostInterface::GeomFromRef(s32(entry->value)) : nullptr;
}

void CSkeinDataExchange::AddReference(const char* name, u32 value, const char* typeName) {
  Append(KindReference, name, value, typeName);
}

void CSkeinDataExchange::AddString(const char* name, const char* text) { Append(KindText, name, 0, text); }

void CSkeinDataExchange::AddFloat(const char* name, float value) {
  Append(KindFloat, name, std::bit_cast<u32>(value), nullptr);
}

void CSkeinDataExchange::AddInt(const char* name, s32 value) { Append(KindInt, name, u32(value), nullptr); }
