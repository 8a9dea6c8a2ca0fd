// Pose composition: channels from the base animation and the queued layers, sampling with cross-fades,
// the aim table and the look-at with its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/drawing/zdrawentry.h"
#include "tests/drawing/skeletontestsupport.h"

namespace {

// Radians per degree: multiplying converts degrees to radians, dividing converts back.
constexpr float Degree = 3.14159265f / 180.0f;

// The angle between two rotations, in degrees.
float AngleBetween(const ZQuat& a, const ZQuat& b) {
  // The absolute value makes q and -q count as the same rotation. Dividing by both lengths lets
  // unnormalized quaternions be compared too, but neither may be zero.
  float dot = std::fabs(QuatDot(a, b)) / std::sqrt(a.LengthSq() * b.LengthSq());
  // The dot product of two unit quaternions is the cosine of half the angle between them, hence
  // the factor 2. Rounding can push it just above 1, where acos would give NaN, so it is capped.
  return 2.0f * std::acos(std::min(1.0f, dot)) / Degree;
}

// Puts one human with its bone modifier into the bind pose, so that a test can run a single stage
// of the pose code on known bones.
class PoseTest : public SkeletonTest {
 protected:
  // Members are initialized in the order of their declaration, not of this list, so character has
  // to stay declared before modifier, which is read from it.
  PoseTest() : character(AddHuman(human)), modifier(character->GetBoneModifier()) {
    character->SetAnimState(&anims);
    // Rotation and position are both taken from the reference skeleton. The arrays hold 32 bones,
    // so boneCount must not exceed that.
    for (int i = 0; i < human.data.boneCount; ++i) {
      bones[i] = {};
      ZBoneModifyBase::CopyBoneRotation(&bones[i], human.reference[size_t(i)].rotation);
      bones[i].pos = human.reference[size_t(i)].position;
    }
    // This has to follow the loop, which clears bone 0 and stores a rotation in it like in the
    // others.
    bones[0].mat.SetIdentity();
  }

