/*
 * Implements the script string: a buffer that grows on demand, plus the native functions scripts
 * call on it. A call enters through CallMethod, which looks the method up in the table shared by
 * all strings and falls back to the base class. The native functions read their arguments from the
 * call, change the object or make a new one, and leave their answer in result slot 0. Constructors
 * make sure the shared table is set up, and ResetMethods empties it. Saving takes two passes:
 * PrepareSave enters the text in the buffer's name table, then Save writes its index.
 */
#include "engine/Skein_Engine/opaquestring.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <string>
#include <typeinfo>

#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

// One table serves all strings, so its entries hold functions and no state of a single object.
OpaqueMethodArrayOf_t<MaxCallMethodsInArray> s_methods;

OpaqueString_t* Self(OpaqueType_t* object) { return static_cast<OpaqueString_t*>(object); }
ScriptValue_t& Argument(MethodCall_t* call, u32 i) { return call->arguments->AtOffset(i); }
ScriptValue_t& Result(MethodCall_t* call) { return call->results->AtOffset(0); }
// A null text reads as empty, so the callers can use strlen and strcmp without a test.
const char* ArgumentText(MethodCall_t* call, u32 i) {
  const char* text = Argument(call, i).GetCStr();
  return text ? text : "";
}

// The object keeps its text; the answer is a new string. The result slot must take its reference
// before Release gives up the one held here, or the new string would be gone.
void ToUpper(OpaqueType_t* object, MethodCall_t* call) {
  std::string upper = Self(object)->GetCStr();
  // The cast to u8 matters: toupper is undefined for negative values, which a plain char above 127
  // can be.
  for (char& c : upper) c = char(toupper(u8(c)));
  auto* result = new OpaqueString_t();
  result->SetText(upper.c_str());
  Result(call).SetObject(result);
  result->Release();
}

// Case counts here, unlike in Compare. An empty prefix compares zero characters and answers 1.
void StartsWith(OpaqueType_t* object, MethodCall_t* call) {
  const char* own = Self(object)->GetCStr();
  const char* prefix = ArgumentText(call, 0);
  Result(call).SetInt(strncmp(own, prefix, strlen(prefix)) == 0 ? 1 : 0);
}

void EndsWith(OpaqueType_t* object, MethodCall_t* call) {
  const char* own = Self(object)->GetCStr();
  const char* suffix = ArgumentText(call, 0);
  size_t ownLength = strlen(own), suffixLength = strlen(suffix);
  // The length test comes first because the subtraction would otherwise point before the text. For
  // "script" and "pt" the comparison starts at 6 - 2 = 4 and succeeds.
  bool ends = suffixLength <= ownLength && strcmp(own + ownLength - suffixLength, suffix) == 0;
  Result(call).SetInt(ends ? 1 : 0);
}

// The argument goes to the host as a wildcard pattern, not as a plain substring, and the host
// reports a match as 0, hence the inversion.
void Contains(OpaqueType_t* object, MethodCall_t* call) {
  int match = ScriptHostMatchWildcard(Self(object)->GetCStr(), ArgumentText(call, 0));
  Result(call).SetInt(match == 0 ? 1 : 0);
}

// The result is the assigned string itself, not a copy of it.
void AssignCStr(OpaqueType_t* object, MethodCall_t* call) {
  object->SetText(ArgumentText(call, 0));
  Result(call).SetObject(object);
}

void AssignVStr(OpaqueType_t*, MethodCall_t* call) {
  Z_FAIL("no script assigns a VStr");
  Result(call).Assign(Argument(call, 0));
}

// The two arguments are the parts; the object only receives the joined text, replacing what it
// held. AsConcatenation recognises this function by its address, so a caller may run
// SetConcatenation directly and must get the same effect.
void Concatenate(OpaqueType_t* object, MethodCall_t* call) {
  if (call->arguments->GetCount() != 2) {
    RaiseScriptException(ZSRC, "Argument error");
    return;
  }
  Self(object)->SetConcatenation(ArgumentText(call, 0), ArgumentText(call, 1));
  Result(call).SetObject(object);
}

// Numbers and the truth words are formatted through the host, then copied in.
void SetFormatted(OpaqueType_t* object, const char* format, ...) SKEIN_PRINTF_LIKE(2, 3);
void SetFormatted(OpaqueType_t* object, const char* format, ...) {
  char text[100];
  va_list args;
  va_start(args, format);
  ScriptHostFormatV(text, sizeof text, format, args);
  va_end(args);
  object->SetText(text);
}

