// Stores of named typed values. Each value has one of 18 types, given by the caller or taken from
// the prefix of its name (fPos is a float, strName a text, fm33Rot a matrix); every access says
// which kind of value it deals with. Storing a kind the type does not allow is a fatal error; a
// value read as a kind its type does not allow is said once in the log and reads as absent, so the
// reader keeps its default.
//
// CSharedCom implements the typed access over a few store operations; CCom keeps its values in a
// 16 KB area of its own, CGlobalCom in memory the caller gives (GlobalCom, the program's options).
#pragma once

#include <vector>

#include "engine/zstdlib/rangealloc.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/ztypes.h"

class ZSaveGame;
class ZLoadGame;

// Type ids. 8 and 11 do not exist.
enum CComTypeId : int {
  COMTYPE_BOOL = 0,
  COMTYPE_CHAR = 1,
  COMTYPE_LONG = 2,
  COMTYPE_FLOAT = 3,
  COMTYPE_REF = 4,
  COMTYPE_POINTER = 5,
  COMTYPE_VEC3 = 6,
  COMTYPE_FVEC3 = 7,
  COMTYPE_MAT33 = 9,
  COMTYPE_FMAT33 = 10,
  COMTYPE_STRING = 12,
  COMTYPE_BLOCK = 13,
  COMTYPE_FILE = 14,
  COMTYPE_DATA = 15,
  COMTYPE_GEOMREF = 16,
  COMTYPE_GEOMREFTAB = 17,
  COMTYPE_MESSAGE = 18,
  COMTYPE_SOUNDREF = 19,
};

// The kinds of value an access stands for; a type allows the kinds of its mask.
enum CComKind : u32 {
  COMKIND_FLAG = 0x1,
  COMKIND_CHAR = 0x2,  // characters and texts
  COMKIND_INT = 0x4,   // integers and data
  COMKIND_FLOAT = 0x8,
  COMKIND_POINTER = 0x20,
};

struct CComType {
  const char* prefix;
  u32 prefixLength;
  int id;
  u32 size;  // fixed data size in bytes, 0 when variable
  u32 kinds;
  const char* printName;  // the prefix padded to four characters
};

constexpr int CComTypeCount = 18;
extern const CComType CComTypeTable[CComTypeCount];

// The row of a type id, or of the longest prefix that begins the name; null when there is none.
const CComType* CComTypeById(int id);
const CComType* CComTypeByName(const char* name);
inline int CComTypeRow(const CComType* type) { return int(type - CComTypeTable); }

// One value as both stores keep it in memory. The name (name size bytes, terminator included)
// follows the header; the data follow the name at the next 8-byte boundary, so a value can be read
// in place as its type (floats, words, pointers). The saved form is packed (see Save).
struct CComRecord {
  static constexpr u32 HeaderSize = 16;

  u32 total;  // bytes the record takes in its store, header included
  u8 live;    // CGlobalCom: cleared when the value is removed
  u8 row;     // row of the type table
  u16 reserved;
  u32 nameSize;
  u32 dataSize;

  char* Name() { return reinterpret_cast<char*>(this) + HeaderSize; }
  u8* Data() { return reinterpret_cast<u8*>(this) + HeaderSize + Padded(nameSize); }
  const CComType* Type() const { return &CComTypeTable[row]; }

  static u32 Padded(u32 n) { return (n + 7u) & ~7u; }
  static u32 TotalFor(u32 nameSize, u32 dataSize) { return Padded(HeaderSize + Padded(nameSize) + dataSize); }
};

// A store and a word, handed out together.
struct CComAccessor {
  class CSharedCom* store;
  uword word;
};

// An object that follows the values of stores: it is told to attach before it joins them and to
// detach before it leaves them.
class CComClient {
 public:
  virtual ~CComClient() = default;
  virtual void Attach(int value) = 0;
  virtual void Detach() = 0;
};

class CSharedCom {
 public:
  CSharedCom() = default;
  CSharedCom(const CSharedCom&) = delete;
  CSharedCom& operator=(const CSharedCom&) = delete;

  virtual ~CSharedCom();
  // The named-value stream: every live record in store order, then -1.
  virtual void Save(ZSaveGame* stream) = 0;
  // Clears the store, then reads a stream written by Save. A damaged stream leaves the store empty
  // and answers false.
  virtual bool Load(ZLoadGame* stream) = 0;
  virtual void Clear() = 0;
  virtual void PrintStatus() = 0;

