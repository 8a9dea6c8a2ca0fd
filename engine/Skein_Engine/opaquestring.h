// The script type "String": a reference-counted, growable, NUL-terminated text held by scripts as an
// object value, with its native methods and conversions. Text literals of a script are plain text
// values; a String is made when a script declares one or converts a value to one.
#pragma once

#include "engine/Skein_Shared/opaquefactory.h"
#include "engine/Skein_Shared/opaquetype.h"

class OpaqueString_t : public OpaqueType_t {
 public:
  static constexpr u32 InitialCapacity = 12;

  OpaqueString_t();
  // Load constructor: the reference count, then the saved text.
  OpaqueString_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  ~OpaqueString_t() override;

  void DeleteObject(OpaqueType_t* object) override;
  s32 ReservedFirst() override;
  // The base form, then the index of the text in the name table.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  void Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  void CallMethod(MethodCall_t* call) override;
  void PushCopy(ScriptValueRange_t* range) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  s32 ReservedSecond() override;
  bool GetString(zstring& out) override;
  bool SetText(const char* text) override;
  const char* GetCStr() override { return m_text; }
  const char* GetTypeName() override { return "String"; }
  void PrepareSave(OpaqueObjectSerialBuffer_t* buffer) override;

  // Size of the buffer in bytes, terminator included. Kept in 32 bits: texts are not limited to
  // 16-bit lengths.
  u32 GetCapacity() const { return m_capacity; }
  // Copies another string's text, growing to that string's capacity when the text does not fit.
  void CopyFrom(const OpaqueString_t& other);
  // Replaces the text by a and b joined; either may be this string's own text.
  void SetConcatenation(const char* a, const char* b);

  // The object as a plain String when the method of the given index is its concatenation ("=##Str"),
  // which the caller may then run as SetConcatenation of the two argument texts; null for any other
  // object or method. A class derived from String answers null: its methods may differ.
  static OpaqueString_t* AsConcatenation(OpaqueType_t* object, u16 methodIndex);

  static void ResetMethods();

 private:
  // Makes room for a text of the given length, replacing the buffer by one of the given capacity
  // when it does not fit. The buffer never shrinks.
  void Reserve(size_t length, size_t capacity);

  char* m_text = nullptr;
  u32 m_capacity = 0;
};

class OpaqueStringFactory_t : public OpaqueFactory_t {
 public:
  // The datum is an optional initial text (a pointer).
  OpaqueType_t* Create(const char* typeName, uword datum) override;
  void ReleaseObject(OpaqueType_t* object) override;
  s32 GetMethodTableSize(const char* typeName) override;
  void WriteMethodTable(const char* typeName, SerialInfo_t* stream) override;
  void ReadMethodTable(const char* typeName, SerialInfo_t* stream) override;
  OpaqueType_t* CreateFromStream(const char* typeName, SerialInfo_t* stream,
                                 OpaqueObjectSerialBuffer_t* buffer) override;
};
