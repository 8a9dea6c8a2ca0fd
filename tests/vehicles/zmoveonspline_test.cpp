// The spline mover: its children, the destination messages, the characters that see it, its looped
// sounds, demolition and the wreck, and its save record.
#include "engine/shared/vehicles/zmoveonspline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zlist.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/zstdlib/ccom.h"
#include "tests/audio/soundscenetest.h"
#include "tests/common/lwtest.h"
#include "tests/vehicles/movertestsupport.h"

namespace {

// Matches may overlap, since the search resumes one character after the last hit: "aa" is found
// twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The mover is started before it gets its path, so the road comes through SetPath at parameter 0
// and no property block is needed. RecordingMover keeps the messages it hears in heard, which the
// tests compare by id.
class MoverOnRoadTest : public MoverTest {
 protected:
  MoverOnRoadTest() {
    road = Line(1000.0f);
    mover = MakeMover<RecordingMover>("RecordingMover");
    Start(mover);
    mover->SetPath(Ref(road), 0.0f);
    mover->SetSpeedParams(200.0f, 200.0f, 200.0f, 50.0f);
  }
  // Frames until the mover's path comes to rest (at most the count).
  void DriveToRest(int frames = 2000) {
    // Both conditions are needed: a path that has not begun to move also has speed 0. Running out
    // of frames is not reported here, so a caller has to check the messages or the position
    // afterwards.
    for (int i = 0; i < frames; ++i) {
      Frame();
      mover->FrameUpdate();
      if (mover->GetPath()->GetSpeed() == 0.0f && mover->GetPath()->IsArrived()) return;
    }
  }