  // Setters. The by-name forms take the type from the name's prefix, the typed forms from the id.
  virtual void SetBlock(const char* name, u32 nameSize, const void* data, u32 size);
  virtual void SetFloatsByName(const char* name, const float* data);
  virtual void SetDataByName(const char* name, const void* data);
  virtual void SetText(const char* name, const char* text);
  virtual void SetCharArrayByName(const char* name, const s32* data, int count);
  virtual void SetIntArrayByName(const char* name, const s32* data, int count);
  virtual void SetBytesByName(const char* name, const void* data, u32 size);
  virtual void SetFloatArrayTyped(const char* name, const float* data, int count, int typeId);
  virtual void SetIntArrayTyped(const char* name, const s32* data, int count, int typeId);
  virtual void SetBytesTyped(const char* name, const void* data, u32 size, int typeId);
  virtual void SetDataTyped(const char* name, const void* data, int typeId);
  virtual void SetTextTyped(const char* name, const char* text, int typeId);
  // Stores 4 x count + 4 bytes: the total size, then each reference as a 32-bit word.
  virtual void SetRefTabTyped(const char* name, REFTAB* table, int typeId);
  virtual void SetFloat(const char* name, float value);
  virtual void SetLong(const char* name, s32 value);
  virtual void SetChar(const char* name, s32 value);
  virtual void SetBool(const char* name, bool value);
  virtual void SetFloatTyped(const char* name, float value, int typeId);
  virtual void SetLongTyped(const char* name, s32 value, int typeId);
  virtual void SetIntTyped(const char* name, s32 value, int typeId);
  virtual void SetCharTyped(const char* name, s32 value, int typeId);
  virtual void SetBoolTyped(const char* name, u8 value, int typeId);

  // Getters copy into a destination of the given capacity and return the bytes copied; an absent
  // name copies nothing and answers 0. A value larger than the destination is cut to fit (a text
  // keeps its terminator) and a warning is logged.
  virtual u32 GetRaw(void* dest, u32 capacity, const char* name, u32 nameSize);
  // The text in place; null when absent.
  virtual const char* GetText(const char* name);
  virtual u32 GetFloatValue(const char* name, float* dest);
  virtual u32 GetLongValue(const char* name, s32* dest);
  virtual u32 GetCharValue(const char* name, s32* dest);
  virtual u32 GetBoolValue(const char* name, s32* dest);
  virtual u32 GetFloats(const char* name, float* dest, int count);
  virtual u32 GetLongs(const char* name, s32* dest, int count);
  virtual u32 GetChars(const char* name, void* dest, u32 capacity);
  // The stored word becomes false or true; an absent name leaves the flag alone.
  virtual void GetBool(const char* name, bool* flag);
  // The value as a whole number whatever it is stored as: a flag, character or integer word, or a
  // text that holds a whole number (options are stored as texts). False, dest untouched, when the
  // name is absent, and when the value is of another kind or a text that is no whole number (said
  // once in the log).
  bool GetInteger(const char* name, s32* dest);
  virtual CComAccessor* MakeAccessor(CComAccessor* result, uword word);
  virtual CComAccessor* MakeAccessor2(CComAccessor* result, uword word);
  virtual void* GetDataPtr(const char* name, u32 kind);
  virtual bool Remove(const char* name, u32 nameSize) = 0;
  virtual bool Exists(const char* name, u32 nameSize) = 0;
  virtual const CComType* GetType(const char* name);
  // The one store operation: stores a copy of the name and data, replacing a value of that name.
  // False when the value was not stored.
  virtual bool SetRaw(const char* name, u32 nameSize, const CComType* type, u32 dataSize,
                      const void* data) = 0;
  virtual CComRecord* Find(const char* name, u32 nameSize) = 0;

  // The store's clients, which it does not own; a client joins a store once.
  void AddClient(CComClient* client);
  void RemoveClient(CComClient* client);
  bool HasClient(const CComClient* client) const;

  // How the printed status names the geom of a reference; connected by the engine database. Null
  // when there is no such geom.
  using GeomNameFn = const char* (*)(s32 geomRef);
  static void SetGeomNameLookup(GeomNameFn lookup) { s_geomName = lookup; }

