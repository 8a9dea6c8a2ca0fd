// The spline mover: a group whose children make up something that travels along a spline (body,
// collision box, exit and ground boxes, wheels, turrets), driven each frame by its own
// CMoveAlongPath. Around the path it keeps the destination messages, the characters that see it
// (the scene's sight checker treats the mover as a seer of the characters on its seer list), its
// looped engine sounds, one child animation, and a wreck that replaces it for 20 s on demolition.
// The vehicle classes derive from it and override its hooks.
//
// Every other geom it names (spline, tracker, seers, body, boxes, wreck, debris, weapons) is kept as
// a GeomRef and resolved at each use, so a geom that goes leaves a reference to nothing, never a
// dangling pointer. Sounds are sound ids looked up on every use. Main thread only.
//
// The class, its start, its frame and messages: zmoveonspline.cpp. Sounds: zmoveonsplinesounds.cpp.
// The child animation, the wreck and the weapons: zmoveonsplineparts.cpp. The save record:
// zmoveonsplinesave.cpp.
#pragma once

#include <memory>

#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zrunmatposanim.h"

class CMoveAlongPath;
class ZGROUP_SoundController;
class ZItem;
class CCheckVisible;

class ZMoveOnSpline : public ZGROUP {
 public:
  static constexpr u32 TypeId = 0x100BBD;
  static constexpr int MaxSeers = 16;
  // Looped sounds kept for the occlusion volume.
  static constexpr int MaxLoopedSounds = 7;
  static constexpr float DefaultPreReachDistance = 1000.0f;
  static constexpr float ArrivalDistance = 1.0f / 8192.0f;
  static constexpr float WreckSeconds = 20.0f;
  static constexpr ZTime GroundBoxReserveTicks = 20 * 1024;
  static constexpr float DefaultVisHeight = 100.0f;
  // The occlusion volume without player or sound controller, and its limits.
  static constexpr float NeutralOcclusion = 0.5f;
  static constexpr float MinOcclusion = 0.25f;
  static constexpr float MaxOcclusion = 1.0f;
  static constexpr float FadeOutSeconds = 0.3f;
  // Frames of the child animation per unit of speed.
  static constexpr float AnimFramesPerSecond = 25.0f;

