// The engine events' argument factories, as a scripted geom receives the events: records of
// "ScriptEvent" messages and the data of ordinary messages, held above 4 GB so that an address cut
// to 32 bits cannot pass.
#include <bit>
#include <cstring>
#include <functional>
#include <new>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Words = std::vector<uword>;

// One event as the test script declares it. The length of types sets how many fields the handler
// notes; with an empty list the handler notes the name instead, so that its call still leaves a
// trace.
struct EventCase {
  const char* name;
  std::vector<const char*> types;
};

// Every event the sentry handles, with the arguments its script declares. "PATHREQUEST" is left
// out: the sentry has no handler for it.
const EventCase SentryEvents[] = {
    {"se_projectileHit",
     {"Float", "Float", "Float", "Float", "Float", "Float", "Int", "Int", "Int", "Int", "Int"}},
    {"TargetForVehicle", {"Int", "Int"}},
    {"NotTargetForVehicle", {"Int", "Int"}},
    {"ObjectVisible", {"Int"}},
    {"PATHERROR", {"Int"}},
    {"LNKANIMEND", {"Int"}},
    {"PATHFINISHED", {}},
    {"TestValues", {"Float", "Float", "Float", "Int", "Float", "Int", "Int", "Int"}},
    {"TestSceneRef", {"String"}},
    {"TestString", {"String"}},
};

// Helpers are public: the cases of the table below call them.
class EventArgsTest : public InterfaceTest {
 public:
  // The three test factories are registered before the script that declares their events is
  // started. The Update gives the process its first run, so it is already yielding in its main
  // loop when a test sends.
  EventArgsTest() {
    engine->RegisterEvent("TestValues", &values);
    engine->RegisterEvent("TestSceneRef", &sceneRef);
    engine->RegisterEvent("TestString", &text);
    sentry = Add("Sentry01");
    sender = Add("Sender");
    RunScript(sentry, Sentry());
    engine->Update();
  }
  // The store was built in place inside the block, so only its destructor is called and nothing is
  // freed. The block is a member and still exists here. The pointer is null in tests that built no
  // store.
  ~EventArgsTest() override {
    if (animValues) animValues->~CCom();
  }

  // Notes every argument of each event it handles; an event without arguments notes its name.
  static TestScript Sentry() {
    TestScript s("Sentry");
    std::vector<PpoHandler> handlers;
    std::vector<Label> labels;
    // State needs the finished handler table before any handler code is emitted, so this pass only
    // creates the labels. The second pass binds label i to the handler of event i.
    for (const EventCase& event : SentryEvents) {
      s.DeclareEvent(event.name, event.types);
      labels.push_back(s.NewLabel());
      handlers.push_back({event.name, labels.back()});
    }
    Label main = s.NewLabel();
    s.Construct(main);
    s.State("Main", main, {.handlers = handlers});
    s.Bind(main);
    s.Op(YIELD).Jmp(main);
    for (size_t i = 0; i < std::size(SentryEvents); ++i) {
      s.Bind(labels[i]);
      if (SentryEvents[i].types.empty()) s.Note(SentryEvents[i].name);
      for (s32 n = 0; n < s32(SentryEvents[i].types.size()); ++n) NoteArgument(s, n);
      s.Op(YIELD);
    }
    return s;
  }
  // Notes field n of the event in the current-event slot (raw variable 0).
  static void NoteArgument(TestScript& s, s32 n) {
    // The index n goes in as the one argument and the field's value comes back as the one result,
    // which NoteTop then consumes. CallWord takes the result count first.
    s.Op(PUSHI).S32(n);
    s.Op(CALLNV).U16(0).U16(s.String("stackIdx")).U16(1).S32(CallWord(1, 1));
    NoteTop(s, 1);
  }

