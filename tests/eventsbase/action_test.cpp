// Object actions and the action controller in a running scene: the rings and the share of ring 0
// evaluated each frame, what characters are told and asked, the keeping of a geom's list, names
// that disable actions, removal, the limits of lists and rings, and saved games.
#include "engine/eventsbase/action.h"

#include <cstring>
#include <map>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/zstdlib/ccom.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// A character that answers "CanOperateObject" as told and notes what it hears.
class ActionTestCharacter : public ZCTRLIKLNKOBJ {
 public:
  using ZCTRLIKLNKOBJ::ZCTRLIKLNKOBJ;

  // Turns each message into a line of text for the tests to compare and answers the operate query
  // itself. Every message then goes on to the base class, so the character still behaves as one.
  void* OnMessage(u32 message, uword data) override {
    // The database keeps the names in lower case.
    const char* name = EngineDataBase()->GetMessageName(u16(message));
    const std::string text = name ? name : "?";
    if (text == "canoperateobject") {
      // The query's record works in both directions: it arrives holding the action's handle and
      // leaves holding the answer. The handle must therefore be noted before the answer overwrites
      // it. Data that is no such record counts as handle 0.
      ActionOperateQuery* word = ZMsgRecord<ActionOperateQuery>::From(data);
      asked.push_back(word ? REF(*word) : 0);
      if (word) *word = canOperate ? 1 : 0;
    } else if (text != "actionchange") {
      // Graying notices are left out, so that heard holds what the range tests compare in full.
      heard.push_back(text + " " + std::to_string(data));
    }
    return ZCTRLIKLNKOBJ::OnMessage(message, data);
  }
  // Performing reaches the character through this call and not as a message, so it has a list of
  // its own.
  void OnAction(ZEventBase* action) override { performed.push_back(action); }

  // Tests switch this between frames to make the character come into and drop out of an action's
  // range without moving it.
  bool canOperate = true;
  std::vector<REF> asked;          // the handle of every action asked about
  std::vector<std::string> heard;  // "msg_enteritemrange <data>", ...
  std::vector<ZEventBase*> performed;
};

}  // namespace

// Registered outside the unnamed namespace under the type number that CharacterType repeats below.
// The two must stay equal, or scenes would ask for a type that is not this class.
ZGEOM_CLASSINFO(ActionTestCharacter, "ZCTRLIKLNKOBJ", 0x2F7611, 0);

namespace {

constexpr u32 CharacterType = 0x2F7611;

// Puts the lines into one text so that a count of occurrences can run over all of them at once.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
constexpr u32 ListTypeId = 0x800001A;  // ZLIST

// Loads small scenes of characters and objects along the x axis and gives short ways to attach
// actions, add evaluators and run frames.
class ActionTest : public RoutineSceneTest {
 protected:
  struct Placed {
    std::string name;
    u32 type;
    float x;
  };
  // The geoms at their x positions, with the characters' list (without routines, so that the
  // controller is the one the actions make) and a message log on every object.
  void LoadGeoms(const std::vector<Placed>& geoms) {
    SceneWriter scene;
    // The characters' list is placed in the scene by hand. Left to the characters, it would be
    // made with a controller of its own, as the test of the second controller shows.
    scene.Add("TrackLinkObjects", ListTypeId);
    for (const Placed& geom : geoms) {
      int index = scene.Add(geom.name, geom.type);
      scene[index].position = {geom.x, 0.0f, 0.0f};
      if (geom.type != CharacterType) scene[index].routines = {{"MessageLog", 0.0f}};
    }
    Load(scene);
  }
  // The text serves as display text and as key text. Message and target are 0 and the priority is
  // 100. The check for null catches a refused attachment at the place where it happens.
  CAction* Attach(const char* geom, s32 id = 1, const char* text = "Use", s32 userKey = 0) {
    CAction* action = CAction::AttachToGeom(Find(geom), text, text, id, 0, 0, 100, userKey);
    EXPECT_NE(action, nullptr) << geom;
    return action;
  }
  ActionTestCharacter* Character(const char* name) { return dynamic_cast<ActionTestCharacter*>(Find(name)); }
  // Passing false asks for the controller without making one, so the result is null until the
  // first action exists.
  ZLIST_ActionController* Controller() { return ZLIST_ActionController::GetActionController(false); }
  // The message goes to the geom named "ActionController", which comes into being with the first
  // action. Call Attach before this.
  void AddEvaluator(const char* character) {
    Send(Find("ActionController"), "AddActionEvaluator", Ref(Find(character)));
  }
  void Frames(int count) {
    // The time moves on by 40 before each frame, so no two frames run at the same time.
    for (int i = 0; i < count; ++i) FrameAt(now += 40);
  }
  // The ring of the action's entry in the controller's first evaluator; -1 when absent.
  int RingOf(CAction* action) {
    ZDistCheck* rings = Controller()->GetEvaluator(0);
    return rings->RingOf(rings->Find(action->GetRef()));
  }