  TestAnimSet anims;
  TestHuman* character;
  ZBoneModifyBase* modifier;
  ZMatPos bones[32] = {};
  ZBoneHistory history[32] = {};
  ZBoneChannel channels[32] = {};
};

// The fade weight is the square of the elapsed share of the fade: after 0.25 of 0.5 seconds it is
// 0.5 squared, a quarter of the 80 degrees between the tracks.
TEST_F(PoseTest, ATrackChangeFadesInQuadraticallyAfterTheFirstFrame) {
  u32 set = anims.AddSet({2, 2}, 0.0f);
  u32 first = anims.GetTrack(set, 0);
  // Both tracks start at 0 degrees; raising the second one's base to 80 gives the fade a known
  // distance to cover.
  anims.tracks[anims.GetTrack(set, 1)].baseDegrees = 80.0f;
  u32 second = anims.GetTrack(set, 1);
  ZMatPos bone = {};
  ZBoneHistory memory = {};
  // The zeroed history marks a bone that was not sampled before, so the 0.5 second fade in this
  // channel has nothing to start from and is passed over.
  modifier->SampleBone(&bone, &memory, &anims, {first, 0, 0.5f, 0, 0, 0, nullptr, 0});
  EXPECT_LT(AngleBetween(ZBoneModifyBase::BoneRotation(bone), TestAnimSet::TurnY(0)), 0.01f)
      << "no history: at once";

  ZBoneChannel change = {second, 0, 0.5f, 0, 0, 0, nullptr, 0};
  // The first sample with the new track still returns the old rotation. It starts the fade, which
  // then advances with the frame time passed to NextFrame.
  modifier->SampleBone(&bone, &memory, &anims, change);
  EXPECT_LT(AngleBetween(ZBoneModifyBase::BoneRotation(bone), TestAnimSet::TurnY(0)), 0.01f)
      << "the fade starts";
  NextFrame(0.25f);
  modifier->SampleBone(&bone, &memory, &anims, change);
  EXPECT_NEAR(AngleBetween(ZBoneModifyBase::BoneRotation(bone), TestAnimSet::TurnY(0)), 20.0f, 0.05f)
      << "halfway through the fade is a quarter of the way";
  // The second quarter second completes the 0.5 second fade, so the new track now counts in full.
  NextFrame(0.25f);
  modifier->SampleBone(&bone, &memory, &anims, change);
  EXPECT_LT(AngleBetween(ZBoneModifyBase::BoneRotation(bone), TestAnimSet::TurnY(80)), 0.01f);
  EXPECT_EQ(bone.pos, (ZVec3{0, 2, 0}));
}

TEST_F(PoseTest, ABoneWithoutTrackKeepsItsHistoryAndOffsetsAddOnTop) {
  ZMatPos bone = {};
  ZBoneHistory memory = {TestAnimSet::TurnY(30), {1, 2, 3}, 0, 0};
  // An empty channel has track 0, which stands for no track. The history is then copied unchanged,
  // so the results can be compared exactly.
  modifier->SampleBone(&bone, &memory, &anims, {});
  EXPECT_EQ(ZBoneModifyBase::BoneRotation(bone), memory.rotation);
  EXPECT_EQ(bone.pos, (ZVec3{1, 2, 3}));

  u32 set = anims.AddSet({2}, 10.0f);
  ZBoneOffset offset = {TestAnimSet::TurnY(5), {0, 0, 7}};
  ZBoneHistory fresh = {};
  modifier->SampleBone(&bone, &fresh, &anims, {anims.GetTrack(set, 0), 4, 0, 0, 0, 0, &offset, 0});
  // The track's base of 10 degrees, 4 more for frame 4 and the offset's 5 make 19.
  EXPECT_LT(AngleBetween(ZBoneModifyBase::BoneRotation(bone), TestAnimSet::TurnY(19)), 0.01f);
  EXPECT_EQ(bone.pos, (ZVec3{4, 2, 7}));
}

// Runs the two channel stages in order: FillBaseChannels writes what the base animation plays,
// then BuildChannels lays the queued layers over it in the order they were added.
TEST_F(PoseTest, LayersTakeUnlockedBonesTheirPartnersBlendAndAStoppingLayerTakesAll) {
  // The base animation drives the chest (bone 2) and the neck (bone 4, locked).
  character->GetBoneAnim(2)->track = 98;
  character->GetBoneAnim(2)->currentFrame = 7;
  ZBoneAnimState* neck = character->GetBoneAnim(4);
  // Flag 2 locks the bone. Its time then comes from loopTime wrapped into length, 25 modulo 10 =
  // 5, while the unlocked chest uses currentFrame.
  neck->flags = 2;
  neck->track = 99;
  neck->loopTime = 25;
  neck->length = 10;
  // The numbers in a set are not bone indices: by the checks below, 2 ends up on bone 1, 11 on
  // bone 2 and 22 on bone 4.
  u32 layer = anims.AddSet({2, 11, 22, 77}, 0), partner = anims.AddSet({11}, 0), last = anims.AddSet({22}, 0);
  u32 partnered = ZBoneModifyLayer::PartnerNext, stop = ZBoneModifyLayer::StopHere;
  // The fourth argument depends on the layer's role: here 0.2 becomes the cross-fade, while for
  // the partner layer that follows, 0.75 becomes the blend weight. PartnerNext ties the two
  // together.
  modifier->AddFrame(nullptr, layer, 3, 0.2f, &partnered);
  modifier->AddFrame(nullptr, partner, 8, 0.75f, nullptr);
  modifier->AddFrame(nullptr, last, 9, 0.1f, &stop);

  modifier->FillBaseChannels(channels, character);
  EXPECT_TRUE(channels[4].locked);
  EXPECT_FLOAT_EQ(channels[4].time, 5.0f) << "a locked bone's looping time wrapped into the length";
  EXPECT_FLOAT_EQ(channels[2].time, 7.0f);

  modifier->BuildChannels(&anims, &human.data, channels, character, bones);
  EXPECT_EQ(channels[1].track, anims.GetTrack(layer, 0));
  EXPECT_FLOAT_EQ(channels[1].time, 3.0f);
  EXPECT_EQ(channels[2].track, anims.GetTrack(layer, 1));
  EXPECT_FLOAT_EQ(channels[2].crossFade, 0.2f);
  EXPECT_EQ(channels[2].partnerTrack, anims.GetTrack(partner, 0));
  EXPECT_FLOAT_EQ(channels[2].partnerTime, 8.0f);
  EXPECT_FLOAT_EQ(channels[2].partnerWeight, 0.75f);
  EXPECT_TRUE(character->GetBoneAnim(2)->layerTookOver);
  EXPECT_EQ(channels[3].track, 0u) << "no layer animates it";
  // The first layer left the locked neck alone; the stopping layer comes last and takes it.
  EXPECT_FALSE(neck->layerTookOver);
  // The set of the stopping layer names 22 just as the first layer's does, but StopHere lets it
  // override the lock.
  EXPECT_EQ(channels[4].track, anims.GetTrack(last, 0));
  EXPECT_FLOAT_EQ(channels[4].time, 9.0f);
}

// Suppression clears the queued layers and both requests inside BuildChannels, so nothing is left
// over for a later frame. Bone 2 would otherwise have received the layer's track.
TEST_F(PoseTest, ALayerSuppressingCharacterDropsLayersAndRequests) {
  modifier->AddFrame(nullptr, anims.AddSet({11}, 0), 3, 0.2f, nullptr);
  modifier->SetAim(1.0f, {0, 0, 100}, 0);
  modifier->SetLookAt(1.0f, {0, 0, 100});
  character->SetSuppressLayers(true);
  modifier->BuildChannels(&anims, &human.data, channels, character, bones);
  EXPECT_EQ(modifier->GetLayerCount(), 0);
  EXPECT_EQ(modifier->GetAimWeight(), 0.0f);
  EXPECT_EQ(modifier->GetLookWeight(), 0.0f);
  EXPECT_EQ(channels[2].track, 0u);
}

TEST_F(PoseTest, AimTracksTakeTheAimKeysAndHoldOnlyChangesTheirFade) {
  u32 aim = anims.AddSet({15, 16}, 0);
  ZBoneOffset records[32] = {};
  // The channels point into records, one entry per bone index, so the array has to outlive their
  // use.
  character->SetAimTracks(aim, records);
  // Straight ahead at the default height: 90 degrees, level.
  modifier->SetAim(1.0f, {0, 113, 500}, 0);
  modifier->BuildChannels(&anims, &human.data, channels, character, bones);
  EXPECT_EQ(channels[7].track, anims.GetTrack(aim, 0));
  EXPECT_EQ(channels[7].partnerTrack, anims.GetTrack(aim, 0));
  // AimKeyTimes gives 66 and 1 for 90 degrees; the channel holds both reduced by one, 65 and 0.
  // With a weight of 1 the partner key counts in full.
  EXPECT_FLOAT_EQ(channels[7].time, 65.0f);
  EXPECT_FLOAT_EQ(channels[7].partnerTime, 0.0f);
  EXPECT_FLOAT_EQ(channels[7].partnerWeight, 1.0f);
  EXPECT_FLOAT_EQ(channels[7].crossFade, ZBoneModifyBase::AimCrossFade);
  EXPECT_EQ(channels[7].offset, &records[7]);

  character->player = true;
  // No new SetAim is needed: building the channels leaves the aim request in place.
  modifier->BuildChannels(&anims, &human.data, channels, character, bones);
  EXPECT_FLOAT_EQ(channels[8].time, 16.0f) << "a player's aim: the angle's frame, no partner";
  EXPECT_EQ(channels[8].partnerTrack, 0u);

  modifier->SetAimHold(true);
  // Clearing the channels shows what a held aim writes: the track stays 0 and the cross-fade is
  // the one value checked to change.
  memset(static_cast<void*>(channels), 0, sizeof channels);
  modifier->BuildChannels(&anims, &human.data, channels, character, bones);
  EXPECT_EQ(channels[7].track, 0u) << "held: the channel keeps what it had";
  EXPECT_FLOAT_EQ(channels[7].crossFade, ZBoneModifyBase::AimHoldCrossFade);
}

// ComposePose is handed empty channels and fills them from the character's bone animation itself,
// then samples the bones and chains them from parent to child into model space.
TEST_F(PoseTest, TheComposedPoseIsInModelSpace) {
  u32 set = anims.AddSet({2}, 90.0f);
  character->GetBoneAnim(1)->track = anims.GetTrack(set, 0);
  character->GetBoneAnim(1)->currentFrame = 0;
  // Without history the other bones take their history: the bind pose.
  for (int i = 0; i < human.data.boneCount; ++i)
    history[i] = {human.reference[size_t(i)].rotation, human.reference[size_t(i)].position, 0, 0};
  modifier->ComposePose(character, bones, history, channels);
  EXPECT_EQ(bones[1].pos, (ZVec3{0, 2, 0})) << "the pelvis where its track put it";
  // The chest sits 40 above the pelvis in the pelvis's frame, turned a quarter about y.
  EXPECT_LT(Vec3Distance(bones[2].pos, ZVec3{0, 42, 0}), 1e-3f);
  // Five below the pelvis at height 2 gives y = -3. The 10 units sideways are carried from the x
  // axis onto the z axis by the quarter turn.
  EXPECT_LT(Vec3Distance(bones[14].pos, ZVec3{0, -3, -10}), 1e-3f)
      << "the right thigh turned with the pelvis";
  EXPECT_TRUE(modifier->GetBoundsHalfSize().x > 0.0f);
}

TEST_F(PoseTest, ThePlayersCorrectionLiftsItsBones) {
  human.data.named.correction[0] = 9;
  human.data.named.correction[1] = 13;
  ZVec3 before = bones[9].pos;
  modifier->ApplyRagdollBones(bones, &human.data, character);
  EXPECT_EQ(bones[9].pos, before) << "not a player";
  modifier->SetPlayerFlag(true);
  // Both the modifier's flag and the character's own are set before the lift is expected. The
  // first call changed nothing, so the 10 units are added to the bind position once.
  character->player = true;
  modifier->ApplyRagdollBones(bones, &human.data, character);
  EXPECT_EQ(bones[9].pos.z, before.z + 10.0f);
  EXPECT_EQ(bones[13].pos.z, human.reference[13].position.z + 10.0f);
}

TEST_F(PoseTest, ThePlayersSpineTwistsTowardTheLookTarget) {
  human.data.named.spine = 3;
  human.data.named.head = 5;
  modifier->SetPlayerFlag(true);
  ZQuat before = ZBoneModifyBase::BoneRotation(bones[3]);
  modifier->SetAim(1.0f, {0, 0, 100}, 0);
  // The target is level with the head at height 175, so the look direction is at a right angle to
  // the aim along z. The spine takes 0.35 of those 90 degrees, which is 31.5.
  modifier->SetLookAt(1.0f, {100, 175, 0});
  modifier->ApplyLookAt(bones, &human.data, character);
  // Looking to the side: acos(0) x 0.35.
  EXPECT_NEAR(AngleBetween(before, ZBoneModifyBase::BoneRotation(bones[3])), 90.0f * 0.35f, 0.1f);
}

struct AimCase {
  float degrees;
  float time, partnerTime, weight;
};

class AimTableTest : public ::testing::TestWithParam<AimCase> {};

TEST_P(AimTableTest, TheAngleSelectsTwoKeysAndTheirBlend) {
  float time, partnerTime, weight;
  // The angle goes in as radians. The weight is the share of the partner key: 0 plays the first
  // key alone, 1 the partner alone.
  ZBoneModifyBase::AimKeyTimes(GetParam().degrees * Degree, 1.0f, &time, &partnerTime, &weight);
  EXPECT_FLOAT_EQ(time, GetParam().time);
  EXPECT_FLOAT_EQ(partnerTime, GetParam().partnerTime);
  EXPECT_NEAR(weight, GetParam().weight, 1e-5f);
}

// Between 45 and 90 the weight is (angle - 45) / 45, so 67.5 gives 0.5; between 90 and 135 it
// falls again. Both rows reach key 1 in full at 90, so the blend has no jump there. The outer rows
// span 30 degrees, so 30 gives (30 - 15) / 30 = 0.5.
INSTANTIATE_TEST_SUITE_P(Angles, AimTableTest,
                         ::testing::Values(AimCase{90, 66, 1, 1},   // the 90..135 row takes 90
                                           AimCase{45, 131, 1, 0},  // the 45..90 row takes 45
                                           AimCase{67.5f, 131, 1, 0.5f}, AimCase{135, 66, 1, 0},
                                           AimCase{150, 261, 66, 0.5f}, AimCase{30, 196, 131, 0.5f},
                                           AimCase{5, 196, 131, 0},     // below 15 degrees: 15
                                           AimCase{175, 261, 66, 0}));  // above 165: 165

// Look-at ------------------------------------------------------------------------------------------------

class LookAtTest : public PoseTest {
 protected:
  LookAtTest() { human.data.named.head = 5; }

