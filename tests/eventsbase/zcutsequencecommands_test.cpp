// The command events of cut sequences: messages and show/hide on the sequence's objects (copies
// standing for their templates, substitutes for inactive objects), external commands joining the
// list their reference names, and the start button leaving an intro.
#include "engine/eventsbase/zcutsequencecommands.h"

#include <map>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "tests/eventsbase/cutsequencestage.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

// Stages a sequence "Cut" with one member "Part", hangs command events on it as property blocks,
// runs the clock past chosen frames and checks which objects heard a message or were hidden.
// Command, Extern and ShowHide build the events, LoadCut puts them into a scene and finds the list
// routine, and RunPast starts the sequence and moves the time. The staged objects must be declared
// before LoadCut, which loads the scene. Later tests also cover events without a list, a save and
// load in mid-sequence, and the routine that leaves an intro on the start action.
constexpr u32 Inactive = ZBaseGeom::Inactive;

// The command's properties; the message is a scene message number.
struct CommandProps {
  // Frame 5 lies inside the 0 to 50 range of "Part", so a command that sets no frame of its own is
  // reached by RunPast(5).
  s32 frame = 5;
  u32 message = 0;
  std::string object;
  s32 data = 0;
  std::string name;
};

// The fields are written one after another in the order the command reads them. The closing group
// is left to the caller, because an external command adds its list reference after these fields.
void WriteCommand(DBLKWriter& w, CutStage& stage, const CommandProps& props) {
  w.WriteLong(props.frame);
  w.WriteMsg(props.message);
  w.WriteGeomRef(stage.Ref(props.object));
  w.WriteLong(props.data);
  w.WriteString(props.name.c_str());
}

// The properties are captured by value: the block is written later, once the stage can give
// references, when the caller's temporary is already gone.
StagedRoutine Command(const CommandProps& props) {
  return {"CutSequenceCommand", [props](DBLKWriter& w, CutStage& stage) {
            WriteCommand(w, stage, props);
            w.WriteGroup();
          }};
}

// The reference to the list comes last, after the shared command fields, and an empty list name
// stands for a command without a reference.
StagedRoutine Extern(const CommandProps& props, const std::string& list) {
  return {"ExternCutSequenceCommand", [props, list](DBLKWriter& w, CutStage& stage) {
            WriteCommand(w, stage, props);
            w.WriteGeomRef(stage.Ref(list));
            w.WriteGroup();
          }};
}

StagedRoutine ShowHide(s32 frame, const std::string& object, bool hide, const std::string& name) {
  return {"CutSequenceShowHide", [=](DBLKWriter& w, CutStage& stage) {
            w.WriteLong(frame);
            w.WriteGeomRef(stage.Ref(object));
            w.WriteBool(hide);
            w.WriteString(name.c_str());
            w.WriteGroup();
          }};
}

// Fixture for events on "Cut". The tests stage their own extra objects first, then call LoadCut,
// which adds "Prop" and loads the whole stage.
class CutCommandTest : public CutSequenceTest {
 protected:
  // "Cut" of the member "Part" (frames 0 to 50) using "Prop" and the entries given, with the events.
  void LoadCut(CutStage& stage, const std::vector<StagedRoutine>& events,
               const std::vector<std::string>& entries = {}) {
    // "Prop" is in the sequence of each test; the entries given are added to the member's list,
    // which is what makes an inactive object there a template to copy.
    stage.Object("Prop");
    std::vector<StagedRoutine> routines = {CutList({})};
    routines.insert(routines.end(), events.begin(), events.end());
    stage.List("Cut", {"Part"}, routines);
    std::vector<std::string> used = {"Prop"};
    used.insert(used.end(), entries.begin(), entries.end());
    stage.List("Part", used, {Timing(0.0f, 50.0f)});
    LoadStage(stage);
    list = ListOf("Cut");
    ASSERT_NE(list, nullptr) << log.text();
  }
  // Starts the sequence and runs it past the frame.
  void RunPast(float frame) {
    // The start and the first update come before the jump to the frame. The extra tick matters
    // because an event is run by the first update past its frame, not by one just before it.
    StartAt("Cut", 0);
    FrameAt(1);
    FrameAt(TimeOfFrame(frame) + 1);
  }
  // A null geom counts as not hidden. A check that something is hidden therefore fails when the
  // lookup finds nothing, while a check that it is visible passes.
  bool IsHidden(ZGEOM* geom) { return geom && geom->GetNode()->Has(ZBaseGeom::Hidden); }
  // The copy the sequence made of the object; null when it made none.
  ZGEOM* CopyOf(u32 source) {
    REFTAB* copies = list->GetDuplicates();
    for (int i = 0; i < copies->GetCount(); ++i) {
      // A record holds the reference of the copy in word 0 and that of its template in WordSource,
      // so the search goes from template to copy.
      const uword* record = copies->GetRecordAt(i);
      if (u32(record[CCutSequenceList::WordSource]) == source) return ZGEOM::GeomOf(u32(record[0]));
    }
    return nullptr;
  }