  ZTime now = 0;
};

// The share of ring 0 ------------------------------------------------------------------------------

class ActionShareTest : public ActionTest, public ::testing::WithParamInterface<int> {};

TEST_P(ActionShareTest, KeepersNearAnEvaluatorAreEachEvaluatedOnceInEveryFiveFrames) {
  const int keepers = GetParam();
  std::vector<Placed> geoms = {{"Hero", CharacterType, 0.0f}};
  for (int i = 0; i < keepers; ++i)
    geoms.push_back({"Crate" + std::to_string(i), TestTypeStdObj, 20.0f * float(i + 1)});
  // The crates stand 20 units apart from x = 20 on. Even the tenth, at 200, is well within the 500
  // units of ring 0.
  LoadGeoms(geoms);
  std::vector<REF> handles;
  for (int i = 0; i < keepers; ++i)
    handles.push_back(Attach(("Crate" + std::to_string(i)).c_str())->GetRef());
  AddEvaluator("Hero");
  // An entry starts in ring 7 and needs a sort for each ring on its way in, so the test lets 20
  // frames pass before it counts.
  Frames(20);  // every keeper comes into ring 0
  ASSERT_EQ(Controller()->GetEvaluator(0)->RingCount(0), keepers);
  ActionTestCharacter* hero = Character("Hero");
  // A fifth of the keepers, rounded up: (10 + 4) / 5 = 2 a frame for ten, (1 + 4) / 5 = 1 for a
  // single one.
  const int perFrame = (keepers + 4) / 5;
  for (int round = 0; round < 3; ++round) {
    std::map<REF, int> times;
    for (int frame = 0; frame < 5; ++frame) {
      // Emptied before each frame, so the size below is the share of that one frame.
      hero->asked.clear();
      Frames(1);
      EXPECT_EQ(int(hero->asked.size()), perFrame) << "frame " << frame;
      for (REF asked : hero->asked) ++times[asked];
    }
    // Ten keepers at two a frame each get one turn in five frames. A single keeper is the whole
    // share of every frame and gets five.
    for (REF handle : handles) EXPECT_EQ(times[handle], keepers == 1 ? 5 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Keepers, ActionShareTest, ::testing::Values(1, 10));

TEST_F(ActionTest, ANewKeeperEntersRingSevenAndMovesInwardOneRingPerSort) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Crate", TestTypeStdObj, 100}, {"Box", TestTypeStdObj, 120}});
  Attach("Crate");
  AddEvaluator("Hero");
  // The rings are already running when the second keeper arrives, so its way inward is seen from
  // its first frame on.
  Frames(30);
  CAction* box = Attach("Box");
  EXPECT_EQ(RingOf(box), 7);
  // Box stands at 120, inside ring 0, yet it passes through every ring: seven frames take it from
  // 7 to 0.
  for (int ring = 6; ring >= 0; --ring) {
    Frames(1);
    EXPECT_EQ(RingOf(box), ring);
  }
}

TEST_F(ActionTest, EnableMovesANewKeeperInwardAtOnce) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Near", TestTypeStdObj, 100}, {"Mid", TestTypeStdObj, 3000}});
  CAction* near = Attach("Near");
  AddEvaluator("Hero");
  CAction* mid = Attach("Mid");
  EXPECT_EQ(RingOf(near), 7);
  EXPECT_EQ(RingOf(mid), 7);
  // No frame runs in this test, so the moves below come from Enable alone. The entry goes straight
  // to the ring of its distance and skips those between.
  near->Enable();
  mid->Enable();
  EXPECT_EQ(RingOf(near), 0);
  EXPECT_EQ(RingOf(mid), 3);  // 2000 to 4000 units
  EXPECT_EQ(Controller()->GetEvaluator(0)->RingCount(7), 0);
}

TEST_F(ActionTest, RingsSortEntriesOutwardAndDropDeadHandles) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Crate", TestTypeStdObj, 100}, {"Box", TestTypeStdObj, 150}});
  CAction* crate = Attach("Crate");
  Attach("Box");
  AddEvaluator("Hero");
  Frames(20);
  ZDistCheck* rings = Controller()->GetEvaluator(0);
  ASSERT_EQ(rings->RingCount(0), 2);
  // Moved away, the crate leaves ring 0 at its next sort, one ring per sort.
  Find("Crate")->SetPos({700, 0, 0});
  // The second argument is the point distances are measured from, here the place where Hero
  // stands. At 700 units the crate belongs in ring 1.
  rings->SortRing(0, {0, 0, 0});
  EXPECT_EQ(RingOf(crate), 1);
  rings->SortRing(1, {0, 0, 0});
  EXPECT_EQ(RingOf(crate), 1) << "between 500 and 1000 units";
  // A handle whose action is gone is dropped when its ring is sorted.
  const REF dead = crate->GetRef();
  Find("Crate")->RemoveEvent(crate);
  ASSERT_EQ(CAction::FromRef(dead), nullptr);
  // Add does not look at whether a handle still leads to an action. The dead one goes into ring 7
  // like any new entry, which is why that ring is sorted next.
  ASSERT_TRUE(rings->Add(dead));
  rings->SortRing(7, {0, 0, 0});
  EXPECT_EQ(rings->Find(dead), -1);
  // Only Box is left. The crate's own entry went when its action was removed.
  EXPECT_EQ(rings->GetCount(), 1);
}

TEST_F(ActionTest, TheFiveHundredAndThirteenthRingEntryIsRefusedWithAnErrorLine) {
  LoadGeoms({});
  ZDistCheck rings;
  // The handles are plain numbers that belong to no action, which works because adding does not
  // resolve them.
  for (int i = 0; i < ZDistCheck::MaxEntries; ++i) ASSERT_TRUE(rings.Add(REF(i + 1)));
  EXPECT_FALSE(log.Contains("ERROR:"));
  EXPECT_FALSE(rings.Add(REF(9999)));
  EXPECT_TRUE(log.Contains("ERROR: The action rings are full (512 entries)"));
  EXPECT_EQ(rings.GetCount(), ZDistCheck::MaxEntries);
  // The last place still holds the 512th handle, so the refused one pushed nothing out.
  EXPECT_EQ(rings.GetAt(ZDistCheck::MaxEntries - 1), REF(ZDistCheck::MaxEntries));
}

