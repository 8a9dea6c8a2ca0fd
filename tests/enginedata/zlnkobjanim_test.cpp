// Linked objects of a loaded scene playing the animations of the scene's animation data: the start
// routine's looping animation on the bones, a job that ends at its last frame, and damaged data
// and names that are logged and play nothing wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

constexpr ZTime LoadTime = 5000;
constexpr u32 BeyondThePool = 0xFFFF00;

// The hip stands still, the arm turns a little over 30 frames at 30 frames a second.
std::vector<u8> AnimationPart() {
  constexpr s16 One = 32512;  // keys are read as units of 1/32512
  AnimFileBuilder file;
  TrackRecord hip = file.AddKeyedTrack({0, 30}, {{0, 90, 0}, {0, 90, 0}}, {{0, 0, 0, One}, {0, 0, 0, One}});
  TrackRecord arm =
      file.AddKeyedTrack({0, 30}, {{0, 10, 0}, {0, 10, 0}}, {{0, 0, 0, One}, {0, 0, 3000, 32000}});
  const u32 hipAt = file.AddData(hip.Bytes()), armAt = file.AddData(arm.Bytes());
  AnimFileBuilder::CharacterAnim swing;
  swing.lastFrame = 30;
  swing.trackOffsets = {hipAt, armAt};
  file.AddCharacterAnimation("Swing", {"Hip", "Arm"}, swing);
  AnimFileBuilder::CharacterAnim broken = swing;
  broken.trackOffsets = {hipAt, BeyondThePool};
  file.AddCharacterAnimation("Broken", {"Hip", "Arm"}, broken);
  return file.Build();
}

std::vector<u8> Properties(const std::string& anim) {
  return SceneWriter::Block([&anim](DBLKWriter& w) {
    w.WriteString("Walker.anm");
    w.WriteString("");
    w.WriteGroup();
    w.WriteString(anim.c_str());
    w.WriteLong(0);
    w.WriteGroup();
  });
}

class LinkedObjectAnimation : public SceneLoadTest {
 protected:
  LinkedObjectAnimation() {
    PrimBufferWriter prims;
    u32 mesh = prims.Record(PRIMTYPE_SKINNED, ZPrimRecord::SkinnedBytes, 0, 0, 0, 0);
    prims.Set<u32>(mesh, ZPrimRecord::BoundsAt, prims.Bounds({-20, 0, -20}, {20, 120, 20}));
    WriteSkeleton(prims, mesh, {{"Hip", 2, -1, {0, 90, 0}}, {"Arm", 19, 0, {0, 100, 0}}});
    SceneWriter scene;
    for (const auto& [name, anim] :
         {std::pair{"Walker", std::string("Swing")}, {"Stray", std::string(130, 'x')}}) {
      int index = scene.Add(name, ZLNKOBJ::TypeId);
      scene[index].primitive = mesh;
      scene[index].properties = Properties(anim);
      scene[index].routines = {{"StartAnim", 0.0f}};
    }
    scene.SetPart("prm", prims.Part());
    scene.SetPart("anm", AnimationPart());
    WriteScene(scene, "Walk");
    system->SetEngineTime(LoadTime);
    LoadInOneFrame("Walk");
    walker = dynamic_cast<ZLNKOBJ*>(Find("Walker"));
    if (walker && !walker->GetAnimJobs().empty()) started = walker->GetAnimJobs().front().startTime;
  }
  // The frame the bone shows after the engine time went on by the ticks since the first job started.
  float FrameAfter(ZTime ticks, int bone) {
    system->SetEngineTime(started + ticks);
    walker->UpdateAnims();
    return walker->GetBoneAnim(bone)->currentFrame;
  }

  ZLNKOBJ* walker = nullptr;
  ZTime started = 0;
};

