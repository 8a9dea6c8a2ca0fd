// The hero's aiming helper: the per-player view and aim controller attached to each hero. It turns
// the player's look and move input into a target yaw and pitch that the shown view follows with
// lag, picks the aim style and crosshair for the weapon in hand, slows and narrows the view in
// precision aim, levels the view while the hero runs, turns to points on request and lowers the
// view when the hero dies.
//
// The hero runs UpdateTransition and then Update once a frame; the player's action map feeds the
// input operations before that. Angles are radians: yaw in the horizontal plane wrapped into
// [-pi, pi], pitch positive upwards; the direction of (yaw, pitch) is
// (cos pitch cos yaw, sin pitch, cos pitch sin yaw).
//
// Registered as "ZGEOM_ZCamHelper" (short name "ZCamHelper"): its initialisation takes the control
// mode and the main camera, its start collects the scene's waypoints, and a load restores its whole
// record. The hero, its display and its game camera are looked up anew every frame through
// the hooks below: no pointer to them is kept across frames; the main camera and every saved
// reference are GeomRefs resolved at use.
//
// Each frame the aim direction becomes an aim ray from the main camera, an aim end point, a ground
// point under it and a crosshair offset. The weapon's target point is either the best enemy in the
// auto-aim cone or the point the aim ray meets; a squad order goes to a collected waypoint ahead or
// to walkable ground straight ahead. The move axes and the view steer the hero: its movement and
// turn bits, desired velocity, turn amount and head look; a manned gun keeps the aim inside its
// arc; the pivot the game camera orbits follows the hero's view point, leading where the view
// looks down and falling back where it looks up.
//
// Asked "GetRefObjectCamHelper" with the address of a ZCamHelper* slot inside a ZMsgRecord scope,
// a helper writes its own address there.
#pragma once

#include <vector>

#include "LWBackground/zaimsource.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/shared/moveutils/ceasedirection.h"
#include "engine/shared/moveutils/ceaseposition.h"
#include "engine/shared/moveutils/ceasevalue.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"

class CConsoleCommandFloat;
class ZLoadGame;
class ZSaveGame;
class LWCamera1;
class ZLWHERO;
class ZPlayerHud;
class ZCTRLIKLNKOBJ;
class ZPathfinder3;

// One collected waypoint: the geom and where it stood when collected.
struct ZCamWaypoint {
  u32 geom = 0;
  ZVec3 position{};
};

class ZCamHelper : public ZRoutineBase, public ZAimSource {
 public:
  static constexpr s32 ControlClassic = 0;
  static constexpr s32 ControlAim = 1;
  // The strafe button strafes (the action map reads it).
  static constexpr s32 ControlAutoStrafe = 2;
  static constexpr s32 ControlMouse = 3;
  static constexpr float Pi = 3.1415927f;
  static constexpr float Turn = 6.2831855f;
  // Increments beyond this are taken as half a turn.
  static constexpr float MaxStep = 3.1398475f;
  static constexpr float MinPitch = -1.2217305f;  // -70 degrees
  static constexpr float MaxPitch = 1.0471976f;   // +60 degrees
  static constexpr float WidePitch = 1.3089969f;  // 75 degrees either way
  static constexpr float LevelPitch = -0.3490659f;
  // The game camera's distance until it reports its own.
  static constexpr float DefaultCameraDistance = 500.0f;
  // Geoms whose name matches this are the squad's waypoints; a geom without a name counts as
  // "<NONAME>".
  static constexpr const char* WaypointPattern = "*waypoint*";
  // The marker drawn at each waypoint when the "ShowWayPoints" option is present.
  static constexpr float WaypointMarkerSize[3] = {50.0f, 10.0f, 50.0f};
  // Seconds of the look-at transition toward an object and back, and its ease's power.
  static constexpr float LookAtSeconds = 6.0f;
  static constexpr float LookBackSeconds = 0.1f;
  static constexpr s32 LookAtEase = 3;

  // Registers this helper's own AutoAimAngle console variable; the destructor withdraws it.
  ZCamHelper();
  ~ZCamHelper() override;
  ZCamHelper(const ZCamHelper&) = delete;
  ZCamHelper& operator=(const ZCamHelper&) = delete;

  // Initialisation (ClassInit2) and start (CollectWaypoints). A saved game brings nothing back to
  // its start: the camera distance stays the one the game camera gave at the saved frame (what reads
  // it before the camera's next update reads that frame's), and the game camera is looked up at each
  // use anyway.
  void OnInit() override { ClassInit2(); }
  void OnStart() override { CollectWaypoints(); }
  int OnMessage(u16 message, uword data) override;