// Characters in range ---------------------------------------------------------------------------------

TEST_F(ActionTest, AThirdCharacterHearsNoEnterUntilOneOfTheFirstTwoLeaves) {
  LoadGeoms({{"Hero", CharacterType, 0},
             {"Ally", CharacterType, 10},
             {"Third", CharacterType, 20},
             {"Crate", TestTypeStdObj, 50}});
  CAction* crate = Attach("Crate");
  // The order in which the evaluators are added decides who takes the two places at the crate.
  for (const char* name : {"Hero", "Ally", "Third"}) AddEvaluator(name);
  Frames(20);
  const std::string enter = "msg_enteritemrange " + std::to_string(Ref(Find("Crate")));
  const std::string leave = "msg_leaveitemrange " + std::to_string(Ref(Find("Crate")));
  // Many evaluations ran in these 20 frames, but each character is told of its entering just once.
  EXPECT_EQ(Character("Hero")->heard, std::vector<std::string>{enter});
  EXPECT_EQ(Character("Ally")->heard, std::vector<std::string>{enter});
  EXPECT_TRUE(Character("Third")->heard.empty());
  EXPECT_EQ(crate->GetInRangeCount(), 2);
  Character("Ally")->canOperate = false;
  // One frame is enough for both steps. Ally's refusal frees its place, and Third, whose turn
  // comes after Ally's, takes it at once.
  Frames(1);
  EXPECT_EQ(Character("Ally")->heard.back(), leave);
  EXPECT_EQ(Character("Third")->heard, std::vector<std::string>{enter});
  EXPECT_EQ(crate->GetInRange(1), Ref(Find("Third")));
}

TEST_F(ActionTest, ACharacterHearsItLeftOnceAndOnlyAfterItHeardItEntered) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Crate", TestTypeStdObj, 50}});
  Attach("Crate");
  AddEvaluator("Hero");
  ActionTestCharacter* hero = Character("Hero");
  // A character that may not operate the crate is never taken into range, so there is no entering
  // to report and no leaving either.
  hero->canOperate = false;
  Frames(20);
  EXPECT_TRUE(hero->heard.empty()) << Join(hero->heard);
  const std::string crate = std::to_string(Ref(Find("Crate")));
  hero->canOperate = true;
  Frames(10);
  hero->canOperate = false;
  Frames(10);
  // Ten frames in each state still give one message per change, since only a change is reported.
  EXPECT_EQ(hero->heard,
            (std::vector<std::string>{"msg_enteritemrange " + crate, "msg_leaveitemrange " + crate}));
}

TEST_F(ActionTest, ACharacterThatIsGoneMakesRoomForAThird) {
  LoadGeoms({{"Hero", CharacterType, 0},
             {"Ally", CharacterType, 10},
             {"Third", CharacterType, 20},
             {"Crate", TestTypeStdObj, 50}});
  CAction* crate = Attach("Crate");
  // Calls the action directly, with no evaluator and no frames, so only the two places themselves
  // are tested.
  crate->OnCharacterEnter(Find("Hero"));
  crate->OnCharacterEnter(Find("Ally"));
  crate->OnCharacterEnter(Find("Third"));
  EXPECT_TRUE(Character("Third")->heard.empty());
  // Ally is deleted without a leave call. Its place must be recognized as empty because its
  // reference no longer leads to a geom.
  delete Find("Ally");
  Character("Third")->heard.clear();
  crate->OnCharacterEnter(Find("Third"));
  EXPECT_EQ(Character("Third")->heard,
            std::vector<std::string>{"msg_enteritemrange " + std::to_string(Ref(Find("Crate")))});
  // The count is still 2: Third took over the place of the character that is gone, it was not
  // added behind it.
  EXPECT_EQ(crate->GetInRangeCount(), 2);
}

TEST_F(ActionTest, ThePlayerLeavingGraysEveryActionOfTheObjectWithoutNotice) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Ally", CharacterType, 10}, {"Crate", TestTypeStdObj, 50}});
  // The scene value VanguardGround names the geom that counts as the player. Without it Hero would
  // be a character like Ally, and its leaving would gray nothing.
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(Find("Hero"))), COMTYPE_GEOMREF);
  CAction* first = Attach("Crate", 1, "Open");
  CAction* second = Attach("Crate", 2, "Kick");
  // Evaluating one action of the crate ungrays the other as well, as the geom's actions are
  // treated together.
  first->Evaluate(Find("Hero"));
  ASSERT_FALSE(first->IsGrayed());
  ASSERT_FALSE(second->IsGrayed());
  EXPECT_EQ(Occurrences(Join(TakeCalls()), "Crate:message actionchange 2"), 2) << "ungrayed, told";
  first->OnCharacterLeave(Find("Ally"));
  EXPECT_FALSE(first->IsGrayed()) << "another character leaving changes nothing";
  first->OnCharacterLeave(Find("Hero"));
  EXPECT_TRUE(first->IsGrayed());
  EXPECT_TRUE(second->IsGrayed());
  // The graying itself sends nothing, unlike the one in the next test, where the character is
  // still there but cannot operate.
  EXPECT_EQ(Occurrences(Join(TakeCalls()), "actionchange"), 0);
}

