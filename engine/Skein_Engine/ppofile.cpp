/*
 * Reads the container front to back through a checked reader: three texts, a counted list of
 * import symbols, then a length-prefixed body copied into its own stream. A symbol's constant
 * follows only when its flag word is non-zero, in a form picked by the kind. The first failed read
 * ends the whole read, and fields already stored keep their values.
 */
#include "engine/Skein_Engine/ppofile.h"

#include <cstring>

#include "engine/Skein_Engine/ppostreamreader.h"
#include "engine/Skein_Shared/serialinfo.h"

namespace {

// Four words and four texts at least.
constexpr u32 MinimumSymbolSize = 20;

bool ReadConstant(PpoStreamReader_t& in, PpoImportSymbol_t& symbol) {
  switch (symbol.kind) {
    case PpoImportSymbol_t::KindIntConstant:
      return in.U32(symbol.intValue);
    case PpoImportSymbol_t::KindFloatConstant:
      return in.Float(symbol.floatValue);
    case PpoImportSymbol_t::KindTextConstant:
      return in.Text(symbol.textValue);
    // These kinds have no constant bytes even with the flag set, so nothing is consumed here.
    case PpoImportSymbol_t::KindValue:
    case PpoImportSymbol_t::KindObject:
      return true;
    default:
      return in.Fail("constant of an import kind that carries none");
  }
}

bool ReadSymbol(PpoStreamReader_t& in, PpoImportSymbol_t& symbol) {
  if (!in.U32(symbol.kind) || !in.U32(symbol.reserved) || !in.U32(symbol.dataOffset)) return false;
  if (!in.Text(symbol.name) || !in.Text(symbol.valueType) || !in.Text(symbol.thirdText) ||
      !in.Text(symbol.objectType) || !in.U32(symbol.hasValue))
    return false;
  return symbol.hasValue == 0 || ReadConstant(in, symbol);
}

}  // namespace

PpoFile_t::PpoFile_t() { m_symbols.reserve(InitialSymbolRoom); }

PpoFile_t::~PpoFile_t() = default;

void PpoFile_t::ReleaseBody() { m_body.reset(); }

bool PpoFile_t::Read(SerialInfo_t* file, const char* fileName) {
  PpoStreamReader_t in(file, fileName);
  file->Seek(0);
  if (!in.Text(m_firstName) || !in.Text(m_parentName) || !in.Text(m_thirdName)) return false;
  u32 count = 0;
  // Tested before the loop so that a corrupt count cannot drive it: with 100 bytes left, at most
  // 100 / 20 = 5 symbols pass.
  if (!in.U32(count) || !in.Expect(count, MinimumSymbolSize, "import symbol count")) return false;
  for (u32 i = 0; i < count; ++i) {
    PpoImportSymbol_t symbol;
    if (!ReadSymbol(in, symbol)) return false;
    m_symbols.push_back(std::move(symbol));
  }
  u32 length = 0;
  // A failed U32 or Expect has already reported, so this Fail adds a report only for a zero
  // length.
  if (!in.U32(length) || length == 0 || !in.Expect(1, length, "body length")) return in.Fail("body length");
  m_body = std::make_unique<SerialInfo_t>();
  m_body->Allocate(s32(length));
  if (!m_body->GetBuffer()) return in.Fail("no memory for the body");
  return in.Bytes(m_body->GetBuffer(), length);
}