  ZMoveOnSpline(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Leaves the game data's lists.
  ~ZMoveOnSpline() override;

  // Overrides of ZGEOM and ZGROUP -----------------------------------------------------------------
  // The group's record, then the mover's (zmoveonsplinesave.cpp).
  bool Save(ZSaveGame* writer) override;
  // False when the record runs short; the sounds are looked up again.
  bool Load(ZLoadGame* reader) override;
  // Runs the start sequence again.
  void PostLoad() override;
  // With a debris group the pieces go and the body stays, active and hidden; else the geom's own.
  void Deactivate() override;
  // Sorts out the children (body, exit and ground boxes); without a body the fatal-error hook.
  void PreInit() override;
  // Starts the script, then the start sequence.
  void PostInit() override;
  void FrameUpdate() override;
  // Sight reports and the camera; every message then goes on to the script.
  void* OnMessage(u32 message, uword data) override;
  // After the group's: path, seer list, sound set, then optional wreck, debris group and keep
  // updating.
  void ReadProperties(DBLK* block) override;

  // Mover operations ------------------------------------------------------------------------------
  virtual void OnEnterCamera() {}
  virtual void SetPath(u32 pathRef, float start);
  // Cruise speed, acceleration and deceleration go to the path; the curve speed is kept.
  virtual void SetSpeedParams(float cruise, float acceleration, float deceleration, float curveSpeed);
  virtual void InitAt(float param);
  virtual float GetPathLength();
  virtual u32 GetPathRef();
  // The seer hears "ScriptEvent" "TargetForVehicle" / "NotTargetForVehicle" with this mover's
  // GeomRef and the value.
  virtual void OnSeen(u32 seer, s32 value);
  virtual void OnUnseen(u32 seer, s32 value);
  // Sound controller, player, occlusion and the "*Running*" and "*Rolling*" entries.
  virtual void InitSounds();
  // Plays the sound-set entry on the mover and answers its id; a looped one is kept (at most
  // MaxLoopedSounds) for the occlusion volume.
  virtual u32 PlaySound(u32 entry);
  // Fades the sound out over 0.3 s and forgets it.
  virtual void FadeOutSound(u32 soundId);
  virtual float GetVisHeight() { return DefaultVisHeight; }
  // MsgPreReachedDest and MsgReachedDest, each once per destination.
  virtual void CheckDestination();
  virtual void SetDestination(float param, bool brake);
  virtual float ParamNearestToGeom(u32 ref, float step);
  virtual float GetSplinePos();
  virtual float ParamAtDistance(float distance);
  virtual void GetGeomCentreByRef(ZVec3* out, u32 ref);
  // Zero for no geom; the middle of head and pelvis for a controllable character; else its world
  // position.
  virtual void GetGeomCentre(ZVec3* out, ZGEOM* geom);
  // False for a reference to nothing or a dead or inactive controllable character.
  virtual bool IsGeomUsable(u32 ref);
  // Plays the child's 'KEYS' animation over the frames (truncated); logged and nothing when the
  // child or its keys are missing.
  virtual void StartMatPosAnim(const char* childName, float firstFrame, float lastFrame, bool loop,
                               float speed);
  // Back on the path at the parameter (clamped), active, shown and alive; the wreck goes.
  virtual void Respawn(float param);
  // Sounds stop, seers are told, the wreck takes the mover's place for 20 s (or the debris group's
  // pieces do) and the mover goes.
  virtual void Demolish();
  virtual void UpdateWreck();
  virtual void SetKeepUpdating(bool on) { m_keepUpdating = on ? 1 : 0; }
  // An item of the template, owned by this mover on the mount (this mover without one), active and
  // shown; null when the template makes none.
  virtual ZItem* CreateWeapon(u32 templateRef, ZGEOM* mount, u32 tag);
  virtual void UndercarriageHit(float strength, const ZVec3& point) { (void)strength, (void)point; }
  virtual u32 GetRunningSound();
  virtual u32 GetRollingSound();
  virtual void StopSounds();
  virtual void StopRunningSound();
  virtual void StopRollingSound();
  virtual void SetRunningPitch(s32 base, float factor);
  virtual void SetRollingPitch(s32 base, float factor);
  // Pitches from the path speed, the occlusion volume of the looped sounds.
  virtual void UpdateSounds();
  // The sound set; 0 without a sound module.
  virtual u32 GetSoundSet();
  // The vehicle classes place their body here each frame.
  virtual void UpdateVehicle() {}
  // A random exit box; 0 without any.
  virtual u32 GetRandomExitBox();
  // The first ground box free now, reserved for 20 s; 0 when none is free.
  virtual u32 GetFreeGroundBox();

  void SetNextPath(u32 pathRef, float start);
  // The last usable player character among the seers, else the first usable seer; 0 for none.
  // Unusable seers leave the list.
  u32 GetBestSeer();
  // Whether the sight checker says the geom sees this mover; false without a registration.
  bool IsVisibleTo(u32 ref);
  // Whether the path at the parameter heads the way the mover faces (within 90 degrees).
  bool IsAheadOnPath(float param);
  // Drives a weapon item: fire (mode 3, ammunition topped up, chambered, aimed when asked, trigger
  // pulled) or release; either way the item takes the matrix and position.
  void OperateWeapon(ZItem* item, const ZVec3& target, const ZMat3& mat, const ZVec3& pos, bool fire,
                     bool aim);
  void UpdateMatPosAnim();

  // Accessors -------------------------------------------------------------------------------------
  CMoveAlongPath* GetPath() { return m_path.get(); }
  ZGEOM* GetBody() { return GeomOf(m_bodyRef); }
  u32 GetBodyRef() const { return m_bodyRef; }
  int GetSeerCount() const { return m_seerCount; }
  u32 GetSeer(int index) const { return m_seers[index]; }
  SMALLREFTAB* GetExitBoxes() { return &m_exitBoxes; }
  REFTAB* GetGroundBoxes() { return &m_groundBoxes; }
  REFTAB* GetLoopedSounds() { return &m_loopedSounds; }
  float GetOcclusionVolume() const { return m_occlusionVolume; }
  float GetWreckTimer() const { return m_wreckTimer; }
  ZGEOM* GetWreck() { return GeomOf(m_wreck); }
  bool IsAlive() const { return m_alive != 0; }
  bool IsDemolished() const { return m_demolished != 0; }
  bool GetKeepUpdating() const { return m_keepUpdating != 0; }
  float GetCurveSpeed() const { return m_curveSpeed; }
  s32 GetVisibilityId() const { return m_visibilityId; }
  u32 GetTrackerRef() const { return m_trackerRef; }
  void SetReportVisibility(bool on) { m_reportVisibility = on ? 1 : 0; }
  void SetVisibilityValue(s32 value) { m_visibilityValue = value; }
  s32 GetVisibilityValue() const { return m_visibilityValue; }
  void SetPreReachDistance(float distance) { m_preReachDistance = distance; }
  ZGEOM* GetAnimatedChild() { return GeomOf(m_animChild); }
  const ZRunMatPosAnim& GetAnimPlayer() const { return m_anim; }
  s32 GetAnimFirstFrame() const { return m_animFirstFrame; }
  s32 GetAnimLastFrame() const { return m_animLastFrame; }

 protected:
  // The start sequence: per-frame call, path, sight registration, wreck copy, sounds.
  void RunStartSequence();
  // After a load, a running child animation takes its keys from its child again.
  void RestoreAnimChunk();
  // The game clock in seconds; the frame's duration.
  static float GameSeconds();
  static float FrameSeconds();

  std::unique_ptr<CMoveAlongPath> m_path;
  ZVec3 m_homePos{};
  ZMat3 m_homeMat{};
  ZVec3 m_workPos{};
  ZMat3 m_workMat{};
  float m_curveSpeed = 0.0f;
  u32 m_alive = 1;
  float m_preReachDistance = DefaultPreReachDistance;
  u8 m_reachedSent = 1;
  u8 m_preReachedSent = 1;
  u32 m_pathRef = 0;
  u32 m_trackerRef = 0;
  u32 m_seerListRef = 0;
  s32 m_seerCount = 0;
  u32 m_seers[MaxSeers] = {};
  u8 m_reportVisibility = 1;
  s32 m_visibilityValue = 0;
  u32 m_bodyRef = 0;
  SMALLREFTAB m_exitBoxes;
  REFTAB m_groundBoxes{32, 4};
  u32 m_soundSet = 0;
  u8 m_keepUpdating = 0;
  u32 m_wreck = 0;
  u32 m_debrisGroup = 0;
  s32 m_visibilityId = -1;
  // The child animation.
  ZRunMatPosAnim m_anim;
  u32 m_animChild = 0;
  ZVec3 m_animOffset{};
  ZMat3 m_animStartMat{};
  s32 m_animFirstFrame = 0;
  s32 m_animLastFrame = 0;
  float m_animReserved[2] = {};
  ZMat3 m_animReservedMat{};
  u32 m_animReservedGeoms[2] = {};
  float m_wreckTimer = -1.0f;
  u32 m_runningEntry = 0;
  u32 m_runningSound = 0;
  u32 m_rollingEntry = 0;
  u32 m_rollingSound = 0;
  s32 m_runningPitchBase = 0;
  float m_runningPitchFactor = 0.0f;
  s32 m_rollingPitchBase = 0;
  float m_rollingPitchFactor = 0.0f;
  REFTAB m_loopedSounds{8, 0};
  float m_occlusionVolume = NeutralOcclusion;
  u8 m_demolished = 0;

  u16 m_msgEnterCamera = 0;
  u16 m_msgReachedDest = 0;
  u16 m_msgPreReachedDest = 0;
  u16 m_msgProjectileHit = 0;
  u16 m_msgObjectVisible = 0;
  u16 m_msgObjectNotVisible = 0;
  u16 m_msgAnimDone = 0;
  u16 m_msgActivate = 0;
  u16 m_msgTargetForVehicle = 0;
  u16 m_msgNotTargetForVehicle = 0;

 private:
  // PreInit's steps.
  void SortOutChildren();
  void AttachBodyForwarder();
  // The start sequence's steps.
  void RegisterWithTracker();
  void MakeWreckCopy();
  // The sight checker of the tracker; null without one.
  CCheckVisible* Tracker();
  // Seers.
  void AddSeer(u32 seer);
  void RemoveSeerAt(int index);
  int FindSeer(u32 seer) const;
  static bool IsSeerUsable(ZGEOM* seer);
  // The sounds' steps.
  void UpdatePitch(u32 soundId, s32 base, float factor);
  void UpdateOcclusion();
  ZGROUP_SoundController* SoundController();
  // The wreck's and the debris group's parts of a demolition.
  void ShowWreck();
  void AttachWreckTimer(ZGEOM* wreck);
  void HandOverToDebris(ZGEOM* debris);
};
