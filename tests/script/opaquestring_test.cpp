/*
 * Exercises the script string: how its buffer grows, what its native methods return, and how it is
 * saved and loaded. Native calls collect their arguments, run one method on a target string and
 * keep the result, together with a reference to it, until the call object ends. The save test
 * gathers the objects in a serial buffer first, since the values are then written with the help of
 * that buffer.
 */
#include "engine/Skein_Engine/opaquestring.h"

#include <string>

#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "tests/script/scripttestsupport.h"

namespace {

using OpaqueStringTest = ScriptTest;

// Method indices in the string's list.
enum : u16 {
  // The order has to match the string's method list, because a call picks its method by this
  // number. The string has eleven methods of its own, 0 to 10, and the base class's method follows
  // at 11.
  ToUpper,
  StartsWith,
  EndsWith,
  Contains,
  AssignCStr,
  AssignVStr,
  Concatenate,
  AssignType,
  Equal,
  NotEqual,
  AssignBool,
  ReferenceCount,
};

TEST_F(OpaqueStringTest, BufferGrowsOnlyWhenTheTextDoesNotFit) {
  StringRef str;
  EXPECT_STREQ(str.text(), "");
  EXPECT_EQ(str.s->GetCapacity(), 12u);
  EXPECT_EQ(str.s->GetRefCount(), 1);
  // Eleven letters and the terminator fill the 12 bytes exactly. The twelfth letter below needs
  // 13, and a shorter text afterwards does not shrink the buffer.
  str.s->SetText("abcdefghijk");
  EXPECT_EQ(str.s->GetCapacity(), 12u);
  str.s->SetText("abcdefghijkl");
  EXPECT_EQ(str.s->GetCapacity(), 13u);
  str.s->SetText("a");
  EXPECT_EQ(str.s->GetCapacity(), 13u);
}

TEST_F(OpaqueStringTest, LongTextsKeepTheirLength) {
  // 70000 is more than 16 bits can count, so a length kept in a u16 would cut this text.
  std::string big(70000, 'q');
  StringRef str(big.c_str());
  EXPECT_EQ(std::string(str.text()), big);
  EXPECT_EQ(str.s->GetCapacity(), 70001u);
  // Both parts point into the buffer that is being outgrown, so the old text must stay readable
  // until both copies are made.
  str.s->SetConcatenation(str.text(), str.text());
  EXPECT_EQ(std::string(str.text()).size(), 140000u);
}

// A string holding "hello" (capacity 12) set to the concatenation of two parts: each a text of
// its own or, given as an offset, the tail of the string's own text.
struct ConcatenationCase {
  const char* a;
  int aOwn;
  const char* b;
  int bOwn;
  const char* expected;
  u32 capacity;
};

class ConcatenationTest : public ScriptTest, public testing::WithParamInterface<ConcatenationCase> {};

TEST_P(ConcatenationTest, JoinsBothParts) {
  const ConcatenationCase& c = GetParam();
  StringRef str("hello");
  // An offset of -1 picks the separate text, and 0 or more a place in the string itself. Offset 2
  // in hello is llo, which joined with xy gives lloxy.
  const char* a = c.aOwn < 0 ? c.a : str.text() + c.aOwn;
  const char* b = c.bOwn < 0 ? c.b : str.text() + c.bOwn;
  // Source and destination can overlap even when the result fits: for xy followed by the own
  // hello, writing xy first would destroy the he that is still to be copied.
  str.s->SetConcatenation(a, b);
  EXPECT_STREQ(str.text(), c.expected);
  EXPECT_EQ(str.s->GetCapacity(), c.capacity);
}

INSTANTIATE_TEST_SUITE_P(Parts, ConcatenationTest,
                         testing::Values(ConcatenationCase{"abc", -1, "def", -1, "abcdef", 12},
                                         ConcatenationCase{"abcdef", -1, "ghijk", -1, "abcdefghijk", 12},
                                         ConcatenationCase{"abcdef", -1, "ghijkl", -1, "abcdefghijkl", 13},
                                         ConcatenationCase{nullptr, 2, "xy", -1, "lloxy", 12},
                                         ConcatenationCase{"xy", -1, nullptr, 0, "xyhello", 12},
                                         ConcatenationCase{nullptr, 0, nullptr, 0, "hellohello", 12}));

TEST_F(OpaqueStringTest, ToUpperMakesANewString) {
  StringRef str("abc");
  NativeCall call("toUpper", ToUpper);
  call.On(str.s);
  EXPECT_STREQ(call.TextResult(), "ABC");
  EXPECT_STREQ(str.text(), "abc");
  EXPECT_NE(call.Result().GetObject(), str.s);
  // The call's result is the new string's only holder.
  EXPECT_EQ(call.Result().GetObject()->GetRefCount(), 1);
}

TEST_F(OpaqueStringTest, TextTests) {
  // StartsWith minds case, while Contains ignores it and reads its argument as a pattern, so a*c
  // matches abc. An empty argument fits either end of a text.
  const struct {
    const char* own;
    u16 method;
    const char* argument;
    s32 expected;
  } cases[] = {
      {"abc", StartsWith, "ab", 1},      {"abc", StartsWith, "AB", 0}, {"ab", StartsWith, "abc", 0},
      {"abc", StartsWith, "", 1},        {"abc", EndsWith, "bc", 1},   {"abc", EndsWith, "abc", 1},
      {"abc", EndsWith, "", 1},          {"bc", EndsWith, "abc", 0},   {"bigGUARD", Contains, "guard", 1},
      {"Guard01", Contains, "guard", 1}, {"abc", Contains, "x", 0},    {"abc", Contains, "a*c", 1},
  };
  for (const auto& c : cases) {
    StringRef own(c.own), argument(c.argument);
    EXPECT_EQ(NativeCall("", c.method).Object(argument.s).On(own.s).IntResult(), c.expected)
        << c.own << " method " << c.method << " " << c.argument;
  }
  StringRef own("abc");
  std::string longPattern(1001, 'a');
  EXPECT_EQ(NativeCall("contains", Contains).Text(longPattern.c_str()).On(own.s).IntResult(), 0);
}

TEST_F(OpaqueStringTest, ComparisonsIgnoreCase) {
  // The target only receives the call; the strings compared are the two arguments.
  StringRef target, a("a"), b("b"), upperA("A");
  EXPECT_EQ(NativeCall("==", Equal).Object(a.s).Object(upperA.s).On(target.s).IntResult(), 1);
  EXPECT_EQ(NativeCall("==", Equal).Object(a.s).Object(b.s).On(target.s).IntResult(), 0);
  EXPECT_EQ(NativeCall("!=", NotEqual).Object(a.s).Object(upperA.s).On(target.s).IntResult(), 0);
  // The result of != is an order and not just a flag: positive for b against a, negative for a
  // against b, and 0 for equal texts.
  EXPECT_GT(NativeCall("!=", NotEqual).Object(b.s).Object(a.s).On(target.s).IntResult(), 0);
  EXPECT_LT(NativeCall("!=", NotEqual).Object(a.s).Object(b.s).On(target.s).IntResult(), 0);
}

TEST_F(OpaqueStringTest, ConversionsFormatTheirValue) {
  StringRef str;
  EXPECT_STREQ(NativeCall("=Type", AssignType).Int(42).On(str.s).TextResult(), "42");
  EXPECT_STREQ(NativeCall("=Type", AssignType).Float(1.5f).On(str.s).TextResult(), "1.500000");
  EXPECT_STREQ(NativeCall("=Bool", AssignBool).Int(0).On(str.s).TextResult(), "False");
  EXPECT_STREQ(NativeCall("=bool", AssignBool).Int(7).On(str.s).TextResult(), "True");
  EXPECT_STREQ(NativeCall("=CStr", AssignCStr).Text("lit").On(str.s).TextResult(), "lit");
  EXPECT_EQ(FatalCalls(), 0);

  StringRef longer("a text longer than twelve");
  NativeCall copy("=Type", AssignType);
  // The 25 letters do not fit the target's 12 bytes, so it ends up with the source's capacity. The
  // result is the target itself, not a new string.
  copy.Object(longer.s).On(str.s);
  EXPECT_STREQ(str.text(), "a text longer than twelve");
  EXPECT_EQ(str.s->GetCapacity(), longer.s->GetCapacity());
  EXPECT_EQ(copy.Result().GetObject(), str.s);

  // A bare literal is refused here, although the =CStr method above accepts one.
  NativeCall("=Type", AssignType).Text("x").On(str.s);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Argument error"));
  EXPECT_EQ(FatalCalls(), 1);
}

TEST_F(OpaqueStringTest, ConcatenationNeedsTwoArguments) {
  StringRef str("ab");
  {
    // The inner scope ends this call early, so that its references are gone when the count is
    // checked at the end of the test.
    NativeCall call("=##Str", Concatenate);
    call.Object(str.s).Object(str.s).On(str.s);
    EXPECT_STREQ(str.text(), "abab");
    EXPECT_EQ(call.Result().GetObject(), str.s);
  }
  // With one argument the call raises, and it must still give back the reference it was handed.
  NativeCall("=##Str", Concatenate).Object(str.s).On(str.s);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Argument error"));
  EXPECT_EQ(str.s->GetRefCount(), 1);
}

TEST_F(OpaqueStringTest, BaseMethodFollowsTheStringMethods) {
  StringRef str;
  EXPECT_EQ(NativeCall("referenceCount", ReferenceCount).On(str.s).IntResult(), 1);
  NativeCall("=VStr", AssignVStr).Int(3).On(str.s);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"no script assigns a VStr"});
}