TEST_F(ActionTest, ACharacterThatCannotOperateGraysTheActionWithANotice) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Crate", TestTypeStdObj, 50}});
  CAction* action = Attach("Crate");
  ASSERT_TRUE(action->IsGrayed()) << "grayed from its init";
  action->Evaluate(Find("Hero"));
  EXPECT_FALSE(action->IsGrayed());
  EXPECT_EQ(Character("Hero")->asked, std::vector<REF>{action->GetRef()}) << "asked with the action's handle";
  // Discards the notice of the ungraying, so that the list compared below holds the graying alone.
  TakeCalls();
  Character("Hero")->canOperate = false;
  action->Evaluate(Find("Hero"));
  EXPECT_TRUE(action->IsGrayed());
  // Exactly one notice reaches the crate, and its data says that the change was one of graying.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Crate", "ACTIONCHANGE", CAction::ChangeGraying)});
}

// Operability -------------------------------------------------------------------------------------

TEST_F(ActionTest, Id8IsOperableUnlessDisabledAndStaysDisabledByNameUntilEnableActionNamesIt) {
  LoadGeoms({{"Crate", TestTypeStdObj, 0}});
  CAction* open = Attach("Crate", CAction::IdAlwaysOperable, "Open");
  CAction* kick = Attach("Crate", CAction::IdAlwaysOperable, "Kick");
  // This id needs no character to decide, so null is a valid argument.
  EXPECT_TRUE(open->CanOperate(nullptr));
  open->Disable();
  EXPECT_FALSE(open->CanOperate(nullptr));
  open->Enable();
  EXPECT_TRUE(open->CanOperate(nullptr));

  // Sends a text wrapped in a record that lives until the message has been handled. A null text is
  // sent as plain 0 instead of a record.
  auto byName = [&](const char* message, const char* text) {
    ZMsgRecord<const char> record(text);
    Send(Find("Crate"), message, text ? record.Data() : 0);
  };
  // Key texts are compared without regard to case: OPEN disables the action attached as Open and
  // leaves Kick alone.
  byName("DisableAction", "OPEN");
  EXPECT_FALSE(open->CanOperate(nullptr));
  EXPECT_TRUE(kick->CanOperate(nullptr));
  open->Enable();
  EXPECT_FALSE(open->CanOperate(nullptr)) << "Enable leaves a name's disabling";
  // Enabling by another name does not lift the disabling of Open. Only its own text does, two
  // lines on.
  byName("EnableAction", "Kick");
  EXPECT_FALSE(open->CanOperate(nullptr));
  byName("EnableAction", "open");
  EXPECT_TRUE(open->CanOperate(nullptr));
  // Sent without a text, the message applies to every action of the geom.
  byName("DisableAction", nullptr);
  EXPECT_FALSE(open->CanOperate(nullptr));
  EXPECT_FALSE(kick->CanOperate(nullptr));
  Send(Find("Crate"), "EnableAction", 12345);  // a number names no text
  EXPECT_FALSE(kick->CanOperate(nullptr));
  byName("EnableAction", "");
  EXPECT_TRUE(open->CanOperate(nullptr));
  EXPECT_TRUE(kick->CanOperate(nullptr));
}

// Entry 10 (the player as the object) came later than 11 and 12: a section without it holds only
// those two after the enable message.
TEST_F(ActionTest, ASectionWithoutTheOptionalPlayerEntryReadsTheLaterEntriesInTheirPlaces) {
  SceneWriter scene = SceneWithMessages({"Lock", "Unlock"});
  int crate = scene.Add("Crate", TestTypeStdObj);
  // The target is a separate geom, so the object check at the end can tell a reference read from
  // its own entry from a default.
  const u32 target = scene.GeomRef(scene.Add("Target", TestTypeStdObj));
  scene[crate].routines = {{"Action", 0.0f}};
  // Entries are written by position, without names. This block stops at nine, the enable message,
  // and goes on with what would be 11 and 12, so the reader must notice that 10 is absent.
  scene[crate].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteString("Open");
    w.WriteString("unused");
    w.WriteLong(CAction::IdAlwaysOperable);
    w.WriteMsg(0);
    w.WriteGeomRef(target);
    w.WriteLong(150);
    w.WriteLong(7);
    w.WriteMsg(1);
    w.WriteMsg(2);
    w.WriteLong(1);
    w.WriteLong(42);
    w.WriteGroup();
  });
  scene.Add("Hero", CharacterType);
  scene.Add("TrackLinkObjects", ListTypeId);
  Load(scene);
  auto* action = RoutineOf<CAction>("Crate", "Action");
  ASSERT_NE(action, nullptr);
  // 42 is the last entry. Read by plain position it would be taken for entry 11, and the user key
  // would find nothing.
  EXPECT_EQ(action->GetUserKey(), 42);
  // Also shows that a missing entry 10 does not put the player in place of the target.
  EXPECT_EQ(action->GetObjectRef(), Ref(Find("Target")));
}

