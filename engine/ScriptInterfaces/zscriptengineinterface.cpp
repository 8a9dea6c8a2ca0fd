/*
 * Offers scripts services that belong to no scene object: debug printing, the engine clock, random
 * draws, named program-wide values and message ids. CallMethod dispatches by index through a table
 * shared by all instances, and an index it doesn't handle ends in NoSuchMethod. The global getters
 * and setters reach their store through Globals(); without one, getters answer zero or an empty
 * string and setters do nothing. The last rows of the table mostly refuse the call, by a script
 * exception or by Z_FAIL.
 */
#include "engine/ScriptInterfaces/zscriptengineinterface.h"

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZScriptEngineInterface_t::s_methodDefs[] = {
    {"ScriptPrint", ScriptMethod<&ZScriptEngineInterface_t::ScriptPrint>},                      // 0
    {"GetEngineTime", ScriptMethod<&ZScriptEngineInterface_t::GetEngineTime>},                  // 1
    {"GetRandom", ScriptMethod<&ZScriptEngineInterface_t::GetRandom>},                          // 2
    {"GetRandomSigned", ScriptMethod<&ZScriptEngineInterface_t::GetRandomSigned>},              // 3
    {"GetGlobalInt", ScriptMethod<&ZScriptEngineInterface_t::GetGlobalInt>},                    // 4
    {"GetGlobalFloat", ScriptMethod<&ZScriptEngineInterface_t::GetGlobalFloat>},                // 5
    {"GetGlobalString", ScriptMethod<&ZScriptEngineInterface_t::GetGlobalString>},              // 6
    {"SetGlobalInt", ScriptMethod<&ZScriptEngineInterface_t::SetGlobalInt>},                    // 7
    {"SetGlobalString", ScriptMethod<&ZScriptEngineInterface_t::SetGlobalString>},              // 8
    {"SetGlobalFloat", ScriptMethod<&ZScriptEngineInterface_t::SetGlobalFloat>},                // 9
    {"GetMessageId", ScriptMethod<&ZScriptEngineInterface_t::GetMessageId>},                    // 10
    {"ToInt", ScriptMethod<&ZScriptEngineInterface_t::ToInt>},                                  // 11
    {"ToInt", ScriptMethod<&ZScriptEngineInterface_t::ToInt>},                                  // 12
    {"ToInt", ScriptMethod<&ZScriptEngineInterface_t::ToInt>},                                  // 13
    {"ToInt", ScriptMethod<&ZScriptEngineInterface_t::ToInt>},                                  // 14
    {"ForwardToScriptEngine", ScriptMethod<&ZScriptEngineInterface_t::ForwardToScriptEngine>},  // 15
    {"Unsupported", ScriptMethod<&ZScriptEngineInterface_t::Unsupported>},                      // 16
    {"Unimplemented", ScriptMethod<&ZScriptEngineInterface_t::Unimplemented>},                  // 17
    {"ZeroFirstArgument", ScriptMethod<&ZScriptEngineInterface_t::ZeroFirstArgument>},          // 18
};

ScriptInterfaceMethods& ZScriptEngineInterface_t::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZScriptEngineInterface_t");
  return methods;
}

ZScriptEngineInterface_t::ZScriptEngineInterface_t() { Methods().Ensure(this); }

// The buffer is left unnamed because loading needs just the stream, which the base reads.
ZScriptEngineInterface_t::ZScriptEngineInterface_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*)
    : ZScriptGlobalInterface(stream) {
  Methods().Ensure(this);
}

void ZScriptEngineInterface_t::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void ZScriptEngineInterface_t::RegisterMethods(OpaqueMethodList_t* list) {
  // The row count comes from the array itself, so it can't drift from the table.
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
}

// Looked up on every call instead of being cached, as the database may be absent; callers have to
// test for null.
CSharedCom* ZScriptEngineInterface_t::Globals() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetGlobalCom() : nullptr;
}

// Debug printing -----------------------------------------------------------------------------------

bool ZScriptEngineInterface_t::FormatValue(ScriptValue_t& value, char* buffer, size_t capacity) {
  switch (value.GetTag()) {
    case ScriptValue_t::TagInt:
      ScriptHostFormat(buffer, capacity, "%i", value.GetInt());
      return true;
    case ScriptValue_t::TagFloat:
      // The cast spells out the double that "%f" expects.
      ScriptHostFormat(buffer, capacity, "%f", double(value.GetFloat()));
      return true;
    case ScriptValue_t::TagObject: {
      // An object without a text refuses it itself.
      const char* text = value.GetCStr();
      // A null text prints as nothing, since "%s" must not be given a null pointer.
      ScriptHostFormat(buffer, capacity, "%s", text ? text : "");
      return true;
    }
    default:
      RaiseScriptException(ZSRC, "Not yet supported");
      return false;
  }
}

