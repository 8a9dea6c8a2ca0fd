// The inverse-kinematics linked object: the linked object that behaves as a character. It looks at
// points, turns towards the object it tracks with turn animations, reports which body zone a hit
// struck, speaks on one speech channel and plays its other sounds, switches to a ragdoll, emits
// particles at a bone, tests whether a moving animation fits into the level, belongs to the
// scene's list of tracked characters "TrackLinkObjects" and runs one hand action at a time.
//
// Sounds are kept by their sound ids and looked up at every use; a sound whose record went is
// forgotten. The tracked object is the link target's user data (a GeomRef), resolved at every use.
// The list "TrackLinkObjects" lives under the root group; the first character makes it and puts it
// into the game data (when there is one).
//
// Files: ziklnkobj.cpp (construction, initialisation, the list, per-frame IK, tracking, queries,
// saved games), ziklnkobjsounds.cpp (speech, sounds, footsteps, ragdoll, bone particles),
// ziklnkobjmoving.cpp (the moving-animation check and the upright root placement).
#pragma once

#include "engine/geomsextend/ziktarget.h"
#include "engine/geomsextend/zlnkobj.h"

class ZHandAction;
class ZHandActionRunner;
class ZLIST;
struct ZSoundObject;

// Character flags.
enum : u32 {
  IKFLAG_EXTERNALDRIVE = 0x20000,
  IKFLAG_DEAD = 0x40000,  // set by the classes that die
  IKFLAG_TRACKING = 0x200000,
};

class ZIKLNKOBJ : public ZLNKOBJ {
 public:
  static constexpr u32 TypeId = 0x200027;
  static constexpr float DefaultEyeHeight = 160.0f;
  static constexpr float EyeAboveHead = 40.0f;
  static constexpr u8 SpeechSoundGroup = 2;
  static constexpr float SpeechInterruptDelay = 0.1f;
  static constexpr float HeadSoundForgetTime = 0.1f;
  static constexpr s32 HandActionCallbackId = 2;
  static constexpr s32 HandActionAnimEventId = 1;
  static constexpr u32 HitFromBehind = 0x100;
  static constexpr const char* TrackListName = "TrackLinkObjects";

  // Speech enabled, eye height 160, the visibility and cut-sequence messages registered.
  ZIKLNKOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Leaves the list and the sound-event listeners; the runner goes.
  ~ZIKLNKOBJ() override;

  // Geom operations ---------------------------------------------------------------------------------
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // Finds the list again for the game data.
  void PostLoad() override;
  // Clears node flags 0x2001D on the parent's children, the linked object's initialisation, sound
  // materials, the list (made when missing) with this object in it, hand animations, eye height,
  // sound group and the runner.
  void PreInit() override;
  // The script, then this object watches the list with its visibility messages; a missing list is
  // a fatal error.
  void PostInit() override;
  // UpdateIK, then the linked object's frame.
  void FrameUpdate() override;
  void StartCutSequence() override;
  void EndCutSequence() override;
  void ReadProperties(DBLK* block) override;
  void ChangeSkeleton(ZGEOM* mesh) override;
  // 1 for OnHandActionAnimEvent.
  s32 CallbackToId(ZLnkAnimCallback callback) override;
  ZLnkAnimCallback IdToCallback(s32 id) override;

