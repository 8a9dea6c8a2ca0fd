// A loaded compiled script image: code, the initial data segment, states with their event-handler
// tables, common strings, the declarations of events and user types with their signatures, and the
// globals bound per process. An image may extend a parent image; code addresses, data offsets,
// string indexes, event-table numbers and signature numbers are global along the chain, and every
// lookup walks from the image up to its root.
//
// The data block is read once and its tables are used in place. Every table position and count is
// checked against the block when the image loads, so later lookups stay inside it.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Skein_Engine/scriptdispatchmap.h"
#include "engine/Skein_Shared/methodsignature.h"
#include "engine/zstdlib/ztypes.h"

class PpoStreamReader_t;
class OpaqueObjectSerialBuffer_t;
class Process_t;
class ScriptValueArray_t;
class SerialInfo_t;
class SkeinHostDataExchange_t;
class VMImageInfo_t;

// The argument types of one event or user type, with the number the compiler stored beside them.
struct ScriptSignatureGroup_t {
  u32 value = 0;
  MethodSignature_t signature;
};

// The state a process is in, filled by the image on every state switch.
struct ScriptStateRecord_t {
  // The state's address, which is also the code address of its body; -1 before the first switch.
  s32 id = -1;
  s32 entryOffset = -1;
  s32 exitOffset = -1;
  // Number of the state's event-handler table.
  u32 eventTable = 0;
  const char* name = "<NoStateAssigned>";
  u16 variableCount = 0;
  // Position of the variables' type list in the defining image's data block.
  u32 variableTypes = 0;
  // The handler of events the state lists no handler for ("UnknownEvent"); -1 for none.
  s32 defaultHandler = -1;
  VMImageInfo_t* definingImage = nullptr;
  u16 index = 0xFFFF;
};

class VMImageInfo_t {
 public:
  static constexpr float Version = 1.0f;
  static constexpr u16 NoParentState = 0xFFFF;
  static constexpr s32 NoHandler = -1;

  VMImageInfo_t();
  VMImageInfo_t(const VMImageInfo_t&) = delete;
  VMImageInfo_t& operator=(const VMImageInfo_t&) = delete;
  virtual ~VMImageInfo_t();

  // The name of the state with that address along the chain; "<unknown>" when none has it.
  virtual const char* GetStateName(u32 stateAddress);

  // The parent must be set (and loaded) before the child loads.
  void SetParent(VMImageInfo_t* parent) { m_parent = parent; }
  VMImageInfo_t* GetParent() const { return m_parent; }

  // Reads the body. A wrong version or a damaged body is reported, calls the fatal-error hook and
  // answers false. With checkDigest, a library digest that differs from the running library's sets
  // the mismatch flag (the image itself loads).
  bool Load(SerialInfo_t* stream, bool checkDigest, bool* mismatch);
  // False, after the warning block, when the image was compiled against another type library.
  bool CheckLibraryDigest();

  const char* GetName() const;
  // The common string of a global index; null (after the fatal-error hook) for none.
  const char* GetCommonString(u32 index) {
    u32 i = index - m_strings.firstIndex;
    if (i < m_stringTexts.size()) [[likely]]
      return m_stringTexts[i];
    VMImageInfo_t* image = FindStringImage(index);
    return image ? image->m_stringTexts[index - image->m_strings.firstIndex] : nullptr;
  }
  // The text handle of that common string (interned at load); 0 (after the hook) for none.
  u32 GetCommonStringHandle(u32 index);
  // The same for a string of this image itself, without walking the chain; 0 (and no report) for
  // one it does not hold.
  u32 FindOwnStringHandle(u32 index) const {
    u32 i = index - m_strings.firstIndex;
    return i < m_stringHandles.size() ? m_stringHandles[i] : 0;
  }
  // The address of the first state of that name (without regard to case) along the chain; 0 and a
  // warning when none has it.
  u32 GetStateAddrFromName(const char* name);
  bool IsDataAddress(u32 offset);
  const ScriptSignatureGroup_t* FindSignature(u32 index);
  const ScriptSignatureGroup_t* FindEventSignature(u16 eventId);
  const ScriptSignatureGroup_t* FindEventSignatureByName(const char* name);
  const ScriptSignatureGroup_t* FindUserTypeSignature(const char* name);
  // Data-section length of the whole chain.
  u32 GetDataSize();
  // The handler of the event in the numbered table, else the table's "UnknownEvent" handler, else
  // NoHandler. An unknown table number calls the fatal-error hook.
  s32 FindHandler(u32 tableNumber, u16 eventId);