  // The head's model rotation after looking at the target with the weight.
  ZQuat LookAt(float weight, const ZVec3& target) {
    // The request is renewed on each call because ApplyLookAt uses it up.
    modifier->SetLookAt(weight, target);
    modifier->ApplyLookAt(bones, &human.data, character);
    ZQuat q;
    Mat3ToQuat(q, ZBoneModifyBase::ModelBoneMatrix(bones, 5, &human.data).mat);
    return q;
  }
  // The look matrix of a direction, as the limits left it.
  static ZQuat LookMatrix(const ZVec3& d) {
    ZMat3 look;
    // The direction must have unit length. For (0, 0, -1) row 1 becomes (-1, 0, 0) and row 0
    // becomes (0, 1, 0), so row 0 points up.
    look.r[2] = d;
    look.r[1] = Vec3Cross({0, 1, 0}, d);
    look.r[1].NormalizeUnlessZero();
    look.r[0] = Vec3Cross(d, look.r[1]);
    ZQuat q;
    Mat3ToQuat(q, look);
    return q;
  }
};

TEST_F(LookAtTest, AWeightOfOneReplacesTheHead) {
  // The target lies along +z but the expected direction along -z: the look matrix keeps x and y
  // and negates z.
  EXPECT_LT(AngleBetween(LookAt(1.0f, {0, 175, 1000}), LookMatrix({0, 0, -1})), 0.01f);
  EXPECT_EQ(modifier->GetLookWeight(), 0.0f) << "a request lasts one frame";
}

TEST_F(LookAtTest, AHalfWeightTurnsTheHeadHalfway) {
  ZQuat before;
  Mat3ToQuat(before, ZBoneModifyBase::ModelBoneMatrix(bones, 5, &human.data).mat);
  ZQuat after = LookAt(0.5f, {0, 175, 1000});
  float whole = AngleBetween(before, LookMatrix({0, 0, -1}));
  // With a small angle the half-degree tolerance would prove little, so the turn has to be a
  // substantial one.
  ASSERT_GT(whole, 30.0f);
  EXPECT_NEAR(AngleBetween(before, after), whole / 2, 0.5f);
  // Being half the angle away from both ends places the result on the shortest arc between them,
  // not merely at the right distance from one.
  EXPECT_NEAR(AngleBetween(after, LookMatrix({0, 0, -1})), whole / 2, 0.5f);
}

struct LimitCase {
  const char* name;
  ZVec3 target;  // from the head at (0, 175, 0)
  ZVec3 limited;
};

// The parameter comes in through WithParamInterface because LookAtTest already derives from the
// gtest base class, which TestWithParam would bring in a second time.
class LookLimitTest : public LookAtTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LookLimitTest, TheHeadTurnsNoFurtherThanItsLimits) {
  ZQuat head = LookAt(1.0f, GetParam().target + ZVec3{0, 175, 0});
  ZVec3 d = GetParam().limited;
  d.Normalize();
  EXPECT_LT(AngleBetween(head, LookMatrix(d)), 0.05f) << GetParam().name;
}