// Replaces the text by the value's written form: the float 1.5 becomes "1.500000". A null object
// leaves the old text standing. Plain text values have no case here and raise the exception; they
// are assigned through AssignCStr.
void ConvertValue(OpaqueType_t* object, const ScriptValue_t& value) {
  switch (value.GetTag()) {
    case ScriptValue_t::TagInt:
      SetFormatted(object, "%i", value.GetInt());
      return;
    case ScriptValue_t::TagFloat:
      SetFormatted(object, "%f", double(value.GetFloat()));
      return;
    case ScriptValue_t::TagObject: {
      OpaqueType_t* other = value.GetObject();
      if (auto* string = dynamic_cast<OpaqueString_t*>(other)) {
        Self(object)->CopyFrom(*string);
      } else if (other) {
        object->SetText(other->GetCStr());
      }
      return;
    }
    default:
      RaiseScriptException(ZSRC, "Argument error");
      return;
  }
}

// "=Type" converts any value; "=Bool" names an integer as a truth word.
void AssignType(OpaqueType_t* object, MethodCall_t* call) {
  const ScriptValue_t& value = Argument(call, 0);
  // Two rows of the method table share this function, so the name in the call decides. With
  // "=Bool" the integer 3 gives "True" and 0 gives "False".
  if (StrCmpNoCase(call->methodName ? call->methodName : "", "=Bool") == 0) {
    SetFormatted(object, "%s", value.GetInt() ? "True" : "False");
  } else {
    ConvertValue(object, value);
  }
  Result(call).SetObject(object);
}

// "==" answers 1 for texts equal without regard to case; "!=" answers 0 for them and otherwise the
// sign of their comparison.
void Compare(OpaqueType_t*, MethodCall_t* call) {
  int order = StrCmpNoCase(ArgumentText(call, 0), ArgumentText(call, 1));
  bool unequal = call->methodName && call->methodName[0] == '!';
  if (unequal) {
    Result(call).SetInt(order < 0 ? -1 : order > 0 ? 1 : 0);
  } else {
    Result(call).SetInt(order == 0 ? 1 : 0);
  }
}

// Renaming a row can change behaviour: AssignType looks for "=Bool" and Compare for a leading '!'
// in the called name.
const OpaqueMethodDef_t StringMethods[] = {
    {"toUpper", "String a", "", ToUpper},
    {"startsWith", "int a", "String a", StartsWith},
    {"endsWith", "int a", "String a", EndsWith},
    {"contains", "int a", "String a", Contains},
    {"=CStr", "", "", AssignCStr},
    {"=VStr", "", "", AssignVStr},
    {"=##Str", "", "", Concatenate},
    {"=Type", "", "", AssignType},
    {"==", "", "", Compare},
    {"!=", "", "", Compare},
    {"=Bool", "", "", AssignType},
};

}  // namespace

// The buffer exists from the start, so GetCStr answers an empty text rather than null.
OpaqueString_t::OpaqueString_t() {
  Reserve(0, InitialCapacity);
  EnsureMethodData(s_methods, this);
}

// Load runs inside the constructor, where a virtual call reaches this class's version and not one
// of a derived class.
OpaqueString_t::OpaqueString_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : OpaqueType_t(stream) {
  EnsureMethodData(s_methods, this);
  Load(stream, buffer);
}

OpaqueString_t::~OpaqueString_t() { EngineFree(m_text); }

// On growth the old text is dropped, not carried over, so callers must copy the new one in, and
// must first save any source lying in the old buffer. The length excludes the terminator: 11
// characters fit a capacity of 12, while 12 need a new buffer.
void OpaqueString_t::Reserve(size_t length, size_t capacity) {
  if (m_text && length < m_capacity) return;
  if (capacity < length + 1) capacity = length + 1;
  char* fresh = static_cast<char*>(EngineAlloc(capacity));
  fresh[0] = 0;
  EngineFree(m_text);
  m_text = fresh;
  m_capacity = u32(capacity);
}

void OpaqueString_t::DeleteObject(OpaqueType_t* object) { delete object; }

s32 OpaqueString_t::ReservedFirst() {
  RaiseScriptException(ZSRC, "NYI");
  return 0;
}

s32 OpaqueString_t::ReservedSecond() {
  RaiseScriptException(ZSRC, "NYI");
  return 0;
}

// The text must already be in the name table, which PrepareSave sees to; only its index goes into
// the stream.
void OpaqueString_t::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  OpaqueType_t::Save(stream, buffer);
  stream->WriteInt(buffer->FindTypeName(m_text, true));
}

void OpaqueString_t::Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  s32 index;
  stream->ReadInt(index);
  const char* text = buffer->GetTypeNameAt(index);
  if (!text) return;
  size_t length = strlen(text);
  // Short texts still get the initial capacity: 5 characters take 12 bytes, 20 take 21.
  Reserve(length, length + 1 > InitialCapacity ? length + 1 : InitialCapacity);
  memcpy(m_text, text, length + 1);
}

