// Linked objects of a loaded scene playing the animations of the scene's packed animation sets: the
// start routine's looping animation on the bones, a job that ends at its last frame, and damaged
// sets and names that are logged and play nothing wrong.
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

// The engine clock is set to this before the scene loads, so jobs start at a time other than zero
// and the tests have to measure from a job's own startTime.
constexpr ZTime LoadTime = 5000;
// Takes the place of the arm's track position in the broken set. It lies far past the end of the
// small file built here, so following it would read outside the data.
constexpr u32 BeyondThePool = 0xFFFF00;
constexpr s16 One = 32512;  // keys are read as units of 1/32512

// The hip stands still, the arm turns a little over 30 frames at 30 frames a second.
std::vector<u8> SwingSet(bool broken) {
  AnimFileBuilder file;
  TrackRecord hip = file.AddKeyedTrack({0, 30}, {{0, 90, 0}, {0, 90, 0}}, {{0, 0, 0, One}, {0, 0, 0, One}});
  // Two keys, at frames 0 and 30. The turn about z goes from 0 to 3000 / 32512, about 0.092, and
  // the position of 10 up is the arm's height of 100 less the hip's 90.
  TrackRecord arm =
      file.AddKeyedTrack({0, 30}, {{0, 10, 0}, {0, 10, 0}}, {{0, 0, 0, One}, {0, 0, 3000, 32000}});
  // Tracks name their bones by id. These must be the ids that the fixture gives the skeleton,
  // where the same bones have the indices 0 and 1.
  hip.boneId = 2;
  arm.boneId = 19;
  AnimFileBuilder::SetAnim swing;
  swing.name = "Swing";
  swing.lastFrame = 30;
  swing.framesPerSecond = 30;
  swing.tracks = {{"Hip", file.AddTrack(hip)}, {"Arm", broken ? BeyondThePool : file.AddTrack(arm)}};
  file.AddSetAnimation(swing);
  return file.Build();
}

// Writes two groups: the names of the object's two animation sets, then the start routine's values
// with the animation name first. The order of the writes is the format, so a value moved here is
// read as another one.
std::vector<u8> Properties(const char* set, const std::string& anim) {
  return SceneWriter::Block([set, &anim](DBLKWriter& w) {
    w.WriteString(set);
    w.WriteString("");
    w.WriteGroup();
    w.WriteString(anim.c_str());
    w.WriteLong(0);
    w.WriteGroup();
  });
}

// Loads one scene with three characters on the same skinned mesh and keeps the first as walker.
// Walker has a good set and name, Stray a good set but a name of 130 characters, and Wreck the set
// with the bad track, so each failure has a single cause. Loading runs the StartAnim routine, so a
// test begins with its effects already in place.
class LinkedObjectAnimation : public SceneLoadTest {
 protected:
  LinkedObjectAnimation() {
    PrimBufferWriter prims;
    u32 mesh = prims.Record(PRIMTYPE_SKINNED, ZPrimRecord::SkinnedBytes, 0, 0, 0, 0);
    prims.Set<u32>(mesh, ZPrimRecord::BoundsAt, prims.Bounds({-20, 0, -20}, {20, 120, 20}));
    WriteSkeleton(prims, mesh, {{"Hip", 2, -1, {0, 90, 0}}, {"Arm", 19, 0, {0, 100, 0}}});
    SceneWriter scene;
    struct Character {
      const char* name;
      const char* set;
      std::string anim;
    };
    for (const Character& c :
         {Character{"Walker", "Walker.anm", "Swing"}, Character{"Stray", "Walker.anm", std::string(130, 'x')},
          Character{"Wreck", "Broken.anm", "Swing"}}) {
      int group = scene.Add(c.name, TestTypeGroup);
      int index = scene.Add("Body", ZLNKOBJ::TypeId, group);
      scene[index].primitive = mesh;
      scene[index].properties = Properties(c.set, c.anim);
      scene[index].routines = {{"StartAnim", 0.0f}};
    }
    scene.SetPart("prm", prims.Part());
    scene.SetPart("anm", AnimDirectory({{"Walker.anm", SwingSet(false)}, {"Broken.anm", SwingSet(true)}}));
    WriteScene(scene, "Walk");
    system->SetEngineTime(LoadTime);
    LoadInOneFrame("Walk");
    walker = dynamic_cast<ZLNKOBJ*>(Find("Walker\\Body"));
    // Without a walker or a job the start stays 0 instead of crashing in the constructor. Each
    // test asserts the walker before it uses it.
    if (walker && walker->HasAnimJobs()) started = walker->GetJobs().front()->startTime;
  }
  // The frame the bone shows after the engine time went on by the ticks since the first job started.
  float FrameAfter(ZTime ticks, int bone) {
    // A job's startTime is in seconds as a float, while the clock counts 1024 ticks a second.
    // Rounding gets back the whole tick, so that 512 ticks later is half a second: 15 frames at
    // rate 30.
    system->SetEngineTime(ZTime(std::lround(started * 1024.0f)) + ticks);
    system->CountFrame();
    walker->UpdateAnims();
    return walker->GetBoneAnim(bone)->currentFrame;
  }

