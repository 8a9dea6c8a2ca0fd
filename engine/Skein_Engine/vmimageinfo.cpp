/*
 * Reads a compiled script image into one memory block, checks its tables and answers lookups from
 * them. Load works in a fixed order, from the header and block through tables and signatures to
 * the event maps, and later steps rely on what earlier ones placed. Tables are kept as positions
 * in the block, and string handles are made from pointers into it, so the block must not be
 * resized afterwards. Images form a chain in which a child's lookups can go on to its parents; the
 * parent must be set before Load, because the event maps start as copies of the parent's.
 */
#include "engine/Skein_Engine/vmimageinfo.h"

#include <cstring>
#include <iterator>
#include <string>

#include "engine/Skein_Engine/ppostreamreader.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scripthandletable.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Positions of the table offsets in the header.
enum TableOffset {
  FunctionTable = 1,
  StateTableOffset = 2,
  EventDeclarations = 3,
  UserTypeDeclarations = 4,
  CommonStrings = 5,
  ReferenceGlobals = 6,
  UserTypeGlobals = 7,
  DataSection = 9,
  CodeSection = 10,
};

// Seven 32-bit words, of which SetUpStates reads those at 4, 8, 12, 16 and 24; the state arrays
// follow directly.
constexpr u32 StateTableHeaderSize = 28;
// Two 16-bit halves: the common-string index of the name, then the signature index.
constexpr u32 DeclarationRecordSize = 4;

const char* const SectionKindNames[] = {
    "Section_None",         "Section_Constructor",  "Section_Event_handler",   "Section_Enumeration",
    "Section_Inevent_def",  "Section_Usertype_def", "Section_Script_function", "Section_Native_import",
    "Section_Local_import", "Section_Atomic",       "Section_Stateupdate",
};

void PrintDigestWarning(const char* imageName) {
  const std::string stars(74, '*');
  ScriptHostPrint("%s\n", stars.c_str());
  ScriptHostPrint("Warning: Current run-time environment does not match compiled library info\n");
  ScriptHostPrint("         File: '%s'\n", imageName);
  ScriptHostPrint("%s\n", stars.c_str());
}

}  // namespace

VMImageInfo_t::VMImageInfo_t() = default;

VMImageInfo_t::~VMImageInfo_t() {
  // Text values may still name strings of this image; their handles go with it.
  if (!m_block.empty()) ScriptTextHandles().RemoveRange(m_block.data(), m_block.data() + m_block.size());
}

// The name is the text at the start of the block. ReadHeader has made sure that it ends inside the
// block; before that the answer is the empty string.
const char* VMImageInfo_t::GetName() const {
  return m_block.empty() ? "" : reinterpret_cast<const char*>(m_block.data());
}

s32 VMImageInfo_t::FunctionFailed() {
  Z_FAIL("index < m_functions.count");
  return -1;
}

// Loading ----------------------------------------------------------------------------------------

bool VMImageInfo_t::Load(SerialInfo_t* stream, bool checkDigest, bool* mismatch) {
  // The reader starts without a file name, since the image's name is known once the block has been
  // read.
  PpoStreamReader_t in(stream, "");
  stream->Seek(0);
  if (!in.U32(m_unnamed) || !in.Float(m_version)) return false;
  if (m_version != Version) {
    ScriptHostPrint("Stop! Invalid .ppo version loaded (v.%f) -- expects v.%f", double(m_version),
                    double(Version));
    Z_FAIL("the script image is of the interpreter's version");
    return false;
  }
  if (!ReadHeader(in)) return false;
  in.SetFileName(GetName());
  if (!SetUpTables(in) || !ReadSignatures(in)) return false;
  // The dispatch is built from the code section, so SetUpTables must have placed it.
  m_dispatch.Build(GetCode(), GetCodeLength());
  // A foreign digest does not fail the load: the warning is printed, the flag is set if the caller
  // gave one, and the caller decides what to do with the image.
  if (checkDigest && !CheckLibraryDigest() && mismatch) *mismatch = true;
  return BuildDeclaredEvents(in) && BuildHandlerMaps(in);
}

