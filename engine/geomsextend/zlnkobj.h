// The linked object: the engine's animated, skinned scene object, the base of every character. It
// plays named animations of up to two animation sets (ZAnimFile sets of the scene's packed
// animation data) as jobs, lets every bone of its skeleton follow at most one job, calls back into
// its owner class at chosen frames, reports the end of an animation with "LNKANIMEND", takes the
// root bone's motion of each frame and moves its parent group by it, plays the anim sounds of its
// animations, and saves and restores all of this with the game. The pose itself (bone matrices,
// skinning, ragdoll, geoms carried on bones) is its bone modifier's.
//
// The object stands as the skinned mesh inside a group (its parent). At initialisation its own
// placement is folded into the parent's and it stays at identity below it; animation then moves
// the parent. An object directly in a room (or in the root group) moves itself instead.
//
// Jobs live in a linked table whose records never move, so bone slots and callers keep plain
// pointers to jobs; a removed job's storage serves the next job. A job's header points into the
// scene's animation data. Job time is fixed point: the frame is derived each frame from the start
// time and the game clock, so it does not drift with frame-time rounding.
//
// Callbacks into the owner class may do anything, including stopping every job or deleting the
// object: every walk that calls out keeps a guard (ZLnkAnimGuard) that tells it so, and it ends
// without touching what went.
//
// Files: zlnkobj.cpp (construction, properties, initialisation, per-frame update, sets, bones,
// pose and queries), zlnkobjjobs.cpp (jobs, bones, callbacks, root motion), zlnkobjsave.cpp (saved
// games), zlnkobjsounds.cpp (anim sounds).
#pragma once

#include <memory>
#include <vector>

#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsextend/zboneanimset.h"
#include "engine/geomsextend/zboneid.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class DBLK;
class LINKREFTAB;
class SORTLINKREFTAB;
class TeamMember;
class ZLNKOBJ;
class ZLnkBoneAnims;
struct ZBoneOffset;
struct ZLnkAnimJob;
struct ZSkeletonData;

// A job callback: a method of the owner class, called with (job, the frame it was due at, the
// current frame, the user value); it answers true. A job stopped early calls its always callbacks
// with the current frame -1 and the user value 0.
using ZLnkAnimCallback = bool (ZLNKOBJ::*)(ZLnkAnimJob* job, float frame, float current, uword user);

// Job flags (ZLNKOBJ::PlayAnim's flags; the header adds some).
enum : u32 {
  LNKANIM_STARTNOW = 0x1,     // without it the job waits until another job of the object ends
  LNKANIM_NOOFFSET = 0x2,     // ignore the header's start offset
  LNKANIM_LOOP = 0x4,         // the end frame becomes 1e38
  LNKANIM_PHASESYNC = 0x8,    // start at the phase of bone 0's phase-synchronised job
  LNKANIM_HEADERLOOP = 0x10,  // the header's loopable flag sets LNKANIM_LOOP
  LNKANIM_ROOTATEND = 0x200,  // root motion only at the end
  LNKANIM_SPARE = 0x400,      // do not take bones of protected jobs
  LNKANIM_PROTECTED = 0x800,  // bones not taken by jobs with LNKANIM_SPARE
};

// One playing animation. Its first RawBytes are the saved form (field by field, pointer words 0).
struct ZLnkAnimJob {
  static constexpr u32 RawBytes = 108;
  static constexpr s32 Ended = -1;
  static constexpr s32 Queued = -2;
  static constexpr float Forever = 1e38f;

  float previousFrame;
  float frame;
  float frameCopy;  // copied into previousFrame at the next update
  s32 frameCount;   // last frame - first frame
  const ZBoneOffset* fitTable;
  u32 flags;
  float endFrame;
  float startTime;  // seconds of the game clock
  float inverseFrameCount;
  float callbackFrame;  // callbacks have run up to here (-1 at start)
  float speed;
  float startOffset;  // seconds
  float requestedStart;
  float requestedEnd;  // -1: none
  u32 headerWords[3];
  s32 boneCount;  // bones it drives; Ended, Queued
  s32 id;         // play number ("lAnimID")
  char name[ZAnimRecord::NameSize];
  SORTLINKREFTAB* callbacks;
  const ZAnimRecord* header;
  ZLNKOBJ* owner;

