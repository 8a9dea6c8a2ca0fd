/*
 * Collects strings, signatures, declarations, states, data words and code in separate member
 * tables, and only lays them out as bytes when Body or File is called. Code may refer to labels
 * that are not bound yet: each use leaves a zero word and a fixup, filled in from the label's
 * final position during output. The output methods are const and look strings up without adding
 * any, so whatever they name has to be entered while the image is being assembled. A child image
 * starts its numbering where its parent's tables end, which is why the parent must be complete
 * before Extends.
 */
#include "tools/scriptasm/ppoassembler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Shifts fix the byte order as lowest first on any host: 0x11223344 becomes 44 33 22 11.
void Put32(std::string& out, u32 v) {
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}

void Put16(std::string& out, u16 v) {
  out += char(v);
  out += char(v >> 8);
}

void PutText(std::string& out, const std::string& text) {
  out += text;
  out += '\0';
}

// Overwrites four bytes that are already there, so nothing after them moves.
void Patch32(std::string& out, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (8 * i));
}

}  // namespace

PpoAssembler::PpoAssembler(const char* imageName) : m_name(imageName) {}

// The bases are computed once from the parent's present sizes; anything added to the parent later
// would overlap the child's numbers. A parent with code base 0 and 120 bytes of code gives the
// child code base 120. The parent is kept by pointer for string and event lookups, so it must
// outlive this object. The two slots are inherited, and setting them afterwards replaces them.
void PpoAssembler::Extends(const PpoAssembler& parent, const char* parentFileName) {
  m_parent = &parent;
  m_parentFile = parentFileName;
  m_codeBase = parent.m_codeBase + u32(parent.m_code.size());
  m_dataBase = parent.m_dataBase + u32(parent.m_data.size());
  m_firstString = parent.m_firstString + u32(parent.m_strings.size());
  m_firstEventTable = parent.m_firstEventTable + u32(parent.m_states.size());
  m_firstSignature = parent.m_firstSignature + u32(parent.m_signatures.size());
  m_currentEventSlot = parent.m_currentEventSlot;
  m_controlWordSlot = parent.m_controlWordSlot;
}

void PpoAssembler::UseLibraryDigest() {
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetInstance();
  library->MatchesDigest(libraryDigest);  // computes the digest
  memcpy(libraryDigest, library->GetDigest(), 16);
}

// Searches this image and then its ancestors, and throws instead of adding, since a string entered
// during output could miss a table already written.
u16 PpoAssembler::StringIndex(const char* text) const {
  for (const PpoAssembler* image = this; image; image = image->m_parent) {
    for (size_t i = 0; i < image->m_strings.size(); ++i) {
      if (image->m_strings[i] == text) return u16(image->m_firstString + i);
    }
  }
  throw std::logic_error("string not entered");
}

// Ancestors are searched before the image's own strings, so a text they hold gets no second entry.
// Indexes are 16 bits wide and count through the whole chain of images.
u16 PpoAssembler::String(const char* text) {
  for (const PpoAssembler* image = m_parent; image; image = image->m_parent) {
    for (size_t i = 0; i < image->m_strings.size(); ++i) {
      if (image->m_strings[i] == text) return u16(image->m_firstString + i);
    }
  }
  for (size_t i = 0; i < m_strings.size(); ++i) {
    if (m_strings[i] == text) return u16(m_firstString + i);
  }
  m_strings.emplace_back(text);
  return u16(m_firstString + m_strings.size() - 1);
}

// Appends a new group on each call, even when an earlier one has the same types.
u16 PpoAssembler::Signature(const std::vector<const char*>& types, u32 value) {
  std::vector<u16> names;
  for (const char* type : types) names.push_back(String(type));
  m_signatures.emplace_back(value, names);
  return u16(m_firstSignature + m_signatures.size() - 1);
}

void PpoAssembler::DeclareEvent(const char* name, const std::vector<const char*>& types) {
  // Braces evaluate left to right, so the event's name is entered before the names of its types.
  m_eventDeclarations.push_back({String(name), Signature(types)});
  m_declaredEventNames.emplace_back(name);
}

