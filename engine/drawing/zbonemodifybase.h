// A character's bone modifier: its skeleton state on the drawing side. The renderer module makes one
// for every animated character. Per frame the character queues up to four animation layers on top
// of its base animation (AddFrame) and asks for aiming and look-at; the skinning pass composes the
// pose from them (ComposePose and its steps, zbonemodifypose.cpp). The modifier also holds up to
// eight geoms carried on bones, answers bone and bounds queries, and owns the character's ragdoll
// while one is active, handing the ragdoll's final pose back to the character once it rests.
//
// Invariants: 0 <= layer count <= MaxLayers, 0 <= attachment count <= MaxAttachments. Ragdoll states:
// none (no ragdoll, done clear) -> active (ragdoll held) -> done (ragdoll given back, done set; the
// character is kept off its animation) -> none (switched off). IsAnimDriven holds in the first only.
// The ragdoll pool is always the running scene's (renderer module), never a kept pointer.
//
// Bone records (ZMatPos, 48 bytes, index 0 the root): during composition every record but the
// root's holds its local rotation as a quaternion in its first four floats and its local position
// in its last three; the root record holds the root matrix throughout; after the model-space pass
// every record holds a model-space rotation and position.
#pragma once

#include "engine/drawing/zskeletondata.h"
#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZBoneAnimSet;
class ZLNKOBJ;
class ZLoadGame;
class ZRagdoll;
class ZRagdollPool;
class ZSaveGame;
struct ZBoneHistory;

// A geom carried on a bone: its GeomRef, the bone's key (a skeleton bone id), and its rotation and
// offset in the bone's frame (56 bytes).
struct ZBoneAttachment {
  u32 geomRef;
  u32 boneKey;
  ZMat3 rotation;
  ZVec3 offset;
};

// One queued animation layer.
struct ZBoneModifyLayer {
  static constexpr u32 StopHere = 0x1;     // the layers from here on are applied last, over everything
  static constexpr u32 PartnerNext = 0x4;  // the next queued layer is this one's partner
  u32 trackSet;
  const ZBoneOffset* offsets;  // one per bone, or null
  float startTime;             // frames
  float crossFade;             // seconds; a partner's is its blend weight
  const u32* flags;            // may be null: no flags
};

// What one bone samples this frame (zeroed at the start of every composition).
struct ZBoneChannel {
  u32 track;
  float time;
  float crossFade;
  u32 partnerTrack;
  float partnerWeight;
  float partnerTime;
  const ZBoneOffset* offset;
  u8 locked;
};

class ZBoneModifyBase {
 public:
  static constexpr int MaxLayers = 4;
  static constexpr int MaxAttachments = 8;
  static constexpr int MaxRagdollBones = 96;
  static constexpr u32 AimHandKey = 21;
  static constexpr float AimCrossFade = 0.05f;
  static constexpr float AimHoldCrossFade = 0.3f;

  // For the owner (may be null) with its bone count.
  explicit ZBoneModifyBase(ZLNKOBJ* owner, int boneCount = 0);
  ZBoneModifyBase(const ZBoneModifyBase&) = delete;
  ZBoneModifyBase& operator=(const ZBoneModifyBase&) = delete;
  // Gives a held ragdoll back to the pool.
  virtual ~ZBoneModifyBase();

  // Saved games ------------------------------------------------------------------------------------
  // Reads what Save wrote; false, with the modifier unchanged, for a damaged record (more than 8
  // attachments, a ragdoll index the pool does not have, a record that runs short).
  virtual bool Load(ZLoadGame* reader);
  // Ragdoll-done byte, bone count, attachment count, player byte, per attachment GeomRef, bone key,
  // offset and rotation, then the ragdoll's pool index (0 none, -1 the extra one, slot + 1).
  virtual void Save(ZSaveGame* writer);

