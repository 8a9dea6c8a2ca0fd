// The cut-sequence list: frames counted from the start, members started and ended on their frames,
// events in frame order, the last frame and the end, skipping, the camera override with the shared
// queue, auto-start and the saved state.
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/zstdlib/reftab.h"
#include "tests/eventsbase/cutsequencestage.h"

namespace {

class CutListTest : public CutSequenceTest {
 protected:
  // "Cut" of one member "Part" (frames 0 to length) using "Prop"; the list's routines follow.
  void LoadPlain(float length, const ListProps& props = {}, const std::vector<StagedRoutine>& events = {}) {
    CutStage stage;
    stage.Object("Prop");
    // The log routine goes on the list as well, so a test can ask what "Cut" itself heard and not
    // only what its requester did.
    std::vector<StagedRoutine> routines = {CutList(props), Bare("MessageLog")};
    routines.insert(routines.end(), events.begin(), events.end());
    stage.List("Cut", {"Part"}, routines);
    stage.List("Part", {"Prop"}, {Timing(0.0f, length)});
    LoadStage(stage);
    // The pointer belongs to the scene just loaded; a test that restores a saved scene has to look
    // it up again.
    list = ListOf("Cut");
    ASSERT_NE(list, nullptr) << log.text();
  }

  CCutSequenceList* list = nullptr;
};

// With length 50 the last frame is the first update where frame + 1 >= 50, that is frame 49. One
// time unit earlier the frame is just under 49 and nothing is sent. The end is left to the
// following update, so the list still counts as running while its last frame is being told.
TEST_F(CutListTest, TheLastFrameIsToldWhereFramePlusOneReachesTheLengthAndTheEndOneUpdateLater) {
  LoadPlain(50.0f);
  EXPECT_FLOAT_EQ(list->GetLength(), 50.0f);
  StartAt("Cut", 0);
  ASSERT_TRUE(list->IsRunning());
  const u32 cut = Ref(Find("Cut"));
  FrameAt(TimeOfFrame(49.0f) - 1);
  EXPECT_FALSE(Hears("Requester", "CutSequence_LastFrame", cut));
  FrameAt(TimeOfFrame(49.0f));
  EXPECT_TRUE(Hears("Requester", "CutSequence_LastFrame", cut));
  EXPECT_TRUE(Hears("Cut", "CutSequence_LastFrame", cut));
  EXPECT_FALSE(Hears("Requester", "CutSequence_End", cut));
  EXPECT_TRUE(list->IsRunning());
  FrameAt(TimeOfFrame(49.0f) + 1);
  EXPECT_TRUE(Hears("Requester", "CutSequence_End", cut));
  // The list hears its own end with 0, while the requester and the borrowed object are told which
  // list ended.
  EXPECT_TRUE(Hears("Cut", "CutSequence_End", 0));
  EXPECT_TRUE(Hears("Prop", "CutSequence_End", cut)) << "the borrowed object is given back";
  EXPECT_FALSE(list->IsRunning());
  EXPECT_EQ(list->GetRequester(), 0u);
}

// The start time is 100, so the update at 100 computes frame 0. A member starts only once the
// frame is greater than its start frame, which the update at 101 is the first to satisfy.
TEST_F(CutListTest, AMemberFromFrameZeroStartsOnTheFirstUpdateWithAPositiveFrame) {
  LoadPlain(50.0f);
  StartAt("Cut", 100);
  FrameAt(100);
  EXPECT_FALSE(Hears("Prop", "RunOffScreen", 1)) << "frame 0 is not after the start frame";
  FrameAt(101);
  EXPECT_TRUE(Hears("Prop", "RunOffScreen", 1));
}

TEST_F(CutListTest, EventsRunInFrameOrderAndThoseOfOneFrameInOneUpdateInTableOrder) {
  // Marks are given as (frame, number) and deliberately out of order. Mark 4 is dropped for its
  // negative frame, and mark 3 at frame 0 moves ahead of the two at frame 5.
  LoadPlain(50.0f, {}, {Mark(5, 1), Mark(5, 2), Mark(0, 3), Mark(-1, 4)});
  EXPECT_EQ(list->GetEventCount(), 3) << "a negative frame leaves the event out";
  // The order of marks 1 and 2, which share frame 5, is not assumed. It is read from the list's
  // table, and the run is then checked against that same order.
  const std::vector<std::string> table = MarksOfTable(list);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], "mark 3");
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_EQ(TakeMarks(), (std::vector<std::string>{"mark 3"})) << "frame 0 runs on the first update";
  // One unit before frame 5 neither mark may run; one unit after it both must, in a single update.
  FrameAt(TimeOfFrame(5.0f) - 1);
  EXPECT_EQ(TakeMarks(), std::vector<std::string>{});
  FrameAt(TimeOfFrame(5.0f) + 1);
  EXPECT_EQ(TakeMarks(), (std::vector<std::string>{table[1], table[2]}));
  FrameAt(TimeOfFrame(20.0f));
  EXPECT_EQ(TakeMarks(), std::vector<std::string>{}) << "each event runs once";
}