void PpoAssembler::DeclareUserType(const char* name, const std::vector<const char*>& types) {
  m_userTypeDeclarations.push_back({String(name), Signature(types)});
}

// Ignores case and includes the ancestors, so a child that handles an event of its parent does not
// declare it again.
bool PpoAssembler::EventDeclared(const char* name) const {
  for (const PpoAssembler* image = this; image; image = image->m_parent) {
    for (const std::string& declared : image->m_declaredEventNames) {
      if (StrCmpNoCase(declared.c_str(), name) == 0) return true;
    }
  }
  return false;
}

u32 PpoAssembler::DataWord(u32 value) {
  // The offset is taken before the append: with a data base of 0, the third word gets offset 8.
  u32 offset = m_dataBase + u32(m_data.size());
  Put32(m_data, value);
  return offset;
}

void PpoAssembler::ReferenceGlobal(u32 dataOffset, const char* name) {
  m_referenceGlobals.emplace_back(dataOffset, String(name));
}

void PpoAssembler::UserTypeGlobal(u32 dataOffset, const char* typeName) {
  m_userTypeGlobals.emplace_back(dataOffset, String(typeName));
}

// The index counts within this image alone; the parent's functions do not shift it.
u16 PpoAssembler::Function(Label code) {
  m_functions.push_back(code);
  return u16(m_functions.size() - 1);
}

u16 PpoAssembler::State(const char* name, Label body, const StateOptions& options) {
  // Entered now because StateTable can only look names up.
  String(name);
  for (const char* type : options.variables) String(type);
  for (const Handler& handler : options.handlers) {
    // An event not declared so far gets an empty signature here, so an event with parameters must
    // be declared before the first state that handles it.
    if (!EventDeclared(handler.event)) DeclareEvent(handler.event, {});
  }
  m_states.push_back({name, body, options});
  return u16(m_states.size() - 1);
}

PpoAssembler::Label PpoAssembler::NewLabel() {
  m_labels.push_back(-1);
  return Label(m_labels.size() - 1);
}

// Binding a label again moves it, and every use resolves to the last position. NoLabel or an
// unknown label makes at() throw.
PpoAssembler::Label PpoAssembler::Bind(Label label) {
  m_labels.at(size_t(label)) = s64(m_code.size());
  return label;
}

u32 PpoAssembler::LabelAddress(Label label) const {
  s64 position = m_labels.at(size_t(label));
  if (position < 0) throw std::logic_error("unbound label");
  return m_codeBase + u32(position);
}

u32 PpoAssembler::Address(Label label) const { return LabelAddress(label); }

PpoAssembler& PpoAssembler::Op(u8 opcode) {
  m_code += char(opcode);
  return *this;
}

PpoAssembler& PpoAssembler::U16(u16 value) {
  Put16(m_code, value);
  return *this;
}

PpoAssembler& PpoAssembler::S32(s32 value) {
  Put32(m_code, u32(value));
  return *this;
}

PpoAssembler& PpoAssembler::F32(float value) {
  Put32(m_code, std::bit_cast<u32>(value));
  return *this;
}

PpoAssembler& PpoAssembler::Text(const char* text) {
  PutText(m_code, text);
  return *this;
}

// The zero word holds the place of the address, so code size and later label positions are already
// final and forward references work.
PpoAssembler& PpoAssembler::Code(Label label) {
  m_fixups.emplace_back(u32(m_code.size()), label);
  Put32(m_code, 0);
  return *this;
}

std::string PpoAssembler::ResolvedCode() const {
  // Patches a copy, leaving the zero words in m_code, so output can be repeated or code added
  // afterwards.
  std::string code = m_code;
  for (const auto& [at, label] : m_fixups) Patch32(code, at, LabelAddress(label));
  return code;
}

