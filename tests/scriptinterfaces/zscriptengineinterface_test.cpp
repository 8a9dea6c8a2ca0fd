// Engine_If's methods called as the interpreter calls them: debug printing, the clock, random
// draws, the program-wide value store, message ids, raw values and the refused methods.
#include "engine/ScriptInterfaces/zscriptengineinterface.h"

#include <bit>
#include <functional>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

// Indices 11 to 14 have no name here: all four are the same conversion, and its test runs through
// them by number.
enum EngineMethod : u16 {
  ScriptPrint = 0,
  GetEngineTime = 1,
  GetRandom = 2,
  GetRandomSigned = 3,
  GetGlobalInt = 4,
  GetGlobalFloat = 5,
  GetGlobalString = 6,
  SetGlobalInt = 7,
  SetGlobalString = 8,
  SetGlobalFloat = 9,
  GetMessageId = 10,
  ForwardToScriptEngine = 15,
  Unsupported = 16,
  Unimplemented = 17,
  ZeroFirstArgument = 18,
};

class EngineIfTest : public InterfaceTest {
 protected:
  EngineIfTest() { engineIf = NewInstance(); }

  // A String object holding the text; released at the end of the test.
  OpaqueType_t* String(const char* text) {
    // Create hands the test a reference. It is kept in m_strings, so the object stays alive
    // through the call that uses it whatever the call does with its own.
    OpaqueType_t* object = strings.Create("String", reinterpret_cast<uword>(text));
    m_strings.push_back(object);
    return object;
  }
  float FloatCall(EngineMethod index) {
    NativeCall call("EngineMethod", index);
    return call.On(engineIf).Result().GetFloat();
  }
  s32 GlobalInt(const char* name) {
    NativeCall call("GetGlobalInt", GetGlobalInt);
    return call.Text(name).On(engineIf).IntResult();
  }
  std::string GlobalString(const char* name) {
    // The answer is a String object the method has to make, so this call needs the string factory
    // while GlobalInt does not.
    NativeCall call("GetGlobalString", GetGlobalString);
    return call.Text(name).Factory(&strings).On(engineIf).TextResult();
  }
  ~EngineIfTest() override {
    // Strings and interface are released here, before the base fixture that provides their
    // factories is taken down.
    for (OpaqueType_t* object : m_strings) object->Release();
    // A test may replace engineIf, so whatever it holds at the end is released, and null is
    // allowed.
    if (engineIf) engineIf->Release();
  }
  OpaqueType_t* NewInstance() { return module->GetInterfaceFactory()->Create("Engine_If", 0); }

  OpaqueType_t* engineIf = nullptr;

 private:
  std::vector<OpaqueType_t*> m_strings;
};

// One row per kind of value. The argument is set by a function because each kind is pushed with a
// different call and one of them needs the factory.
struct PrintCase {
  const char* name;
  bool debugPrint;
  std::function<void(NativeCall&, OpaqueStringFactory_t&)> argument;
  const char* logged;  // null: nothing
  int fatalCalls;
};

class EngineIfPrintTest : public EngineIfTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(EngineIfPrintTest, PrintsTheValueWithTheEngineTimeInSecondsWhenSwitchedOn) {
  const PrintCase& row = GetParam();
  if (row.debugPrint) system->EnableScriptDebugPrint();
  // The clock counts 1024 to the second, so 2048 prints as 2.00.
  system->SetEngineTime(2048);
  // Cleared after the setup, so the search below sees the output of this call alone.
  log.Clear();
  NativeCall call("ScriptPrint", ScriptPrint);
  row.argument(call, strings);
  call.On(engineIf, 0);
  // Each printed line contains "] : " between time and value, so its absence shows that nothing
  // was printed, whatever the value would have been.
  if (row.logged)
    EXPECT_TRUE(Logged(row.logged)) << log.text();
  else
    EXPECT_FALSE(Logged("] : ")) << log.text();
  EXPECT_EQ(FatalCalls(), row.fatalCalls);
}

