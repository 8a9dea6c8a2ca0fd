// The linked object's jobs on a character of three bones: ends and their message, loops, bones taken
// from other jobs, protected bones, root motion over loop ends, root blends, falling back to an
// ancestor's job, and callbacks (early stops, and callbacks that stop everything or delete the
// object).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "tests/enginedata/lnkobjtestsupport.h"

namespace {

using ObjectJobs = LinkedObjectTest;

// The body's own offset moves to its parent group, which leaves its node at the origin. Later
// tests rely on this: they measure root motion from z 25 and x 10.
TEST_F(ObjectJobs, InitialisationFoldsTheMeshPlacementIntoItsGroup) {
  ASSERT_NE(walker, nullptr) << log.text();
  EXPECT_EQ(walker->GetBoneCount(), 3);
  EXPECT_NE(walker->GetBoneModifier(), nullptr);
  EXPECT_STREQ(walker->GetOwnerName(), "Walker");
  EXPECT_EQ(walker->GetNode()->GetPos(), (ZVec3{0, 0, 0}));
  EXPECT_EQ(RootPos(), (ZVec3{10, 0, 25}));
  EXPECT_STREQ(walker->GetAnimSet1Name(), "Walker.anm");
  EXPECT_STREQ(walker->GetAnimSet2Name(), "");
}

// Root motion normally moves the parent, which here would be the room with everything in it. The
// object therefore takes the motion itself: 15 of the walk's 30 frames bring half of its 100
// units.
TEST_F(ObjectJobs, ACharacterDirectlyInARoomMovesItselfAndLeavesTheRoomWhereItIs) {
  ASSERT_NE(loner, nullptr) << log.text();
  EXPECT_TRUE(log.Contains("WARNING: Linked object Loner lies directly in room"));
  EXPECT_TRUE(loner->MovesItself());
  ZGEOM* room = loner->GetParent();
  const ZVec3 roomPos = room->GetNode()->GetPos();
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW, loner), nullptr);
  UpdateAt(TicksOf(15), loner);
  EXPECT_EQ(room->GetNode()->GetPos(), roomPos);
  EXPECT_NEAR(loner->GetNode()->GetPos().z, 50.0f, 0.5f);
  EXPECT_EQ(loner->GetNode()->GetPos().x, -50.0f);
}

TEST_F(ObjectJobs, AJobPlayedOnceEndsAfterItsFramesWithItsEndAndTheWholeRootMotion) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* job = Play("Walk", LNKANIM_STARTNOW);
  ASSERT_NE(job, nullptr);
  // The id is copied while the job runs, so the end can be compared without reading the job after
  // it has ended.
  const s32 id = job->id;
  EXPECT_EQ(job->boneCount, 3);
  EXPECT_EQ(job->endFrame, 30.0f);
  // Many short updates show that the root motion taken step by step still sums to the animation's
  // whole 100 units, with no rounding left over at the end.
  for (ZTime t = 100; t < TicksOf(30); t += 100) UpdateAt(t);
  UpdateAt(TicksOf(30) - 1);
  EXPECT_TRUE(walker->ends.empty()) << "one tick before 1.2 s it still runs";
  // Thirty frames at 25 a second take 1228.8 ticks, so the last tick before the end is 1228. That
  // is frame 29.98, with about 99.9 of the 100 units covered.
  EXPECT_NEAR(RootPos().z, 25.0f + 100.0f * (29.98f / 30.0f), 0.1f);
  UpdateAt(TicksOf(30));
  ASSERT_EQ(walker->ends.size(), 1u);
  EXPECT_EQ(walker->ends[0].name, "Walk");
  EXPECT_EQ(walker->ends[0].id, id);
  EXPECT_EQ(walker->endedHooks, std::vector<std::string>{"Walk"});
  EXPECT_NEAR(RootPos().z, 125.0f, 1e-3f) << "the parent moved 100";
  EXPECT_NEAR(RootPos().x, 10.0f, 1e-4f);
  // The ending update already frees the bones, though the job itself stays in the table until the
  // next one.
  EXPECT_EQ(JobOfBone(PelvisBone), nullptr);
  EXPECT_EQ(walker->GetBoneSlot(HeadBone)->frame, 30.0f) << "the bones show the end frame";
  UpdateAt(TicksOf(30) + 100);
  EXPECT_FALSE(walker->HasAnimJobs()) << "the ended job leaves the table at the next update";
  // The update that removes the job must not add its last step of motion again.
  EXPECT_NEAR(RootPos().z, 125.0f, 1e-3f);
}

