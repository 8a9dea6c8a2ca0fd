// The one value type of the script virtual machine, the bounded value array used as a process
// stack, and the window on one through which native methods read arguments and write results.
//
// A value is 8 bytes: a 32-bit payload and a tag. Texts and objects are held in the payload as
// handles of the process-wide handle tables, never as pointers. An object value owns one reference
// of its object; values are plain two-word records, so copies made outside these operations do not
// count references.
#pragma once

#include <bit>

#include "engine/Skein_Shared/scripthandletable.h"
#include "engine/zstdlib/ztypes.h"

class OpaqueType_t;
class OpaqueObjectSerialBuffer_t;
class SerialInfo_t;

// What the saved form of a text value needs of the process that owns it: a text is saved as its
// position in the data of the images the process runs.
class ScriptTextOwner_t {
 public:
  virtual ~ScriptTextOwner_t() = default;
  // False when the text lies in none of the owner's images.
  virtual bool GetTextPosition(const char* text, s32* position) = 0;
  // Null when the position names no text of the owner's images.
  virtual const char* GetTextAtPosition(s32 position) = 0;
};

class ScriptValue_t {
 public:
  enum : u8 { TagUnset = 0, TagInt = 1, TagFloat = 2, TagText = 3, TagObject = 4 };

  ScriptValue_t() = default;
  static ScriptValue_t MakeFloat(float value) {
    ScriptValue_t v;
    v.m_payload = std::bit_cast<u32>(value);
    v.m_tag = TagFloat;
    return v;
  }

  static ScriptValue_t MakeInt(s32 value) {
    ScriptValue_t v;
    v.m_payload = u32(value);
    v.m_tag = TagInt;
    return v;
  }

  // Writes the kind and payload of a value that holds no object, without any check: for the
  // interpreter's inline instructions, which have checked what the value accepts.
  void Replace(u8 tag, u32 payload) {
    m_payload = payload;
    m_tag = tag;
  }

  u8 GetTag() const { return m_tag; }
  // The raw payload: a number's bits or a handle.
  u32 GetPayload() const { return m_payload; }
  // Passes when the value is unset or of the expected kind; anything else is a wrong-type error.
  u8 CheckTag(u8 expected) const {
    if (m_tag != TagUnset && m_tag != expected) WrongType(ZSRC);
    return m_tag;
  }

  s32 GetInt() const {
    if (m_tag == TagUnset || m_tag == TagInt) return s32(m_payload);
    WrongType(ZSRC);
    return 0;
  }
  float GetFloat() const {
    if (m_tag == TagUnset || m_tag == TagFloat) return std::bit_cast<float>(m_payload);
    WrongType(ZSRC);
    return 0.0f;
  }
  // The object, without taking a reference; null for an unset value.
  OpaqueType_t* GetObject() const;
  // Tag 3: the text; tag 4: the object's text; otherwise "No CStr Rep" and null.
  const char* GetCStr() const {
    if (m_tag == TagText) [[likely]] {
      if (const void* text = ScriptTextHandles().Get(m_payload)) return static_cast<const char*>(text);
    }
    return GetCStrOtherwise();
  }

  void SetInt(s32 value) { Store(TagInt, u32(value), ZSRC); }
  void SetFloat(float value) { Store(TagFloat, std::bit_cast<u32>(value), ZSRC); }
  void SetCStr(const char* text);
  // SetCStr with the text's handle already made (a common string of an image).
  void SetTextHandle(u32 handle) { Store(TagText, handle, ZSRC); }
  // Unset or object values take the object with a new reference; numbers and texts are left alone.
  void SetObject(OpaqueType_t* object) {
    if (m_tag == TagUnset && object) [[likely]]
      return SetObjectOnUnset(object);
    SetObjectOtherwise(object);
  }
  // Stores an object whose reference the caller hands over. False (the reference still the
  // caller's) when the value holds a number or text.
  bool TakeObject(OpaqueType_t* object);
  // The target takes the source's kind and payload; an object gains a reference first, so a value
  // may be assigned from a field of the object it releases.
  void Assign(const ScriptValue_t& source);
  // Releases an object and leaves the value unset with payload 0.
  void Clear() {
    if (m_tag == TagObject) return ClearObject();
    m_payload = 0;
    m_tag = TagUnset;
  }