TEST_F(ActionTest, TheActionsOwnMessagesDisableAndEnableIt) {
  SceneWriter scene = SceneWithMessages({"Lock", "Unlock"});
  int crate = scene.Add("Crate", TestTypeStdObj);
  scene[crate].routines = {{"Action", 0.0f}};
  scene[crate].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteString("Open");
    w.WriteString("unused");
    w.WriteLong(CAction::IdAlwaysOperable);
    w.WriteMsg(0);
    w.WriteGeomRef(0);
    w.WriteLong(150);
    w.WriteLong(7);
    w.WriteMsg(1);
    w.WriteMsg(2);
    // This is entry 10, the one the previous test leaves out. It makes the player the object, so
    // the player is named below through VanguardGround.
    w.WriteLong(1);
    w.WriteLong(1);
    w.WriteLong(42);
    w.WriteGroup();
  });
  scene.Add("Hero", CharacterType);
  scene.Add("TrackLinkObjects", ListTypeId);
  Load(scene);
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(Find("Hero"))), COMTYPE_GEOMREF);
  auto* action = RoutineOf<CAction>("Crate", "Action");
  ASSERT_NE(action, nullptr);
  // The text has no translation in this scene. The action reports that and shows the raw text.
  EXPECT_TRUE(log.Contains("NOT LOCALIZED!!! Crate: 'Open'"));
  EXPECT_STREQ(action->GetDisplayText(), "Open");
  EXPECT_STREQ(action->GetKeyText(), "Open");
  EXPECT_EQ(action->GetActionPriority(), 150);
  EXPECT_EQ(action->GetRange(), 7);
  EXPECT_EQ(action->GetUserKey(), 42);
  EXPECT_TRUE(action->IsKeeper());
  EXPECT_TRUE(action->IsRegistered());
  EXPECT_TRUE(action->CanOperate(nullptr));
  // Lock and Unlock are the messages given as entries 8 and 9. The crate receives them, and the
  // action on it reacts.
  Send(Find("Crate"), "Lock", 0);
  EXPECT_FALSE(action->CanOperate(nullptr));
  Send(Find("Crate"), "Unlock", 0);
  EXPECT_TRUE(action->CanOperate(nullptr));
}

// One placing of character and object. objectHalfSize applies along all three axes, and distance
// is measured between the two centers along x.
struct RangeCase {
  float objectHalfSize;
  float distance;
  bool operable;
};

class ActionRangeTest : public ActionTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ActionRangeTest, Id6AnswersWithinRangePlusOneOfTheBoxes) {
  const RangeCase& c = GetParam();
  LoadGeoms({{"Hero", CharacterType, 0}, {"Switch", TestTypeStdObj, c.distance}});
  CAction* action = Attach("Switch", CAction::IdOperateInRange);
  action->SetRange(10);
  // The bounds are set by hand, so the result depends on the numbers of the case and not on the
  // sizes the scene gives its objects.
  ZBaseGeom* node = Find("Switch")->GetNode();
  node->SetBoundCenter({0, 0, 0});
  node->SetBoundSize({c.objectHalfSize, c.objectHalfSize, c.objectHalfSize});
  // The character shrinks to a point, which leaves the object's half size as the only thing to
  // subtract from the distance.
  Find("Hero")->GetNode()->SetBoundSize({0, 0, 0});
  Find("Hero")->GetNode()->SetBoundCenter({0, 0, 0});
  // Operable while the gap is at most 10 + 1. With half size 2, a distance of 13 leaves a gap of
  // 11 and still counts, while 13.25 leaves 11.25 and does not.
  EXPECT_EQ(action->CanOperate(Find("Hero")), c.operable);
  EXPECT_TRUE(Character("Hero")->asked.empty()) << "id 6 asks nobody";
}

INSTANTIATE_TEST_SUITE_P(Distances, ActionRangeTest,
                         ::testing::Values(RangeCase{0, 10.5f, true}, RangeCase{0, 11.0f, true},
                                           RangeCase{0, 11.25f, false}, RangeCase{2, 13.0f, true},
                                           RangeCase{2, 13.25f, false}));

// Performing ------------------------------------------------------------------------------------------

TEST_F(ActionTest, PerformingSendsByTheKindOfAction) {
  SceneWriter scene = SceneWithMessages({"Press"});
  scene.Add("TrackLinkObjects", ListTypeId);
  // Only the door logs messages. The actions sit on the panel, so a logged Press proves that it
  // went to the target and not to the action's own geom.
  scene[scene.Add("Door", TestTypeStdObj)].routines = {{"MessageLog", 0.0f}};
  scene.Add("Panel", TestTypeStdObj);
  scene.Add("Hero", CharacterType);
  Load(scene);
  const u16 press = Msg("Press");
  const u32 hero = Ref(Find("Hero")), door = Ref(Find("Door"));
  auto attach = [&](s32 id, u32 target) {
    return CAction::AttachToGeom(Find("Panel"), "Use", "Use", id, press, target, 0, 0);
  };
  CAction* place = attach(CAction::IdPlaceItem, door);
  CAction* near = attach(CAction::IdOperateInRange, door);
  CAction* other = attach(3, door);
  // A wide range, so that id 6, which decides by distance alone, is operable here whatever range
  // it starts with.
  near->SetRange(1000);

  // Placing an item does two things: the character gets placeitem2 with the action's handle, and
  // the target gets the action's message with the character's reference as data.
  place->Perform(hero);
  EXPECT_EQ(Character("Hero")->heard,
            std::vector<std::string>{"placeitem2 " + std::to_string(place->GetRef())});
  EXPECT_EQ(CAction::FromRef(place->GetRef()), place);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Door", "Press", hero)});
  near->Perform(hero);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Door", "Press", hero)});
  // Neither of the two special ids reaches the character's OnAction.
  EXPECT_TRUE(Character("Hero")->performed.empty());
  // An ordinary id sends no message to the target. The character is handed the action and carries
  // it out itself.
  other->Perform(hero);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(Character("Hero")->performed, std::vector<ZEventBase*>{other});

  Character("Hero")->canOperate = false;
  // The near action is left out here, because id 6 does not ask the character and would still go
  // through.
  other->Perform(hero);
  place->Perform(hero);
  EXPECT_EQ(Character("Hero")->performed.size(), 1u) << "nothing the character cannot operate";
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ActionTest, PerformSameTextPerformsEveryActionOfThatText) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Crate", TestTypeStdObj, 0}});
  CAction* a = Attach("Crate", 3, "Open");
  CAction* b = Attach("Crate", 4, "OPEN");
  Attach("Crate", 5, "Kick");
  // The call on one action reaches those of the same text on its geom, regardless of case and id,
  // in the order they were attached. Kick is passed over.
  a->PerformSameText(Ref(Find("Hero")));
  EXPECT_EQ(Character("Hero")->performed, (std::vector<ZEventBase*>{a, b}));
}