TEST_F(ObjectJobs, ALoopingJobNeverEndsAndItsRootMotionSumsOverEveryLoopEnd) {
  ASSERT_NE(walker, nullptr) << log.text();
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW | LNKANIM_LOOP), nullptr);
  UpdateAt(TicksOf(10));
  const float before = RootPos().z;
  EXPECT_NEAR(before, 25.0f + 100.0f / 3.0f, 0.2f);
  // 3.5 loops in one frame: to the loop's end, two whole loops, and half of the next.
  UpdateAt(TicksOf(10) + TicksOf(105));
  // From frame 10 the 105 frames are 20 to the loop's end, 60 for two whole loops and 25 of the
  // next one: 66.7 + 200 + 83.3 = 350 units. Taking just the difference between the two places in
  // the loop would lose the whole loops.
  EXPECT_NEAR(RootPos().z - before, 350.0f, 0.5f);
  UpdateAt(TicksOf(10) + TicksOf(105) + 20 * 1024);
  EXPECT_TRUE(walker->ends.empty());
  ASSERT_EQ(walker->GetJobs().size(), 1u);
  EXPECT_EQ(walker->GetJobs()[0]->boneCount, 3);
}

TEST_F(ObjectJobs, AJobTakingEveryBoneOfAnotherEndsItAndTheFirstQueuedOneStarts) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* look = Play("Look", LNKANIM_STARTNOW);
  ASSERT_NE(look, nullptr);
  const s32 lookId = look->id;
  ZLnkAnimJob* queued = Play("Head", 0);
  // Without LNKANIM_STARTNOW a job waits and holds no bones. Its bone count is then the marker
  // Queued and not a number of bones.
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->boneCount, ZLnkAnimJob::Queued);
  // Walk takes the spine and the head, which leaves Look with nothing and ends it. That end lets
  // the waiting job start at once, inside this call, and it takes the head back from Walk: 3 bones
  // become 2.
  ZLnkAnimJob* walk = Play("Walk", LNKANIM_STARTNOW);
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(walker->ends.size(), 1u);
  EXPECT_EQ(walker->ends[0].name, "Look");
  EXPECT_EQ(walker->ends[0].id, lookId);
  EXPECT_EQ(queued->boneCount, 1) << "the queued job took the head";
  EXPECT_EQ(JobOfBone(HeadBone), queued);
  EXPECT_EQ(walk->boneCount, 2);
  EXPECT_EQ(JobOfBone(SpineBone), walk);
}

TEST_F(ObjectJobs, ASparingJobLeavesProtectedBonesAndGetsNoneOfThem) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* guarded = Play("Guarded", LNKANIM_STARTNOW);
  ASSERT_NE(guarded, nullptr);
  EXPECT_TRUE(guarded->flags & LNKANIM_PROTECTED) << "the header's protection";
  // Guarded holds the bones that Look would drive, so sparing protected bones leaves Look with
  // none. Play then answers null instead of returning a job that drives nothing.
  EXPECT_EQ(Play("Look", LNKANIM_STARTNOW | LNKANIM_SPARE), nullptr);
  EXPECT_EQ(walker->GetJobs().size(), 1u) << "the job that took no bone is gone";
  EXPECT_EQ(JobOfBone(HeadBone), guarded);
  EXPECT_NE(Play("Look", LNKANIM_STARTNOW), nullptr) << "without 0x400 the bones are taken";
  EXPECT_EQ(walker->ends.size(), 1u);
}

// Head takes the head from Walk and ends after its 10 frames. The free bone then looks up the
// skeleton for a job that has a track for it, and finds Walk on the spine, so Walk's count goes
// from 2 back to 3.
TEST_F(ObjectJobs, ABoneWhoseJobEndsFallsBackToItsAncestorsJob) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* walk = Play("Walk", LNKANIM_STARTNOW | LNKANIM_LOOP);
  ZLnkAnimJob* head = Play("Head", LNKANIM_STARTNOW);
  ASSERT_TRUE(walk && head);
  EXPECT_EQ(walk->boneCount, 2);
  UpdateAt(TicksOf(10));
  EXPECT_EQ(JobOfBone(HeadBone), walk) << "the spine's job has a head track";
  EXPECT_EQ(walk->boneCount, 3);
  EXPECT_EQ(walker->ends.size(), 1u);
}

