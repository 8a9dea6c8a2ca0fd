/*
 * Checks script values, the stack array made of them and the ranges over it: which stores and
 * arithmetic a kind accepts, how object references are counted, and what bytes a save writes. The
 * fixture's hook counts a reported misuse and lets the test go on, so a test can compare the
 * reports and then look at what the value still holds. Object lifetimes are followed through
 * reference counts and TestObject's static deletion count. The save tests compare the stream byte
 * for byte, and the one for numbers and texts also loads it back.
 */
#include "engine/Skein_Shared/scriptvalue.h"

#include <climits>
#include <cstring>
#include <vector>

#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "tests/script/scripttestsupport.h"

namespace {

using ScriptValueTest = ScriptTest;

TEST_F(ScriptValueTest, FirstStoreTypesAnUnsetValue) {
  ScriptValue_t v;
  EXPECT_EQ(v.GetInt(), 0);
  v.SetInt(5);
  EXPECT_EQ(v.GetTag(), ScriptValue_t::TagInt);
  EXPECT_EQ(FatalCalls(), 0);
  // The value is an Int by now, so the float store is reported and the 5 stays.
  v.SetFloat(1.0f);
  EXPECT_EQ(FatalCalls(), 1);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO! WRONG TYPE"));
  EXPECT_EQ(v.GetInt(), 5);
}

TEST_F(ScriptValueTest, ArithmeticFollowsTheKindRules) {
  struct Case {
    const char* name;
    void (*apply)(ScriptValue_t&);
    // Number of reports the step may cause, starting from an unset value. Adding to an unset value
    // is accepted, while multiplying or dividing one is reported.
    int fatal;
  };
  const Case cases[] = {
      {"AddInt on unset", [](ScriptValue_t& v) { v.AddInt(3); }, 0},
      {"AddFloat on unset", [](ScriptValue_t& v) { v.AddFloat(3); }, 0},
      {"MulInt on unset", [](ScriptValue_t& v) { v.MulInt(3); }, 1},
      {"DivFloat on unset", [](ScriptValue_t& v) { v.DivFloat(3); }, 1},
      {"AddInt on float",
       [](ScriptValue_t& v) {
         v = ScriptValue_t::MakeFloat(1);
         v.AddInt(1);
       },
       1},
      {"SetCStr on int",
       [](ScriptValue_t& v) {
         v.SetInt(1);
         v.SetCStr("x");
       },
       1},
      {"GetFloat of text",
       [](ScriptValue_t& v) {
         v.SetCStr("x");
         v.GetFloat();
       },
       1},
      {"GetCStr of int",
       [](ScriptValue_t& v) {
         v.SetInt(1);
         EXPECT_EQ(v.GetCStr(), nullptr);
       },
       1},
      {"DivInt by zero",
       [](ScriptValue_t& v) {
         v.SetInt(1);
         v.DivInt(0);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptValue_t v;
    // The hook's count runs on across the cases, so only the difference belongs to this one.
    int before = FatalCalls();
    c.apply(v);
    EXPECT_EQ(FatalCalls() - before, c.fatal);
  }
  EXPECT_TRUE(Logged("RAISE_EXCEPTION No CStr Rep"));
}

TEST_F(ScriptValueTest, IntegerArithmeticWrapsAndTruncates) {
  ScriptValue_t v;
  v.SetInt(INT_MAX);
  v.AddInt(1);
  EXPECT_EQ(v.GetInt(), INT_MIN);
  // The true quotient, 2147483648, does not fit in 32 bits, and a plain C++ division would be
  // undefined here. The value must wrap back to INT_MIN without a report.
  v.DivInt(-1);
  EXPECT_EQ(v.GetInt(), INT_MIN);
  v.MulInt(2);
  EXPECT_EQ(v.GetInt(), 0);
  v.AddInt(-7);
  // -7 / 2 is -3.5, which truncates towards zero to -3 rather than rounding down to -4.
  v.DivInt(2);
  EXPECT_EQ(v.GetInt(), -3);
  ScriptValue_t f = ScriptValue_t::MakeFloat(3.0f);
  f.MulFloat(2.0f);
  f.DivFloat(4.0f);
  EXPECT_EQ(f.GetFloat(), 1.5f);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptValueTest, TextsAreHeldByHandle) {
  static const char text[] = "hello";
  ScriptValue_t v, w;
  v.SetCStr(text);
  w.Assign(v);
  // These compare addresses, not characters: the value must give back the very pointer it was
  // given.
  EXPECT_EQ(v.GetCStr(), text);
  EXPECT_EQ(w.GetCStr(), text);
  EXPECT_EQ(v.GetPayload(), w.GetPayload());
}

TEST_F(ScriptValueTest, ObjectValuesCountTheirReferences) {
  // The count is static, so deletions from earlier tests have to be wiped first.
  TestObject::s_deleted = 0;
  auto* a = new TestObject();
  auto* b = new TestObject();
  ScriptValue_t v, w;
  v.SetObject(a);
  // One reference is the creator's and one is held by v. Storing the same object again, or
  // assigning v to itself, must leave this at 2.
  EXPECT_EQ(a->GetRefCount(), 2);
  v.SetObject(a);
  EXPECT_EQ(a->GetRefCount(), 2);
  v.Assign(v);
  EXPECT_EQ(a->GetRefCount(), 2);
  w.SetObject(b);
  // Gives up the test's own references, leaving b held by w alone and a by v alone.
  b->Release();
  a->Release();
  // Assigning over the last reference of b deletes it.
  w.Assign(v);
  EXPECT_EQ(TestObject::s_deleted, 1);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(w.GetObject(), a);
  // An object store into a number is ignored without a report.
  ScriptValue_t n;
  n.SetInt(9);
  n.SetObject(a);
  EXPECT_EQ(n.GetInt(), 9);
  EXPECT_EQ(a->GetRefCount(), 2);
  // Clearing v and w takes a from 2 references to 0, which makes it the second deletion.
  v.Clear();
  w.Clear();
  EXPECT_EQ(TestObject::s_deleted, 2);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptValueTest, AssigningAFieldOfTheReleasedObjectKeepsTheField) {
  // node = node.next, where the value held the only reference of node.
  auto* node = new TestObject();
  auto* next = new TestObject();
  node->next.SetObject(next);
  // From here the field node->next holds the only reference to next.
  next->Release();
  ScriptValue_t v;
  v.TakeObject(node);
  // The source lives inside the object that v is about to let go. Assign must secure next before
  // node is released, or it would read a destroyed field.
  v.Assign(node->next);
  EXPECT_EQ(v.GetObject(), next);
  // The field's reference went with node, so only v's is left.
  EXPECT_EQ(next->GetRefCount(), 1);
  v.Clear();
}

TEST_F(ScriptValueTest, ObjectWithoutTextRefusesCStr) {
  TestObjectRef object;
  ScriptValue_t v;
  v.SetObject(object.object);
  EXPECT_EQ(v.GetCStr(), nullptr);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Not supported"));
  v.Clear();
}

TEST_F(ScriptValueTest, FullArrayPrintsTheStackLimit) {
  ScriptValueArray_t stack(2);
  stack.PushInt(1);
  stack.PushFloat(2.0f);
  testing::internal::CaptureStdout();
  stack.PushInt(3);
  std::string out = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(out.rfind("Hit stack limit", 0), 0u) << out;
  EXPECT_EQ(out.back() == '\n', false);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"a script stays within its stack"});
  EXPECT_EQ(stack.GetCount(), 2u);
}

TEST_F(ScriptValueTest, PushTakesTheSlotAsItIs) {
  ScriptValueArray_t stack(4);
  TestObjectRef object;
  stack.Push()->SetObject(object.object);
  EXPECT_EQ(object->GetRefCount(), 2);
  stack.Pop();
  EXPECT_EQ(object->GetRefCount(), 1);
  // The popped slot is unset again, so it accepts any kind.
  stack.PushInt(4);
  EXPECT_EQ(FatalCalls(), 0);
  ScriptValue_t unset;
  // One value is already there, so two copies bring the count to 3 and the last valid index to 2.
  stack.PushCopies(unset, 2);
  EXPECT_EQ(stack.GetCount(), 3u);
  EXPECT_EQ(stack.At(2).GetTag(), ScriptValue_t::TagUnset);
  // Index 3 is within the capacity of 4 but not below the count, and it is the count that decides.
  stack.At(3);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"index < m_count"});
}

