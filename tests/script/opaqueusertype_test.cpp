/*
 * Tests script records, whose fields hold values of mixed kinds, and the events built on them.
 * Field access goes through native methods called by index, and the reference counts show who
 * holds a nested object. For a save, the objects reachable from the roots are gathered and written
 * first and the values after them; loading has to read in the same order. Event names are saved
 * with the event, and their ids are looked up again on loading.
 */
#include "engine/Skein_Engine/opaqueusertype.h"

#include <string>

#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Shared/methodsignature.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "tests/script/scripttestsupport.h"

namespace {

// A call picks its method by this number, so the order must match the record's method list. The
// base class's method comes right after the three of the record.
enum : u16 { AssignField, ReadField, ExplodedAssign, ReferenceCount };

class OpaqueUserTypeTest : public ScriptTest {
 protected:
  // Members are built in this order and destroyed in reverse, so the library exists before the
  // constructor registers the factories' types in it, and it goes last.
  ScopedTypeLibrary m_scope;
  BuiltinFactories m_factories;
  TestEventNames m_eventNames;

  OpaqueUserTypeTest() { RegisterBuiltinTypes(m_factories); }

  SerialInfo_t m_stream;

  // Saves the objects reachable from the roots (through an object buffer), then the values.
  bool Save(ScriptValueArray_t& values, std::initializer_list<OpaqueType_t*> roots) {
    OpaqueObjectSerialBuffer_t out;
    PrepareObjects(out, roots);
    m_stream.Allocate(1024);
    // When the buffer refuses, no values are written and the array keeps its contents.
    if (!out.Write(&m_stream)) return false;
    values.Save(&m_stream, &out, nullptr);
    // Letting go of the array's references means that a later Reload cannot simply find the old
    // objects in it.
    values.PopAll();
    return true;
  }

  // Loads the saved values back into the array.
  bool Reload(ScriptValueArray_t& values) {
    m_stream.Seek(0);
    OpaqueObjectSerialBuffer_t in;
    if (!in.Read(&m_stream)) return false;
    s32 count;
    // Moves the stream past the count, so that LoadValues starts at the first value.
    m_stream.ReadInt(count);
    values.LoadValues(&m_stream, &in, nullptr, u32(count));
    return true;
  }

  bool SaveAndReload(ScriptValueArray_t& values, std::initializer_list<OpaqueType_t*> roots) {
    return Save(values, roots) && Reload(values);
  }
};

// A record for the test body, released at the end.
struct RecordRef {
  OpaqueUserType_t* r;
  explicit RecordRef(u32 fields) : r(new OpaqueUserType_t(fields)) {}
  ~RecordRef() { r->Release(); }
};

TEST_F(OpaqueUserTypeTest, FieldMethods) {
  RecordRef record(3);
  EXPECT_EQ(record.r->GetFieldCount(), 3u);
  EXPECT_EQ(NativeCall("stackIdx", ReadField).Int(1).On(record.r).Result().GetTag(), ScriptValue_t::TagUnset);

  StringRef inner("x");
  // The value comes first and the field index second. The field takes a reference of its own,
  // which makes two with the test's.
  NativeCall("=IdxConst", AssignField).Object(inner.s).Int(2).On(record.r);
  EXPECT_EQ(inner.s->GetRefCount(), 2);
  {
    NativeCall read("stackIdx", ReadField);
    read.Int(2).On(record.r);
    EXPECT_EQ(read.Result().GetObject(), inner.s);
    // The third reference is the call's result, and it ends with the inner scope.
    EXPECT_EQ(inner.s->GetRefCount(), 3);
  }
  // Overwriting the field releases the string it held, leaving only the test's reference.
  NativeCall("=IdxConst", AssignField).Int(9).Int(2).On(record.r);
  EXPECT_EQ(inner.s->GetRefCount(), 1);
  EXPECT_EQ(record.r->Field(2).GetInt(), 9);
  EXPECT_EQ(FatalCalls(), 0);

  // Three fields have the indices 0 to 2, so 3 is the first one refused.
  NativeCall("=IdxConst", AssignField).Int(1).Int(3).On(record.r);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"index < m_count"});
  // A field can hold a literal, but reading it through the method raises.
  record.r->Field(0).SetCStr("literal");
  NativeCall("stackIdx", ReadField).Int(0).On(record.r);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Type not yet supported"));
  EXPECT_EQ(NativeCall("referenceCount", ReferenceCount).On(record.r).IntResult(), 1);
}

