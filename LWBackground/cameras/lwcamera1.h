// The hero's game camera: the routine on a player's main camera ("MainCamera", "MainCamera2" to
// "MainCamera4") that orbits the aiming helper's pivot behind the hero. Its short name is
// "LWCamera1"; the hero finds it by that name on its camera and checks its class.
//
// Each frame it places the camera at its current offsets (side, up, back) in the helper's view
// frame, takes one step of the camera-box pass (the resting distance: the smallest distance of the
// boxes that hold the hero, 500 elsewhere), eases the offsets and the camera's view angle toward
// their targets, applies the aim view the helper asks for (close over the shoulder, or a zoomable
// scope), and probes toward the camera: a hit pulls the camera in at once and limits the distance
// for the next frames, and a camera pulled into the hero's body leaves him undrawn; while the hero
// swims the camera stays above the water plane.
//
// Missing pieces leave their steps out: no target (the frame stops), no helper (the aim view's turn
// and pitch steps), no box list (resting distance 500). A pivot or frame that is not finite leaves
// the camera where it was for the frame, so nothing that is not a number reaches its matrix.
//
// "msgShakeCamera" (a CameraShakeRecord) shakes the camera when its target is within the record's
// radius: the camera height jumps up and down, flipping every 30-45 ms and halving on every second
// flip, for 0.8 s, starting later the farther the source is. The console variable "TestCam" turns the
// camera into a test camera that orbits one character of a test list (the characters, the scene
// list "TestCamList" and the own target), stepped through by NextTestCamTarget.
//
// Files: lwcamera1.cpp (life cycle, frame, aim view, zoom, saved record), lwcamera1boxes.cpp (the
// camera-box pass), lwcamera1probes.cpp (probes, water plane, pull-in), lwcamerashake.cpp (shake
// and test camera).
#pragma once

#include <cmath>

#include "LWBackground/lwcam.h"
#include "engine/shared/moveutils/csmoothapproach.h"

class CConsoleCommandBool;
class ZLIST;

class LWCamera1 : public LWCam {
 public:
  static constexpr const char* ShortName = "LWCamera1";
  static constexpr float ProbeRadius = 5.0f;
  // The probes reach this far past the radius; the collision limit without a hit.
  static constexpr float ProbeReach = 1500.0f;
  // The collision limit stays this much short of the nearest hit.
  static constexpr float CollisionMargin = 8.0f;
  static constexpr float RestingDistance = 500.0f;
  static constexpr float DefaultAimDistance = 50.0f;
  static constexpr float DefaultSmoothing = 0.25f;
  // Seconds of the slow drift to a new resting distance.
  static constexpr float DriftSmoothing = 3.0f;
  static constexpr float WaterPlaneHeight = 180.0f;
  // Held nearer than this to the pivot by a hit, the camera is in the hero's body, which is then
  // not drawn.
  static constexpr float HeroBodyDistance = 80.0f;
  // Default view angles (radians): the user's wide-screen setting, three screens side by side, else.
  static constexpr float WideViewAngle = 1.4137168f;
  static constexpr float TripleViewAngle = 2.2165682f;
  static constexpr float NarrowViewAngle = 1.1693706f;
  // The scope's zoom range and speeds.
  static constexpr float ScopeMinAngle = 0.06981317f;  // 4 degrees
  static constexpr float ScopeMaxAngle = 0.41887903f;  // 24 degrees
  static constexpr float ZoomSpeed = 0.5235988f;       // 30 degrees a second
  static constexpr float ZoomStep = 0.034906585f;      // 2 degrees
  // The helper turns toward the stored aim point this fast (1000 degrees a second).
  static constexpr float AimTurnSpeed = 17.453293f;
  static constexpr float QualityValue = 5001.0f;

  // The four eased values.
  enum Smoothing { SmoothSide, SmoothUp, SmoothBack, SmoothViewAngle, SmoothingCount };

  // Shake: its length, the first flip, the default radius, the distance of full strength.
  static constexpr float ShakeSeconds = 0.8f;
  static constexpr float FirstFlipSeconds = 0.03f;
  static constexpr float DefaultShakeRadius = 4000.0f;
  static constexpr float FullShakeDistance = 500.0f;
  // The test camera: list size, the orbited point above the target, the distance range and step.
  static constexpr int MaxTestTargets = 128;
  static constexpr float TestCamHeight = 50.0f;
  static constexpr float TestCamNearest = 100.0f, TestCamFarthest = 2000.0f;
  static constexpr float TestCamZoomStep = 15.0f;