  void AddInt(s32 value);
  void AddFloat(float value);
  void MulInt(s32 value);
  void DivInt(s32 value);
  void MulFloat(float value);
  void DivFloat(float value);

  // Saved form: the tag as 32 bits, then the payload by tag (texts as positions in the owner's
  // image data, objects as indices in the buffer's object table).
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, ScriptTextOwner_t* owner) const;
  // The loaded object's saved reference count already counts this value: no reference is added.
  void Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, ScriptTextOwner_t* owner);

 private:
  void Store(u8 tag, u32 payload, const char* file, int line) {
    if (m_tag != TagUnset && m_tag != tag) {
      WrongType(file, line);
      return;
    }
    m_payload = payload;
    m_tag = tag;
  }
  static void WrongType(const char* file, int line);
  void ClearObject();
  const char* GetCStrOtherwise() const;
  void SetObjectOnUnset(OpaqueType_t* object);
  void SetObjectOtherwise(OpaqueType_t* object);

  u32 m_payload = 0;
  u8 m_tag = TagUnset;
  [[maybe_unused]] u8 m_reserved[3] = {};
};

static_assert(sizeof(ScriptValue_t) == 8, "script values keep their two-word form");

// A bounded array of values used as a stack. It owns its storage; slots 0 to count - 1 are valid,
// and every slot past the count is unset (whatever lowers the count clears the slots it gives up).
class ScriptValueArray_t {
 public:
  explicit ScriptValueArray_t(u32 capacity = 0);
  ~ScriptValueArray_t();
  ScriptValueArray_t(const ScriptValueArray_t&) = delete;
  ScriptValueArray_t& operator=(const ScriptValueArray_t&) = delete;

  // Releases every value and gives the array new storage of the given capacity, all slots unset.
  void Reset(u32 capacity);