bool VMImageInfo_t::ReadHeader(PpoStreamReader_t& in) {
  bool ok = in.U32(m_imageWords[0]) && in.U32(m_imageWords[1]);
  // Once a read fails, ok stays false and the remaining reads are skipped, so one test at the end
  // covers the whole run.
  for (u16& word : m_reserved16) ok = ok && in.U16(word);
  ok = ok && in.Bytes(m_identity, 16) && in.Bytes(m_libraryDigest, 16);
  ok = ok && in.U32(m_entryPoint) && in.U32(m_currentEventSlot) && in.U32(m_controlWordSlot);
  ok = ok && in.U32(m_reserved32) && in.U32(m_codeBase) && in.U32(m_dataBase);
  for (u32& offset : m_tableOffsets) ok = ok && in.U32(offset);
  u32 size = 0;
  if (!ok || !in.U32(size) || !in.Expect(1, size, "data block size")) return false;
  m_block.resize(size);
  if (!in.Bytes(m_block.data(), size)) return false;
  // The block starts with the image's name.
  if (size == 0 || !memchr(m_block.data(), 0, size)) return in.Fail("image name");
  return true;
}

bool VMImageInfo_t::SetUpTables(PpoStreamReader_t& in) {
  return SetUpDeclarations(in, m_tableOffsets[EventDeclarations], &m_eventDeclarations) &&
         SetUpDeclarations(in, m_tableOffsets[UserTypeDeclarations], &m_userTypeDeclarations) &&
         SetUpStrings(in, m_tableOffsets[CommonStrings]) &&
         SetUpSection(in, m_tableOffsets[DataSection], &m_data) &&
         SetUpSection(in, m_tableOffsets[CodeSection], &m_code) &&
         SetUpStates(in, m_tableOffsets[StateTableOffset]) &&
         SetUpCounted(in, m_tableOffsets[FunctionTable], 4, &m_functions) &&
         SetUpCounted(in, m_tableOffsets[ReferenceGlobals], GlobalRecordSize, &m_referenceGlobals) &&
         SetUpCounted(in, m_tableOffsets[UserTypeGlobals], GlobalRecordSize, &m_userTypeGlobals);
}

// A counted table is a 32-bit count followed by its records, and its offset is taken from the
// start of the block. The size is computed in 64 bits: a count of 0x40000000 with 4-byte records
// would wrap to 0 in 32 bits and pass the check.
bool VMImageInfo_t::SetUpCounted(PpoStreamReader_t& in, u32 tableOffset, u32 recordSize, View* view) {
  if (!InBlock(tableOffset, 4)) return in.Fail("table offset");
  view->count = U32At(tableOffset);
  view->position = tableOffset + 4;
  if (!InBlock(view->position, u64(view->count) * recordSize)) return in.Fail("table count");
  return true;
}

bool VMImageInfo_t::SetUpDeclarations(PpoStreamReader_t& in, u32 tableOffset, Declarations* declarations) {
  if (!InBlock(tableOffset, 4)) return in.Fail("declaration table offset");
  // The word in front of the counted table is the index of its first entry, which is why the table
  // itself starts 4 bytes later.
  declarations->firstIndex = U32At(tableOffset);
  return SetUpCounted(in, tableOffset + 4, DeclarationRecordSize, &declarations->records);
}

bool VMImageInfo_t::SetUpSection(PpoStreamReader_t& in, u32 tableOffset, View* section) {
  // With records of one byte the count is the section's length in bytes.
  return SetUpCounted(in, tableOffset, 1, section);
}

// The string table is a first index, a count, one offset per string and then the texts, with the
// offsets counted from the end of the offset array. For a table at 100 with 3 strings, the count
// is at 104, the offsets at 108 and the texts from 120.
bool VMImageInfo_t::SetUpStrings(PpoStreamReader_t& in, u32 tableOffset) {
  if (!InBlock(tableOffset, 4)) return in.Fail("string table offset");
  m_strings.firstIndex = U32At(tableOffset);
  if (!SetUpCounted(in, tableOffset + 4, 4, &m_strings.offsets)) return false;
  m_strings.texts = m_strings.offsets.position + 4 * m_strings.offsets.count;
  for (u32 i = 0; i < m_strings.offsets.count; ++i) {
    u64 text = u64(m_strings.texts) + U32At(m_strings.offsets.position + 4 * i);
    // A text must start inside the block and have its terminator there too, because it is later
    // read as a plain C string.
    if (text >= m_block.size() || !memchr(Block(u32(text)), 0, m_block.size() - text))
      return in.Fail("common string");
  }
  // Each text is interned once here: pushing it is then a table lookup.
  m_stringTexts.resize(m_strings.offsets.count);
  m_stringHandles.resize(m_strings.offsets.count);
  for (u32 i = 0; i < m_strings.offsets.count; ++i) {
    m_stringTexts[i] =
        reinterpret_cast<const char*>(Block(m_strings.texts + U32At(m_strings.offsets.position + 4 * i)));
    // The handle is tied to an address inside m_block, which is how the destructor can remove this
    // image's handles by address range.
    m_stringHandles[i] = ScriptTextHandles().Intern(m_stringTexts[i]);
  }
  return true;
}

