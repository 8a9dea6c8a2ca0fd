// The skeleton of a skinned primitive as the primitive control hands it out: the bone count and, per
// bone, its bind pose (relative to its parent), its default pose (model space), its local reference
// pose, its rest rotation and its box; the primitive's 48-byte bone records (parent index and the two
// per-bone vectors); the bone map from skeleton bone ids to bone indices; and the bones a skeleton
// names for looking, aiming and the player's correction. Every array has one entry per bone (the
// map one per id); an array a skeleton lacks is null. Index 0 is the root.
#pragma once

#include <cstring>

#include "engine/zstdlib/zquat.h"

// A bone's local pose: a rotation and a position (28 bytes).
struct ZBoneOffset {
  ZQuat rotation;
  ZVec3 position;
};
static_assert(sizeof(ZBoneOffset) == 28, "offset records are seven floats");

// A bone's box in the bone's frame.
struct ZBoneBox {
  ZVec3 centre;
  ZVec3 halfSize;
};

// The bones a skeleton names, as bone indices (-1: none).
struct ZNamedBones {
  static constexpr u32 AimHandIsOrigin = 0x10;  // the aiming hand's bone can be the aim origin
  s32 spine = -1;
  s32 head = -1;
  s32 lookReference = -1;
  s32 aimHand = -1;
  s32 correction[2] = {-1, -1};
  u32 flags = 0;
};

struct ZSkeletonData {
  static constexpr u8 NoBone = 255;
  static constexpr u32 BoneRecordBytes = 48;
  static constexpr u32 FirstVectorAt = 0;
  static constexpr u32 ParentAt = 12;
  static constexpr u32 SecondVectorAt = 16;
  static constexpr u32 NameAt = 28;  // the bone's name, zero-terminated within NameSize bytes
  static constexpr u32 NameSize = 18;
  static constexpr u32 BoneIdAt = 46;   // the bone's skeleton bone id
  static constexpr u32 HitZoneAt = 47;  // the body part a hit on the bone counts for
  // Bone indices are bytes and 255 names none.
  static constexpr int MaxBones = 255;

  int boneCount = 0;
  const ZMatPos* bindBones = nullptr;
  const ZMatPos* defaultPose = nullptr;
  const ZBoneOffset* referencePose = nullptr;
  const ZMat3* restRotations = nullptr;
  const ZBoneBox* boneBoxes = nullptr;
  const u8* boneRecords = nullptr;
  const u8* boneMap = nullptr;
  int boneMapSize = 0;
  ZNamedBones named;

  // The bone index of a skeleton bone id; -1 when the map lacks the id.
  int BoneIndexOf(int boneId) const {
    if (!boneMap || boneId < 0 || boneId >= boneMapSize || boneMap[boneId] == NoBone) return -1;
    return boneMap[boneId];
  }
  // The bone map's byte of the id, NoBone outside the map.
  u8 MapByte(int boneId) const {
    return boneMap && boneId >= 0 && boneId < boneMapSize ? boneMap[boneId] : NoBone;
  }
  // The parent index of the bone; -1 for the root, without records or outside the bones.
  int ParentOf(int bone) const {
    if (!boneRecords || bone <= 0 || bone >= boneCount) return -1;
    s32 parent;
    memcpy(&parent, boneRecords + size_t(bone) * BoneRecordBytes + ParentAt, sizeof parent);
    return parent >= 0 && parent < boneCount ? parent : -1;
  }
  // A vector of the bone's record (FirstVectorAt or SecondVectorAt); zero without records.
  ZVec3 RecordVector(int bone, u32 at) const {
    ZVec3 v = {};
    if (boneRecords && bone >= 0 && bone < boneCount)
      memcpy(&v, boneRecords + size_t(bone) * BoneRecordBytes + at, sizeof v);
    return v;
  }
  // The bone whose record names it (without regard to case); -1 when none does.
  int BoneNamed(const char* name) const;
  // The bind pose in model space: each bone's bind record (relative to its parent) composed with its
  // parent's, for the first count bones (at most boneCount). A bone whose parent does not come
  // before it keeps its own record.
  void BindToModel(int count, ZMatPos* out) const;
  // The skeleton bone id of the bone's record; 0 (none) without records or outside the bones.
  int BoneIdOf(int bone) const {
    return boneRecords && bone >= 0 && bone < boneCount
               ? boneRecords[size_t(bone) * BoneRecordBytes + BoneIdAt]
               : 0;
  }
  // The rest rotation of the bone; the identity without rest rotations.
  ZMat3 RestRotation(int bone) const {
    if (restRotations) return restRotations[bone];
    ZMat3 identity;
    identity.SetIdentity();
    return identity;
  }
};

// Where a skinned primitive record keeps its skeleton: extra data blocks of the record (their offsets
// at ZPrimRecord::SkinDataAt(n)), each holding one entry per bone in bone order.
struct ZSkeletonBlocks {
  static constexpr int BoneRecords = 0;  // 48-byte bone records
  static constexpr int Header = 1;       // u32 bone count, u32 map size, then one map byte per bone id
  static constexpr int BindBones = 2;    // ZMatPos, the bind pose relative to the parent
  static constexpr int DefaultPose = 3;  // ZMatPos, the pose in model space
  static constexpr int BoneBoxes = 4;    // ZBoneBox; optional (offset 0)
  static constexpr u32 BoneCountAt = 0;
  static constexpr u32 MapSizeAt = 4;
  static constexpr u32 MapAt = 8;
  static constexpr u32 MaxMapSize = 256;
};