// The state table with one event table per state, numbered from the image's first.
std::string PpoAssembler::StateTable() const {
  // The variable lists and event tables have varying lengths, so they are gathered apart and
  // joined on at the end, while the fixed-size part carries byte offsets into them.
  std::string out, variables, events;
  u32 n = u32(m_states.size());
  u32 firstState = 0xFFFFFFFF;
  // The lowest body address wins, whatever order the states were added in.
  for (const StateDef& state : m_states) firstState = std::min(firstState, LabelAddress(state.body));
  std::vector<u32> eventOffsets;
  std::vector<u16> variableOffsets;
  for (const StateDef& state : m_states) {
    variableOffsets.push_back(u16(variables.size()));
    Put16(variables, u16(state.options.variables.size()));
    for (const char* type : state.options.variables) Put16(variables, StringIndex(type));
    eventOffsets.push_back(u32(events.size()));
    u32 k = u32(state.options.handlers.size());
    // The pointer difference is the state's index, which works only because the loop variable is a
    // reference into m_states.
    Put32(events, m_firstEventTable + u32(&state - m_states.data()));
    Put16(events, u16(k));
    for (const Handler& handler : state.options.handlers) Put16(events, StringIndex(handler.event));
    // Keeps the handler addresses on a multiple of four. The number, the count and k names take 6
    // + 2k bytes: 8 for one handler, but 10 for two, which needs two more.
    if (k % 2 == 0) Put16(events, 0);
    for (const Handler& handler : state.options.handlers) Put32(events, LabelAddress(handler.code));
  }
  Put32(out, 0);
  Put32(out, n ? firstState : m_codeBase);
  Put32(out, n);
  Put32(out, m_firstEventTable);
  Put32(out, n);
  Put32(out, 0);
  // The length of the variable lists is also the distance from their start to the event tables,
  // which follow them directly.
  Put32(out, u32(variables.size()));
  for (const StateDef& state : m_states) Put32(out, LabelAddress(state.body));
  for (u32 i = 0; i < n; ++i) Put32(out, m_firstEventTable + i);
  for (u32 offset : eventOffsets) Put32(out, offset);
  for (const StateDef& state : m_states) {
    // Each state has an enter and exit pair, with -1 for a missing one.
    Put32(out, u32(OptionalAddress(state.options.enter)));
    Put32(out, u32(OptionalAddress(state.options.exit)));
  }
  for (const StateDef& state : m_states) Put16(out, StringIndex(state.name.c_str()));
  for (u16 offset : variableOffsets) Put16(out, offset);
  for (const StateDef& state : m_states) {
    u16 parent = 0xFFFF;
    // Without a parent name the loop does not run and 0xFFFF stays, as it does when no state of
    // this image has that name. A parent may be added after its child, since the search covers the
    // whole table.
    for (u32 i = 0; state.options.parent && i < n; ++i) {
      if (m_states[i].name == state.options.parent) parent = u16(i);
    }
    Put16(out, parent);
  }
  return out + variables + events;
}

std::string PpoAssembler::Strings() const {
  std::string out, texts;
  Put32(out, m_firstString);
  Put32(out, u32(m_strings.size()));
  for (const std::string& text : m_strings) {
    // Offsets count from the start of the texts, terminators included: "ab" and "c" get 0 and 3.
    Put32(out, u32(texts.size()));
    PutText(texts, text);
  }
  return out + texts;
}

std::string PpoAssembler::Declarations(u32 firstIndex, const std::vector<Declaration>& records) const {
  std::string out;
  Put32(out, firstIndex);
  Put32(out, u32(records.size()));
  for (const Declaration& record : records) {
    Put16(out, record.name);
    Put16(out, record.signature);
  }
  return out;
}

// Records are packed at six bytes each, a 32-bit offset and a 16-bit string index, with no
// padding.
std::string PpoAssembler::Globals(const std::vector<std::pair<u32, u16>>& globals) const {
  std::string out;
  Put32(out, u32(globals.size()));
  for (const auto& [offset, name] : globals) {
    Put32(out, offset);
    Put16(out, name);
  }
  return out;
}

