// Instructions of the interpreter that meet objects: native method calls, casts, typed defaults and
// the state and event names; and the stack helpers they share.
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptarithmetic.h"
#include "engine/Skein_Shared/opaquemethodlist.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Sits above the two count bytes of the call word: when set, the method runs on a newly created
// object instead of one taken from the stack.
constexpr u32 ConstructBit = 1u << 17;
// The method index of a type's constructor from a number.
constexpr u16 ConstructFromValueMethod = 7;

bool Named(const char* name, const char* expected) { return StrCmpNoCase(name, expected) == 0; }

// Types a float keeps its form for.
bool KeepsFloat(const char* typeName) {
  // Names match without regard to case. CastInt and CastFloat both ask this, so an integer is also
  // left as it is for the reference types.
  for (const char* name : {"Fuzzy", "SceneRef", "ActorRef", "SoundRef", "SoundSetRef"}) {
    if (Named(typeName, name)) return true;
  }
  return false;
}

}  // namespace

// Stack helpers ----------------------------------------------------------------------------------

ScriptValue_t* Process_t::Top() {
  // An empty stack fails the check and gives null, so callers must test the result. The pointer is
  // into the stack and should not be used once its slot is popped.
  if (!Z_CHECK(m_dataStack.GetCount() > 0)) return nullptr;
  return &m_dataStack.At(m_dataStack.GetCount() - 1);
}

// On an empty stack it returns false and leaves *value untouched.
bool Process_t::PopInt(s32* value) {
  ScriptValue_t* top = Top();
  if (!top) return false;
  *value = top->GetInt();
  m_dataStack.Pop();
  return true;
}

bool Process_t::PopPayload(u32* value) {
  ScriptValue_t* top = Top();
  if (!top) return false;
  *value = top->GetPayload();
  m_dataStack.Pop();
  return true;
}

void Process_t::RemoveFailed() { Z_FAIL("u64(n) + keep <= count"); }

// Takes over the caller's reference in every case: the slot keeps it, or it is released here when
// there is no room or the slot refuses the object. A null object still takes up a slot, which
// stays unset.
void Process_t::PushObject(OpaqueType_t* object) {
  ScriptValue_t* slot = m_dataStack.Push();
  if (!slot) {
    if (object) object->Release();
    return;
  }
  // The stack holds the creation's reference.
  if (object && !slot->TakeObject(object)) object->Release();
}

void Process_t::PushStateName() {
  OpaqueType_t* text = m_factory.Create("String", 0);
  if (text) text->SetText(m_state.name);
  PushObject(text);
}

void Process_t::PushEventName() {
  OpaqueType_t* text = m_factory.Create("String", 0);
  if (text) text->SetText(m_currentEventName);
  PushObject(text);
}

Process_t::Step Process_t::PushStateNameOp() {
  PushStateName();
  return Continue;
}

Process_t::Step Process_t::PushEventNameOp() {
  PushEventName();
  return Continue;
}

// Native calls -----------------------------------------------------------------------------------

Process_t::Step Process_t::CallNative() {
  // The operands are read in the order they are declared, which must match their order in the
  // code. One fault test after the last read covers them all.
  u16 typeName = Operand<u16>(), methodName = Operand<u16>(), methodIndex = Operand<u16>();
  u32 callWord = Operand<u32>();
  if (m_codeFault) return EndRun;
  if (callWord & ConstructBit) {
    return NativeCall(Create(m_image->GetCommonString(typeName), 0), true, false, methodName, methodIndex,
                      callWord);
  }
  ScriptValue_t* top = Top();
  OpaqueType_t* object = top ? top->GetObject() : nullptr;
  // The reference is taken before the pop, which may drop the one the stack held. NativeCall gives
  // it back because fromStack is true. An empty slot is popped too, and NativeCall then raises the
  // exception for the null object.
  if (object) object->AddRef();
  if (top) m_dataStack.Pop();
  return NativeCall(object, false, true, methodName, methodIndex, callWord);
}

Process_t::Step Process_t::CallNativeOnVariable() {
  u16 variable = Operand<u16>(), methodName = Operand<u16>(), methodIndex = Operand<u16>();
  u32 callWord = Operand<u32>();
  if (m_codeFault) return EndRun;
  // The variable keeps its own object, so both flags are false and NativeCall releases nothing.
  return NativeCall(VariableObject(variable), false, false, methodName, methodIndex, callWord);
}

