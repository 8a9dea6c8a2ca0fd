// The linked object: an animated character. Kept to the least the script interfaces ask of it until
// the characters are built: its two animation sets, the animation jobs it runs (by identifier), the
// footwear material of its footsteps and the up to three geoms it keeps attached by reference.
//
// An animation is named by its record in the scene's animation data; scripts hold the record's
// offset from the data's start (ZLNKOBJ::AnimFromId), 0 meaning none and -1 a missing one.
#pragma once

#include <vector>

#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsextend/zboneanimset.h"
#include "engine/zstdlib/zstring.h"

struct ZBoneOffset;
struct ZSkeletonData;

// An animation record as the character code reads it, in place in the scene's animation data.
struct ZAnimRecord {
  static constexpr u8 NeedsNoBones = 0x20;
  static constexpr u32 NameSize = 32;

  char name[NameSize];  // zero-terminated
  s32 firstTime;
  s32 lastTime;
  u8 flags;
};

// An animation set: the named records of one animation file.
class ZLnkAnimSet {
 public:
  explicit ZLnkAnimSet(const char* fileName) : m_fileName(fileName) {}
  const char* GetFileName() const { return m_fileName.c_str(); }
  void Add(const ZAnimRecord* record) { m_records.push_back(record); }
  // The record of that name (exact), null when the set lacks it.
  const ZAnimRecord* FindAnim(const char* name) const;

 private:
  zstring m_fileName;
  std::vector<const ZAnimRecord*> m_records;
};

// One running animation.
struct ZLnkAnimJob {
  u32 id;
  const ZAnimRecord* record;
  u32 mode;
  bool aligned = false;  // AlignAnimTo gave it an end placement
  ZMat3 endMat{};
  ZVec3 endPos{};
  float alignTime = 0.0f;
};