TEST_F(ActionTest, FindActionMatchesKeyIdAndUserKey) {
  LoadGeoms({{"Crate", TestTypeStdObj, 0}});
  CAction* a = Attach("Crate", 3, "Open", 7);
  CAction* b = Attach("Crate", 4, "Open", 8);
  CAction* c = Attach("Crate", 4, "Kick");
  // The search starts from c and finds a, so it covers the whole list of the geom. An id of -1 and
  // a user key of 0 leave those two open, and the first match in the list wins.
  EXPECT_EQ(c->FindAction("open", 0, -1, 0), a);
  EXPECT_EQ(c->FindAction("open", 0, 4, 0), b);
  // A null text leaves the text open. Only b has user key 8.
  EXPECT_EQ(c->FindAction(nullptr, 0, -1, 8), b);
  EXPECT_EQ(c->FindAction(nullptr, 0, 4, 0), b);
  // All given conditions must hold together. Kick exists, but with id 4, so asking for id 3 finds
  // nothing.
  EXPECT_EQ(c->FindAction("Kick", 0, 3, 0), nullptr);
}

// Keeping the list ------------------------------------------------------------------------------------

TEST_F(ActionTest, EndingTheKeeperOfThreeActionsMakesTheSecondKeeperOfTheOtherTwo) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Crate", TestTypeStdObj, 0}});
  CAction* first = Attach("Crate", 1, "A");
  CAction* second = Attach("Crate", 1, "B");
  CAction* third = Attach("Crate", 1, "C");
  ASSERT_TRUE(first->IsKeeper());
  EXPECT_FALSE(second->IsKeeper());
  // Only the keeper's own list is filled, and the others point to it. When the keeper ends, the
  // list must move to another action and these pointers must follow, or they would lead into a
  // deleted object.
  EXPECT_EQ(third->GetList(), &first->GetOwnList());
  EXPECT_EQ(first->GetOwnList().count, 3);
  AddEvaluator("Hero");
  const REF firstHandle = first->GetRef();
  Find("Crate")->RemoveEvent(first);
  ASSERT_EQ(CAction::FromRef(firstHandle), nullptr);
  ASSERT_TRUE(second->IsKeeper());
  EXPECT_FALSE(third->IsKeeper());
  ASSERT_EQ(second->GetOwnList().count, 2);
  EXPECT_EQ(second->GetOwnList().actions[0], second);
  EXPECT_EQ(second->GetOwnList().actions[1], third);
  EXPECT_EQ(third->GetList(), &second->GetOwnList());
  EXPECT_EQ(second->GetStateWord(), 3);
  // The new keeper is the geom's entry in the rings; the old one's is gone.
  EXPECT_GE(Controller()->GetMaster().Find(second->GetRef()), 0);
  EXPECT_EQ(Controller()->GetMaster().Find(firstHandle), -1);
  EXPECT_GE(Controller()->GetEvaluator(0)->Find(second->GetRef()), 0);
  // No evaluator knows of third directly. It is ungrayed only if the new keeper is evaluated and
  // passes the result on to its list.
  Frames(20);
  EXPECT_FALSE(third->IsGrayed()) << "the geom's actions are still evaluated";
}

TEST_F(ActionTest, TheLastActionEndingTellsTheCharactersInRangeTheyLeft) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Crate", TestTypeStdObj, 0}});
  CAction* action = Attach("Crate");
  // Evaluating directly takes Hero into range without an evaluator or a frame.
  action->Evaluate(Find("Hero"));
  ASSERT_EQ(action->GetInRangeCount(), 1);
  // Drops the message about entering, so only what the removal causes is compared.
  Character("Hero")->heard.clear();
  Find("Crate")->RemoveEvent(action);
  EXPECT_EQ(Character("Hero")->heard,
            std::vector<std::string>{"msg_leaveitemrange " + std::to_string(Ref(Find("Crate")))});
}

TEST_F(ActionTest, TheThirtyThirdActionOnOneGeomIsRefusedWithAnErrorLine) {
  LoadGeoms({{"Crate", TestTypeStdObj, 0}});
  // Too many actions should give an error line and no fatal error. The hook would count one, and
  // the test ends by expecting none.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  CAction* keeper = Attach("Crate", 1, "0");
  // The keeper counts as well, so 31 more bring the list to its limit of 32.
  for (int i = 1; i < CActionList::MaxActions; ++i) Attach("Crate", 1, std::to_string(i).c_str());
  EXPECT_FALSE(log.Contains("ERROR:"));
  // The action itself is still made, as Attach checks that it is not null, but it does not get
  // into the geom's list.
  CAction* extra = Attach("Crate", 1, "extra");
  EXPECT_TRUE(log.Contains("ERROR: Geom Crate has more than 32 actions: action 'extra' left out"));
  EXPECT_EQ(keeper->GetOwnList().count, CActionList::MaxActions);
  EXPECT_EQ(keeper->GetOwnList().IndexOf(extra), -1);
  EXPECT_EQ(hook.calls(), 0);
}

// Removal ------------------------------------------------------------------------------------------------