// The limits are 70 degrees to either side, 40 up and 60 down. The target (0, 100, 10) stands
// about 84 degrees up and is held at 40; (50, 0, 100) is about 27 degrees aside and passes
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Directions, LookLimitTest,
    ::testing::Values(LimitCase{"ahead", {0, 0, 100}, {0, 0, -1}},
                      LimitCase{"side within", {50, 0, 100}, {50, 0, -100}},
                      LimitCase{"far side", {100, 0, 0}, {std::sin(70 * Degree), 0, -std::cos(70 * Degree)}},
                      LimitCase{
                          "other side", {-100, 0, 1}, {-std::sin(70 * Degree), 0, -std::cos(70 * Degree)}},
                      LimitCase{"up", {0, 100, 10}, {0, std::tan(40 * Degree), -1}},
                      LimitCase{"down", {0, -100, 10}, {0, -std::tan(60 * Degree), -1}}),
    [](const auto& info) {
      std::string name = info.param.name;
      // gtest accepts letters, digits and underscores in parameter names, so "far side" has to
      // become "far_side".
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(LookAtTest, WithoutLookWeightTheDirectionIsForgotten) {
  LookAt(1.0f, {0, 175, 100});
  EXPECT_NE(modifier->GetLookDirection(), (ZVec3{0, 0, 0}));
  modifier->SetAim(1.0f, {0, 0, 100}, 0);
  // Even with a look weight of 0 the call has effects: it resets the stored direction and uses up
  // the aim request.
  LookAt(0.0f, {0, 175, 100});
  EXPECT_EQ(modifier->GetLookDirection(), (ZVec3{0, 0, 0}));
  EXPECT_EQ(modifier->GetAimWeight(), 0.0f);
}

}  // namespace
