// The bone modifier: queued layers, attachments, bone queries, the ragdoll switch and its saved form.
#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "tests/common/savedrecord.h"
#include "tests/drawing/skeletontestsupport.h"

namespace {

class BoneModifierTest : public SkeletonTest {
 protected:
  // The modifier is read from the character, so character has to stay declared before it: members
  // are initialised in order of declaration.
  BoneModifierTest() : character(AddHuman(human)), modifier(character->GetBoneModifier()) {}

  // Each call makes a new geom, even under a name already used.
  ZBaseGeom* Item(const char* name) { return Make(name, "ZGEOM", root->GetNode()); }

  TestHuman* character;
  ZBoneModifyBase* modifier;
};

// Track sets 10 to 13 fill the four layers and 14 is refused with a log line. The layers keep the
// address of the caller's flags and not a copy, so the array must live as long as they do.
TEST_F(BoneModifierTest, AFifthLayerInOneFrameIsDroppedAndTheFourStay) {
  u32 flags[5] = {0, 1, 2, 3, 4};
  for (int i = 0; i < 5; ++i) modifier->AddFrame(nullptr, u32(10 + i), float(i), 0.25f, &flags[i]);
  EXPECT_TRUE(log.Contains("ZBoneModifyBase::AddFrame more than 4"));
  ASSERT_EQ(modifier->GetLayerCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(modifier->GetLayer(i).trackSet, u32(10 + i));
    EXPECT_EQ(modifier->GetLayer(i).flags, &flags[i]);
  }
  modifier->ResetFrame();
  modifier->AddFrame(nullptr, 20, 0, 0, nullptr);
  EXPECT_EQ(modifier->GetLayerCount(), 1) << "the owner's reset makes room for the next frame";
}

// An attachment is identified by item and bone together. Repeating a pair still answers true but
// only logs and leaves the record as it was, so the first offset survives the second call, which
// passes none. Looking up an item with two attachments finds the earlier one, here bone 21.
TEST_F(BoneModifierTest, AttachingKeepsOneRecordPerItemAndBone) {
  ZBaseGeom* sword = Item("sword");
  ZVec3 offset = {1, 2, 3};
  EXPECT_TRUE(modifier->AttachBaseGeomToBone(sword, 21, nullptr, &offset));
  EXPECT_TRUE(modifier->AttachBaseGeomToBone(sword, 21, nullptr, nullptr));
  EXPECT_TRUE(
      log.Contains("IMPORTANT: ZBoneModifyBase::AttachBaseGeomToBone -> item [sword] already attached"));
  EXPECT_EQ(modifier->GetAttachmentCount(), 1);
  EXPECT_TRUE(modifier->AttachBaseGeomToBone(sword, 17, nullptr, nullptr));
  EXPECT_EQ(modifier->GetAttachmentCount(), 2) << "another bone is another attachment";
  EXPECT_EQ(modifier->GetAttachedBone(sword), 21u);
  EXPECT_EQ(modifier->GetAttachment(0).offset, offset);

  // Removing the first of two records moves the last into its place, so indices are not stable
  // across a detach.
  modifier->DetachBaseGeom(sword, 21);
  ASSERT_EQ(modifier->GetAttachmentCount(), 1);
  EXPECT_EQ(modifier->GetAttachedBone(sword), 17u) << "the last attachment took the free place";
  // The sword is still held at bone 17, yet detaching from 21 counts as not attached, because the
  // bone must match too.
  modifier->DetachBaseGeom(sword, 21);
  EXPECT_TRUE(log.Contains("WARNING: tried to detach \"sword\" but geom was not attached!"));
  modifier->DetachBaseGeom(nullptr, 21);
  EXPECT_TRUE(log.Contains("WARNING: tried to detach \"<none>\" but geom was not attached!"));
  EXPECT_EQ(modifier->GetAttachedBone(Item("shield")), 0u);
}

// Every ring is a separate geom, so none is taken for a repeat and the ninth meets the limit of
// eight.
TEST_F(BoneModifierTest, ANinthAttachmentIsRefused) {
  for (u32 bone = 0; bone < 8; ++bone)
    ASSERT_TRUE(modifier->AttachBaseGeomToBone(Item("ring"), bone, nullptr, nullptr));
  EXPECT_FALSE(modifier->AttachBaseGeomToBone(Item("ring"), 9, nullptr, nullptr));
  EXPECT_EQ(modifier->GetAttachmentCount(), 8);
}

// GetBoneWorld takes a bone index and answers false outside the range, while GetBoneMatPos takes a
// bone id and goes through the map. Index 5 is the head, but id 21 leads to index 13.
TEST_F(BoneModifierTest, BonesAreReadFromTheDefaultPoseThroughTheBoneMap) {
  ZMat3 mat;
  ZVec3 pos;
  EXPECT_TRUE(modifier->GetBoneWorld(&mat, &pos, 5, character));
  EXPECT_EQ(pos, (ZVec3{0, 175, 0}));
  EXPECT_FALSE(modifier->GetBoneWorld(&mat, &pos, human.data.boneCount, character))
      << "one past the last bone";
  EXPECT_FALSE(modifier->GetBoneWorld(&mat, &pos, -1, character));

  modifier->GetBoneMatPos(&mat, &pos, 21, character);  // the left hand
  EXPECT_EQ(pos, (ZVec3{-20, 100, 0}));
  // The map has 24 entries, so 77 lies past its end; the call answers the origin and logs a
  // warning.
  modifier->GetBoneMatPos(&mat, &pos, 77, character);
  EXPECT_EQ(pos, (ZVec3{0, 0, 0}));
  EXPECT_TRUE(log.Contains("WARNING: ZBoneModifyBase::GetBoneMatPos got invalid bone id 77"));
}

// While aiming, the hand's own frame is replaced: the item's first axis points along the aim and
// its place lies 20 units from the aim's origin. With the target at z = 500 and height 160, the
// direction is (0, 0, 1), which puts the item at z = 20.
TEST_F(BoneModifierTest, AnItemInTheAimingHandPointsAtTheTargetWhileAiming) {
  ZBaseGeom* gun = Item("gun");
  modifier->AttachBaseGeomToBone(gun, ZBoneModifyBase::AimHandKey, nullptr, nullptr);
  ZMat3 mat;
  ZVec3 pos;
  ASSERT_TRUE(modifier->GetAttachmentMatrix(&mat, &pos, gun, character));
  EXPECT_EQ(pos, (ZVec3{-20, 100, 0})) << "not aiming: the hand's own place";
  modifier->SetAim(1.0f, {0, 160, 500}, 0);
  ASSERT_TRUE(modifier->GetAttachmentMatrix(&mat, &pos, gun, character));
  EXPECT_EQ(mat.r[0], (ZVec3{0, 0, 1}));
  EXPECT_EQ(pos, (ZVec3{0, 160, 20})) << "20 along the aim from its origin";
  EXPECT_FALSE(modifier->GetAttachmentMatrix(&mat, &pos, Item("other"), character));
}

TEST_F(BoneModifierTest, BoundsHoldEveryBoneBoxAndPointsNearABone) {
  modifier->UpdateBoneBounds(human.model.data(), human.boxes.data());
  // Boxes reach 4 beyond the bones. In y they span -4 (toes) to 179 (head), so the centre is 87.5
  // and the half size 91.5; in z they span -4 to 14, giving 5 and 9.
  EXPECT_EQ(modifier->GetBoundsCentre(), (ZVec3{0, 87.5f, 5}));
  EXPECT_EQ(modifier->GetBoundsHalfSize(), (ZVec3{24, 91.5f, 9}));
  // The widened head box ends at 4 + 5 = 9, between the two points tried. Both lie inside the
  // overall bounds, which reach z = 14, so it is the box that refuses the second.
  EXPECT_TRUE(modifier->PointInBones({0, 175, 8.9f}, human.model.data(), human.boxes.data()))
      << "within the head's box widened by 5";
  EXPECT_FALSE(modifier->PointInBones({0, 175, 9.1f}, human.model.data(), human.boxes.data()));
  EXPECT_FALSE(modifier->PointInBones({0, 300, 0}, human.model.data(), human.boxes.data()))
      << "outside the bounds";

  float extent[4];
  ZMat3 camera;
  camera.SetIdentity();
  // The camera position is added to each point. The front of a box at z = 0 is then at depth 100 -
  // 4 = 96, the hand's outer edge at x = -24, and the top of the head at 175 + 4 - 100 = 79.
  ASSERT_TRUE(modifier->GetProjectedExtent(character, extent, camera, {0, -100, 100}));
  EXPECT_FLOAT_EQ(extent[0], -24.0f / 96.0f) << "the left hand's box, nearest the camera";
  EXPECT_FLOAT_EQ(extent[3], 79.0f / 96.0f) << "the head's box";
  EXPECT_FLOAT_EQ(extent[2], -1.0f) << "the feet";
}

// The counter is still 0 at the first update, so a remembered frame that began as 0 would make
// that update look like a repeat. A real repeat within one frame is logged.
TEST_F(BoneModifierTest, UpdateRunsOncePerFrame) {
  ZMat3 mat;
  ZVec3 velocity;
  ASSERT_EQ(system->GetFrameCounter(), 0u);
  EXPECT_FALSE(modifier->Update(character, &mat, &velocity)) << "no ragdoll";
  EXPECT_FALSE(log.Contains("twice")) << "the first update, in the program's first frame";
  NextFrame();
  EXPECT_FALSE(modifier->Update(character, &mat, &velocity));
  EXPECT_FALSE(log.Contains("twice"));
  EXPECT_FALSE(modifier->Update(character, &mat, &velocity));
  EXPECT_TRUE(log.Contains("ZBoneModifyBase::Update twice in same frame"));
}

// Ragdoll switch --------------------------------------------------------------------------------------

struct BoneCountCase {
  // Length of the chain, and whether it may have a ragdoll.
  int bones;
  bool ragdoll;
};

class RagdollBoneCountTest : public SkeletonTest, public ::testing::WithParamInterface<BoneCountCase> {};

// A refused skeleton must also leave the pool untouched, so the active count is checked along with
// the answer and the warning.
TEST_P(RagdollBoneCountTest, SkeletonsOfUpTo96BonesCanHaveARagdoll) {
  TestSkeleton chain(TestSkeleton::Chain(GetParam().bones));
  TestHuman* body = AddHuman(chain);
  EXPECT_EQ(body->GetBoneModifier()->ActivateRagdoll(body, true, true, false), GetParam().ragdoll);
  EXPECT_EQ(log.Contains("WARNING: ZBoneModifyBase::ActivateRagdoll(..): Too many bones.\n"),
            !GetParam().ragdoll);
  EXPECT_EQ(Pool()->CountActive(), GetParam().ragdoll ? 1 : 0);
}

// The last count accepted and the first one refused.
INSTANTIATE_TEST_SUITE_P(Bones, RagdollBoneCountTest,
                         ::testing::Values(BoneCountCase{96, true}, BoneCountCase{97, false}));

// After the character, the arguments switch the ragdoll on or off, allow it to settle, and ask for
// the pool's extra one. Switching on again keeps the ragdoll but applies the new settle setting.
// Switching off returns it to the pool, goes back to animation and tells the character that a
// ragdoll was left.
TEST_F(BoneModifierTest, TheSwitchTakesAndGivesBackTheRagdoll) {
  ASSERT_TRUE(modifier->ActivateRagdoll(character, true, false, false));
  ZRagdoll* ragdoll = modifier->GetRagdoll();
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_TRUE(modifier->IsRagdollActive());
  EXPECT_FALSE(modifier->IsAnimDriven());
  EXPECT_FALSE(ragdoll->IsSettleAllowed());
  EXPECT_TRUE(modifier->ActivateRagdoll(character, true, true, false));
  EXPECT_EQ(modifier->GetRagdoll(), ragdoll) << "a second switch keeps the ragdoll";
  EXPECT_TRUE(ragdoll->IsSettleAllowed());

  ZVec3 head;
  EXPECT_TRUE(modifier->GetRagdollParticle(&head, 0));
  EXPECT_NEAR(head.y, 175.0f, 3.0f)
      << "the head particle starts at the head bone, as the joint limits leave it";

  EXPECT_TRUE(modifier->ActivateRagdoll(character, false, true, false));
  EXPECT_EQ(modifier->GetRagdoll(), nullptr);
  EXPECT_EQ(Pool()->CountActive(), 0);
  EXPECT_EQ(character->GetLeftRagdollCount(), 1);
  EXPECT_TRUE(modifier->IsAnimDriven());
  // Without a ragdoll the call answers false and also clears the output, which held the earlier
  // head position.
  EXPECT_FALSE(modifier->GetRagdollParticle(&head, 0));
  EXPECT_EQ(head, (ZVec3{0, 0, 0}));
}

// Taking every scene ragdoll leaves the extra one free, as it is not counted among them; only a
// call that asks for it gets it.
TEST_F(BoneModifierTest, NoRagdollWhenThePoolHasNoneFree) {
  for (int i = 0; i < ZRenderBaseDll::SceneRagdolls; ++i) ASSERT_NE(Pool()->Get(false), nullptr);
  EXPECT_FALSE(modifier->ActivateRagdoll(character, true, true, false));
  EXPECT_TRUE(modifier->ActivateRagdoll(character, true, true, true)) << "the extra ragdoll is still free";
  EXPECT_EQ(modifier->GetRagdoll(), Pool()->GetExtra());
}

// Saved games -------------------------------------------------------------------------------------------

class BoneModifierSaveTest : public BoneModifierTest {
 protected:
  static std::vector<u8> Saved(ZBoneModifyBase* source) { return SavedRecord(source, SAVEBUFFER_RENDER); }
  static bool LoadInto(ZBoneModifyBase* target, const std::vector<u8>& bytes) {
    return LoadRecord(target, bytes, SAVEBUFFER_RENDER);
  }
};

// The restored modifier starts with 0 bones, so its matching count can only come from the record.
// Afterwards both modifiers refer to the same ragdoll, because the record names it by pool index.
TEST_F(BoneModifierSaveTest, AttachmentsFlagsAndTheRagdollComeBack) {
  ZBaseGeom* sword = Item("sword");
  ZMat3 turned = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  ZVec3 offset = {4, 5, 6};
  modifier->AttachBaseGeomToBone(sword, 17, &turned, &offset);
  modifier->SetPlayerFlag(true);
  ASSERT_TRUE(modifier->ActivateRagdoll(character, true, true, false));
  std::vector<u8> saved = Saved(modifier);
  // The record takes 14 bytes plus 56 for each attachment, so 70 here. The ragdoll's index fills
  // the last four.
  ASSERT_EQ(saved.size(), 1 + 4 + 4 + 1 + (4 + 4 + 12 + 36) + 4u);
  EXPECT_EQ(saved[saved.size() - 4], 1) << "the ragdoll's pool index: slot 0 + 1";

  ZBoneModifyBase restored(character, 0);
  ASSERT_TRUE(LoadInto(&restored, saved));
  EXPECT_EQ(restored.GetBoneCount(), human.data.boneCount);
  EXPECT_TRUE(restored.GetPlayerFlag());
  ASSERT_EQ(restored.GetAttachmentCount(), 1);
  EXPECT_EQ(restored.GetAttachedBone(sword), 17u);
  EXPECT_EQ(restored.GetAttachment(0).rotation, turned);
  EXPECT_EQ(restored.GetAttachment(0).offset, offset);
  EXPECT_EQ(restored.GetRagdoll(), modifier->GetRagdoll());
  // Only one of them may give the ragdoll back.
  restored.ActivateRagdoll(character, false, true, false);
  modifier->ActivateRagdoll(character, true, true, false);
}

TEST_F(BoneModifierSaveTest, TheCharacterCarriesItsModifierInItsRecord) {
  modifier->AttachBaseGeomToBone(Item("sword"), 17, nullptr, nullptr);
  const std::vector<u8> bytes = SavedRecord(character, SAVEBUFFER_RENDER);
  TestHuman* other = AddHuman(human);
  // Drops the modifier AddHuman supplied, so the load has to create one.
  other->SetBoneModifier(nullptr);
  ASSERT_TRUE(LoadRecord(other, bytes, SAVEBUFFER_RENDER));
  ASSERT_NE(other->GetBoneModifier(), nullptr) << "made for the record";
  EXPECT_EQ(other->GetBoneModifier()->GetAttachmentCount(), 1);
  EXPECT_EQ(other->GetBoneModifier()->GetBoneCount(), human.data.boneCount);
}

// The target begins with 3 bones and one attachment, values the record does not carry, so a load
// that had changed anything before refusing would show.
TEST_F(BoneModifierSaveTest, MoreThanEightAttachmentsFailTheLoadCleanly) {
  std::vector<u8> saved = Saved(modifier);
  saved[5] = 9;  // the attachment count
  // Room for nine attachments of 56 bytes is added, so the load fails because of the count and not
  // because the record is too short.
  saved.resize(saved.size() + 9 * 56, 0);
  ZBaseGeom* ring = Item("ring");
  ZBoneModifyBase target(character, 3);
  target.AttachBaseGeomToBone(ring, 2, nullptr, nullptr);
  EXPECT_FALSE(LoadInto(&target, saved));
  EXPECT_TRUE(log.Contains("ERROR: A saved bone modifier claims 9 attachments (at most 8)"));
  EXPECT_EQ(target.GetAttachmentCount(), 1) << "unchanged";
  EXPECT_EQ(target.GetBoneCount(), 3);
}

TEST_F(BoneModifierSaveTest, ARagdollIndexThePoolLacksFailsTheLoad) {
  std::vector<u8> saved = Saved(modifier);
  // Indices are saved plus one, so 7 names slot 6.
  saved[saved.size() - 4] = 7;
  ZBoneModifyBase target(character, 3);
  EXPECT_FALSE(LoadInto(&target, saved));
  EXPECT_EQ(target.GetRagdoll(), nullptr);
}

}  // namespace
