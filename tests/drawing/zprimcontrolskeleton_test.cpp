// The skeleton of a skinned record as the primitive control hands it out: read from the record's
// skeleton blocks, and refused with one logged error when a block is missing or does not fit.
#include <gtest/gtest.h>

#include <functional>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zskeletondata.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

using R = ZPrimRecord;
using B = ZSkeletonBlocks;

// The renderer gets its prim control before the system gets the renderer. The destructor takes the
// renderer out of the system again, because it is a member and is gone by the time the EngineTest
// base is torn down.
class PrimControlSkeletonTest : public EngineTest {
 protected:
  PrimControlSkeletonTest() {
    renderer.SetPrimControl(prims);
    system->InstallRenderer(&renderer);
  }
  ~PrimControlSkeletonTest() override { system->InstallRenderer(nullptr); }

  // A skinned record of three bones: a hip, a leg below it and a tail.
  u32 SkinnedRecord() {
    u32 record = scene.Record(PRIMTYPE_SKINNED, R::SkinnedBytes, 0, 0, 0, 0);
    // Each bone gives its name, its bone id, its parent's index and its position in model space. A
    // parent of -1 marks the root.
    WriteSkeleton(scene, record,
                  {{"Hip", 2, -1, {0, 90, 0}}, {"Leg", 3, 0, {10, 50, 0}}, {"Tail", 24, 0, {0, 90, -20}}});
    return record;
  }

  ZRenderD3DDll renderer;
  ZPrimControlWintel* prims = new ZPrimControlWintel();
  PrimBufferWriter scene;
};

TEST_F(PrimControlSkeletonTest, ASkinnedRecordsBlocksGiveItsSkeleton) {
  u32 skinned = SkinnedRecord();
  u32 mesh = scene.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  scene.Install(&renderer, scene.Size());
  // A record that is not skinned gives null without an error; the check of the log at the end
  // covers this call too.
  EXPECT_EQ(prims->GetSkeleton(mesh), nullptr);
  const ZSkeletonData* skeleton = prims->GetSkeleton(skinned);
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->boneCount, 3);
  EXPECT_EQ(prims->GetBoneRecords(skinned), skeleton->boneRecords);
  EXPECT_EQ(skeleton->ParentOf(0), -1);
  EXPECT_EQ(skeleton->ParentOf(2), 0);
  // Names match without regard to case, so "leg" finds "Leg".
  EXPECT_EQ(skeleton->BoneNamed("leg"), 1);
  EXPECT_EQ(skeleton->BoneNamed("Arm"), -1);
  // Ids and indices differ: ids 2, 3 and 24 belong to indices 0, 1 and 2. Id 23 lies below the
  // highest id but has no bone, and 200 lies above it; both give -1.
  EXPECT_EQ(skeleton->BoneIdOf(2), 24);
  EXPECT_EQ(skeleton->BoneIndexOf(24), 2);
  EXPECT_EQ(skeleton->BoneIndexOf(3), 1);
  EXPECT_EQ(skeleton->BoneIndexOf(23), -1);
  EXPECT_EQ(skeleton->BoneIndexOf(200), -1);
  // The bind pose is relative to the parent, the default pose in model space.
  EXPECT_EQ(skeleton->bindBones[1].pos, (ZVec3{10, -40, 0}));
  // The leg stands at (10, 50, 0) and its parent, the hip, at (0, 90, 0), which makes the relative
  // position (10, -40, 0).
  EXPECT_EQ(skeleton->defaultPose[1].pos, (ZVec3{10, 50, 0}));
  EXPECT_EQ(skeleton->defaultPose[2].mat.r[0], (ZVec3{0, 0, 1}));
  // Boxes are optional: a record without them still gives a skeleton, while boxes at a bad offset
  // are refused.
  EXPECT_EQ(skeleton->boneBoxes, nullptr);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(PrimControlSkeletonTest, ADamagedSkeletonIsRefusedAndLoggedOnce) {
  const u32 beyond = 0x7FFFFFF0;
  // Each damage spoils one field of an otherwise good record. The lambdas hold the scene by
  // reference, so they write into the one the loop has just rebuilt.
  const std::vector<std::pair<const char*, std::function<void(u32 record)>>> damages = {
      {"no header", [&](u32 r) { scene.Set<u32>(r, R::SkinDataAt(B::Header), 0); }},
      {"no bones",
       [&](u32 r) { scene.Set<u32>(scene.Get<u32>(r, R::SkinDataAt(B::Header)), B::BoneCountAt, 0); }},
      {"too many bones",
       [&](u32 r) { scene.Set<u32>(scene.Get<u32>(r, R::SkinDataAt(B::Header)), B::BoneCountAt, 256); }},
      {"more bones than records",
       [&](u32 r) { scene.Set<u32>(scene.Get<u32>(r, R::SkinDataAt(B::Header)), B::BoneCountAt, 200); }},
      {"a map longer than the bone ids",
       [&](u32 r) { scene.Set<u32>(scene.Get<u32>(r, R::SkinDataAt(B::Header)), B::MapSizeAt, 257); }},
      {"bind pose past the end", [&](u32 r) { scene.Set<u32>(r, R::SkinDataAt(B::BindBones), beyond); }},
      {"no default pose", [&](u32 r) { scene.Set<u32>(r, R::SkinDataAt(B::DefaultPose), 0); }},
      {"boxes past the end", [&](u32 r) { scene.Set<u32>(r, R::SkinDataAt(B::BoneBoxes), beyond); }},
  };
  for (const auto& [what, damage] : damages) {
    // Starting from an empty scene keeps one damage from carrying over into the next case.
    scene = PrimBufferWriter();
    u32 record = SkinnedRecord();
    damage(record);
    scene.Install(&renderer, scene.Size());
    // A new prim control has no result from an earlier record to answer with.
    auto* fresh = new ZPrimControlWintel();
    renderer.SetPrimControl(fresh);
    log.Clear();
    EXPECT_EQ(fresh->GetSkeleton(record), nullptr) << what;
    // This second request must fail as well, but without adding a second message.
    EXPECT_EQ(fresh->GetBoneRecords(record), nullptr) << what;
    const std::string& text = log.text();
    const size_t first = text.find("ERROR: The skeleton of primitive");
    EXPECT_NE(first, std::string::npos) << what;
    // The first and the last error are the same one. Both searches would also agree on an empty
    // log, which is why the message is looked for first.
    EXPECT_EQ(first, text.rfind("ERROR")) << what << ": logged once";
  }
}

}  // namespace