Process_t::Step Process_t::NativeCall(OpaqueType_t* object, bool constructed, bool fromStack, u16 methodName,
                                      u16 methodIndex, u32 callWord) {
  // The low byte counts results and the next byte arguments: 0x20201 means one result, two
  // arguments and, through bit 17, a new object.
  u32 results = callWord & 0xFF, arguments = (callWord >> 8) & 0xFF;
  if (Z_CHECK(arguments <= m_dataStack.GetCount())) {
    // Arguments lie directly below the results. With 5 values, 2 arguments and 1 result, the
    // arguments are slots 3 and 4, the result is slot 5 and the count becomes 6.
    u32 argumentStart = m_dataStack.GetCount() - arguments;
    // The result slots: slots past the count are unset already, so they are taken at once when
    // there is room, and one by one (the first that does not fit reported) when not.
    if (m_dataStack.HasRoom(results)) {
      m_dataStack.SetCountUnchecked(m_dataStack.GetCount() + results);
    } else {
      for (u32 i = 0; i < results; ++i) {
        if (!m_dataStack.Push()) break;
      }
    }
    // If a result slot could not be pushed, the call is skipped, but the arguments are still
    // removed below.
    if (m_dataStack.GetCount() == argumentStart + arguments + results) {
      ScriptValueRange_t argumentRange(&m_dataStack, argumentStart, arguments);
      ScriptValueRange_t resultRange(&m_dataStack, argumentStart + arguments, results);
      MethodCall_t call;
      call.methodName = m_image->GetCommonString(methodName);
      call.arguments = &argumentRange;
      call.results = &resultRange;
      call.objectFactory = &m_factory;
      call.methodIndex = methodIndex;
      if (object) {
        object->CallMethod(&call);
      } else {
        RaiseScriptException(ZSRC, "Native call without an object");
      }
    }
    // Drops the arguments from under whatever lies above them. In the example above, 6 - 3 - 2 = 1
    // value is kept and the count ends at 4.
    RemoveBelowTop(m_dataStack, arguments, m_dataStack.GetCount() - argumentStart - arguments);
  }
  // Reached even when the call was skipped, so the reference from Create or from the stack is not
  // leaked.
  if (object && constructed) ReleaseObject(object);
  if (object && fromStack) object->Release();
  // Events the call queued are delivered before the script goes on.
  bool deliverNow = GetRunState() != Constructing && !InSupervisorMode() && !m_eventQueue.empty();
  // While constructing or in supervisor mode the events stay queued and the script continues.
  return deliverNow ? EndRun : Continue;
}

// Casts and typed defaults -----------------------------------------------------------------------

Process_t::Step Process_t::Cast() {
  const char* typeName = InlineText();
  ScriptValue_t* top = m_codeFault ? nullptr : Top();
  if (!top) return Continue;
  switch (top->GetTag()) {
    case ScriptValue_t::TagObject: {
      OpaqueType_t* object = top->GetObject();
      if (!Z_CHECK(object)) return Continue;
      // Keeps the object alive across the pop until PushCopy has made the copy that replaces it.
      // The type name plays no part for objects.
      object->AddRef();
      m_dataStack.Pop();
      ScriptValueRange_t range(&m_dataStack, m_dataStack.GetCount(), 0);
      object->PushCopy(&range);
      object->Release();
      return Continue;
    }
    case ScriptValue_t::TagInt:
      CastInt(*top, typeName);
      return Continue;
    case ScriptValue_t::TagFloat:
      CastFloat(*top, typeName);
      return Continue;
    default:
      Z_FAIL("the value to cast is an object, an integer or a float");
      return Continue;
  }
}

// Converts in place: -3 becomes 1.0 as Fuzzy, -3.0 as Float and 1 as Bool. Names that match no
// branch here keep the integer; other types go through a constructor.
void Process_t::CastInt(ScriptValue_t& value, const char* typeName) {
  s32 number = value.GetInt();
  if (Named(typeName, "Fuzzy")) {
    value = ScriptValue_t::MakeFloat(number != 0 ? 1.0f : 0.0f);
  } else if (Named(typeName, "Float")) {
    value = ScriptValue_t::MakeFloat(float(number));
  } else if (Named(typeName, "Bool")) {
    value.SetInt(number != 0 ? 1 : 0);
  } else if (!Named(typeName, "stateref") && !Named(typeName, "Int") && !KeepsFloat(typeName)) {
    CastByConstructor(typeName);
  }
}

void Process_t::CastFloat(ScriptValue_t& value, const char* typeName) {
  if (Named(typeName, "Int") || Named(typeName, "Bool")) {
    // Computed before Clear, since the value being cleared is the source. As Int, 2.7 becomes 2.
    s32 number = ScriptArithmetic::TruncateToInt(ScriptArithmetic::AsFloat(value.GetPayload()));
    value.Clear();
    value.SetInt(number);
  } else if (!KeepsFloat(typeName)) {
    CastByConstructor(typeName);
  }
}

// A new object of the type converts the value on the stack top through its "=Type" method.
void Process_t::CastByConstructor(const char* typeName) {
  // If the object cannot be created, the value stays on the stack unconverted.
  OpaqueType_t* object = Create(typeName, 0);
  if (!Z_CHECK(object)) return;
  // An unset slot above the value receives the result. With the value in slot 2, the count becomes
  // 4, the argument is slot 2 and the result slot 3; removing one value below the top leaves the
  // result in slot 2.
  m_dataStack.PushCopies(ScriptValue_t(), 1);
  u32 count = m_dataStack.GetCount();
  if (count >= 2) {
    ScriptValueRange_t argument(&m_dataStack, count - 2, 1);
    ScriptValueRange_t result(&m_dataStack, count - 1, 1);
    MethodCall_t call;
    call.methodName = "=Type";
    call.arguments = &argument;
    call.results = &result;
    call.objectFactory = &m_factory;
    call.methodIndex = ConstructFromValueMethod;
    object->CallMethod(&call);
    RemoveBelowTop(m_dataStack, 1, 1);
  }
  // Only the result slot carries the conversion onward, so the creation's reference ends here.
  ReleaseCreatedObject(object);
}

Process_t::Step Process_t::TypedDefault() {
  const char* typeName = InlineText();
  if (m_codeFault) return EndRun;
  if (Named(typeName, "int")) {
    m_dataStack.PushInt(0);
  } else if (Named(typeName, "float")) {
    m_dataStack.PushFloat(0.0f);
  } else {
    // No constructor method is called: the object is pushed as Create returns it, and the stack
    // takes over its reference.
    PushObject(Create(typeName, 0));
  }
  return Continue;
}
