// A small assembler for compiled script files, for the tests and the interpreter benchmark: it lays
// out the container and the image body byte for byte as the engine reads them (tables in the data
// block, the body ending with the spare byte its allocated stream needs, every handled event declared
// with a signature).
//
// Code is written op by op; labels name code positions and resolve to global code addresses
// (code base + position), which are also the state identifiers. A child image continues the
// numbering of its parent (code and data bases, string indexes, event tables, signatures) and
// reuses the parent's strings.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

// A handler of a state: the event's name and the label of its code.
struct PpoHandler {
  const char* event = nullptr;
  int code = -1;
};

struct PpoStateOptions {
  const char* parent = nullptr;             // a state of the same image
  std::vector<const char*> variables = {};  // type names
  int enter = -1;
  int exit = -1;
  std::vector<PpoHandler> handlers = {};
};

struct PpoSymbol {
  u32 kind = 0;
  u32 dataOffset = 0;
  std::string name = {};
  std::string valueType = {};
  std::string objectType = {};
  // A constant follows when set (kinds 6, 7 and 8; kinds 20 and 21 carry none).
  bool hasValue = false;
  u32 intValue = 0;
  float floatValue = 0.0f;
  std::string textValue = {};
};

class PpoAssembler {
 public:
  using Label = int;
  using Handler = PpoHandler;
  using StateOptions = PpoStateOptions;
  using Symbol = PpoSymbol;
  static constexpr Label NoLabel = -1;
  static constexpr s32 NoAddress = -1;

  explicit PpoAssembler(const char* imageName);

  // Continues the parent's numbering; call before anything else is added.
  void Extends(const PpoAssembler& parent, const char* parentFileName);

  // Header fields.
  float version = 1.0f;
  u32 imageWords[2] = {0x11111111, 0x22222222};
  u8 identity[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  u8 libraryDigest[16] = {};
  // The running type library's digest, so a checked load matches.
  void UseLibraryDigest();
  void SetEntry(Label label) { m_entry = label; }
  void SetCurrentEventSlot(u32 dataOffset) { m_currentEventSlot = dataOffset; }
  void SetControlWordSlot(u32 dataOffset) { m_controlWordSlot = dataOffset; }

  // Container.
  void AddSymbol(const Symbol& symbol) { m_symbols.push_back(symbol); }

  // The global index of a common string; the parent's index when the parent has the text.
  u16 String(const char* text);
  // A signature group of type names; its global number.
  u16 Signature(const std::vector<const char*>& types, u32 value = 0);
  void DeclareEvent(const char* name, const std::vector<const char*>& types);
  void DeclareUserType(const char* name, const std::vector<const char*>& types);
  // A 32-bit word appended to the data section; its global data offset.
  u32 DataWord(u32 value = 0);
  void ReferenceGlobal(u32 dataOffset, const char* name);
  void UserTypeGlobal(u32 dataOffset, const char* typeName);
  // A function-table entry; NoLabel stands for one the image does not implement (-1).
  u16 Function(Label code);

  // A state whose body is the label; its index in this image.
  u16 State(const char* name, Label body, const StateOptions& options = {});

  // Code.
  Label NewLabel();
  // Binds the label to the current position.
  Label Bind(Label label);
  Label Here() { return Bind(NewLabel()); }
  // The global code address of a bound label.
  u32 Address(Label label) const;
  u32 CodePosition() const { return u32(m_code.size()); }
  PpoAssembler& Op(u8 opcode);
  PpoAssembler& U16(u16 value);
  PpoAssembler& S32(s32 value);
  PpoAssembler& F32(float value);
  PpoAssembler& Text(const char* text);
  // The label's global code address, resolved when the body is built.
  PpoAssembler& Code(Label label);

  // The image body and the whole file.
  std::string Body() const;
  std::string File() const;

  const char* ImageName() const { return m_name.c_str(); }

 private:
  struct StateDef {
    std::string name;
    Label body;
    StateOptions options;
  };
  struct Declaration {
    u16 name;
    u16 signature;
  };

  // The index of a text already entered.
  u16 StringIndex(const char* text) const;
  std::string DataBlock(std::vector<u32>& offsets) const;
  std::string StateTable() const;
  std::string Strings() const;
  std::string Declarations(u32 firstIndex, const std::vector<Declaration>& records) const;
  std::string Globals(const std::vector<std::pair<u32, u16>>& globals) const;
  std::string ResolvedCode() const;
  u32 LabelAddress(Label label) const;
  s32 OptionalAddress(Label label) const { return label == NoLabel ? NoAddress : s32(LabelAddress(label)); }
  bool EventDeclared(const char* name) const;

  std::string m_name;
  std::string m_parentFile;
  const PpoAssembler* m_parent = nullptr;
  std::vector<Symbol> m_symbols;

  u32 m_codeBase = 0;
  u32 m_dataBase = 0;
  u32 m_firstString = 0;
  u32 m_firstEventTable = 0;
  u32 m_firstSignature = 0;
  Label m_entry = NoLabel;
  u32 m_currentEventSlot = 0;
  u32 m_controlWordSlot = 0;

  std::vector<std::string> m_strings;
  std::vector<std::pair<u32, std::vector<u16>>> m_signatures;
  std::vector<Declaration> m_eventDeclarations;
  std::vector<std::string> m_declaredEventNames;
  std::vector<Declaration> m_userTypeDeclarations;
  std::string m_data;
  std::vector<std::pair<u32, u16>> m_referenceGlobals;
  std::vector<std::pair<u32, u16>> m_userTypeGlobals;
  std::vector<Label> m_functions;
  std::vector<StateDef> m_states;

  std::string m_code;
  std::vector<s64> m_labels;  // positions, -1 while unbound
  std::vector<std::pair<u32, Label>> m_fixups;
};
