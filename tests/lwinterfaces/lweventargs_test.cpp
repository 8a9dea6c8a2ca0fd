// The game's script events as a scripted geom receives them: plain messages, "ScriptEvent" records,
// records sent under the event's own name, and the game's typed records, each read by the factory
// the project interface registered for the event.
#include "LWInterfaces/lweventargs.h"

#include <bit>
#include <cstring>
#include <functional>

#include "LWBackground/hitpointcontrol.h"
#include "LWBackground/mpobjectteam.h"
#include "LWBackground/se_projectilehit.h"
#include "LWBackground/statequeue.h"
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zgeomextradata.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/shared/vehicles/vehiclemessages.h"
#include "tests/lwinterfaces/lwinterfacetest.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Sender = ZScriptEventSender;

// An event is described by its name and one letter per argument. An empty string of kinds means no
// arguments, and the handler then notes the name so that its run can still be seen.
struct ListenedEvent {
  const char* name;
  const char* kinds;  // 'i' Int, 'f' Float, as the script declares the arguments
};

// The events the listener handles. The "Test..." events run the factories no game event uses.
const ListenedEvent Listened[] = {
    {"CageSetup", "i"},         {"Msg_AddCharacter", "i"},      {"friendly_follow", "i"},
    {"FollowSneak", "i"},       {"TargetForVehicle", "ii"},     {"msg_mp_mapcontrol", "ii"},
    {"Msg_NewGoal", "iiii"},    {"DamageInfo", "iiiiffffffff"}, {"VehicleHit", "fffffffi"},
    {"VehicleLastCall", "fii"}, {"CoverHere", "fffiiiif"},      {"SE_ProjectileHit", "ffffffiiiii"},
    {"Msg_Heli_Dead", ""},      {"TestNRRR", "ifff"},           {"TestNNNNNRRR", "iiiiifff"},
    {"TestRRN", "ffi"},
};

// "ffi" becomes Float, Float, Int. Every letter other than 'f' counts as Int, so a mistyped kind
// is not reported.
std::vector<const char*> TypesOf(const char* kinds) {
  std::vector<const char*> types;
  for (const char* k = kinds; *k; ++k) types.push_back(*k == 'f' ? "Float" : "Int");
  return types;
}

// Notes every argument of each event it handles; an event without arguments notes its name.
TestScript Listener(const char* name, std::span<const ListenedEvent> events) {
  TestScript s(name);
  std::vector<PpoHandler> handlers;
  std::vector<Label> labels;
  // The labels are created here but bound further down, because the state's handler table must
  // name them before the handlers' code is written.
  for (const ListenedEvent& event : events) {
    s.DeclareEvent(event.name, TypesOf(event.kinds));
    labels.push_back(s.NewLabel());
    handlers.push_back({event.name, labels.back()});
  }
  Label main = s.NewLabel();
  s.Construct(main);
  s.State("Main", main, {.handlers = handlers});
  s.Bind(main);
  // The main code yields in a loop, so the process stays alive in this state and can go on
  // receiving events.
  s.Op(YIELD).Jmp(main);
  for (size_t i = 0; i < events.size(); ++i) {
    s.Bind(labels[i]);
    if (!*events[i].kinds) s.Note(events[i].name);
    // Each pass pushes an argument's index, calls stackIdx to fetch that argument and notes the
    // result, so the notes appear in declaration order whatever the types.
    for (s32 n = 0; n < s32(strlen(events[i].kinds)); ++n) {
      s.Op(PUSHI).S32(n);
      s.Op(CALLNV).U16(0).U16(s.String("stackIdx")).U16(1).S32(CallWord(1, 1));
      NoteTop(s, 1);
    }
    s.Op(YIELD);
  }
  return s;
}

std::string Int(s32 value) { return std::to_string(value); }
// Script integers are signed 32-bit, so the ref is converted the same way before it is compared
// with a note.
std::string Ref(ZGEOM* geom) { return Int(s32(ZGEOM::RefOf(geom))); }

// The listener runs a script with a handler for each entry of Listened, and the sender serves as
// the source of messages and as a real object whose ref can be passed. Tests send through the
// helpers and compare the notes the script left.
class GameEventTest : public ProjectTest {
 public:
  GameEventTest() {
    // The factories are registered before the script that handles their events is started. The
    // update at the end gives that script its first run, so it is waiting in its main state when a
    // test sends something.
    engine->RegisterEvent("TestNRRR", &nrrr);
    engine->RegisterEvent("TestNNNNNRRR", &nnnnnrrr);
    engine->RegisterEvent("TestRRN", &rrn);
    listener = Add("Listener");
    sender = Add("Sender");
    RunScript(listener, Listener("Listener", Listened));
    engine->Update();
  }

