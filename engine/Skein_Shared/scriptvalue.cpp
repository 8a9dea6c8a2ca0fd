/*
 * Gives script values their checked operations and moves them between memory and a saved stream.
 * An unset value takes the kind first stored in it; after that a mismatch raises a script
 * exception or, when an object is stored, is refused quietly. Texts and objects are reached
 * through handles, so reading one looks the handle up and can find its target gone. The array
 * clears the slots it gives up, which returns the object references held on a stack. Ranges add no
 * storage; they check and forward to their array.
 */
#include "engine/Skein_Shared/scriptvalue.h"

#include <cstdio>
#include <new>

#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scripthandletable.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Handed out for a slot that does not exist, once the fatal-error hook has returned, so the caller
// can go on without touching anything else. It is cleared each time.
ScriptValue_t& FailedSlot() {
  static ScriptValue_t slot;
  slot.Clear();
  return slot;
}

void ReportStackLimit(u32 capacity) {
  printf(
      "Hit stack limit (%u values): a script pushes more values than its stack holds. Look for "
      "deep recursion or a loop that pushes without popping, or raise the stack size of the process.",
      capacity);
  // Flushed before the hook runs, so the message is out even if the hook ends the process.
  fflush(stdout);
  Z_FAIL("a script stays within its stack");
}

}  // namespace

void ScriptValue_t::WrongType(const char* file, int line) {
  RaiseScriptException(file, line, "NO! WRONG TYPE");
}

OpaqueType_t* ScriptValue_t::GetObject() const {
  if (m_tag != TagUnset && m_tag != TagObject) {
    WrongType(ZSRC);
    return nullptr;
  }
  // An object value with payload 0 holds null and is no error; only a handle that no longer
  // resolves raises the exception.
  if (m_tag == TagUnset || m_payload == 0) return nullptr;
  OpaqueType_t* object = OpaqueType_t::FromHandle(m_payload);
  if (!object) RaiseScriptException(ZSRC, "Object value refers to a deleted object");
  return object;
}

// Reached from GetCStr when the value is no text or its handle gave no pointer. Payload 0 is a
// null text and stays quiet; a handle that misses again is reported.
const char* ScriptValue_t::GetCStrOtherwise() const {
  if (m_tag == TagText) {
    if (m_payload == 0) return nullptr;
    auto text = static_cast<const char*>(ScriptTextHandles().Get(m_payload));
    if (!text) RaiseScriptException(ZSRC, "Text value refers to text that is no longer loaded");
    return text;
  }
  if (m_tag == TagObject) {
    OpaqueType_t* object = GetObject();
    return object ? object->GetCStr() : nullptr;
  }
  RaiseScriptException(ZSRC, "No CStr Rep");
  return nullptr;
}

void ScriptValue_t::SetCStr(const char* text) {
  if (m_tag != TagUnset && m_tag != TagText) {
    WrongType(ZSRC);
    return;
  }
  m_payload = ScriptTextHandles().Intern(text);
  m_tag = TagText;
}

void ScriptValue_t::SetObjectOnUnset(OpaqueType_t* object) {
  object->AddRef();
  m_payload = object->GetHandle();
  m_tag = TagObject;
}

void ScriptValue_t::SetObjectOtherwise(OpaqueType_t* object) {
  if (m_tag != TagUnset && m_tag != TagObject) return;
  // The new reference is taken before the old one is released: storing the object already held
  // would otherwise drop its last reference when this value is its only owner.
  if (object) object->AddRef();
  OpaqueType_t* old = m_tag == TagObject ? OpaqueType_t::FromHandle(m_payload) : nullptr;
  m_payload = object ? object->GetHandle() : 0;
  m_tag = TagObject;
  if (old) old->Release();
}

// Takes no reference of its own. If the object is the one already held, the release drops the old
// reference and the one handed over remains. Null gives an object value with payload 0, not an
// unset one.
bool ScriptValue_t::TakeObject(OpaqueType_t* object) {
  if (m_tag != TagUnset && m_tag != TagObject) return false;
  OpaqueType_t* old = m_tag == TagObject ? OpaqueType_t::FromHandle(m_payload) : nullptr;
  m_payload = object ? object->GetHandle() : 0;
  m_tag = TagObject;
  if (old) old->Release();
  return true;
}