TEST_F(ScriptValueTest, RangeChecksBothItsCountAndTheArray) {
  ScriptValueArray_t stack(4);
  stack.PushInt(1);
  stack.PushInt(2);
  ScriptValueRange_t empty(&stack, 1, 0);
  // Slot 1 exists in the array, but the range's own count of 0 already rules it out.
  empty.AtOffset(0);
  EXPECT_EQ(m_fatal.checks().back(), "n < m_count && m_array && u64(m_start) + n < m_array->GetCount()");
  ScriptValueRange_t args(&stack, 0, 2);
  EXPECT_EQ(args.AtOffset(1).GetInt(), 2);
  // 1 + 2 = 3 exceeds the two values on the stack, so the constructor itself reports it.
  ScriptValueRange_t beyond(&stack, 1, 2);
  EXPECT_EQ(m_fatal.checks().back(), "array && u64(start) + count <= array->GetCount()");
  // The range ends at the top of the stack, so it can grow by one slot, from 2 to 3.
  ScriptValue_t* added = args.Append();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(args.GetCount(), 3u);
  EXPECT_EQ(FatalCalls(), 2);
}

// Removing n values from start: those above move down with their references, the slots given up
// are unset; removing none leaves the stack alone, and a span past the count changes nothing.
struct RemoveCase {
  u32 start, n;
  bool done;
  // The integers expected to remain; the object pushed above them is not listed, hence the + 1 in
  // the count check.
  std::vector<s32> left;
};