  // The data word goes out as it is. Whether it is a number or the address of a record is left for
  // the receiving side to find out.
  void SendMessage(const char* name, uword data) {
    sender->SendMessage(listener, EngineMessageId(name), data);
  }
  // By default the arguments travel in a "ScriptEvent" record that names the event. With Name::Own
  // the message itself carries the event's name.
  void Send(const char* name, std::initializer_list<Sender::Argument> arguments,
            Sender::Name as = Sender::Name::ScriptEvent) {
    Sender(name, arguments, as).SendTo(listener, sender);
  }
  template <class T>
  void SendRecord(const char* name, T record) {
    // The ZMsgRecord registers the local copy's address, which is what lets the receiver tell a
    // record from a number. The registration and the copy both end with this function, so the
    // record has to be read during the send.
    ZMsgRecord<T> sent(&record);
    SendMessage(name, sent.Data());
  }
  // The chain has no null checks, so it may be used only after a script has been started on the
  // listener.
  Process_t* ListenerProcess() { return listener->PeekExtraData()->script->info->process; }
  u16 EventId(const char* name) { return engine->GetVM()->GetEventIds()->FindId(name); }

  // The engine is given the addresses of these factories, so they are members that last as long as
  // the fixture and not locals of the constructor.
  LWEventArgsNRRR nrrr;
  LWEventArgsNNNNNRRR nnnnnrrr;
  LWEventArgsRRN rrn;
  ZGEOM* listener = nullptr;
  ZGEOM* sender = nullptr;
};

// Both functions take the fixture because refs exist only once its objects have been made, long
// after the table of cases was built.
struct DeliveryCase {
  const char* label;
  std::function<void(GameEventTest&)> send;
  std::function<Notes(GameEventTest&)> expected;
};

class GameEventDeliveryTest : public GameEventTest, public testing::WithParamInterface<DeliveryCase> {};

TEST_P(GameEventDeliveryTest, TheHandlerReceivesTheEventsArguments) {
  // The handler must have run by the time the send returns, since the notes are read without
  // another engine update.
  GetParam().send(*this);
  EXPECT_EQ(Seen(), GetParam().expected(*this));
  EXPECT_EQ(FatalCalls(), 0) << testing::PrintToString(FatalChecks());
}

// FloatNote puts the expected value into the same text form as the script's notes, so floats are
// compared as text like everything else.
Notes Floats(std::initializer_list<float> values) {
  Notes notes;
  for (float f : values) notes.push_back(FloatNote(f));
  return notes;
}