// A plain text is refused but a String object is printed. With printing off the same plain text
// causes no fatal call, so the switch is tested before the type is. The row names become test
// names and must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, EngineIfPrintTest,
    ::testing::Values(
        PrintCase{"Integer", true, [](NativeCall& c, OpaqueStringFactory_t&) { c.Int(7); }, "[ 2.00] : 7", 0},
        PrintCase{"Float", true, [](NativeCall& c, OpaqueStringFactory_t&) { c.Float(0.5f); },
                  "[ 2.00] : 0.500000", 0},
        PrintCase{"StringObject", true,
                  [](NativeCall& c, OpaqueStringFactory_t& strings) {
                    // The reference is dropped as soon as the object is handed over, before the
                    // call is made, so the case relies on the call holding one of its own.
                    OpaqueType_t* text = strings.Create("String", reinterpret_cast<uword>("door open"));
                    c.Object(text);
                    text->Release();
                  },
                  "[ 2.00] : door open", 0},
        PrintCase{"PlainTextIsRefused", true, [](NativeCall& c, OpaqueStringFactory_t&) { c.Text("raw"); },
                  "RAISE_EXCEPTION Not yet supported", 1},
        PrintCase{"UnsetIsRefused", true, [](NativeCall& c, OpaqueStringFactory_t&) { c.Unset(); },
                  "RAISE_EXCEPTION Not yet supported", 1},
        PrintCase{"SwitchedOffPrintsNothing", false, [](NativeCall& c, OpaqueStringFactory_t&) { c.Int(7); },
                  nullptr, 0},
        PrintCase{"SwitchedOffRefusesNothing", false,
                  [](NativeCall& c, OpaqueStringFactory_t&) { c.Text("raw"); }, nullptr, 0}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST_F(EngineIfTest, ClockAndRandomDrawsComeFromTheSystem) {
  system->SetEngineTime(1024);
  EXPECT_EQ(FloatCall(GetEngineTime), 1.0f);
  system->SetEngineTime(512);
  // Half a second catches a division done in integers, which would answer 0.
  EXPECT_EQ(FloatCall(GetEngineTime), 0.5f);
  // The queued values are handed out in order, and the two methods must pass them on unchanged,
  // the negative one included.
  system->Push({0.25f, -0.75f});
  EXPECT_EQ(FloatCall(GetRandom), 0.25f);
  EXPECT_EQ(FloatCall(GetRandomSigned), -0.75f);
  // Exactly one draw per method. A draw too many would shift the values that later callers
  // receive.
  EXPECT_EQ(system->Draws(), 2);
}

TEST_F(EngineIfTest, GlobalValuesAreStoredWithTheirTypesAndOutliveTheInstance) {
  // Reading a name that was never set answers 0 or an empty text and is no error.
  EXPECT_EQ(GlobalInt("EngineIfLives"), 0);
  EXPECT_EQ(GlobalString("EngineIfTitle"), "");
  NativeCall("SetGlobalInt", SetGlobalInt).Text("EngineIfLives").Int(5).On(engineIf, 0);
  NativeCall("SetGlobalFloat", SetGlobalFloat).Text("EngineIfSpeed").Float(2.5f).On(engineIf, 0);
  // Both the name and the value are String objects here, where the setters above take the name as
  // plain text. The test of plain texts below shows that this method refuses them.
  NativeCall("SetGlobalString", SetGlobalString)
      .Object(String("EngineIfTitle"))
      .Object(String("Harbour"))
      .On(engineIf, 0);

  CSharedCom* globals = database->GetGlobalCom();
  // The type is fixed by the setter used, so a value set as an integer is stored as a long and not
  // as a float or text.
  EXPECT_EQ(globals->GetType("EngineIfLives")->id, COMTYPE_LONG);
  EXPECT_EQ(globals->GetType("EngineIfSpeed")->id, COMTYPE_FLOAT);
  EXPECT_EQ(globals->GetType("EngineIfTitle")->id, COMTYPE_STRING);

  // The values belong to the store: a new instance (as after a scene change) still reads them.
  engineIf->Release();
  // The fixture held the last reference, so no instance is left and the values read below cannot
  // come from its memory.
  EXPECT_EQ(ZScriptEngineInterface_t::GetInstance(), nullptr);
  // Stored back in the fixture's member so that the destructor releases the new instance and not
  // the one already gone.
  engineIf = NewInstance();
  EXPECT_EQ(GlobalInt("EngineIfLives"), 5);
  NativeCall speed("GetGlobalFloat", GetGlobalFloat);
  EXPECT_EQ(speed.Text("EngineIfSpeed").On(engineIf).Result().GetFloat(), 2.5f);
  EXPECT_EQ(GlobalString("EngineIfTitle"), "Harbour");
  EXPECT_EQ(FatalCalls(), 0);
  // The store outlives the instance, so the names are removed by hand. Left in place they would
  // break the check for defaults at the top when the test is repeated in the same program.
  for (const char* name : {"EngineIfLives", "EngineIfSpeed", "EngineIfTitle"}) globals->Remove(name, 0);
}

TEST_F(EngineIfTest, SetGlobalStringRefusesPlainTexts) {
  NativeCall("SetGlobalString", SetGlobalString).Text("EngineIfPlain").Text("x").On(engineIf, 0);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO! WRONG TYPE"));
  // The type is refused before anything is written, so no empty or half-made entry remains under
  // the name.
  EXPECT_FALSE(database->GetGlobalCom()->Exists("EngineIfPlain", 0));
}

TEST_F(EngineIfTest, MessageIdsAreRegisteredOnFirstUse) {
  NativeCall first("GetMessageId", GetMessageId);
  s32 id = first.Text("MSG_ENGINEIF_PING").On(engineIf).IntResult();
  EXPECT_NE(id, 0);
  // Registering the name again in lower case gives the same id: case does not matter, and a known
  // name is not given a second id.
  EXPECT_EQ(id, database->RegisterMessageName("msg_engineif_ping", 0, ZSRC));
  NativeCall again("GetMessageId", GetMessageId);
  EXPECT_EQ(again.Text("MSG_ENGINEIF_PING").On(engineIf).IntResult(), id);
}

TEST_F(EngineIfTest, ToIntAtEachOfItsFourIndicesAnswersTheRawBits) {
  for (u16 index = 11; index <= 14; ++index) {
    NativeCall call("ToInt", index);
    // The bits are reinterpreted, not converted: 1.0f answers 0x3F800000, which is 1065353216, and
    // not 1.
    EXPECT_EQ(call.Float(1.0f).On(engineIf).IntResult(), s32(std::bit_cast<u32>(1.0f))) << index;
  }
}

TEST_F(EngineIfTest, ZeroFirstArgumentWritesZeroIntoTheArgument) {
  NativeCall call("ZeroFirstArgument", ZeroFirstArgument);
  call.Int(41).On(engineIf, 0);
  // The method returns nothing and changes the argument in place. The tag stays an integer, so the
  // script's variable keeps its type.
  EXPECT_EQ(call.Argument(0).GetTag(), ScriptValue_t::TagInt);
  EXPECT_EQ(call.Argument(0).GetInt(), 0);
}

TEST_F(EngineIfTest, RefusedMethodsAndUnknownIndicesCallTheFatalHook) {
  NativeCall("ForwardToScriptEngine", ForwardToScriptEngine).Int(3).On(engineIf, 0);
  // Checked before the next call on purpose of the text: "FIX" is also contained in the "FIX!"
  // that the next method logs.
  EXPECT_TRUE(Logged("RAISE_EXCEPTION FIX"));
  NativeCall("Unsupported", Unsupported).On(engineIf, 0);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION FIX!"));
  NativeCall("Unimplemented", Unimplemented).On(engineIf, 0);
  // 19 is the first index past ZeroFirstArgument.
  NativeCall("beyond", 19).On(engineIf, 0);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO SUCH METHOD"));
  // One fatal call for each of the four calls above. For Unimplemented this count is the sole
  // check.
  EXPECT_EQ(FatalCalls(), 4);
}

}  // namespace