  // Makes and registers the console variable "TestCam"; the destructor withdraws it.
  LWCamera1();
  ~LWCamera1() override;
  LWCamera1(const LWCamera1&) = delete;
  LWCamera1& operator=(const LWCamera1&) = delete;

  // Routine operations.
  // The base's initialisation, then the boxes hidden and the pass started, the default view angle.
  void OnInit() override;
  // After a load: the box list found again, the pass restarted, re-initialise pending.
  void PostLoad(int pass) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  float GetQuality() override { return QualityValue; }
  // The base camera's messages and "msgShakeCamera".
  void RegisterMessages() override;
  int OnMessage(u16 message, uword data) override;
  // The follow camera's activation, then (unless re-initialising) distance 500, the helper reset and
  // the defaults; in both cases a full box pass at once.
  void OnActivateCamera(ZCAMERA_MainCameraControl* control) override;

  // LWCam's operations.
  // The magnitude of the current back offset.
  float GetDistance() override { return std::fabs(m_current.z); }
  void UpdatePivot() override;
  void Probe() override;
  void SetUpProbes() override;
  void PullIn() override;

  // The box list found anew and its pass restarted; re-initialise pending.
  void Activate();
  // Zooming by the player's zoom actions, held (by the frame's seconds) and stepped; within the
  // scope's range. ZoomIn does nothing while the entering transition runs.
  virtual void ZoomIn();
  virtual void ZoomOut();
  virtual void ZoomInStep();
  virtual void ZoomOutStep();
  // The test list's next entry (wrapping, skipping entries that are gone) becomes the test target;
  // with no entry left, the camera's own target.
  virtual void NextTestCamTarget();

  // The close over-the-shoulder view used while aiming: a change starts the entering or leaving
  // transition, which ends a smoothing time later.
  virtual void SetAimView(bool on);
  bool IsAimView() const { return m_aimView != 0; }
  // The helper's pointer mode of this frame.
  virtual void SetPointerMode(s32 mode) { m_pointerMode = mode; }
  s32 GetPointerMode() const { return m_pointerMode; }
  // The point under the zoomed aim, turned to while the aim view comes in.
  virtual void SetAimPoint(const ZVec3& point) { m_aimPoint = point; }
  const ZVec3& GetAimPoint() const { return m_aimPoint; }
  // Back behind the target at once (the hero was placed anew): offsets (0, 0, -500), one probe step.
  virtual void ResetToTarget();
  // Every box of the list tested at once: the resting distance and the back offsets take the
  // result without easing.
  void BoxPassNow();

  // A shake from a source: felt within the radius (4000 when not above 2^-13), full strength up to
  // 500 units and a tenth at the radius; a stronger one takes over the amplitude, any one restarts
  // the 0.8 s. A source or amplitude that is not finite shakes nothing.
  void StartShake(const ZVec3& source, float amplitude, float radius);
  // One frame of the shake on a camera position (after the start delay): its height moves.
  void StepShake(ZVec3* position);
  // The test list anew: the characters, the members of "TestCamList", the own target (at most 128
  // entries); the first entry becomes the test target.
  void BuildTestList();
  // The test camera's frame: orbits the test target's point 50 above it, looking at it.
  void StepTestCam();
  void SetTestCam(bool on) { m_testCam = on ? 1 : 0; }
  bool IsTestCam() const { return m_testCam != 0; }
  int GetTestCount() const { return m_testCount; }
  int GetTestEntry() const { return m_testEntry; }
  ZGEOM* GetTestTarget() const;

  // The frame's steps, in their order. With shake, the shake step moves the placed position.
  void PlaceAtOffsets(bool shake = false);
  void StepBoxPass();
  void SmoothOffsets();
  void ApplyAimView();
  void CheckWaterPlane();