// The first list is taken by value and extended, so neither argument of the caller changes, and
// the order of the joined parts is the order of the event's arguments.
Notes Join(Notes a, const Notes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    GameEvents, GameEventDeliveryTest,
    testing::Values(
        DeliveryCase{"DataWordItself", [](GameEventTest& t) { t.SendMessage("CageSetup", 42); },
                     [](GameEventTest&) { return Notes{"42"}; }},
        DeliveryCase{"PlainMessageDataAsOneInteger",
                     [](GameEventTest& t) { t.SendMessage("Msg_AddCharacter", 0x1'0000'0007); },
                     [](GameEventTest&) { return Notes{"7"}; }},
        DeliveryCase{"RecordUnderTheEventsOwnNameGivesItsFirstArgument",
                     [](GameEventTest& t) {
                       // The listener declares one argument for this event, so the 5 is dropped
                       // without a fatal check.
                       t.Send("Msg_AddCharacter", {9, 5}, Sender::Name::Own);
                     },
                     [](GameEventTest&) { return Notes{"9"}; }},
        DeliveryCase{"ScriptEventNamesTheHero",
                     [](GameEventTest& t) { t.Send("friendly_follow", {ZGEOM::RefOf(t.sender)}); },
                     [](GameEventTest& t) { return Notes{Ref(t.sender)}; }},
        // As the squad sends it to a follower.
        DeliveryCase{"FollowSneakAsTheSquadSendsIt",
                     [](GameEventTest& t) { t.Send("FollowSneak", {s32(1)}, Sender::Name::Own); },
                     [](GameEventTest&) { return Notes{"1"}; }},
        // As a vehicle tells a character that sees it.
        DeliveryCase{"VehicleTargetGivesRefAndValue",
                     [](GameEventTest& t) {
                       // The negative value shows that the second argument keeps its sign on the
                       // way to the script.
                       t.Send("TargetForVehicle", {ZGEOM::RefOf(t.sender), s32(-3)});
                     },
                     [](GameEventTest& t) {
                       return Notes{Ref(t.sender), "-3"};
                     }},
        DeliveryCase{"TeamRecord",
                     [](GameEventTest& t) {
                       // The message name is in capitals while the script declares it in small
                       // letters, so the lookup must ignore case for the handler to run.
                       t.SendRecord("MSG_MP_MAPCONTROL", MPObjectTeam{ZGEOM::RefOf(t.sender), 4});
                     },
                     [](GameEventTest& t) {
                       return Notes{Ref(t.sender), "4"};
                     }},
        // A broken object's message names whoever broke it, whatever event a level gives it.
        DeliveryCase{"BreakRecordNamesTheAttacker",
                     [](GameEventTest& t) {
                       t.SendRecord("msg_mp_mapcontrol", HitpointBreakRecord{ZGEOM::RefOf(t.sender), 0});
                     },
                     [](GameEventTest& t) {
                       return Notes{Ref(t.sender), "0"};
                     }},
        // The fourth word holds the age (16 bits) and the maximum age with its sign byte.
        DeliveryCase{"GoalEntryAsFourWords",
                     [](GameEventTest& t) { t.SendRecord("Msg_NewGoal", GoalEntry::Make(5, 100, 77, -2)); },
                     [](GameEventTest&) {
                       // The low 16 bits hold the age, 0, and the upper 16 hold the maximum age,
                       // -2, which is 0xFFFE. The script sees the whole word as the signed number
                       // -131072.
                       return Notes{"5", "100", "77", Int(s32(0xFFFE0000u))};
                     }},
        DeliveryCase{"DamageRecordAsFourIntegersAndEightFloats",
                     [](GameEventTest& t) {
                       // Fields not assigned here keep their defaults, which is where the last
                       // expected float, 0.0, comes from.
                       DamageInfo damage;
                       damage.rOwner = ZGEOM::RefOf(t.sender);
                       damage.bUseHitZones = 1;
                       damage.iKind = DAMAGE_EXPLOSION;
                       damage.iSource = 1;
                       damage.vPosition = {1.0f, 2.0f, 3.0f};
                       damage.vDirection = {0.0f, -1.0f, 0.5f};
                       damage.fAmount = 25.5f;
                       t.SendRecord("DamageInfo", damage);
                     },
                     [](GameEventTest& t) {
                       // The integers are the owner, the hit zone switch, the kind and the source;
                       // 4 is DAMAGE_EXPLOSION. The position, the direction and the amount follow
                       // as floats, and then the one value left at its default.
                       return Join({Ref(t.sender), "1", "4", "1"},
                                   Floats({1.0f, 2.0f, 3.0f, 0.0f, -1.0f, 0.5f, 25.5f, 0.0f}));
                     }},
        DeliveryCase{
            "VehicleHitRecord",
            [](GameEventTest& t) {
              t.SendRecord("VehicleHit", VehicleHitRecord{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 7.5f, 99});
            },
            [](GameEventTest&) {
              // The nine-part layout is two vectors and a float, which give seven floats, followed
              // by one integer. The values differ from one another, so swapped fields would show.
              return Join(Floats({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.5f}), {"99"});
            }},
        DeliveryCase{"LastCallRecord",
                     [](GameEventTest& t) {
                       t.SendRecord("VehicleLastCall", VehicleLastCallRecord{300.0f, 0, 12});
                     },
                     [](GameEventTest&) {
                       // The zero in the middle must arrive as an integer "0" and not as a float,
                       // so the types are checked as well as the order.
                       return Join(Floats({300.0f}), {"0", "12"});
                     }},
        // The actor's own hit report reaches its script through the engine's factory.
        DeliveryCase{"ProjectileHitReport",
                     [](GameEventTest& t) {
                       SE_ProjectileHit hit;
                       hit.vPosition = {1.0f, 2.0f, 3.0f};
                       hit.vDirection = {0.0f, 0.0f, 1.0f};
                       hit.iDamage = 30;
                       hit.rOwner = 8;
                       hit.iHitAnim = 64;
                       hit.iKind = DAMAGE_WEAPON_SHOT;
                       hit.iReaction = HITREACTION_HEAD;
                       t.SendRecord("SE_ProjectileHit", hit);
                     },
                     [](GameEventTest&) {
                       // The integers follow the order damage, owner, hit animation, kind and
                       // reaction. Here 5 is DAMAGE_WEAPON_SHOT and 1 is HITREACTION_HEAD, while
                       // the owner 8 is a plain number that need not name an object.
                       return Join(Floats({1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.0f}), {"30", "8", "64", "5", "1"});
                     }},
        DeliveryCase{"MultiWordScriptEvent",
                     [](GameEventTest& t) {
                       // The record mixes three floats, four integers and a float, so a factory
                       // that read an argument with the wrong type would produce a different note.
                       t.Send("CoverHere", {1.0f, 2.0f, 3.0f, s32(4), s32(5), s32(6), s32(7), 8.0f});
                     },
                     [](GameEventTest&) {
                       return Join(Join(Floats({1.0f, 2.0f, 3.0f}), {"4", "5", "6", "7"}), Floats({8.0f}));
                     }},
        DeliveryCase{"NoArguments", [](GameEventTest& t) { t.SendMessage("Msg_Heli_Dead", 3); },
                     [](GameEventTest&) { return Notes{"Msg_Heli_Dead"}; }},
        DeliveryCase{"FactoriesWithoutGameEvents",
                     [](GameEventTest& t) {
                       // Three events are sent in one case and their notes accumulate in sending
                       // order: 4, 8 and 3 of them, 15 in all.
                       t.Send("TestNRRR", {s32(1), 2.0f, 3.0f, 4.0f});
                       t.Send("TestNNNNNRRR", {s32(1), s32(2), s32(3), s32(4), s32(5), 6.0f, 7.0f, 8.0f});
                       t.Send("TestRRN", {1.0f, 2.0f, s32(3)});
                     },
                     [](GameEventTest&) {
                       return Join(Join(Join({"1"}, Floats({2.0f, 3.0f, 4.0f})),
                                        Join({"1", "2", "3", "4", "5"}, Floats({6.0f, 7.0f, 8.0f}))),
                                   Join(Floats({1.0f, 2.0f}), {"3"}));
                     }}),
    [](const testing::TestParamInfo<DeliveryCase>& info) { return std::string(info.param.label); });