  // Set by LoadCut and tied to the loaded scene: after a save and restore it must be looked up
  // again, as the save test does.
  CCutSequenceList* list = nullptr;
};

// A command reaches its object by reference and by name, with its message and data.
class CutCommandTargetTest : public CutCommandTest, public testing::WithParamInterface<bool> {};

TEST_P(CutCommandTargetTest, TheCommandSendsItsMessageAndDataToTheObjectAtItsFrame) {
  const bool byReference = GetParam();
  CutStage stage;
  const u32 poke = stage.Message("Poke");
  // One of the two ways is filled and the other left empty. The name is in capitals while the
  // object is "Prop", so that row also needs a lookup that ignores case.
  LoadCut(stage, {Command({.message = poke,
                           .object = byReference ? "Prop" : "",
                           .data = 7,
                           .name = byReference ? "" : "PROP"})});
  ASSERT_EQ(list->GetEventCount(), 1);
  StartAt("Cut", 0);
  // The two updates lie one tick before and one tick after frame 5, which pins the moment of
  // sending.
  FrameAt(TimeOfFrame(5.0f) - 1);
  EXPECT_FALSE(Hears("Prop", "Poke", 7));
  FrameAt(TimeOfFrame(5.0f) + 1);
  EXPECT_TRUE(Hears("Prop", "Poke", 7)) << log.text();
}

INSTANTIATE_TEST_SUITE_P(ByReferenceAndByName, CutCommandTargetTest, testing::Bool());

TEST_F(CutCommandTest, AnEventAtFrameMinusOneNeverRunsAndIsNotInTheTable) {
  CutStage stage;
  const u32 poke = stage.Message("Poke");
  LoadCut(stage, {Command({.frame = -1, .message = poke, .object = "Prop", .data = 1})});
  EXPECT_EQ(list->GetEventCount(), 0);
  // The run goes on to the end of the sequence at frame 50, so a late or final sending of the
  // event would be heard too.
  RunPast(49.0f);
  FrameAt(TimeOfFrame(50.0f));
  EXPECT_FALSE(list->IsRunning());
  EXPECT_FALSE(Hears("Prop", "Poke", 1));
}

TEST_F(CutCommandTest, EventsWithNeitherNameNorReferenceDoNothing) {
  CutStage stage;
  const u32 poke = stage.Message("Poke");
  LoadCut(stage, {ShowHide(5, "", true, ""), Command({.message = poke})});
  // Both events are in the table, unlike one at frame -1, so they do come up at frame 5 and the
  // checks below cover what they do without a target.
  EXPECT_EQ(list->GetEventCount(), 2);
  RunPast(5.0f);
  EXPECT_FALSE(IsHidden(Find("Prop")));
  EXPECT_FALSE(IsHidden(Find("Cut")));
  EXPECT_EQ(Occurrences(testing::PrintToString(HeardBy("")), "poke"), 0);
}

// Where a show/hide event's object is found: the row names the event's reference or name and the
// object that is hidden.
struct TargetCase {
  const char* label;
  const char* reference;
  const char* name;
  // "copy:<path>" for the sequence's copy of the staged object, "copychild:<path>" for the first
  // child of that copy, else a staged path.
  const char* hidden;
};

class CutShowHideTest : public CutCommandTest, public testing::WithParamInterface<TargetCase> {
 protected:
  // Called after the run, since the copies exist only then. The prefixes are cut off by their
  // lengths, 5 and 10, and cannot be confused: "copychild:" has a 'c' where "copy:" has its colon.
  // A path missing from the templates map throws.
  ZGEOM* Expected(const std::string& hidden) {
    if (hidden.rfind("copy:", 0) == 0) return CopyOf(templates.at(hidden.substr(5)));
    if (hidden.rfind("copychild:", 0) == 0) {
      ZGEOM* copy = CopyOf(templates.at(hidden.substr(10)));
      ZBaseGeom* child = copy ? copy->GetNode()->GetFirstChild() : nullptr;
      return child ? child->GetOwner() : nullptr;
    }
    return Find(hidden.c_str());
  }

  // References of the templates by staged path, filled before the sequence starts; a lookup by
  // name afterwards could meet the copy instead.
  std::map<std::string, u32> templates;
};

