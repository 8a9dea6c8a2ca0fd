// The tools interface's level, message and utility methods called as compiled scripts call them:
// mission variables through the level controller, flags, messages to teams, lists, groups and
// boxes, the scene, geometry, options and the specialist targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LWBackground/enemyflag.h"
#include "LWBackground/entitytracker.h"
#include "engine/Skein_Engine/opaquestring.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwinterfaces/toolstestsupport.h"

namespace {

using namespace ToolsMethod;
using Strings = std::vector<std::string>;

// A script call is imitated by building a NativeCall, appending its arguments in script order and
// handing it to On(), which runs it on the tools object. The optional second argument of On()
// matches the number of values the tests then read back, such as 3 for a vector and 0 where
// nothing is returned.
class ToolsLevelTest : public ToolsTest {
 protected:
  // The search resumes one character after the start of the last match, so overlapping matches
  // count separately: "aa" is found twice in "aaa".
  int Count(const std::string& text) const {
    int n = 0;
    for (size_t at = log.text().find(text); at != std::string::npos; at = log.text().find(text, at + 1)) ++n;
    return n;
  }
  // Each use builds a fresh call, so no argument or result carries over when a test asks the same
  // question repeatedly.
  s32 IntCall(u16 method, s32 argument) {
    NativeCall call = Call(method);
    return On(call.Int(argument)).IntResult();
  }
  // The scene's "TrackLinkObjects" list holding the geoms.
  ZLIST* Tracked(std::initializer_list<ZGEOM*> members) { return List("TrackLinkObjects", members); }
  // The cast is unchecked, so it relies on the fixture having created a CLWTools_if behind the
  // tools pointer.
  CLWTools_if* Tools() { return static_cast<CLWTools_if*>(tools); }
};

TEST_F(ToolsLevelTest, AMissionVariableIsZeroUntilSetAndThenOne) {
  NativeCall before = Call(GetMissionVar);
  EXPECT_EQ(On(before.Text("C03A_Bridge")).IntResult(), 0) << "no level controller";
  // Without a controller these methods write no result, and the tag stays unset. GetMissionVar
  // differs, as it answers an integer 0 in the same situation.
  for (u16 method : {GetLevelName, GetDifficultyLevel, GetSewerController}) {
    NativeCall unwritten = Call(method);
    EXPECT_EQ(On(unwritten).Result().GetTag(), ScriptValue_t::TagUnset) << method;
  }
  ZLWLevelController* controller = Start("C01A");
  ASSERT_NE(controller, nullptr);
  NativeCall unset = Call(GetMissionVar);
  EXPECT_EQ(On(unset.Text("C03A_Bridge")).IntResult(), 0);
  // The call carries a name and no value, so setting a variable can only mean turning it to 1.
  NativeCall set = Call(SetMissionVar);
  On(set.Text("C03A_Bridge"), 0);
  NativeCall after = Call(GetMissionVar);
  EXPECT_EQ(On(after.Text("C03A_Bridge")).IntResult(), 1);
  // A second name still reads 0, which shows that the set call marked the named variable and not
  // the level as a whole.
  NativeCall other = Call(GetMissionVar);
  EXPECT_EQ(On(other.Text("C03A_Flag")).IntResult(), 0);
  // The factory is declared before the call that uses it and so outlives it, which keeps the
  // returned text readable for the comparison.
  OpaqueStringFactory_t strings;
  NativeCall name = Call(GetLevelName);
  EXPECT_STREQ(On(name.Factory(&strings)).TextResult(), controller->GetLevelName());
  NativeCall difficulty = Call(GetDifficultyLevel);
  const s32 level = On(difficulty).IntResult();
  // The test sets no difficulty, so it checks the range 0 to 3 and not one exact value.
  EXPECT_GE(level, 0);
  EXPECT_LE(level, 3);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsLevelTest, FlagsAnswerTheirRaisedStatePastTheCacheAndAFlagWithoutRoutineWarnsEachTime) {
  ZGEOM* bare = Placed("BarePole", "ZGEOM", {});
  // Asking twice and expecting two warnings shows that a failed lookup is not remembered as an
  // answer.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(IntCall(IsFlagRaised, Ref(bare)), 0);
  EXPECT_EQ(Count("WARNING: Enemy Flag needs an EnemyFlag control routine"), 2);
  EXPECT_EQ(IntCall(IsFlagRaised, 0), 0);
  EXPECT_TRUE(log.Contains("Invalid ref to IsFlagRaised"));

  std::vector<EnemyFlag*> flags;
  std::vector<ZGEOM*> poles;
  // Five poles are enough to take the cached flags up to FlagCacheSize, so some answers must come
  // from flags the cache has no room for.
  for (int i = 0; i < 5; ++i) {
    poles.push_back(Placed(("Pole" + std::to_string(i)).c_str(), "ZGEOM", {}));
    flags.push_back(dynamic_cast<EnemyFlag*>(poles.back()->CreateEvent("ZGEOM_EnemyFlag", 0)));
    ASSERT_NE(flags.back(), nullptr);
    // State 0 is the raised one: poles 0, 2 and 4 start raised and answer 1, while poles 1 and 3
    // start at state 1 and answer 0.
    flags.back()->SetState(i % 2);
  }
  // The second round repeats the questions once the cache has been filled, so cached and uncached
  // flags both have to follow their state changes.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(IntCall(IsFlagRaised, Ref(poles[size_t(i)])), i % 2 == 0 ? 1 : 0) << i;
    // The flags change; the answers follow.
    for (int i = 0; i < 5; ++i) flags[size_t(i)]->SetState(1 - i % 2);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(IntCall(IsFlagRaised, Ref(poles[size_t(i)])), i % 2 == 0 ? 0 : 1) << i;
    // Restoring the first states lets the next round start from the same expectations.
    for (int i = 0; i < 5; ++i) flags[size_t(i)]->SetState(i % 2);
  }
  // The count stops at the cache size even though more flags than that were asked about,
  // repeatedly.
  EXPECT_EQ(Tools()->GetFlagCount(), CLWTools_if::FlagCacheSize);
  EXPECT_EQ(fatal.calls(), 0);
}