  // Bones ------------------------------------------------------------------------------------------
  // Bone count from the character's skeleton; a held ragdoll is given back and one started anew.
  virtual void Rebind(ZLNKOBJ* character);
  // GetBoneWorld of the skeleton bone id; identity and origin with a warning when it fails.
  virtual void GetBoneMatPos(ZMat3* mat, ZVec3* pos, int boneId, ZLNKOBJ* character);
  // The bone's model-space matrix (current bones, else the stored pose after a finished ragdoll,
  // else the default pose) times its rest rotation, and its position; false outside the bones.
  virtual bool GetBoneWorld(ZMat3* mat, ZVec3* pos, int bone, ZLNKOBJ* character);
  // Where the attached item sits in the character's frame: the aim matrix for the aiming hand while
  // aiming without a draw entry, else the bone's; false when the item is not attached.
  virtual bool GetAttachmentMatrix(ZMat3* mat, ZVec3* pos, ZBaseGeom* item, ZLNKOBJ* character);
  // The bones the character is drawn with: its skinned draw entry's, else the default pose; null
  // without either.
  virtual const ZMatPos* GetCurrentBones(ZLNKOBJ* character);
  // The bones of the character's skinned draw entry, which the character may change; null without
  // one.
  ZMatPos* GetDrawnBones(ZLNKOBJ* character);
  // Clears the cross-fade history of the character's skinned draw entry.
  virtual void ResetBoneHistory(ZLNKOBJ* character);

  // Layers, aiming and look-at ---------------------------------------------------------------------
  // Queues a layer; a fifth in one frame is logged and dropped.
  virtual void AddFrame(const ZBoneOffset* offsets, u32 trackSet, float startTime, float crossFade,
                        const u32* flags);
  int GetLayerCount() const { return m_layerCount; }
  const ZBoneModifyLayer& GetLayer(int index) const { return m_layers[index]; }
  // What an owning character does before it queues a frame's layers: no layers and no aiming.
  void ResetFrame() {
    m_layerCount = 0;
    m_aimWeight = 0.0f;
  }
  // Per-frame requests: look at a point of the character's frame, aim at one.
  void SetLookAt(float weight, const ZVec3& target) {
    m_lookWeight = weight;
    m_lookTarget = target;
  }
  void SetAim(float weight, const ZVec3& target, float height) {
    m_aimWeight = weight;
    m_aimTarget = target;
    m_aimHeight = height;
  }
  void SetAimHold(bool on) { m_aimHold = on ? 1 : 0; }
  float GetLookWeight() const { return m_lookWeight; }
  float GetAimWeight() const { return m_aimWeight; }
  const ZVec3& GetLookDirection() const { return m_lookDirection; }
  void SetPlayerFlag(bool on) { m_playerFlag = on ? 1 : 0; }
  bool GetPlayerFlag() const { return m_playerFlag != 0; }

  // Attachments ------------------------------------------------------------------------------------
  // Carries the item's node on the bone: false when 8 items are attached; an item already on that
  // bone stays attached once. A null rotation is the identity, a null offset zero.
  virtual bool AttachBaseGeomToBone(ZBaseGeom* item, u32 boneKey, const ZMat3* rotation, const ZVec3* offset);
  // Takes the item off the bone (the last attachment takes its place); a warning when it is not on it.
  virtual void DetachBaseGeom(ZBaseGeom* item, u32 boneKey);
  // The bone key of the item's first attachment; 0 when none.
  virtual u32 GetAttachedBone(ZBaseGeom* item);
  // The model-space transform of the bone of the key, out of the character's bone matrices (one per
  // bone; the key mapped through the skeleton's bone map when the owner has one); identity and origin
  // for a key past the bones.
  virtual ZMatPos GetBoneTransform(u32 boneKey, const ZMatPos* bones, int boneCount);
  int GetAttachmentCount() const { return m_attachmentCount; }
  ZBoneAttachment& GetAttachment(int index) { return m_attachments[index]; }
  // The last attachment takes the place of the one removed.
  void RemoveAttachmentAt(int index);