TEST_F(OpaqueStringTest, SavedStringsShareTheirText) {
  OpaqueStringFactory_t factory;
  ScopedTypeLibrary scope;
  RunTimeTypeLibrary_t::GetInstance()->addNewType("String", "STRING", "", "", KindOpaque, 4, 1, &factory);

  // Two values of one string, and a second string with the same text.
  ScriptValueArray_t values(4);
  OpaqueType_t* shared = factory.Create("String", reinterpret_cast<uword>("same"));
  OpaqueType_t* other = factory.Create("String", reinterpret_cast<uword>("same"));
  values.Push()->SetObject(shared);
  values.Push()->SetObject(shared);
  values.Push()->SetObject(other);
  // The array has its own references by now. Dropping the creators' leaves shared with two and
  // other with one.
  shared->Release();
  other->Release();

  OpaqueObjectSerialBuffer_t out;
  PrepareObjects(out, {shared, other});
  EXPECT_EQ(out.GetNameCount(), 2u);  // "String" and "same"
  SerialInfo_t stream;
  stream.Allocate(256);
  ASSERT_TRUE(out.Write(&stream));
  values.Save(&stream, &out, nullptr);
  // Emptying the array drops its references, so the values checked below come from the stream
  // alone.
  values.PopAll();

  stream.Seek(0);
  OpaqueObjectSerialBuffer_t in;
  ASSERT_TRUE(in.Read(&stream));
  s32 count;
  // The count stands before the saved values and is read here because LoadValues takes it as an
  // argument.
  stream.ReadInt(count);
  values.LoadValues(&stream, &in, nullptr, u32(count));
  ASSERT_EQ(values.GetCount(), 3u);
  OpaqueType_t* first = values.At(0).GetObject();
  // Identity survives the save: two values of one object come back as one object with two
  // references, while the second string stays separate although its text was stored only once.
  EXPECT_EQ(values.At(1).GetObject(), first);
  EXPECT_NE(values.At(2).GetObject(), first);
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_STREQ(first->GetCStr(), "same");
  EXPECT_EQ(static_cast<OpaqueString_t*>(first)->GetCapacity(), 12u);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(OpaqueStringTest, FactoryRefusesToReadMethodTables) {
  OpaqueStringFactory_t factory;
  SerialInfo_t stream;
  factory.ReadMethodTable("String", &stream);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION INVALID OPERATION"));
}

}  // namespace