void OpaqueString_t::CallMethod(MethodCall_t* call) {
  if (!s_methods.Dispatch(this, call)) OpaqueType_t::CallMethod(call);
}

// Despite the name, the slot refers to this same object, so a later change of the text shows
// through it. Without a free slot nothing is pushed.
void OpaqueString_t::PushCopy(ScriptValueRange_t* range) {
  if (ScriptValue_t* slot = range->Append()) slot->SetObject(this);
}

void OpaqueString_t::RegisterMethods(OpaqueMethodList_t* list) {
  Z_CHECK(RegisterMethodDefs(list, s_methods, StringMethods, std::size(StringMethods)));
  OpaqueType_t::RegisterMethods(list);
}

bool OpaqueString_t::GetString(zstring& out) {
  out = m_text;
  return true;
}

// Null counts as the empty text. A text that fits is moved with memmove, because it may be a later
// part of this very buffer.
bool OpaqueString_t::SetText(const char* text) {
  if (!text) text = "";
  if (text == m_text) return true;
  size_t length = strlen(text);
  if (length >= m_capacity) {
    // The text may lie in this string's own buffer: copy it out before the buffer goes.
    std::string copy(text, length);
    Reserve(length, length + 1);
    memcpy(m_text, copy.c_str(), length + 1);
  } else {
    memmove(m_text, text, length + 1);
  }
  return true;
}

// The other string's spare room is taken over too: 20 characters from a buffer of 32 bytes give
// this one 32 when it has to grow.
void OpaqueString_t::CopyFrom(const OpaqueString_t& other) {
  if (&other == this) return;
  size_t length = strlen(other.m_text);
  Reserve(length, other.m_capacity);
  memcpy(m_text, other.m_text, length + 1);
}

void OpaqueString_t::SetConcatenation(const char* a, const char* b) {
  // Texts that fit are copied straight into the buffer. When they do not fit, or a part lies in
  // this string's own buffer, the parts are joined apart first.
  auto inside = [&](const char* text) { return text >= m_text && text < m_text + m_capacity; };
  size_t lengthA = strlen(a), lengthB = strlen(b);
  // With a capacity of 12, parts of 4 and 7 characters fit with their terminator; 5 and 7 do not.
  // The overlap tests are needed because copying a to the front would overwrite a b that lies in
  // this buffer.
  if (lengthA + lengthB < m_capacity && !inside(a) && !inside(b)) {
    memcpy(m_text, a, lengthA);
    memcpy(m_text + lengthA, b, lengthB + 1);
    return;
  }
  std::string joined = std::string(a, lengthA) + b;
  SetText(joined.c_str());
}

// The object must not be null: typeid of a null object throws.
OpaqueString_t* OpaqueString_t::AsConcatenation(OpaqueType_t* object, u16 methodIndex) {
  // The type's own record, compared by address: a derived class (or any other) has another.
  if (&typeid(*object) != &typeid(OpaqueString_t)) return nullptr;
  if (s_methods.GetEntry(methodIndex) != Concatenate) return nullptr;
  return Self(object);
}

void OpaqueString_t::PrepareSave(OpaqueObjectSerialBuffer_t* buffer) { buffer->FindOrAddTypeName(m_text); }

void OpaqueString_t::ResetMethods() { s_methods.Reset(); }

// A datum of 0 gives an empty string. The text behind any other datum is copied, so it need not
// outlive the call.
OpaqueType_t* OpaqueStringFactory_t::Create(const char*, uword datum) {
  auto* string = new OpaqueString_t();
  if (datum) string->SetText(reinterpret_cast<const char*>(datum));
  return string;
}

void OpaqueStringFactory_t::ReleaseObject(OpaqueType_t* object) {
  if (object) object->Release();
}

s32 OpaqueStringFactory_t::GetMethodTableSize(const char* typeName) {
  return GetMethodTableSizeOf(this, typeName);
}

void OpaqueStringFactory_t::WriteMethodTable(const char* typeName, SerialInfo_t* stream) {
  WriteMethodTableOf(this, typeName, stream);
}

void OpaqueStringFactory_t::ReadMethodTable(const char*, SerialInfo_t*) {
  RaiseScriptException(ZSRC, "INVALID OPERATION");
}

OpaqueType_t* OpaqueStringFactory_t::CreateFromStream(const char*, SerialInfo_t* stream,
                                                      OpaqueObjectSerialBuffer_t* buffer) {
  return new OpaqueString_t(stream, buffer);
}
