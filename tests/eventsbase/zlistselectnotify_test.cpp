// Camera-follow selection: the first player character is announced once to every camera control,
// the debug keys step through the list (wrapping, dropping members that are gone) and walk back to
// a player, a message chooses a position, and a loaded save announces nothing again.
#include "engine/eventsbase/zlistselectnotify.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zplayertest.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// Runs the selection routine of a list inside a small written scene and compares what two logging
// camera controls hear, frame by frame. LoadCast has to come first, as it builds the scene, finds
// the routine and turns the debug keys on. Frame then moves the shared clock on and hands back the
// calls logged since the last look, Press wraps one such frame in a key press, and Follow builds
// the pair of calls to compare with. The two derived classes give the scene a player and a
// non-player type that can be created by id.
class SelectTestPlayer : public ZPlayerTest {
 public:
  using ZPlayerTest::ZPlayerTest;
};

class SelectTestActor : public ZActor {
 public:
  using ZActor::ZActor;
};

}  // namespace

// These ids must stay equal to PlayerType and ActorType below, which LoadCast passes to the scene
// writer to create the members.
ZGEOM_CLASSINFO(SelectTestPlayer, "ZPlayerTest", 0x2F7501, 0);
ZGEOM_CLASSINFO(SelectTestActor, "ZActor", 0x2F7502, 0);

namespace {

constexpr u32 PlayerType = 0x2F7501;
constexpr u32 ActorType = 0x2F7502;
constexpr u32 ListTypeId = 0x800001A;
// Geom-table positions: Cast lists the members; Controls lists the two camera controls.
enum : u32 { CastRef = 1, ControlsRef = 2, CamARef, CamBRef, FirstMemberRef };

class SelectNotifyTest : public RoutineSceneTest {
 protected:
  // Cast lists one geom per type given, named M0, M1, ...
  void LoadCast(const std::vector<u32>& types) {
    // The order of the Add calls fixes the geom-table positions in the enum: Cast is 1, Controls
    // 2, the cameras 3 and 4, the members from 5 on. Three types therefore get refs 5, 6 and 7. A
    // geom added before the members would shift them all, which is why TrackLinkObjects comes
    // last.
    SceneWriter scene;
    scene.SetDefines("CameraControlList",
                     SceneWriter::Block([](DBLKWriter& w) { w.WriteGeomRef(0x80000000 | ControlsRef); }));
    int cast = scene.Add("Cast", ListTypeId);
    scene[cast].routines = {{"SelectNotify", 0.0f}};
    std::vector<u32> members;
    for (size_t i = 0; i < types.size(); ++i) members.push_back(FirstMemberRef + u32(i));
    scene[cast].properties = SceneWriter::Block([members](DBLKWriter& w) {
      WriteRefTab(w, members);
      w.WriteGroup();
    });
    int controls = scene.Add("Controls", ListTypeId);
    scene[controls].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {CamARef, CamBRef});
      w.WriteGroup();
    });
    for (const char* name : {"CamA", "CamB"})
      scene[scene.Add(name, TestTypeStdObj)].routines = {{"MessageLog", 0.0f}};
    for (size_t i = 0; i < types.size(); ++i) scene.Add("M" + std::to_string(i), types[i]);
    // The characters' own list, without routines: only Cast announces.
    scene.Add("TrackLinkObjects", ListTypeId);
    Load(scene);
    select = RoutineOf<ZLIST_SelectNotify>("Cast", "SelectNotify");
    ASSERT_NE(select, nullptr);
    // Both calls are needed before a key press has any effect on the list.
    system->EnableDebugOptions();
    system->ToggleDebugKeys();
  }
  // One frame; what the camera controls heard.
  std::vector<std::string> Frame() {
    now += 40;
    FrameAt(now);
    return TakeCalls();
  }
  std::vector<std::string> Press(int key, bool shift = false) {
    // Key and modifier must be set before the frame that reads them, and cleared after it, or the
    // next plain Frame would step again.
    system->PressKey(key);
    if (shift) system->HoldKey(ZLIST_SelectNotify::PreviousModifier);
    std::vector<std::string> heard = Frame();
    system->ResetInputState();
    return heard;
  }
  std::vector<std::string> Follow(const char* name) {
    u32 ref = Ref(Find(name));
    // CamA comes before CamB, the order in which Controls lists them.
    return {Heard("CamA", "CamFollowGeom", ref), Heard("CamB", "CamFollowGeom", ref)};
  }

  ZLIST_SelectNotify* select = nullptr;
  ZTime now = 0;
};

TEST_F(SelectNotifyTest, TheFirstPlayerIsAnnouncedOnceToEveryCameraControl) {
  LoadCast({ActorType, PlayerType, TestTypeStdObj});
  EXPECT_EQ(select->GetCameraControlList(), Ref(Find("Controls")));
  // Loading alone chooses nobody; the first frame does.
  EXPECT_EQ(select->GetIndex(), ZLIST_SelectNotify::NoPosition);
  EXPECT_EQ(Frame(), Follow("M1"));
  EXPECT_EQ(select->GetIndex(), 1);
  EXPECT_EQ(Frame(), std::vector<std::string>{});
}