// Messages ---------------------------------------------------------------------------------------------

struct ZipCase {
  const char* name;
  int targets;
  int sources;  // 0: a single object as the source
  // Each line ends in the index of the expected source as a single digit, so a case can name at
  // most ten sources. The test replaces the digit with the real ref, which is known only once the
  // scene exists.
  Strings heard;
};

class ToolsZipTest : public ToolsLevelTest, public testing::WithParamInterface<ZipCase> {};

TEST_P(ToolsZipTest, AListOfTargetsPairsWithTheSourcesUntilEitherRunsOut) {
  const ZipCase& c = GetParam();
  std::vector<ZGEOM*> targets, sources;
  for (int i = 0; i < c.targets; ++i) targets.push_back(Member(("T" + std::to_string(i)).c_str()));
  // At least one source is made even when the count is 0, because that case passes the object
  // itself where the others pass a list.
  for (int i = 0; i < std::max(c.sources, 1); ++i)
    sources.push_back(Member(("S" + std::to_string(i)).c_str(), 2));
  // The list starts empty and is filled in a loop because its length comes from the case. The
  // order of adding matters, since targets and sources are paired by position.
  ZLIST* targetList = List("Targets", {});
  for (ZGEOM* target : targets) targetList->AddGeom(target);
  ZGEOM* source = sources[0];
  if (c.sources > 0) {
    ZLIST* sourceList = List("Sources", {});
    for (ZGEOM* s : sources) sourceList->AddGeom(s);
    source = sourceList;
  }
  // The heard lines name sources by their index in the scene: S0 is the first source made.
  ToolsActor::heard.clear();
  NativeCall call = Call(SendCommandZip);
  On(call.Text("Cmd_Attack").Int(Ref(targetList)).Int(Ref(source)).Int(5), 0);
  Strings expected;
  for (const std::string& line : c.heard) {
    // For "T1 CMD_ATTACK 1" the index is 1, so the expected line becomes "T1 CMD_ATTACK " followed
    // by the ref of S1 and " 5", the data word of the call. The command is sent as "Cmd_Attack"
    // and heard in capitals.
    const int sourceIndex = line[line.size() - 1] - '0';
    expected.push_back(line.substr(0, line.size() - 1) + std::to_string(Ref(sources[size_t(sourceIndex)])) +
                       " 5");
  }
  EXPECT_EQ(ToolsActor::heard, expected) << c.name;
}

