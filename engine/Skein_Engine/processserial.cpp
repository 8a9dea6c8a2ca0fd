// Saving and loading a process, so that a loaded game resumes every script at the instruction,
// state and wait where it stopped. Records are written through the stream interface, so the same
// code serves memory streams and save games.
#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"

namespace {

// Marks, inside the record, a code position without an image. ReadCodePosition compares against
// the same value, so writer and reader depend on it together.
constexpr s32 NoPosition = -1;
constexpr s32 NoAwaitedEvent = 0;
constexpr s32 NoObject = -1;
constexpr u32 IdentitySize = 16;

// Subtracting first avoids computing begin + length, which could wrap. With begin 0x1000 and
// length 16, 0x100F is inside and 0x1010 is not; a null begin or a length of 0 contains nothing.
bool Within(const void* pointer, const u8* begin, u32 length) {
  auto address = reinterpret_cast<uintptr_t>(pointer), start = reinterpret_cast<uintptr_t>(begin);
  return begin && address >= start && address - start < length;
}

}  // namespace

// Pre-pass ---------------------------------------------------------------------------------------

void Process_t::RegisterStackObjects(ScriptValueArray_t& stack, OpaqueObjectSerialBuffer_t* buffer) {
  // Only texts and objects need an entry in the buffer's tables; values with other tags are
  // skipped, as are null texts and null objects.
  for (u32 i = 0; i < stack.GetCount(); ++i) {
    ScriptValue_t& value = stack.At(i);
    if (value.GetTag() == ScriptValue_t::TagText) {
      if (const char* text = value.GetCStr()) buffer->FindOrAddTypeName(text);
    } else if (value.GetTag() == ScriptValue_t::TagObject) {
      if (OpaqueType_t* object = value.GetObject()) buffer->RegisterObject(object);
    }
  }
}

// Has to run before SaveState, so that the names and objects a record refers to are already in the
// buffer's tables. A thread skips the globals because its top-level process registers them.
void Process_t::PrepareSave(OpaqueObjectSerialBuffer_t* buffer) {
  RegisterStackObjects(m_stateVariables, buffer);
  RegisterStackObjects(m_dataStack, buffer);
  for (ScriptEvent_t* event : m_eventQueue) event->PrepareSave(buffer);
  if (!m_parent && m_image && m_dataBegin) m_image->PrepareGlobalObjects(this, buffer);
}

// Sub-records ------------------------------------------------------------------------------------

void Process_t::WriteCodePosition(SerialInfo_t* stream, const ScriptCodePointer_t& position, u16 frameBase,
                                  u16 flags) {
  // A position that was never set (the saved one before the first handler) has no offset.
  stream->WriteInt(position.image ? s32(position.image->GetCodeBase() + position.position) : NoPosition);
  stream->WriteShort(s16(frameBase));
  stream->WriteShort(s16(flags));
}

bool Process_t::ReadCodePosition(SerialInfo_t* stream, ScriptCodePointer_t* position, u16* frameBase,
                                 u16* flags) {
  s32 offset = NoPosition;
  s16 base = 0, bits = 0;
  stream->ReadInt(offset);
  stream->ReadShort(base);
  stream->ReadShort(bits);
  *frameBase = u16(base);
  *flags = u16(bits);
  *position = {};
  // A position that was never set counts as success and leaves the pointer empty; otherwise the
  // result tells whether the offset could be resolved.
  return offset == NoPosition || ResolveCodeOffset(offset, position, true);
}

void Process_t::WriteStack(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer,
                           ScriptValueArray_t& stack) {
  stack.Save(stream, buffer, this);
}

void Process_t::ReadStack(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer,
                          ScriptValueArray_t& stack) {
  // Emptied first because SwitchState may already have laid out the state variables, and the saved
  // values have to take their place instead of following them.
  stack.PopAll();
  s32 count = 0;
  stream->ReadInt(count);
  // A count past the stack's capacity stops at the first value that does not fit.
  stack.LoadValues(stream, buffer, this, u32(count));
}

// Turns a pointer into script code into an offset that holds across runs, trying the process's own
// image before its parents. TextAtCodeOffset is the inverse. Text outside all of them is reported
// and saved as no awaited event.
s32 Process_t::CodeOffsetOfText(const char* text) {
  for (VMImageInfo_t* image = m_image; image; image = image->GetParent()) {
    if (Within(text, image->GetCode(), image->GetCodeLength()))
      return s32(image->GetCodeBase() + u32(reinterpret_cast<const u8*>(text) - image->GetCode()));
  }
  Z_FAIL("the text lies in the code of the image or one of its parents");
  return NoAwaitedEvent;
}

const char* Process_t::TextAtCodeOffset(s32 offset) {
  ScriptCodePointer_t at;
  if (!ResolveCodeOffset(offset, &at)) return nullptr;
  const u8* text = at.image->GetCode() + at.position;
  // The terminator must lie before the end of the code, otherwise a string comparison would read
  // past it. The returned pointer refers to the image's own bytes, so nobody frees it and it is
  // valid only while that image is.
  if (!Z_CHECK(memchr(text, 0, at.image->GetCodeLength() - at.position))) return nullptr;
  return reinterpret_cast<const char*>(text);
}