TEST_F(CutListTest, WithLockPlayerTheSkipActionsDoNothing) {
  LoadPlain(50.0f, {.lockPlayer = true});
  StartAt("Cut", 0);
  // The action is down at 10 and 30 and up at 20 and 40. That makes two whole presses, so a list
  // that ignored the first one would still have been skipped by the second if it were not locked.
  const ZTime times[] = {10, 20, 30, 40};
  for (int i = 0; i < 4; ++i) {
    if (i % 2) {
      actions->active.clear();
    } else {
      actions->active = {"DropCutSequence"};
    }
    FrameAt(times[i]);
  }
  EXPECT_FALSE(Hears("Requester", "CutSequence_Cancel", Ref(Find("Cut"))));
  EXPECT_FALSE(list->IsFinished());
}

TEST_F(CutListTest, AKeyHeldSinceTheStartMustBeReleasedPressedAndReleasedToSkip) {
  LoadPlain(50.0f);
  const u32 cut = Ref(Find("Cut"));
  // The action held at the start is not the one pressed later, so the test also shows that the
  // release and the following press need not belong to the same action.
  actions->active = {"DropCutSequence2"};
  StartAt("Cut", 0);
  FrameAt(10);  // held since the start
  actions->active.clear();
  FrameAt(20);  // released
  EXPECT_FALSE(Hears("Requester", "CutSequence_Cancel", cut));
  actions->active = {"DDropCutSequence"};
  FrameAt(30);  // pressed
  EXPECT_FALSE(Hears("Requester", "CutSequence_Cancel", cut));
  actions->active.clear();
  FrameAt(40);  // released: skipped
  // A skip sends the cancel and the last frame in the same update, then ends like a normal run:
  // the end message comes one update later.
  EXPECT_TRUE(Hears("Requester", "CutSequence_Cancel", cut));
  EXPECT_TRUE(Hears("Requester", "CutSequence_LastFrame", cut));
  EXPECT_TRUE(list->IsFinished());
  FrameAt(50);
  EXPECT_TRUE(Hears("Requester", "CutSequence_End", cut));
}

TEST_F(CutListTest, AnAutoStartedListStartsAtInit2AndTellsOnlyItselfOfItsLastFrame) {
  LoadPlain(10.0f, {.autoStart = true});
  EXPECT_TRUE(list->IsRunning());
  EXPECT_TRUE(LogHasInOrder({"Autostarting cutscene Cut"}));
  // Length 10 puts the last frame at 9. StartAt was never called, so the list has no requester and
  // only "Cut" is told.
  FrameAt(TimeOfFrame(9.0f));
  EXPECT_TRUE(Hears("Cut", "CutSequence_LastFrame", Ref(Find("Cut"))));
  EXPECT_EQ(HeardBy("Requester"), std::vector<std::string>{});
}

TEST_F(CutListTest, ASequenceWithoutACameraLeavesTheRunningListAtItsEnd) {
  LoadPlain(10.0f);
  const s32 cut = s32(Ref(Find("Cut")));
  // The second round, begun at time 1000, shows that the first one took its entry out and left the
  // list fit to start again.
  for (int round = 0; round < 2; ++round) {
    const ZTime start = round * 1000;
    StartAt("Cut", start);
    s32 running[4] = {};
    // The result is a size in bytes, so sizeof(s32) means exactly one entry although the buffer
    // has room for four. An entry left over from the first round would make it 8 in the second.
    EXPECT_EQ(database->GetSceneCom()->GetLongs(CCutSequenceList::RunningValueName, running, 4), sizeof(s32));
    EXPECT_EQ(running[0], cut);
    FrameAt(start + TimeOfFrame(9.0f));
    FrameAt(start + TimeOfFrame(9.0f) + 1);
    ASSERT_FALSE(list->IsRunning());
    EXPECT_EQ(SceneLong(CCutSequenceList::RunningValueName), 0);
  }
}

