// IK characters in a loaded scene: two controllable characters (a skeleton of pelvis, spine and
// head, the head hit zone 5) in groups of their own, one directly in the root group, a crate to
// track, and the set "Turns.anm" with the four turn animations, a short step and a broken one.
// Blended targets, look-at, tracking and turning, hit zones, hand actions, speech, the list
// "TrackLinkObjects" and the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zhandaction.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/audio/soundscenetest.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

// The clock runs at 1024 ticks a second, as the blend tests show with 512 ticks for half a second;
// this start is four seconds in.
constexpr ZTime Start = 4096;
constexpr u8 HeadZone = 5;

std::vector<u8> TurnSet() {
  AnimFileBuilder file;
  // All six animations share this one still track, so they differ only in name and in the move
  // stored with them.
  const u32 pelvis = file.AddTrack(StillTrack(file, 2, 10, {0, 0, 0}));
  using A = AnimFileBuilder::SetAnim;
  auto anim = [&file, pelvis](const char* name, ZVec3 move) {
    A a;
    a.name = name;
    a.lastFrame = 10;
    a.framesPerSecond = 25;
    // The move goes into the animation's words as raw floats, so the words must not be larger than
    // a ZVec3.
    memcpy(a.words, &move, sizeof a.words);
    a.tracks = {{"Pelvis", pelvis}};
    file.AddSetAnimation(a);
  };
  for (const char* name :
       {"Turn_90_Left_Quick", "Turn_90_Right_Quick", "Turn_180_Left_Quick", "Turn_180_Right_Quick"})
    anim(name, {0, 0, 0});
  // A move of about 0.007 in length and one that is not a number, for the check of moving
  // animations.
  anim("Shuffle", {0.005f, 0, 0.005f});
  anim("Broken", {NAN, 0, 0});
  return file.Build();
}

u32 Body(PrimBufferWriter& prims) {
  u32 mesh = prims.Record(PRIMTYPE_SKINNED, ZPrimRecord::SkinnedBytes, 0, 0, 0, 0);
  prims.Set<u32>(mesh, ZPrimRecord::BoundsAt, prims.Bounds({-20, 0, -20}, {20, 180, 20}));
  // Each bone gives its parent by index, -1 for the root, so a parent stands before its children.
  // The pelvis is bone 0, which RootJob looks at, and the head's height of 160 comes back in the
  // eye height.
  WriteSkeleton(prims, mesh,
                {{"Pelvis", 2, -1, {0, 90, 0}, {0, 0, 0}, {15, 10, 10}},
                 {"Spine", 11, 0, {0, 110, 0}, {0, 20, 0}, {12, 20, 8}},
                 {"Head", 23, 1, {0, 160, 0}, {0, 10, 0}, {8, 10, 8}, HeadZone}});
  return mesh;
}

std::vector<u8> Properties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    // The name must match the entry in the scene's "anm" directory, or the characters have no turn
    // animations.
    w.WriteString("Turns.anm");
    w.WriteString("");
    w.WriteGroup();
  });
}

// Builds, writes and loads the scene in its constructor, then looks the characters up. A failed
// load or a wrong type leaves a null pointer, which is why tests assert the pointers first and
// print the log.
class IkCharacter : public SceneLoadTest {
 protected:
  IkCharacter() {
    PrimBufferWriter prims;
    const u32 mesh = Body(prims);
    SceneWriter scene;
    // The groups stand 300 apart, so the two characters have different places in the world while
    // their bodies have the same local data.
    for (const auto& [name, x] : {std::pair{"Hero", 0.0f}, {"Buddy", 300.0f}}) {
      int group = scene.Add(name, TestTypeGroup);
      scene[group].position = {x, 0, 0};
      int body = scene.Add("Body", ZCTRLIKLNKOBJ::TypeId, group);
      scene[body].primitive = mesh;
      scene[body].properties = Properties();
    }
    scene.Add("Crate", TestTypeStdObj);
    // No parent is given, so this one lies directly in the root group, which the load warns about.
    int loner = scene.Add("Loner", ZIKLNKOBJ::TypeId);
    scene[loner].primitive = mesh;
    scene[loner].properties = Properties();
    scene.SetPart("prm", prims.Part());
    scene.SetPart("anm", AnimDirectory({{"Turns.anm", TurnSet()}}));
    WriteScene(scene, "Ik");
    system->SetEngineTime(Start);
    LoadInOneFrame("Ik");
    // Set once more after loading, so that At counts from Start whatever the loading frame did to
    // the clock.
    system->SetEngineTime(Start);
    system->ClearBusyFlag();
    hero = dynamic_cast<ZCTRLIKLNKOBJ*>(Find("Hero\\Body"));
    buddy = dynamic_cast<ZCTRLIKLNKOBJ*>(Find("Buddy\\Body"));
    crate = Find("Crate");
  }