bool VMImageInfo_t::SetUpStates(PpoStreamReader_t& in, u32 tableOffset) {
  if (!InBlock(tableOffset, StateTableHeaderSize)) return in.Fail("state table offset");
  StateTable& s = m_states;
  s.firstState = U32At(tableOffset + 4);
  s.addresses.count = U32At(tableOffset + 8);
  s.firstEventTable = U32At(tableOffset + 12);
  s.eventTableCount = U32At(tableOffset + 16);
  s.variableAreaLength = U32At(tableOffset + 24);
  // Widened to 64 bits so that the array sizes below, up to 8 * n, cannot wrap before they are
  // checked.
  u64 n = s.addresses.count, m = s.eventTableCount;
  u64 position = tableOffset + StateTableHeaderSize;
  // Walk the arrays in file order, each checked before the next starts.
  auto take = [&](u64 size, u32* start) {
    // The start is stored after the range has passed, so narrowing it to 32 bits loses nothing.
    if (!InBlock(position, size)) return false;
    *start = u32(position);
    position += size;
    return true;
  };
  // The order of these calls is the file layout. For a table at 100 with 3 states and 1 event
  // table, the addresses start at 128, the event table numbers at 140, the event table offsets at
  // 152, the handlers at 156, the names at 180, the variable offsets at 186, the parents at 192
  // and the variable area at 198. The last call takes no bytes and just notes where the event area
  // begins.
  bool ok = take(4 * n, &s.addresses.position) && take(4 * n, &s.eventTableNumbers) &&
            take(4 * m, &s.eventTableOffsets) && take(8 * n, &s.handlers) && take(2 * n, &s.names) &&
            take(2 * n, &s.variableOffsets) && take(2 * n, &s.parents) &&
            take(s.variableAreaLength, &s.variableArea) && take(0, &s.eventArea);
  if (!ok) return in.Fail("state table");
  return CheckStates(in) && SetUpEventTables(in);
}

// Checks the indices and offsets inside the state arrays, so that later code can read a state's
// variables and follow its parents without leaving the tables or looping for good.
bool VMImageInfo_t::CheckStates(PpoStreamReader_t& in) {
  const StateTable& s = m_states;
  u32 n = s.addresses.count;
  for (u32 i = 0; i < n; ++i) {
    u32 declaration = U16At(s.variableOffsets + 2 * i);
    if (u64(declaration) + 2 > s.variableAreaLength) return in.Fail("state variable declaration");
    u32 count = U16At(s.variableArea + declaration);
    // A declaration is a 16-bit count followed by that many 16-bit entries. At offset 10 with 3
    // entries it needs 2 + 6 bytes, so the area must be at least 18 bytes long.
    if (u64(declaration) + 2 + 2 * u64(count) > s.variableAreaLength) return in.Fail("state variable count");
    // A parent chain ends in a root state within as many steps as there are states.
    u32 state = i, steps = 0;
    while (state != NoParentState) {
      u16 parent = U16At(s.parents + 2 * state);
      if (parent != NoParentState && parent >= n) return in.Fail("parent state index");
      // A chain without a repeat visits at most n states. With two states that name each other as
      // parent, the third step exceeds 2 and the image is refused.
      if (++steps > n) return in.Fail("parent states in a cycle");
      state = parent;
    }
  }
  return true;
}

