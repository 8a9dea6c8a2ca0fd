// States of an image as processes use them: the state switch with its state variables, handler
// lookups by state, and the per-process data segment with its globals.
#include <algorithm>
#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/scriptvalue.h"
#include "engine/Skein_Shared/skeinhostdataexchange.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

bool Contains(const std::vector<u16>& states, u16 state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

}  // namespace

// Checks this image's own function table, not its parent's. A single entry of 0xFFFFFFFF, read as
// -1, makes the answer false; an empty table answers true.
bool VMImageInfo_t::IsInstantiable() const {
  for (u32 i = 0; i < m_functions.count; ++i) {
    if (s32(U32At(m_functions.position + 4 * i)) == -1) return false;
  }
  return true;
}

// Walks from this image to the root and compares every state address for an exact match, so an
// address inside a state's body does not find that state. The outputs are written only on success.
bool VMImageInfo_t::FindState(u32 stateAddress, VMImageInfo_t** image, u32* index) {
  for (VMImageInfo_t* q = this; q; q = q->m_parent) {
    if (q->m_states.firstState > stateAddress) continue;
    for (u32 i = 0; i < q->m_states.addresses.count; ++i) {
      if (q->StateAddress(i) != stateAddress) continue;
      *image = q;
      *index = i;
      return true;
    }
  }
  return false;
}

// An unknown table number and an event the table does not list give the same NoHandler, and
// neither is reported. Event id 0 asks for the "UnknownEvent" handler itself.
s32 VMImageInfo_t::FindListedHandler(u32 tableNumber, u16 eventId) {
  auto table = m_handlerMaps.find(tableNumber);
  if (table == m_handlerMaps.end()) return NoHandler;
  auto handler = table->second.find(eventId);
  return handler == table->second.end() ? NoHandler : handler->second;
}

// The result runs from the innermost state outwards, the given state first and its root state
// last. SwitchVariables relies on this order.
std::vector<u16> VMImageInfo_t::StateChain(u32 index) const {
  std::vector<u16> chain;
  // Parent indexes were checked at load: the chain ends in a root state.
  for (u32 state = index; state != NoParentState; state = U16At(m_states.parents + 2 * state))
    chain.push_back(u16(state));
  return chain;
}

void VMImageInfo_t::SetState(Process_t* process, u32 stateAddress, ScriptStateRecord_t* record,
                             ScriptValueArray_t* stack, bool rebuild) {
  VMImageInfo_t* image;
  u32 index;
  if (!FindState(stateAddress, &image, &index)) {
    RaiseScriptException(ZSRC, "Invalid state address");
    return;
  }
  // The variables must move before the record is filled: SwitchVariables reads the old state from
  // the same record that FillRecord then overwrites.
  image->SwitchVariables(process, *record, index, stack, rebuild);
  image->FillRecord(index, record);
}

void VMImageInfo_t::FillRecord(u32 index, ScriptStateRecord_t* record) {
  // A declaration is a u16 count followed by one u16 type-name index per variable. The offset
  // counts from the start of this image's variable area, so the position stored in the record is
  // meaningful only together with definingImage.
  u32 declaration = m_states.variableArea + U16At(m_states.variableOffsets + 2 * index);
  record->index = u16(index);
  record->id = s32(StateAddress(index));
  // Each state has an 8-byte pair, entry address first and exit address second: state 2 has them
  // at 16 and 20.
  record->entryOffset = s32(U32At(m_states.handlers + 8 * index));
  record->exitOffset = s32(U32At(m_states.handlers + 8 * index + 4));
  const char* name = GetCommonString(StateNameIndex(index));
  record->name = name ? name : "<unknown>";
  record->variableCount = U16At(declaration);
  record->variableTypes = declaration + 2;
  record->eventTable = GetStateEventTable(index);
  record->defaultHandler = FindHandler(record->eventTable, 0);
  record->definingImage = this;
}