  ZLNKOBJ* walker = nullptr;
  float started = 0;
};

TEST_F(LinkedObjectAnimation, TheStartRoutineLoopsItsAnimationOnTheBones) {
  ASSERT_NE(walker, nullptr) << log.text();
  ASSERT_EQ(walker->GetBoneCount(), 2);
  ASSERT_EQ(walker->GetJobs().size(), 1u);
  const ZLnkAnimJob* job = walker->GetJobs()[0];
  EXPECT_STREQ(job->name, "Swing");
  EXPECT_EQ(job->endFrame, ZLnkAnimJob::Forever);
  EXPECT_EQ(job->boneCount, 2);
  ZBoneAnimSet* anims = walker->GetAnimState();
  ASSERT_NE(anims, nullptr);
  EXPECT_FLOAT_EQ(FrameAfter(512, 1), 15.0f);
  const u32 armTrack = walker->GetBoneAnim(1)->track;
  ASSERT_NE(armTrack, 0u);
  // The bone is asked for by index 1, but its track answers with the id 19.
  EXPECT_EQ(anims->GetTrackBoneId(armTrack), 19);
  EXPECT_FLOAT_EQ(walker->GetBoneAnim(1)->length, 30.0f);
  // Looping: on past its last frame, sampled in its loop.
  EXPECT_FLOAT_EQ(FrameAfter(4096, 1), 120.0f);
  // 4096 ticks are 4 seconds, or 120 frames. The job's frame counts on without wrapping, and the
  // job is still in the table after four loops.
  EXPECT_EQ(walker->GetJobs().size(), 1u);
  ZQuat rest, turned;
  ZVec3 position;
  anims->SampleTrack(armTrack, 0.0f, &rest, &position);
  // Frame 135 is 4 loops of 30 and 15 more, so the sample lies midway between the keys, with z
  // near 0.046.
  anims->SampleTrack(armTrack, 120.0f + 15.0f, &turned, &position);
  EXPECT_NEAR(rest.w, 1.0f, 1e-6f);
  EXPECT_GT(turned.z, 0.02f) << "halfway to the turned key";
  EXPECT_LT(turned.z, 3000.0f / 32512.0f);
  EXPECT_EQ(position, (ZVec3{0, 10, 0}));
}