  // The multiplayer flag, the main camera's GeomRef from the hero, the camera distance 500; the
  // mouse control mode when no game controller is in use.
  // With a main camera its position and matrix are copied and the pivot is put at the hero;
  // without one a warning is logged.
  void ClassInit2();
  // Empties the waypoint table and adds every geom of the scene whose name matches
  // WaypointPattern, with its world position.
  void CollectWaypoints();
  const std::vector<ZCamWaypoint>& GetWaypoints() const { return m_waypoints; }

  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The helper's own record; Load answers false when the stream ran out. A loaded yaw beyond half
  // a turn (or not a number) reads as pi and a pitch that is not a number as 0.
  void SaveRecord(ZSaveGame* writer);
  bool LoadRecord(ZLoadGame* reader);

  // Per-frame steps the hero runs, the transition first.
  void UpdateTransition() override;
  void Update() override;
  // Precision (zoomed) aim, driven by the player's precision button.
  virtual void SetPrecisionAim(bool on);
  bool IsPrecisionAim() override { return m_precision != 0; }
  // 0 free view, 2 aiming view.
  s32 GetAimMode() override { return m_aimMode; }
  // The point the hero's weapon aims at: with auto aim the pelvis of the best enemy in the cone,
  // else the point the aim ray meets (its far end when it meets nothing). Always true.
  bool GetAimTargetPos(ZVec3* out) override;
  // The GeomRef of what the line from start along vector hits (0: nothing); writes where it stops.
  // The hero never hits.
  u32 TraceRay(ZVec3* end, const ZVec3& start, const ZVec3& vector, u32 mask, u32 flagA, u32 flagB) override;
  // The point the view ray meets within reach, dropped to the ground; false (nothing written) when
  // it meets nothing.
  virtual bool TraceAimRay(ZVec3* out);
  // The world normal of the triangle the last query hit; false (nothing written) when the last
  // query hit nothing. The normal stays in the object's frame when the object has gone since.
  virtual bool GetHitSurfaceNormal(ZVec3* out);
  // The ground point for a squad order: a collected waypoint ahead, else the ground ahead.
  virtual bool GetAimPoint(ZVec3* out);
  // The GeomRef of the enemy under the crosshair (0: none), kept as the display target. The wide
  // range and the narrow cone it sets stay until the next pointer-mode step.
  virtual u32 FindAimTarget();
  // Pointer mode 9: the enemy in the cone, else a friendly or neutral actor under the aim ray,
  // becomes the aim target; false when there is neither.
  bool CheckPointerTarget();
  // The screen offset of a world point for the crosshair, clamped to 0.44 across and 0.46 up and
  // down; false (nothing written) without a main camera.
  bool ProjectToCrossHair(ZVec3* offset, const ZVec3& point);
  // The crosshair on the point; an axis whose lag is at most a degree stays centred.
  void SetCrossHairAt(const ZVec3& point);
  // What the aim steps found: the aim target, the found target and whether one was found, the
  // display target, the auto-aim point, the aim ray's end and its ground point.
  u32 GetAimTarget() const { return m_aimTarget; }
  u32 GetFoundTarget() const { return m_foundTarget; }
  bool IsTargetFound() const { return m_found != 0; }
  u32 GetDisplayTarget() const { return m_displayTarget; }
  const ZVec3& GetAutoAimPoint() const { return m_autoAimPoint; }
  const ZVec3& GetAimEnd() const { return m_kept.aimEnd; }
  const ZVec3& GetAimHit() const { return m_kept.aimHit; }
  float GetAutoAimRange() const { return m_autoAimRange; }
  u32 GetTeamMask() const { return m_teamMask; }
  // The look-at transition toward an object (eased over six seconds; the pole's camera point of a
  // flag, else a view from above) and the quick return to the stored view. Input and steering pause
  // while it holds. Nothing in multiplayer; ending without a begin does nothing.
  void BeginLookAt(ZGEOM* object) override;
  void EndLookAt() override;
  virtual bool IsLookingAt() { return m_lookAt != 0; }
  bool IsTransitionRunning() const { return m_transitionRunning != 0; }
  // The GeomRef of the object the look-at turned to (0: none).
  u32 GetLookAtObject() const { return m_lookAtObject; }
  // The steering's move magnitude of the last frame (0 standing, 1 a full stick).
  float GetMoveMagnitude() const { return m_kept.moveMagnitude; }
  // Eases the pivot to position and the view to direction over seconds with the ease's power.
  void StartTransition(const ZVec3& position, const ZVec3& direction, float seconds, s32 easeType);
  // The hero was placed anew: the view faces the hero's way, level, at rest; the frame is run once.
  void ResetView() override;
  // The crosshair's screen offset on the player's display (nothing without a display).
  void SetCrossHairOffset(float x, float y);
  float GetViewYaw() override { return m_viewYaw; }
  float GetViewPitch() override { return m_viewPitch; }
  void SetViewYawPitch(float yaw, float pitch) override;
  float GetTargetYaw() override { return m_targetYaw; }
  float GetTargetPitch() override { return m_targetPitch; }
  void SetTargetYawPitch(float yaw, float pitch) override;