  // The clock at the ticks after Start, the frame the seconds long.
  void At(ZTime ticks, float frame = 0.02f) {
    system->SetEngineTime(Start + ticks);
    // The frame length is set apart from the clock: look-at weights change by it, while blends
    // follow the engine time.
    system->SetTimeDelta(frame);
  }
  // The place is given in the hero's frame and carried into the world; the crate itself stays
  // unturned.
  void PutCrate(const ZVec3& local) {
    ZMat3 mat;
    mat.SetIdentity();
    crate->SetRootTM(mat, hero->LocalToWorldPoint(local));
  }
  // The name of the job on the root bone; "" when none.
  std::string RootJob() {
    const ZLnkBoneSlot* slot = hero->GetBoneSlot(0);
    // A job counts only while the slot is marked as driven, so one left in an idle slot is not
    // reported.
    return slot && (slot->flags & ZLnkBoneSlot::Driven) && slot->job ? slot->job->name : "";
  }

  ZCTRLIKLNKOBJ* hero = nullptr;
  ZCTRLIKLNKOBJ* buddy = nullptr;
  ZGEOM* crate = nullptr;
};

// A hand action that counts the callbacks the character hands it.
int g_callbacks = 0;
struct CountingAction : ZHandAction {
  // The 3 is the action's type, which GetHandActionType answers while it runs.
  CountingAction() : ZHandAction(3) {}
  bool Start() override { return true; }
  // The comma counts the call first and then returns true.
  bool Callback(uword) override { return ++g_callbacks, true; }
};
ZIKTargetCallback CountCallback() { return &ZIKLNKOBJ::HandActionCallback; }

// Blended targets ----------------------------------------------------------------------------------

TEST_F(IkCharacter, ABlendOutFromAQuarterOverTwoSecondsEndsAfterHalfASecond) {
  ZIKTarget target;
  target.Reset();
  At(0);
  target.StartBlend(2.0f, false);
  At(512);  // 0.5 s of 2 s in: a quarter
  ASSERT_FLOAT_EQ(target.GetBlendWeight(), 0.25f);
  // Turning the blend round keeps the weight reached. At two seconds for a full blend it falls by
  // 0.5 a second, so 0.25 lasts half a second.
  target.StartBlend(2.0f, true);
  EXPECT_TRUE(target.IsBlendingOut());
  EXPECT_FLOAT_EQ(target.GetBlendWeight(), 0.25f);
  // A quarter of a second later: 0.25 - 0.25 * 0.5 = 0.125.
  At(512 + 256);
  EXPECT_FLOAT_EQ(target.GetBlendWeight(), 0.125f);
  At(512 + 512);
  EXPECT_FLOAT_EQ(target.GetBlendWeight(), 0.0f);
}