TEST_F(LinkedObjectAnimation, AJobPlayedOnceEndsAtItsLastFrameAndItsBonesShowIt) {
  ASSERT_NE(walker, nullptr) << log.text();
  // The start routine's looping job has to go first, because the checks below look at the job in
  // place 0.
  walker->StopAnims(false);
  const ZLnkAnimJob* job = walker->PlayAnim(walker->FindAnim("Swing"), LNKANIM_STARTNOW, 0.0f, -1.0f, 2.0f);
  ASSERT_NE(job, nullptr);
  // FrameAfter measures from this, so it must follow the new job and not the one that was stopped.
  started = job->startTime;
  EXPECT_FLOAT_EQ(FrameAfter(256, 1), 15.0f) << "twice the animation's rate";
  // Two seconds at the double rate would be frame 120, but a job played once is held at its end,
  // frame 30. This update marks it as ended and the next one removes it.
  EXPECT_FLOAT_EQ(FrameAfter(2048, 1), 30.0f);
  EXPECT_EQ(walker->GetJobs()[0]->boneCount, ZLnkAnimJob::Ended);
  EXPECT_FLOAT_EQ(FrameAfter(4096, 1), 30.0f) << "the bones keep showing the last frame";
  EXPECT_FALSE(walker->HasAnimJobs());
  ZQuat last, key;
  ZVec3 position;
  walker->GetAnimState()->SampleTrack(walker->GetBoneAnim(1)->track, 30.0f, &last, &position);
  // Frame 30 is also the loop's length, so plain wrapping would give frame 0 and an arm without
  // its turn. A sample just before the end shows which key was meant.
  walker->GetAnimState()->SampleTrack(walker->GetBoneAnim(1)->track, 29.999f, &key, &position);
  EXPECT_NEAR(last.z, key.z, 1e-3f) << "frame 30 is the last key, not the first";
}

TEST_F(LinkedObjectAnimation, DamagedSetsAndUnknownNamesAreLoggedAndPlayNothing) {
  ASSERT_NE(walker, nullptr) << log.text();
  auto* wreck = dynamic_cast<ZLNKOBJ*>(Find("Wreck\\Body"));
  ASSERT_NE(wreck, nullptr);
  // The whole set is refused for one bad track, so the start routine finds no animation, although
  // the name Swing is right.
  EXPECT_EQ(wreck->GetAnimSet1(), nullptr);
  EXPECT_FALSE(wreck->HasAnimJobs());
  EXPECT_TRUE(log.Contains("WARNING: Animation set \"Broken.anm\" is damaged: damaged track (0)"))
      << log.text();
  EXPECT_TRUE(log.Contains("WARNING: Unable to find packed anim file \"")) << "its name made a full path";
  EXPECT_TRUE(log.Contains("Broken.anm\""));

  EXPECT_EQ(walker->PlayAnimNamed("Jump", LNKANIM_STARTNOW), nullptr);
  EXPECT_TRUE(log.Contains("WARNING: unable to locate animation \"Jump\" for character \"Body\""));
  // Scripts name headers by their place in the data: only headers of open sets count.
  const ZAnimRecord* swing = walker->FindAnim("Swing");
  ASSERT_NE(swing, nullptr);
  EXPECT_EQ(ZLNKOBJ::AnimFromId(ZLNKOBJ::AnimToId(swing)), swing);
  const s32 size = s32(database->GetAnimDataSize());
  // The ids tried are a place inside Swing's own header, two places near the ends of the data, the
  // end itself, one far beyond it, zero and a negative one.
  for (s32 id : {ZLNKOBJ::AnimToId(swing) + 4, 8, size - 8, size, 0x7FFFFFF0, 0, -1})
    EXPECT_EQ(ZLNKOBJ::AnimFromId(id), nullptr) << id;
  // The start routine's name is cut to 128 characters, which name no animation either.
  auto* stray = dynamic_cast<ZLNKOBJ*>(Find("Stray\\Body"));
  ASSERT_NE(stray, nullptr);
  // Stray has the same good set as Walker, so the name alone keeps it from playing. The error
  // quotes all 130 characters and the later warning the 128 that were looked up.
  EXPECT_FALSE(stray->HasAnimJobs());
  EXPECT_TRUE(log.Contains("ERROR: Startanim name must be max 128 chars (" + std::string(130, 'x') + ")"));
  EXPECT_TRUE(log.Contains("WARNING: unable to locate animation \"" + std::string(128, 'x') + "\""));
}

}  // namespace