  // States, called on the process's image.
  //
  // Moves the process to the state with that address: fills the record and moves the state
  // variables on the stack between the old and the new state's chains of parent states. An address
  // no image of the chain holds raises "Invalid state address". With rebuild set the variables are
  // made anew for the whole chain (a thread's first switch: its stack holds none yet).
  void SetState(Process_t* process, u32 stateAddress, ScriptStateRecord_t* record, ScriptValueArray_t* stack,
                bool rebuild = false);
  // The image of the chain and the index there of the state with that address.
  bool FindState(u32 stateAddress, VMImageInfo_t** image, u32* index);
  u32 GetStateEventTable(u32 index) const { return U32At(m_states.eventTableNumbers + 4 * index); }
  // The handler the numbered table lists for the event itself, without the "UnknownEvent" fallback.
  s32 FindListedHandler(u32 tableNumber, u16 eventId);
  // False when a function-table entry is -1: the script is an abstract base.
  bool IsInstantiable() const;

  // Per process: makes the data segment (the data sections of the chain, root first) and, with a
  // data exchange, the objects of the user-type and reference globals; releases them again.
  void InitProcessData(Process_t* process, SkeinHostDataExchange_t* exchange);
  void ReleaseProcessData(Process_t* process);
  // The objects of the user-type and reference globals: released (their words zeroed), registered
  // for a save, and saved or restored as their indexes in the save's object table (-1 for none).
  void ReleaseGlobalObjects(Process_t* process);
  void PrepareGlobalObjects(Process_t* process, OpaqueObjectSerialBuffer_t* buffer);
  void SaveGlobalObjects(Process_t* process, SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  void LoadGlobalObjects(Process_t* process, SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  // Zeroes the global objects' words in a copy of a data segment of the given size.
  void ClearGlobalObjectWords(u8* segment, u32 size);

  // A text inside the data blocks of the chain as one position (root image first), and back.
  bool GetTextPosition(const char* text, s32* position);
  const char* GetTextAtPosition(s32 position);

  void DumpSymbols();
  void DumpCommonStrings();
  // "Section_None" to "Section_Stateupdate" for kinds 0 to 10; any other kind calls the fatal-error
  // hook and answers "".
  static const char* GetSectionKindName(u32 kind);

  u32 GetImageWord(int i) const { return m_imageWords[i & 1]; }
  const u8* GetIdentity() const { return m_identity; }
  const u8* GetLibraryDigest() const { return m_libraryDigest; }
  u32 GetEntryPoint() const { return m_entryPoint; }
  u32 GetCurrentEventSlot() const { return m_currentEventSlot; }
  u32 GetControlWordSlot() const { return m_controlWordSlot; }
  u32 GetCodeBase() const { return m_codeBase; }
  u32 GetDataBase() const { return m_dataBase; }
  const u8* GetCode() const { return Block(m_code.position); }
  u32 GetCodeLength() const { return m_code.count; }
  // What the interpreter dispatches on, one entry per code byte (scriptdispatchmap.h).
  const u8* GetDispatchForms() const { return m_dispatch.GetForms(); }
  const u8* GetDataSection() const { return Block(m_data.position); }
  u32 GetDataLength() const { return m_data.count; }
  u32 GetFunctionCount() const { return m_functions.count; }
  // The code address of a function-table entry (-1 for one the image does not implement); an index
  // past the table calls the fatal-error hook and answers -1.
  s32 GetFunction(u32 index) const {
    if (index < m_functions.count) [[likely]]
      return s32(U32At(m_functions.position + 4 * index));
    return FunctionFailed();
  }
  const u8* GetDataBlock() const { return m_block.data(); }
  u32 GetDataBlockSize() const { return u32(m_block.size()); }
  u32 GetUseCount() const { return m_useCount; }

 private:
  // A table inside the data block: where its entries start and how many there are.
  struct View {
    u32 position = 0;
    u32 count = 0;
  };
  struct Declarations {
    u32 firstIndex = 0;
    View records;  // {u16 name index, u16 signature number}
  };
  struct StateTable {
    u32 firstState = 0;
    u32 firstEventTable = 0;
    u32 eventTableCount = 0;
    u32 variableAreaLength = 0;
    View addresses;
    u32 eventTableNumbers = 0;
    u32 eventTableOffsets = 0;
    u32 handlers = 0;
    u32 names = 0;
    u32 variableOffsets = 0;
    u32 parents = 0;
    u32 variableArea = 0;
    u32 eventArea = 0;
  };
  struct EventTable {
    View eventNames;   // u16 common-string indexes
    u32 handlers = 0;  // u32 code addresses
  };
  struct Strings {
    u32 firstIndex = 0;
    View offsets;
    u32 texts = 0;
  };
  using HandlerMap = std::unordered_map<u16, s32>;
  // {u32 data offset, u16 string index}
  static constexpr u32 GlobalRecordSize = 6;

  const u8* Block(u32 position) const { return m_block.data() + position; }
  u32 U32At(u32 position) const {
    u32 v;
    memcpy(&v, Block(position), 4);
    return v;
  }
  u16 U16At(u32 position) const {
    u16 v;
    memcpy(&v, Block(position), 2);
    return v;
  }
  static s32 FunctionFailed();
  // The image of the chain that holds the common string; null (after the hook) for none.
  VMImageInfo_t* FindStringImage(u32 index);
  // Whether size bytes from position lie inside the data block.
  bool InBlock(u64 position, u64 size) const { return position + size <= m_block.size(); }

  bool ReadHeader(PpoStreamReader_t& in);
  bool ReadSignatures(PpoStreamReader_t& in);
  bool SetUpTables(PpoStreamReader_t& in);
  bool SetUpCounted(PpoStreamReader_t& in, u32 tableOffset, u32 recordSize, View* view);
  bool SetUpDeclarations(PpoStreamReader_t& in, u32 tableOffset, Declarations* declarations);
  bool SetUpSection(PpoStreamReader_t& in, u32 tableOffset, View* section);
  bool SetUpStrings(PpoStreamReader_t& in, u32 tableOffset);
  bool SetUpStates(PpoStreamReader_t& in, u32 tableOffset);
  bool CheckStates(PpoStreamReader_t& in);
  bool SetUpEventTables(PpoStreamReader_t& in);
  bool BuildDeclaredEvents(PpoStreamReader_t& in);
  bool BuildHandlerMaps(PpoStreamReader_t& in);

  u32 StateAddress(u32 i) const { return U32At(m_states.addresses.position + 4 * i); }
  u16 StateNameIndex(u32 i) const { return U16At(m_states.names + 2 * i); }
  const ScriptSignatureGroup_t* FindDeclared(const Declarations& declarations, const char* name);
  // The chain of a state: the state, its parent, its parent's parent, ...
  std::vector<u16> StateChain(u32 index) const;
  u32 VariableCount(u32 index) const {
    return U16At(m_states.variableArea + U16At(m_states.variableOffsets + 2 * index));
  }
  void PushStateVariables(Process_t* process, u32 index, ScriptValueArray_t* stack);
  void SwitchVariables(Process_t* process, const ScriptStateRecord_t& old, u32 index,
                       ScriptValueArray_t* stack, bool rebuild);
  void FillRecord(u32 index, ScriptStateRecord_t* record);
  // The images of the chain, root first.
  std::vector<VMImageInfo_t*> ChainFromRoot();
  void BindGlobals(Process_t* process, SkeinHostDataExchange_t* exchange);
  // The data-segment offsets of the object globals of the chain, root first, each image's user-type
  // globals before its reference globals; offsets outside the segment are left out.
  std::vector<u32> GlobalObjectOffsets(u32 segmentSize);

  VMImageInfo_t* m_parent = nullptr;
  u32 m_useCount = 0;

  // Header fields, in file order; the reserved ones are kept so the stream stays in step.
  u32 m_unnamed = 0;
  float m_version = 0.0f;
  u32 m_imageWords[2] = {};
  u16 m_reserved16[4] = {};
  u8 m_identity[16] = {};
  u8 m_libraryDigest[16] = {};
  u32 m_entryPoint = 0;
  u32 m_currentEventSlot = 0;
  u32 m_controlWordSlot = 0;
  u32 m_reserved32 = 0;
  u32 m_codeBase = 0;
  u32 m_dataBase = 0;
  u32 m_tableOffsets[11] = {};

  std::vector<u8> m_block;
  View m_functions;
  StateTable m_states;
  Declarations m_eventDeclarations;
  Declarations m_userTypeDeclarations;
  Strings m_strings;
  // Own common strings by index from the first: their texts and text handles.
  std::vector<const char*> m_stringTexts;
  std::vector<u32> m_stringHandles;
  View m_referenceGlobals;  // {u32 data offset, u16 string index}
  View m_userTypeGlobals;
  View m_data;
  View m_code;
  ScriptDispatchMap_t m_dispatch;
  std::map<u32, EventTable> m_eventTables;

  u32 m_firstSignature = 0;
  std::vector<ScriptSignatureGroup_t> m_signatures;

  std::unordered_map<u16, const ScriptSignatureGroup_t*> m_declaredEvents;
  // Event-table number -> (event id -> handler address); id 0 holds "UnknownEvent".
  std::unordered_map<u32, HandlerMap> m_handlerMaps;
};