TEST_F(IkCharacter, AStartWithTimeZeroCallsTheNewCallbackAtOnce) {
  ASSERT_NE(hero, nullptr) << log.text();
  ZIKTarget target;
  target.Reset();
  target.SetActive(true);
  // The counter is global and shared by the tests, so it is cleared before use.
  g_callbacks = 0;
  // HandActionCallback passes the call on to the running hand action, so one has to be running for
  // the counter to move.
  ASSERT_TRUE(hero->StartHandAction(new CountingAction));
  EXPECT_EQ(hero->GetHandActionType(), 3);
  At(100);
  // With no time to wait, the callback runs inside Start, which leaves it cleared and the target
  // inactive.
  target.Start(hero, 0.0f, CountCallback());
  EXPECT_EQ(g_callbacks, 1);
  EXPECT_EQ(target.GetCallback(), nullptr);
  EXPECT_FALSE(target.IsActive());
  // A pending one fires before the new one is installed.
  target.SetCallback(CountCallback());
  // The count rises by one for the callback that was pending; the new one has a second to wait and
  // stays installed.
  target.Start(hero, 1.0f, CountCallback());
  EXPECT_EQ(g_callbacks, 2);
  EXPECT_NE(target.GetCallback(), nullptr);
}

TEST_F(IkCharacter, ATargetWithoutPlacementReadsAsNone) {
  ZIKTarget target;
  target.Reset();
  EXPECT_NE(target.GetMatrix(), nullptr);
  // Reset leaves the target with a matrix. Setting it without matrix and position takes that away
  // but keeps the user data.
  target.Set(nullptr, nullptr, 7);
  EXPECT_EQ(target.GetMatrix(), nullptr);
  ZVec3 out{1, 2, 3};
  EXPECT_FALSE(target.CopyDirection(&out));
  EXPECT_EQ(target.GetUserData(), 7);
  target.StartBlend(1.0f, true);
  EXPECT_EQ(target.GetUserData(), 0) << "a blend out clears the user data";
}

// Look-at ------------------------------------------------------------------------------------------

TEST_F(IkCharacter, LookingEveryFrameAtFiftyAFrameReachesFullWeightIn12AndAHalfFrames) {
  ASSERT_NE(hero, nullptr) << log.text();
  const float dt = 0.02f;
  At(0, dt);
  hero->SetLookAt({0, 100, 100});
  hero->ApplyLookAt();
  // A SetLookAt adds 8 dt and an ApplyLookAt takes 4 dt off again: 0.16 - 0.08 = 0.08 after the
  // first frame.
  EXPECT_NEAR(hero->GetLookAtWeight(), 8 * dt - 4 * dt, 1e-6f) << "one call, then a frame";
  for (int frame = 1; frame < 11; ++frame) {
    hero->SetLookAt({0, 100, 100});
    hero->ApplyLookAt();
  }
  // Eleven frames at 0.08 make 0.88.
  EXPECT_NEAR(hero->GetLookAtWeight(), 11 * 4 * dt, 1e-5f) << "4 dt a frame";
  hero->SetLookAt({0, 100, 100});
  // 0.88 + 0.16 would be 1.04, so the weight is held at 1.
  EXPECT_FLOAT_EQ(hero->GetLookAtWeight(), 1.0f) << "full in the twelfth frame, 12.5 frames unclamped";
  // Without new calls each frame takes 0.08, so 13 frames take off 1.04 and the weight must stop
  // at zero.
  for (int frame = 0; frame < 13; ++frame) hero->ApplyLookAt();
  EXPECT_FLOAT_EQ(hero->GetLookAtWeight(), 0.0f) << "it fades within 0.25 s";
}

// Tracking and turning ------------------------------------------------------------------------------

struct TurnCase {
  ZVec3 direction;  // the crate's direction in the character's frame
  const char* turn;
};

// Runs the same test once for each direction listed below, in a freshly loaded scene.
class IkTurn : public IkCharacter, public testing::WithParamInterface<TurnCase> {};

TEST_P(IkTurn, TheTrackedObjectsDirectionChoosesTheTurn) {
  ASSERT_TRUE(hero && crate) << log.text();
  PutCrate(GetParam().direction * 100.0f);
  hero->TrackLinkObject(ZGEOM::RefOf(crate), 0.5f, nullptr);
  EXPECT_EQ(hero->GetTrackedRef(), ZGEOM::RefOf(crate));
  EXPECT_TRUE(hero->GetCharacterFlags() & IKFLAG_TRACKING);
  // Tracking only notes the object; the turn is chosen here and put on the root bone as a job.
  hero->UpdateTurn();
  EXPECT_EQ(RootJob(), GetParam().turn);
}

