// The container of a compiled script file: three names (the second names the parent image), the
// symbols the script imports from its geom's data exchange, and the image body.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class SerialInfo_t;

struct PpoImportSymbol_t {
  enum Kind : u32 {
    KindIntConstant = 6,
    KindFloatConstant = 7,
    KindTextConstant = 8,
    KindValue = 20,
    KindObject = 21,
    KindReference = 22,
    KindInteger = 36,
  };

  u32 kind = 0;
  u32 reserved = 0;
  // Where the bound value goes in a process's data segment.
  u32 dataOffset = 0;
  std::string name;
  std::string valueType;
  std::string thirdText;
  std::string objectType;
  u32 hasValue = 0;
  // The constant of kinds 6, 7 and 8.
  u32 intValue = 0;
  float floatValue = 0.0f;
  std::string textValue;
};

class PpoFile_t {
 public:
  static constexpr u32 InitialSymbolRoom = 10;

  PpoFile_t();
  ~PpoFile_t();

  // Reads the container from the file's bytes and copies the body into a stream of its own, sized
  // to the body length (so its last byte is never read). False, after a report and the fatal-error
  // hook, when the container is damaged. The file name serves the report.
  bool Read(SerialInfo_t* file, const char* fileName);

  const std::string& GetFirstName() const { return m_firstName; }
  const std::string& GetParentName() const { return m_parentName; }
  const std::string& GetThirdName() const { return m_thirdName; }
  const std::vector<PpoImportSymbol_t>& GetSymbols() const { return m_symbols; }
  SerialInfo_t* GetBody() const { return m_body.get(); }
  // Frees the body once the image has read it.
  void ReleaseBody();

 private:
  std::string m_firstName;
  std::string m_parentName;
  std::string m_thirdName;
  std::vector<PpoImportSymbol_t> m_symbols;
  std::unique_ptr<SerialInfo_t> m_body;
};