class RemoveTest : public ScriptTest, public testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveTest, ValuesAboveMoveDown) {
  const RemoveCase& c = GetParam();
  TestObjectRef object;
  ScriptValueArray_t stack(6);
  for (s32 value : {10, 11, 12}) stack.PushInt(value);
  // Placed on top so that it moves down with every successful removal of one or more values. Its
  // count must still be 2 afterwards, one for the test and one for the stack.
  stack.Push()->SetObject(object.object);
  EXPECT_EQ(stack.Remove(c.start, c.n), c.done);
  ASSERT_EQ(stack.GetCount(), c.left.size() + 1);
  for (u32 i = 0; i < c.left.size(); ++i) EXPECT_EQ(stack.At(i).GetInt(), c.left[i]) << i;
  EXPECT_EQ(stack.At(u32(c.left.size())).GetObject(), object.object);
  EXPECT_EQ(object->GetRefCount(), 2);
  // Pushing up to the capacity of 6 brings the vacated slots back into view, where a leftover
  // value would show as a tag other than unset.
  for (u32 i = stack.GetCount(); i < 6; ++i) {
    stack.Push();
    EXPECT_EQ(stack.At(i).GetTag(), ScriptValue_t::TagUnset) << i;
  }
  stack.PopAll();
  EXPECT_EQ(FatalCalls(), 0);
}

// The stack holds four values, so start 2 with 3 to remove would reach 5 and is refused, without a
// fatal report.
INSTANTIATE_TEST_SUITE_P(Spans, RemoveTest,
                         testing::Values(RemoveCase{0, 0, true, {10, 11, 12}},
                                         RemoveCase{3, 0, true, {10, 11, 12}},
                                         RemoveCase{1, 1, true, {10, 12}}, RemoveCase{0, 3, true, {}},
                                         RemoveCase{2, 3, false, {10, 11, 12}}));

// Texts are saved as positions in the data of a process's images; here one block of data.
class OneBlockOwner : public ScriptTextOwner_t {
 public:
  explicit OneBlockOwner(const char* data, size_t size) : m_data(data), m_size(size) {}
  bool GetTextPosition(const char* text, s32* position) override {
    // The end is exclusive: a pointer just past the block has no position.
    if (text < m_data || text >= m_data + m_size) return false;
    *position = s32(text - m_data);
    return true;
  }
  const char* GetTextAtPosition(s32 position) override {
    return position >= 0 && size_t(position) < m_size ? m_data + position : nullptr;
  }