// Measured from the local -z axis, the directions lie at 120, 120, 143, 143 and 60 degrees. The
// first two take the quarter turn, the next two the half turn, and the last needs none. Objects on
// the +x side turn the character left.
INSTANTIATE_TEST_SUITE_P(Directions, IkTurn,
                         testing::Values(TurnCase{{std::sqrt(0.75f), 0, 0.5f}, "Turn_90_Left_Quick"},
                                         TurnCase{{-std::sqrt(0.75f), 0, 0.5f}, "Turn_90_Right_Quick"},
                                         TurnCase{{0.6f, 0, 0.8f}, "Turn_180_Left_Quick"},
                                         TurnCase{{-0.6f, 0, 0.8f}, "Turn_180_Right_Quick"},
                                         TurnCase{{std::sqrt(0.75f), 0, -0.5f}, ""}));

TEST_F(IkCharacter, StoppingOrLockingEndsTrackingAndTurning) {
  ASSERT_TRUE(hero && crate) << log.text();
  PutCrate({100, 0, 0});
  hero->TrackLinkObject(ZGEOM::RefOf(crate), 0.5f, nullptr);
  // Stopping clears both the flag and the reference, and no turn is left on the root bone.
  EXPECT_FALSE(hero->StopTracking(0, nullptr));
  EXPECT_FALSE(hero->GetCharacterFlags() & IKFLAG_TRACKING);
  EXPECT_EQ(hero->GetTrackedRef(), 0u);
  EXPECT_EQ(RootJob(), "");
  hero->LockTurning();
  // While turning is locked a request to track is ignored, not kept for later: the reference stays
  // 0 and has to be asked for again after unlocking.
  hero->TrackLinkObject(ZGEOM::RefOf(crate), 0.5f, nullptr);
  EXPECT_EQ(hero->GetTrackedRef(), 0u) << "locked";
  EXPECT_TRUE(hero->StopTracking(0, nullptr));
  hero->UnlockTurning();
  hero->TrackLinkObject(ZGEOM::RefOf(crate), 0.5f, nullptr);
  EXPECT_EQ(hero->GetTrackedRef(), ZGEOM::RefOf(crate));
}

TEST_F(IkCharacter, AMissingTurnAnimationIsWarnedAbout) {
  ASSERT_TRUE(hero && crate) << log.text();
  PutCrate({100, 0, 0});
  // With its animation set taken away the character still wants the left quarter turn for a crate
  // at +x, but cannot find it.
  hero->SetAnimSet1(nullptr, nullptr);
  hero->TrackLinkObject(ZGEOM::RefOf(crate), 0.5f, nullptr);
  EXPECT_FALSE(hero->UpdateTurn());
  // The warning gives the name of the group, Hero, because the geom itself is called Body in both
  // groups.
  EXPECT_TRUE(log.Contains("WARNING: ZIKLNKOBJ Hero does not have animation Turn_90_Left_Quick"))
      << log.text();
}

// Hit zones ------------------------------------------------------------------------------------------

TEST_F(IkCharacter, AHitFromExactlyTheSideCountsAsFromBehind) {
  ASSERT_NE(hero, nullptr) << log.text();
  // Ten above the head bone at 160, inside the box given to the head in the skeleton.
  const ZVec3 head = hero->LocalToWorldPoint({0, 170, 0});
  const ZVec3 facing = hero->LocalToWorldDir({0, 0, 1});
  const ZVec3 side = hero->LocalToWorldDir({1, 0, 0});
  u32 zone = 0;
  // The last argument is the way the hit travels, so a hit from the front runs against the facing
  // direction.
  hero->GetHitZone(&zone, head, facing * -1.0f);
  EXPECT_EQ(zone, HeadZone) << "from the front";
  hero->GetHitZone(&zone, head, side);
  // A hit across the facing direction is the border case and gets the mark for behind, 0x100 on
  // top of the zone: 0x105.
  EXPECT_EQ(zone, HeadZone + 0x100u);
  hero->GetHitZone(&zone, head, facing);
  EXPECT_EQ(zone, HeadZone + 0x100u);
}

