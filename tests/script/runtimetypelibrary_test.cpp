/*
 * Tests the run-time type library from registration to its serial form and digest, along with the
 * method signatures and initial values that depend on it. Each test fills the library through the
 * fixture, with the built-in types and, where methods matter, with Test_If, whose factory derives
 * its method table from RegisterMethods. The form is compared byte by byte or through its MD5
 * digest. Refused registrations and failed checks do not end a test; they are counted by
 * FatalCalls and found with Logged. Some tests free the library and fill a new one, so pointers
 * taken from the old one must not be kept.
 */
#include "engine/Skein_Shared/runtimetypelibrary.h"

#include <cstring>
#include <iterator>

#include "engine/Skein_Shared/md5.h"
#include "engine/Skein_Shared/methodsignature.h"
#include "tests/script/scripttestsupport.h"

namespace {

// An interface type whose method list can gain one method.
class TestInterface : public OpaqueType_t {
 public:
  // Static because the factory makes the objects itself, out of a test's reach. A test that sets
  // it must set it back, or later tests get the longer method list.
  static bool s_withExtraMethod;

  void DeleteObject(OpaqueType_t* object) override { delete object; }
  s32 ReservedFirst() override { return 0; }
  s32 ReservedSecond() override { return 0; }
  void PushCopy(ScriptValueRange_t*) override {}
  void RegisterMethods(OpaqueMethodList_t* list) override {
    // Added before the base class registers its own methods; the method table test relies on this
    // one having index 0.
    AddMethod(list, "GetPosition", "Float x, Float y", "SceneRef who");
    if (s_withExtraMethod) AddMethod(list, "GetSpeed", "Float a", "");
    list->StopRegisteringEntries();
    OpaqueType_t::RegisterMethods(list);
  }
  bool GetString(zstring&) override { return false; }
  bool SetText(const char*) override { return false; }
  const char* GetTypeName() override { return "Test_If"; }
};
bool TestInterface::s_withExtraMethod = false;

class TestInterfaceFactory : public OpaqueFactory_t {
 public:
  OpaqueType_t* Create(const char*, uword) override { return new TestInterface(); }
  void ReleaseObject(OpaqueType_t* object) override { object->Release(); }
  s32 GetMethodTableSize(const char* name) override { return GetMethodTableSizeOf(this, name); }
  void WriteMethodTable(const char* name, SerialInfo_t* stream) override {
    WriteMethodTableOf(this, name, stream);
  }
  void ReadMethodTable(const char*, SerialInfo_t*) override {}
  OpaqueType_t* CreateFromStream(const char*, SerialInfo_t*, OpaqueObjectSerialBuffer_t*) override {
    return nullptr;
  }
};

class RunTimeTypeLibraryTest : public ScriptTest {
 protected:
  ScopedTypeLibrary m_scope;
  BuiltinFactories m_factories;
  TestInterfaceFactory m_interfaces;

  // GetInstance makes the library when there is none, which lets a test call FreeInstance and
  // register afresh. Get, by contrast, reports a missing library.
  RunTimeTypeLibrary_t* Library() { return RunTimeTypeLibrary_t::GetInstance(); }

  // The library's serial form as written for the digest.
  std::string SerialForm() {
    SerialInfo_t stream;
    // The reported size is smaller than the form, by 12 bytes in the two-entry test below, so the
    // stream gets 64 bytes to spare.
    stream.Allocate(Library()->GetSerialSize() + 64);
    Library()->WriteDigestData(&stream);
    return StreamBytes(stream);
  }

