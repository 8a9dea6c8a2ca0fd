/*
 * Builds skeletons, animation tracks and a running scene in code, so that ragdoll and
 * bone-modifier tests need no model files. TestSkeleton derives each pose table from model-space
 * placements and exposes them as pointers in its data; AddHuman hands that data to a character and
 * gives it a modifier of the same bone count. NextFrame moves the frame counter and the clock
 * together, and RunRagdoll steps through it until the modifier reports rest. AlignRests rewrites
 * the rest rotations of the fixture's own skeleton in place, and characters built on it see the
 * change through the same pointers.
 */
#include "tests/drawing/skeletontestsupport.h"

#include <algorithm>
#include <cstring>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(TestHuman, "ZLNKOBJ", 0x207F60, 0);

namespace {

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

// The chest's frame: y along +x, z forward.
ZMat3 ChestFrame() { return ZMat3{{{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}}; }

}  // namespace

// A parent must come before its children in the list, because its placement is read back from
// model while the child is being built. The finished data points into this object's vectors, so
// the skeleton has to stay where it is, unresized, for as long as a character uses it.
TestSkeleton::TestSkeleton(const std::vector<Bone>& bones, int chestId) {
  int count = int(bones.size());
  int ids = 0;
  for (const Bone& bone : bones) ids = std::max(ids, bone.id + 1);
  // The map is indexed by bone id and sized by the highest one: the human's top id is 23, giving
  // 24 entries. Ids no bone claims, such as 13, keep NoBone.
  map.assign(size_t(ids), ZSkeletonData::NoBone);
  records.assign(size_t(count) * ZSkeletonData::BoneRecordBytes, 0);
  for (int i = 0; i < count; ++i) {
    const Bone& bone = bones[size_t(i)];
    ZMatPos placed = {bone.id == chestId ? ChestFrame() : Identity(), bone.pos};
    model.push_back(placed);
    ZMatPos local = placed;
    if (bone.parent >= 0) {
      const ZMatPos& parent = model[size_t(bone.parent)];
      // The bind pose is relative to the parent: the head at 175 under the upright neck at 160
      // gets the local position (0, 15, 0). The root has no parent and keeps its model placement.
      Mat3MultiplyTransposedTo(local.mat, placed.mat, parent.mat);
      local.pos = parent.mat.ParentToLocal(placed.pos - parent.pos);
    }
    bind.push_back(local);
    ZBoneOffset offset;
    Mat3ToQuat(offset.rotation, local.mat);
    offset.position = local.pos;
    reference.push_back(offset);
    rest.push_back(Identity());
    // Centre and half sizes: each box reaches 4 to either side of its bone.
    boxes.push_back({{0, 0, 0}, {4, 4, 4}});
    u8* record = &records[size_t(i) * ZSkeletonData::BoneRecordBytes];
    s32 parent = bone.parent;
    memcpy(record + ZSkeletonData::ParentAt, &parent, 4);
    ZVec3 second = {0, bone.id == chestId ? 20.0f : 0.0f, 0};
    memcpy(record + ZSkeletonData::SecondVectorAt, &second, sizeof second);
    // A bone with id -1 gets no map entry and can be reached by index only. Indices are stored as
    // bytes.
    if (bone.id >= 0) map[size_t(bone.id)] = u8(i);
  }
  data.boneCount = count;
  data.bindBones = bind.data();
  data.defaultPose = model.data();
  data.referencePose = reference.data();
  data.restRotations = rest.data();
  data.boneBoxes = boxes.data();
  data.boneRecords = records.data();
  data.boneMap = map.data();
  data.boneMapSize = int(map.size());
}

std::vector<TestSkeleton::Bone> TestSkeleton::Chain(int count) {
  std::vector<Bone> bones;
  // The first 200 bones get ids 100 to 299 and later ones -1. None is the default chest id 11, so
  // with that default the whole chain is upright.
  for (int i = 0; i < count; ++i) bones.push_back({i < 200 ? i + 100 : -1, i - 1, {0, float(i), 0}});
  return bones;
}

std::vector<TestSkeleton::Bone> TestSkeleton::Human() {
  // The order fixes the bone indices that the parents refer to, and ids differ from them: id 21 is
  // index 13, the left hand.
  return {
      {1, -1, {0, 0, 0}},       // 0 root
      {2, 0, {0, 100, 0}},      // 1 pelvis
      {11, 1, {0, 140, 0}},     // 2 chest
      {12, 2, {0, 150, 0}},     // 3 upper spine
      {22, 3, {0, 160, 0}},     // 4 neck
      {23, 4, {0, 175, 0}},     // 5 head
      {14, 3, {10, 155, 0}},    // 6 right collar
      {15, 6, {20, 155, 0}},    // 7 right upper arm
      {16, 7, {20, 125, 0}},    // 8 right forearm
      {17, 8, {20, 100, 0}},    // 9 right hand
      {18, 3, {-10, 155, 0}},   // 10 left collar
      {19, 10, {-20, 155, 0}},  // 11 left upper arm
      {20, 11, {-20, 125, 0}},  // 12 left forearm
      {21, 12, {-20, 100, 0}},  // 13 left hand
      {3, 1, {10, 95, 0}},      // 14 right thigh
      {4, 14, {10, 50, 0}},     // 15 right shin
      {5, 15, {10, 8, 0}},      // 16 right foot
      {6, 16, {10, 0, 10}},     // 17 right toe
      {7, 1, {-10, 95, 0}},     // 18 left thigh
      {8, 18, {-10, 50, 0}},    // 19 left shin
      {9, 19, {-10, 8, 0}},     // 20 left foot
      {10, 20, {-10, 0, 10}},   // 21 left toe
  };
}

int TestAnimSet::GetTrackCount(u32 trackSet) {
  auto found = sets.find(trackSet);
  return found == sets.end() ? 0 : int(found->second.size());
}

u32 TestAnimSet::GetTrack(u32 trackSet, int index) {
  auto found = sets.find(trackSet);
  // Handles start at 1, so 0 can stand for no track.
  return found == sets.end() || index < 0 || size_t(index) >= found->second.size()
             ? 0
             : found->second[size_t(index)];
}

ZQuat TestAnimSet::TurnY(float degrees) {
  ZMat3 m;
  Mat3FromAxisAngle(m, {0, 1, 0}, degrees * 3.14159265f / 180.0f);
  ZQuat q;
  Mat3ToQuat(q, m);
  return q;
}

void TestAnimSet::SampleTrack(u32 track, float time, ZQuat* rotation, ZVec3* position) {
  // An unknown handle throws here, unlike the two lookups above, which answer 0.
  const Track& t = tracks.at(track);
  *rotation = TurnY(t.baseDegrees + time);
  *position = {time, float(t.boneId), 0};
}

u32 TestAnimSet::AddSet(const std::vector<int>& boneIds, float baseDegrees) {
  // The set handle comes from the next track handle: a first set of three bones is 1001 with
  // tracks 1 to 3, and the set after it is 1004.
  u32 set = 1000 + next;
  for (int id : boneIds) {
    u32 handle = next++;
    tracks[handle] = {id, baseDegrees};
    sets[set].push_back(handle);
  }
  return set;
}

SkeletonTest::SkeletonTest() : SceneTest(64, 32768) {
  // Class infos are resolved before the first geom is made by class name.
  ZEngineDataBase::ResolveClassInfos();
  root = static_cast<ZROOM*>(Make("ROOT", "ZROOM")->GetOwner());
  database->SetRootGroup(root);
  renderer->SetCollisionObject(collision);
  system->InstallRenderer(renderer);
  renderer->PushScene("Town");
  system->SetEngineTime(1000);
  // A floor of 2000 by 2000 at y = 0, its front (the face the renderer draws) up.
  collision->strips.push_back({0, {{-1000, 0, -1000}, {1000, 0, -1000}, {-1000, 0, 1000}, {1000, 0, 1000}}});
}

SkeletonTest::~SkeletonTest() {
  // The geoms go first, while the renderer and its ragdoll pool still exist, and the renderer is
  // uninstalled before it is deleted.
  DeleteGeoms();
  system->InstallRenderer(nullptr);
  delete renderer;
  database->SetRootGroup(nullptr);
}

TestHuman* SkeletonTest::AddHuman(const TestSkeleton& skeleton, const ZVec3& position) {
  ZBaseGeom* node = Make("human", "TestHuman", root->GetNode());
  auto* character = static_cast<TestHuman*>(node->GetOwner());
  // Only the address is kept, so the caller's skeleton must outlive the character.
  character->skeleton = &skeleton.data;
  character->SetBoneCount(skeleton.data.boneCount);
  character->SetBoneModifier(new ZBoneModifyBase(character, skeleton.data.boneCount));
  ZMat3 identity;
  identity.SetIdentity();
  node->SetWorldMatPos(identity, position);
  return character;
}

void SkeletonTest::NextFrame(float seconds) {
  system->CountRenderedFrame();
  // The clock counts 1024 units a second and drops the fraction: 0.03 seconds adds 30 units, while
  // the time delta stays 0.03.
  system->SetEngineTime(ZTime(u32(system->GetEngineTime()) + u32(seconds * 1024.0f)));
  system->SetTimeDelta(seconds);
}

// An answer equal to the limit means either rest in the last frame or no rest at all.
int SkeletonTest::RunRagdoll(TestHuman* human, int limit) {
  ZMat3 mat;
  ZVec3 velocity;
  for (int frame = 1; frame <= limit; ++frame) {
    NextFrame();
    if (!human->GetBoneModifier()->Update(human, &mat, &velocity)) return frame;
  }
  return limit;
}

void SkeletonTest::AlignRests(TestHuman* character) {
  ZRagdoll* ragdoll = Pool()->Get(false);
  ragdoll->Init(character);
  std::vector<ZMatPos> solved(human.model.size());
  ragdoll->UpdateBones(solved.data());
  Pool()->Deactivate(ragdoll);
  for (int slot = 0; slot < ZRagdoll::SlotCount; ++slot) {
    int bone = ragdoll->GetSlot(slot);
    // The slots the solve writes itself (the others follow their parents).
    static constexpr int Written[] = {0, 1, 6, 7, 10, 11, 13, 14, 17, 18};
    // Skips slots without a bone as well as those the solve leaves to their parents.
    if (bone < 0 || std::find(std::begin(Written), std::end(Written), slot) == std::end(Written)) continue;
    ZMat3 identity, inverse;
    identity.SetIdentity();
    // The transpose of a rotation is its inverse, so multiplying the identity by it yields the
    // solved frame's inverse. The product below then turns the solved frame into the model frame.
    Mat3MultiplyTransposedTo(inverse, identity, solved[size_t(bone)].mat);
    Mat3MultiplyTo(human.rest[size_t(bone)], human.model[size_t(bone)].mat, inverse);
  }
}