// The moving-animation check -------------------------------------------------------------------------

TEST_F(IkCharacter, AMoveTooShortToMatterFitsAndOneNotFiniteDoesNot) {
  ASSERT_NE(hero, nullptr) << log.text();
  ZMat3 mat;
  mat.SetIdentity();
  EXPECT_TRUE(hero->CanPlayMovingAnim(hero->FindAnim("Shuffle"), 0, 10, mat, {}, 0, 0));
  // Every ordering comparison with NaN is false, so a length that is not a number must be refused
  // explicitly or by the sense of the comparison.
  EXPECT_FALSE(hero->CanPlayMovingAnim(hero->FindAnim("Broken"), 0, 10, mat, {}, 0, 0));
  EXPECT_FALSE(hero->CanPlayMovingAnim(nullptr, 0, 10, mat, {}, 0, 0));
}

// The list of tracked characters -----------------------------------------------------------------------

TEST_F(IkCharacter, TwoCharactersShareOneTrackList) {
  ASSERT_TRUE(hero && buddy) << log.text();
  ZLIST* list = ZIKLNKOBJ::FindTrackList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetParent(), database->GetRootGroup());
  ASSERT_NE(GameData, nullptr) << "the game's data of the scene";
  EXPECT_EQ(GameData->trackLinkList, list);
  // Loner is on the list as well, although it is not a controllable character. Hero and Buddy keep
  // the order in which the scene holds them.
  ASSERT_EQ(list->GetMemberCount(), 3) << "Hero, Buddy and Loner";
  EXPECT_EQ(list->GetMember(0), ZGEOM::RefOf(hero));
  EXPECT_EQ(list->GetMember(1), ZGEOM::RefOf(buddy));
  // Its routines by class name.
  EXPECT_NE(list->FindEvent("SelectNotify"), nullptr);
  // The character takes itself off the list when deleted. The fixture's pointer is dead from here
  // on.
  delete buddy;
  EXPECT_EQ(list->GetMemberCount(), 2) << "a character leaves the list when it goes";
}

TEST_F(IkCharacter, ANewControllableCharacterIsComputerControlledLitAndAlive) {
  ASSERT_NE(hero, nullptr) << log.text();
  EXPECT_EQ(hero->GetControlMode(), 1);
  EXPECT_FLOAT_EQ(hero->GetLightLevel(), 1.0f);
  EXPECT_FALSE(hero->IsDead());
  EXPECT_EQ(hero->GetGroundRef(), 0u);
  EXPECT_TRUE(hero->IsKindOf(ZIKLNKOBJ::TypeId));
  hero->ReleaseFromBlast();  // nothing attached: nothing happens
  EXPECT_EQ(hero->GetFireRefs(), nullptr);
  // The head bone stands at 160, so 160 + 40 = 200.
  EXPECT_FLOAT_EQ(hero->GetEyeHeight(), 200.0f) << "the head bone's height + 40";
  EXPECT_EQ(hero->GetSoundGroup(), 2);
}

TEST_F(IkCharacter, ASecondHandActionOrAMissingListReachesTheFatalHookAndStartsNothing) {
  ASSERT_NE(hero, nullptr) << log.text();
  ScopedFatalHook hook;
  ASSERT_TRUE(hero->StartHandAction(new CountingAction));
  // The text is compared with that of the failing check, so rewording the check in the engine
  // means changing it here too.
  EXPECT_CHECK_FAILS(hero->StartHandAction(new CountingAction), "m_runner->GetCurrent() == nullptr");
  EXPECT_EQ(hero->GetHandActionType(), 3) << "the first one runs on";
  hero->CancelHandAction();
  EXPECT_EQ(hero->GetHandActionType(), 0);
  // PostInit looks the list up again, so with it deleted the check for it has to fail.
  delete ZIKLNKOBJ::FindTrackList();
  EXPECT_CHECK_FAILS(hero->PostInit(), "list != nullptr");
}