TEST_F(ActionTest, RemoveLaterAndRemoveNamedActionRemoveOnTheNextFrameAndDeadHandlesAreSkipped) {
  LoadGeoms({{"Crate", TestTypeStdObj, 0}});
  CAction* keeper = Attach("Crate", 1, "Open");
  CAction* kick = Attach("Crate", 1, "Kick");
  CAction* open2 = Attach("Crate", 2, "open");
  CAction* gone = Attach("Crate", 3, "Gone");
  const REF goneHandle = gone->GetRef();
  // Queued first and then removed at once, so the queue holds a handle that leads nowhere when its
  // turn comes.
  gone->RemoveLater();
  Find("Crate")->RemoveEvent(gone);
  {
    const char* text = "OPEN";
    ZMsgRecord<const char> record(text);
    Send(Find("Crate"), "RemoveNamedAction", record.Data());
  }
  // The dead handle is still counted: Gone plus the two actions whose text matches OPEN in any
  // case.
  EXPECT_EQ(ZLIST_ActionController::PendingRemovals(), 3);
  // Queued actions stay in the list until the next frame. The three are Open, Kick and the second
  // open.
  EXPECT_EQ(keeper->GetOwnList().count, 3);
  // The handles are taken while the actions exist, because the pointers may not be used after the
  // frame.
  const REF kickHandle = kick->GetRef(), open2Handle = open2->GetRef();
  Frames(1);
  EXPECT_EQ(ZLIST_ActionController::PendingRemovals(), 0);
  EXPECT_EQ(CAction::FromRef(goneHandle), nullptr);
  EXPECT_EQ(CAction::FromRef(open2Handle), nullptr);
  CAction* left = CAction::FromRef(kickHandle);
  ASSERT_NE(left, nullptr);
  // The old keeper was among those removed, so Kick, the only one left, has taken over the list.
  EXPECT_TRUE(left->IsKeeper());
  EXPECT_EQ(left->GetOwnList().count, 1);
}

TEST_F(ActionTest, RemovalsStillPendingGoWithTheController) {
  LoadGeoms({{"Crate", TestTypeStdObj, 0}});
  Attach("Crate")->RemoveLater();
  ASSERT_EQ(ZLIST_ActionController::PendingRemovals(), 1);
  // The queue is emptied, not carried out: the last line finds the crate's action still in place.
  delete Find("ActionController");
  EXPECT_EQ(ZLIST_ActionController::PendingRemovals(), 0);
  EXPECT_EQ(Controller(), nullptr);
  ASSERT_NE(Find("Crate")->FindEvent("Action"), nullptr);
}

// The controller -----------------------------------------------------------------------------------------

TEST_F(ActionTest, TheSceneValuesNameTheControllerByHandleAndItsGeom) {
  LoadGeoms({{"Crate", TestTypeStdObj, 0}, {"Hero", CharacterType, 0}});
  // Loading a scene makes no controller here. The first attached action does.
  EXPECT_EQ(Controller(), nullptr);
  Attach("Crate");
  ZLIST_ActionController* controller = Controller();
  ASSERT_NE(controller, nullptr);
  s32 value = 0;
  // The return value is the size of the value found, 4 bytes for a long.
  ASSERT_EQ(database->GetSceneCom()->GetLongValue("rActionController", &value), 4u);
  EXPECT_EQ(REF(value), ZLIST_ActionController::GetRefForPointer(controller));
  ASSERT_TRUE(database->GetSceneCom()->GetLongValue("rActionControllerGeom", &value));
  EXPECT_EQ(u32(value), Ref(Find("ActionController")));
  EXPECT_EQ(ZLIST_ActionController::GetRefForPointer(nullptr), 0u);
  // The address of something that is not a known object gives 0 just as null does, so a lookup by
  // pointer cannot invent a handle.
  int local = 0;
  EXPECT_EQ(ZLIST_ActionController::GetRefForPointer(&local), 0u);
  // A valid handle of another kind of routine is not accepted as an action either.
  EXPECT_EQ(CAction::FromRef(ZLIST_ActionController::GetRefForPointer(controller)), nullptr);
}

TEST_F(ActionTest, AFifthEvaluatorIsRefusedAndRemovingOneMovesTheLastIntoItsPlace) {
  LoadGeoms({{"A", CharacterType, 0},
             {"B", CharacterType, 0},
             {"C", CharacterType, 0},
             {"D", CharacterType, 0},
             {"E", CharacterType, 0},
             {"Crate", TestTypeStdObj, 0}});
  Attach("Crate");
  for (const char* name : {"A", "B", "C", "D", "E"}) AddEvaluator(name);
  EXPECT_TRUE(log.Contains("Warning: Trying to add more than 4 action evaluators"));
  ZLIST_ActionController* controller = Controller();
  ASSERT_EQ(controller->GetEvaluatorCount(), 4);
  EXPECT_EQ(controller->GetEvaluator(0)->GetCount(), 1) << "a copy of the master rings";
  Send(Find("ActionController"), "RemoveActionEvaluator", Ref(Find("B")));
  // B sat at index 1. D, the last of the four, moves there, so the order is now A, D, C, and an
  // index held across a removal may name another evaluator.
  ASSERT_EQ(controller->GetEvaluatorCount(), 3);
  EXPECT_EQ(controller->GetEvaluator(1)->GetReference(), Ref(Find("D")));
}