 private:
  const char* m_data;
  size_t m_size;
};

TEST_F(ScriptValueTest, NumbersAndTextsSaveAndLoad) {
  // The array is 8 bytes with its final zero, and "two" starts at position 4.
  static const char data[] = "one\0two";
  OneBlockOwner owner(data, sizeof data);
  ScriptValueArray_t values(4);
  values.Push();
  values.PushInt(-5);
  values.PushFloat(2.5f);
  values.PushCStr(data + 4);

  SerialInfo_t stream;
  stream.Allocate(64);
  values.Save(&stream, nullptr, &owner);
  // The count comes first, then a 4-byte tag and a 4-byte payload per value, low byte first. -5
  // becomes FB FF FF FF, 2.5f (0x40200000) becomes 00 00 20 40, and the text is stored as its
  // position, 4.
  const char expected[] =
      "\x04\0\0\0"
      "\0\0\0\0"
      "\x01\0\0\0\xFB\xFF\xFF\xFF"
      "\x02\0\0\0\x00\x00\x20\x40"
      "\x03\0\0\0\x04\0\0\0";
  EXPECT_EQ(StreamBytes(stream), std::string(expected, sizeof expected - 1));

  stream.Seek(0);
  s32 count;
  // LoadValues takes the count as an argument, so it has to be read from the stream beforehand.
  stream.ReadInt(count);
  ScriptValueArray_t loaded(4);
  loaded.LoadValues(&stream, nullptr, &owner, u32(count));
  EXPECT_EQ(loaded.At(0).GetTag(), ScriptValue_t::TagUnset);
  EXPECT_EQ(loaded.At(0).GetPayload(), 0u);
  EXPECT_EQ(loaded.At(1).GetInt(), -5);
  EXPECT_EQ(loaded.At(2).GetFloat(), 2.5f);
  EXPECT_EQ(loaded.At(3).GetCStr(), data + 4);
  EXPECT_EQ(FatalCalls(), 0);

  // Without an owning process a text cannot be saved.
  stream.Seek(0);
  loaded.At(3).Save(&stream, nullptr, nullptr);
  EXPECT_EQ(m_fatal.checks(),
            std::vector<std::string>{"owner && owner->GetTextPosition(GetCStr(), &position)"});
}

TEST_F(ScriptValueTest, TwoValuesOfOneObjectSaveItOnce) {
  TestObjectRef object;
  ScriptValue_t first, second;
  first.SetObject(object.object);
  second.SetObject(object.object);
  // Leaves the two values as the only holders; the pointer is then nulled so that TestObjectRef
  // does not release the object again.
  object->Release();
  object.object = nullptr;
  OpaqueType_t* shared = first.GetObject();

  OpaqueObjectSerialBuffer_t buffer;
  // Adds the same object twice on purpose; the buffer must keep a single entry for it.
  for (ScriptValue_t* v : {&first, &second}) {
    OpaqueType_t* o = v->GetObject();
    buffer.FindOrAddTypeName(o->GetTypeName());
    o->PrepareSave(&buffer);
    buffer.AddObject(o);
  }
  SerialInfo_t stream;
  stream.Allocate(128);
  ASSERT_TRUE(buffer.Write(&stream));
  first.Save(&stream, &buffer, nullptr);
  second.Save(&stream, &buffer, nullptr);
  // One type name and one object entry come first, then two identical values with tag 4 and
  // payload 0, both referring to that entry.
  const char expected[] =
      "\x01\0\0\0TestObject\0"
      "\x01\0\0\0"
      "\0\0\0\0\x02\0\0\0"
      "\x04\0\0\0\0\0\0\0"
      "\x04\0\0\0\0\0\0\0";
  EXPECT_EQ(StreamBytes(stream), std::string(expected, sizeof expected - 1));
  // Saving must not leave extra references behind: the count is still one for each value.
  EXPECT_EQ(shared->GetRefCount(), 2);
  first.Clear();
  second.Clear();
}

}  // namespace