TEST_F(CutListTest, MembersAddedAfterTheListWasReadAreLeftOutWithAWarning) {
  LoadPlain(10.0f);
  // A second member the list did not count: it never starts and nothing is written past the flags.
  auto* cut = static_cast<ZLIST*>(Find("Cut"));
  cut->AddRef(Ref(Find("Prop")));
  StartAt("Cut", 0);
  FrameAt(5);
  FrameAt(TimeOfFrame(9.0f));
  EXPECT_TRUE(LogHasInOrder({"WARNING: Cut has more members"}));
  // The count stays at the one taken when the list was read, which covered "Part" alone.
  EXPECT_EQ(list->GetMemberCount(), 1);
}

TEST_F(CutListTest, AListSavedMidSequenceLoadsAndRunsToTheSameEnd) {
  // The save at frame 20 falls between the two marks, so one has already run and the other is
  // still due. Only a restored event position gives mark 2 without a second mark 1.
  LoadPlain(50.0f, {}, {Mark(10, 1), Mark(30, 2)});
  StartAt("Cut", 0);
  FrameAt(TimeOfFrame(20.0f));
  EXPECT_EQ(TakeMarks(), (std::vector<std::string>{"mark 1"}));
  SaveAndRestore(TimeOfFrame(20.0f));
  // Restoring replaces the scene's objects, so both the list pointer and, further down, the
  // reference of "Cut" are fetched anew.
  list = ListOf("Cut");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsRunning());
  // The record of the borrowed "Prop" must survive the save; without it the object could not be
  // given back at the end.
  EXPECT_EQ(list->GetBorrowed()->GetCount(), 1);
  FrameAt(TimeOfFrame(31.0f));
  EXPECT_EQ(TakeMarks(), (std::vector<std::string>{"mark 2"})) << "the earlier event does not run again";
  const u32 cut = Ref(Find("Cut"));
  FrameAt(TimeOfFrame(49.0f));
  // Length 50 still ends at frame 49 on the old clock, so the restored list goes on counting from
  // its original start time.
  EXPECT_TRUE(Hears("Requester", "CutSequence_LastFrame", cut));
  FrameAt(TimeOfFrame(49.0f) + 1);
  EXPECT_TRUE(Hears("Requester", "CutSequence_End", cut));
  EXPECT_TRUE(Hears("Prop", "CutSequence_End", cut));
  EXPECT_FALSE(list->IsRunning());
}

// The camera override ------------------------------------------------------------------------------

class CutCameraTest : public CutSequenceTest {
 protected:
  // "Cut" uses the main camera with "Shot" from frame 0 and "Close" from frame 10; "Next" is a
  // second main-camera list with "Far".
  // The first shot's camera may be named otherwise; extra cameras are staged for the window.
  void LoadCameras(const char* shot = "Shot", const std::vector<const char*>& extra = {}) {
    CutStage stage;
    stage.Character("Hero");
    for (const char* camera : {shot, "Close", "Far"}) stage.Object(camera, CutStage::CameraType);
    for (const char* camera : extra) stage.Object(camera, CutStage::CameraType);
    // From frame 10 to frame 40 both members run at once, so the tests past frame 10 see the later
    // camera take over from one whose member has not ended.
    stage.List("Cut", {"Wide", "Near"}, {CutList({.mainCamera = true}), Bare("MessageLog")});
    stage.List("Wide", {shot}, {Timing(0.0f, 40.0f)});
    stage.List("Near", {"Close"}, {Timing(10.0f, 40.0f)});
    stage.List("Next", {"FarPart"}, {CutList({.mainCamera = true}), Bare("MessageLog")});
    stage.List("FarPart", {"Far"}, {Timing(0.0f, 20.0f)});
    LoadStage(stage);
    ASSERT_NE(ListOf("Cut"), nullptr) << log.text();
    // The staged character is a group with the body beneath it, and it is the body that is the
    // player whose control locks are counted.
    hero = dynamic_cast<ZPlayer*>(Find("Hero\\HeroBody"));
    ASSERT_NE(hero, nullptr) << log.text();
  }
  u32 RefOf(const char* name) { return Ref(Find(name)); }
  // Gives null for a missing object and for one that is not a camera, so the tests assert the
  // result before using it.
  ZCAMERA* CameraOf(const char* name) { return dynamic_cast<ZCAMERA*>(Find(name)); }