// With three targets and two sources T2 hears nothing, and with one target and three sources S1
// and S2 go unused. A single object does not run out: it is the source for all three targets.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ToolsZipTest,
    testing::Values(ZipCase{"more targets", 3, 2, {"T0 CMD_ATTACK 0", "T1 CMD_ATTACK 1"}},
                    ZipCase{"one source", 3, 0, {"T0 CMD_ATTACK 0", "T1 CMD_ATTACK 0", "T2 CMD_ATTACK 0"}},
                    ZipCase{"more sources", 1, 3, {"T0 CMD_ATTACK 0"}}));

TEST_F(ToolsLevelTest, AGroupOfTargetsIsWalkedDepthFirstUntilTheSourcesRunOutEvenWhenOneDeletesItself) {
  for (bool doomed : {false, true}) {
    // The second pass reuses the same names, so the first pass's objects have to be gone before
    // the group is built again.
    ClearScene();
    ToolsActor::heard.clear();
    ZGEOM* group = Placed("Squad", "ZGROUP", {});
    ZGEOM* inner = Placed("Inner", "ZGROUP", {}, nullptr, group);
    ToolsActor* first = Member("A", 1, {}, inner);
    // In the second pass A deletes itself on hearing the command, so the walk must still find its
    // way to B after the object it stood on has vanished.
    first->doomed = doomed;
    Member("B", 1, {}, inner);
    Member("C", 1, {}, group);
    Member("D", 1, {}, group);
    ZGEOM* s0 = Member("S0", 2);
    ZGEOM* s1 = Member("S1", 2);
    // Two sources serve A and B, the members of the inner group, which come before C and D. The
    // sources are then used up, so C and D hear nothing.
    ZLIST* sources = List("Sources", {s0, s1});
    NativeCall call = Call(SendCommandZip);
    On(call.Text("Cmd_Go").Int(Ref(group)).Int(Ref(sources)).Int(0), 0);
    EXPECT_EQ(ToolsActor::heard, (Strings{"A CMD_GO " + std::to_string(Ref(s0)) + " 0",
                                          "B CMD_GO " + std::to_string(Ref(s1)) + " 0"}))
        << doomed;
  }
  NativeCall wrong = Call(SendCommandZip);
  // A lone object is neither a list nor a group, so the call ends in a warning and not in a fatal
  // check.
  On(wrong.Text("Cmd_Go").Int(Ref(Member("Lone"))).Int(Ref(Member("S"))).Int(0), 0);
  EXPECT_TRUE(log.Contains("Warning: Using LWTools.SendCommandZip on non-(list|group)"));
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsLevelTest, ABoxMessageReachesTrackedObjectsStrictlyInsideTheTurnedBox) {
  // The rows describe a quarter turn about the y axis, which swaps the box's x and z extents in
  // the world. A test that ignored the turn would get different members.
  ZMat3 turned;
  turned.r[0] = {0.0f, 0.0f, -1.0f};
  turned.r[1] = {0.0f, 1.0f, 0.0f};
  turned.r[2] = {1.0f, 0.0f, 0.0f};
  const ZVec3 centre{1000.0f, 0.0f, 0.0f};
  ZGEOM* box = Placed("Box", "ZGEOM", centre, &turned);
  // Half-sizes along the box's own rows: 100 across row 0 (world z), 20 along row 2 (world x).
  box->GetNode()->SetBoundSize({100.0f, 50.0f, 20.0f});
  ZGEOM* resting = Placed("Resting", "ZGROUP", {});
  resting->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  // Inside lies 90 along row 0, within 100, and 10 along row 2, within 20; unturned, its 90 would
  // exceed the 20. OnFace lies exactly 20 along row 2 and is left out because the comparison is
  // strict. Asleep sits at the centre but under an inactive group.
  Tracked({Member("Inside", 1, centre + ZVec3{10.0f, 0.0f, 90.0f}),
           Member("OnFace", 1, centre + ZVec3{20.0f, 0.0f, 0.0f}),
           Member("Outside", 1, centre + ZVec3{0.0f, 0.0f, 150.0f}), Member("Asleep", 1, centre, resting)});
  NativeCall call = Call(SendMessageInBox);
  On(call.Text("Msg_InBox").Int(Ref(box)).Int(42), 0);
  EXPECT_EQ(ToolsActor::heard, Strings{"Inside MSG_INBOX 42 0"});
  // Neither a null ref nor one that names no object delivers anything, so the count of heard lines
  // stays at the one from the first call.
  NativeCall none = Call(SendMessageInBox);
  On(none.Text("Msg_InBox").Int(0).Int(42), 0);
  NativeCall gone = Call(SendMessageInBox);
  On(gone.Text("Msg_InBox").Int(0x7FFF0).Int(42), 0);
  EXPECT_EQ(ToolsActor::heard.size(), 1u);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsLevelTest, ATeamMessageReachesTheTeamWithinTheRadiusWithBothWordsSecondFirst) {
  ZGEOM* centre = Placed("Centre", "ZGEOM", {});
  // Edge is exactly 300 away and is still reached, so this radius includes its limit, unlike the
  // faces of the box message. Far is too distant, and Other is near enough but in team 4.
  ZLIST* list = Tracked({Member("Near", 3, {100.0f, 0.0f, 0.0f}), Member("Far", 3, {400.0f, 0.0f, 0.0f}),
                         Member("Other", 4, {50.0f, 0.0f, 0.0f}), Member("Edge", 3, {0.0f, 0.0f, 300.0f})});
  NativeCall untracked = Call(SendMessageToTeamNear);
  On(untracked.Text("Msg_Alarm").Int(1).Int(2).Int(Ref(centre)).Float(300.0f).Int(3), 0);
  EXPECT_TRUE(ToolsActor::heard.empty()) << "no tracker";
  ZEventBase* tracker = list->CreateEvent("ZLIST_EntityTracker", 0);
  ASSERT_NE(dynamic_cast<EntityTracker*>(tracker), nullptr);
  // The tracker gets its init event by hand before the message is sent again. The first call, made
  // without a tracker on the list, reached nobody.
  tracker->CallTimed(EVENT_INIT, 0, 0);
  NativeCall call = Call(SendMessageToTeamNear);
  On(call.Text("Msg_Alarm").Int(1).Int(2).Int(Ref(centre)).Float(300.0f).Int(3), 0);
  // Sorting removes the delivery order from the comparison. The words were passed as 1 and 2 and
  // are heard as "2 1".
  std::sort(ToolsActor::heard.begin(), ToolsActor::heard.end());
  EXPECT_EQ(ToolsActor::heard, (Strings{"Edge MSG_ALARM 2 1", "Near MSG_ALARM 2 1"}));
  ToolsActor::heard.clear();
  NativeCall noCentre = Call(SendMessageToTeamNear);
  // The real centre stands at the origin, so falling back to the origin for a missing object would
  // reach Near and Edge and fail the check.
  On(noCentre.Text("Msg_Alarm").Int(1).Int(2).Int(0x7FFF0).Float(300.0f).Int(3), 0);
  EXPECT_TRUE(ToolsActor::heard.empty());
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsLevelTest, TheTrackedObjectsOfAnEndedSceneAreNeverUsedAgain) {
  Tracked({Member("Old", 1, {})});
  ZGEOM* box = Placed("Box", "ZGEOM", {});
  box->GetNode()->SetBoundSize({10.0f, 10.0f, 10.0f});
  NativeCall first = Call(SendMessageInBox);
  On(first.Text("Msg_Here").Int(Ref(box)).Int(1), 0);
  // A non-zero ref shows that the tools now remember the list, which is the state the scene change
  // must invalidate.
  EXPECT_NE(Tools()->GetTrackedObjectsRef(), 0u);
  ClearScene();
  ToolsActor::heard.clear();
  // The new scene has a list under the same name, so the tools must look it up again and not reuse
  // the ref of the old one.
  Tracked({Member("New", 1, {})});
  box = Placed("Box", "ZGEOM", {});
  box->GetNode()->SetBoundSize({10.0f, 10.0f, 10.0f});
  NativeCall second = Call(SendMessageInBox);
  On(second.Text("Msg_Here").Int(Ref(box)).Int(2), 0);
  EXPECT_EQ(ToolsActor::heard, Strings{"New MSG_HERE 2 0"});
}