  const ZVec3& GetOffsets() const { return m_current; }
  const ZVec3& GetTargetOffsets() const { return m_targetOffsets; }
  const CSmoothApproach& GetSmoothing(Smoothing which) const { return m_smoothing[which]; }
  float GetRestingDistance() const { return m_resting; }
  float GetDistanceTarget() const { return m_distanceTarget; }
  float GetCollisionLimit() const { return m_collisionLimit; }
  float GetAimDistance() const { return m_aimDistance; }
  float GetSmoothingTime() const { return m_smoothingTime; }
  // The camera's view angle (radians); the kept one while the routine is on no camera.
  float GetViewAngle() const;
  float GetTargetViewAngle() const { return m_targetViewAngle; }
  float GetDefaultViewAngle() const { return m_defaultViewAngle; }
  float GetWaterPlane() const { return m_waterPlane; }
  bool IsEntering() const { return m_entering != 0; }
  bool IsLeaving() const { return m_leaving != 0; }
  bool IsReinitPending() const { return m_reinitPending != 0; }
  float GetShakeTime() const { return m_shakeTime; }
  float GetShakeAmplitude() const { return m_shakeAmplitude; }
  float GetShakeDelay() const { return m_shakeDelay; }

 private:
  // The default view angle from the user's and the render window's settings.
  void ChooseDefaultViewAngle();
  // The box list under the scene root; null without one.
  static ZLIST* FindBoxList();
  // The box list kept, else found (and its boxes hidden); null without one.
  ZLIST* BoxList();
  // Every box geom of the list hidden.
  static void HideBoxes(ZLIST* list);
  // The pass minimum takes the box member's distance when it holds the target; gone boxes are
  // skipped.
  void CheckBox(u32 member);
  // Whether now has reached the aim view's end time.
  bool AimViewEnded() const;
  void StartEntering();
  void TurnTowardAimPoint();
  // The view angle kept and given to the camera.
  void SetViewAngle(float angle);
  // The hidden hero while the scope is up (not in multiplayer).
  void ShowHero(bool shown);
  // Whether the probes, out of the aim views, hold the camera nearer than HeroBodyDistance (never in
  // multiplayer).
  bool InTheHerosBody() const;

  ZVec3 m_targetOffsets{0.0f, 0.0f, -RestingDistance};
  ZVec3 m_current{0.0f, 0.0f, -RestingDistance};
  CSmoothApproach m_smoothing[SmoothingCount];

  float m_resting = RestingDistance;
  float m_distanceTarget = RestingDistance;
  float m_collisionLimit = ProbeReach;
  float m_aimDistance = DefaultAimDistance;
  float m_passMinimum = RestingDistance;
  float m_waterPlane = 0.0f;
  u8 m_hasWaterPlane = 0;
  float m_smoothingTime = DefaultSmoothing;
  ZTime m_aimEndTime = 0;
  float m_viewAngle = WideViewAngle;
  float m_defaultViewAngle = WideViewAngle;
  float m_targetViewAngle = WideViewAngle;

  u8 m_aimView = 0;
  u8 m_entering = 0;
  u8 m_leaving = 0;
  ZVec3 m_aimPoint{};
  s32 m_pointerMode = 0;
  s32 m_appliedPointerMode = 0;
  u8 m_reinitPending = 0;

  // The box list's GeomRef and the pass's place in it (AtStart before the first member).
  static constexpr s32 AtStart = -1;
  u32 m_boxList = 0;
  s32 m_boxIndex = AtStart;

  // Where the camera's target stands now; the kept pose's position while it does not resolve.
  ZVec3 TargetPosition() const;
  void CreateTestCamVariable();
  void ReleaseTestCamVariable();
  // Appends a geom's GeomRef to the test list while there is room.
  void AddTestTarget(ZGEOM* geom);

  // Shake: time left, amplitude, flip timer, start delay; its message number.
  float m_shakeTime = 0.0f, m_shakeAmplitude = 0.0f, m_shakeFlip = 0.0f, m_shakeDelay = 0.0f;
  u16 m_shakeMessage = 0;
  // The test camera: the console switch and its command, the list of GeomRefs, the current entry and
  // the current target's GeomRef.
  u8 m_testCam = 0;
  CConsoleCommandBool* m_testCamCommand = nullptr;
  u32 m_testList[MaxTestTargets] = {};
  s32 m_testCount = 0;
  s32 m_testEntry = 0;
  u32 m_testTarget = 0;
};
