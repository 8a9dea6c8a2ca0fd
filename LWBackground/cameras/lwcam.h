// The follow-camera base of the game cameras: a base camera routine on a ZCAMERA that follows a
// target (the main camera control's follow geom, kept as a GeomRef and resolved every frame). Each
// frame it reads the target's pose, takes a camera frame (a matrix and a position) and a pivot from
// it, and keeps the camera out of walls with five line probes from around the pivot toward the
// camera: a centre probe from the pivot and four from corners around it. A probe that meets
// something nearer than the camera pulls the camera in along its line.
//
// On its own (short name "LWCam") the pivot stands 45 above the frame position in the target's
// frame and each frame probes one corner in turn with the centre; the hero's camera LWCamera1
// derives from it and replaces the pivot, the probes and the pull-in.
//
// The hero's camera frame is its aiming helper's view matrix and pivot; any other target's is its
// own world pose. The probes leave the target itself out of their queries (its query bit is cleared
// for the time of the queries by a scope, restored on every way out).
//
// Saved state, after the base camera's, field by field and little-endian: the next corner, the
// distance, the probes (each line with its hit object as a GeomRef, and its hit distance), the hit
// data, the frame, the target's pose, the camera's placement and velocity, the pivot and the target's
// GeomRef.
#pragma once

#include "LWBackground/zquerybitsout.h"
#include "engine/camera/zcamerabasecamera.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZCamHelper;
class ZLWHERO;

class LWCam : public ZCAMERA_BaseCamera {
 public:
  static constexpr const char* ShortName = "LWCam";
  static constexpr float DefaultDistance = 500.0f;
  // The distance of a camera that has not been placed yet, and of a probe that met nothing.
  static constexpr float UnsetDistance = 100000.0f;
  static constexpr int ProbeCount = 5;
  static constexpr float DefaultProbeRadius = 10.0f;
  // The probes' line query: the class mask, the surface kind, static and moving geoms.
  static constexpr u32 ProbeMask = 0x40, ProbeSurface = 0x200000;
  // The pivot of a plain target stands this far above its frame position.
  static constexpr float PivotRaise = 45.0f;
  static constexpr float OverTargetHeight = 500.0f;

  LWCam();

  // The base camera's initialisation; probes and distance reset.
  void OnInit() override;
  // While active: the target tracked, the probes set up and run, the preferred room chosen.
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // The control's follow geom becomes the target; the camera takes the pose of the geom named
  // "MainCamera"; probes, hit data and distance reset; frame updates are switched on.
  void OnActivateCamera(ZCAMERA_MainCameraControl* control) override;

  // The operations the game cameras specialise, in their order.
  // The distance the camera keeps from the pivot (UnsetDistance before it was placed).
  virtual float GetDistance() { return m_distance; }
  // The camera 500 above the target, looking down; nothing without a target.
  virtual void PlaceOverTarget();
  virtual void UpdatePivot();
  // The camera frame from the target: the hero's aiming helper's view, else the target's pose.
  virtual void UpdateFrame();
  virtual void Probe();
  virtual void SetUpProbes();
  virtual void PullIn();
  // Resolves the target and reads its pose, the frame, the pivot and the camera's velocity; null
  // (nothing read) when the target does not resolve.
  virtual ZGEOM* UpdateTarget();

  // Where the camera is: its geom's world position, the kept position while detached.
  virtual ZVec3 GetPosition();

  ZGEOM* GetTarget() const;
  void SetTarget(ZGEOM* target);
  const ZVec3& GetPivot() const { return m_pivot; }
  const ZMat3& GetFrameMatrix() const { return m_frameMat; }
  const ZVec3& GetFramePosition() const { return m_framePos; }
  const ZVec3& GetVelocity() const { return m_velocity; }
  float GetProbeRadius() const { return m_probeRadius; }
  const ZColiLine& GetProbeLine(int index) const { return m_probes[index]; }
  float GetHitDistance(int index) const { return m_hitDistances[index]; }
  bool IsHit() const { return m_hit != 0; }
  s32 GetHitProbe() const { return m_hitProbe; }
  s32 GetNextCorner() const { return m_nextCorner; }
  // The nearest probe hit of the last probe step.
  float GetNearestHit() const { return m_nearest; }

 protected:
  // The target as the hero, and the hero's aiming helper; null for any other target.
  ZLWHERO* TargetHero() const;
  ZCamHelper* TargetHelper() const;
  // Places the camera geom and keeps the placement.
  void PlaceCamera(const ZMat3& mat, const ZVec3& position);
  // One probe record queried against the scene; its hit distance, or miss when it meets nothing.
  // The caller holds the target out of the queries.
  bool QueryProbe(int index, float miss);
  // The hit data back to none.
  void ClearHits(float nearest);
  float FrameSeconds() const;

  u32 m_target = 0;
  ZMat3 m_targetMat{};
  ZVec3 m_targetPos{};
  ZMat3 m_frameMat{};
  ZVec3 m_framePos{};
  ZVec3 m_pivot{};
  ZMat3 m_cameraMat{};
  ZVec3 m_cameraPos{}, m_previousPos{}, m_velocity{};
  ZColiLine m_probes[ProbeCount];
  float m_hitDistances[ProbeCount] = {};
  float m_probeRadius = DefaultProbeRadius;
  ZVec3 m_probeDir{};
  s32 m_nextCorner = 1;
  u8 m_hit = 0;
  s32 m_hitProbe = -1;
  u8 m_centreHit = 0;
  float m_nearest = UnsetDistance;
  float m_distance = UnsetDistance;
};