  ZPlayer* hero = nullptr;
};

TEST_F(CutCameraTest, TheFirstOverrideLocksAndDisablesOnceAndTheRestoreUndoesEachOnce) {
  LoadCameras();
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_TRUE(Hears("MainCam", "MainCameraControl_AddForceCamera", RefOf("Shot")));
  EXPECT_TRUE(Hears("CUI", "DisableCUI", 0));
  EXPECT_TRUE(Hears("Briefer", "MSG_ENABLEINFODISPLAY", 0));
  EXPECT_EQ(window->CutSequenceCount(), 1);
  EXPECT_EQ(hero->GetControlLockCount(), 1);
  EXPECT_EQ(SceneLong("VanguardDisabled"), 1);
  // Clears what was heard so far. Otherwise the DisableCUI of the first override would still be
  // found below, where the test wants to see that no second one was sent.
  Forget();
  // The second camera replaces the first; nothing is locked or counted again.
  FrameAt(TimeOfFrame(10.0f) + 1);
  EXPECT_TRUE(Hears("MainCam", "MainCameraControl_RemoveForceCamera", RefOf("Shot")));
  EXPECT_TRUE(Hears("MainCam", "MainCameraControl_AddForceCamera", RefOf("Close")));
  EXPECT_FALSE(Hears("CUI", "DisableCUI", 0));
  EXPECT_EQ(window->CutSequenceCount(), 1);
  EXPECT_EQ(hero->GetControlLockCount(), 1);
  EXPECT_EQ(SceneLong("VanguardDisabled"), 1);
  Forget();
  // The end message sent by hand stops the list well before frame 40. The restore happens while
  // the message is handled, so no further update is run before the checks.
  Send(Find("Cut"), "CutSequence_End", 0);
  EXPECT_TRUE(Hears("MainCam", "MainCameraControl_RemoveForceCamera", RefOf("Close")));
  EXPECT_TRUE(Hears("CUI", "EnableCUI", 0));
  EXPECT_TRUE(Hears("Briefer", "MSG_ENABLEINFODISPLAY", 1));
  EXPECT_EQ(window->CutSequenceCount(), 0);
  EXPECT_EQ(hero->GetControlLockCount(), 0);
  EXPECT_EQ(SceneLong("VanguardDisabled"), 0);
  // A forced camera of 0 means that the list no longer holds the override.
  EXPECT_EQ(ListOf("Cut")->GetForcedCamera(), 0u);
}

TEST_F(CutCameraTest, ASecondMainCameraListWaitsInTheQueueOnceAndStartsWhenTheCameraIsGivenBack) {
  LoadCameras();
  StartAt("Cut", 0);
  FrameAt(1);
  ASSERT_EQ(window->CutSequenceCount(), 1);
  // "Cut" holds the main camera, so neither request starts the list. The first puts it in the
  // queue and the second finds it there, which keeps the count at 1.
  StartAt("Next", 2);
  StartAt("Next", 3);
  EXPECT_FALSE(ListOf("Next")->IsRunning());
  EXPECT_TRUE(LogHasInOrder({"Inserting Next into queue", "Next is already in the queue. Not adding again"}));
  ASSERT_NE(CCutSequenceList::Queue(), nullptr);
  EXPECT_EQ(CCutSequenceList::Queue()->GetCount(), 1);
  // Ending "Cut" gives the camera back and starts the waiting list within the same message.
  Send(Find("Cut"), "CutSequence_End", 0);
  EXPECT_TRUE(LogHasInOrder({"Starting Next from queue"}));
  EXPECT_TRUE(ListOf("Next")->IsRunning());
  // The queue keeps who asked along with the list, so the late start still reports to the original
  // requester.
  EXPECT_EQ(ListOf("Next")->GetRequester(), RefOf("Requester"));
  EXPECT_EQ(CCutSequenceList::Queue()->GetCount(), 0);
  // Being started does not yet force a camera: the member at frame 0 needs an update with a
  // positive frame first.
  FrameAt(10);
  EXPECT_TRUE(Hears("MainCam", "MainCameraControl_AddForceCamera", RefOf("Far")));
  // Still 1 because "Cut" gave up its count before "Next" took its own; a missed release would
  // show as 2.
  EXPECT_EQ(window->CutSequenceCount(), 1);
}