// Also what the bone modifier and the ragdolls use of a character: its skeleton (from its primitive),
// its bone modifier (owned), its animation set and per-bone records, its pose store, which takes the
// pose a ragdoll hands back, and the queries of the pose composition. Until the characters are built
// these hold what they are given.
class ZLNKOBJ : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x200006;
  static constexpr u32 PlayOnce = 1;
  static constexpr u32 PlayLoop = 5;
  static constexpr u32 PlayModeExtra = 0x800;
  static constexpr int AttachmentCount = 3;

  ZLNKOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  ~ZLNKOBJ() override;

  // The base's record, then whether a bone modifier follows (a byte) and its record; a character
  // loaded without one makes one for the record.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;

  // The record an animation id names in the running scene; null for ids not above 0, without
  // animation data or past it.
  static const ZAnimRecord* AnimFromId(s32 id);
  // The id of a record of the scene's animation data; 0 for null.
  static s32 AnimToId(const ZAnimRecord* record);

  // The sets (not owned; null when absent) and their files' names (null when absent).
  void SetAnimSets(const ZLnkAnimSet* first, const ZLnkAnimSet* second);
  const ZLnkAnimSet* GetAnimSet1() const { return m_animSets[0]; }
  const ZLnkAnimSet* GetAnimSet2() const { return m_animSets[1]; }
  const char* GetAnimFileName1() const;
  const char* GetAnimFileName2() const;

  // Starts the animation (mode 1 once, 5 looping, 0x800 added) and answers its job; null when it
  // cannot play: a null record, or one that needs bones on a character without a skeleton.
  virtual ZLnkAnimJob* PlayAnim(const ZAnimRecord* record, u32 mode, float a, float b, float d);
  // Ends every job; with spare set, those whose animation flags have bits 0x30 go on.
  virtual void StopAnims(bool spare);
  // Makes the newest job end at the world placement after the time; false without a job.
  virtual bool AlignAnimTo(const ZMat3& mat, const ZVec3& pos, float time);
  const std::vector<ZLnkAnimJob>& GetAnimJobs() const { return m_jobs; }
  // The bone count; the per-bone animation records follow it.
  void SetBoneCount(int count);

  // The window (left, right, bottom, top) at distance 1 that the node's bound box covers when seen
  // through a view transform (a world point p is seen at viewMat.LocalToParent(p) + viewPos); the
  // shadow textures are fitted to it. Corners at or behind the eye count as just in front of it.
  void GetBoundWindow(const ZMat3& viewMat, const ZVec3& viewPos, float window[4]) const;

  // Skeleton and bones ------------------------------------------------------------------------------
  // The skeleton of the node's primitive from the renderer's primitive control; null without one.
  virtual const ZSkeletonData* GetSkeleton();
  int GetBoneCount() override { return m_boneCount; }
  // The bone index of a skeleton bone id; -1 for id 0 and when the skeleton lacks it.
  int GetBoneIndex(int boneId);
  // The owned bone modifier (null until given one); a new one replaces and deletes the old.
  ZBoneModifyBase* GetBoneModifier() override { return m_boneModifier; }
  void SetBoneModifier(ZBoneModifyBase* modifier);
  // The pose store: model-space bone records (one per bone) taken from a ragdoll, and its value.
  virtual void SetPose(const ZMatPos* bones, float animValue);
  // Copies the stored pose into bones (one record per bone); false when none is stored.
  virtual bool GetStoredPose(ZMatPos* bones);
  bool HasStoredPose() const { return !m_storedPose.empty(); }
  // The stored pose, else the skeleton's default pose; identity records without either.
  void GetWorldBoneMatrices(ZMatPos* out) override;
  // Told when its ragdoll is switched off; the stored pose goes.
  virtual void LeaveRagdoll();
  int GetLeftRagdollCount() const { return m_leftRagdoll; }

  // Animation as pose composition reads it ---------------------------------------------------------
  // The animation set (not owned; null without one) and the character's value of its animation.
  ZBoneAnimSet* GetAnimState() const { return m_animState; }
  void SetAnimState(ZBoneAnimSet* set) { m_animState = set; }
  virtual float GetAnimValue() { return m_animValue; }
  void SetAnimValue(float value) { m_animValue = value; }
  // The base animation's record of a bone; null outside the bones.
  ZBoneAnimState* GetBoneAnim(int bone);
  // The aim track set (0: none) and its per-bone offset records (null: none).
  virtual u32 GetAimTracks() { return m_aimTracks; }
  const ZBoneOffset* GetAimRecords() const { return m_aimRecords; }
  void SetAimTracks(u32 trackSet, const ZBoneOffset* records) {
    m_aimTracks = trackSet;
    m_aimRecords = records;
  }
  // The state that keeps queued animation layers off the bones.
  virtual bool SuppressesLayers() { return m_suppressLayers != 0; }
  void SetSuppressLayers(bool on) { m_suppressLayers = on ? 1 : 0; }
  // Whether a player steers the character; false here.
  virtual bool IsPlayerControlled() { return false; }
  // The player character's state flags (0 for others).
  virtual u32 GetPlayerStateFlags() { return 0; }
  // The class name.
  virtual const char* GetTypeName() { return GetClassName(); }

  // The part of the body (a skeleton bone id) that the world segment start + t delta meets first
  // with t below *fraction, which then holds that t; -1 when it meets none. The scene's segment
  // queries ask characters this instead of testing their mesh. Testing a body is the characters'
  // own: a plain linked object has none to test.
  virtual int CollideSegmentParts(float* fraction, const ZVec3& start, const ZVec3& delta) {
    (void)fraction, (void)start, (void)delta;
    return -1;
  }

  // The attached geoms go from the scene and their references are cleared.
  virtual void DeleteAttachments();
  void SetAttachment(int slot, u32 ref) { m_attachments[slot] = ref; }
  u32 GetAttachment(int slot) const { return m_attachments[slot]; }

  // The footwear material of footsteps, a sound bank offset; 0 for none.
  void SetFootWear(u32 material) { m_footWear = material; }
  u32 GetFootWear() const { return m_footWear; }

 private:
  const ZLnkAnimSet* m_animSets[2] = {};
  std::vector<ZLnkAnimJob> m_jobs;
  u32 m_nextJobId = 1;
  int m_boneCount = 0;
  u32 m_attachments[AttachmentCount] = {};
  u32 m_footWear = 0;
  ZBoneModifyBase* m_boneModifier = nullptr;
  std::vector<ZMatPos> m_storedPose;
  float m_storedPoseValue = 0.0f;
  int m_leftRagdoll = 0;
  ZBoneAnimSet* m_animState = nullptr;
  std::vector<ZBoneAnimState> m_boneAnims;
  float m_animValue = 0.0f;
  u32 m_aimTracks = 0;
  const ZBoneOffset* m_aimRecords = nullptr;
  u8 m_suppressLayers = 0;
};