std::string PpoAssembler::DataBlock(std::vector<u32>& offsets) const {
  // Offsets are relative to the start of the block. Slot 0 stays 0, where the image name lies, and
  // slot 8 stays 0 because no table is placed for it.
  offsets.assign(11, 0);
  std::string block;
  PutText(block, m_name);
  auto place = [&](int slot, const std::string& table) {
    offsets[size_t(slot)] = u32(block.size());
    block += table;
  };
  std::string functions;
  Put32(functions, u32(m_functions.size()));
  for (Label f : m_functions) Put32(functions, u32(OptionalAddress(f)));
  std::string states = StateTable();
  std::string code = ResolvedCode();
  place(1, functions);
  place(2, states);
  place(3, Declarations(0, m_eventDeclarations));
  place(4, Declarations(0, m_userTypeDeclarations));
  place(5, Strings());
  place(6, Globals(m_referenceGlobals));
  place(7, Globals(m_userTypeGlobals));
  std::string data, codeSection;
  // The section starts with its own byte count, so its offset points at the count and not at the
  // first data word.
  Put32(data, u32(m_data.size()));
  place(9, data + m_data);
  Put32(codeSection, u32(code.size()));
  place(10, codeSection + code);
  return block;
}

std::string PpoAssembler::Body() const {
  std::vector<u32> offsets;
  // Built first because the header written before the block already contains its table offsets.
  std::string block = DataBlock(offsets);
  std::string out;
  Put32(out, 0);
  Put32(out, std::bit_cast<u32>(version));
  Put32(out, imageWords[0]);
  Put32(out, imageWords[1]);
  for (int i = 0; i < 4; ++i) Put16(out, 0);
  out.append(reinterpret_cast<const char*>(identity), 16);
  out.append(reinterpret_cast<const char*>(libraryDigest), 16);
  // Without an entry label the image starts at its first code byte.
  Put32(out, m_entry == NoLabel ? m_codeBase : LabelAddress(m_entry));
  Put32(out, m_currentEventSlot);
  Put32(out, m_controlWordSlot);
  Put32(out, 0);
  Put32(out, m_codeBase);
  Put32(out, m_dataBase);
  for (u32 offset : offsets) Put32(out, offset);
  Put32(out, u32(block.size()));
  out += block;
  Put32(out, u32(m_signatures.size()));
  Put32(out, m_firstSignature);
  for (const auto& [value, types] : m_signatures) {
    Put32(out, value);
    Put32(out, u32(types.size()));
    // Type names widen to 32 bits here, though string indexes take 16 in the other tables.
    for (u16 type : types) Put32(out, type);
  }
  // An allocated stream never uses its last byte.
  out += '\0';
  return out;
}

// Puts the container around the body: image name, parent file name (empty without a parent), an
// empty text, the symbols, then the body behind its byte count.
std::string PpoAssembler::File() const {
  std::string body = Body();
  std::string out;
  PutText(out, m_name);
  PutText(out, m_parentFile);
  PutText(out, "");
  Put32(out, u32(m_symbols.size()));
  for (const Symbol& symbol : m_symbols) {
    Put32(out, symbol.kind);
    Put32(out, 0);
    Put32(out, symbol.dataOffset);
    PutText(out, symbol.name);
    PutText(out, symbol.valueType);
    PutText(out, "");
    PutText(out, symbol.objectType);
    Put32(out, symbol.hasValue ? 1 : 0);
    // A symbol without a value ends at the flag. With the flag set, only kinds 6, 7 and 8 write a
    // value after it, as an integer, a float's bits or a text, so set hasValue for those kinds
    // only.
    if (!symbol.hasValue) continue;
    if (symbol.kind == 6) Put32(out, symbol.intValue);
    if (symbol.kind == 7) Put32(out, std::bit_cast<u32>(symbol.floatValue));
    if (symbol.kind == 8) PutText(out, symbol.textValue);
  }
  Put32(out, u32(body.size()));
  return out + body;
}