// Specialist targets -----------------------------------------------------------------------------------

TEST_F(ToolsLevelTest, ASecondMarkTakesATargetOffAndAFullListMakesEveryActorATarget) {
  ToolsActor* sniper = Member("Sniper");
  auto mark = [&](ZGEOM* geom, s32 flag) {
    NativeCall call = Call(SetSpecialistTarget);
    On(call.Int(Ref(geom)).Int(flag), 0);
  };
  mark(sniper, 1);
  EXPECT_EQ(IntCall(IsSpecialistTarget, Ref(sniper)), 1);
  // The same call with the same flag toggles: the second mark removes the target, leaving the list
  // empty.
  mark(sniper, 1);
  EXPECT_EQ(IntCall(IsSpecialistTarget, Ref(sniper)), 0);
  EXPECT_EQ(data->specialistTargets.Size(), 0);

  for (int i = 0; i < 12; ++i) mark(Member(("M" + std::to_string(i)).c_str()), 1);
  EXPECT_EQ(data->specialistTargets.Size(), 12);
  // The thirteenth mark is dropped and the size stays 12, yet the sniper then counts as a target
  // because a full list makes every actor one.
  mark(sniper, 1);
  EXPECT_EQ(data->specialistTargets.Size(), 12) << "a full list takes no more";
  EXPECT_EQ(IntCall(IsSpecialistTarget, Ref(sniper)), 1);

  ZGEOM* crate = Placed("Crate", "ZGEOM", {});
  // The list is still full here, so the crate, which is no actor, and the null ref below both
  // answer 1 despite the warnings.
  mark(crate, 1);
  EXPECT_TRUE(log.Contains("WARNING: SetSpecialistTarget() called with invalid target"));
  EXPECT_EQ(IntCall(IsSpecialistTarget, Ref(crate)), 1);
  EXPECT_TRUE(log.Contains("WARNING: IsSpecialistTarget() called with invalid target 0x"));
  EXPECT_EQ(IntCall(IsSpecialistTarget, 0), 1);
}