TEST_P(CutShowHideTest, TheEventHidesTheObjectThatStandsForItsTarget) {
  const TargetCase& row = GetParam();
  CutStage stage;
  // Templates the sequence copies: an object and a group with a child.
  stage.Object("Crate", TestTypeRecorder, "", Inactive);
  stage.Object("Box", TestTypeGroup, "", Inactive);
  stage.Object("Lid", TestTypeRecorder, "Box", Inactive, {}, "Box\\Lid");
  // An inactive object outside the sequence and the level's substitute of its name.
  stage.Object("Guard", TestTypeRecorder, "", Inactive);
  stage.Object("Extras", TestTypeGroup);
  // Two objects are named "Guard". The last argument gives this one the staging name "StandIn", by
  // which "Subs" lists it, while the scene finds it as Extras\Guard.
  stage.Object("Guard", TestTypeRecorder, "Extras", 0, {}, "StandIn");
  stage.Object("Lamp", TestTypeRecorder, "Extras");
  stage.List("Subs", {"StandIn", "Lamp"}, {Bare("CutSequenceObjects")});
  LoadCut(stage, {ShowHide(5, row.reference, true, row.name)}, {"Crate", "Box"});
  // Copies share their template's name: the staged objects are taken before they are made.
  templates = {{"Crate", Ref(Find("Crate"))}, {"Box", Ref(Find("Box"))}};
  // Looked up before the run for the same reason as the templates; it stays null in the rows that
  // give a name instead of a reference.
  ZGEOM* original = *row.reference ? Find(row.reference) : nullptr;
  RunPast(5.0f);
  ZGEOM* expected = Expected(row.hidden);
  ASSERT_NE(expected, nullptr) << log.text();
  EXPECT_TRUE(IsHidden(expected));
  // When a copy or a substitute is hidden, the object that was referred to must stay visible. In
  // the ActiveObject row both are the same object and there is nothing more to check.
  if (original && original != expected) EXPECT_FALSE(IsHidden(original));
}

// The first four rows give a reference, the last three a name. "Crate" and "Box" are entries of
// the sequence and so have copies, while "Guard" is not and falls to its substitute; "crate" in
// small letters shows that the name lookup ignores case.
INSTANTIATE_TEST_SUITE_P(Targets, CutShowHideTest,
                         testing::Values(TargetCase{"CopiedTemplate", "Crate", "", "copy:Crate"},
                                         TargetCase{"ChildOfACopiedGroup", "Box\\Lid", "", "copychild:Box"},
                                         TargetCase{"InactiveWithASubstitute", "Guard", "", "Extras\\Guard"},
                                         TargetCase{"ActiveObject", "Prop", "", "Prop"},
                                         TargetCase{"NameOfACopy", "", "crate", "copy:Crate"},
                                         TargetCase{"NameOfABorrowedObject", "", "Prop", "Prop"},
                                         TargetCase{"NameOfASubstitute", "", "Lamp", "Extras\\Lamp"}),
                         [](const testing::TestParamInfo<TargetCase>& info) { return info.param.label; });

TEST_F(CutCommandTest, AShowEventShowsItsObjectAgain) {
  CutStage stage;
  LoadCut(stage, {ShowHide(5, "Prop", true, ""), ShowHide(10, "Prop", false, "")});
  RunPast(5.0f);
  EXPECT_TRUE(IsHidden(Find("Prop")));
  FrameAt(TimeOfFrame(10.0f) + 1);
  EXPECT_FALSE(IsHidden(Find("Prop")));
}

// External commands ---------------------------------------------------------------------------------

TEST_F(CutCommandTest, AnExternalCommandJoinsTheListItsReferenceNamesAndSendsFromItsOwnGeom) {
  CutStage stage;
  const u32 poke = stage.Message("Poke");
  stage.Object("Outside");
  // The event sits on "Outside", which the sequence does not use, yet it is counted in the table
  // of "Cut" once the scene is loaded.
  stage.Routines("Outside", {Extern({.frame = 5, .message = poke, .data = 3, .name = "Prop"}, "Cut")});
  LoadCut(stage, {});
  ASSERT_EQ(list->GetEventCount(), 1) << log.text();
  RunPast(5.0f);
  EXPECT_TRUE(Hears("Prop", "Poke", 3));
}

// The list is empty for a command without a reference, or names a geom that has no list routine;
// each case has its own warning text, searched for in the log.
struct ExternCase {
  const char* label;
  const char* list;
  const char* warning;
};

class CutExternTest : public CutCommandTest, public testing::WithParamInterface<ExternCase> {};