  ZSHAPE* road;
  RecordingMover* mover;
};

// The road is 1000 long and the mover starts at 0, so it covers the whole spline and passes the
// pre-reach distance on its way, some frames before it arrives.
TEST_F(MoverOnRoadTest, DrivingToTheEndSendsPreReachThenReachOnceEachAndStopsThere) {
  mover->SetDestination(1.0f, true);
  DriveToRest();
  u16 pre = Msg("MsgPreReachedDest"), reached = Msg("MsgReachedDest");
  EXPECT_EQ(Count(mover->heard, pre), 1);
  EXPECT_EQ(Count(mover->heard, reached), 1);
  // The first position of each message in the heard list gives their order. Both counts were
  // checked to be 1 above, so neither search can run to the end of the list.
  auto first = std::find(mover->heard.begin(), mover->heard.end(), pre);
  EXPECT_LT(first, std::find(mover->heard.begin(), mover->heard.end(), reached));
  EXPECT_FLOAT_EQ(mover->GetSplinePos(), 1.0f);
  // Standing on its destination the mover meets the reached condition in each of these 50 frames,
  // so a message sent by condition alone, with no memory of having been sent, would be counted
  // here.
  for (int i = 0; i < 50; ++i) {
    Frame();
    mover->FrameUpdate();
  }
  EXPECT_EQ(Count(mover->heard, reached), 1) << "never again until the next destination";
}

// The pre-reach distance of 5000 is longer than the road of 1000, and the destination is the place
// where the mover already stands, so both conditions hold in the first frame.
TEST_F(MoverOnRoadTest, ADestinationNearerThanThePreReachDistanceSendsBothOnOneFrame) {
  mover->SetPreReachDistance(5000.0f);
  mover->SetDestination(0.0f, true);
  Frame();
  mover->FrameUpdate();
  u16 pre = Msg("MsgPreReachedDest"), reached = Msg("MsgReachedDest");
  // An exact size shows that nothing else was heard in that frame, and it guards the two index
  // reads below. The order stays pre-reach first even when both fall together.
  ASSERT_EQ(mover->heard.size(), 2u);
  EXPECT_EQ(mover->heard[0], pre);
  EXPECT_EQ(mover->heard[1], reached);
  // The value is the same as before. The request itself arms the messages again, not a change of
  // the destination.
  mover->SetDestination(0.0f, true);
  Frame();
  mover->FrameUpdate();
  EXPECT_EQ(Count(mover->heard, reached), 2) << "a new destination sends them again";
}

// Children -------------------------------------------------------------------------------------------

TEST_F(MoverTest, WithoutABodyTheErrorIsLoggedAndTheFatalHookCalledThenItRunsWithoutOne) {
  // The one child is called Wheel, so the search for a body name finds nothing. PreInit is called
  // by hand, apart from PostInit, so that the log and the hook can be checked between the two
  // halves of the start.
  auto* mover = static_cast<ZMoveOnSpline*>(Add("Crate", "ZMoveOnSpline"));
  AddBody(mover, "Wheel", {10, 10, 10});
  // With Count the hook notes the call and returns, which lets the test go on past an error that
  // is reported as fatal.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  mover->PreInit();
  EXPECT_TRUE(log.Contains("ERROR: no [*body*] found in vehicle [")) << log.text();
  EXPECT_TRUE(log.Contains("Crate]")) << log.text();
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_EQ(mover->GetBodyRef(), 0u);
  // The rest of the start and one frame run with body ref 0. No expectation follows: the check is
  // that these calls get through without a body to work on.
  mover->PostInit();
  Frame();
  mover->FrameUpdate();
}

// Cargo comes first and is passed over, so the choice goes by name and not by position alone.
// CollisionBox, which comes after the body, does not replace it.
TEST_F(MoverTest, TheFirstBodyNameInChildOrderBecomesTheBody) {
  auto* mover = static_cast<ZMoveOnSpline*>(Add("Truck", "ZMoveOnSpline"));
  AddBody(mover, "Cargo", {10, 10, 10});
  ZGEOM* body = AddBody(mover, "Body", {10, 10, 10});
  AddBody(mover, "CollisionBox", {10, 10, 10});
  Start(mover);
  EXPECT_EQ(mover->GetBodyRef(), Ref(body));
  // The forwarding event is not added by the test. The mover's start puts it on the child it
  // picked.
  EXPECT_NE(body->FindEvent("MsgForward"), nullptr) << "the body passes its messages on";
}

// Ground boxes are given out in child order and each one handed out is reserved for a time. A
// caller has to be ready for 0 when all are taken.
TEST_F(MoverTest, ExitAndGroundBoxesAreHiddenAndAGroundBoxIsHandedOutAgainAfterTwentySeconds) {
  auto* mover = MakeMover<ZMoveOnSpline>("ZMoveOnSpline");
  ZGEOM* exit = AddBody(mover, "Exit_Box_1", {10, 10, 10});
  ZGEOM* first = AddBody(mover, "Ground_Box_1", {10, 10, 10});
  ZGEOM* second = AddBody(mover, "Ground_Box_2", {10, 10, 10});
  Start(mover);
  for (ZGEOM* box : {exit, first, second}) EXPECT_TRUE(box->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_EQ(mover->GetRandomExitBox(), Ref(exit));
  EXPECT_EQ(mover->GetFreeGroundBox(), Ref(first));
  EXPECT_EQ(mover->GetFreeGroundBox(), Ref(second));
  EXPECT_EQ(mover->GetFreeGroundBox(), 0u) << "both reserved";
  // Engine time counts 1024 ticks to the second, so this stops 16 ticks short of the 20 s
  // reservation. The 32 ticks below carry the clock 16 past it. Both boxes were reserved at the
  // same time and come free together, and the first in order is returned.
  Frame(20 * 1024 - 16);
  EXPECT_EQ(mover->GetFreeGroundBox(), 0u);
  Frame(32);
  EXPECT_EQ(mover->GetFreeGroundBox(), Ref(first));
}

// Seers ------------------------------------------------------------------------------------------------

class SeerTest : public MoverTest {
 protected:
  // The visibility value 7 is set so that it can be recognised as the second argument of the
  // script event.
  SeerTest() {
    mover = MakeMover<ZMoveOnSpline>("ZMoveOnSpline");
    Start(mover);
    mover->SetVisibilityValue(7);
  }
  ScriptEventGeom* Seer(const char* name) {
    return static_cast<ScriptEventGeom*>(Add(name, "ScriptEventGeom"));
  }
  // The message data carries the seer's geom ref, not a pointer, which is how the mover can later
  // find out that a seer no longer exists.
  void Send(const char* message, ZGEOM* seer) { mover->ReceiveMessage(Msg(message), Ref(seer), nullptr); }

  ZMoveOnSpline* mover;
};

// The list ignores the second report but the script does not: two reports give one kept seer and
// two TargetForVehicle events. Each event carries the mover's ref first and its visibility value
// second.
TEST_F(SeerTest, ASeerReportedTwiceIsKeptOnceAndItsScriptGetsTheTargetEvent) {
  ScriptEventGeom* seer = Seer("Guard");
  Send("ObjectVisible", seer);
  Send("ObjectVisible", seer);
  EXPECT_EQ(mover->GetSeerCount(), 1);
  ASSERT_EQ(seer->events.size(), 2u);
  EXPECT_EQ(seer->events[0].name, "TargetForVehicle");
  EXPECT_EQ(seer->events[0].first, Ref(mover));
  EXPECT_EQ(seer->events[0].second, 7u);
  Send("ObjectNotVisible", seer);
  EXPECT_EQ(mover->GetSeerCount(), 0);
  EXPECT_EQ(seer->events.back().name, "NotTargetForVehicle");
  Send("ObjectNotVisible", seer);
  EXPECT_EQ(mover->GetSeerCount(), 0) << "an absent seer changes nothing";
}

// The limit, MaxSeers, is 16. The loop sends one report more than that, each from a different
// object, so none is dropped as a duplicate.
TEST_F(SeerTest, ASeventeenthSeerIsNotKeptAndOneWarningSaysSo) {
  // Warnings logged while the fixture built and started the mover would otherwise be counted with
  // the one expected here.
  log.Clear();
  for (int i = 0; i < ZMoveOnSpline::MaxSeers + 1; ++i)
    Send("ObjectVisible", Seer(("S" + std::to_string(i)).c_str()));
  EXPECT_EQ(mover->GetSeerCount(), ZMoveOnSpline::MaxSeers);
  EXPECT_EQ(Occurrences(log.text(), "WARNING:"), 1u) << log.text();
  mover->ReceiveMessage(Msg("ObjectVisible"), 0, nullptr);
  EXPECT_EQ(mover->GetSeerCount(), ZMoveOnSpline::MaxSeers) << "data 0 names no seer";
}

// The list starts as A, Gone, AlsoGone. Removing index 1 copies the last entry into index 1. A
// walk that then moved on to index 2 would stop with two seers, one of them a ref to a deleted
// object, so the same index has to be looked at again.
TEST_F(SeerTest, TheBestSeerDropsSeersThatAreGoneAndTestsTheOneMovedIntoTheirPlace) {
  ScriptEventGeom* a = Seer("A");
  ScriptEventGeom* gone = Seer("Gone");
  ScriptEventGeom* alsoGone = Seer("AlsoGone");
  Send("ObjectVisible", a);
  Send("ObjectVisible", gone);
  Send("ObjectVisible", alsoGone);
  delete alsoGone;
  // "Gone" goes too: the last entry (also gone) moves into its place and must be tested.
  delete gone;
  EXPECT_EQ(mover->GetBestSeer(), Ref(a));
  EXPECT_EQ(mover->GetSeerCount(), 1);
}

// The mover takes part on both sides: it registers itself with the tracker as a seer, and the
// members of its list as the objects to be looked for.
TEST_F(MoverTest, TheMoverWatchesTheCharactersOfItsSeerListThroughTheTracker) {
  // The tracker has to exist and be initialised before the mover starts, because the mover
  // registers with it during Start. The cast gives null if the event made is of another class,
  // which the assertion catches.
  auto* checker =
      dynamic_cast<CCheckVisible*>(Add("TrackLinkObjects", "ZLIST")->CreateEvent("ZLIST_CheckVisible", -1));
  ASSERT_NE(checker, nullptr);
  checker->CallTimed(EVENT_INIT, 0, 0);
  auto* watchers = static_cast<ZLIST*>(Add("Watchers", "ZLIST"));
  ZGEOM* guard = Add("Guard", "ZSTDOBJ");
  watchers->AddGeom(guard);
  auto* mover = MakeMover<ZMoveOnSpline>("ZMoveOnSpline");
  // The refs are read by position: the path, the list of characters to watch, then the sound set.
  // A 0 keeps the place of an entry that is not used. Wreck and debris group would follow as
  // fourth and fifth, and the block may end before them.
  Properties properties;
  properties.WriteGroup();
  properties.WriteGeomRef(0);
  properties.WriteGeomRef(Ref(watchers));
  properties.WriteSndRef(0);
  properties.WriteGroup();
  DBLK block = properties.Read();
  mover->ReadProperties(&block);
  Start(mover);
  // A negative id means that the mover was not registered. The test must stop there, since the id
  // is used to look up the seer record.
  ASSERT_GE(mover->GetVisibilityId(), 0) << log.text();
  CheckVisibleSeer* seer = checker->GetSeer(mover->GetVisibilityId());
  EXPECT_EQ(seer->seer, Ref(mover));
  // The eye sits 100 above the top of the mover's bounds, so it looks over its own geometry.
  EXPECT_FLOAT_EQ(seer->eyeOffset.y, mover->GetNode()->GetBoundSize().y + 100.0f);
  EXPECT_GE(checker->FindObject(Ref(guard)), 0);
  // Being on the watch list does not count as being seen.
  EXPECT_FALSE(mover->IsVisibleTo(Ref(guard)));
}

// Sounds ------------------------------------------------------------------------------------------------

class MoverSoundTest : public MoverTest {
 protected:
  // Each step uses ids from the one before: waves, then the sounds that play them, then the set
  // that groups the sounds. The bank goes to the module last, when it is complete. The sound given
  // a final 1 is the looped one.
  MoverSoundTest() : module(system) {
    u32 hum = bank.AddWave("Hum", 0x201, 3.0f);
    u32 shot = bank.AddWave("Shot", 0x100, 0.5f);
    running = bank.AddSound("TruckRunning", hum, 1.0f, 100.0f, 1);
    oneShot = bank.AddSound("TruckHorn", shot, 1.0f, 100.0f);
    set = bank.AddSet("Truck", 0, {running, oneShot});
    module.SetBank(bank);
  }
  ZMoveOnSpline* Mover(bool withPlayer) {
    auto* mover = MakeMover<ZMoveOnSpline>("ZMoveOnSpline");
    if (withPlayer) {
      ZGEOM* player = Add("Hero", "ZSTDOBJ");
      database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(player)), COMTYPE_GEOMREF);
    }
    Properties properties;
    properties.WriteGroup();  // the group's section
    properties.WriteGeomRef(0);
    properties.WriteGeomRef(0);
    // The set is the third ref of the block. The running loop is looked for among its entries, so
    // it must be read before Start.
    properties.WriteSndRef(set);
    properties.WriteGroup();
    DBLK block = properties.Read();
    mover->ReadProperties(&block);
    Start(mover);
    return mover;
  }

