/*
 * Keeps typed values under names that ignore case, each as one block of header, name and data.
 * Apart from SetBlock, the setters meet in SetValue, which settles type and size and hands the
 * bytes to the store's SetRaw; the typed getters go through FindForGet, which checks the kind, and
 * CopyOut, which cuts to the destination. CCom allocates ranges of its area and finds records
 * through an index, while CGlobalCom appends records and squeezes out removed ones when the tail
 * is too short. Pointers from Find, GetText and GetDataPtr lead into store memory, so a later
 * store, removal or compaction can make them stale.
 */
#include "engine/zstdlib/ccom.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/zvec3.h"

// SetValue copies the table's fixed size from the caller's memory, so these types must be exactly
// as large as their rows say, without padding.
static_assert(sizeof(ZVec3) == 12, "vector values are 12 bytes");
static_assert(sizeof(ZMat3) == 36, "matrix values are 36 bytes");
// Name() starts HeaderSize bytes into the record; if the fields took more room, the name would
// overwrite them.
static_assert(sizeof(CComRecord) == CComRecord::HeaderSize, "record header");

// The pointer type keeps the pointer itself, so its size is the machine's pointer size.
const CComType CComTypeTable[CComTypeCount] = {
    {"b", 1, COMTYPE_BOOL, 4, COMKIND_FLAG, "b   "},
    {"c", 1, COMTYPE_CHAR, 4, COMKIND_CHAR, "c   "},
    {"l", 1, COMTYPE_LONG, 4, COMKIND_INT, "l   "},
    {"f", 1, COMTYPE_FLOAT, 4, COMKIND_FLOAT, "f   "},
    {"r", 1, COMTYPE_REF, 4, COMKIND_INT, "r   "},
    {"p", 1, COMTYPE_POINTER, sizeof(void*), COMKIND_CHAR | COMKIND_INT | COMKIND_FLOAT | COMKIND_POINTER,
     "p   "},
    {"v3", 2, COMTYPE_VEC3, 12, COMKIND_FLOAT, "v3  "},
    {"fv3", 3, COMTYPE_FVEC3, 12, COMKIND_FLOAT, "fv3 "},
    {"m33", 3, COMTYPE_MAT33, 36, COMKIND_FLOAT, "m33 "},
    {"fm33", 4, COMTYPE_FMAT33, 36, COMKIND_FLOAT, "fm33"},
    {"str", 3, COMTYPE_STRING, 0, COMKIND_CHAR, "str "},
    {"blk", 3, COMTYPE_BLOCK, 0, COMKIND_CHAR, "blk "},
    {"file", 4, COMTYPE_FILE, 0, COMKIND_CHAR, "file"},
    {"data", 4, COMTYPE_DATA, 0, COMKIND_INT, "data"},
    {"gref", 4, COMTYPE_GEOMREF, 4, COMKIND_INT, "gref"},
    {"grft", 4, COMTYPE_GEOMREFTAB, 0, COMKIND_INT, "grft"},
    {"zmsg", 4, COMTYPE_MESSAGE, 2, COMKIND_INT, "zmsg"},
    {"sref", 4, COMTYPE_SOUNDREF, 4, COMKIND_INT, "sref"},
};

// Ids have gaps, so an id is not a row number: id 9 sits in row 8. Hence the search instead of
// indexing the table.
const CComType* CComTypeById(int id) {
  for (const CComType& type : CComTypeTable) {
    if (type.id == id) return &type;
  }
  return nullptr;
}

// Prefixes overlap, so the whole table is searched and the longest match wins: fm33Rot begins with
// both f and fm33 and becomes a matrix. The comparison respects case, unlike the lookup of stored
// names, so FPOS would find a stored fPos but has no type of its own.
const CComType* CComTypeByName(const char* name) {
  if (!name) return nullptr;
  const CComType* best = nullptr;
  for (const CComType& type : CComTypeTable) {
    if (strncmp(name, type.prefix, type.prefixLength) != 0) continue;
    if (!best || type.prefixLength > best->prefixLength) best = &type;
  }
  return best;
}