  // Ragdoll ----------------------------------------------------------------------------------------
  // On: takes (or keeps) a ragdoll and starts it; off: gives it back and lets the character go back
  // to its animation. False for 97 bones or more, and when the pool has no ragdoll free.
  virtual bool ActivateRagdoll(ZLNKOBJ* character, bool on, bool settleAllowed, bool extra);
  virtual bool IsRagdollActive();
  virtual bool IsRagdollDone() { return m_ragdollDone != 0; }
  // Forwarded to the ragdoll; nothing without one.
  virtual void ApplyRagdollImpulse(const ZVec3& point, const ZVec3& direction, float strength);
  virtual void PinRagdollParticle(int particle, const ZVec3& position);
  virtual void UnpinRagdollParticle(int particle);
  // Zero and false without a ragdoll.
  virtual bool GetRagdollParticle(ZVec3* position, int particle);
  // Once per frame: steps the ragdoll; true while it simulates (matrix and velocity then hold the
  // root's turn and movement). When it comes to rest its pose goes to the character. False twice in
  // one frame and without a ragdoll.
  virtual bool Update(ZLNKOBJ* character, ZMat3* mat, ZVec3* velocity);
  bool IsAnimDriven() const { return !m_ragdoll && !m_ragdollDone; }
  ZRagdoll* GetRagdoll() const { return m_ragdoll; }

  // Bounds -----------------------------------------------------------------------------------------
  // The box around every bone's box.
  virtual void UpdateBoneBounds(const ZMatPos* bones, const ZBoneBox* boxes);
  // Whether the point (character frame) lies in a bone's box widened by 5.
  virtual bool PointInBones(const ZVec3& point, const ZMatPos* bones, const ZBoneBox* boxes);
  // (min x, max x, min y, max y) of ten body bones' boxes projected at distance 1; always holds 0.
  // False without bone boxes.
  virtual bool GetProjectedExtent(ZLNKOBJ* character, float extent[4], const ZMat3& camera,
                                  const ZVec3& offset);
  const ZVec3& GetBoundsHalfSize() const { return m_boundsHalf; }
  const ZVec3& GetBoundsCentre() const { return m_boundsCentre; }
  void SetCameraDistance(float distance) { m_cameraDistance = distance; }
  float GetCameraDistance() const { return m_cameraDistance; }

  // Draw index override, copied into the character's draw entries by the views.
  void SetDrawIndexOverride(bool on, u8 index) {
    m_drawIndexOverride = on ? 1 : 0;
    m_drawIndex = index;
  }
  // Writes the index only when the override is on.
  void GetDrawIndexOverride(u8* index) const {
    if (m_drawIndexOverride) *index = m_drawIndex;
  }

  // Pose composition (zbonemodifypose.cpp) ------------------------------------------------------------
  // The whole pass for one skinned character: channels, sampling, look-at, the model-space pass
  // (animation-driven only; a finished ragdoll's stored pose otherwise) and the ragdoll's bones.
  void ComposePose(ZLNKOBJ* character, ZMatPos* bones, ZBoneHistory* history, ZBoneChannel* channels);
  void BuildChannels(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton, ZBoneChannel* channels,
                     ZLNKOBJ* character, ZMatPos* bones);
  void FillBaseChannels(ZBoneChannel* channels, ZLNKOBJ* character);
  void SampleChannels(ZBoneAnimSet* animSet, ZMatPos* bones, ZBoneHistory* history,
                      const ZBoneChannel* channels);
  void SampleBone(ZMatPos* bone, ZBoneHistory* history, ZBoneAnimSet* animSet, const ZBoneChannel& channel);
  void ApplyLookAt(ZMatPos* bones, const ZSkeletonData* skeleton, ZLNKOBJ* character);
  void ApplyRagdollBones(ZMatPos* bones, const ZSkeletonData* skeleton, ZLNKOBJ* character);
  // Local records to model space along the parent chain.
  static void ToModelSpace(ZMatPos* bones, const ZSkeletonData* skeleton);
  // A bone's model-space matrix and position from the local records (root record down).
  static ZMatPos ModelBoneMatrix(const ZMatPos* bones, int bone, const ZSkeletonData* skeleton);
  // Sets the bone's local rotation so that its model-space matrix becomes the wanted one.
  static void SetBoneFromModel(ZMatPos* bones, int bone, const ZMat3& wanted, const ZSkeletonData* skeleton);
  // The four floats of a bone record's rotation slot.
  static void CopyBoneRotation(ZMatPos* bone, const ZQuat& rotation);
  static ZQuat BoneRotation(const ZMatPos& bone);

