// The linked object: an animated character. Kept to the least the script interfaces ask of it until
// the characters are built: its two animation sets, the animation jobs it runs (by identifier), the
// footwear material of its footsteps and the up to three geoms it keeps attached by reference.
//
// An animation is named by its record in the scene's animation data; scripts hold the record's
// offset from the data's start (ZLNKOBJ::AnimFromId), 0 meaning none and -1 a missing one.
#pragma once

#include <memory>
#include <vector>

#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsextend/zboneanimset.h"
#include "engine/geomsextend/zlnkboneanims.h"
#include "engine/zstdlib/zstring.h"

class DBLK;
struct ZBoneOffset;
struct ZSkeletonData;

// An animation record as the character code reads it, in place in the scene's animation data: the
// data of the animation's chunk in its file (zanimfile.h), followed there by the data-pool offset of
// the track record of each bone of the animation's bone table, in the table's order.
struct ZAnimRecord {
  static constexpr u8 NeedsNoBones = 0x20;
  static constexpr u32 NameSize = 32;

  char name[NameSize];  // zero-terminated
  s32 firstTime;
  s32 lastTime;
  u8 flags;
  u8 reserved[3];
  s32 framesPerSecond;
};
static_assert(sizeof(ZAnimRecord) == 48, "the track offsets follow the record's 48 bytes");

// An animation set: the named records of one animation file.
class ZLnkAnimSet {
 public:
  explicit ZLnkAnimSet(const char* fileName) : m_fileName(fileName) {}
  const char* GetFileName() const { return m_fileName.c_str(); }
  void Add(const ZAnimRecord* record) { m_records.push_back(record); }
  // Adds the records of the animation file image's animations that carry one (a chunk whose data
  // holds a whole record with a terminated name). The image must be valid.
  void AddRecordsOf(const void* file);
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
  // Its clock, once started on the bones: the track set of its animation (0: it drives no bone),
  // the engine time of its frame 0, its frame rate with the speed, its frame now, its frame count
  // and the frame it ends at.
  u32 trackSet = 0;
  ZTime startTime = 0;
  float framesPerSecond = 0.0f;
  float frame = 0.0f;
  float frameCount = 0.0f;
  float endFrame = 0.0f;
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
  static constexpr u32 PlayStartNow = 0x1;
  static constexpr u32 PlayLooping = 0x4;
  static constexpr float FramesPerSecondDefault = 30.0f;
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
  // cannot play: a null record, or one that needs bones on a character without a skeleton. With
  // mode bit 1 the job takes the bones its animation has tracks for at once, from the start frame,
  // until the end frame (-1: the animation's end, or never when looping), at the speed (1: the
  // animation's own rate).
  virtual ZLnkAnimJob* PlayAnim(const ZAnimRecord* record, u32 mode, float startFrame, float endFrame,
                                float speed);
  // The record of the name: anim set 2 first, then anim set 1; a warning and null without it.
  const ZAnimRecord* FindAnimNamed(const char* name);
  // FindAnimNamed, then PlayAnim from frame 0 to the end at the animation's rate.
  ZLnkAnimJob* PlayAnimNamed(const char* name, u32 mode);
  // The per-frame step: each started job's frame from the engine time, shown on the bones it drives;
  // a job past its end frame shows it and ends.
  void UpdateAnims();
  // Ends every job; with spare set, those whose animation flags have bits 0x30 go on.
  virtual void StopAnims(bool spare);
  // Makes the newest job end at the world placement after the time; false without a job.
  virtual bool AlignAnimTo(const ZMat3& mat, const ZVec3& pos, float time);
  const std::vector<ZLnkAnimJob>& GetAnimJobs() const { return m_jobs; }
  // The bone count; the per-bone animation records follow it.
  void SetBoneCount(int count);

  // Properties: the file names of anim set 1 and anim set 2 (texts, either empty), each opened from
  // the scene's packed animation data, then the end of the group.
  void ReadProperties(DBLK* block) override;
  // Takes up the skeleton of its primitive (bone count and a bone modifier from the renderer) and
  // runs its animations once a frame.
  void PreInit() override;
  void FrameUpdate() override;
  // The bone count from the primitive's skeleton, the per-bone records and a bone modifier from the
  // renderer module; nothing more without a skeleton.
  void CreateBoneObject();
  // The set opened over the scene's packed animation data under the file name; null for an empty
  // name and without packed data, a warning too when the data is damaged.
  static std::unique_ptr<ZLnkAnimSet> LoadPackedAnimFile(const char* fileName);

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
  // The sets opened from the properties and the tracks the started jobs drive the bones with.
  std::unique_ptr<ZLnkAnimSet> m_ownSets[2];
  std::unique_ptr<ZLnkBoneAnims> m_boneAnimData;
  std::vector<u32> m_boneJobs;  // per bone the id of the job driving it, 0 for none

  // Starts the job on the bones its animation has tracks for.
  void StartJob(ZLnkAnimJob* job, float startFrame, float endFrame, float speed);
  // Shows the job's frame on the bones it drives; an ended job lets them go.
  void ShowJobFrame(const ZLnkAnimJob& job, bool ended);
};