  void RegisterAll(bool reversed) {
    RegisterBuiltinTypes(m_factories, reversed);
    // The reversal concerns the built-in types alone; Test_If comes last either way.
    Library()->addNifType("Test_If", "ZGEOMREF", 4, 1, &m_interfaces, 2);
  }
};

// Lowest byte first: 258 becomes 02 01 00 00.
std::string Le32(u32 v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// The length plus one takes in the terminator, so Text("") is a single zero byte.
std::string Text(const char* t) { return std::string(t, strlen(t) + 1); }

TEST_F(RunTimeTypeLibraryTest, SerialFormListsEntriesInFoldedOrder) {
  // Registered in the opposite order to the one expected below, where Bool comes before SceneRef.
  Library()->addHandleType("SceneRef", "", "ZGEOMREF", "Int", "");
  Library()->addNewType("Bool", "LONG", "", "", KindValue, 4, 1, nullptr);
  // The form opens with the number of entries. Lists are stored between commas: "Int" becomes
  // ",Int," and an empty list ",,". The sizes are 4 for the count, 37 for Bool, 48 for SceneRef
  // and 8 for the closing zeros, 97 in all; with the 16 digest bytes the form has 113, while
  // GetSerialSize reports 101.
  std::string body = Le32(2) +                                                             //
                     Text("Bool") + Le32(3) + Le32(2) + Le32(4) + Le32(1) + Le32(1) +      //
                     Text(",,") + Text(",,") + Text("") + Text("LONG") +                   //
                     Text("SceneRef") + Le32(2) + Le32(0) + Le32(4) + Le32(1) + Le32(1) +  //
                     Text(",Int,") + Text(",,") + Text("") + Text("ZGEOMREF") +            //
                     Le32(0) + Le32(0);
  u8 digest[16];
  // The digest covers the body alone and is written in front of it.
  MD5_t::Compute(body.data(), body.size(), digest);
  std::string form = SerialForm();
  EXPECT_EQ(form, std::string(reinterpret_cast<char*>(digest), 16) + body);
  EXPECT_EQ(Library()->GetSerialSize() + 12, s32(form.size()));
  EXPECT_TRUE(Library()->MatchesDigest(digest));
  // One flipped bit in the last byte must be enough, so the comparison has to reach the end of the
  // digest.
  digest[15] ^= 1;
  EXPECT_FALSE(Library()->MatchesDigest(digest));
}

TEST_F(RunTimeTypeLibraryTest, RegistrationOrderDoesNotChangeTheForm) {
  RegisterAll(false);
  std::string forward = SerialForm();
  u8 digest[16];
  // Copied out because the pointer leads into the library that is freed next.
  memcpy(digest, Library()->GetDigest(), 16);

  RunTimeTypeLibrary_t::FreeInstance();
  RegisterAll(true);
  EXPECT_EQ(SerialForm(), forward);
  EXPECT_TRUE(Library()->MatchesDigest(digest));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(RunTimeTypeLibraryTest, OneMoreMethodChangesTheDigest) {
  RegisterAll(false);
  u8 digest[16] = {};
  // Called for its effect, not its answer: the comparison makes the library compute the digest
  // that GetDigest then returns.
  Library()->MatchesDigest(digest);
  memcpy(digest, Library()->GetDigest(), 16);

  RunTimeTypeLibrary_t::FreeInstance();
  // Stays set through both registration and comparison, so it holds whichever of them reads the
  // method list.
  TestInterface::s_withExtraMethod = true;
  RegisterAll(false);
  EXPECT_FALSE(Library()->MatchesDigest(digest));
  // Reached even when the check above fails, since EXPECT does not leave the test.
  TestInterface::s_withExtraMethod = false;
}

TEST_F(RunTimeTypeLibraryTest, DigestRoomSufficesWithFewFactories) {
  // Only the two built-in factories: the reported size falls short of the form, yet the digest is
  // computed without overrunning its stream.
  RegisterBuiltinTypes(m_factories);
  u8 digest[16] = {};
  EXPECT_FALSE(Library()->MatchesDigest(digest));
  EXPECT_EQ(FatalCalls(), 0);
  EXPECT_NE(memcmp(Library()->GetDigest(), digest, 16), 0);
}

TEST_F(RunTimeTypeLibraryTest, NamesAreCaseInsensitiveAndUnique) {
  RegisterBuiltinTypes(m_factories);
  // Taken before three registrations that are refused, to show afterwards that none of them left
  // an entry.
  u32 count = Library()->GetCount();
  Library()->addNewType("int", "LONG", "", "", KindValue, 4, 1, nullptr);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Double definition of type is not allowed!"));
  Library()->addHandleType("sceneREF", "", "ZGEOMREF", nullptr, nullptr);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Double definition of handle/type is not allowed!"));
  Library()->addNewType("Geom_If", nullptr, nullptr, nullptr, KindOpaqueNif, 4, 1, nullptr);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Add Nif's with addNifType() instead of addNewType()"));
  EXPECT_EQ(FatalCalls(), 3);
  EXPECT_EQ(Library()->GetCount(), count);

  EXPECT_EQ(Library()->FindType("LONG"), nullptr) << "a storage name is not a type";
  ASSERT_NE(Library()->FindType("float"), nullptr);
  EXPECT_STREQ(Library()->FindType("float")->GetName(), "Float");
  EXPECT_EQ(Library()->FindType("FLOAT"), Library()->FindType("float"));
  EXPECT_STREQ(Library()->FindType("float")->GetStorageName(), "FLOAT");
  EXPECT_EQ(Library()->FindType("StateRef")->GetInfo(), nullptr);
  EXPECT_STREQ(Library()->FindType("ActorRef")->GetInfo()->secondList.c_str(), ",SceneRef,");
}

TEST_F(RunTimeTypeLibraryTest, TypeNumbersFollowLibraryOrder) {
  RegisterBuiltinTypes(m_factories);
  // Registered with 2 where Test_If has 1; the lookup with 1 below finds no number for it and
  // gives -1.
  Library()->addNifType("Masked_If", nullptr, 4, 2, nullptr, 1);
  RunTimeTypeEntry_t* first = Library()->GetTypeByNumber(0);
  EXPECT_STREQ(first->GetName(), "ActorRef");
  EXPECT_EQ(Library()->GetTypeNumber(first, 0), 0);
  RunTimeTypeEntry_t* masked = Library()->FindType("Masked_If");
  EXPECT_EQ(Library()->GetTypeNumber(masked, 1), -1);
  // UserType also has number 11 in the signature test, where Masked_If is not registered.
  // Masked_If sorts before it, yet being passed over for 1 it does not push the number to 12.
  EXPECT_EQ(Library()->GetTypeNumber(Library()->FindType("UserType"), 1), 11);
  // Numbers start at 0, so the count itself is the first one past the end.
  EXPECT_EQ(Library()->GetTypeByNumber(s32(Library()->GetCount())), nullptr);
  EXPECT_STREQ(GetRunTimeTypeKindName(masked->GetKind()), "Opaque-Nif");
  EXPECT_STREQ(GetRunTimeTypeKindName(9), "<unknown>");
}

TEST_F(RunTimeTypeLibraryTest, MissingLibraryIsReported) {
  // Nothing in this test has called Library() yet, so no instance exists.
  EXPECT_EQ(RunTimeTypeLibrary_t::Get(), nullptr);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Type Library not instantiated"));
}

TEST_F(RunTimeTypeLibraryTest, SignatureTextsParse) {
  RegisterBuiltinTypes(m_factories);
  // What the cases settle: an unknown type name after "Int a" still yields a parameter, here an
  // Int; a line break parts parameters as a comma does and may also stand between type and name; a
  // type without a name yields nothing.
  const struct {
    const char* text;
    std::vector<std::string> types;
  } cases[] = {
      {"Int a", {"Int"}},
      {"Int a, Unknown b", {"Int", "Int"}},
      {"x Float f", {"Float"}},
      {"Float x,\tString y\nBool z", {"Float", "String", "Bool"}},
      {"Float\r\nb", {"Float"}},
      {"Int", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    MethodSignature_t signature;
    signature.Parse(c.text);
    std::vector<std::string> names;
    for (u32 i = 0; i < signature.GetTypeCount(); ++i) names.push_back(signature.GetType(i)->GetName());
    EXPECT_EQ(names, c.types) << '"' << c.text << '"';
    // Each parameter takes 4 bytes whatever its type, so the case with three types gives 12.
    EXPECT_EQ(signature.GetTotalSize(), 4 * s32(c.types.size()));
  }
  EXPECT_EQ(FatalCalls(), 0);
  MethodSignature_t missingName;
  // A comma stands where the parameter's name should be. The check fails and no type is added.
  missingName.Parse("Int ,");
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"*param"});
  EXPECT_EQ(missingName.GetTypeCount(), 0u);
}

TEST_F(RunTimeTypeLibraryTest, SignatureSerialFormRoundTrips) {
  RegisterBuiltinTypes(m_factories);
  MethodSignature_t signature;
  signature.Parse("String s, UserType u");
  SerialInfo_t stream;
  stream.Allocate(64);
  signature.Serialize(&stream, 0);
  EXPECT_EQ(stream.GetUsedSize(), signature.GetSerialSize());
  // An empty text of one byte and four words, 17 bytes in all; the last two words are the library
  // numbers of String and UserType.
  EXPECT_EQ(StreamBytes(stream), Text("") + Le32(4) + Le32(2) + Le32(10) + Le32(11));

  stream.Seek(0);
  MethodSignature_t back;
  back.fromSerial(&stream);
  ASSERT_EQ(back.GetTypeCount(), 2u);
  EXPECT_STREQ(back.GetType(1)->GetName(), "UserType");
  EXPECT_EQ(back.GetTotalSize(), 4);

  // The second type number starts at byte 13, after the one-byte text and three words. Overwriting
  // its 11 with 99 gives a number that no registered type has.
  stream.Seek(13);
  stream.WriteUInt(99);
  stream.Seek(0);
  back.fromSerial(&stream);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION fromSerial(): Cannot map to valid signature type"));
}

TEST_F(RunTimeTypeLibraryTest, MethodTableSizeIsFourMoreThanItsForm) {
  RegisterAll(false);
  SerialInfo_t stream;
  stream.Allocate(1024);
  m_interfaces.WriteMethodTable("Test_If", &stream);
  EXPECT_EQ(m_interfaces.GetMethodTableSize("Test_If"), stream.GetUsedSize() + 4);
  stream.Seek(0);
  u32 count;
  s32 index;
  zstring name;
  // Reads just the head of the table: the number of methods, then index and name of the first.
  stream.ReadUInt(count);
  stream.ReadInt(index);
  stream.ReadString(name);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(index, 0);
  EXPECT_STREQ(name.c_str(), "GetPosition");
}

TEST_F(RunTimeTypeLibraryTest, InitValueByKind) {
  RegisterBuiltinTypes(m_factories);
  ScriptValue_t i, f, handle, s;
  Library()->FindType("int")->InitValue(i, &m_factories.strings);
  // Numbers and handles need no factory, so null raises no report for them, unlike for the String
  // at the end.
  Library()->FindType("Float")->InitValue(f, nullptr);
  Library()->FindType("SceneRef")->InitValue(handle, nullptr);
  Library()->FindType("String")->InitValue(s, &m_factories.strings);
  EXPECT_EQ(i.GetTag(), ScriptValue_t::TagInt);
  EXPECT_EQ(f.GetTag(), ScriptValue_t::TagFloat);
  EXPECT_EQ(handle.GetTag(), ScriptValue_t::TagInt);
  ASSERT_EQ(s.GetTag(), ScriptValue_t::TagObject);
  // The value holds the one reference to its new object.
  EXPECT_EQ(s.GetObject()->GetRefCount(), 1);
  EXPECT_STREQ(s.GetObject()->GetTypeName(), "String");
  EXPECT_EQ(FatalCalls(), 0);

  // Neither kind has an initial value: each of the two types adds one report.
  for (const char* type : {"Fuzzy", "StateRef"}) {
    ScriptValue_t v;
    Library()->FindType(type)->InitValue(v, nullptr);
  }
  EXPECT_EQ(FatalCalls(), 2);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NIY"));

  // Without an object factory the type's own makes the object, after the report; a value that holds a
  // number keeps it and the new object goes again.
  ScriptValue_t number;
  number.SetInt(5);
  Library()->FindType("String")->InitValue(number, nullptr);
  EXPECT_EQ(FatalCalls(), 3);
  EXPECT_EQ(number.GetInt(), 5);
  s.Clear();
}

}  // namespace