TEST_F(IkCharacter, ACharacterDirectlyInARoomLeavesTheLevelsNodeFlags) {
  // The warning was written while the fixture loaded the scene, and the character is still
  // created.
  EXPECT_TRUE(log.Contains("WARNING: ZIKLNKOBJ Loner lies directly in room")) << log.text();
  EXPECT_NE(Find("Loner"), nullptr);
}

// Saved games ---------------------------------------------------------------------------------------

TEST_F(IkCharacter, ACharacterTrackingSavesAndLoadsTheSameBytesWithItsCallback) {
  ASSERT_TRUE(hero && buddy && crate) << log.text();
  At(100);
  // Straight along -z, where no turn is needed.
  PutCrate({0, 0, -100});
  hero->TrackLinkObject(ZGEOM::RefOf(crate), 2.0f, &ZIKLNKOBJ::HandActionCallback);
  hero->SetLookAt({5, 6, 7});
  // Control mode and light level differ from the 1 and 1.0 of a new character, so a field that was
  // not loaded would be noticed.
  hero->SetControlMode(0);
  hero->SetLightLevel(0.25f);
  const std::vector<u8> saved = SavedRecord(hero);
  // Loading into the other character makes sure the values come from the record and not from what
  // the hero still holds.
  ASSERT_TRUE(LoadRecord(buddy, saved)) << log.text();
  EXPECT_EQ(SavedRecord(buddy), saved);
  EXPECT_EQ(buddy->GetLinkTarget().GetCallback(), &ZIKLNKOBJ::HandActionCallback);
  EXPECT_EQ(buddy->GetTrackedRef(), ZGEOM::RefOf(crate));
  EXPECT_EQ(buddy->GetControlMode(), 0);
  EXPECT_FLOAT_EQ(buddy->GetLightLevel(), 0.25f);
  // A member function pointer cannot go into a file, so the record holds an id for it, which
  // loading turns back into the callback.
  EXPECT_EQ(buddy->TargetCallbackToId(&ZIKLNKOBJ::HandActionCallback), 2);
  // Cut short by eight bytes, the record must be refused.
  EXPECT_FALSE(LoadRecord(buddy, std::vector<u8>(saved.begin(), saved.end() - 8)));
}

// Speech ---------------------------------------------------------------------------------------------

class IkSpeech : public IkCharacter {
 protected:
  // The scene is already loaded when the sound module is made, since the base class is built
  // first. The bank is filled completely before it is handed over.
  IkSpeech() : sounds(std::make_unique<TestSoundModule>(system)) {
    first = bank.AddWave("Hello", 0x100, 2.0f);
    second = bank.AddWave("Halt", 0x100, 2.0f);
    step = bank.AddSound("Step", first, 10.0f, 1.0f);
    fallback = bank.AddMaterial("Default");
    shoe = bank.AddMaterial("shoe");
    mud = bank.AddMaterial("mud");
    // The only mapping joins the default ground with the shoe; mud deliberately has none.
    bank.AddMapping("DefaultShoe", step, fallback, shoe);
    sounds->SetBank(bank);
  }
  ZSoundObject* Record(u32 id) { return sounds->sound->GetSoundObject(id); }

  SoundBankWriter bank;
  std::unique_ptr<TestSoundModule> sounds;
  u32 first = 0, second = 0, step = 0;
  u32 fallback = 0, shoe = 0, mud = 0;
};

