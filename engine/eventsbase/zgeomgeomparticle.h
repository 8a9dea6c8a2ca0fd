// Thrown geoms. ZGEOM_GeomParticle flies its owner along a damped ballistic path: spinning, turning
// into its direction of flight, colliding with the scene (sliding and bouncing, with impact sounds)
// and, at the end of its lifetime, deleting or deactivating it. ZGEOM_RequireMatPosSpeed answers the
// particle's start request with a random start place, spin and velocity, so that the copies a
// spawner makes all fly differently.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zdampedmotion.h"
#include "engine/zstdlib/zmat3.h"

struct ZColiLine;

// The start request a particle sends its owner (message StartRequestMessage) inside a ZMsgRecord
// scope; an answering routine fills it. Position and matrix are in the owner's parent frame.
struct ZParticleStartRequest {
  u8 answered = 0;
  ZVec3 velocity{};
  ZVec3 spin{};
  ZVec3 spinFactor{};
  ZVec3 position{};
  ZMat3 matrix{};
};

class ZGEOM_GeomParticle : public ZRoutineBase {
 public:
  static constexpr u16 StartRequestMessage = 0x4004;
  // A step across a contact shorter than this (squared) comes to rest.
  static constexpr float RestStepSq = 0.001f;
  static constexpr float SurfaceGap = 0.001f;

  ZGEOM_GeomParticle();

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The launch: the start request, then the path from the owner's world place.
  void OnStart() override;
  void OnFrameUpdate() override;
  // The activate message relaunches (from the initial place when the data is 0). Always 0.
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  const ZDampedMotion& GetPath() const { return m_path; }
  bool IsResting() const { return m_resting; }
  const ZVec3& GetVelocity() const { return m_velocity; }
  const ZVec3& GetSpin() const { return m_spin; }

 private:
  // Deletes or deactivates the owner at the end of its lifetime; true when that happened.
  bool EndOfLife(ZTime now);
  // How a step meets the surface the particle last hit.
  enum class Contact { None, Sliding, Resting };
  // What is left of the frame's bounces and impact sounds (one sound and one material sound a frame).
  struct Impacts {
    s32 left;
    bool soundLeft = true;
    bool setLeft = true;
  };

  // Moves pos towards the path's place at t, colliding with the scene: it slides along the surface
  // it lies on, bounces off what it hits (at most the bounces of a frame) or comes to rest.
  void Collide(ZMat3* mat, ZVec3* pos, float t, ZTime now, ZTime previous);
  // Turns a step from pos to target that goes into the contact surface along it, just off the
  // surface; Resting when too little of it is left. A step away from the surface ends the contact.
  Contact SlideAlongContact(const ZVec3& pos, ZVec3* target);
  // A new path from the place with the velocity the path has at t.
  void RestartPathAt(const ZVec3& at, float t);
  // The hit becomes the contact: the velocity at hitTime is reflected (slide and bounce factors),
  // the impact sounds, pos moves to just off the surface and the path starts again there. False when
  // the frame's flight ends with it (a hit at the end of the step, or no bounce left).
  bool Bounce(const ZColiLine& line, ZVec3* pos, float t, ZTime hitTime, Impacts* impacts);
  // The path's place at t; with align to flight the matrix turns into the direction of flight.
  ZVec3 Target(ZMat3* mat, float t);
  void Align(ZMat3* mat, const ZVec3& velocity);
  void PlayImpact(const ZColiLine& line, const ZVec3& at, float strength, bool* soundLeft, bool* setLeft);
  void StartPath(const ZVec3& from, const ZVec3& velocity, float t);

  ZDampedMotion m_path;
  u32 m_unusedWord = 0;
  ZVec3 m_unusedVector{};
  ZVec3 m_initialPos{};
  ZMat3 m_initialMat{};
  float m_lifetime = 0.0f;
  bool m_collide = false;
  bool m_alignToFlight = false;
  ZVec3 m_spin{};
  ZVec3 m_spinFactor{};
  ZVec3 m_velocity{};
  ZVec3 m_acceleration{};
  float m_damping = 1.0f;
  float m_slideFactor = 1.0f;
  float m_bounceFactor = 1.0f;
  ZTime m_startTime = 0;
  s32 m_bouncesPerFrame = 1;
  u32 m_contactGeom = 0;
  ZVec3 m_contactNormal{};
  bool m_resting = false;
  bool m_deleteEmptyParent = false;
  bool m_deactivateAtEnd = false;
  u32 m_impactSound = 0;
  u16 m_msgActivate = 0;
  u32 m_materialSoundSet = 0;
  ZVec3 m_startVelocity{};
  ZVec3 m_startAcceleration{};
  bool m_randomDirection = false;
};

class ZGEOM_RequireMatPosSpeed : public ZRoutineBase {
 public:
  static constexpr float DegreesToRadians = 0.017453292f;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Answers the start request. Always 0.
  int OnMessage(u16 message, uword data) override;

 private:
  ZVec3 m_rotationSpread{};
  ZVec3 m_positionSpread{};
  ZVec3 m_spin{};
  ZVec3 m_spinFactor{};
  ZVec3 m_velocity{};
};