  // Character operations, in their order ------------------------------------------------------------
  // Speech off while on; on: fades the speech and leaves the sound-event listeners. Then the bone
  // modifier's ragdoll; when it starts, every animation stops. Answers the modifier's success.
  virtual bool ActivateRagdoll(bool on, int mode);
  virtual void FindHandAnims() {}
  virtual const ZAnimRecord* FindActionAnim(const char* name) { return FindAnim(name); }
  virtual void SetExternalDrive() { m_characterFlags |= IKFLAG_EXTERNALDRIVE; }
  virtual void ClearExternalDrive() { m_characterFlags &= ~IKFLAG_EXTERNALDRIVE; }
  virtual void LockControl() {}
  virtual void UnlockControl() {}
  // The parent takes the world placement.
  virtual void PlaceAt(const ZMat3& mat, const ZVec3& pos);
  // Turns on the spot to face the point horizontally.
  virtual void FaceTowards(const ZVec3& point);
  // (0, eye height, 0) in world space.
  virtual void GetEyePosition(ZVec3* out);
  // Whether the animation's displacement from the placement (world) has room in the level.
  virtual bool CanPlayMovingAnim(const ZAnimRecord* header, float from, float to, const ZMat3& mat,
                                 const ZVec3& pos, float unused1, float unused2);
  // Cancels the hand action, OnResetIK, resets the link target, clears every character flag.
  virtual void ResetIK();
  virtual void GetUprightRootPlacement(ZMat3* mat, ZVec3* pos);
  // The hit zone of the nearest bone to the world point, + 0x100 unless the hit came from the front.
  virtual void GetHitZone(u32* result, const ZVec3& point, const ZVec3& direction);
  // Centimetres a second the enclosing group answers to "MSG_CANMOVE"; 0 when none does.
  virtual float GetSpeed();
  // From the bone modifier, in the object's frame; left as they are without a modifier or bone.
  virtual void GetBoneMatrix(int bone, ZMat3* mat, ZVec3* pos);
  virtual void GetBoneRotation(int bone, ZMat3* mat);
  virtual void GetBonePosition(int bone, ZVec3* pos);
  // Stores the point and raises the look-at weight by 8 x the frame time (at most 1).
  virtual void SetLookAt(const ZVec3& point);
  virtual int GetHeadBone();
  virtual int GetNeckBone();
  virtual int GetPelvisBone();
  virtual int GetLeftHandBone();
  virtual int GetRightHandBone();
  virtual int GetLeftToeBone();
  virtual int GetRightToeBone();
  // 2 for HandActionCallback, else 0; and back.
  virtual s32 TargetCallbackToId(ZIKTargetCallback callback);
  virtual ZIKTargetCallback IdToTargetCallback(s32 id);
  // Turns towards the object over the blend time, calling back when the link target completes.
  virtual void TrackLinkObject(u32 ref, float blendTime, ZIKTargetCallback callback);
  // Answers the turning lock when it is set; else blends the link target out at once and answers
  // UpdateTurn's result.
  virtual bool StopTracking(uword ignored, ZIKTargetCallback callback);
  virtual void LockTurning();
  virtual void UnlockTurning() { m_turningLocked = 0; }
  virtual void CreateActionRunner();
  // A second hand action is a fatal error; the runner starts the action (owned from now on).
  virtual bool StartHandAction(ZHandAction* action);
  virtual void CancelHandAction();
  virtual void UpdateHandAction();
  virtual void HandActionCallback();
  virtual bool OnHandActionAnimEvent(ZLnkAnimJob* job, float frame, float current, uword user);
  virtual ZHandAction* CreateHandAction(s32 type) { return (void)type, nullptr; }
  virtual s32 GetHandActionType();
  virtual u32 StartHeadSoundAtPos(u32 sample);
  virtual u32 PlayFootstep(bool rightFoot);
  // The footstep's sound when the ground material has no mapping for the footwear: the mapping of
  // the material "Default"; 0 for none.
  virtual u32 FallbackFootstepSound(u32 footWear);
  virtual void ShowBoneBoxes(bool on) { SetBoneDebugDraw(0, on); }
  virtual void EmitBoneParticles(float seconds);
  virtual void ApplyLookAt();
  // Plays a turn animation towards the tracked object; true when one started.
  virtual bool UpdateTurn();
  virtual void UpdateHeadSound();
  virtual void UpdateIK();
  virtual void OnResetIK() {}
  virtual void OnIKHook() {}

  // Speech and sounds (ziklnkobjsounds.cpp) ----------------------------------------------------------
  // The sample as the current speech; with speech playing, answers it (or, interrupting, fades it
  // and delays the new one by 0.1 s). 0 while speech is off or nothing starts.
  u32 Speak(u32 sample, bool interrupt);
  u32 SpeakTimed(u32 sample, s32 stamp, bool exclusive);
  u32 SpeakTimedDelayed(u32 sample, s32 stamp, s32 delayMs, bool exclusive);
  void StopSpeech();
  void FadeOutSpeech();
  float GetSpeechTimeLeft();
  // A looping sample as a 3D sound at the object, any other played once; flagged as the
  // character's (type 2, its sound group). 0 without a sound module.
  u32 StartSound(u32 sample);
  u32 StartHeadSound(u32 sample, u32 mode, s32 stamp);
  void ApplyRagdollImpulse(const ZVec3& point, const ZVec3& direction, float strength);