TEST_P(CutExternTest, AnExternalCommandWithoutAListWarnsAndRemovesItself) {
  const ExternCase& row = GetParam();
  CutStage stage;
  const u32 poke = stage.Message("Poke");
  stage.Object("Outside");
  stage.Routines("Outside", {Extern({.frame = 5, .message = poke, .data = 3, .name = "Prop"}, row.list)});
  LoadCut(stage, {});
  // The checks follow one update, after which the routine must be gone from its geom and absent
  // from the table of "Cut".
  FrameAt(1);
  EXPECT_TRUE(log.Contains(row.warning)) << log.text();
  EXPECT_EQ(list->GetEventCount(), 0);
  EXPECT_EQ(Find("Outside")->FindEvent("ExternCutSequenceCommand"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CutExternTest,
    testing::Values(ExternCase{"NoReference", "",
                               "WARNING: CExternCutSequenceCommand on (Outside) has no rCutsequenceList"},
                    ExternCase{
                        "NoListRoutine", "Prop",
                        "WARNING:(CExternCutSequenceEvent::Init2): no CCutSequenceList found for Outside"}),
    [](const testing::TestParamInfo<ExternCase>& info) { return info.param.label; });

TEST_F(CutCommandTest, ACommandOnAGeomWithoutAListWarnsAndRemovesItself) {
  CutStage stage;
  const u32 poke = stage.Message("Poke");
  // "Loose" is a list geom but carries no list routine, so the command finds no table to join on
  // its own geom.
  stage.List("Loose", {}, {Command({.message = poke, .object = "Prop"})});
  LoadCut(stage, {});
  FrameAt(1);
  EXPECT_TRUE(log.Contains("WARNING:(CCutSequenceEvent::Init2): no CCutSequenceList found for Loose"))
      << log.text();
  EXPECT_EQ(Find("Loose")->FindEvent("CutSequenceCommand"), nullptr);
}

TEST_F(CutCommandTest, CommandsSaveTheirFrameAndRunOnceAfterALoad) {
  CutStage stage;
  const u32 poke = stage.Message("Poke");
  stage.Object("Outside");
  stage.Routines("Outside", {Extern({.frame = 30, .message = poke, .data = 4, .name = "Prop"}, "Cut")});
  LoadCut(stage, {Command({.frame = 10, .message = poke, .object = "Prop", .data = 2})});
  StartAt("Cut", 0);
  // Frame 20 lies between the two events: the command at 10 has run, the external one at 30 is
  // still to come. After the load, frame 31 must bring the second alone.
  FrameAt(TimeOfFrame(20.0f));
  EXPECT_TRUE(Hears("Prop", "Poke", 2));
  SaveAndRestore(TimeOfFrame(20.0f));
  list = ListOf("Cut");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetEventCount(), 2) << "both events are back in the table";
  // Clears what was heard before the load; otherwise the first sending would still be found by the
  // check below.
  Forget();
  FrameAt(TimeOfFrame(31.0f));
  EXPECT_FALSE(Hears("Prop", "Poke", 2)) << "the earlier command does not run again";
  EXPECT_TRUE(Hears("Prop", "Poke", 4));
}

// The start button ----------------------------------------------------------------------------------

TEST_F(CutCommandTest, TheStartActionPopsEveryPushedSceneAndPushesItsOwn) {
  CutStage stage;
  stage.Object("Intro");
  LoadCut(stage, {});
  // The scene to push must exist before the action fires, as the requests are carried out within
  // that same frame.
  WriteScene(SceneWithMessages({}), "Menu");
  ZGEOM* intro = Find("Intro");
  auto* routine = static_cast<ZGEOM_PushSceneOnKeyStart*>(intro->CreateEvent("PushSceneOnKeyStart", 0));
  ASSERT_NE(routine, nullptr);
  Properties properties;
  properties.WriteString("Menu");
  properties.WriteGroup();
  // The routine is made by hand on a loaded geom, so the test itself does what a scene load would
  // do: read the properties first, then send the init event.
  DBLK block = properties.Read();
  DBREAD reader(block);
  routine->ReadProperties(&reader);
  routine->CallTimed(EVENT_INIT, 0, 0);
  EXPECT_STREQ(routine->GetScene(), "Menu");
  ASSERT_NE(actions->FindActionMap(ZGEOM_PushSceneOnKeyStart::ActionMapName), nullptr);
  FrameAt(10);
  FrameAt(20);
  EXPECT_FALSE(log.Contains("Execute Pop Scene")) << "nothing happens until the action fires";
  actions->active.insert(ZGEOM_PushSceneOnKeyStart::ActionName);
  // The requests are carried out at the end of the frame: the scene's input actions go with it.
  FrameAt(30);
  // Cleared at once, so that nothing later in the test or its teardown uses the actions of the
  // scene that has gone.
  actions = nullptr;
  EXPECT_TRUE(LogHasInOrder({"Execute Pop Scene", "Execute Push Scene"})) << log.text();
  EXPECT_TRUE(log.Contains("Menu")) << log.text();
  // A depth of 1 means the new scene replaced the stack; a push without the pop would leave the
  // intro beneath it.
  EXPECT_EQ(database->GetSceneStackDepth(), 1);
  EXPECT_EQ(Find("Prop"), nullptr) << "the intro scene is gone";
}

}  // namespace