bool VMImageInfo_t::SetUpEventTables(PpoStreamReader_t& in) {
  const StateTable& s = m_states;
  for (u32 j = 0; j < s.eventTableCount; ++j) {
    // Event table offsets count from the event area, which begins right behind the variable area.
    u64 position = u64(s.eventArea) + U32At(s.eventTableOffsets + 4 * j);
    if (!InBlock(position, 6)) return in.Fail("event table offset");
    EventTable table;
    u32 number = U32At(u32(position));
    table.eventNames.count = U16At(u32(position) + 4);
    table.eventNames.position = u32(position) + 6;
    // The names take 2 bytes each after a 6-byte head, so an even count needs 2 bytes of padding:
    // 2 names end at 10 and the handlers start at 12, while 3 names end at 12 and need none.
    u32 k = table.eventNames.count;
    // Handler addresses start at a multiple of 4 from the table start.
    u64 handlers = position + 6 + 2 * u64(k) + (k % 2 == 0 ? 2 : 0);
    if (!InBlock(handlers, 4 * u64(k))) return in.Fail("event table");
    table.handlers = u32(handlers);
    // Should a number occur twice, the later table replaces the earlier one.
    m_eventTables[number] = table;
  }
  return true;
}

// The signatures come from the stream behind the block, not from the block itself. Their types are
// given as common-string indices, so the string table must be set up first; an unknown type fails
// the load.
bool VMImageInfo_t::ReadSignatures(PpoStreamReader_t& in) {
  u32 count = 0;
  if (!in.U32(count) || !in.U32(m_firstSignature) || !in.Expect(count, 8, "signature count")) return false;
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetInstance();
  // The vector gets its full size before it is filled, and the event map built later keeps
  // pointers to its groups, so it must not grow after loading.
  m_signatures.resize(count);
  for (ScriptSignatureGroup_t& group : m_signatures) {
    u32 n = 0;
    if (!in.U32(group.value) || !in.U32(n) || !in.Expect(n, 4, "signature type count")) return false;
    for (u32 i = 0; i < n; ++i) {
      u32 index = 0;
      if (!in.U32(index)) return false;
      const char* typeName = GetCommonString(index);
      RunTimeTypeEntry_t* type = typeName ? library->FindType(typeName) : nullptr;
      if (!type) {
        ScriptHostPrint("Stop! Unknown type '%s' in a signature of '%s'\n", typeName ? typeName : "",
                        GetName());
        Z_FAIL("every type of a signature is known");
        return false;
      }
      group.signature.AddType(type);
    }
  }
  return true;
}

bool VMImageInfo_t::CheckLibraryDigest() {
  if (RunTimeTypeLibrary_t::GetInstance()->MatchesDigest(m_libraryDigest)) return true;
  PrintDigestWarning(GetName());
  return false;
}

bool VMImageInfo_t::BuildDeclaredEvents(PpoStreamReader_t& in) {
  SKEINEventIds* ids = SKEINEventIds::GetInstance();
  if (!ids) return in.Fail("no event-name table");
  // The copied entries point at signature groups owned by the parent, so the parent image must
  // outlive this one. Declarations added below replace an inherited entry of the same event name.
  if (m_parent) m_declaredEvents = m_parent->m_declaredEvents;
  const View& records = m_eventDeclarations.records;
  for (u32 i = 0; i < records.count; ++i) {
    const char* name = GetCommonString(U16At(records.position + 4 * i));
    const ScriptSignatureGroup_t* group = FindSignature(U16At(records.position + 4 * i + 2));
    if (!name) return in.Fail("event declaration name");
    if (!group) return in.Fail("event declaration signature");
    m_declaredEvents[ids->GetId(name)] = group;
  }
  return true;
}

