/*
 * Tests what script objects share: method dispatch by index with a fallback by name, reference
 * counting, handles, and the tables used for saving. A class's methods sit in one array that
 * belongs to the class and is filled when an object is made, so tests that reset it or read its
 * count depend on that order. Several tests fail checks on purpose and compare the recorded check
 * texts, which works because a failed check returns to the caller here.
 */
#include "engine/Skein_Shared/opaquetype.h"

#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/scripthandletable.h"
#include "tests/script/scripttestsupport.h"

namespace {

using OpaqueTypeTest = ScriptTest;

TEST_F(OpaqueTypeTest, IndexedDispatchFallsBackToTheBaseByName) {
  TestObjectRef object;
  EXPECT_EQ(TestObject::MethodCount(), 2u);

  EXPECT_EQ(NativeCall("twice", 1).Int(21).On(object.object).IntResult(), 42);

  // Index 2 is past the class's two methods: the base answers by name.
  EXPECT_EQ(NativeCall("REFERENCECOUNT", 2).On(object.object).IntResult(), 1);

  // The base is asked again, but it has no method of this name and raises.
  NativeCall("frobnicate", 2).On(object.object);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION No method 'frobnicate' defined"));
  EXPECT_EQ(FatalCalls(), 1);
}

TEST_F(OpaqueTypeTest, MethodListPutsTheBaseMethodLast) {
  TestObjectRef object;
  OpaqueMethodList_t list(false);
  object->RegisterMethods(&list);
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_STREQ(list.At(0).name.c_str(), "answer");
  EXPECT_EQ(list.At(1).arguments.GetTypeCount(), 0u);  // no type library: nothing to resolve
  EXPECT_STREQ(list.At(2).name.c_str(), "referenceCount");
  // The base method's index follows the class's own 0 and 1, which is why a call with index 2
  // reaches the base.
  EXPECT_EQ(list.At(2).index, 2);
  // A list that does not collect entry points leaves the arrays as they are.
  EXPECT_EQ(TestObject::MethodCount(), 2u);
}

TEST_F(OpaqueTypeTest, ResetEmptiesTheArrayUntilTheNextObject) {
  TestObject::ResetMethods();
  EXPECT_EQ(TestObject::MethodCount(), 0u);
  TestObjectRef object;
  EXPECT_EQ(TestObject::MethodCount(), 2u);
}

TEST_F(OpaqueTypeTest, ShadowedMethodIsReportedAndKept) {
  OpaqueMethodList_t list(false);
  AddMethod(&list, "toUpper", "String a", "");
  // Method names compare without case, so this one clashes with the first. The clash is only
  // reported: both entries stay in the list.
  AddMethod(&list, "TOUPPER", "String a", "");
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Method is shadowed by prior definition"));
  EXPECT_EQ(FatalCalls(), 1);
  EXPECT_EQ(list.GetCount(), 2u);
}

TEST_F(OpaqueTypeTest, FullMethodArrayRefusesMore) {
  // There is room for a but not for b. The list still describes both methods, yet it stops
  // registering entry points once the array has refused one.
  OpaqueMethodArrayOf_t<1> array;
  const OpaqueMethodDef_t defs[] = {{"a", "", "", nullptr}, {"b", "", "", nullptr}};
  OpaqueMethodList_t list(true);
  EXPECT_FALSE(RegisterMethodDefs(&list, array, defs, 2));
  EXPECT_EQ(array.GetCount(), 1u);
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_FALSE(list.RegistersEntries());
}

TEST_F(OpaqueTypeTest, LastReleaseDeletesAndRetiresTheHandle) {
  // The counter is static and other tests add to it, so it starts from zero here.
  TestObject::s_deleted = 0;
  auto* object = new TestObject();
  EXPECT_EQ(object->GetRefCount(), 1);
  u32 handle = object->GetHandle();
  EXPECT_EQ(OpaqueType_t::FromHandle(handle), object);
  object->Release();
  EXPECT_EQ(TestObject::s_deleted, 1);
  EXPECT_EQ(OpaqueType_t::FromHandle(handle), nullptr);
  // The freed slot comes back with a new serial.
  TestObjectRef next;
  EXPECT_NE(next->GetHandle(), handle);
  // Reusing the slot must not make the old handle lead to the new object.
  EXPECT_EQ(OpaqueType_t::FromHandle(handle), nullptr);
}

TEST_F(OpaqueTypeTest, HandleTableForgetsARange) {
  ScriptHandleTable_t table;
  static const char block[] = "abcdef";
  u32 inside = table.Intern(block + 1);
  u32 outside = table.Intern(&table);
  EXPECT_EQ(table.Intern(block + 1), inside);
  // sizeof counts the terminator, so the range is 7 bytes long and ends just past the array. The
  // table's own address lies outside it and keeps its handle.
  table.RemoveRange(block, block + sizeof block);
  EXPECT_EQ(table.Get(inside), nullptr);
  EXPECT_EQ(table.Get(outside), &table);
  EXPECT_EQ(table.Find(block + 1), 0u);
  EXPECT_NE(table.Intern(block + 1), inside);
  // Handle 0 stands for no pointer: Find gave it above for a forgotten one, and Get answers it
  // with null.
  EXPECT_EQ(table.Get(0), nullptr);
  EXPECT_EQ(table.GetCount(), 2u);
}

TEST_F(OpaqueTypeTest, SerialBufferChecksItsTables) {
  OpaqueObjectSerialBuffer_t buffer;
  EXPECT_EQ(buffer.FindOrAddTypeName("String"), 0);
  // Unlike method names, type names in the buffer differ by case, so this is a second entry.
  EXPECT_EQ(buffer.FindOrAddTypeName("string"), 1);
  EXPECT_EQ(buffer.FindOrAddTypeName("String"), 0);
  // With false a miss is an ordinary answer of -1; with true, as below, it is a failed check.
  EXPECT_EQ(buffer.FindTypeName("Missing", false), -1);
  EXPECT_EQ(FatalCalls(), 0);
  buffer.FindTypeName("Missing", true);
  // Two names make 0 and 1 valid, so 2 is just past the end. No object has been added, so even
  // object 0 is out of range.
  buffer.GetTypeNameAt(2);
  buffer.GetObject(0);
  TestObjectRef object;
  buffer.FindObject(object.object);
  EXPECT_EQ(m_fatal.checks(), (std::vector<std::string>{"the type name is registered in the serial buffer",
                                                        "index >= 0 && u32(index) < m_names.size()",
                                                        "index >= 0 && u32(index) < m_objects.size()",
                                                        "the object is registered in the serial buffer"}));
}

// A damaged saved reference count (below 1, or past any number of holders) is a failed check and
// taken as one holder's: the last Release deletes the object, and no count runs out of its range.
TEST_F(OpaqueTypeTest, ADamagedSavedReferenceCountIsRefusedAndTakenAsOne) {
  for (s32 saved : {INT32_MIN, -1, 0, OpaqueType_t::MaxRefCount + 1, INT32_MAX}) {
    SCOPED_TRACE(saved);
    SerialInfo_t stream;
    stream.Allocate(8);
    stream.WriteInt(saved);
    stream.Seek(0);
    const int deleted = TestObject::s_deleted, failed = FatalCalls();
    auto* object = new TestObject(&stream);
    EXPECT_EQ(FatalCalls(), failed + 1);
    EXPECT_EQ(m_fatal.checks().back(), "m_refCount >= 1 && m_refCount <= MaxRefCount");
    EXPECT_EQ(object->GetRefCount(), 1);
    // The count goes from 1 to 2, back to 1 and then to 0, so only the second Release deletes the
    // object.
    object->AddRef();
    object->Release();
    object->Release();
    EXPECT_EQ(TestObject::s_deleted, deleted + 1);
  }
}

TEST_F(OpaqueTypeTest, UnknownTypeCannotBeLoaded) {
  SerialInfo_t stream;
  stream.Allocate(64);
  // A table written by hand whose one type name, Nobody, has no factory registered by the test.
  stream.WriteInt(1);
  stream.WriteCStr("Nobody");
  stream.WriteInt(1);
  stream.WriteInt(0);
  stream.WriteInt(1);
  stream.Seek(0);
  OpaqueObjectSerialBuffer_t buffer;
  EXPECT_FALSE(buffer.Read(&stream));
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"a factory makes objects of this type from a stream"});
  // The object that could not be made leaves no entry behind.
  EXPECT_EQ(buffer.GetObjectCount(), 0u);
}

}  // namespace