// Geometry, scene and options ----------------------------------------------------------------------

TEST_F(ToolsLevelTest, GeometryMethodsRotateMeasureAndAnswerDefaultsForMissingObjects) {
  NativeCall rotate = Call(RotateVector);
  // The first three floats are the vector and the last three are angles in degrees: 90 in the
  // third turns (1, 0, 0) into (0, 1, 0). The results are compared with a tolerance because the
  // sine and cosine are rounded.
  On(rotate.Float(1.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(90.0f), 3);
  const std::vector<float> turned = Floats(rotate, 0, 3);
  EXPECT_NEAR(turned[0], 0.0f, 1e-5f);
  EXPECT_NEAR(turned[1], 1.0f, 1e-5f);
  EXPECT_NEAR(turned[2], 0.0f, 1e-5f);

  NativeCall distance = Call(Distance);
  // The differences are 3, 4 and 0, so the distance is 5.
  On(distance.Float(1.0f).Float(2.0f).Float(3.0f).Float(4.0f).Float(6.0f).Float(3.0f));
  EXPECT_FLOAT_EQ(distance.Result().GetFloat(), 5.0f);

  ZGEOM* a = Placed("A", "ZGEOM", {});
  NativeCall middle = Call(GetMiddlePosDir);
  // One missing object is enough for the default: position zero and a direction along x, even
  // though A itself exists.
  On(middle.Int(Ref(a)).Int(0x7FFF0), 6);
  EXPECT_EQ(Floats(middle, 0, 6), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(log.Contains("GetMiddlePosDir was given bad refs!"));

  ZGEOM* b = Placed("B", "ZGEOM", {100.0f, 0.0f, 40.0f});
  NativeCall between = Call(GetMiddlePosDir);
  On(between.Int(Ref(a)).Int(Ref(b)), 6);
  const std::vector<float> mid = Floats(between, 0, 3);
  EXPECT_EQ(mid, (std::vector<float>{50.0f, 0.0f, 20.0f}));

  NativeCall grand = Call(GetGrandparentOffsetPos);
  On(grand.Int(Ref(a)), 6);
  EXPECT_EQ(Floats(grand, 0, 6), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsLevelTest, AnOptionIsReadAsAFloatAndAnAbsentOneGivesTheDefaultUnchanged) {
  NativeCall absent = Call(GetOptionFloat);
  On(absent.Text("ToolsTestOption").Float(2.5f));
  EXPECT_EQ(absent.Result().GetFloat(), 2.5f);
  // The option is stored as text and converted when read. 0.75 and 2.5 are exact in binary, so
  // both can be compared for equality.
  ASSERT_TRUE(system->SetOption("ToolsTestOption", "0.75"));
  NativeCall present = Call(GetOptionFloat);
  On(present.Text("ToolsTestOption").Float(2.5f));
  EXPECT_EQ(present.Result().GetFloat(), 0.75f);
}

TEST_F(ToolsLevelTest, DrawnIsTheDrawEntryFlagAndRagdollsCountZeroWithoutARenderer) {
  ZGEOM* geom = Placed("Shown", "ZGEOM", {});
  EXPECT_EQ(IntCall(IsDrawn, Ref(geom)), 0);
  geom->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  // The answer is the flag bit itself, 4096, and not 1, so a script has to test it for non-zero.
  EXPECT_EQ(IntCall(IsDrawn, Ref(geom)), 4096);
  EXPECT_EQ(IntCall(IsDrawn, 0), 0);
  NativeCall active = Call(GetActiveRagdollCount);
  EXPECT_EQ(On(active).IntResult(), 0);
  NativeCall free = Call(GetFreeRagdollCount);
  EXPECT_EQ(On(free).IntResult(), 0);
}

TEST_F(ToolsLevelTest, PausingASceneAtAnObjectRequestsThePause) {
  // The missing object is tried first because the log accumulates: after a successful pause its
  // line would be there for good.
  NativeCall none = Call(PauseScene);
  On(none.Int(0x7FFF0), 0);
  EXPECT_FALSE(log.Contains("LWTools: Pausing Scene"));
  NativeCall call = Call(PauseScene);
  On(call.Int(Ref(Placed("Here", "ZGEOM", {}))), 0);
  EXPECT_TRUE(log.Contains("LWTools: Pausing Scene"));
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsLevelTest, WithoutAFirstHeroTheInventoryItemIsNone) {
  EXPECT_EQ(IntCall(GetHeroInventoryItem, 5), 0);
  EXPECT_EQ(fatal.calls(), 0);
}

}  // namespace