TEST_F(SelectNotifyTest, TabStepsBothWaysWrappingAndAChoiceAlreadyMadeSendsNothing) {
  LoadCast({PlayerType, ActorType, ActorType});
  EXPECT_EQ(Frame(), Follow("M0"));
  // Back from position 0 wraps to the last, 2; the next step forward wraps from 2 to 0.
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey, true), Follow("M2"));
  EXPECT_EQ(select->GetIndex(), 2);
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey), Follow("M0"));
  EXPECT_EQ(select->GetIndex(), 0);
  // Position 0 is already the chosen one, so the message stays silent, while position 1 below is a
  // change.
  Send(Find("Cast"), "MSG_CHOICEMADE", 0);
  EXPECT_EQ(Frame(), std::vector<std::string>{});
  Send(Find("Cast"), "MSG_CHOICEMADE", 1);
  EXPECT_EQ(Frame(), Follow("M1"));
}

TEST_F(SelectNotifyTest, AStepDropsMembersThatAreGoneAndStepsOnFromTheirPlace) {
  LoadCast({PlayerType, ActorType, ActorType, ActorType});
  Frame();
  delete Find("M1");
  // M1 leaves the list (the members after it move up a place) and the step goes on from there.
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey), Follow("M2"));
  EXPECT_EQ(dynamic_cast<ZLIST*>(Find("Cast"))->GetMemberCount(), 3);
  // M2 stood at position 2 and moved to 1 when M1 was dropped.
  EXPECT_EQ(select->GetIndex(), 1);
}

TEST_F(SelectNotifyTest, StepsThatDropMembersStillMeetEveryOtherMemberOnce) {
  LoadCast({PlayerType, ActorType, ActorType, ActorType, ActorType});
  EXPECT_EQ(Frame(), Follow("M0"));
  delete Find("M1");
  delete Find("M2");
  // One press drops two members: M1 at position 1, then M2, which has moved into that place, and
  // stops at M3. The list is now M0, M3, M4, so the next two presses give M4 and wrap to M0.
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey), Follow("M3"));
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey), Follow("M4"));
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey), Follow("M0"));
  EXPECT_EQ(dynamic_cast<ZLIST*>(Find("Cast"))->GetMemberCount(), 3);
  delete Find("M4");
  // From position 0 the step back wraps to position 2, finds M4 gone, and goes on to M3 at 1.
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey, true), Follow("M3")) << "backwards past the dropped last one";
}

TEST_F(SelectNotifyTest, HWalksForwardToAPlayer) {
  LoadCast({ActorType, PlayerType, ActorType});
  EXPECT_EQ(Frame(), Follow("M1"));
  EXPECT_EQ(Press(ZLIST_SelectNotify::BackToPlayerKey), std::vector<std::string>{}) << "a player is chosen";
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey), Follow("M2"));
  // The walk starts after M2, wraps to M0, passes it as no player and stops at M1.
  EXPECT_EQ(Press(ZLIST_SelectNotify::BackToPlayerKey), Follow("M1"));
}

TEST_F(SelectNotifyTest, HOnAListWithoutPlayerEndsAfterOnePass) {
  // Nothing announced yet either: the walk meets neither a player nor the last announced member.
  LoadCast({ActorType, ActorType, TestTypeStdObj});
  // Position 0 is chosen by message, so one pair of calls for M0 is due, and the key must add
  // none. With no player to stop at, the walk has to end by itself or the frame would not return.
  Send(Find("Cast"), "MSG_CHOICEMADE", 0);
  EXPECT_EQ(Press(ZLIST_SelectNotify::BackToPlayerKey), Follow("M0"));
}

TEST_F(SelectNotifyTest, AListOfOneAnnouncesOnlyOnChoiceAndKeysDoNothing) {
  LoadCast({ActorType});
  EXPECT_EQ(Frame(), std::vector<std::string>{});
  EXPECT_EQ(Press(ZLIST_SelectNotify::NextKey), std::vector<std::string>{});
  EXPECT_EQ(Press(ZLIST_SelectNotify::BackToPlayerKey), std::vector<std::string>{});
  Send(Find("Cast"), "MSG_CHOICEMADE", 0);
  EXPECT_EQ(Frame(), Follow("M0"));
}

TEST_F(SelectNotifyTest, ALoadedSaveRepeatsNoAnnouncement) {
  LoadCast({ActorType, PlayerType});
  EXPECT_EQ(Frame(), Follow("M1"));
  SaveAndRestore(now);
  // The routine is looked up again, since the old pointer belongs to the scene before the restore.
  select = RoutineOf<ZLIST_SelectNotify>("Cast", "SelectNotify");
  ASSERT_NE(select, nullptr);
  // The followed member and its position come back with the save, so the frame below finds nothing
  // new to announce.
  EXPECT_EQ(select->GetLastFollowed(), Ref(Find("M1")));
  EXPECT_EQ(select->GetIndex(), 1);
  EXPECT_EQ(Frame(), std::vector<std::string>{});
}

}  // namespace