  u32 GetCount() const { return m_count; }
  u32 GetCapacity() const { return m_capacity; }
  // An index at or past the count calls the fatal-error hook and answers a spare slot.
  ScriptValue_t& At(u32 index) {
    if (index < m_count) [[likely]]
      return m_values[index];
    return AtFailed();
  }
  // The slot at the index, or null (and no report) when it is at or past the count.
  ScriptValue_t* Find(u32 index) { return index < m_count ? &m_values[index] : nullptr; }
  // The top value; null (and no report) when the array is empty.
  ScriptValue_t* FindTop() { return m_count ? &m_values[m_count - 1] : nullptr; }
  // Takes the next slot as it is. A full array prints "Hit stack limit ..." to the standard output
  // and calls the fatal-error hook; null then.
  ScriptValue_t* Push() {
    if (m_count < m_capacity) [[likely]]
      return &m_values[m_count++];
    return PushFailed();
  }
  // Room for n more values.
  bool HasRoom(u32 n) const { return u64(m_count) + n <= m_capacity; }
  // Pushes a value that holds no object where room has been made sure of (HasRoom): the slot is
  // unset, so it takes the value as it stands.
  void PushUnchecked(u8 tag, u32 payload) { m_values[m_count++].Replace(tag, payload); }
  // Two such values, the first below: the count and storage read once.
  void PushPairUnchecked(u8 firstTag, u32 first, u8 secondTag, u32 second) {
    ScriptValue_t* slots = m_values + m_count;
    m_count += 2;
    slots[0].Replace(firstTag, first);
    slots[1].Replace(secondTag, second);
  }
  void PushInt(s32 value) {
    if (ScriptValue_t* slot = Push()) slot->SetInt(value);
  }
  void PushFloat(float value) {
    if (ScriptValue_t* slot = Push()) slot->SetFloat(value);
  }
  void PushCStr(const char* text);
  void PushCopies(const ScriptValue_t& value, u32 n);
  // Removes the n values from start on (their objects released); the values above move down into
  // their place, taking their references along. False (nothing changed) when they are not all in
  // the array.
  bool Remove(u32 start, u32 n) {
    if (u64(start) + n > m_count) return false;
    // Removed numbers need no release, so the common case (a call's arguments) moves the values
    // above down over them with the array's count and storage held in registers.
    ScriptValue_t* removed = m_values + start;
    for (u32 i = 0; i < n; ++i) {
      if (removed[i].GetTag() == ScriptValue_t::TagObject) [[unlikely]]
        return RemoveWithObjects(start, n);
    }
    // A moved value keeps its reference, and the slots left past the new count are unset.
    u32 above = m_count - start - n;
    for (u32 i = 0; i < above; ++i) removed[i].Replace(removed[i + n].GetTag(), removed[i + n].GetPayload());
    for (u32 i = above; i < above + n; ++i) removed[i].Replace(ScriptValue_t::TagUnset, 0);
    m_count -= n;
    return true;
  }
  // Drops the top value: its object is released and the slot left unset. An empty array calls the
  // fatal-error hook.
  void Pop() {
    if (m_count) [[likely]]
      return m_values[--m_count].Clear();
    PopFailed();
  }
  // Drops the top n values where none of them holds an object and the array holds them all: each
  // slot is left unset, as Pop leaves it.
  void DropNumbers(u32 n) {
    for (u32 i = 0; i < n; ++i) m_values[--m_count].Replace(ScriptValue_t::TagUnset, 0);
  }
  void PopAll();

  // The storage, and a count set without any check: for the interpreter and its native calls, which
  // have made sure of the room. Slots taken so stay as they are (unset, as every slot past the
  // count is), and slots given up must have been left unset.
  ScriptValue_t* GetValues() { return m_values; }
  void SetCountUnchecked(u32 count) { m_count = count; }

  // The 32-bit count, then every value from the bottom up.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, ScriptTextOwner_t* owner);
  // Pushes n values read from the stream.
  void LoadValues(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, ScriptTextOwner_t* owner, u32 n);

 private:
  // Remove where a removed value holds an object, which is released.
  bool RemoveWithObjects(u32 start, u32 n);
  ScriptValue_t& AtFailed();
  ScriptValue_t* PushFailed();
  void PopFailed();

  ScriptValue_t* m_values = nullptr;
  u32 m_capacity = 0;
  u32 m_count = 0;
};

// A window on an array: the arguments or results of a native call.
class ScriptValueRange_t {
 public:
  // A range past the array's count calls the fatal-error hook (and is kept as given).
  ScriptValueRange_t(ScriptValueArray_t* array, u32 start, u32 count)
      : m_array(array), m_start(start), m_count(count) {
    if (!array || u64(start) + count > array->GetCount()) [[unlikely]]
      OutOfRange();
  }

  // An offset past the range or the array calls the fatal-error hook and answers a spare slot.
  ScriptValue_t& AtOffset(u32 n) {
    if (n < m_count && m_array && u64(m_start) + n < m_array->GetCount()) [[likely]]
      return m_array->GetValues()[m_start + n];
    return AtOffsetFailed();
  }
  u32 GetCount() const { return m_count; }
  u32 GetStart() const { return m_start; }
  ScriptValueArray_t* GetArray() const { return m_array; }
  // Pushes a slot onto the array and widens the range over it; null when the array is full.
  ScriptValue_t* Append();

 private:
  static void OutOfRange();
  static ScriptValue_t& AtOffsetFailed();

  ScriptValueArray_t* m_array;
  u32 m_start;
  u32 m_count;
};