  // Copies a text into the high block; its address.
  const char* HighText(const char* text) {
    // Texts are packed from offset 1024 on, each with its terminator: "TestString" takes 11 bytes,
    // so the next text starts at 1035. An AnimValues store starts at 2048, so texts used beside
    // one must fit in the 1024 bytes between.
    char* at = static_cast<char*>(block.data()) + textOffset;
    memcpy(at, text, strlen(text) + 1);
    textOffset += strlen(text) + 1;
    return at;
  }
  // A "ScriptEvent" record in the high block, registered for the send: the event name's address,
  // then the words.
  void SendScriptEvent(const char* name, const Words& words) {
    // Each send builds its record at the start of the block, over the last one, so a record's
    // words hold only until the next call.
    auto* record = new (block.data()) ScriptEventRecord();
    record->words[0] = reinterpret_cast<uword>(HighText(name));
    for (size_t i = 0; i < words.size(); ++i) record->words[i + 1] = words[i];
    ZMsgRecord<ScriptEventRecord> sent(record);
    sender->SendMessage(sentry, engine->GetScriptEventMessageId(), sent.Data());
  }
  // Sends data as it is, registering nothing. A caller that passes an address must hold a
  // ZMsgRecord for it during the call; otherwise the receiver treats it as a plain number.
  void SendMessage(const char* name, uword data) { sender->SendMessage(sentry, EngineMessageId(name), data); }
  // A named-value store in the high block holding "lAnimID".
  CCom* AnimValues(s32 animId) {
    animValues = new (static_cast<u8*>(block.data()) + 2048) CCom();
    animValues->SetLong("lAnimID", animId);
    return animValues;
  }
  // Widens the float's 32 bits with zeros, so 1.5f becomes 0x3FC00000.
  static uword FloatWord(float f) { return std::bit_cast<u32>(f); }

  using InterfaceTest::Ref;

  HighAddressBlock block{64 * 1024};
  size_t textOffset = 1024;
  CCom* animValues = nullptr;
  EventArgsValues values;
  EventArgsSceneRef sceneRef;
  EventArgsString text;
  ZGEOM* sentry = nullptr;
  ZGEOM* sender = nullptr;
};

// Both functions take the fixture because the table is built before any test object exists; geoms
// and block addresses can be reached only once the test runs.
struct DeliveryCase {
  const char* label;
  std::function<void(EventArgsTest&)> send;
  std::function<Notes(EventArgsTest&)> expected;
};

class EventDeliveryTest : public EventArgsTest, public testing::WithParamInterface<DeliveryCase> {};

TEST_P(EventDeliveryTest, TheHandlerReceivesTheEventsArguments) {
  ASSERT_TRUE(block.data());
  GetParam().send(*this);
  // No Update runs after the send, so the notes must already be there when SendMessage returns.
  EXPECT_EQ(Seen(), GetParam().expected(*this));
  EXPECT_EQ(FatalCalls(), 0);
}

std::string Int(s32 value) { return std::to_string(value); }