bool VMImageInfo_t::BuildHandlerMaps(PpoStreamReader_t& in) {
  SKEINEventIds* ids = SKEINEventIds::GetInstance();
  if (!ids) return in.Fail("no event-name table");
  // Inheritance works by whole tables: a table of this image replaces the parent's table of the
  // same number and is not merged with it, while other numbers keep the parent's map.
  if (m_parent) m_handlerMaps = m_parent->m_handlerMaps;
  for (const auto& [number, table] : m_eventTables) {
    HandlerMap map;
    s32 unknownEvent = NoHandler;
    for (u32 k = 0; k < table.eventNames.count; ++k) {
      u16 nameIndex = U16At(table.eventNames.position + 2 * k);
      const char* name = GetCommonString(nameIndex);
      if (!name) return in.Fail("event handler name");
      u16 id = ids->GetId(name);
      ids->SetValue(id, nameIndex);
      auto address = s32(U32At(table.handlers + 4 * k));
      // The first handler listed for a name wins.
      map.emplace(id, address);
      if (unknownEvent == NoHandler && StrCmpNoCase(name, "UnknownEvent") == 0) unknownEvent = address;
    }
    // Given ids start at 1, which leaves key 0 for the fallback that FindHandler uses: the
    // "UnknownEvent" handler, or NoHandler when the table lists none.
    map[0] = unknownEvent;
    m_handlerMaps[number] = std::move(map);
  }
  return true;
}

// Lookups ----------------------------------------------------------------------------------------

u32 VMImageInfo_t::GetCommonStringHandle(u32 index) {
  // The handle was made when the image was loaded, so this finds the owning image and takes the
  // slot relative to its first index.
  VMImageInfo_t* image = FindStringImage(index);
  return image ? image->m_stringHandles[index - image->m_strings.firstIndex]
               : ScriptHandleTable_t::NullHandle;
}

// Finds the image whose index range holds the string, from this one towards the root. If the
// parent has strings 0 to 39 and this image 40 to 49, index 45 is slot 5 here and index 12 goes on
// to the parent. Index 55 stops here, since it is not below 40, and raises the exception. An image
// without strings is passed over whatever its first index says.
VMImageInfo_t* VMImageInfo_t::FindStringImage(u32 index) {
  VMImageInfo_t* image = this;
  while (image->m_strings.offsets.count == 0 || index < image->m_strings.firstIndex) {
    image = image->m_parent;
    // The first image of the chain holds the lowest string indices.
    if (!Z_CHECK(image)) return nullptr;
  }
  if (index - image->m_strings.firstIndex >= image->m_strings.offsets.count) {
    RaiseScriptException(ZSRC, "Event index out of range");
    return nullptr;
  }
  return image;
}

const char* VMImageInfo_t::GetStateName(u32 stateAddress) {
  for (VMImageInfo_t* image = this; image; image = image->m_parent) {
    for (u32 i = 0; i < image->m_states.addresses.count; ++i) {
      if (image->StateAddress(i) != stateAddress) continue;
      // The name index is resolved from the image that holds the state, since a parent cannot see
      // the strings of its children.
      const char* name = image->GetCommonString(image->StateNameIndex(i));
      return name ? name : "<unknown>";
    }
  }
  return "<unknown>";
}

// The search starts at this image, so its state hides a parent's state of the same name. A null or
// unknown name gives 0 after a warning.
u32 VMImageInfo_t::GetStateAddrFromName(const char* name) {
  for (VMImageInfo_t* image = this; image; image = image->m_parent) {
    for (u32 i = 0; i < image->m_states.addresses.count; ++i) {
      const char* stateName = image->GetCommonString(image->StateNameIndex(i));
      if (stateName && name && StrCmpNoCase(stateName, name) == 0) return image->StateAddress(i);
    }
  }
  ScriptHostPrint("WARNING: getStateAddrFromName didnt find state %s", name ? name : "");
  return 0;
}

bool VMImageInfo_t::IsDataAddress(u32 offset) {
  for (VMImageInfo_t* image = this; image; image = image->m_parent) {
    // The end is exclusive and computed in 64 bits so that it cannot wrap: a base of 100 with 20
    // bytes covers 100 to 119.
    if (offset >= image->m_dataBase && u64(offset) < u64(image->m_dataBase) + image->m_data.count)
      return true;
  }
  return false;
}

// Signature indices run across the chain, with m_firstSignature marking where an image's own
// begin; an index that no image covers gives null.
const ScriptSignatureGroup_t* VMImageInfo_t::FindSignature(u32 index) {
  for (VMImageInfo_t* image = this; image; image = image->m_parent) {
    u64 first = image->m_firstSignature;
    if (index >= first && index < first + image->m_signatures.size())
      return &image->m_signatures[index - first];
  }
  return nullptr;
}