  // Callback records sorted by frame (made on first use); they answer the record.
  uword* AddCallback(float at, ZLnkAnimCallback callback, uword user);
  uword* AddCallbackAlways(float at, ZLnkAnimCallback callback, uword user);
  // Either kind; with afterEqual after the records of the same frame (a saved table's order).
  uword* InsertCallback(float at, ZLnkAnimCallback callback, uword user, bool always, bool afterEqual);
  // Drops the callbacks; with fireAlways, the always ones first get (job, frame, -1, 0).
  void ClearCallbacks(bool fireAlways);
  // Runs the callbacks due up to the frame (once per frame value).
  void RunCallbacks(float current);
  // The saved form and back; the pointer fields are left as they are by ReadRaw.
  void WriteRaw(u8 out[RawBytes]) const;
  void ReadRaw(const u8 in[RawBytes]);
};

// A bone's slot. Its first RawBytes are the saved form (the fit record's word 0).
struct ZLnkBoneSlot {
  static constexpr u32 RawBytes = 16;
  static constexpr u32 Driven = 0x1;
  static constexpr u32 Blending = 0x2;  // bone 0: a root blend runs
  static constexpr u32 DrawBox = 0x8;   // bone 0: some bone has it
  static constexpr float PackScale = 112.0f;

  float frame;  // shown when its job last ended or stopped; bone 0: the frame in the current loop
  u32 flags;
  s8 packed[4];  // the local rotation, x 112; bone 0: the pelvis's local position / 2
  const ZBoneOffset* fitRecord;
  const u8* track;
  ZLnkAnimJob* job;
  u32 trackHandle;  // the track in the object's animation state (not saved)

  void WriteRaw(u8 out[RawBytes]) const;
  void ReadRaw(const u8 in[RawBytes]);
};

// Tells a walk that calls out of the object what went meanwhile; it lives on the walker's stack.
class ZLnkAnimGuard {
 public:
  ZLnkAnimGuard(ZLNKOBJ* owner, const ZLnkAnimJob* job);
  ~ZLnkAnimGuard();
  ZLnkAnimGuard(const ZLnkAnimGuard&) = delete;
  ZLnkAnimGuard& operator=(const ZLnkAnimGuard&) = delete;

  // The object was deleted; nothing of it may be touched.
  bool OwnerGone() const { return m_ownerGone; }
  // A job was removed (or the job table went) other than by the walk itself.
  bool JobsRemoved() const { return m_jobsRemoved; }
  // The guarded job was removed, or the object went.
  bool JobGone() const { return m_jobGone || m_ownerGone; }
  bool Broken() const { return m_ownerGone || m_jobsRemoved; }

 private:
  friend class ZLNKOBJ;
  ZLNKOBJ* m_owner;
  const ZLnkAnimJob* m_job;
  ZLnkAnimGuard* m_next = nullptr;
  bool m_ownerGone = false;
  bool m_jobsRemoved = false;
  bool m_jobGone = false;
};

