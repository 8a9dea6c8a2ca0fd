// The parameter or result list of a native method: types of the run-time type library, parsed from
// a text such as "Int a, String b", and their serial form in the library's description.
#pragma once

#include <vector>

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class RunTimeTypeEntry_t;
class SerialInfo_t;

class MethodSignature_t {
 public:
  MethodSignature_t() { m_types.reserve(10); }

  // Reads pairs of type name and parameter name separated by blanks, tabs, new lines and commas.
  // A type the library does not hold is taken as "int".
  void Parse(const char* text);
  void AddType(RunTimeTypeEntry_t* type);

  // The text, the total size, the type count and each type's number in the library (counted over
  // the types with any bit of the mask, all types for mask 0).
  void Serialize(SerialInfo_t* stream, s32 flagMask) const;
  s32 GetSerialSize() const;
  void fromSerial(SerialInfo_t* stream);

  u32 GetTypeCount() const { return u32(m_types.size()); }
  RunTimeTypeEntry_t* GetType(u32 i) const { return m_types[i]; }
  s32 GetTotalSize() const { return m_totalSize; }
  const char* GetText() const { return m_text.c_str(); }

 private:
  std::vector<RunTimeTypeEntry_t*> m_types;
  zstring m_text;
  s32 m_totalSize = 0;
};