TEST_F(IkSpeech, InterruptedSpeechFadesWithinATenthAndTheNewOneStartsLater) {
  ASSERT_NE(hero, nullptr) << log.text();
  const u32 old = hero->Speak(first, false);
  ZSoundObject* oldRecord = Record(old);
  ASSERT_NE(oldRecord, nullptr);
  EXPECT_EQ(oldRecord->type, 2);
  EXPECT_EQ(oldRecord->group, 2);
  // Set by hand, as no mixer runs here: the old speech has time left and a volume to fade from.
  oldRecord->timeLeft = 1.5f;
  oldRecord->volume = 80.0f;
  // The answer is the id of the speech that goes on, and the second wave is not started.
  EXPECT_EQ(hero->Speak(second, false), old) << "without interrupt the playing speech answers";
  const u32 fresh = hero->Speak(second, true);
  ASSERT_NE(fresh, old);
  EXPECT_TRUE(oldRecord->fading);
  // The rate is in volume per second: a fade volume of 80 needs a rate of 800 to be silent in 0.1
  // s.
  EXPECT_FLOAT_EQ(oldRecord->fadeRate * 0.1f, oldRecord->fadeVolume) << "silent after 0.1 s";
  ASSERT_NE(Record(fresh), nullptr);
  // The delay equals the length of the fade, so the new speech begins as the old one falls silent.
  EXPECT_FLOAT_EQ(Record(fresh)->startDelay, 0.1f);
  EXPECT_EQ(hero->GetCurrentSpeech(), fresh);
  // This also turns speech off, so that even an interrupting Speak starts nothing and answers 0.
  hero->StopSpeech();
  EXPECT_EQ(hero->Speak(first, true), 0u) << "speech is off";
}

TEST_F(IkSpeech, TimedSpeechStampsItsRecord) {
  ASSERT_NE(hero, nullptr) << log.text();
  // The stamp is 40 and the delay is in milliseconds: 250 become 0.25 s.
  const u32 id = hero->SpeakTimedDelayed(first, 40, 250, true);
  ZSoundObject* record = Record(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->stamp, 40);
  EXPECT_EQ(record->stampDifference, 40);
  EXPECT_FLOAT_EQ(record->startDelay, 0.25f);
  record->timeLeft = 1.0f;
  EXPECT_EQ(hero->SpeakTimed(second, 55, true), id) << "exclusive: the playing speech";
  // The refused request still leaves its mark on the playing record: 55 - 40 = 15.
  EXPECT_EQ(record->stampDifference, 15);
}

TEST_F(IkSpeech, AHeadSoundIsKeptUntilATenthOfASecondRemains) {
  ASSERT_NE(hero, nullptr) << log.text();
  const u32 id = hero->StartHeadSound(first, SOUNDKIND_QUIET, 30);
  ZSoundObject* record = Record(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(hero->GetHeadSound(), id);
  EXPECT_EQ(record->stamp, 30);
  EXPECT_FLOAT_EQ(record->minDistance, 30.0f) << "a wave's ranges";
  EXPECT_FLOAT_EQ(record->maxDistance, 5760.0f);
  // The time left is set by hand on both sides of the limit of 0.1 s: 0.5 keeps the sound, 0.05
  // makes the update forget its id.
  record->timeLeft = 0.5f;
  hero->UpdateHeadSound();
  EXPECT_EQ(hero->GetHeadSound(), id);
  record->timeLeft = 0.05f;
  hero->UpdateHeadSound();
  EXPECT_EQ(hero->GetHeadSound(), 0u);
}

TEST_F(IkSpeech, AFootstepSoundsTheGroundsMappingElseTheDefaultOne) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetFootWear(0);
  EXPECT_EQ(hero->PlayFootstep(true), 0u) << "barefoot: nothing";
  // With a shoe on, the pair of ground and footwear is looked up. Mud and shoe have no mapping, so
  // the ground falls back to "Default", whose mapping with the shoe gives the step sound.
  hero->SetFootWear(shoe);
  hero->SetGroundMaterial(mud);
  const u32 id = hero->PlayFootstep(false);
  ASSERT_NE(Record(id), nullptr) << "mud has no mapping: the one of \"Default\"";
  EXPECT_EQ(Record(id)->requestedSound, step);
}

}  // namespace