// The record -------------------------------------------------------------------------------------

void Process_t::SaveState(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer,
                          const std::vector<PpoImportSymbol_t>& imports) {
  if (!Z_CHECK(m_image)) return;
  // LoadState reads the fields back in exactly this order and with the same widths, so a change
  // here needs the same change there and a new SaveVersion. The version comes first, so that a
  // mismatch is noticed before anything else is interpreted.
  stream->WriteFloat(SaveVersion);
  stream->WriteData(m_image->GetIdentity(), IdentitySize);
  stream->WriteInt(s32(m_image->GetImageWord(0)));
  stream->WriteInt(s32(m_image->GetImageWord(1)));
  stream->WriteInt(m_state.id);
  WriteCodePosition(stream, m_ip, m_frameBase, m_flags);
  WriteCodePosition(stream, m_savedIp, m_savedFrameBase, m_savedFlags);
  stream->WriteUShort(m_priority);
  // Host time is absolute: the loaded game's clock carries on from the saved one.
  stream->WriteFloat(m_wakeTime);
  stream->WriteInt(s32(m_instructionCount));
  // A pointer would mean nothing in the next run, so the name is stored as its offset in the code.
  stream->WriteInt(m_awaitedEventName ? CodeOffsetOfText(m_awaitedEventName) : NoAwaitedEvent);
  stream->WriteInt(m_ownerRef);
  WriteStack(stream, buffer, m_stateVariables);
  WriteStack(stream, buffer, m_dataStack);
  WriteStack(stream, buffer, m_callStack);
  stream->WriteInt(s32(m_eventQueue.size()));
  for (ScriptEvent_t* event : m_eventQueue) event->Save(stream, buffer);
  // A thread shares its top-level process's data segment.
  if (m_parent) return;
  // The size precedes the bytes so that ReadDataSegment can compare it with the new process's
  // segment before overwriting anything.
  stream->WriteUInt(GetDataSegmentSize());
  const std::vector<u8> data = SavedDataSegment(imports);
  stream->WriteData(data.data(), s32(data.size()));
  m_image->SaveGlobalObjects(this, stream, buffer);
}

// Works on a copy, so the running process keeps its handles. Words that hold handles are zeroed in
// it, since a handle of this run names nothing in a later one; the objects are restored
// separately.
std::vector<u8> Process_t::SavedDataSegment(const std::vector<PpoImportSymbol_t>& imports) {
  std::vector<u8> data(m_dataBegin, m_dataBegin + GetDataSegmentSize());
  m_image->ClearGlobalObjectWords(data.data(), u32(data.size()));
  for (const PpoImportSymbol_t& symbol : imports) {
    bool handle =
        symbol.kind == PpoImportSymbol_t::KindObject || symbol.kind == PpoImportSymbol_t::KindReference;
    // The sum is taken in 64 bits so that an offset near the 32-bit limit cannot wrap and pass the
    // test. With 64 bytes of data, offset 60 is cleared and offset 61 is skipped.
    if (handle && u64(symbol.dataOffset) + 4 <= data.size()) memset(data.data() + symbol.dataOffset, 0, 4);
  }
  return data;
}

// Code offsets and variable layouts fit only the image they were saved from, so a different one
// ends the load. The whole header is read before comparing, and m_image must be set, which
// LoadState checks.
bool Process_t::MatchesSavedImage(SerialInfo_t* stream) {
  u8 identity[IdentitySize];
  s32 words[2] = {};
  stream->ReadData(identity, IdentitySize);
  stream->ReadInt(words[0]);
  stream->ReadInt(words[1]);
  bool same = memcmp(identity, m_image->GetIdentity(), IdentitySize) == 0 &&
              u32(words[0]) == m_image->GetImageWord(0) && u32(words[1]) == m_image->GetImageWord(1);
  return Z_CHECK(same);
}

void Process_t::LoadState(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  float version = 0.0f;
  stream->ReadFloat(version);
  // Leaving here or on the next line keeps the process as it was, because no member has been
  // written yet.
  if (!Z_CHECK(version == SaveVersion && m_image)) return;
  if (!MatchesSavedImage(stream)) return;
  s32 state = -1;
  stream->ReadInt(state);
  // The state record and the layout of the state variables; no handler runs. A process saved before
  // its first state has none.
  if (state != -1) SwitchState(u32(state), false);
  // These reads follow SwitchState so that the saved position, flags and variables have the last
  // word over whatever the switch sets.
  ReadCodePosition(stream, &m_ip, &m_frameBase, &m_flags);
  ReadCodePosition(stream, &m_savedIp, &m_savedFrameBase, &m_savedFlags);
  stream->ReadUShort(m_priority);
  stream->ReadFloat(m_wakeTime);
  stream->ReadUInt(m_instructionCount);
  s32 awaited = NoAwaitedEvent;
  stream->ReadInt(awaited);
  m_awaitedEventName = awaited == NoAwaitedEvent ? nullptr : TextAtCodeOffset(awaited);
  stream->ReadInt(m_ownerRef);
  ReadStack(stream, buffer, m_stateVariables);
  ReadStack(stream, buffer, m_dataStack);
  ReadStack(stream, buffer, m_callStack);
  ReadQueuedEvents(stream, buffer);
  if (!m_parent) ReadDataSegment(stream, buffer);
}

