// The convention every engine script interface follows. An interface is a native script object
// (OpaqueType_t) whose methods a compiled script calls by a 16-bit index; the index order of each
// class is the contract with compiled scripts and never changes, duplicates included.
//
// - Each class keeps one static array of entry points (ScriptInterfaceMethodsOf), filled in index
//   order by the first object made and holding only the class's own methods. A call whose index
//   lies past the class's methods goes to the base interface class with the index reduced by the
//   class's count; past the root class it is "NO SUCH METHOD".
// - A method reads its arguments and writes its results through ScriptCall. Numbers are read as raw
//   32-bit payloads unless the method tests their tag; results go through the tag-testing setters.
//   A method that can fail writes its default results first, so a failure leaves the default.
// - Kind 2 (ZSceneRefInterface): one object per scene reference. The object keeps the GeomRef of
//   its geom and resolves it anew on every call; a reference that no longer resolves (the geom was
//   deleted, its scene popped, a save loaded without it) leaves the call with its default results.
//   No raw geom pointer is kept between calls.
// - Kind 1 (ZScriptGlobalInterface): one instance per class, made on the first request and shared
//   by every later one; deleting it empties the class's method array, the next instance fills it.
//
// Everything here runs on the main thread; the static arrays and instance pointers are unguarded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/Skein_Shared/opaquetype.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZBaseGeom;
class ZGEOM;
class ZROOM;

// Instancing kinds, as registered with the run-time type library.
enum ScriptInterfaceKind : u32 {
  ScriptInterfaceGlobal = 1,        // one global instance
  ScriptInterfacePerReference = 2,  // one object per scene reference, bound to "ZGEOMREF"
};

// One native method of a class: its script name (documentation only: scripts bind by index) and
// its entry point.
struct ScriptMethodDef {
  const char* name;
  OpaqueMethodEntry_t entry;
};

// Arguments and results of one native call.
class ScriptCall {
 public:
  explicit ScriptCall(MethodCall_t* call) : m_call(call) {}

  MethodCall_t* GetCall() const { return m_call; }
  // Argument i; a missing one calls the fatal-error hook and reads as an unset value.
  ScriptValue_t& Argument(u32 i) { return m_call->arguments->AtOffset(i); }
  // Whether the call holds arguments 0 to count - 1; otherwise the first missing one calls the
  // fatal-error hook and the answer is false, so that a method stops before using a value.
  bool Has(u32 count);
  u32 Payload(u32 i) { return Argument(i).GetPayload(); }
  // The raw payload as a number, whatever the tag.
  s32 Int(u32 i) { return s32(Payload(i)); }
  // The number as a 16-bit value: beyond the range it stops at the nearer end, so a large value
  // never wraps into a small or negative one.
  s16 Int16(u32 i) { return s16(std::clamp<s32>(Int(i), INT16_MIN, INT16_MAX)); }
  float Float(u32 i);
  // x, y, z from arguments first to first + 2, raw.
  ZVec3 Vector(u32 first);
  // Tag-tested forms: a value of another kind raises "NO! WRONG TYPE" (unset passes).
  s32 CheckedInt(u32 i);
  float CheckedFloat(u32 i);
  ZVec3 CheckedVector(u32 first);
  // A text (tag 3) or an object's text (tag 4); any other tag raises "No CStr Rep". Null then.
  const char* Text(u32 i) { return Argument(i).GetCStr(); }
  // The text of an object argument; any other tag raises "NO! WRONG TYPE". Null then.
  const char* ObjectText(u32 i);

  ScriptValue_t& Result(u32 i) { return m_call->results->AtOffset(i); }
  void SetInt(u32 i, s32 value) { Result(i).SetInt(value); }
  void SetBool(u32 i, bool value) { Result(i).SetInt(value ? 1 : 0); }
  void SetFloat(u32 i, float value) { Result(i).SetFloat(value); }
  // x, y, z into results first to first + 2.
  void SetVector(u32 first, const ZVec3& v);
  // A new "String" of the calling process holding the text (null: empty) in result i. A slot that
  // holds a number or a text keeps it. Nothing is stored without the call's object factory.
  void SetNewString(u32 i, const char* text);