TEST_F(CutCameraTest,
       AnOverrideBackColourCameraTakesTheMainCamerasBackgroundAndTheWindowTakesTheShotsColour) {
  // The behaviour is chosen by the suffix in the camera's name, so only the first shot is named
  // that way and "Close" serves as the counterexample.
  LoadCameras("Shot_overridebackcol", {"Main"});
  ZCAMERA* main = CameraOf("Main");
  ZCAMERA* shot = CameraOf("Shot_overridebackcol");
  ZCAMERA* close = CameraOf("Close");
  ASSERT_TRUE(main && shot && close);
  database->GetSceneCom()->SetIntTyped("MainCamera", s32(RefOf("Main")), COMTYPE_GEOMREF);
  // The three cameras get three different colours, so each value checked later points to one
  // source: 0x102030 can only have come from "Main". They are set before the start because the
  // shot copies the main camera's values when it is forced.
  main->SetBackColor(0x102030);
  main->SetCameraFlags(CAMFLAG_FOGDISABLED, CAMFLAG_FOGDISABLED);
  shot->SetBackColor(0x405060);
  close->SetBackColor(0x708090);
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_EQ(shot->GetBackColor(), 0x102030u);
  EXPECT_NE(shot->GetCameraFlags() & CAMFLAG_FOGDISABLED, 0u);
  EXPECT_EQ(window->GetBackColor(), 0x102030u);
  // A camera without the suffix keeps its own colour and flag, and the window takes that colour.
  FrameAt(TimeOfFrame(10.0f) + 1);
  EXPECT_EQ(close->GetBackColor(), 0x708090u);
  EXPECT_EQ(close->GetCameraFlags() & CAMFLAG_FOGDISABLED, 0u);
  EXPECT_EQ(window->GetBackColor(), 0x708090u);
}

TEST_F(CutCameraTest, WithoutAMainCameraTheWindowsOtherCamerasAreOffUntilTheRestore) {
  // The two LWTV cameras are expected to keep rendering during the sequence, the others to be
  // switched off.
  const std::vector<const char*> others = {"Other", "LWTVOSDCam", "LWTVNoiseCam", "ZWindowsCamera", "Idle"};
  LoadCameras("Shot", others);
  // With no main camera in the scene the list works on the window itself: it adds the shot's
  // camera as a root and turns other roots off, where the earlier tests saw messages to "MainCam".
  database->GetSceneCom()->SetIntTyped("MainCamera", 0, COMTYPE_GEOMREF);
  for (const char* name : others) {
    ASSERT_NE(CameraOf(name), nullptr) << name;
    window->AddRootGeom(CameraOf(name), 0.0f);
    CameraOf(name)->EnableRendering();
  }
  // A camera that was off already stays off after the restore.
  CameraOf("Idle")->DisableRendering();
  CameraOf("Shot")->SetBackColor(0x405060);
  // Starting comes after every camera has its rendering state, since the restore is judged against
  // that state.
  StartAt("Cut", 0);
  FrameAt(1);
  EXPECT_TRUE(window->ContainsRootGeom(CameraOf("Shot")));
  EXPECT_EQ(window->GetBackColor(), 0x405060u);
  EXPECT_EQ(window->CutSequenceCount(), 1);
  EXPECT_FALSE(CameraOf("Other")->IsRendering());
  EXPECT_FALSE(CameraOf("ZWindowsCamera")->IsRendering());
  EXPECT_TRUE(CameraOf("LWTVOSDCam")->IsRendering());
  EXPECT_TRUE(CameraOf("LWTVNoiseCam")->IsRendering());
  // The second shot's camera switches the first one off; the restore leaves it off.
  FrameAt(TimeOfFrame(10.0f) + 1);
  EXPECT_FALSE(CameraOf("Shot")->IsRendering());
  Send(Find("Cut"), "CutSequence_End", 0);
  EXPECT_TRUE(CameraOf("Other")->IsRendering());
  EXPECT_TRUE(CameraOf("ZWindowsCamera")->IsRendering());
  EXPECT_TRUE(CameraOf("LWTVOSDCam")->IsRendering());
  EXPECT_FALSE(CameraOf("Idle")->IsRendering());
  // "Shot" was switched off by the change to "Close", not as one of the window's earlier cameras,
  // so the restore does not bring it back.
  EXPECT_FALSE(CameraOf("Shot")->IsRendering());
  EXPECT_FALSE(window->ContainsRootGeom(CameraOf("Close")));
  EXPECT_EQ(window->CutSequenceCount(), 0);
}

}  // namespace