TEST_F(OpaqueUserTypeTest, ExplodedAssignMakesANewRecord) {
  RecordRef record(2);
  NativeCall call("explodedAssignIO", ExplodedAssign);
  // The arguments become the new record's fields in the order given: 4 in field 0 and 0.5 in field
  // 1. The call holds the only reference, so the record is valid just as long as the call.
  call.Int(4).Float(0.5f).On(record.r);
  auto* made = static_cast<OpaqueUserType_t*>(call.Result().GetObject());
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, record.r);
  EXPECT_EQ(made->GetRefCount(), 1);
  EXPECT_EQ(made->Field(0).GetInt(), 4);
  EXPECT_EQ(made->Field(1).GetFloat(), 0.5f);
}

TEST_F(OpaqueUserTypeTest, InitFieldsFromASignature) {
  RecordRef record(3);
  MethodSignature_t signature;
  signature.Parse("Int a, Float b, String c");
  // Each type in the signature sets the kind of one field. The string field gets a real object,
  // made by the factory passed in.
  record.r->InitFields(signature, &m_factories.strings);
  EXPECT_EQ(record.r->Field(0).GetTag(), ScriptValue_t::TagInt);
  EXPECT_EQ(record.r->Field(1).GetTag(), ScriptValue_t::TagFloat);
  ASSERT_EQ(record.r->Field(2).GetTag(), ScriptValue_t::TagObject);
  EXPECT_STREQ(record.r->Field(2).GetObject()->GetTypeName(), "String");

  RecordRef small(2);
  // Three types do not fit into two fields.
  small.r->InitFields(signature, &m_factories.strings);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"signature.GetTypeCount() <= m_fields.GetCount()"});
}

