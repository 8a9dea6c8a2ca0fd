#include "engine/Skein_Shared/methodsignature.h"

#include <string>

#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }

// The end of the token that starts at p: the next separator, or the end of the text.
const char* TokenEnd(const char* p) {
  while (*p && !IsSeparator(*p)) ++p;
  return p;
}

RunTimeTypeEntry_t* LookUpOrInt(const std::string& name) {
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetIfExists();
  if (!library) return nullptr;
  RunTimeTypeEntry_t* type = library->FindType(name.c_str());
  return type ? type : library->FindType("int");
}

}  // namespace

void MethodSignature_t::Parse(const char* text) {
  const char* p = text ? text : "";
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) return;
    const char* typeEnd = TokenEnd(p);
    // A type without a parameter name after it is ignored.
    if (!*typeEnd) return;
    if (typeEnd - p <= 1) {
      p += 1;
      continue;
    }
    std::string typeName(p, typeEnd);
    // A text written with CR LF line ends leaves the CR on a token that ends at a new line.
    if (*typeEnd == '\n' && typeName.back() == '\r') typeName.pop_back();

    const char* param = typeEnd;
    while (IsSeparator(*param)) ++param;
    // Every type is followed by its parameter's name.
    if (!Z_CHECK(*param)) return;
    p = TokenEnd(param);
    if (RunTimeTypeEntry_t* type = LookUpOrInt(typeName)) AddType(type);
  }
}

void MethodSignature_t::AddType(RunTimeTypeEntry_t* type) {
  m_types.push_back(type);
  m_totalSize += type->GetSize();
}

void MethodSignature_t::Serialize(SerialInfo_t* stream, s32 flagMask) const {
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::Get();
  stream->WriteCStr(m_text.c_str());
  stream->WriteInt(m_totalSize);
  stream->WriteUInt(u32(m_types.size()));
  for (RunTimeTypeEntry_t* type : m_types) {
    stream->WriteUInt(u32(library ? library->GetTypeNumber(type, flagMask) : -1));
  }
}

s32 MethodSignature_t::GetSerialSize() const { return m_text.length() + 9 + 4 * s32(m_types.size()); }

void MethodSignature_t::fromSerial(SerialInfo_t* stream) {
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::Get();
  stream->ReadString(m_text);
  stream->ReadInt(m_totalSize);
  u32 count;
  stream->ReadUInt(count);
  m_types.clear();
  for (u32 i = 0; i < count; ++i) {
    u32 number;
    stream->ReadUInt(number);
    RunTimeTypeEntry_t* type = library ? library->GetTypeByNumber(s32(number)) : nullptr;
    if (!type) {
      RaiseScriptException(ZSRC, "fromSerial(): Cannot map to valid signature type");
      return;
    }
    m_types.push_back(type);
  }
}