  // Input of the action map: value is the action's analogue value, 0-127.
  void PointerRight(s32 value);
  void PointerLeft(s32 value);
  void PointerUp(s32 value);
  void PointerDown(s32 value);
  // Only the first of the two in a frame counts; answers whether one was already set.
  bool MoveForward(s32 value);
  bool MoveBackward(s32 value);
  void MoveRight(s32 value);
  void MoveLeft(s32 value);
  // Mouse deltas (radians this frame) and the pointer mode, written every frame.
  void SetMouseDelta(float x, float y);
  void SetPointerMode(s32 mode) { m_pointerMode = mode; }
  s32 GetPointerMode() const { return m_pointerMode; }
  // The action map's strafe request of the frame (precision aim, firing with auto-strafe, the strafe
  // button in the auto-strafe control mode).
  void SetStrafe(bool on) { m_strafe = on ? 1 : 0; }
  bool IsStrafe() const { return m_strafe != 0; }

  // Turns the view toward a point at speed rad/s, measured from the game camera or the pivot.
  void TurnViewTo(const ZVec3& point, float speed, bool fromCamera);
  bool IsTurning() const { return m_turnActive != 0; }
  // Axes to 0, aim view off, pointer mode and crosshair 0.
  void ResetInput();

  s32 GetControlMode() const { return m_controlMode; }
  void SetControlMode(s32 mode) { m_controlMode = mode; }
  // Whether the camera levels itself while the player does not steer it (a per-player option).
  bool IsAutoLevel() const { return m_autoLevel != 0; }
  void SetAutoLevel(bool on) { m_autoLevel = on ? 1 : 0; }
  float GetLookHorizontal() const { return m_lookH; }
  float GetLookVertical() const { return m_lookV; }
  float GetMoveForward() const { return m_moveF; }
  float GetMoveSide() const { return m_moveS; }
  float GetYawRate() const { return m_yawRate; }
  float GetPitchRate() const { return m_pitchRate; }
  float GetSensitivity() const { return m_sensitivity; }
  float GetGain() const { return m_gain; }
  bool IsAutoAim() const { return m_autoAim != 0; }
  float GetAutoAimAngle() const { return m_autoAimAngle; }
  float GetAutoAimCone() const { return m_autoAimCone; }
  virtual const ZVec3& GetPivot() const { return m_pivot; }
  // The pivot and the view matrix the game camera orbits.
  virtual void GetViewMatPos(ZMat3* mat, ZVec3* pos) const { *mat = m_view, *pos = m_pivot; }
  const ZMat3& GetViewMatrix() const { return m_view; }
  // The copies the frame takes: the hero's and the main camera's placement and the aim origin.
  const ZVec3& GetHeroPosition() const { return m_heroPos; }
  const ZMat3& GetHeroMatrix() const { return m_heroMat; }
  const ZVec3& GetMainCameraPosition() const { return m_mainCameraPos; }
  const ZMat3& GetMainCameraMatrix() const { return m_mainCameraMat; }
  u32 GetMainCameraRef() const { return m_mainCamera; }
  const ZVec3& GetAimOrigin() const { return m_aimOrigin; }
  const ZVec3& GetAimDirection() const override { return m_aimDir; }
  float GetCameraDistance() const { return m_cameraDistance; }
  // The game camera reports its distance every frame.
  void SetCameraDistance(float distance) { m_cameraDistance = distance; }
  bool IsMultiplayer() const { return m_multiplayer != 0; }
  float GetNearestCharacterDistance() const { return m_nearestCharacter; }
  bool IsMoving() const { return m_moving != 0; }
  // While the hero moves and the level timer has run out the view levels itself.
  void SetMoving(bool moving) { m_moving = moving ? 1 : 0; }
  void SetPivot(const ZVec3& pivot) { m_pivot = pivot; }

  // Shared angle helpers.
  static float WrapAngle(float a);
  // Increments beyond MaxStep count as pi.
  static float LimitStep(float step);
  static float AngleDist(float a, float b);
  static void DirectionToAngles(const ZVec3& v, float* yaw, float* pitch);
  static ZVec3 AnglesToDirection(float yaw, float pitch);