TEST_F(LinkedObjectAnimation, TheStartRoutineLoopsItsAnimationOnTheBones) {
  ASSERT_NE(walker, nullptr) << log.text();
  ASSERT_EQ(walker->GetBoneCount(), 2);
  ASSERT_EQ(walker->GetAnimJobs().size(), 1u);
  EXPECT_STREQ(walker->GetAnimJobs()[0].record->name, "Swing");
  ZBoneAnimSet* anims = walker->GetAnimState();
  ASSERT_NE(anims, nullptr);
  const u32 armTrack = walker->GetBoneAnim(1)->track;
  ASSERT_NE(armTrack, 0u);
  EXPECT_EQ(anims->GetTrackBoneId(armTrack), 19);
  EXPECT_FLOAT_EQ(walker->GetBoneAnim(1)->length, 30.0f);
  EXPECT_FLOAT_EQ(FrameAfter(512, 1), 15.0f);
  EXPECT_FLOAT_EQ(FrameAfter(512, 0), 15.0f) << "the root follows the same job";
  // Looping: on past its last frame, sampled in its loop.
  EXPECT_FLOAT_EQ(FrameAfter(4096, 1), 120.0f);
  EXPECT_EQ(walker->GetAnimJobs().size(), 1u);
  ZQuat rest, turned;
  ZVec3 position;
  anims->SampleTrack(armTrack, 0.0f, &rest, &position);
  anims->SampleTrack(armTrack, 120.0f + 15.0f, &turned, &position);
  EXPECT_NEAR(rest.w, 1.0f, 1e-6f);
  EXPECT_GT(turned.z, 0.02f) << "halfway to the turned key";
  EXPECT_LT(turned.z, 3000.0f / 32512.0f);
  EXPECT_EQ(position, (ZVec3{0, 10, 0}));
}

TEST_F(LinkedObjectAnimation, AJobPlayedOnceEndsAtItsLastFrame) {
  ASSERT_NE(walker, nullptr) << log.text();
  walker->StopAnims(false);
  const ZAnimRecord* swing = walker->FindAnimNamed("Swing");
  const ZLnkAnimJob* job = walker->PlayAnim(swing, ZLNKOBJ::PlayStartNow, 0.0f, -1.0f, 2.0f);
  ASSERT_NE(job, nullptr);
  started = job->startTime;
  EXPECT_FLOAT_EQ(FrameAfter(256, 1), 15.0f) << "twice the animation's rate";
  EXPECT_EQ(walker->GetAnimJobs().size(), 1u);
  EXPECT_FLOAT_EQ(FrameAfter(2048, 1), 30.0f);
  EXPECT_TRUE(walker->GetAnimJobs().empty());
  EXPECT_FLOAT_EQ(FrameAfter(4096, 1), 30.0f) << "the bones keep showing the last frame";
}

TEST_F(LinkedObjectAnimation, DamagedTracksAndUnknownNamesAreLoggedAndPlayNothingWrong) {
  ASSERT_NE(walker, nullptr) << log.text();
  const u32 swingArm = walker->GetBoneAnim(1)->track;
  ASSERT_NE(walker->PlayAnimNamed("Broken", ZLNKOBJ::PlayStartNow), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Track 1 of animation \"Broken\" is damaged")) << log.text();
  EXPECT_EQ(walker->GetBoneAnim(1)->track, swingArm) << "the arm stays with the job it had";
  EXPECT_NE(walker->GetBoneAnim(0)->track, 0u);
  FrameAfter(1024, 1);

  EXPECT_EQ(walker->PlayAnimNamed("Jump", ZLNKOBJ::PlayStartNow), nullptr);
  // Scripts name records by their place in the data: none lies past its end.
  const ZAnimRecord* broken = walker->FindAnimNamed("Broken");
  EXPECT_EQ(ZLNKOBJ::AnimFromId(ZLNKOBJ::AnimToId(broken)), broken);
  const s32 size = s32(database->GetAnimDataSize());
  for (s32 id : {size - 8, size, 0x7FFFFFF0}) EXPECT_EQ(ZLNKOBJ::AnimFromId(id), nullptr) << id;
  EXPECT_TRUE(log.Contains("WARNING: unable to locate animation \"Jump\" for character \"Walker\""));
  // The start routine's name is cut to 128 characters, which name no animation either.
  auto* stray = dynamic_cast<ZLNKOBJ*>(Find("Stray"));
  ASSERT_NE(stray, nullptr);
  EXPECT_TRUE(stray->GetAnimJobs().empty());
  EXPECT_TRUE(log.Contains("ERROR: Startanim name must be max 128 chars (" + std::string(130, 'x') + ")"));
  EXPECT_TRUE(log.Contains("WARNING: unable to locate animation \"" + std::string(128, 'x') + "\""));
}

}  // namespace