 protected:
  // A name size of 0 stands for the name's length + 1.
  static u32 NameSize(const char* name, u32 nameSize);
  static bool NameMatches(CComRecord* record, const char* name, u32 nameSize);
  // Checks a new value before it is stored: its name must end within its size.
  static bool CheckName(const char* name, u32 nameSize);
  // Writes a live record of total bytes (the data must not lie in the store's memory).
  static void FillRecord(CComRecord* record, u32 total, const char* name, u32 nameSize, const CComType* type,
                         u32 dataSize, const void* data);
  // Whether a record of total bytes can be stored; a stream whose values do not fit fails to load.
  virtual bool HasRoomFor(u32 total) = 0;

  void WriteStream(ZSaveGame* stream, CComRecord* record);
  void WriteStreamEnd(ZSaveGame* stream);
  // Reads the records of a stream and stores them. False on a damaged stream.
  bool ReadStream(ZLoadGame* stream);
  void PrintRecord(CComRecord* record);

 private:
  const CComType* TypeForSet(const char* name, int typeId, u32 kind);
  void SetValue(const char* name, int typeId, u32 kind, const void* data, u32 size);
  CComRecord* FindForGet(const char* name, u32 kind);
  u32 CopyOut(CComRecord* record, void* dest, u32 capacity);

  std::vector<CComClient*> m_clients;

  static GeomNameFn s_geomName;
};

// The self-contained store: a 16 KB area inside the object, an index of its records in insertion
// order and an allocator of the area's free ranges.
class CCom : public CSharedCom {
 public:
  static constexpr u32 AreaSize = 0x4000;

  CCom();
  CCom(const CCom& other);
  ~CCom() override;

  void Save(ZSaveGame* stream) override;
  bool Load(ZLoadGame* stream) override;
  void Clear() override;
  void PrintStatus() override;
  bool Remove(const char* name, u32 nameSize) override;
  bool Exists(const char* name, u32 nameSize) override;
  bool SetRaw(const char* name, u32 nameSize, const CComType* type, u32 dataSize, const void* data) override;
  CComRecord* Find(const char* name, u32 nameSize) override;
  // Appends copies of all records of the other store.
  virtual void CopyFrom(CCom& other);

  int GetCount() { return m_index.GetCount(); }

 protected:
  bool HasRoomFor(u32 total) override;

 private:
  alignas(8) u8 m_area[AreaSize];
  u8* m_areaPtr;
  SMALLREFTAB m_index;
  RANGEALLOC m_free;
};

// The store over caller memory: records back to back in the order they were written; a removed
// record only loses its live flag until the memory is compacted.
class CGlobalCom : public CSharedCom {
 public:
  CGlobalCom(void* memory, u32 capacity);
  ~CGlobalCom() override;

  void Save(ZSaveGame* stream) override;
  bool Load(ZLoadGame* stream) override;
  void Clear() override;
  void PrintStatus() override;
  bool Remove(const char* name, u32 nameSize) override;
  bool Exists(const char* name, u32 nameSize) override;
  bool SetRaw(const char* name, u32 nameSize, const CComType* type, u32 dataSize, const void* data) override;
  CComRecord* Find(const char* name, u32 nameSize) override;
  // Copies the name of the n-th live record (from 0) with its terminator; false when there are
  // fewer records.
  virtual bool GetNameByIndex(char* dest, u32 destSize, int n);

  u32 GetCapacity() const { return m_capacity; }
  u32 GetUsed() const { return m_used; }
  // Whether a text value stored under the name (replacing its old value) fits the store, so a
  // caller can refuse it in its own words instead of running the store out of memory.
  bool FitsText(const char* name, const char* text);
  // Moves the live records down over the removed ones.
  void Compact();

 protected:
  bool HasRoomFor(u32 total) override;

 private:
  CComRecord* At(u32 offset) { return reinterpret_cast<CComRecord*>(m_memory + offset); }
  CComRecord* FindLive(const char* name, u32 nameSize);
  u32 LiveTotal();

  u32 m_capacity;
  u8* m_memory;
  u32 m_used = 0;
};

// The program-wide store over a static 8,192-byte area, constructed before the program's entry.
extern CGlobalCom GlobalCom;