  // Fields ---------------------------------------------------------------------------------------
  u32 GetCharacterFlags() override { return m_characterFlags; }
  void SetCharacterFlags(u32 flags) { m_characterFlags = flags; }
  bool IsSpeechEnabled() const { return m_speechEnabled != 0; }
  void SetSpeechEnabled(bool on) { m_speechEnabled = on ? 1 : 0; }
  u32 GetCurrentSpeech() const { return m_speech; }
  u32 GetHeadSound() const { return m_headSound; }
  u8 GetSoundGroup() const { return m_soundGroup; }
  // The group of the sounds it starts from now on (SOUNDGROUP_*); game characters speak in their own.
  void SetSoundGroup(u8 group) { m_soundGroup = group; }
  // Footsteps carry the character's GeomRef (positional), and sound at the toe bones (foot bones).
  void SetPositionalSounds(bool on) { m_positionalSounds = on ? 1 : 0; }
  bool HasPositionalSounds() const { return m_positionalSounds != 0; }
  void SetFootBones(bool on) { m_footBones = on ? 1 : 0; }
  bool HasFootBones() const { return m_footBones != 0; }
  u32 GetGroundMaterial() const { return m_groundMaterial; }
  void SetGroundMaterial(u32 material) { m_groundMaterial = material; }
  u32 GetDefaultMaterial() const { return m_defaultMaterial; }
  bool IsTurningLocked() const { return m_turningLocked != 0; }
  u32 GetParticleSource() const { return m_particleSource; }
  void SetParticleSource(u32 ref) { m_particleSource = ref; }
  ZIKTarget& GetLinkTarget() { return m_linkTarget; }
  // The object tracked (the link target's user data); 0 when none.
  u32 GetTrackedRef() const { return u32(m_linkTarget.GetUserData()); }
  const ZVec3& GetLookAtPoint() const { return m_lookAt; }
  float GetLookAtWeight() const { return m_lookWeight; }
  float GetEyeHeight() const { return m_eyeHeight; }
  ZHandActionRunner* GetActionRunner() const { return m_runner; }
  u16 GetCutSequenceEndMessage() const { return m_cutEndMessage; }
  // The running flag the movements set while the character runs; actors hear footsteps farther
  // while it is set. Not saved.
  void SetRunning(bool on) { m_running = on; }
  bool IsRunning() const { return m_running; }
  // The flag the move-sound step tests before it plays walking sounds.
  void SetMoveSounds(bool on) { m_moveSounds = on; }
  bool GetMoveSounds() const { return m_moveSounds; }
  // The scene's list of tracked characters; null when there is none.
  static ZLIST* FindTrackList();

 protected:
  // The ragdoll's and StopSpeech's fade of the current speech.
  void FadeSound(u32 soundId);
  void MarkCharacterSound(u32 soundId);

 private:
  // Initialisation steps.
  void ClearChildNodeFlags();
  void FindSoundMaterials();
  ZLIST* FindOrMakeTrackList();
  void LeaveTrackList();
  // The turn animation's name for the tracked object's direction d (local, flat, normalised); null
  // when the object already faces it.
  static const char* TurnAnimFor(const ZVec3& d);
  u32 SpeakAs(u32 sample, s32 stamp, bool exclusive);
  ZSoundObject* SoundRecord(u32 soundId);
  // The moving-animation check's displacement and probes (ziklnkobjmoving.cpp).
  ZVec3 MovingAnimDisplacement(const ZAnimRecord* header, float from, float to);

  u32 m_characterFlags = 0;
  u8 m_speechEnabled = 1;
  u32 m_speech = 0;
  u32 m_speechSample = 0;
  u8 m_soundGroup = 0;
  u8 m_positionalSounds = 0;
  u8 m_footBones = 0;
  u32 m_defaultMaterial = 0;
  u32 m_groundMaterial = 0;
  u32 m_headSound = 0;
  u8 m_turningLocked = 0;
  u32 m_savedCharacterFlags = 0;
  u32 m_particleSource = 0;
  u16 m_visibleAddMessage = 0;
  u16 m_visibleRemoveMessage = 0;
  u16 m_cutEndMessage = 0;
  s32 m_reserved = 0;
  ZIKTarget m_linkTarget;
  ZVec3 m_lookAt{};
  float m_lookWeight = 0.0f;
  float m_eyeHeight = DefaultEyeHeight;
  ZHandActionRunner* m_runner = nullptr;
  bool m_moveSounds = true;
  bool m_running = false;
  // The list this object joined, for leaving it (resolved then: it may be gone first).
  u32 m_trackListRef = 0;
};