TEST_F(ActionTest, ASecondControllerOnTheCharactersListLeavesTheFirstInCharge) {
  SceneWriter scene;
  int crate = scene.Add("Crate", TestTypeStdObj);
  // The action comes from the scene and not from Attach, so a controller is already made during
  // loading, around the time the characters' list brings its own.
  scene[crate].routines = {{"Action", 0.0f}};
  scene.Add("Hero", CharacterType);  // makes the characters' list, which carries a controller too
  Load(scene);
  auto* action = RoutineOf<CAction>("Crate", "Action");
  ASSERT_NE(action, nullptr);
  ASSERT_NE(Find("TrackLinkObjects"), nullptr);
  ASSERT_NE(Find("TrackLinkObjects")->FindEvent("ActionController"), nullptr);
  ZLIST_ActionController* controller = Controller();
  ASSERT_NE(controller, nullptr);
  // The action must be registered with the same controller that the lookup returns. Split between
  // two, it would never be evaluated.
  EXPECT_GE(controller->GetMaster().Find(action->GetRef()), 0);
  s32 geom = 0;
  database->GetSceneCom()->GetLongValue("rActionControllerGeom", &geom);
  EXPECT_EQ(database->GeomFromRef(geom), controller->GetAttachedGeom());
  ZGEOM* controllerGeom = database->GeomFromRef(geom);
  // Sent to the geom that the scene value names and not to a geom found by name, since with two
  // controllers the value tells which one is in charge.
  controllerGeom->ReceiveMessage(Msg("AddActionEvaluator"), Ref(Find("Hero")), nullptr);
  Frames(20);
  EXPECT_FALSE(Character("Hero")->asked.empty()) << "the crate is evaluated for the character";
}

// Saved games ------------------------------------------------------------------------------------------

TEST_F(ActionTest, TheSaveBlockHoldsTheFieldsLittleEndianWithZeroPadding) {
  LoadGeoms({{"Crate", TestTypeStdObj, 0}});
  CAction* action =
      CAction::AttachToGeom(Find("Crate"), "Open", "Open", 0x01020304, 0x0506, 0x0708090A, -2, 0);
  // Each byte of these numbers is different, so a swapped field or a wrong byte order would show
  // in the comparison.
  action->SetRange(0x11121314);
  u8 block[CAction::SaveBlockSize];
  // Filled with a value that is not zero, to show that the writer clears the padding itself and
  // does not leave old memory in the save.
  std::memset(block, 0xEE, sizeof block);
  action->WriteSaveBlock(block);
  // The state is taken from the action, so the test fixes the place of that byte and not its
  // value.
  const u8 state = u8(action->GetStateBits());
  // Id at 0, message at 4, two bytes of padding, target at 8, priority at 12 (-2 is FE FF FF FF),
  // range at 16, state at 20 with three bytes of padding, and a last word at 24: 28 bytes in all.
  const std::vector<u8> expected = {0x04,  0x03, 0x02, 0x01, 0x06, 0x05, 0,    0,    0x0A, 0x09,
                                    0x08,  0x07, 0xFE, 0xFF, 0xFF, 0xFF, 0x14, 0x13, 0x12, 0x11,
                                    state, 0,    0,    0,    1,    0,    0,    0};
  EXPECT_EQ(std::vector<u8>(block, block + sizeof block), expected);
  CAction* other = Attach("Crate");
  // Reading into an action with other values and writing it out again must give the same bytes, so
  // no field is saved without being restored.
  other->ReadSaveBlock(block);
  u8 again[CAction::SaveBlockSize];
  other->WriteSaveBlock(again);
  EXPECT_EQ(std::vector<u8>(again, again + sizeof again), expected);
}

TEST_F(ActionTest, ARestoredGameBringsBackTheActionsTheirListAndTheController) {
  LoadGeoms({{"Hero", CharacterType, 0}, {"Crate", TestTypeStdObj, 30}});
  CAction* open = Attach("Crate", 3, "Open", 5);
  Attach("Crate", 4, "Kick");
  open->SetRange(12);
  // Puts the action into a state a new one would not have, so a restore that merely made fresh
  // actions would fail the comparison.
  open->Disable();
  AddEvaluator("Hero");
  Frames(20);
  u8 before[CAction::SaveBlockSize];
  open->WriteSaveBlock(before);
  // From here on the old pointers are not used. Action, controller and character are all looked up
  // again.
  SaveAndRestore(now);

  auto* restored = RoutineOf<CAction>("Crate", "Action");
  ASSERT_NE(restored, nullptr);
  u8 after[CAction::SaveBlockSize];
  restored->WriteSaveBlock(after);
  EXPECT_EQ(std::vector<u8>(after, after + sizeof after), std::vector<u8>(before, before + sizeof before));
  EXPECT_STREQ(restored->GetDisplayText(), "Open");
  EXPECT_STREQ(restored->GetKeyText(), "Open");
  EXPECT_EQ(restored->GetUserKey(), 5);
  ASSERT_TRUE(restored->IsKeeper());
  EXPECT_EQ(restored->GetOwnList().count, 2);
  EXPECT_TRUE(restored->IsRegistered());
  ZLIST_ActionController* controller = Controller();
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->GetEvaluatorCount(), 1);
  // The evaluator is compared by reference with the Hero of the restored scene.
  EXPECT_EQ(controller->GetEvaluator(0)->GetReference(), Ref(Find("Hero")));
  // The keeper must stand in the rings under the handle it has now, or the frames below would not
  // reach it.
  EXPECT_GE(controller->GetMaster().Find(restored->GetRef()), 0);
  // Emptied so that only questions asked after the restore count.
  Character("Hero")->asked.clear();
  Frames(20);
  EXPECT_FALSE(Character("Hero")->asked.empty()) << "evaluated again";
}

}  // namespace