// Moves the state variables from the record's state to state index of this image. Within one
// image only the states left and entered change; a switch into another image (or a rebuild)
// makes the whole stack anew.
void VMImageInfo_t::SwitchVariables(Process_t* process, const ScriptStateRecord_t& old, u32 index,
                                    ScriptValueArray_t* stack, bool rebuild) {
  // The stack keeps the outermost state's variables at the bottom and the innermost state's on
  // top, so leaving states means popping exactly as many slots as they declare.
  std::vector<u16> newChain = StateChain(index), enter;
  u32 leaveCount = 0;
  if (rebuild || old.definingImage != this || old.index == NoParentState) {
    stack->PopAll();
    enter = newChain;
  } else {
    std::vector<u16> oldChain = StateChain(old.index);
    // Switching to the state the process is already in matches at the first element, so nothing is
    // popped or pushed and the variables keep their values.
    auto meetsNew = std::find(oldChain.begin(), oldChain.end(), u16(index));
    if (meetsNew != oldChain.end()) {
      // Back up to an enclosing state: only the states below it are left.
      for (auto it = oldChain.begin(); it != meetsNew; ++it) leaveCount += VariableCount(*it);
    } else {
      // Collects new states until one is also in the old chain. With old chain 3, 1, 0 and new
      // chain 4, 1, 0, state 4 is entered, the variables of state 3 are popped, and those of 1 and
      // 0 stay untouched.
      size_t common = 0;
      while (common < newChain.size() && !Contains(oldChain, newChain[common]))
        enter.push_back(newChain[common++]);
      // The chains share no state, so enter already holds the whole new chain and the stack starts
      // empty.
      if (common == newChain.size()) {
        stack->PopAll();
      } else {
        for (u16 state : oldChain) {
          if (state == newChain[common]) break;
          leaveCount += VariableCount(state);
        }
      }
    }
  }
  for (u32 i = 0; i < leaveCount; ++i) stack->Pop();
  // enter lists the innermost state first; pushing in reverse puts parents below their children,
  // as the pops above expect.
  for (auto it = enter.rbegin(); it != enter.rend(); ++it) PushStateVariables(process, *it, stack);
}

void VMImageInfo_t::PushStateVariables(Process_t* process, u32 index, ScriptValueArray_t* stack) {
  u32 declaration = m_states.variableArea + U16At(m_states.variableOffsets + 2 * index);
  u32 count = U16At(declaration);
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetIfExists();
  for (u32 v = 0; v < count; ++v) {
    const char* typeName = GetCommonString(U16At(declaration + 2 + 2 * v));
    ScriptValue_t* slot = stack->Push();
    if (!slot) return;
    RunTimeTypeEntry_t* type = library && typeName ? library->FindType(typeName) : nullptr;
    // A known type without a factory is a plain value and starts at zero; anything else needs an
    // object.
    if (type && !type->GetFactory()) {
      if (StrCmpNoCase(type->GetStorageName(), "float") == 0) {
        slot->SetFloat(0.0f);
      } else {
        slot->SetInt(0);
      }
      continue;
    }
    // Interface and opaque types, and user types of the script.
    OpaqueType_t* object = typeName ? process->CreateObjectByType(typeName) : nullptr;
    // The slot stays on the stack even without an object, so the number of slots still matches the
    // declared count that a later switch pops.
    if (!Z_CHECK(object)) continue;
    // When the slot does not take the object, the new reference is still held here and has to be
    // given back.
    if (!slot->TakeObject(object)) object->Release();
  }
}

// Process data -----------------------------------------------------------------------------------

std::vector<VMImageInfo_t*> VMImageInfo_t::ChainFromRoot() {
  std::vector<VMImageInfo_t*> chain;
  for (VMImageInfo_t* image = this; image; image = image->m_parent) chain.insert(chain.begin(), image);
  return chain;
}

void VMImageInfo_t::InitProcessData(Process_t* process, SkeinHostDataExchange_t* exchange) {
  u32 size = GetDataSize();
  auto* segment = static_cast<u8*>(EngineAlloc(size ? size : 1));
  u32 offset = 0;
  // Data offsets are global along the chain, so the sections must lie root first without gaps:
  // with 100 bytes in the root and 40 in the child, the child's data starts at offset 100.
  for (VMImageInfo_t* image : ChainFromRoot()) {
    memcpy(segment + offset, image->GetDataSection(), image->m_data.count);
    offset += image->m_data.count;
  }
  process->SetDataSegment(segment, size);
  // Words that hold objects hold handles of this run; whatever the file put there is no object.
  for (u32 at : GlobalObjectOffsets(size)) {
    if (IsDataAddress(at)) memset(segment + at, 0, 4);
  }
  if (exchange) {
    for (VMImageInfo_t* image : ChainFromRoot()) image->BindGlobals(process, exchange);
  }
  ++m_useCount;
}