void Process_t::ReadQueuedEvents(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  s32 count = 0;
  stream->ReadInt(count);
  // A negative count cannot come from a queue's size, so it is reported and the queue gets no
  // events.
  if (!Z_CHECK(count >= 0)) return;
  for (s32 i = 0; i < count; ++i) {
    // An event's saved form begins with its type name, as the object table's entries do.
    s32 typeIndex = -1;
    stream->ReadInt(typeIndex);
    const char* typeName = buffer->GetTypeNameAt(typeIndex);
    ScriptEvent_t* event =
        typeName && strcmp(typeName, "ScriptEvent") == 0 ? CreateEventFromStream(stream, buffer) : nullptr;
    // Without the event the rest of the record cannot be read in step.
    if (!Z_CHECK(event)) return;
    // Events are queued in the order they were saved, which was the order of the queue.
    QueueEvent(event);
  }
}

void Process_t::ReadDataSegment(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  u32 size = 0;
  stream->ReadUInt(size);
  // On a mismatch nothing is released or read, so the new process keeps its own words and global
  // objects.
  if (!Z_CHECK(size == GetDataSegmentSize() && m_dataBegin)) return;
  // The saved words replace the new process's; so do the saved objects of its globals.
  m_image->ReleaseGlobalObjects(this);
  stream->ReadData(m_dataBegin, s32(size));
  m_image->LoadGlobalObjects(this, stream, buffer);
}

// Import objects ---------------------------------------------------------------------------------

void Process_t::PrepareImportObjects(const std::vector<PpoImportSymbol_t>& symbols,
                                     OpaqueObjectSerialBuffer_t* buffer) {
  if (m_parent) return;
  for (const PpoImportSymbol_t& symbol : symbols) {
    // References are left out because LoadImportObjects sets their words to zero instead of
    // looking up an object.
    if (symbol.kind != PpoImportSymbol_t::KindObject) continue;
    if (OpaqueType_t* object = DataWordObject(symbol.dataOffset)) buffer->RegisterObject(object);
  }
}

void Process_t::SaveImportObjects(const std::vector<PpoImportSymbol_t>& symbols, SerialInfo_t* stream,
                                  OpaqueObjectSerialBuffer_t* buffer) {
  if (m_parent) return;
  // One index is written per object symbol and nothing for the other kinds. The loader therefore
  // needs the same symbols in the same order, or it would read another symbol's index.
  for (const PpoImportSymbol_t& symbol : symbols) {
    switch (symbol.kind) {
      case PpoImportSymbol_t::KindObject: {
        OpaqueType_t* object = DataWordObject(symbol.dataOffset);
        // The lookup relies on PrepareImportObjects having registered the object earlier; an empty
        // word is stored as -1.
        stream->WriteInt(object ? buffer->FindObject(object) : NoObject);
        break;
      }
      // Values and integers already travel in the data segment, where SavedDataSegment leaves them
      // untouched; a reference is dropped on purpose.
      case PpoImportSymbol_t::KindValue:
      case PpoImportSymbol_t::KindReference:
      case PpoImportSymbol_t::KindInteger:
        break;
      default:
        Z_FAIL("an import symbol is of a known kind");
        break;
    }
  }
}

// Has to follow LoadState: reading the data segment overwrites these words with the zeros that
// SavedDataSegment put there, which would wipe out handles written earlier.
void Process_t::LoadImportObjects(const std::vector<PpoImportSymbol_t>& symbols, SerialInfo_t* stream,
                                  OpaqueObjectSerialBuffer_t* buffer) {
  if (m_parent) return;
  for (const PpoImportSymbol_t& symbol : symbols) {
    switch (symbol.kind) {
      case PpoImportSymbol_t::KindObject: {
        s32 index = NoObject;
        stream->ReadInt(index);
        // The object's saved reference count already counts the import's.
        OpaqueType_t* object = index == NoObject ? nullptr : buffer->GetObject(index);
        WriteDataWord(symbol.dataOffset, object ? object->GetHandle() : 0);
        break;
      }
      case PpoImportSymbol_t::KindReference:
        // The saved word named an object of the saving run, which no record brings back.
        WriteDataWord(symbol.dataOffset, 0);
        break;
      // The words that came with the data segment are already right, so nothing is read for them.
      case PpoImportSymbol_t::KindValue:
      case PpoImportSymbol_t::KindInteger:
        break;
      default:
        Z_FAIL("an import symbol is of a known kind");
        break;
    }
  }
}
