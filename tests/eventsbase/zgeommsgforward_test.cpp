// Message forwarding: to a target or, attached at run time, to the geom's parent; never to the geom
// itself; to the listed characters within a range, under another message, found again after a
// saved game.
#include "engine/eventsbase/zgeommsgforward.h"

#include "engine/geomsbase/zlist.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// Every test here builds a small scene with SceneWriter, loads it, sends messages to a geom and
// compares the calls collected by TakeCalls with the full list expected, so an extra delivery
// fails as surely as a missing one. Taking the calls also empties the record, which lets one test
// check several sends in turn. LoadCrowd prepares the scene for the forwarder that works from a
// character list, while the tests of the single-target forwarder write their own.
constexpr u32 ListTypeId = 0x800001A;  // ZLIST

// Geom-table positions: the character list, the caller that forwards, and three characters.
enum : u32 { ListRef = 1, CallerRef, NearRef, FarRef, BystanderRef };

// LoadCrowd has to run first in each test, as forward is null until then.
class ForwardToActorsTest : public RoutineSceneTest {
 protected:
  // Caller forwards Alarm to the characters within the range as Wake; withList: the scene has the
  // character list.
  void LoadCrowd(float range, bool withList = true) {
    SceneWriter scene = SceneWithMessages({"Alarm", "Wake"});
    // Without the list the geom is still added, only under another name. The lookup by name then
    // fails while the table positions of the later geoms stay as the enum has them.
    int list = scene.Add(withList ? ZGEOM_MsgForwardToActors::ListName : "Unlisted", ListTypeId);
    scene[list].properties = SceneWriter::Block([](DBLKWriter& w) {
      // The caller is on its own list, and Bystander is left off although it records messages too.
      WriteRefTab(w, {CallerRef, NearRef, FarRef});
      w.WriteGroup();
    });
    int caller = scene.Add("Caller", TestTypeStdObj);
    scene[caller].routines = {{"MsgForwardToActors", 0.0f}};
    scene[caller].properties = SceneWriter::Block([range](DBLKWriter& w) {
      w.WriteMsg(1);
      w.WriteMsg(2);
      // The range counts in hundreds of units, so 5.0 reaches 500; 0 sets no limit.
      w.WriteFloat(range);
      w.WriteGroup();
    });
    scene[scene.Add("Near", TestTypeRecorder)].position = {300, 400, 0};  // 500 away
    // One unit beyond the 500 of a range of 5, so the two characters stand on either side of the
    // limit.
    scene[scene.Add("Far", TestTypeRecorder)].position = {0, 0, -501};
    scene.Add("Bystander", TestTypeRecorder);  // not listed
    Load(scene);
    forward = RoutineOf<ZGEOM_MsgForwardToActors>("Caller", "MsgForwardToActors");
    ASSERT_NE(forward, nullptr);
  }

  ZGEOM_MsgForwardToActors* forward = nullptr;
};

TEST_F(ForwardToActorsTest, ARangeOfFiveReachesFiveHundredUnitsAndNoFurther) {
  LoadCrowd(5.0f);
  EXPECT_EQ(forward->GetList(), Find(ZGEOM_MsgForwardToActors::ListName));
  Send(Find("Caller"), "Alarm", 3);
  // The message changes from Alarm to Wake, but the parameter 3 goes through as sent.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Near", "Wake", 3)});
  Send(Find("Caller"), "Other", 3);
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ForwardToActorsTest, WithoutRangeEveryListedCharacterButTheCallerHears) {
  LoadCrowd(0.0f);
  Send(Find("Caller"), "Alarm", 8);
  // The calls come in list order, Near before Far.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{Heard("Near", "Wake", 8), Heard("Far", "Wake", 8)}));
}

TEST_F(ForwardToActorsTest, TheListIsFoundAgainInARestoredGame) {
  LoadCrowd(5.0f);
  SaveAndRestore(0);
  // The pointer set by LoadCrowd is from before the restore, so the routine has to be looked up
  // again.
  forward = RoutineOf<ZGEOM_MsgForwardToActors>("Caller", "MsgForwardToActors");
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->GetRange(), 5.0f);
  ASSERT_NE(forward->GetList(), nullptr);
  Send(Find("Caller"), "Alarm", 1);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Near", "Wake", 1)});
}

TEST_F(ForwardToActorsTest, WithoutTheCharacterListItWarnsAndForwardsNothing) {
  // With a range of 0, distance cannot be the reason why nobody hears the alarm.
  LoadCrowd(0.0f, false);
  EXPECT_TRUE(log.Contains("WARNING: Event MsgForwardToActors, TrackLinkObjects list not found."));
  Send(Find("Caller"), "Alarm", 1);
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ForwardToActorsTest, OneAttachedAtRunTimeForwardsNothing) {
  LoadCrowd(5.0f);
  ZGEOM* bystander = Find("Bystander");
  auto* late = static_cast<ZGEOM_MsgForwardToActors*>(bystander->CreateEventMarked("MsgForwardToActors", -1));
  ASSERT_NE(late, nullptr);
  // A routine attached by hand gets no property section here, and the test makes the init call
  // itself. The list stays null although the scene has one under the right name.
  late->CallTimed(EVENT_INIT, 0, 0);
  EXPECT_EQ(late->GetList(), nullptr);
  Send(bystander, "Alarm", 2);
  // The one call is Bystander's own record of Alarm, not a forwarded Wake.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Bystander", "Alarm", 2)});
}

class ForwardTest : public RoutineSceneTest {};

TEST_F(ForwardTest, AForwarderAttachedAtRunTimePassesEveryMessageToTheParent) {
  SceneWriter scene;
  int den = scene.Add("Den", TestTypeGroup);
  scene[den].routines = {{"MessageLog", 0.0f}};
  scene.Add("Pup", TestTypeStdObj, den);
  Load(scene);
  ZGEOM* pup = Find("Den\\Pup");
  auto* forward = static_cast<ZGEOM_MsgForward*>(pup->CreateEventMarked("MsgForward", -1));
  ASSERT_NE(forward, nullptr);
  forward->CallTimed(EVENT_INIT, 0, 0);
  // With no target given, init takes the parent of the geom.
  EXPECT_EQ(forward->GetTarget(), Ref(Find("Den")));
  Send(pup, "Bark", 3);
  Send(pup, "Whine", 4);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{Heard("Den", "Bark", 3), Heard("Den", "Whine", 4)}));
}

TEST_F(ForwardTest, AForwarderFiltersAndNeverForwardsToItsOwnGeom) {
  SceneWriter scene = SceneWithMessages({"Knock"});
  int door = scene.Add("Door", TestTypeStdObj);
  scene[door].routines = {{"MsgForward", 0.0f}};
  scene[door].properties = SceneWriter::Block([](DBLKWriter& w) {
    // Door is geom 1 and Mirror geom 2, so Door forwards to Mirror and Mirror names itself.
    w.WriteGeomRef(2);
    w.WriteMsg(1);
    w.WriteGroup();
  });
  int mirror = scene.Add("Mirror", TestTypeStdObj);
  scene[mirror].routines = {{"MsgForward", 0.0f}};
  scene[mirror].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGeomRef(2);  // itself
    w.WriteMsg(0);
    w.WriteGroup();
  });
  Load(scene);
  Find("Mirror")->CreateEvent("MessageLog", -1);
  Send(Find("Door"), "Shout", 1);
  Send(Find("Door"), "Knock", 2);
  // Shout fails Door's filter. A single Knock shows that Mirror did not send it to itself again.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Mirror", "Knock", 2)});
  EXPECT_FALSE(log.Contains("message cycle"));
}

}  // namespace