 protected:
  // What the helper reads of its world, looked up each frame.
  virtual ZLWHERO* Hero();
  virtual bool HeroDead();
  virtual s32 HeroWeaponKind();
  virtual bool HeroFirstPerson();
  // The hero's HUD, which shows the crosshair.
  virtual ZPlayerHud* Hud();
  virtual LWCamera1* GameCamera();
  // Whether the hero's player turns the view with a game controller's stick (ZPlayerControllers).
  bool UsesGameController();
  virtual float FrameSeconds();
  virtual ZTime Now();
  // The teams the hero is hostile to (bit n: team id n); 0 without a hero or team record.
  virtual u32 HeroHostileMask();

  // Engine seconds since the previous frame.
  virtual float StepSeconds();

  // The steps of a frame; UpdateViewMatrixMouse is the mouse mode's pivot and view.
  virtual void ClearStaleInput();
  virtual void UpdateAimRay();
  virtual void UpdateAimRayMouse();
  virtual void MountedGunAim();
  virtual void SteerHeroClassic();
  virtual void SteerHero();
  virtual void SteerHeroMouse() { SteerHero(); }
  virtual void UpdateViewMatrixMouse();
  void CopyPlacements();
  // The point the view ray meets within length from the main camera; its far end when it meets
  // nothing.
  virtual ZVec3 TraceAimFromMainCamera(float length);
  // The hero's pathfinder (the scene value "rEnemyPathFinder3"); null when the scene has none.
  virtual ZPathfinder3* HeroPathfinder();
  // The geom of the mounted gun the hero mans; null while the hero names none.
  virtual ZGEOM* MannedGun();
  void InputStep();
  void StepAimMode();
  void TurnFromStick();
  void TurnFromPointer();
  void FollowTargetAngles();
  void MouseLook();
  void UpdatePointerMode();
  void AutoLevel();
  void StepTurnTo();
  void StepTransition();
  void DeadStep();
  // The pivot placed from the hero's view point, the jump pitch, then the view matrix.
  void UpdateViewMatrix();
  // The view matrix from the view angles alone.
  void BuildViewMatrix();

 private:
  void SetCrossHair(ZPlayerHud* display, s32 mode);
  void PrecisionPointerMode(ZPlayerHud* display, bool* aimView);
  void NormalPointerMode(ZPlayerHud* display, bool* aimView);
  void SetLags(float yaw, float pitch) { m_yawLag = yaw, m_pitchLag = pitch; }
  void SetPitchLimits(float lo, float hi);
  float CameraDistance();
  // The game camera's position; the main camera's without a game camera.
  ZVec3 CameraPosition();
  bool AnyAxis() const;
  // The camera-point geom of a flag's pole; null for anything else.
  static ZGEOM* CameraPointOf(ZGEOM* object);
  void AddWaypoint(ZGEOM* geom, bool showMarker);

  // Aim queries, all through the one line record (TraceRay is public).
  // The line query of the scene on the record as preset; the hero's own bits stay out of it.
  bool LineQuery(u32 mask, u32 typeMask, u32 flagA, u32 flagB);
  // Moves the point distance along the direction, then down onto what lies below.
  void DropToGround(ZVec3* point, const ZVec3& direction, float distance, u32 mask);
  void AimAlongView();
  bool FindTarget();
  bool IsTargetCandidate(ZCTRLIKLNKOBJ* character);
  bool ConsiderCandidate(ZCTRLIKLNKOBJ* character, float* best);
  void SetAimTargetFrom(u32 found);
  ZVec3 TargetOrigin();
  bool PickWaypoint(ZVec3* out);
  void PickGroundPoint(ZVec3* out);
  ZVec3 GroundTrace(const ZVec3& start, const ZVec3& vector, float drop);
  // The mounted gun's horizontal half-arc: its group's, else 20 degrees.
  float GunHalfArc();

  // Steering (zcamhelpersteer.cpp). Each steering step starts by clearing the hero's movement
  // bits; MoveBits answers false when the hero may not be steered this frame.
  void PlacePivot(float pitchFactor);
  void JumpPitch();
  u32 BeginSteer(ZLWHERO* hero);
  bool MoveBits(ZLWHERO* hero, float* magnitude, ZVec3* move, bool runStick, bool strafe);
  ZVec3 HeroFacing() const;
  ZVec3 MoveInWorld(const ZVec3& move) const;
  void SetDesiredVelocity(ZLWHERO* hero, const ZVec3& move, float magnitude);
  // The turn bits and amount toward the desired direction; answers the angle between the hero's
  // facing and it.
  float TurnHero(ZLWHERO* hero, const ZVec3& desired, float factor);
  float TurnAngle(const ZVec3& desired) const;
  bool CloseCombatTarget(ZLWHERO* hero, ZVec3* toTarget);
  void CloseCombatBits(ZLWHERO* hero, const ZVec3& move, const ZVec3& toTarget);
  ZVec3 AimDirectionFor(float magnitude, const ZVec3& move, bool strafe);
  void HeadLook(ZLWHERO* hero);