  TestSoundModule module;
  SoundBankWriter bank;
  u32 running = 0, oneShot = 0, set = 0;
};

// The tracked list holds seven loops. The limit is on the list and not on playing, so the eighth
// loop, ids[7], still gets its sound object while its id is left out of the list.
TEST_F(MoverSoundTest, AnEighthLoopedSoundPlaysButIsNotTracked) {
  ZMoveOnSpline* mover = Mover(false);
  std::vector<u32> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(mover->PlaySound(running));
  EXPECT_NE(module.sound->GetSoundObject(ids[7]), nullptr);
  EXPECT_EQ(mover->GetLoopedSounds()->GetCount(), ZMoveOnSpline::MaxLoopedSounds);
  EXPECT_FALSE(mover->GetLoopedSounds()->Contains(ids[7]));
  u32 horn = mover->PlaySound(oneShot);
  EXPECT_FALSE(mover->GetLoopedSounds()->Contains(horn)) << "only loops are kept";
}

// The test names no sound when it asks for the running loop: the mover picks TruckRunning out of
// the set, which also holds the horn.
TEST_F(MoverSoundTest, TheRunningLoopIsFoundInTheSetAndFollowsThePathSpeed) {
  ZMoveOnSpline* mover = Mover(false);
  mover->SetRunningPitch(100, 2.0f);
  // The first call starts the loop and later calls return the same id, so asking for it repeatedly
  // does not stack loops on each other.
  u32 id = mover->GetRunningSound();
  EXPECT_EQ(mover->GetRunningSound(), id) << "started once";
  ASSERT_NE(module.sound->GetSoundObject(id), nullptr);
  EXPECT_EQ(module.sound->GetSoundObject(id)->owner, Ref(mover));
  // Stopping fades the loop instead of cutting it, so the sound object still exists right after
  // the call, while the mover has already dropped the id from its list.
  mover->StopSounds();
  ZSoundObject* record = module.sound->GetSoundObject(id);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->fading);
  // The rate is in proportion to the volume: 3.3333333 is 1 / 0.3, so a fade takes the same time
  // for a loud loop as for a quiet one.
  EXPECT_FLOAT_EQ(record->fadeRate, record->volume * 3.3333333f);
  EXPECT_FALSE(mover->GetLoopedSounds()->Contains(id));
}