TEST_F(GameEventTest, AnAddressItsSenderDidNotRegisterIsANumber) {
  DamageInfo damage;
  // If the structure were read after all, the third integer would be 3. The expected 0 there shows
  // that the address was not followed.
  damage.iKind = 3;
  SendMessage("DamageInfo", reinterpret_cast<uword>(&damage));
  // The address is cut to its low 32 bits and read as signed, as for a plain data word. The other
  // three integers and the eight floats stay at zero.
  Notes expected = {Int(s32(u32(reinterpret_cast<uword>(&damage)))), "0", "0", "0"};
  for (int i = 0; i < 8; ++i) expected.push_back(FloatNote(0.0f));
  EXPECT_EQ(Seen(), expected);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GameEventTest, NoHandlerNoEventAndANullDatumLeavesTheArgumentsAsDefined) {
  Process_t* process = ListenerProcess();
  ASSERT_TRUE(process);
  LWEventArgsDataInt dataInt;
  LWEventArgsN n;
  u16 unhandled = EventId("CageLeave");
  // An id of 0 would mean the name is unknown, and the null result below would then say nothing
  // about the missing handler.
  ASSERT_NE(unhandled, 0);
  uword words[ScriptEventArgumentWords] = {1};
  // The process and the event are both valid here, so the missing handler alone accounts for the
  // null result. The next call has an event with a handler but no process.
  EXPECT_EQ(dataInt.CreateEvent(process, unhandled, words), nullptr);
  EXPECT_EQ(n.CreateEvent(nullptr, EventId("CageSetup"), words), nullptr);

  // Null data is not a reason to refuse: the event is created and its argument is left as the
  // declaration made it.
  ScriptEvent_t* event = n.CreateEvent(process, EventId("Msg_AddCharacter"), nullptr);
  ASSERT_TRUE(event);
  // As the script's declaration made it: an integer 0.
  EXPECT_EQ(event->Field(0).GetTag(), ScriptValue_t::TagInt);
  EXPECT_EQ(event->Field(0).GetInt(), 0);
  // The event was created directly and not sent, so the test holds the reference and has to give
  // it up itself.
  event->Release();
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GameEventTest, AnEventDeclaredWithFewerArgumentsStopsFillingAtTheFirstMissingOne) {
  // A second geom runs the shorter script, so the listener of the fixture keeps its full
  // twelve-argument declaration of the same event.
  ZGEOM* shortOne = Add("Short");
  const ListenedEvent shortDamage[] = {{"DamageInfo", "ii"}};
  RunScript(shortOne, Listener("ShortListener", shortDamage));
  engine->Update();
  DamageInfo damage;
  damage.rOwner = 6;
  damage.bUseHitZones = 1;
  // The record is registered by hand because SendRecord addresses the fixture's listener. It has
  // to stay in scope until the message has been delivered.
  ZMsgRecord<DamageInfo> sent(&damage);
  sender->SendMessage(shortOne, EngineMessageId("DamageInfo"), sent.Data());
  EXPECT_EQ(Seen(), (Notes{"6", "1"}));
  // Two of the twelve values fit. The single failed check shows that filling ends at the third
  // value and does not fail again for the nine after it.
  EXPECT_EQ(FatalChecks(), (std::vector<std::string>{"i < count"}));
}

}  // namespace