void ScriptValue_t::Assign(const ScriptValue_t& source) {
  if (this == &source) return;
  // The new object gains its reference before the old one is released: the source may live inside
  // the object this value lets go of.
  if (source.m_tag == TagObject) {
    if (OpaqueType_t* object = OpaqueType_t::FromHandle(source.m_payload)) object->AddRef();
  }
  OpaqueType_t* old = m_tag == TagObject ? OpaqueType_t::FromHandle(m_payload) : nullptr;
  m_payload = source.m_payload;
  m_tag = source.m_tag;
  if (old) old->Release();
}

void ScriptValue_t::ClearObject() {
  OpaqueType_t* old = OpaqueType_t::FromHandle(m_payload);
  // The value is emptied before the release, so code that runs during it finds the value unset and
  // cannot release the object twice.
  m_payload = 0;
  m_tag = TagUnset;
  if (old) old->Release();
}

// Unset counts as zero. The sum is formed in u32, where overflow wraps instead of being undefined:
// 2147483647 + 1 gives -2147483648.
void ScriptValue_t::AddInt(s32 value) {
  if (m_tag == TagUnset) {
    m_payload = u32(value);
    m_tag = TagInt;
  } else if (m_tag == TagInt) {
    m_payload += u32(value);
  } else {
    WrongType(ZSRC);
  }
}

void ScriptValue_t::AddFloat(float value) {
  if (m_tag == TagUnset) {
    *this = MakeFloat(value);
  } else if (m_tag == TagFloat) {
    m_payload = std::bit_cast<u32>(std::bit_cast<float>(m_payload) + value);
  } else {
    WrongType(ZSRC);
  }
}

void ScriptValue_t::MulInt(s32 value) {
  if (m_tag != TagInt) return WrongType(ZSRC);
  m_payload *= u32(value);
}

void ScriptValue_t::DivInt(s32 value) {
  if (m_tag != TagInt) return WrongType(ZSRC);
  if (!Z_CHECK(value != 0)) return;
  // Division truncates toward zero, so -7 / 2 gives -3. Dividing -2147483648 by -1 would overflow
  // s32, so -1 is handled by negating in u32, which gives -2147483648 again.
  s32 dividend = s32(m_payload);
  // The one quotient that does not fit wraps around, as the sum and product do.
  m_payload = (value == -1) ? 0u - m_payload : u32(dividend / value);
}

void ScriptValue_t::MulFloat(float value) {
  if (m_tag != TagFloat) return WrongType(ZSRC);
  m_payload = std::bit_cast<u32>(std::bit_cast<float>(m_payload) * value);
}

void ScriptValue_t::DivFloat(float value) {
  if (m_tag != TagFloat) return WrongType(ZSRC);
  m_payload = std::bit_cast<u32>(std::bit_cast<float>(m_payload) / value);
}

// Load must read exactly what this writes. An unset value is its tag alone, the other kinds add
// one word; a failed lookup still writes that word (position 0 or index -1), so the values after
// it stay in place.
void ScriptValue_t::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer,
                         ScriptTextOwner_t* owner) const {
  stream->WriteInt(m_tag);
  switch (m_tag) {
    case TagInt:
      stream->WriteUInt(m_payload);
      break;
    case TagFloat:
      stream->WriteFloat(std::bit_cast<float>(m_payload));
      break;
    case TagText: {
      s32 position = 0;
      Z_CHECK(owner && owner->GetTextPosition(GetCStr(), &position));
      stream->WriteInt(position);
      break;
    }
    case TagObject: {
      OpaqueType_t* object = GetObject();
      s32 index = -1;
      if (Z_CHECK(buffer && object)) index = buffer->FindObject(object);
      stream->WriteInt(index);
      break;
    }
    default:
      break;
  }
}

void ScriptValue_t::Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, ScriptTextOwner_t* owner) {
  Clear();
  s32 tag;
  stream->ReadInt(tag);
  m_tag = u8(tag);
  switch (m_tag) {
    case TagInt:
      stream->ReadUInt(m_payload);
      break;
    case TagFloat: {
      float f;
      stream->ReadFloat(f);
      m_payload = std::bit_cast<u32>(f);
      break;
    }
    case TagText: {
      s32 position;
      stream->ReadInt(position);
      const char* text = owner ? owner->GetTextAtPosition(position) : nullptr;
      Z_CHECK(text);
      m_payload = ScriptTextHandles().Intern(text);
      break;
    }
    case TagObject: {
      s32 index;
      stream->ReadInt(index);
      OpaqueType_t* object = buffer ? buffer->GetObject(index) : nullptr;
      Z_CHECK(buffer);
      if (object) {
        m_payload = object->GetHandle();
      } else {
        m_tag = TagUnset;
      }
      break;
    }
    default:
      break;
  }
}