class ZLNKOBJ : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x200006;
  static constexpr u32 ActorTypeId = 0x2007D0;
  static constexpr u32 IkTypeId = 0x200027;
  static constexpr int AttachmentCount = 3;
  static constexpr int SetNameCapacity = 511;
  static constexpr int PelvisBoneId = int(BoneId::PELVIS);
  static constexpr u8 NoFallbackHitZone = 3;
  static constexpr int JobRecordsPerBlock = 8;
  static constexpr int JobWords = 30;
  static constexpr int CallbackRecordsPerBlock = 32;
  static constexpr int CallbackWords = 3;
  static constexpr int SoundChannels = 3;
  static constexpr u32 AnimSoundGroupCapacity = 256;
  static constexpr u32 AnimSoundFlag = 0x100;

  // Fields cleared, blend frames -1, the loop counter 1, "MSG_ANIMSOUNDSTART" and "LNKANIMEND"
  // registered.
  ZLNKOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Every job, the bone slots, the bone modifier and the four sets go.
  ~ZLNKOBJ() override;

  // Geom operations -----------------------------------------------------------------------------
  // The primitive's box made a cube of its largest half extent e, radius sqrt(3 e^2) + 1.
  bool GetBounds() override;
  bool Save(ZSaveGame* writer) override;
  // False, with the object left without jobs, for a record that does not fit it.
  bool Load(ZLoadGame* reader) override;
  // The primitive with the bone modifier; bone boxes of bones marked for drawing.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // Initialisation: the parent takes the placement, the frame update is registered, the bone
  // object made, the anim sound lists found.
  void PreInit() override;
  // The bone modifier's frame state, the animations, then the root motion moves the parent.
  void FrameUpdate() override;
  void StartCutSequence() override;
  void EndCutSequence() override;
  // The names of anim set 1 and 2 (up to 511 characters each; longer ones are cut with a
  // warning), each opened with LoadPackedAnimFile, then the end of the group.
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  // Bone object and jobs ------------------------------------------------------------------------
  // Bone count from the skeleton, zeroed slots, a bone modifier of the renderer, its pose packed.
  virtual void CreateBoneObject();
  // Every job (callbacks dropped unfired), the job table, the slots and the bone modifier go.
  virtual void StopAllAnimJobs();
  // The header of the name: anim set 2 first, then anim set 1; null without anim set 1.
  virtual const ZAnimRecord* FindAnim(const char* name);
  // Stops the jobs and frees their bones; with keep, jobs whose header has 0x10 or 0x20 go on.
  virtual void StopAnims(bool keep);
  virtual ZLnkAnimJob* PlayAnimByName(const char* name, u32 flags, float startFrame, float endFrame);
  // A job for the header (null for none, or when it takes no bone though started at once); with
  // anim set 1 naming an animation linked to the header, that one plays too.
  virtual ZLnkAnimJob* PlayAnim(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame,
                                float speed);
  virtual ZLnkAnimJob* PlayAnimNamed(const char* name, u32 flags);
  virtual ZLnkAnimJob* PlayAnimSimple(const ZAnimRecord* header, u32 flags);
  virtual ZLnkAnimJob* PlayAnimIfNew(const char* name, u32 flags);
  // Moves the object so that it stands at the placement when the root job has gone on by the
  // frames; false unless bone 0 is driven.
  virtual bool BlendRootTo(const ZMat3& mat, const ZVec3& pos, float frames);
  // Whether the bone is driven by a job whose name matches the pattern ('*' wildcards).
  virtual bool IsBonePlayingAnim(const char* pattern, int bone);
  virtual bool IsPlayingAnim(const char* pattern, int bone);
  // One modify frame of the header on the bone modifier: the frame is the value, or the value x
  // the frame count.
  virtual void AddPoseFrame(const ZAnimRecord* header, float value, float p, bool valueIsFrame, const u32* q);
  virtual void AddPoseFrames(const ZAnimRecord* a, float fractionA, const ZAnimRecord* b, float fractionB,
                             float p, float q);
  virtual ZBoneModifyBase* GetBoneModifier2() { return m_boneModifier; }
  virtual bool HasAnimJobs();
  virtual bool IsBoneAnimated(int bone);
  // The int the bone modifier keeps for its users.
  virtual void SetBoneModifierParam(s32 value) { m_boneModifierParam = value; }
  s32 GetBoneModifierParam() const { return m_boneModifierParam; }

  // Anim sounds (zlnkobjsounds.cpp) ---------------------------------------------------------------
  virtual void LoadAnimSounds();
  // The list's child named after the file (its part after the last '\' without its last four
  // characters), "_" and the animation; null without a list.
  virtual ZGEOM* FindAnimSoundGroup(const char* fileName, const char* animName, ZGEOM* list);
  virtual void StartAnimSound(const char* animName, u32 headerFlags);
  // Carries the live groups along with the object.
  virtual void UpdateAnimSounds();
  virtual bool IsAnimSoundDone(u32 ref);
  virtual bool AreAnimSoundsDone();
  virtual void StopAnimSound(const char* animName, u32 headerFlags);
  virtual void StopAllAnimSounds();
  u32 GetAnimSoundChannel(int channel) const { return m_soundChannels[channel]; }

  // Bones --------------------------------------------------------------------------------------
  // The BoneId of the nearest bone box the ray (start + t direction, t below *distance, in the
  // object's frame) meets, boxes moved by the offset; *distance becomes its t. 0 when none.
  virtual int HitTestBones(float* distance, const ZVec3& start, const ZVec3& direction, const ZVec3& offset);
  virtual int HitTestBonesSimple(float* distance, const ZVec3& start, const ZVec3& direction);
  // The slots' packed rotations into bone records (model space) and back.
  virtual void UnpackPose(ZMatPos* bones);
  virtual void PackPose(const ZMatPos* bones);
  // The fit table of the set that holds the header; null, with a notice, for a header of neither.
  virtual const ZBoneOffset* ActivateAnimSegment(const ZAnimRecord* header);
  virtual void GetBoneMatPos(ZMat3* mat, ZVec3* pos, int boneId);
  virtual bool AttachBaseGeomToBone(ZBaseGeom* geom, u32 boneKey, const ZMat3* rotation, const ZVec3* offset);
  virtual void DetachBaseGeom(ZBaseGeom* geom, u32 boneKey);
  virtual u32 GetAttachedBone(ZBaseGeom* geom);
  virtual void SetRootBoneMatrix(const ZMat3& mat);
  virtual void GetRootBoneMatrix(ZMat3* mat);
  virtual bool ForwardBone5(ZBaseGeom* geom, ZMat3* mat, ZVec3* pos);
  virtual void SetBoneDebugDraw(int bone, bool on);
  virtual void GetLocalMatPos(ZMat3* mat, ZVec3* pos);
  virtual void GetWorldPlacement(ZMat3* mat, ZVec3* pos);
  // The bone number of a BoneId; -1 for NONE and when the skeleton lacks it.
  virtual int GetBoneIndex(int boneId);
  virtual int FindNearestBone(const ZVec3& point);
  virtual const char* GetBoneName(int bone);
  virtual ZAnimFile* GetAnimSet1() { return m_animSets[0]; }
  virtual ZAnimFile* GetAnimSet2() { return m_animSets[1]; }
  virtual const ZMatPos* GetRestOffsets();
  virtual const u8* GetBoneRecords();
  virtual void ChangeSkeleton(ZGEOM* mesh);
  virtual void CopyPoseFrom(ZLNKOBJ* other);
  virtual bool ChangeMesh(ZGEOM* group);
  virtual bool ChangeMeshByName(const char* name);
  virtual const char* GetOwnerName() { return m_ownerName; }
  virtual void CopyAnimSetsFrom(ZLNKOBJ* other);
  virtual void DumpBones();
  // The set and fit table become anim set 1 (2); the one before goes unless it is a stored one.
  virtual void SetAnimSet1(ZAnimFile* set, const ZBoneOffset* fit);
  virtual void SetAnimSet2(ZAnimFile* set, const ZBoneOffset* fit);
  // The set of the name in the scene's packed animation data, with its fit table for this object's
  // skeleton; null for an empty name and without packed data, with a warning when it is missing.
  virtual ZAnimFile* LoadPackedAnimFile(const char* name, const ZBoneOffset** fit);
  // Clearing it sends "MSG_LNKOBJOUTOFCUTSEQ" to "MainCamera".
  virtual void SetInCutSequence(bool on);
  virtual bool IsInCutSequence() { return m_inCutSequence != 0; }
  virtual void SetOwnRootTM(const ZMat3& mat, const ZVec3& pos) { SetRootTM(mat, pos); }
  virtual void SetParentRootTM(const ZMat3& mat, const ZVec3& pos);
  // Registers the message the chunk's NAME item names; false.
  virtual bool ReadNameChunk(uword a, uword b, uword c, const void* chunk);
  // The names of the sets' files; "" without a set.
  virtual const char* GetAnimSet1Name();
  virtual const char* GetAnimSet2Name();
  // A callback as a number a saved game keeps, and back; 0 and null here: classes that add
  // callbacks answer for theirs.
  virtual s32 CallbackToId(ZLnkAnimCallback callback);
  virtual ZLnkAnimCallback IdToCallback(s32 id);
  // Four floats 1e38: no target.
  virtual void GetTargetPoint(float out[4]);
  virtual u32 GetBoneJobFlags(int bone);
  virtual bool IsBoneInUse(int bone);
  virtual bool IsAnyBoneInUse();
  virtual void OnAnimJobHook(uword value) { (void)value; }
  virtual void ReleaseAllBones();
  virtual void ClearIdleBoneTracks();
  // Runs every callback of the jobs whose name matches, that drive a bone.
  virtual void FireAnimCallbacks(const char* pattern);
  virtual float GetBoneBoxVolume(int bone);
  // Frees the bone; with fallBack it goes to the nearest driven ancestor's job that has a track for
  // it. A job left without bones ends. False once the object is gone (an end message's receiver
  // may delete it).
  virtual bool ReleaseBone(int bone, bool fallBack);
  virtual void OnAnimEnded(const char* name, u32 flags) { (void)name, (void)flags; }
  // The per-frame step; true when a root motion is to be applied. The anim sounds are carried to
  // where that motion takes the object.
  virtual bool UpdateAnims();
  virtual bool AssignJobToBones(ZLnkAnimJob* job, u32 flags);
  virtual bool AssignTrack(const ZAnimRecord* header, const u8* track, int bone, ZLnkAnimJob* job);

  // What the rest of the engine reads -------------------------------------------------------------
  // The header an animation id names: the id is its offset in the scene's animation data, and it
  // must be an animation of an open set. Null for anything else.
  static const ZAnimRecord* AnimFromId(s32 id);
  // The id of a header; 0 for null.
  static s32 AnimToId(const ZAnimRecord* header);
  int GetBoneCount() override { return m_boneCount; }
  ZBoneModifyBase* GetBoneModifier() override { return m_boneModifier; }
  void SetBoneModifier(ZBoneModifyBase* modifier);
  // The jobs in start order.
  std::vector<ZLnkAnimJob*> GetJobs();
  // The job of a play number; null when none.
  ZLnkAnimJob* FindJob(s32 id);
  // The first job in start order that the test accepts; null when none does. Allocates nothing.
  ZLnkAnimJob* FindJobIf(bool (*test)(const ZLnkAnimJob& job));
  const ZLnkBoneSlot* GetBoneSlot(int bone) const;
  const ZMat3& GetRootRotationDelta() const { return m_rootRotDelta; }
  const ZVec3& GetRootTranslationDelta() const { return m_rootPosDelta; }
  const ZMatPos& GetRootPose() const { return m_rootPose; }
  s32 GetLoopCounter() const { return m_loopCounter; }
  bool MovesItself() const { return m_movesItself; }
  // The geom that carries the object's placement: its parent group, or the object itself when it
  // moves itself (directly in a room, or in a group it shares with another linked object).
  ZGEOM* PlacementCarrier();
  // The character of the game's squad this object plays; null for none (never saved).
  TeamMember* GetTeamMember() const { return m_teamMember; }
  void SetTeamMember(TeamMember* member) { m_teamMember = member; }
  // The window (left, right, bottom, top) at distance 1 that the node's bound box covers seen
  // through a view transform; the shadow textures are fitted to it.
  void GetBoundWindow(const ZMat3& viewMat, const ZVec3& viewPos, float window[4]) const;

  // Pose composition reads ------------------------------------------------------------------------
  // The skeleton of the node's primitive; null without one.
  virtual const ZSkeletonData* GetSkeleton();
  // The bone count without a skeleton (the pose tests' characters).
  void SetBoneCount(int count);
  // The pose store: model-space bone records taken from a ragdoll, and its value.
  virtual void SetPose(const ZMatPos* bones, float animValue);
  virtual bool GetStoredPose(ZMatPos* bones);
  bool HasStoredPose() const { return !m_storedPose.empty(); }
  void GetWorldBoneMatrices(ZMatPos* out) override;
  virtual void LeaveRagdoll();
  int GetLeftRagdollCount() const { return m_leftRagdoll; }
  // The animation state the composition samples: driven bones get their job's track, frame and
  // length with every UpdateAnims.
  ZBoneAnimSet* GetAnimState() const { return m_animState; }
  void SetAnimState(ZBoneAnimSet* set) { m_animState = set; }
  virtual float GetAnimValue() { return m_animValue; }
  void SetAnimValue(float value) { m_animValue = value; }
  ZBoneAnimState* GetBoneAnim(int bone);
  virtual u32 GetAimTracks() { return m_aimTracks; }
  const ZBoneOffset* GetAimRecords() const { return m_aimRecords; }
  void SetAimTracks(u32 trackSet, const ZBoneOffset* records) {
    m_aimTracks = trackSet;
    m_aimRecords = records;
  }
  // The aim pass bends the bones the animation drives toward the aim; null (or an animation of no
  // set) leaves no aim pass.
  void SetAimAnim(const ZAnimRecord* header);
  virtual bool SuppressesLayers() { return m_suppressLayers != 0; }
  void SetSuppressLayers(bool on) { m_suppressLayers = on ? 1 : 0; }
  // Whether the character's clothes rustle with its walk cycle (scripts switch it; never saved).
  bool HasClothSound() const { return m_clothSound != 0; }
  void SetClothSound(bool on) { m_clothSound = on ? 1 : 0; }
  virtual bool IsPlayerControlled() { return false; }
  virtual u32 GetPlayerStateFlags() { return 0; }
  virtual const char* GetTypeName() { return GetClassName(); }

  // Attachments and footwear ------------------------------------------------------------------------
  // The attached geoms go from the scene and their references are cleared.
  virtual void DeleteAttachments();
  void SetAttachment(int slot, u32 ref) { m_attachments[slot] = ref; }
  u32 GetAttachment(int slot) const { return m_attachments[slot]; }
  void SetFootWear(u32 material) { m_footWear = material; }
  u32 GetFootWear() const { return m_footWear; }

 protected:
  LINKREFTAB* GetJobTable() const { return m_jobs; }
  // The root track's key at a frame, looping only past the track's length.
  void SampleRoot(float frame, ZMat3* rot, ZVec3* pos);

 private:
  friend class ZLnkAnimGuard;
  friend struct ZLnkAnimJob;

  // Jobs (zlnkobjjobs.cpp).
  struct AssignScope;
  static ZLnkAnimJob* JobOf(uword* record) { return reinterpret_cast<ZLnkAnimJob*>(record + 1); }
  static uword* RecordOf(ZLnkAnimJob* job) { return reinterpret_cast<uword*>(job) - 1; }
  ZLnkAnimJob* NewJob(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame, float speed);
  void RemoveJob(ZLnkAnimJob* job);
  // The job's frame now from the game clock.
  float JobFrameNow(const ZLnkAnimJob& job, ZTime now) const;
  float StartPhase(u32 flags);
  // Ends a job left without bones; false once the object is gone.
  bool EndJob(ZLnkAnimJob* job);
  bool StartQueuedJob();
  bool FallBack(int bone, ZLnkAnimJob* released);
  bool TickJobs(ZTime now, bool* endReached);
  bool EndBones();
  bool TakeRootMotion();
  bool TellAnimEnded(const ZLnkAnimJob* job);
  void RootDelta(float frame, ZMat3* rot, ZVec3* pos);
  void BlendDelta(const ZMat3& r, const ZVec3& p, ZMat3* rot, ZVec3* pos);
  void ShowBones();
  // The set that holds the header: one of the object's, else any open set.
  const ZAnimFile* SetOf(const ZAnimRecord* header) const;
  void NotifyJobRemoved(const ZLnkAnimJob* job);
  // Saved games (zlnkobjsave.cpp).
  void SaveJob(ZSaveGame* writer, ZLnkAnimJob* job);
  bool LoadJob(ZLoadGame* reader, u32 key);
  bool LoadSlots(ZLoadGame* reader, const std::vector<ZLnkAnimJob*>& jobs);
  bool LoadModifierState(ZLoadGame* reader);
  void RestoreBoneStates();
  // Initialisation and the parent.
  void TakeParentPlacement();
  void ApplyRootMotion();
  void ReleaseSet(ZAnimFile* set);
  void SetAnimSet(int n, ZAnimFile* set, const ZBoneOffset* fit);
  void ResetSlots(int count);
  ZGEOM* SoundGroupOf(u32 ref) const;
  int ChannelOf(u32 headerFlags) const;

  LINKREFTAB* m_jobs = nullptr;
  std::vector<ZLnkBoneSlot> m_slots;
  int m_boneCount = 0;
  ZMat3 m_rootRotDelta;
  ZVec3 m_rootPosDelta{};
  const char* m_ownerName = "<NONAME>";
  ZAnimFile* m_animSets[2] = {};
  const ZBoneOffset* m_fitTables[2] = {};
  ZBoneModifyBase* m_boneModifier = nullptr;
  u8 m_inCutSequence = 0;
  u8 m_secondFlag = 0;
  ZAnimFile* m_storedSets[2] = {};
  const ZBoneOffset* m_storedFits[2] = {};
  ZMatPos m_rootPose;
  ZMatPos m_blendStart;
  ZMatPos m_blendOffset;
  float m_blendEndFrame = -1.0f;
  float m_blendStartFrame = -1.0f;
  ZGEOM* m_animSoundList = nullptr;
  ZGEOM* m_animSoundListAll = nullptr;
  s32 m_loopCounter = 1;
  u16 m_animSoundMessage = 0;
  u16 m_animEndMessage = 0;
  u32 m_soundChannels[SoundChannels] = {};
  // Walks that call out, innermost first.
  ZLnkAnimGuard* m_guards = nullptr;
  // Jobs taking their bones now, and a queued job to start once they have.
  int m_assigning = 0;
  bool m_queuedStartPending = false;
  bool m_movesItself = false;
  s32 m_boneModifierParam = 0;
  TeamMember* m_teamMember = nullptr;
  // The pose composition's side.
  std::unique_ptr<ZLnkBoneAnims> m_ownAnimState;
  ZBoneAnimSet* m_animState = nullptr;
  std::vector<ZBoneAnimState> m_boneAnims;
  std::vector<ZMatPos> m_storedPose;
  float m_storedPoseValue = 0.0f;
  int m_leftRagdoll = 0;
  float m_animValue = 0.0f;
  u32 m_aimTracks = 0;
  const ZBoneOffset* m_aimRecords = nullptr;
  u8 m_suppressLayers = 0;
  u8 m_clothSound = 0;
  u32 m_attachments[AttachmentCount] = {};
  u32 m_footWear = 0;
};