INSTANTIATE_TEST_SUITE_P(
    EngineEvents, EventDeliveryTest,
    testing::Values(
        DeliveryCase{
            "ProjectileHit",
            [](EventArgsTest& t) {
              auto& d = t;
              Words words;
              for (float f : {1.5f, -2.0f, 3.25f, 0.0f, 0.5f, 100.0f}) words.push_back(d.FloatWord(f));
              // An Int argument keeps the low 32 bits of its word: 0xFFFFFFFF arrives as -1 and
              // 0x1'0000'0003 as 3.
              for (uword w : {uword(7), uword(0xFFFFFFFF), uword(0x1'0000'0003), uword(0), uword(42)})
                words.push_back(w);
              d.SendScriptEvent("se_projectileHit", words);
            },
            [](EventArgsTest&) {
              Notes notes;
              // The expected floats are written as the probe notes them, by bits: 1.5f is
              // "1069547520" and -2.0f is "-1073741824".
              for (float f : {1.5f, -2.0f, 3.25f, 0.0f, 0.5f, 100.0f}) notes.push_back(FloatNote(f));
              for (s32 i : {7, -1, 3, 0, 42}) notes.push_back(Int(i));
              return notes;
            }},
        DeliveryCase{"VehicleTarget",
                     [](EventArgsTest& t) {
                       t.SendScriptEvent("TargetForVehicle", {5, uword(-3)});
                       t.SendScriptEvent("NotTargetForVehicle", {6, 1});
                     },
                     [](EventArgsTest&) {
                       return Notes{"5", "-3", "6", "1"};
                     }},
        DeliveryCase{"IntAndBoolFromOrdinaryMessages",
                     [](EventArgsTest& t) {
                       t.SendMessage("ObjectVisible", 0x1'0000'0009);
                       t.SendMessage("PATHERROR", 1);
                     },
                     [](EventArgsTest&) {
                       return Notes{"9", "1"};
                     }},
        DeliveryCase{"AnimIdFromTheMessagesNamedValues",
                     [](EventArgsTest& t) {
                       // The record must outlive the send, since the handler's argument is looked
                       // up under "lAnimID" in the store it covers.
                       ZMsgRecord<CCom> values(t.AnimValues(12));
                       t.SendMessage("LNKANIMEND", values.Data());
                     },
                     [](EventArgsTest&) { return Notes{"12"}; }},
        DeliveryCase{"NoArguments", [](EventArgsTest& t) { t.SendMessage("PATHFINISHED", 77); },
                     [](EventArgsTest&) { return Notes{"PATHFINISHED"}; }},
        DeliveryCase{
            "Values",
            [](EventArgsTest& t) {
              auto& d = t;
              d.SendScriptEvent("TestValues", {d.FloatWord(1.0f), d.FloatWord(2.0f), d.FloatWord(3.0f), 4,
                                               d.FloatWord(5.0f), 6, 7, 8});
            },
            [](EventArgsTest&) {
              return Notes{
                  FloatNote(1.0f), FloatNote(2.0f), FloatNote(3.0f), "4", FloatNote(5.0f), "6", "7", "8"};
            }},
        DeliveryCase{"SceneRefNamesTheGeom",
                     [](EventArgsTest& t) {
                       auto& d = t;
                       // The script gets the geom's name, not its number; the reference 0 arrives
                       // as an empty string.
                       d.SendScriptEvent("TestSceneRef", {EventArgsTest::Ref(d.sentry)});
                       d.SendScriptEvent("TestSceneRef", {0});
                     },
                     [](EventArgsTest&) {
                       return Notes{"Sentry01", ""};
                     }},
        DeliveryCase{"StringFromAText",
                     [](EventArgsTest& t) {
                       // The text needs a registration of its own, because the one made by
                       // SendScriptEvent covers the event record and not what its words point to.
                       ZMsgRecord<const char> text(t.HighText("over the wall"));
                       t.SendScriptEvent("TestString", {text.Data()});
                     },
                     [](EventArgsTest&) { return Notes{"over the wall"}; }}),
    [](const testing::TestParamInfo<DeliveryCase>& info) { return std::string(info.param.label); });

// Each event still arrives, but with 0 or an empty string in place of the value.
TEST_F(EventArgsTest, NumbersSentUnderTheNamesOfRecordEventsAreNeverReadAsAddresses) {
  ASSERT_TRUE(block.data());
  // The store and the text exist, but their senders did not register them.
  SendMessage("LNKANIMEND", reinterpret_cast<uword>(AnimValues(12)));
  SendScriptEvent("TestString", {reinterpret_cast<uword>(HighText("unregistered"))});
  SendMessage("LNKANIMEND", 0x3000'0000'0000ull);
  EXPECT_EQ(Seen(), (Notes{"0", "", "0"}));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(EventArgsTest, AProcessWithoutAHandlerForTheEventReceivesNothing) {
  Process_t* process = sentry->PeekExtraData()->script->info->process;
  ASSERT_TRUE(process);
  u16 request = engine->GetVM()->GetEventIds()->FindId("PATHREQUEST");
  // An id other than 0 shows that the event itself is known, so the null below comes from the
  // missing handler.
  ASSERT_NE(request, 0);
  uword words[1] = {1};
  EventArgsNone none;
  EXPECT_EQ(none.CreateEvent(process, request, words), nullptr);
  SendMessage("PATHREQUEST", 1);
  EXPECT_EQ(process->GetQueuedEventCount(), 0u);
  EXPECT_TRUE(Seen().empty());
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