TEST_F(OpaqueUserTypeTest, NestedRecordSavesInnerFirstAndReloads) {
  auto* outer = new OpaqueUserType_t(2);
  auto* inner = new OpaqueUserType_t(2);
  auto* text = m_factories.strings.Create("String", reinterpret_cast<uword>("x"));
  inner->Field(0).SetInt(7);
  // TakeObject hands over the creator's reference, whereas SetObject adds one. Text, inner and
  // outer therefore need no Release here and have one holder each.
  inner->Field(1).TakeObject(text);
  outer->Field(0).TakeObject(inner);
  outer->Field(1).SetFloat(3.0f);
  ScriptValueArray_t values(2);
  values.Push()->TakeObject(outer);

  OpaqueObjectSerialBuffer_t order;
  // Contents come before their container, so a record being loaded refers to objects that were
  // read earlier. This buffer only shows the order; the save below fills its own.
  PrepareObjects(order, {outer});
  ASSERT_EQ(order.GetObjectCount(), 3u);
  EXPECT_EQ(order.GetObject(0), text);
  EXPECT_EQ(order.GetObject(1), inner);
  EXPECT_EQ(order.GetObject(2), outer);

  ASSERT_TRUE(SaveAndReload(values, {outer}));
  auto* outerBack = static_cast<OpaqueUserType_t*>(values.At(0).GetObject());
  ASSERT_NE(outerBack, nullptr);
  EXPECT_STREQ(outerBack->GetTypeName(), "Opaque UserType");
  EXPECT_EQ(outerBack->GetRefCount(), 1);
  EXPECT_EQ(outerBack->Field(1).GetFloat(), 3.0f);
  auto* innerBack = static_cast<OpaqueUserType_t*>(outerBack->Field(0).GetObject());
  ASSERT_NE(innerBack, nullptr);
  EXPECT_EQ(innerBack->GetRefCount(), 1);
  EXPECT_EQ(innerBack->Field(0).GetInt(), 7);
  EXPECT_STREQ(innerBack->Field(1).GetCStr(), "x");
  EXPECT_EQ(innerBack->Field(1).GetObject()->GetRefCount(), 1);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(OpaqueUserTypeTest, RecordsInACycleAreRefusedBeforeWriting) {
  auto* a = new OpaqueUserType_t(1);
  auto* b = new OpaqueUserType_t(1);
  a->Field(0).SetObject(b);
  b->Field(0).SetObject(a);
  OpaqueObjectSerialBuffer_t buffer;
  // Each record contains the other, so no order puts contents first. The failure shows while
  // gathering, and Write then refuses before the first byte.
  PrepareObjects(buffer, {a});
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Objects that refer to each other in a cycle cannot be saved"));
  EXPECT_TRUE(buffer.HasFailed());
  SerialInfo_t stream;
  stream.Allocate(256);
  EXPECT_FALSE(buffer.Write(&stream));
  EXPECT_EQ(stream.GetUsedSize(), 0);
  EXPECT_GE(FatalCalls(), 1);

  // Breaks the ring and leaves a with its creator's reference alone. Otherwise the two records
  // would keep each other alive after the releases below.
  b->Field(0).Clear();
  a->Release();
  b->Release();
}

TEST_F(OpaqueUserTypeTest, SharedRecordIsNotACycle) {
  auto* shared = new OpaqueUserType_t(0u);
  auto* holder = new OpaqueUserType_t(2);
  holder->Field(0).TakeObject(shared);
  // The same record now has two holders. Reaching it twice is no cycle: it comes back as one
  // object with a count of 2.
  holder->Field(1).SetObject(shared);
  ScriptValueArray_t values(1);
  values.Push()->TakeObject(holder);
  ASSERT_TRUE(SaveAndReload(values, {holder}));
  auto* back = static_cast<OpaqueUserType_t*>(values.At(0).GetObject());
  EXPECT_EQ(back->Field(0).GetObject(), back->Field(1).GetObject());
  EXPECT_EQ(back->Field(0).GetObject()->GetRefCount(), 2);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(OpaqueUserTypeTest, EventKeepsItsArgumentsAndNameAcrossASave) {
  auto* event = new ScriptEvent_t(2, 0, "ObjectVisible");
  // The first name asked for gets id 1.
  EXPECT_EQ(event->GetEventId(), 1);
  event->Field(0).SetInt(5);
  event->Field(1).SetFloat(2.0f);
  event->ResetArgs();
  EXPECT_EQ(event->GetArgumentCount(), 2);
  ScriptValueArray_t values(1);
  values.Push()->TakeObject(event);

  ASSERT_TRUE(Save(values, {event}));
  // In the next run the name has another id.
  TestEventNames nextRun;
  // First takes id 1 in the new table, so the saved name ObjectVisible is given 2 when the event
  // is loaded.
  nextRun.GetId("First");
  ASSERT_TRUE(Reload(values));
  auto* back = static_cast<ScriptEvent_t*>(values.At(0).GetObject());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetTypeName(), "ScriptEvent");
  EXPECT_STREQ(back->GetEventName(), "ObjectVisible");
  EXPECT_EQ(back->GetEventId(), 2);
  EXPECT_EQ(back->Field(0).GetInt(), 5);
  EXPECT_EQ(back->Field(1).GetFloat(), 2.0f);
  EXPECT_EQ(back->GetRefCount(), 1);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(OpaqueUserTypeTest, OverlongSavedEventNameIsRefused) {
  // The 33 letters have to exceed MaxSavedEventName for the check to fail while saving.
  std::string name(33, 'e');
  auto* event = new ScriptEvent_t(0, 0, name.c_str());
  ScriptValueArray_t values(1);
  values.Push()->TakeObject(event);
  SaveAndReload(values, {event});
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"strlen(name.c_str()) <= MaxSavedEventName"});
}

TEST_F(OpaqueUserTypeTest, RecordFactoryMakesButCannotReadBack) {
  // This factory takes the second argument as the number of fields, where the string factory takes
  // the address of a text.
  OpaqueType_t* record = m_factories.records.Create("UserType", 4);
  EXPECT_EQ(static_cast<OpaqueUserType_t*>(record)->GetFieldCount(), 4u);
  m_factories.records.ReleaseObject(record);
  SerialInfo_t stream;
  // Records are read back by the serial buffer, so the factory answers with a failed check and
  // null.
  EXPECT_EQ(m_factories.records.CreateFromStream("UserType", &stream, nullptr), nullptr);
  m_factories.records.ReadMethodTable("UserType", &stream);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NIY222"));
  EXPECT_EQ(m_fatal.checks(), (std::vector<std::string>{"the buffer makes records from a stream", "NIY222"}));
}

}  // namespace