// Two cases in which a bone that has become free stays free: a character of hit zone 3, and any
// object while it is in a cut sequence. Both set up the same Walk and Head as the fallback test,
// so the empty head comes from the case alone.
TEST_F(ObjectJobs, HitZoneThreeAndCutSequencesDoNotFallBack) {
  ASSERT_TRUE(walker && guard) << log.text();
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW | LNKANIM_LOOP, guard), nullptr);
  ASSERT_NE(Play("Head", LNKANIM_STARTNOW, guard), nullptr);
  UpdateAt(TicksOf(10), guard);
  EXPECT_EQ(JobOfBone(HeadBone, guard), nullptr) << "hit zone 3";

  walker->StartCutSequence();
  EXPECT_TRUE(walker->IsInCutSequence());
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW | LNKANIM_LOOP), nullptr);
  ASSERT_NE(Play("Head", LNKANIM_STARTNOW), nullptr);
  // The clock already stood at frame 10 when these jobs started, so Head's 10 frames are over at
  // 20.
  UpdateAt(TicksOf(20));
  EXPECT_EQ(JobOfBone(HeadBone), nullptr) << "in a cut sequence";
  walker->EndCutSequence();
  EXPECT_FALSE(walker->IsInCutSequence());
  EXPECT_STREQ(walker->GetAnimSet1Name(), "Walker.anm") << "the object's own set is back";
}

TEST_F(ObjectJobs, ARootBlendReachesThePlacementExactlyAtItsEndFrame) {
  ASSERT_NE(walker, nullptr) << log.text();
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW), nullptr);
  ZMat3 wanted;
  Mat3FromAxisAngle(wanted, {0, 1, 0}, 1.0f);
  const ZVec3 wantedPos = {300, 0, -40};
  // The last argument is a frame of the job that drives the root, not a duration. Walk goes on
  // moving the root forward during the blend, and that motion must not shift the place reached at
  // frame 25.
  ASSERT_TRUE(walker->BlendRootTo(wanted, wantedPos, 25.0f));
  EXPECT_TRUE(walker->GetBoneSlot(PelvisBone)->flags & ZLnkBoneSlot::Blending);
  UpdateAt(TicksOf(10));
  EXPECT_GT((RootPos() - wantedPos).Length(), 10.0f) << "on its way";
  UpdateAt(TicksOf(25));
  ZMat3 mat;
  ZVec3 pos;
  walker->GetWorldMatPos(&mat, &pos);
  EXPECT_NEAR((pos - wantedPos).Length(), 0.0f, 1e-3f);
  for (int row = 0; row < 3; ++row) EXPECT_NEAR((mat.r[row] - wanted.r[row]).Length(), 0.0f, 1e-4f) << row;
  EXPECT_FALSE(walker->GetBoneSlot(PelvisBone)->flags & ZLnkBoneSlot::Blending) << "the blend is over";
  // With the pelvis released there is no job whose frames could time the blend, so it is refused
  // with false.
  walker->ReleaseBone(PelvisBone, false);
  EXPECT_FALSE(walker->BlendRootTo(wanted, wantedPos, 5.0f)) << "no blend without a driven root";
}

TEST_F(ObjectJobs, AnimationsWithoutFramesOrRateHoldTheirStartFrame) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* stand = Play("Stand", LNKANIM_STARTNOW | LNKANIM_LOOP);
  ASSERT_NE(stand, nullptr);
  // Starts at frame 4 with a rate of 0, so time passes without moving the frame. Stand covers the
  // other case, a looping animation of no length, where wrapping by the length would have nothing
  // to divide by.
  ZLnkAnimJob* still = walker->PlayAnim(walker->FindAnim("Look"), LNKANIM_STARTNOW, 4.0f, -1.0f, 0.0f);
  ASSERT_NE(still, nullptr);
  UpdateAt(3 * 1024);
  EXPECT_EQ(stand->frame, 0.0f);
  EXPECT_EQ(still->frame, 4.0f);
  EXPECT_EQ(RootPos(), (ZVec3{10, 0, 25}));
}