 private:
  MethodCall_t* m_call;
};

// The entry point of a method written as a member `void Class::Method(ScriptCall&)`.
template <class>
struct ScriptMethodClass;
template <class C>
struct ScriptMethodClass<void (C::*)(ScriptCall&)> {
  using type = C;
};
template <auto Method>
void ScriptMethod(OpaqueType_t* object, MethodCall_t* call) {
  using Interface = typename ScriptMethodClass<decltype(Method)>::type;
  ScriptCall arguments(call);
  (static_cast<Interface*>(object)->*Method)(arguments);
}

// A class's static entry-point array and its name for the overflow report.
class ScriptInterfaceMethods {
 public:
  ScriptInterfaceMethods(OpaqueMethodArray_t& array, const char* className)
      : m_array(array), m_className(className) {}
  ScriptInterfaceMethods(const ScriptInterfaceMethods&) = delete;
  ScriptInterfaceMethods& operator=(const ScriptInterfaceMethods&) = delete;

  // Fills the array through the object's RegisterMethods unless it holds entries already. Called by
  // every constructor of the class, where RegisterMethods is the class's own.
  void Ensure(OpaqueType_t* object) { EnsureMethodData(m_array, object); }
  // While the list asks for entry points, appends the definitions' entries in order (checking the
  // list again before each); a full array reports "<class> hit the roof ..." through the object
  // and calls the fatal-error hook, the method left out. Then clears the list's flag, so that the
  // base class's registration, called next by a derived class, adds nothing. No method
  // descriptors are added: the engine interfaces publish no method table.
  void Register(OpaqueMethodList_t* list, OpaqueType_t* object, const ScriptMethodDef* defs, u32 count);
  // Runs the call when its index lies below the count (true); otherwise reduces the call's index by
  // the count for the base class and answers false.
  bool Dispatch(OpaqueType_t* object, MethodCall_t* call) const { return m_array.Dispatch(object, call); }
  u32 GetCount() const { return m_array.GetCount(); }
  // The entry point of an index of the class's own table; null past it.
  OpaqueMethodEntry_t Entry(u32 index) const { return m_array.GetEntry(index); }
  void Reset() { m_array.Reset(); }

 private:
  OpaqueMethodArray_t& m_array;
  const char* m_className;
};

template <u32 Capacity>
class ScriptInterfaceMethodsOf : public ScriptInterfaceMethods {
 public:
  explicit ScriptInterfaceMethodsOf(const char* className) : ScriptInterfaceMethods(m_storage, className) {}

 private:
  OpaqueMethodArrayOf_t<Capacity> m_storage;
};

// What every engine interface answers alike.
class ZScriptInterface : public OpaqueType_t {
 public:
  ZScriptInterface() = default;
  // Load constructor: the reference count.
  explicit ZScriptInterface(SerialInfo_t* stream) : OpaqueType_t(stream) {}

  s32 ReservedFirst() override { return 0; }
  s32 ReservedSecond() override { return 0; }
  // Interfaces are loaded by their load constructors.
  void Load(SerialInfo_t*, OpaqueObjectSerialBuffer_t*) override {}
  // Interfaces are never copied onto a stack: the fatal-error hook.
  void PushCopy(ScriptValueRange_t* range) override;
  bool GetString(zstring&) override { return false; }
  bool SetText(const char*) override { return false; }

 protected:
  // The end of a dispatch that found no method: "NO SUCH METHOD" and the fatal-error hook, reported
  // at the given source line.
  static void NoSuchMethod(const char* file, int line);
  // The running scene's root group "ROOT"; null without a database or scene.
  static ZROOM* SceneRoot();
};