void VMImageInfo_t::BindGlobals(Process_t* process, SkeinHostDataExchange_t* exchange) {
  for (u32 i = 0; i < m_userTypeGlobals.count; ++i) {
    u32 record = m_userTypeGlobals.position + GlobalRecordSize * i;
    u32 offset = U32At(record);
    const char* typeName = GetCommonString(U16At(record + 4));
    // The record belongs to this image, but its offset is checked against the process's image,
    // whose chain covers the whole segment. A skipped global keeps the 0 written by
    // InitProcessData.
    if (!process->GetImage()->IsDataAddress(offset) || !typeName) {
      RaiseScriptException(ZSRC, "");
      continue;
    }
    // A missing signature is only printed; creation is still tried, and a failure there stores 0.
    if (!process->GetImage()->FindUserTypeSignature(typeName))
      ScriptHostPrint("Unable to produce required user type '%s'\n", typeName);
    OpaqueType_t* object = process->CreateObjectByType(typeName);
    process->WriteDataWord(offset, object ? object->GetHandle() : 0);
  }
  for (u32 i = 0; i < m_referenceGlobals.count; ++i) {
    u32 record = m_referenceGlobals.position + GlobalRecordSize * i;
    u32 offset = U32At(record);
    const char* name = GetCommonString(U16At(record + 4));
    if (!process->GetImage()->IsDataAddress(offset) || !name) {
      RaiseScriptException(ZSRC, "");
      continue;
    }
    // The global's name is both the entry looked for and the type asked for.
    OpaqueType_t* reference = exchange->ResolveReference(name, name, process);
    process->WriteDataWord(offset, reference ? reference->GetHandle() : 0);
  }
}

// Saving and loading walk this list and exchange one index per entry without storing the offset,
// so the order and the filter must be the same on both sides.
std::vector<u32> VMImageInfo_t::GlobalObjectOffsets(u32 segmentSize) {
  std::vector<u32> offsets;
  for (VMImageInfo_t* image : ChainFromRoot()) {
    for (const View* globals : {&image->m_userTypeGlobals, &image->m_referenceGlobals}) {
      for (u32 i = 0; i < globals->count; ++i) {
        u32 offset = image->U32At(globals->position + GlobalRecordSize * i);
        // The sum is made in 64 bits because an offset such as 0xFFFFFFFE plus 4 would wrap to 2
        // and pass the test.
        if (u64(offset) + 4 <= segmentSize) offsets.push_back(offset);
      }
    }
  }
  return offsets;
}

void VMImageInfo_t::ReleaseGlobalObjects(Process_t* process) {
  for (u32 offset : GlobalObjectOffsets(process->GetDataSegmentSize())) {
    u32 handle = 0;
    memcpy(&handle, process->GetDataSegment() + offset, 4);
    if (OpaqueType_t* object = OpaqueType_t::FromHandle(handle)) process->ReleaseCreatedObject(object);
    // Zeroing the word keeps a second release, or another record with the same offset, from
    // releasing the object again.
    memset(process->GetDataSegment() + offset, 0, 4);
  }
}

void VMImageInfo_t::ReleaseProcessData(Process_t* process) {
  // The handles are read from the segment, so the objects must go before its memory is freed.
  ReleaseGlobalObjects(process);
  EngineFree(process->GetDataSegment());
  process->SetDataSegment(nullptr, 0);
  if (m_useCount) --m_useCount;
}

// Texts ------------------------------------------------------------------------------------------

bool VMImageInfo_t::GetTextPosition(const char* text, s32* position) {
  u64 base = 0;
  auto address = reinterpret_cast<uintptr_t>(text);
  for (VMImageInfo_t* image : ChainFromRoot()) {
    auto begin = reinterpret_cast<uintptr_t>(image->m_block.data());
    if (text && address >= begin && address < begin + image->m_block.size()) {
      *position = s32(base + (address - begin));
      return true;
    }
    // Positions count through the blocks as if they were joined: with a root block of 1000 bytes,
    // byte 20 of the child's block is position 1020. GetTextAtPosition subtracts the sizes in the
    // same order, so a position holds only for a chain with the same blocks.
    base += image->m_block.size();
  }
  return false;
}

const char* VMImageInfo_t::GetTextAtPosition(s32 position) {
  if (position < 0) return nullptr;
  u64 at = u64(position);
  for (VMImageInfo_t* image : ChainFromRoot()) {
    if (at < image->m_block.size()) {
      const u8* text = image->m_block.data() + at;
      // A text ends inside its block.
      return memchr(text, 0, image->m_block.size() - at) ? reinterpret_cast<const char*>(text) : nullptr;
    }
    at -= image->m_block.size();
  }
  return nullptr;
}