  s32 m_controlMode = ControlAim;
  s32 m_aimMode = 0;
  s32 m_pointerMode = 0;
  u8 m_precision = 0;
  u8 m_strafe = 0;
  u8 m_autoAim = 1;
  u8 m_autoLevel = 1;
  u8 m_lookAt = 0;
  u8 m_moving = 0;

  float m_targetYaw = 0.0f, m_targetPitch = 0.0f;
  float m_targetPitchMin = MinPitch, m_targetPitchMax = MaxPitch;
  float m_viewYaw = 0.0f, m_viewPitch = 0.0f;
  float m_viewPitchMin = MinPitch, m_viewPitchMax = MaxPitch;
  float m_yawRate = 0.0f, m_pitchRate = 0.0f;
  float m_yawStep = 0.0f, m_pitchStep = 0.0f;
  float m_yawAccel = 0.0f, m_pitchAccel = 0.0f;
  float m_yawLag = 0.0f, m_pitchLag = 0.0f;
  float m_gain = 1.0f, m_sensitivity = 1.0f;
  u8 m_restartH = 0, m_restartV = 0;

  float m_lookH = 0.0f, m_lookV = 0.0f, m_moveF = 0.0f, m_moveS = 0.0f;
  u8 m_setH = 0, m_setV = 0, m_setF = 0, m_setS = 0;
  float m_mouseX = 0.0f, m_mouseY = 0.0f;

  // Links: the main camera (the hero's, kept as a GeomRef) and the game's multiplayer flag.
  u32 m_mainCamera = 0;
  u8 m_multiplayer = 0;
  float m_cameraDistance = DefaultCameraDistance;

  ZVec3 m_pivot{};
  ZMat3 m_view{};
  ZVec3 m_aimDir{0.0f, 0.0f, 100.0f};
  ZVec3 m_aimOrigin{};
  // Copied every frame.
  ZMat3 m_heroMat{}, m_mainCameraMat{};
  ZVec3 m_heroPos{}, m_mainCameraPos{};
  float m_autoAimAngle = 0.31415927f;
  float m_autoAimCone = 0.31415927f;
  float m_autoAimRange = 3000.0f;

  u8 m_turnActive = 0, m_turnFromCamera = 0;
  float m_turnSpeed = 0.0f;
  ZTime m_turnStart = 0;
  ZVec3 m_turnPoint{};

  // Look-at: the eased pivot and view direction, the view to return to and the object looked at.
  CEasePosition m_lookPosition;
  CEaseDirection m_lookDirection;
  u8 m_transitionRunning = 0;
  ZVec3 m_storedPivot{}, m_storedForward{};
  u32 m_lookAtObject = 0;

  std::vector<ZCamWaypoint> m_waypoints;

  CConsoleCommandFloat* m_autoAimCommand = nullptr;

  // The aim side: the query record, the auto-aim point, the search's result and team mask.
  ZColiLine m_line;
  ZVec3 m_autoAimPoint{};
  u8 m_found = 0, m_secondFound = 0;
  u32 m_foundTarget = 0, m_aimTarget = 0, m_displayTarget = 0;
  u32 m_teamMask = 0;
  // What the last query hit (0: nothing or gone) and whether it hit at all.
  u32 m_hitRef = 0;
  u8 m_lastHit = 0;
  // Set while the hero mans no gun; cleared once the aim has swung onto a manned gun's facing.
  u8 m_gunFirstFrame = 1;
  // The distance to the character the hero squares up to in close combat (500: none).
  float m_nearestCharacter = 500.0f;

  // Values of the saved record that no step here reads yet (aim rays, steering and the mounted
  // gun), kept so that a loaded record saves the same again. References among them are GeomRefs.
  struct Kept {
    float secondYaw = 0.0f;
    ZVec3 aimEnd{}, aimHit{};
    float floats[8] = {};
    u8 flags[10] = {};
    u32 refs[7] = {};
    ZVec3 vecs[2] = {};
    float moveMagnitude = 0.0f;
    ZVec3 moveVector{};
    float autoAimRangeSq = 9000000.0f;
  } m_kept;

  CEaseValue m_levelView, m_levelTarget;
  float m_levelTimer = 1.0f;
};