void ZScriptEngineInterface_t::ScriptPrint(ScriptCall& c) {
  // Tested before the argument is looked at, so with debug printing off even a value of an
  // unsupported type raises nothing.
  if (!SysInterface || !SysInterface->GetSettings().scriptDebugPrint) return;
  char text[512];
  // sizeof gives the full 512 because text is an array in this scope; moved behind a pointer it
  // would give the pointer's size.
  if (!FormatValue(c.Argument(0), text, sizeof text)) return;
  // A time of 3.14159 prints as "[ 3.14]", padded to five characters. The script's text is passed
  // as an argument and not as the format, so percent signs in it print as they are.
  SysCom->SetSource(ZSRC)->Printf("[%5.2f] : %s", double(EngineSeconds()), text);
}

// Clock and random draws ------------------------------------------------------------------------

void ZScriptEngineInterface_t::GetEngineTime(ScriptCall& c) { c.SetFloat(0, EngineSeconds()); }

void ZScriptEngineInterface_t::GetRandom(ScriptCall& c) { c.SetFloat(0, EngineRandomUnit()); }

void ZScriptEngineInterface_t::GetRandomSigned(ScriptCall& c) { c.SetFloat(0, EngineRandomSigned()); }

// Program-wide values ------------------------------------------------------------------------------

void ZScriptEngineInterface_t::GetGlobalInt(ScriptCall& c) {
  // This 0 is the answer when there is no store or the name is null; the script gets a result on
  // each path.
  s32 value = 0;
  const char* name = c.Text(0);
  if (CSharedCom* globals = Globals(); globals && name) globals->GetLongValue(name, &value);
  c.SetInt(0, value);
}

void ZScriptEngineInterface_t::GetGlobalFloat(ScriptCall& c) {
  // Same scheme as GetGlobalInt: 0.0 stands without a store or a name.
  float value = 0.0f;
  const char* name = c.Text(0);
  if (CSharedCom* globals = Globals(); globals && name) globals->GetFloatValue(name, &value);
  c.SetFloat(0, value);
}

void ZScriptEngineInterface_t::GetGlobalString(ScriptCall& c) {
  // A null name or a missing store takes the same path as a name without a value, so the script
  // receives a string object in each case.
  const char* name = c.Text(0);
  CSharedCom* globals = Globals();
  // A name without a value gives an empty string.
  c.SetNewString(0, globals && name ? globals->GetText(name) : nullptr);
}

void ZScriptEngineInterface_t::SetGlobalInt(ScriptCall& c) {
  const char* name = c.Text(0);
  // Argument 1 is read after the store and the name have been found; otherwise the call is dropped
  // without a report.
  if (CSharedCom* globals = Globals(); globals && name) globals->SetLongTyped(name, c.Int(1), COMTYPE_LONG);
}

void ZScriptEngineInterface_t::SetGlobalString(ScriptCall& c) {
  // Both are String objects; anything else is refused as the wrong type.
  const char* name = c.ObjectText(0);
  // If either text is null nothing is stored, so an existing value stays as it was; a null text
  // can't be used to clear it.
  const char* text = c.ObjectText(1);
  if (CSharedCom* globals = Globals(); globals && name && text)
    globals->SetTextTyped(name, text, COMTYPE_STRING);
}

void ZScriptEngineInterface_t::SetGlobalFloat(ScriptCall& c) {
  const char* name = c.Text(0);
  // Stored under COMTYPE_FLOAT, where SetGlobalInt uses COMTYPE_LONG. A missing store or name
  // drops the value silently.
  if (CSharedCom* globals = Globals(); globals && name)
    globals->SetFloatTyped(name, c.Float(1), COMTYPE_FLOAT);
}

// Messages and raw values --------------------------------------------------------------------------

void ZScriptEngineInterface_t::GetMessageId(ScriptCall& c) { c.SetInt(0, EngineMessageId(c.Text(0))); }

// Four rows of the table, 11 to 14, share this body, so a change here alters all four indices for
// compiled scripts.
void ZScriptEngineInterface_t::ToInt(ScriptCall& c) { c.SetInt(0, c.Int(0)); }

void ZScriptEngineInterface_t::ForwardToScriptEngine(ScriptCall& c) {
  // The raw payload is taken without regard to its type and handed to the script engine. Without
  // an engine the script gets an exception instead.
  uword value = c.Payload(0);
  if (ScriptEngine)
    ScriptEngine->UnsupportedOperation(value);
  else
    RaiseScriptException(ZSRC, "FIX");
}

// Raises an exception in the calling script, unlike Unimplemented below, which goes through the
// engine's own Z_FAIL.
void ZScriptEngineInterface_t::Unsupported(ScriptCall&) { RaiseScriptException(ZSRC, "FIX!"); }

void ZScriptEngineInterface_t::Unimplemented(ScriptCall&) {
  Z_FAIL("the engine interface method is implemented");
}

// Overwrites the argument's own value, where the other methods answer through the call's SetInt or
// its relatives.
void ZScriptEngineInterface_t::ZeroFirstArgument(ScriptCall& c) { c.Argument(0).SetInt(0); }