ScriptValueArray_t::ScriptValueArray_t(u32 capacity) { Reset(capacity); }

ScriptValueArray_t::~ScriptValueArray_t() {
  PopAll();
  EngineFree(m_values);
}

void ScriptValueArray_t::Reset(u32 capacity) {
  // Freeing the storage runs no destructors, so the references must be given back first.
  PopAll();
  EngineFree(m_values);
  m_values =
      capacity ? static_cast<ScriptValue_t*>(EngineAlloc(size_t(capacity) * sizeof(ScriptValue_t))) : nullptr;
  // After a failed allocation the capacity is 0, and Push refuses before touching the null
  // storage.
  if (capacity && !Z_CHECK(m_values)) capacity = 0;
  for (u32 i = 0; i < capacity; ++i) new (&m_values[i]) ScriptValue_t();
  m_capacity = capacity;
}

// The inline accessors' checks fail here, named by the condition they test.
ScriptValue_t& ScriptValueArray_t::AtFailed() {
  Z_FAIL("index < m_count");
  return FailedSlot();
}

ScriptValue_t* ScriptValueArray_t::PushFailed() {
  ReportStackLimit(m_capacity);
  return nullptr;
}

void ScriptValueArray_t::PushCStr(const char* text) {
  if (ScriptValue_t* slot = Push()) slot->SetCStr(text);
}

void ScriptValueArray_t::PushCopies(const ScriptValue_t& value, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    ScriptValue_t* slot = Push();
    if (!slot) return;
    slot->Assign(value);
  }
}

void ScriptValueArray_t::PopFailed() { Z_FAIL("m_count > 0"); }

// Remove has checked the range. With 5 values, start 1 and n 2, slots 1 and 2 are cleared, 3 and 4
// move down to 1 and 2, and the count becomes 3. Going upward, each target was cleared or vacated
// before it is written.
bool ScriptValueArray_t::RemoveWithObjects(u32 start, u32 n) {
  for (u32 i = start; i < start + n; ++i) m_values[i].Clear();
  // A moved value keeps its reference, and the slot it leaves is unset.
  for (u32 i = start + n; i < m_count; ++i) {
    m_values[i - n].Replace(m_values[i].GetTag(), m_values[i].GetPayload());
    m_values[i].Replace(ScriptValue_t::TagUnset, 0);
  }
  m_count -= n;
  return true;
}

// Works from the top down and lowers the count before each Clear, so a release that looks at the
// array sees only values still held.
void ScriptValueArray_t::PopAll() {
  while (m_count) m_values[--m_count].Clear();
}

void ScriptValueArray_t::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer,
                              ScriptTextOwner_t* owner) {
  stream->WriteInt(s32(m_count));
  for (u32 i = 0; i < m_count; ++i) m_values[i].Save(stream, buffer, owner);
}

// Does not read the count that Save puts first; the caller reads it and passes it as n. The values
// are pushed above those already there.
void ScriptValueArray_t::LoadValues(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer,
                                    ScriptTextOwner_t* owner, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    ScriptValue_t* slot = Push();
    if (!slot) return;
    slot->Load(stream, buffer, owner);
  }
}

void ScriptValueRange_t::OutOfRange() { Z_FAIL("array && u64(start) + count <= array->GetCount()"); }

ScriptValue_t& ScriptValueRange_t::AtOffsetFailed() {
  Z_FAIL("n < m_count && m_array && u64(m_start) + n < m_array->GetCount()");
  return FailedSlot();
}

// The slot comes from the array's top, so it belongs to the window only if the window ends there:
// start 3 and count 2 on an array of 5 values gains slot 5 and becomes count 3.
ScriptValue_t* ScriptValueRange_t::Append() {
  ScriptValue_t* slot = m_array ? m_array->Push() : nullptr;
  if (slot) ++m_count;
  return slot;
}