// No walk up the chain is needed, because BuildDeclaredEvents has already merged the parents'
// declarations into this map.
const ScriptSignatureGroup_t* VMImageInfo_t::FindEventSignature(u16 eventId) {
  auto it = m_declaredEvents.find(eventId);
  return it == m_declaredEvents.end() ? nullptr : it->second;
}

// Searches the declarations of one image by name, without regard to case; the callers walk the
// chain and keep null names out. The first match decides, even when its signature index leads to
// null.
const ScriptSignatureGroup_t* VMImageInfo_t::FindDeclared(const Declarations& declarations,
                                                          const char* name) {
  for (u32 i = 0; i < declarations.records.count; ++i) {
    u32 record = declarations.records.position + 4 * i;
    const char* declared = GetCommonString(U16At(record));
    if (declared && StrCmpNoCase(declared, name) == 0) return FindSignature(U16At(record + 2));
  }
  return nullptr;
}

// Compares the declared names themselves, so asking for an unknown event does not enter it in the
// event-name table. The image nearest to this one wins.
const ScriptSignatureGroup_t* VMImageInfo_t::FindEventSignatureByName(const char* name) {
  if (!name) return nullptr;
  for (VMImageInfo_t* image = this; image; image = image->m_parent) {
    if (const ScriptSignatureGroup_t* group = image->FindDeclared(image->m_eventDeclarations, name))
      return group;
  }
  return nullptr;
}

const ScriptSignatureGroup_t* VMImageInfo_t::FindUserTypeSignature(const char* name) {
  if (!name) return nullptr;
  for (VMImageInfo_t* image = this; image; image = image->m_parent) {
    if (const ScriptSignatureGroup_t* group = image->FindDeclared(image->m_userTypeDeclarations, name))
      return group;
  }
  return nullptr;
}

// Adds up the data sections of the whole chain: 20 bytes here and 100 in the parent make 120.
u32 VMImageInfo_t::GetDataSize() {
  u64 size = 0;
  for (VMImageInfo_t* image = this; image; image = image->m_parent) size += image->m_data.count;
  return u32(size);
}

// An unknown table number calls the fatal-error hook, but an event missing from a known table is
// normal and falls back to key 0. With event 5 at 0x40 and "UnknownEvent" at 0x80, event 7 gives
// 0x80; without that handler it gives NoHandler.
s32 VMImageInfo_t::FindHandler(u32 tableNumber, u16 eventId) {
  auto table = m_handlerMaps.find(tableNumber);
  if (!Z_CHECK(table != m_handlerMaps.end())) return NoHandler;
  auto handler = table->second.find(eventId);
  if (handler == table->second.end()) handler = table->second.find(0);
  return handler == table->second.end() ? NoHandler : handler->second;
}

// Dumps ------------------------------------------------------------------------------------------

void VMImageInfo_t::DumpSymbols() {
  // Lists this image's own declarations, though their names and signatures may be found in a
  // parent.
  for (const Declarations* declarations : {&m_eventDeclarations, &m_userTypeDeclarations}) {
    ScriptHostPrint("Offset = %u\n", declarations->firstIndex);
    ScriptHostPrint("Num    = %u\n", declarations->records.count);
    for (u32 i = 0; i < declarations->records.count; ++i) {
      u32 record = declarations->records.position + 4 * i;
      const char* name = GetCommonString(U16At(record));
      u16 signature = U16At(record + 2);
      const ScriptSignatureGroup_t* group = FindSignature(signature);
      ScriptHostPrint("%-30s - %02i (%i symbols)\n", name ? name : "", signature,
                      group ? int(group->signature.GetTypeCount()) : 0);
    }
  }
}

void VMImageInfo_t::DumpCommonStrings() {
  ScriptHostPrint("commonStringNameIndex Names:\n");
  for (u32 i = 0; i < m_strings.offsets.count; ++i) {
    // Prints the chain-wide index that byte code and tables use, not the position in this image's
    // table.
    u32 index = m_strings.firstIndex + i;
    const char* text = GetCommonString(index);
    ScriptHostPrint("%5u %s\n", index, text ? text : "");
  }
}

const char* VMImageInfo_t::GetSectionKindName(u32 kind) {
  if (!Z_CHECK(kind < std::size(SectionKindNames))) return "";
  return SectionKindNames[kind];
}