TEST_F(ObjectJobs, ARayNamesTheBoneWhoseBoxItMeetsFirst) {
  ASSERT_NE(walker, nullptr) << log.text();
  // At the default pose the head's box stands 160 to 180 high, the spine's 110 to 150.
  float distance = 1.0f;
  // The answer is the bone's id, 23 for the head, and not its index; 0 means no hit. The distance
  // is a fraction of the ray: 0.46 of 200 from z -100 is z -8, the near side of the box.
  EXPECT_EQ(walker->HitTestBonesSimple(&distance, {0, 170, -100}, {0, 0, 200}), 23);
  EXPECT_NEAR(distance, 0.46f, 1e-5f);
  distance = 1.0f;
  EXPECT_EQ(walker->HitTestBonesSimple(&distance, {0, 140, -100}, {0, 0, 200}), 11);
  // The distance is also the limit on entry. At 0.4 the ray stops at z -20, short of the box, and
  // a miss leaves the value as it was.
  distance = 0.4f;
  EXPECT_EQ(walker->HitTestBonesSimple(&distance, {0, 170, -100}, {0, 0, 200}), 0) << "nearer than the head";
  EXPECT_EQ(distance, 0.4f);
  distance = 1.0f;
  EXPECT_EQ(walker->HitTestBonesSimple(&distance, {0, 95, -100}, {0, 0, 200}), 0)
      << "the root's box counts not";
  distance = 1.0f;
  // The last argument shifts the boxes. Thirty up puts the spine's at 140 to 180 and the head's at
  // 190 to 210, so the height that met the head before now meets the spine.
  EXPECT_EQ(walker->HitTestBones(&distance, {0, 170, -100}, {0, 0, 200}, {0, 30, 0}), 11) << "boxes moved up";
}

// Callbacks -------------------------------------------------------------------------------------

TEST_F(ObjectJobs, CallbacksRunWhenDueAndAlwaysOnesOfAnEarlyStopGetMinusOneAndZero) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* job = Play("Walk", LNKANIM_STARTNOW);
  ASSERT_NE(job, nullptr);
  job->AddCallback(5.0f, AnimProbe::MarkCallback(), 1);
  job->AddCallback(5.0f, AnimProbe::MarkCallback(), 2);
  // The callbacks for frames 20 and 25 are both still waiting when the job is stopped. They differ
  // in kind, which decides whether an early stop runs or drops them.
  job->AddCallbackAlways(20.0f, AnimProbe::MarkCallback(), 3);
  job->AddCallback(25.0f, AnimProbe::MarkCallback(), 4);
  UpdateAt(TicksOf(6));
  ASSERT_EQ(walker->calls.size(), 2u) << "both callbacks due at frame 5";
  EXPECT_EQ(walker->calls[0].frame, 5.0f);
  // A callback gets the frame it was set for and the frame the job has reached. An update can step
  // past the first, so the two need not be equal.
  EXPECT_GE(walker->calls[0].current, 6.0f);
  walker->calls.clear();
  walker->StopAnims(false);
  ASSERT_EQ(walker->calls.size(), 1u) << "the ordinary callback is dropped unrun";
  EXPECT_EQ(walker->calls[0].frame, 20.0f);
  // The current frame of -1 tells the receiver that the job was stopped before the callback was
  // due. Its user value is 0 here and not the 3 it was added with.
  EXPECT_EQ(walker->calls[0].current, -1.0f);
  EXPECT_EQ(walker->calls[0].user, 0u);
  EXPECT_FALSE(walker->HasAnimJobs());
  ASSERT_EQ(walker->ends.size(), 1u) << "a stopped job ends like any other";
}

