// The named-value stream of both stores, embedded in save games: for each live record its size
// (12 + name size + data size), the packed record (name size, a word the reader ignores, data size,
// name, data) and its type's row; -1 after the last. Everything is read back with checks, so a
// damaged stream fails the load instead of running past its records.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ccom.h"

namespace {

constexpr u32 PackedHeader = 12;

u32 Word(const u8* bytes) {
  u32 word;
  memcpy(&word, bytes, sizeof word);
  return word;
}

void PutWord(u8* bytes, u32 word) { memcpy(bytes, &word, sizeof word); }

// Whether the size is one the setters give a value of a fixed-size type: its own size, or an array
// of 32-bit words (the array setters take 4 x count bytes of any such type); a character value also
// takes any number of bytes (SetBytesByName, SetTextTyped).
bool FixedSizeKept(const CComType* type, u32 dataSize) {
  if (dataSize == type->size) return true;
  if (!dataSize) return false;
  return dataSize % 4 == 0 || (type->kinds & COMKIND_CHAR);
}

// What a record of the stream must satisfy before it is stored; null when it is sound.
const char* CheckStreamRecord(const CComType* type, const u8* name, u32 nameSize, const u8* data,
                              u32 dataSize) {
  if (!nameSize || memchr(name, 0, nameSize) != name + nameSize - 1) return "name";
  if (type->id == COMTYPE_POINTER) return dataSize == 4 ? nullptr : "pointer size";
  if (type->size && !FixedSizeKept(type, dataSize)) return "fixed size";
  bool text = type->id == COMTYPE_STRING || type->id == COMTYPE_FILE;
  if (text && (!dataSize || data[dataSize - 1] != 0)) return "text";
  bool sized = type->id == COMTYPE_DATA || type->id == COMTYPE_GEOMREFTAB;
  if (sized && (dataSize < 4 || Word(data) > dataSize)) return "data size";
  return nullptr;
}

// Names are unique without regard to case, so this orders any store's records fully.
bool NameBefore(CComRecord* a, CComRecord* b) {
  const u8* x = reinterpret_cast<const u8*>(a->Name());
  const u8* y = reinterpret_cast<const u8*>(b->Name());
  const u32 size = std::min(a->nameSize, b->nameSize);
  for (u32 i = 0; i < size; i++) {
    const int cx = std::tolower(x[i]);
    const int cy = std::tolower(y[i]);
    if (cx != cy) return cx < cy;
  }
  return a->nameSize < b->nameSize;
}

}  // namespace

void CSharedCom::WriteStream(ZSaveGame* stream, CComRecord* record) {
  // A pointer means nothing to another run: pointer values are not saved.
  if (record->Type()->id == COMTYPE_POINTER) return;
  u32 size = PackedHeader + record->nameSize + record->dataSize;
  std::vector<u8> bytes(4 + size);
  PutWord(&bytes[0], size);
  PutWord(&bytes[4], record->nameSize);
  PutWord(&bytes[8], 0);
  PutWord(&bytes[12], record->dataSize);
  memcpy(&bytes[16], record->Name(), record->nameSize);
  memcpy(&bytes[16 + record->nameSize], record->Data(), record->dataSize);
  stream->WriteBytes(bytes.data(), u32(bytes.size()));
  stream->Write(s32(CComTypeRow(record->Type())));
}

void CSharedCom::WriteStreamEnd(ZSaveGame* stream) { stream->Write(s32(-1)); }

bool CSharedCom::ReadStream(ZLoadGame* stream) {
  std::vector<u8> bytes;
  const char* fault = nullptr;
  for (;;) {
    s32 size = 0;
    stream->Read(&size);
    if (size == -1) return true;
    // The record has to fit the store; this also bounds what a damaged size makes us read.
    if (size <= s32(PackedHeader) || !HasRoomFor(u32(size))) {
      fault = "record size";
      break;
    }
    bytes.assign(u32(size), 0);
    stream->ReadBytes(bytes.data(), u32(size));
    s32 row = -1;
    stream->Read(&row);
    u32 nameSize = Word(&bytes[0]);
    u32 dataSize = Word(&bytes[8]);
    if (nameSize > u32(size) - PackedHeader || dataSize != u32(size) - PackedHeader - nameSize) {
      fault = "record layout";
      break;
    }
    if (row < 0 || row >= CComTypeCount) {
      fault = "type";
      break;
    }
    const CComType* type = &CComTypeTable[row];
    const u8* name = &bytes[PackedHeader];
    const u8* data = name + nameSize;
    if ((fault = CheckStreamRecord(type, name, nameSize, data, dataSize))) break;
    if (type->id == COMTYPE_POINTER) continue;
    if (!HasRoomFor(CComRecord::TotalFor(nameSize, dataSize))) {
      fault = "store full";
      break;
    }
    SetRaw(reinterpret_cast<const char*>(name), nameSize, type, dataSize, data);
  }
  ZLOG("ERROR: damaged named-value stream (%s)", fault);
  Clear();
  return false;
}

// The index's order follows the history of sets and removals, which a loaded game does not repeat;
// in the order of their names the values of one state always give the same bytes.
void CCom::Save(ZSaveGame* stream) {
  std::vector<CComRecord*> records;
  REFTABITER it;
  m_index.StartLoopKeepGuard(&it);
  while (uword* r = m_index.GetNextRecordNoCheck(&it)) records.push_back(reinterpret_cast<CComRecord*>(r[0]));
  std::sort(records.begin(), records.end(), [](CComRecord* a, CComRecord* b) { return NameBefore(a, b); });
  for (CComRecord* record : records) WriteStream(stream, record);
  WriteStreamEnd(stream);
}

bool CCom::Load(ZLoadGame* stream) {
  Clear();
  return ReadStream(stream);
}

void CGlobalCom::Save(ZSaveGame* stream) {
  for (u32 offset = 0; offset < m_used; offset += At(offset)->total) {
    if (At(offset)->live) WriteStream(stream, At(offset));
  }
  WriteStreamEnd(stream);
}

bool CGlobalCom::Load(ZLoadGame* stream) {
  Clear();
  return ReadStream(stream);
}