// UpdateSounds is called directly, so the mover needs no path. The occlusion volume of 0.5 reaches
// the sound as its volume factor, a separate value from the sound's own volume.
TEST_F(MoverSoundTest, WithoutAPlayerTheLoopsStayAtHalfVolume) {
  ZMoveOnSpline* mover = Mover(false);
  u32 id = mover->PlaySound(running);
  for (int i = 0; i < 20; ++i) {
    Frame();
    mover->UpdateSounds();
  }
  EXPECT_FLOAT_EQ(mover->GetOcclusionVolume(), 0.5f);
  EXPECT_FLOAT_EQ(module.sound->GetSoundObject(id)->volumeFactor, 0.5f);
  EXPECT_TRUE(log.Contains("SOUND WARNING: No SoundController found in Scene!"));
}

// Demolition ---------------------------------------------------------------------------------------------

TEST_F(MoverTest, TheWreckShowsOnDemolitionAndIsDeactivatedTwentySecondsLater) {
  // The road, the wreck and the block have to be ready before Start, because the copy of the wreck
  // is made there.
  auto* mover = MakeMover<ZMoveOnSpline>("ZMoveOnSpline");
  ZSHAPE* road = Line(1000.0f);
  ZGEOM* wreck = Add("Wreck", "ZSTDOBJ");
  Properties properties;
  properties.WriteGroup();
  properties.WriteGeomRef(Ref(road));
  properties.WriteGeomRef(0);
  properties.WriteSndRef(0);
  properties.WriteGeomRef(Ref(wreck));
  properties.WriteGroup();
  DBLK block = properties.Read();
  mover->ReadProperties(&block);
  Start(mover);
  // The level's wreck stays as it was placed and is switched off. The copy is the one shown later,
  // and it is off too until the demolition.
  ZGEOM* copy = mover->GetWreck();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, wreck) << "a copy stands in for the level's wreck";
  EXPECT_TRUE(wreck->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_TRUE(copy->GetNode()->Has(ZBaseGeom::Inactive));
  // One call swaps the two: the wreck's copy is switched on and the mover's own node off.
  mover->Demolish();
  EXPECT_TRUE(mover->IsDemolished());
  EXPECT_FALSE(mover->IsAlive());
  EXPECT_FALSE(copy->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_TRUE(mover->GetNode()->Has(ZBaseGeom::Inactive));
  // Frames of 1/64 s: 20 s are 1280 of them, the last landing the timer on 0 exactly.
  for (int i = 0; i < 1279; ++i) {
    Frame();
    mover->FrameUpdate();
  }
  // One frame, 1/64 s, is left. That step is a power of two, so the repeated subtraction from 20
  // has no rounding and the next frame reaches 0 exactly, not one frame late.
  EXPECT_FALSE(copy->GetNode()->Has(ZBaseGeom::Inactive));
  Frame();
  mover->FrameUpdate();
  EXPECT_TRUE(copy->GetNode()->Has(ZBaseGeom::Inactive));
  // A timer of -1 means that no countdown is running, which keeps it apart from one that has just
  // reached 0.
  EXPECT_EQ(mover->GetWreckTimer(), -1.0f);
  // The position asked for lies past the end of the spline and is held at 1, the last valid
  // parameter.
  mover->Respawn(2.0f);
  EXPECT_TRUE(mover->IsAlive());
  EXPECT_FALSE(mover->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_FLOAT_EQ(mover->GetSplinePos(), 1.0f);
}

// The demolished mover is switched off and takes no frames; the scene's frame pass still hides the
// wreck when its time is up.
TEST_F(MoverTest, TheFramePassHidesTheWreckOfASwitchedOffMover) {
  // The setup matches the test above, but FrameUpdate is not called here: time passes through the
  // database's frame list alone, which has to reach a mover whose node is inactive.
  auto* mover = MakeMover<ZMoveOnSpline>("ZMoveOnSpline");
  ZSHAPE* road = Line(1000.0f);
  ZGEOM* wreck = Add("Wreck", "ZSTDOBJ");
  Properties properties;
  properties.WriteGroup();
  properties.WriteGeomRef(Ref(road));
  properties.WriteGeomRef(0);
  properties.WriteSndRef(0);
  properties.WriteGeomRef(Ref(wreck));
  properties.WriteGroup();
  DBLK block = properties.Read();
  mover->ReadProperties(&block);
  Start(mover);
  ZGEOM* copy = mover->GetWreck();
  ASSERT_NE(copy, nullptr);
  mover->Demolish();
  ASSERT_TRUE(mover->GetNode()->Has(ZBaseGeom::Inactive));
  for (int i = 0; i < 1279; ++i) {
    Frame();
    database->RunFrameList();
  }
  EXPECT_FALSE(copy->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_GT(mover->GetWreckTimer(), 0.0f);
  Frame();
  database->RunFrameList();
  EXPECT_TRUE(copy->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_EQ(mover->GetWreckTimer(), -1.0f);
  // The next demolition counts down once a frame again.
  mover->Respawn(0.0f);
  // Respawn and a second demolition must not leave the mover in the frame list twice. One frame of
  // 16 ticks takes 0.015625 s off, giving 19.984375. Counted twice it would be 19.96875.
  mover->Demolish();
  Frame();
  database->RunFrameList();
  EXPECT_FLOAT_EQ(mover->GetWreckTimer(), 20.0f - float(MoverFrameTicks) / 1024.0f);
}

// With debris and no wreck, the demolition keeps the mover active as the parent of the pieces, so
// it goes on taking frames and carrying them.
TEST_F(MoverTest, WithADebrisGroupThePiecesTakeTheMoversPlaceAndTheBodyStaysHidden) {
  auto* mover = MakeMover<ZMoveOnSpline>("ZMoveOnSpline");
  ZGEOM* wheel = AddBody(mover, "Wheel", {10, 10, 10});
  ZGROUP* debris = AddGroup("Debris");
  ZGEOM* door = Add("Door", "ZSTDOBJ", debris);
  ZGEOM* hood = Add("Hood", "ZSTDOBJ", debris);
  debris->Deactivate();
  Properties properties;
  properties.WriteGroup();
  properties.WriteGeomRef(0);
  properties.WriteGeomRef(0);
  properties.WriteSndRef(0);
  // The 0 has to be written, because the debris group is recognised by its place as the fifth ref.
  properties.WriteGeomRef(0);  // no wreck
  properties.WriteGeomRef(Ref(debris));
  properties.WriteGroup();
  DBLK block = properties.Read();
  mover->ReadProperties(&block);
  Start(mover);
  mover->Demolish();
  EXPECT_TRUE(mover->IsAlive()) << "the pieces carry on";
  EXPECT_TRUE(mover->GetKeepUpdating());
  EXPECT_FALSE(mover->GetNode()->Has(ZBaseGeom::Inactive));
  // The pieces leave the debris group and become children of the mover, switched on.
  for (ZGEOM* piece : {door, hood}) {
    EXPECT_EQ(piece->GetParent(), mover);
    EXPECT_FALSE(piece->GetNode()->Has(ZBaseGeom::Inactive));
  }
  // The wheel is switched off, but the body is hidden and stays active. Code that tests just one
  // of the two flags will see the body differently from the other old children.
  EXPECT_TRUE(wheel->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_FALSE(mover->GetBody()->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_TRUE(mover->GetBody()->GetNode()->Has(ZBaseGeom::Hidden));
  // The countdown starts without a wreck as well.
  EXPECT_FLOAT_EQ(mover->GetWreckTimer(), 20.0f);
}

// The save record ------------------------------------------------------------------------------------------

TEST_F(MoverOnRoadTest, SavingLoadingAndSavingAgainGivesTheSameBytes) {
  // The record is taken during a drive and with one seer in the list, so that it holds more than
  // the values of a freshly started mover.
  mover->SetDestination(1.0f, true);
  for (int i = 0; i < 30; ++i) {
    Frame();
    mover->FrameUpdate();
  }
  ScriptEventGeom* seer = static_cast<ScriptEventGeom*>(Add("Guard", "ScriptEventGeom"));
  mover->ReceiveMessage(Msg("ObjectVisible"), Ref(seer), nullptr);
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(mover->Save(&writer));
  std::vector<u8> saved = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  // The copy is started but gets no path from the test, so the position it shows after the load
  // can only come from the record.
  auto* copy = MakeMover<RecordingMover>("RecordingMover", "Copy");
  Start(copy);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, saved);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(copy->Load(&reader));
  EXPECT_EQ(copy->GetSeerCount(), 1);
  EXPECT_FLOAT_EQ(copy->GetSplinePos(), mover->GetSplinePos());
  // Comparing a second save covers fields without a getter: one that is written but not restored
  // would show up as different bytes when its value is not the default.
  ZSaveGame again;
  again.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(copy->Save(&again));
  EXPECT_EQ(again.GetBuffer(SAVEBUFFER_EVENTSDATA), saved);
}

TEST_F(MoverOnRoadTest, ARecordCutShortFailsTheLoad) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(mover->Save(&writer));
  std::vector<u8> saved = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  // Only the last three bytes are missing, so the first reads succeed and the failure comes at the
  // end of the record. Load has to carry a failed read through to its result.
  saved.resize(saved.size() - 3);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, saved);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  EXPECT_FALSE(mover->Load(&reader));
}

}  // namespace