namespace {

bool IsText(const CComType* type) { return type->id == COMTYPE_STRING || type->id == COMTYPE_FILE; }

// Values of these types begin with a 32-bit word holding their own size in bytes, that word
// included in the case of SetRefTabTyped.
bool SizeInFirstWord(const CComType* type) {
  return type->id == COMTYPE_DATA || type->id == COMTYPE_GEOMREFTAB;
}

// Copies the word instead of casting the pointer, so the data need not be aligned; at least four
// bytes must be readable.
u32 FirstWord(const void* data) {
  u32 word;
  memcpy(&word, data, sizeof word);
  return word;
}

// A value whose data lie inside the store's own memory must be copied out first: storing it may
// free or move that memory.
struct StableCopy {
  std::vector<u8> bytes;
  // Returns the caller's pointer when the bytes lie wholly outside begin to end, otherwise a copy.
  // The copy lives in this object, so the object must outlast the use of the returned pointer.
  const void* Take(const void* data, u32 size, const u8* begin, const u8* end) {
    auto* p = static_cast<const u8*>(data);
    if (!p || p + size <= begin || p >= end) return data;
    bytes.assign(p, p + size);
    return bytes.data();
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CSharedCom

CSharedCom::GeomNameFn CSharedCom::s_geomName = nullptr;

CSharedCom::~CSharedCom() {}

// Only the list changes here: Attach is not called, and null or an already listed client is
// ignored.
void CSharedCom::AddClient(CComClient* client) {
  if (client && !HasClient(client)) m_clients.push_back(client);
}

void CSharedCom::RemoveClient(CComClient* client) { std::erase(m_clients, client); }

bool CSharedCom::HasClient(const CComClient* client) const {
  return std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end();
}

// The terminator counts: fPos gives 5. A null name gives 1, which CheckName then refuses because
// of the null pointer.
u32 CSharedCom::NameSize(const char* name, u32 nameSize) {
  if (nameSize) return nameSize;
  return name ? u32(strlen(name)) + 1 : 1;
}

// Sizes are compared first, so the loop never reads past either name. Case is ignored, so fPos and
// FPOS name the same value.
bool CSharedCom::NameMatches(CComRecord* record, const char* name, u32 nameSize) {
  if (record->nameSize != nameSize) return false;
  const char* stored = record->Name();
  for (u32 i = 0; i < nameSize; ++i) {
    if (!CharEqualNoCase(stored[i], name[i])) return false;
  }
  return true;
}

// memchr finds the first zero, which must be the last byte. A zero in the middle is refused as
// well, since text functions would see a shorter name than NameMatches compares.
bool CSharedCom::CheckName(const char* name, u32 nameSize) {
  if (name && nameSize && memchr(name, 0, nameSize) == name + nameSize - 1) return true;
  ZLOG("ERROR: CSharedCom: a value name must end within its size (%u bytes)", nameSize);
  return false;
}

void CSharedCom::FillRecord(CComRecord* record, u32 total, const char* name, u32 nameSize,
                            const CComType* type, u32 dataSize, const void* data) {
  // Clearing the whole block first leaves the padding after name and data zero. With a 5-byte name
  // and 4 bytes of data, the name is padded to 8, the data start at offset 24 and the total is 28
  // rounded up to 32.
  memset(record, 0, total);
  record->total = total;
  record->live = 1;
  record->row = u8(CComTypeRow(type));
  record->nameSize = nameSize;
  record->dataSize = dataSize;
  memcpy(record->Name(), name, nameSize);
  if (dataSize) memcpy(record->Data(), data, dataSize);
}

// Settles the type before anything is stored. The lines after each fatal error use the type, so
// they count on ZFatalError not returning.
const CComType* CSharedCom::TypeForSet(const char* name, int typeId, u32 kind) {
  const CComType* type = typeId < 0 ? CComTypeByName(name) : CComTypeById(typeId);
  if (!type) ZFatalError("CSharedCom SetVal error: %s has no known type", name ? name : "(null)");
  if (!(type->kinds & kind)) ZFatalError("CSharedCom SetVal error: %s doesn't match type given", name);
  return type;
}

// typeId < 0 takes the type from the name; size 0 takes it from the type or the data.
void CSharedCom::SetValue(const char* name, int typeId, u32 kind, const void* data, u32 size) {
  const CComType* type = TypeForSet(name, typeId, kind);
  // For the pointer type the value is the address itself, so data is redirected to this local copy
  // and any given size is replaced. This is also why a null pointer can be stored although null
  // data is fatal for other types.
  uword pointer = uword(data);
  if (type->id == COMTYPE_POINTER) {
    data = &pointer;
    size = type->size;
  }
  // The sources are tried in order: a given size, the type's fixed size, the text's length with
  // terminator, then the size in the first word. A given size wins over the fixed one, which is
  // how 12 bytes of floats can be stored under an f name.
  if (!size) size = type->size;
  if (!size && IsText(type)) size = data ? u32(strlen(static_cast<const char*>(data))) + 1 : 0;
  if (!size && SizeInFirstWord(type) && data) size = FirstWord(data);
  if (!size || !data) ZFatalError("CSharedCom error!!");
  SetRaw(name, NameSize(name, 0), type, size, data);
}

// Goes straight to SetRaw with the block type, so the name needs no known prefix and a size of 0
// is not fatal here.
void CSharedCom::SetBlock(const char* name, u32 nameSize, const void* data, u32 size) {
  SetRaw(name, NameSize(name, nameSize), CComTypeById(COMTYPE_BLOCK), size, data);
}

void CSharedCom::SetFloatsByName(const char* name, const float* data) {
  SetValue(name, -1, COMKIND_FLOAT, data, 0);
}

// Passes no size: for a data name the first word of the data must therefore hold the full byte
// count, while a name with a fixed-size type takes that size.
void CSharedCom::SetDataByName(const char* name, const void* data) {
  SetValue(name, -1, COMKIND_INT, data, 0);
}

// Storing abc under strName takes 4 bytes, terminator included; null text is fatal for a text
// type.
void CSharedCom::SetText(const char* name, const char* text) { SetValue(name, -1, COMKIND_CHAR, text, 0); }

// Characters in an array are 32-bit words, so a count of 3 stores 12 bytes.
void CSharedCom::SetCharArrayByName(const char* name, const s32* data, int count) {
  SetValue(name, -1, COMKIND_CHAR, data, 4 * u32(count));
}

void CSharedCom::SetIntArrayByName(const char* name, const s32* data, int count) {
  SetValue(name, -1, COMKIND_INT, data, 4 * u32(count));
}

void CSharedCom::SetBytesByName(const char* name, const void* data, u32 size) {
  SetValue(name, -1, COMKIND_CHAR, data, size);
}

void CSharedCom::SetFloatArrayTyped(const char* name, const float* data, int count, int typeId) {
  SetValue(name, typeId, COMKIND_FLOAT, data, 4 * u32(count));
}

void CSharedCom::SetIntArrayTyped(const char* name, const s32* data, int count, int typeId) {
  SetValue(name, typeId, COMKIND_INT, data, 4 * u32(count));
}

void CSharedCom::SetBytesTyped(const char* name, const void* data, u32 size, int typeId) {
  SetValue(name, typeId, COMKIND_CHAR, data, size);
}

void CSharedCom::SetDataTyped(const char* name, const void* data, int typeId) {
  SetValue(name, typeId, COMKIND_INT, data, 0);
}

void CSharedCom::SetTextTyped(const char* name, const char* text, int typeId) {
  SetValue(name, typeId, COMKIND_CHAR, text, 0);
}

// Three references make 16 bytes: the word 16, then the three references. A null table is stored
// like an empty one, as the single word 4.
void CSharedCom::SetRefTabTyped(const char* name, REFTAB* table, int typeId) {
  int count = table ? table->GetCount() : 0;
  std::vector<u32> words(size_t(count) + 1);
  words[0] = 4 * u32(count) + 4;
  for (int i = 0; i < count; ++i) words[size_t(i) + 1] = u32(table->GetAt(i));
  SetValue(name, typeId, COMKIND_INT, words.data(), words[0]);
}

void CSharedCom::SetFloat(const char* name, float value) { SetValue(name, -1, COMKIND_FLOAT, &value, 0); }

void CSharedCom::SetLong(const char* name, s32 value) { SetValue(name, -1, COMKIND_INT, &value, 0); }

void CSharedCom::SetChar(const char* name, s32 value) { SetValue(name, -1, COMKIND_CHAR, &value, 0); }

void CSharedCom::SetBool(const char* name, bool value) {
  // The flag type is four bytes wide, so the bool is widened first; copying from the bool itself
  // would read past it.
  s32 word = value ? 1 : 0;
  SetValue(name, -1, COMKIND_FLAG, &word, 0);
}

void CSharedCom::SetFloatTyped(const char* name, float value, int typeId) {
  SetValue(name, typeId, COMKIND_FLOAT, &value, 0);
}

void CSharedCom::SetLongTyped(const char* name, s32 value, int typeId) {
  SetValue(name, typeId, COMKIND_INT, &value, 0);
}

void CSharedCom::SetIntTyped(const char* name, s32 value, int typeId) { SetLongTyped(name, value, typeId); }

void CSharedCom::SetCharTyped(const char* name, s32 value, int typeId) {
  SetValue(name, typeId, COMKIND_CHAR, &value, 0);
}

// The byte is widened but not reduced to 0 or 1: a 5 is stored as 5, and GetBool turns it into
// true.
void CSharedCom::SetBoolTyped(const char* name, u8 value, int typeId) {
  s32 word = value;
  SetValue(name, typeId, COMKIND_FLAG, &word, 0);
}

namespace {

// What a value of the type holds, in the words of the log.
const char* HeldAs(const CComType* type) {
  switch (type->id) {
    case COMTYPE_BOOL:
      return "a true-or-false value";
    case COMTYPE_CHAR:
      return "a character";
    case COMTYPE_LONG:
      return "a whole number";
    case COMTYPE_FLOAT:
      return "a decimal number";
    case COMTYPE_STRING:
    case COMTYPE_FILE:
      return "a text";
    default:
      return type->printName;
  }
}

// Tests the bits in a fixed order, so a mask of several kinds is named after the first that
// matches.
const char* ReadAs(u32 kind) {
  if (kind & COMKIND_FLAG) return "a true-or-false value";
  if (kind & COMKIND_CHAR) return "a text";
  if (kind & COMKIND_INT) return "a whole number";
  if (kind & COMKIND_FLOAT) return "a decimal number";
  return "an address";
}

// A value read as another kind than it holds is said once; the reader keeps its default.
void ReportKindMismatch(const char* name, const CComType* held, const char* wanted) {
  // The log object may not exist yet or any more, in which case the mismatch goes unreported and
  // the read still fails.
  if (SysCom)
    SysCom->SetSource(ZSRC)->PrintfOnce("ERROR: The value %s holds %s but is read as %s; its default is used",
                                        name, HeldAs(held), wanted);
}

// The whole number a text holds (blanks around it allowed); false for anything else.
bool ParseWholeNumber(const char* text, s32* value) {
  // strtoll sets errno on overflow but does not clear it, so an earlier error would otherwise make
  // a good number fail.
  errno = 0;
  char* end = nullptr;
  long long number = strtoll(text, &end, 10);
  // No digits at all leaves end at the start of the text.
  if (end == text || errno) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything left after the blanks refuses the text, so 12a fails while 12 with a trailing space
  // passes. The range test catches numbers such as 3000000000, which fit a long long but not 32
  // bits.
  if (*end || number < INT32_MIN || number > INT32_MAX) return false;
  *value = s32(number);
  return true;
}

}  // namespace

// Separates an absent name, which is silent, from a wrong kind, which is reported; callers get
// null for both.
CComRecord* CSharedCom::FindForGet(const char* name, u32 kind) {
  CComRecord* record = name ? Find(name, 0) : nullptr;
  if (record && !(record->Type()->kinds & kind)) {
    ReportKindMismatch(name, record->Type(), ReadAs(kind));
    return nullptr;
  }
  return record;
}

// Looks the record up without FindForGet, because a text does not allow the integer kind and would
// be turned away before it could be parsed.
bool CSharedCom::GetInteger(const char* name, s32* dest) {
  CComRecord* record = name ? Find(name, 0) : nullptr;
  if (!record) return false;
  const CComType* type = record->Type();
  s32 value = 0;
  bool read = false;
  // Three cases: a text is parsed, a single four-byte flag, character or integer word is copied,
  // and the rest is reported. An l value of 8 bytes is an array and falls in the last group, as
  // does a float, whose bits would make a meaningless integer.
  if (IsText(type)) {
    read = record->dataSize && ParseWholeNumber(reinterpret_cast<const char*>(record->Data()), &value);
  } else if (type->size == sizeof value && record->dataSize == sizeof value &&
             (type->kinds & (COMKIND_FLAG | COMKIND_CHAR | COMKIND_INT))) {
    memcpy(&value, record->Data(), sizeof value);
    read = true;
  }
  if (!read) {
    ReportKindMismatch(name, type, "a whole number");
    return false;
  }
  *dest = value;
  return true;
}

// Bytes of dest beyond the value's size are left as they were, so a caller that needs them defined
// must set them beforehand.
u32 CSharedCom::CopyOut(CComRecord* record, void* dest, u32 capacity) {
  if (!record || !dest) return 0;
  u32 n = record->dataSize;
  if (n > capacity) {
    ZLOG("WARNING: CSharedCom: %s holds %u bytes, only %u taken", record->Name(), n, capacity);
    n = capacity;
  }
  memcpy(dest, record->Data(), n);
  // Cutting a text drops its terminator, so the last copied byte is replaced: hello into 4 bytes
  // becomes hel and a zero, and 4 is returned. Testing n keeps a capacity of 0 from writing before
  // dest.
  if (n < record->dataSize && n && IsText(record->Type())) static_cast<char*>(dest)[n - 1] = 0;
  return n;
}

// Does no kind check, so the caller gets the bytes of whatever type is stored.
u32 CSharedCom::GetRaw(void* dest, u32 capacity, const char* name, u32 nameSize) {
  CComRecord* record = name ? Find(name, NameSize(name, nameSize)) : nullptr;
  return CopyOut(record, dest, capacity);
}

// Returns the data of any type without a kind check or a copy; the pointer holds only while the
// record stays where it is.
const char* CSharedCom::GetText(const char* name) {
  CComRecord* record = name ? Find(name, 0) : nullptr;
  return record ? reinterpret_cast<const char*>(record->Data()) : nullptr;
}

// Reading a vector this way passes the kind check, but only its first float is taken and the cut
// is logged.
u32 CSharedCom::GetFloatValue(const char* name, float* dest) {
  return CopyOut(FindForGet(name, COMKIND_FLOAT), dest, sizeof *dest);
}

u32 CSharedCom::GetLongValue(const char* name, s32* dest) {
  return CopyOut(FindForGet(name, COMKIND_INT), dest, sizeof *dest);
}

u32 CSharedCom::GetCharValue(const char* name, s32* dest) {
  return CopyOut(FindForGet(name, COMKIND_CHAR), dest, sizeof *dest);
}

u32 CSharedCom::GetBoolValue(const char* name, s32* dest) {
  return CopyOut(FindForGet(name, COMKIND_FLAG), dest, sizeof *dest);
}

// A count of 0 or less becomes capacity 0; a negative one converted to unsigned would otherwise
// look like a huge destination.
u32 CSharedCom::GetFloats(const char* name, float* dest, int count) {
  return CopyOut(FindForGet(name, COMKIND_FLOAT), dest, count > 0 ? u32(count) * sizeof *dest : 0);
}

u32 CSharedCom::GetLongs(const char* name, s32* dest, int count) {
  return CopyOut(FindForGet(name, COMKIND_INT), dest, count > 0 ? u32(count) * sizeof *dest : 0);
}

u32 CSharedCom::GetChars(const char* name, void* dest, u32 capacity) {
  return CopyOut(FindForGet(name, COMKIND_CHAR), dest, capacity);
}

void CSharedCom::GetBool(const char* name, bool* flag) {
  s32 word = 0;
  if (CopyOut(FindForGet(name, COMKIND_FLAG), &word, sizeof word) && flag) *flag = word != 0;
}

// Fills the caller's object and returns it; the accessor refers to this store and does not keep it
// alive.
CComAccessor* CSharedCom::MakeAccessor(CComAccessor* result, uword word) {
  result->store = this;
  result->word = word;
  return result;
}

CComAccessor* CSharedCom::MakeAccessor2(CComAccessor* result, uword word) {
  return MakeAccessor(result, word);
}

void* CSharedCom::GetDataPtr(const char* name, u32) {
  CComRecord* record = name ? Find(name, 0) : nullptr;
  return record ? record->Data() : nullptr;
}

const CComType* CSharedCom::GetType(const char* name) {
  CComRecord* record = name ? Find(name, 0) : nullptr;
  return record ? record->Type() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Status lines

namespace {

// "name[count]" and the elements joined by commas, for the status lines of arrays.
template <class T>
void JoinElements(CComRecord* record, const char* elementFormat, char* label, size_t labelSize, char* values,
                  size_t valuesSize) {
  // Bytes that do not fill a whole element are left out of the count.
  int count = int(record->dataSize / sizeof(T));
  snprintf(label, labelSize, "%s[%d]", record->Name(), count);
  size_t length = 0;
  values[0] = 0;
  // snprintf returns the length the text would have had, so length can pass the buffer's end when
  // a value is cut; this condition then stops the loop before the remaining size wraps around.
  for (int i = 0; i < count && length + 1 < valuesSize; ++i) {
    T value;
    memcpy(&value, record->Data() + size_t(i) * sizeof(T), sizeof value);
    int n = snprintf(values + length, valuesSize - length, elementFormat, value);
    if (n > 0) length += size_t(n);
  }
  // Measured again because length may count characters that were cut. The elements 1, 2 and 3 give
  // 1,2,3 with a trailing comma, which the next step removes; a list cut inside a number may have
  // none.
  length = strlen(values);
  if (length && values[length - 1] == ',') values[length - 1] = 0;
}

}  // namespace

// The type picks the layout. For integers and floats a data size of 4 means a single value, and
// any other size is printed as an array with its element count.
void CSharedCom::PrintRecord(CComRecord* record) {
  const char* name = record->Name();
  const CComType* type = record->Type();
  const u8* data = record->Data();
  char label[300];
  char values[1024];
  switch (type->id) {
    case COMTYPE_LONG:
      if (record->dataSize == 4) {
        ZLOG("int32   %-20s%d", name, s32(FirstWord(data)));
      } else {
        JoinElements<s32>(record, "%d,", label, sizeof label, values, sizeof values);
        ZLOG("int32   %-20s%s", label, values);
      }
      break;
    case COMTYPE_FLOAT:
      if (record->dataSize == 4) {
        float value;
        memcpy(&value, data, sizeof value);
        ZLOG("float  %-20s%.1f", name, value);
      } else {
        JoinElements<float>(record, "%.1f,", label, sizeof label, values, sizeof values);
        ZLOG("float  %-20s%s", label, values);
      }
      break;
    case COMTYPE_REF:
      ZLOG("REF \"%s\" %08x", name, FirstWord(data));
      break;
    case COMTYPE_STRING:
    case COMTYPE_FILE:
      ZLOG("Name \"%s\" Value \"%s\" Type %s", name, reinterpret_cast<const char*>(data), type->printName);
      break;
    case COMTYPE_GEOMREF: {
      s32 ref = s32(FirstWord(data));
      // A negative reference, a lookup that was never connected and an unknown geom all print as
      // No Geom.
      const char* geom = ref >= 0 && s_geomName ? s_geomName(ref) : nullptr;
      ZLOG("Name \"%s\" Value \"%s\" Type %s", name, geom ? geom : "No Geom", type->printName);
      break;
    }
    case COMTYPE_DATA:
    case COMTYPE_GEOMREFTAB:
      ZLOG("Name \"%s\" Length %d Type %s", name, s32(FirstWord(data)), type->printName);
      break;
    default:
      ZLOG("Name \"%s\" Type %s", name, type->printName);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// CCom

CCom::CCom() : m_areaPtr(m_area), m_free(0, AreaSize, 16) {}

// Starts from an empty store and stores each value anew, since m_areaPtr and the index hold
// addresses inside the object and a plain member copy would point into the other store. Clients
// are not copied. The cast is needed because CopyFrom takes a non-const store.
CCom::CCom(const CCom& other) : CCom() { CopyFrom(const_cast<CCom&>(other)); }

CCom::~CCom() {}

// Ranges and index are reset together, because an index entry must always point to a reserved
// range. The client list stays.
void CCom::Clear() {
  m_free.Reset(0, AreaSize);
  m_index.Clear();
}

// Records are never moved here, so one free piece must hold the whole record: two separate pieces
// of 64 bytes have no room for 96.
bool CCom::HasRoomFor(u32 total) {
  for (int i = 0; i < m_free.GetPieceCount(); ++i) {
    if (m_free.GetPiece(i).length >= total) return true;
  }
  return false;
}

// Each index entry is the address of a record, and the entries are compared one after another.
CComRecord* CCom::Find(const char* name, u32 nameSize) {
  if (!name) return nullptr;
  nameSize = NameSize(name, nameSize);
  REFTABITER it;
  m_index.StartLoop(&it);
  while (uword* r = m_index.GetNextRecordNoCheck(&it)) {
    auto* record = reinterpret_cast<CComRecord*>(r[0]);
    if (NameMatches(record, name, nameSize)) return record;
  }
  return nullptr;
}

bool CCom::Exists(const char* name, u32 nameSize) { return Find(name, nameSize) != nullptr; }

bool CCom::Remove(const char* name, u32 nameSize) {
  CComRecord* record = Find(name, nameSize);
  if (!record) return false;
  // The range allocator works with offsets from the start of the area, the index with addresses,
  // hence the two forms of the same record.
  m_free.Free(uword(reinterpret_cast<u8*>(record) - m_areaPtr), record->total);
  m_index.Remove(uword(record));
  return true;
}

// Stores the new record in a fresh range if possible and releases the old one only afterwards, so
// replacing a value usually moves it and gives it a new index entry. On failure the old value is
// still there.
bool CCom::SetRaw(const char* name, u32 nameSize, const CComType* type, u32 dataSize, const void* data) {
  nameSize = NameSize(name, nameSize);
  if (!type || !CheckName(name, nameSize)) return false;
  // Name and data may come from a record of this very store, and reusing the old range would
  // overwrite them. Both copies must exist before any range is freed.
  StableCopy nameCopy, dataCopy;
  name = static_cast<const char*>(nameCopy.Take(name, nameSize, m_areaPtr, m_areaPtr + AreaSize));
  data = dataCopy.Take(data, dataSize, m_areaPtr, m_areaPtr + AreaSize);
  u32 total = CComRecord::TotalFor(nameSize, dataSize);
  uword offset = total <= AreaSize ? m_free.Alloc(total) : RANGEALLOC::NoRange;
  CComRecord* old = Find(name, nameSize);
  if (old) {
    // The old value's room may be what the new one needs; it stays when even that is not enough.
    uword oldStart = uword(reinterpret_cast<u8*>(old) - m_areaPtr);
    m_free.Free(oldStart, old->total);
    if (offset == RANGEALLOC::NoRange) offset = total <= AreaSize ? m_free.Alloc(total) : RANGEALLOC::NoRange;
    if (offset == RANGEALLOC::NoRange) {
      // Nothing was written to the old range and its index entry still stands, so reserving it
      // again fully restores the old value.
      m_free.Reserve(oldStart, old->total);
    } else {
      // Must come before the new record is added: the retry may have returned the old start
      // address, and then both entries would be the same.
      m_index.Remove(uword(old));
    }
  }
  if (offset == RANGEALLOC::NoRange) {
    ZLOG("out of memory in com (%s, %u bytes)\n", name, total);
    Z_FAIL("the named-value store has room for the value");
    return false;
  }
  auto* record = reinterpret_cast<CComRecord*>(m_areaPtr + offset);
  FillRecord(record, total, name, nameSize, type, dataSize, data);
  m_index.Add(uword(record));
  return true;
}

// Values of the same name are replaced and other values here are kept. Copying a store onto itself
// has to stop early, because SetRaw changes the index that the loop is walking.
void CCom::CopyFrom(CCom& other) {
  if (&other == this) return;
  REFTABITER it;
  other.m_index.StartLoopKeepGuard(&it);
  while (uword* r = other.m_index.GetNextRecordNoCheck(&it)) {
    auto* record = reinterpret_cast<CComRecord*>(r[0]);
    SetRaw(record->Name(), record->nameSize, record->Type(), record->dataSize, record->Data());
  }
}

void CCom::PrintStatus() {
  ZLOG("CCom::PrintStatus");
  REFTABITER it;
  m_index.StartLoopKeepGuard(&it);
  while (uword* r = m_index.GetNextRecordNoCheck(&it)) PrintRecord(reinterpret_cast<CComRecord*>(r[0]));
}

// ---------------------------------------------------------------------------------------------
// CGlobalCom

CGlobalCom::CGlobalCom(void* memory, u32 capacity)
    : m_capacity(capacity), m_memory(static_cast<u8*>(memory)) {}

CGlobalCom::~CGlobalCom() {}

// Forgets live and removed records alike; the bytes stay until new records overwrite them.
void CGlobalCom::Clear() { m_used = 0; }

// Steps from record to record by total, so removed records must keep theirs. A total is at least
// 24, which guarantees that the walk moves on.
CComRecord* CGlobalCom::FindLive(const char* name, u32 nameSize) {
  for (u32 offset = 0; offset < m_used; offset += At(offset)->total) {
    CComRecord* record = At(offset);
    if (record->live && NameMatches(record, name, nameSize)) return record;
  }
  return nullptr;
}

CComRecord* CGlobalCom::Find(const char* name, u32 nameSize) {
  return name ? FindLive(name, NameSize(name, nameSize)) : nullptr;
}

bool CGlobalCom::Exists(const char* name, u32 nameSize) { return Find(name, nameSize) != nullptr; }

bool CGlobalCom::Remove(const char* name, u32 nameSize) {
  CComRecord* record = Find(name, nameSize);
  if (!record) return false;
  // The space still counts as used until Compact runs, but LiveTotal no longer includes it.
  record->live = 0;
  return true;
}

u32 CGlobalCom::LiveTotal() {
  u32 total = 0;
  for (u32 offset = 0; offset < m_used; offset += At(offset)->total) {
    if (At(offset)->live) total += At(offset)->total;
  }
  return total;
}

// Removed records count as free room because SetRaw can compact them away: with a capacity of 8192
// and 6000 live bytes, 2192 are available even if the tail is full.
bool CGlobalCom::HasRoomFor(u32 total) { return total <= m_capacity - LiveTotal(); }

// Uses the same sum as SetRaw, counting the old value's record as room. With 24 bytes free and an
// old record of 32, a new record of up to 56 bytes fits.
bool CGlobalCom::FitsText(const char* name, const char* text) {
  u32 nameSize = NameSize(name, 0);
  u32 total = CComRecord::TotalFor(nameSize, text ? u32(strlen(text)) + 1 : 0);
  CComRecord* record = name ? FindLive(name, nameSize) : nullptr;
  return total <= m_capacity - LiveTotal() + (record ? record->total : 0);
}

void CGlobalCom::Compact() {
  u32 write = 0;
  for (u32 offset = 0; offset < m_used;) {
    CComRecord* record = At(offset);
    // Read before the move: a 64-byte record moved down by 32 overwrites its own old header, and
    // the step to the next record would be lost. The overlap is also why memmove is used.
    u32 total = record->total;
    if (record->live) {
      if (write != offset) memmove(m_memory + write, record, total);
      write += total;
    }
    offset += total;
  }
  m_used = write;
}

bool CGlobalCom::SetRaw(const char* name, u32 nameSize, const CComType* type, u32 dataSize,
                        const void* data) {
  nameSize = NameSize(name, nameSize);
  if (!type || !CheckName(name, nameSize)) return false;
  StableCopy nameCopy, dataCopy;
  name = static_cast<const char*>(nameCopy.Take(name, nameSize, m_memory, m_memory + m_capacity));
  data = dataCopy.Take(data, dataSize, m_memory, m_memory + m_capacity);
  u32 total = CComRecord::TotalFor(nameSize, dataSize);
  CComRecord* record = FindLive(name, nameSize);
  // A record of equal total is rewritten in place and keeps its position. With a 5-byte name, data
  // of 1 to 8 bytes all total 32, so small changes in a text's length do not move it. Otherwise
  // the value goes to the end.
  if (!record || record->total != total) {
    // Checked before anything moves, so a value that cannot be stored leaves the old one in place.
    u32 reusable = record ? record->total : 0;
    if (total > m_capacity - LiveTotal() + reusable) {
      ZLOG("out of memory in global com\n");
      Z_FAIL("the global named-value store has room for the value");
      return false;
    }
    // The old record must lose its flag before compaction, or its bytes would be kept and the new
    // record might not fit.
    if (record) record->live = 0;
    // With capacity 8192, 8176 used and 4000 live, a 32-byte record does not fit the 16-byte tail;
    // compacting brings used down to 4000 and the record goes there. The earlier check guarantees
    // that it fits after this.
    if (total > m_capacity - m_used) Compact();
    record = At(m_used);
    m_used += total;
  }
  FillRecord(record, total, name, nameSize, type, dataSize, data);
  return true;
}

// Positions count live records only and shift when one is removed or moves to the end, so removing
// values while counting up would skip some.
bool CGlobalCom::GetNameByIndex(char* dest, u32 destSize, int n) {
  int index = 0;
  for (u32 offset = 0; offset < m_used; offset += At(offset)->total) {
    CComRecord* record = At(offset);
    if (!record->live || index++ != n) continue;
    // The stored size already includes the terminator, and one more zero is written after it, so a
    // 5-byte stored name needs 6 bytes in dest.
    if (!Z_CHECK(dest && destSize >= record->nameSize + 1)) return false;
    memcpy(dest, record->Name(), record->nameSize);
    dest[record->nameSize] = 0;
    return true;
  }
  return false;
}

void CGlobalCom::PrintStatus() {
  // Leaves only live records, so the walk below needs no live test and the free figure is exact.
  // Printing therefore moves records, and pointers taken earlier may no longer be valid.
  Compact();
  for (u32 offset = 0; offset < m_used; offset += At(offset)->total) ZLOG("name:%s\n", At(offset)->Name());
  ZLOG("memory free:%d\n", int(m_capacity - m_used));
  ZLOG("memory used:%d\n", int(m_used));
}