TEST_F(ObjectJobs, ACallbackAddedForThePastRunsInTheSamePassAndAFalseAnswerIsRescheduled) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* job = Play("Walk", LNKANIM_STARTNOW | LNKANIM_LOOP);
  ASSERT_NE(job, nullptr);
  job->AddCallback(2.0f, AnimProbe::MarkCallback(), 1);
  walker->onCall = [this, job] {
    walker->onCall = nullptr;
    job->AddCallback(1.0f, AnimProbe::MarkCallback(), 2);
  };
  UpdateAt(TicksOf(3));
  // The callback for frame 1 was added while the one for frame 2 ran, with the job already at
  // frame 3. The pass has to look at the list again after a call to find it.
  ASSERT_EQ(walker->calls.size(), 2u);
  EXPECT_EQ(walker->calls[1].user, 2u);

  // A false answer fails a check. The hook records the check's text, so the test can go on and see
  // what happens to the callback.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  walker->calls.clear();
  walker->answer = false;
  job->AddCallback(4.0f, AnimProbe::MarkCallback(), 3);
  UpdateAt(TicksOf(5));
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"an animation callback answers true"});
  ASSERT_EQ(walker->calls.size(), 1u);
  walker->answer = true;
  // The refused callback moves from frame 4 to frame 34, one loop of 30 later. This update goes
  // past frame 36, so it is due once more.
  UpdateAt(TicksOf(5) + TicksOf(31));
  EXPECT_EQ(walker->calls.size(), 2u) << "asked again a loop later";
}

TEST_F(ObjectJobs, ACallbackThatStopsEveryJobEndsTheRun) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* job = Play("Walk", LNKANIM_STARTNOW);
  ASSERT_NE(Play("Shout", LNKANIM_STARTNOW), nullptr);
  // Both callbacks are due in the same pass. The first one removes the job they belong to, so the
  // pass has to notice that and must not go on to the second.
  job->AddCallback(2.0f, AnimProbe::MarkCallback(), 1);
  job->AddCallback(2.0f, AnimProbe::MarkCallback(), 2);
  walker->onCall = [this] { walker->StopAllAnimJobs(); };
  UpdateAt(TicksOf(3));
  EXPECT_EQ(walker->calls.size(), 1u);
  EXPECT_FALSE(walker->HasAnimJobs());
  // Stopping every job also drops the object's bone data, which StopAnims leaves in place.
  EXPECT_EQ(walker->GetBoneModifier(), nullptr);
}

TEST_F(ObjectJobs, ACallbackThatDeletesTheObjectEndsTheRun) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* job = Play("Walk", LNKANIM_STARTNOW);
  job->AddCallback(2.0f, AnimProbe::MarkCallback(), 1);
  job->AddCallback(2.0f, AnimProbe::MarkCallback(), 2);
  job->AddCallbackAlways(20.0f, AnimProbe::MarkCallback(), 3);
  // The reference is taken while the object lives. It can be looked up after the deletion, when
  // the pointer may no longer be used.
  const u32 ref = ZGEOM::RefOf(walker);
  AnimProbe* doomed = walker;
  walker = nullptr;
  doomed->onCall = [doomed] { doomed->GetNode()->Delete(); };
  // The update is driven by hand through doomed, as the fixture's walker is already null. After
  // FrameUpdate returns, the test touches nothing but the reference.
  system->SetEngineTime(Start + TicksOf(3));
  system->CountFrame();
  doomed->FrameUpdate();
  EXPECT_EQ(ZGEOM::GeomOf(ref), nullptr);
}

TEST_F(ObjectJobs, AReceiverOfTheEndThatDeletesTheObjectEndsTheUpdate) {
  ASSERT_NE(walker, nullptr) << log.text();
  ASSERT_NE(Play("Head", LNKANIM_STARTNOW), nullptr);
  // Look waits in the queue, so the end of Head has work left to do after its message. With the
  // object deleted by the receiver, that work must not happen.
  ASSERT_NE(Play("Look", 0), nullptr);
  const u32 ref = ZGEOM::RefOf(walker);
  AnimProbe* doomed = walker;
  walker = nullptr;
  // Its end hook deletes it, before the queued job would start.
  doomed->onEnd = [doomed] { doomed->GetNode()->Delete(); };
  // Head lasts 10 frames, so frame 11 is surely past its end.
  system->SetEngineTime(Start + TicksOf(11));
  system->CountFrame();
  doomed->FrameUpdate();
  EXPECT_EQ(ZGEOM::GeomOf(ref), nullptr);
}

}  // namespace