// Kind 2: an interface bound to one scene object by its GeomRef.
class ZSceneRefInterface : public ZScriptInterface {
 public:
  // Bound to the geom (null: to nothing).
  explicit ZSceneRefInterface(ZGEOM* geom);
  // Load constructor: the reference count and the saved GeomRef, bound when it still names a geom.
  ZSceneRefInterface(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void DeleteObject(OpaqueType_t* object) override;
  // The base's part (type index, reference count), then the bound GeomRef (0 when it no longer
  // names a geom) as a 32-bit integer.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  // Registers the type name: the saved form names it.
  void PrepareSave(OpaqueObjectSerialBuffer_t* buffer) override;

  // The bound geom as the running scene resolves it now; null when it names none.
  ZGEOM* GetBoundGeom() const;
  // The bound reference, whether it still resolves or not.
  u32 GetBoundRef() const { return m_ref; }
  // Binds the geom (null: nothing).
  void Bind(ZGEOM* geom);

 protected:
  // The scene node a script's reference names in the running scene; null for 0 and for a
  // reference that names nothing.
  static ZBaseGeom* NodeOfRef(s32 ref);
  // Writes a GeomRef the way Save writes the bound one: 0 when it no longer names a geom.
  static void SaveRef(SerialInfo_t* stream, u32 ref);
  // Reads one back: the reference when it names a geom of the restored scene, else 0.
  static u32 LoadRef(SerialInfo_t* stream);

 private:
  u32 m_ref = 0;
};

// Kind 1: the one instance of class T. T provides a default constructor, a load constructor
// (SerialInfo_t*, OpaqueObjectSerialBuffer_t*) and `static ScriptInterfaceMethods& Methods()`.
template <class T>
class ZScriptGlobalInterface : public ZScriptInterface {
 public:
  ZScriptGlobalInterface() = default;
  explicit ZScriptGlobalInterface(SerialInfo_t* stream) : ZScriptInterface(stream) {}

  // The instance with a new reference: made (count 1) on the first request, add-referenced after.
  // Null when it cannot be made.
  static OpaqueType_t* Instance() {
    if (s_instance) return s_instance->AddRef();
    s_instance = new (std::nothrow) T();
    return s_instance;
  }
  // A loaded instance replaces the one there is.
  static OpaqueType_t* LoadInstance(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
    DeleteInstance();
    s_instance = new (std::nothrow) T(stream, buffer);
    return s_instance;
  }
  // The module's shutdown: the instance goes, whatever its count.
  static void DeleteInstance() {
    if (s_instance) s_instance->DeleteObject(s_instance);
  }
  static T* GetInstance() { return s_instance; }

  // Whatever object is given, the class's instance goes and its method array is emptied, so the
  // next instance fills it again.
  void DeleteObject(OpaqueType_t*) override {
    T::Methods().Reset();
    T* instance = s_instance;
    s_instance = nullptr;
    delete instance;
  }
  // Whoever saves the instance registers its type name.
  void PrepareSave(OpaqueObjectSerialBuffer_t*) override {}

 private:
  static inline T* s_instance = nullptr;
};

// How the interface factory makes the objects of one interface type.
struct ScriptInterfaceType {
  const char* name;  // the registered type name, "Geom_If"
  ScriptInterfaceKind kind;
  // A new object bound to the geom (kind 2), or the instance with a new reference (kind 1, the geom
  // ignored); null when it cannot be made.
  OpaqueType_t* (*create)(ZGEOM* bound);
  // An object load-constructed from its saved form.
  OpaqueType_t* (*createFromStream)(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);
  // Called when the module shuts down (kind 1: deletes the instance); null for none.
  void (*shutdown)();
};

// The type record of a kind 2 class T with constructors (ZGEOM*) and (stream, buffer).
template <class T>
constexpr ScriptInterfaceType PerReferenceInterfaceType(const char* name) {
  return {name, ScriptInterfacePerReference,
          [](ZGEOM* bound) -> OpaqueType_t* { return new (std::nothrow) T(bound); },
          [](SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) -> OpaqueType_t* {
            return new (std::nothrow) T(stream, buffer);
          },
          nullptr};
}

// The type record of a kind 1 class T (a ZScriptGlobalInterface<T>).
template <class T>
constexpr ScriptInterfaceType GlobalInterfaceType(const char* name) {
  return {name, ScriptInterfaceGlobal, [](ZGEOM*) { return T::Instance(); }, &T::LoadInstance,
          &T::DeleteInstance};
}