  int GetBoneCount() const { return m_boneCount; }
  ZLNKOBJ* GetOwner() const { return m_owner; }

 private:
  struct AimKeys {
    float time;
    float partnerTime;
    float weight;
    bool partner;
  };
  // The running scene's ragdoll pool; null outside a scene.
  static ZRagdollPool* Pool();
  void ReleaseRagdoll();
  bool StartRagdoll(ZLNKOBJ* character, bool settleAllowed, bool extra);
  void FinishRagdoll(ZLNKOBJ* character);
  int FindAttachment(u32 ref, u32 boneKey) const;
  // Pose composition's steps.
  void ApplyLayers(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton, ZBoneChannel* channels,
                   ZLNKOBJ* character, int first, int end, bool last);
  void ApplyLayerTracks(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton, ZBoneChannel* channels,
                        const ZBoneModifyLayer& layer, ZLNKOBJ* character, bool last);
  void ApplyPartnerTracks(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton, ZBoneChannel* channels,
                          const ZBoneModifyLayer& partner);
  void ApplyAim(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton, ZBoneChannel* channels,
                ZLNKOBJ* character, const ZMatPos* bones);
  AimKeys AimKeysFor(ZLNKOBJ* character, const ZSkeletonData* skeleton, const ZMatPos* bones);
  void TwistSpine(ZMatPos* bones, const ZSkeletonData* skeleton, ZLNKOBJ* character);
  ZVec3 LimitLookDirection(ZVec3 d, const ZMat3* reference);

 public:
  // The aim angle table: the key times and blend weight of a horizontal angle w (radians) and a
  // vertical frame base b, for characters that no player steers.
  static void AimKeyTimes(float w, float b, float* time, float* partnerTime, float* weight);

 private:
  ZLNKOBJ* m_owner;
  u8 m_playerFlag = 0;
  ZTime m_lastUpdateTime = -1024;
  // No frame yet: the first update, in the program's frame 0 too, is never a second one.
  u32 m_lastUpdateFrame = ~0u;
  [[maybe_unused]] s32 m_reservedIndex = -1;
  int m_boneCount;
  ZBoneModifyLayer m_layers[MaxLayers] = {};
  int m_layerCount = 0;
  int m_attachmentCount = 0;
  ZBoneAttachment m_attachments[MaxAttachments] = {};
  // Aiming and look-at.
  float m_lookWeight = 0.0f;
  ZVec3 m_lookTarget = {};
  ZVec3 m_lookDirection = {};
  float m_aimWeight = 0.0f;
  ZVec3 m_aimTarget = {};
  float m_aimHeight = 0.0f;
  float m_aimCrossFade = AimCrossFade;
  u8 m_aimHold = 0;
  float m_lastLookWeight = 0.0f;
  float m_lastAimWeight = 0.0f;
  u8 m_drawIndexOverride = 0;
  u8 m_drawIndex = 0;
  float m_cameraDistance = 0.0f;
  ZVec3 m_boundsHalf = {1.0f, 1.0f, 1.0f};
  ZVec3 m_boundsCentre = {};
  ZRagdoll* m_ragdoll = nullptr;
  u8 m_ragdollDone = 0;
};
