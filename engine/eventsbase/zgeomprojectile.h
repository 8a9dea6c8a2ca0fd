// The flight of a projectile geom (a bullet, a dart, a grenade, a bottle). A weapon places a pooled
// projectile at its muzzle and sends it "Activate" with a ZShotRecord; from then on the routine
// moves its geom every frame update.
//
// Bullets fly straight at the muzzle velocity, test the swept segment against the scene and stop at
// what they hit, or pass through geoms of the penetrable tree class (node flag 0x4); after a stop
// they are drawn once more at the impact and then deactivate. Thrown projectiles follow a ballistic
// path, bounce with energy loss, warn 1.5 s before they explode and explode on their timer once at
// rest, or at their first impact when they carry fire. Every impact plays the hit surface's effects
// (sound, decal, impact and spray geoms) and, for bullets, tells the hit geom, the shooter and the
// projectile geom itself.
//
// Geoms it refers to are kept as GeomRefs and resolved at each use: a message handler may delete
// the geom hit, the shooter, or the projectile with this routine.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zdampedmotion.h"

struct ZMat3;
struct ZShotRecord;
class ZMaterialDesc;
class ZROOM;

class ZGEOM_Projectile : public ZRoutineBase {
 public:
  // The state flags.
  enum : u32 {
    CanPenetrate = 0x1,  // bullets pass through penetrable geoms
    AtRest = 0x2,
    Exploded = 0x4,
    Stopped = 0x8,  // a bullet that hit or reached its range: deactivates at the next update
    Thrown = 0x10,
    Fire = 0x20,  // explodes at its first impact
    WarningSent = 0x40,
  };
  // The tree classes a shot collides with: 0x2 solid (a thrown projectile bounces off it), 0x4
  // penetrable (a bullet passes through it).
  static constexpr u32 SolidClass = 0x2;
  static constexpr u32 PenetrableClass = 0x4;
  static constexpr float Gravity = -982.0f;
  static constexpr float WarningSeconds = 1.5f;
  static constexpr float MaxBounceSpeed = 1500.0f;
  static constexpr float BounceFactor = 0.35f;
  static constexpr float RestSpeed = 32.733334f;
  static constexpr float BounceSoundGap = 0.2f;
  static constexpr int MaxCollisionSteps = 3;
  static constexpr float DefaultRange = 20000.0f;

  // rMatDescGroup, fTimer, bDeactivate, rExplodeMaterial, bCanPenetrate; registers the messages.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override { Reset(); }
  // The other routine's properties, then a reset.
  void CopyFrom(ZEventBase* other) override;
  void OnFrameUpdate() override;
  // "Activate" with a shot record launches; always 0.
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  // The saved flight; the properties are read again from the kept property section.
  bool LoadState(ZLoadGame* reader) override;

  // Launches as the shot record says (the first update runs at once). A record with a non-finite
  // velocity, range, spread or aim target launches nothing (warning).
  void Launch(const ZShotRecord& shot);

  u32 GetShotFlags() const { return m_flags; }
  float GetSpeed() const { return m_speed; }
  float GetTravelled() const { return m_travelled; }
  float GetRange() const { return m_range; }
  u32 GetShooter() const { return m_shooter; }
  u32 GetWeapon() const { return m_weapon; }
  u32 GetLastHit() const { return m_lastHit; }
  float GetTimer() const { return m_timer; }
  const ZDampedMotion& GetPath() const { return m_path; }

 private:
  // Speed, range and references back to their launch values; keeps the properties.
  void Reset();
  // Registers the message names.
  void RegisterMessages();
  // The five properties, each at its default when the section lacks it.
  void ReadPropertyFields(DBREAD* reader);
  // The geom's forward axis points from its world position to the target.
  void AimAt(const ZVec3& target);
  // The geom's matrix turned by up to spread degrees about its first and second axes.
  void Spread(float degrees);

  // One frame of a bullet: moves along its axis, through penetrable geoms, to what stops it.
  void UpdateBullet();
  // Moves the geom d units along its forward axis and counts them flown.
  void Advance(float d);
  // The segment of length a along the forward axis from the geom's position, the excluded geom left
  // out (then forgotten): a x the hit fraction on a hit, else a; 0 for a <= 0. The query holds the hit.
  float CollisionStep(float a);
  // After a bullet's flight of the frame: deactivated at once when stopped at the muzzle, else
  // marked to deactivate at the next update.
  void EndOfFlight();

  // One frame of a thrown projectile: warning, explosion, bounces along its path.
  void UpdateThrown();
  // What one collision step of the path hit; false when the update ends (an explosion).
  bool MeetSurface(float stepStart, float now, float timeLeft, ZVec3* pos, float* hitTime);
  // The bounce off the hit: the path restarts from the surface with the velocity reflected, reduced
  // and limited; it comes to rest when slow enough.
  void Bounce(const ZVec3& velocity, const ZVec3& normal, float hitTime, float now, float timeLeft,
              ZVec3* pos);
  void PlayBounceSound(const ZVec3& speedAfter, float now);
  // Impact effects at the last hit, the impact record to the geom, deactivation when asked.
  void Explode(float now);

  // The surface effects of the hit in the query; bullets also send the hit messages. False when
  // the projectile's geom did not survive a receiver.
  bool ImpactEffects();
  // The hit surface's description: the material group's, else the scene's; null when none (and
  // reported when the entry is no description).
  ZMaterialDesc* FindDescription(ZGEOM* hitGeom, bool* wrongKind);
  void PlayImpactSound(ZROOM* room, ZMaterialDesc* desc, u32 hitRef);
  void AddMark(ZMaterialDesc* desc, ZGEOM* hitGeom);
  void MakeImpactGeoms(ZROOM* room, ZMaterialDesc* desc, ZGEOM* hitGeom);
  // Tells the hit geom, the shooter and the projectile geom; false when the geom went.
  bool SendHitMessages(ZGEOM* hitGeom);
  // The hit triangle's normal in world space (not oriented).
  static ZVec3 HitNormal(const ZColiLine& line);

  // The world position and forward axis (negated third matrix row) of the geom.
  bool WorldAxis(ZVec3* pos, ZVec3* forward);
  // The firing weapon template's material; 0 without one.
  u32 WeaponMaterial();

  // Properties.
  float m_timer = 0.0f;
  u32 m_matDescGroup = 0;
  bool m_deactivate = true;
  u32 m_explodeMaterial = 0;
  // Flight.
  float m_speed = 1.0f;
  float m_travelled = 0.0f;
  float m_range = DefaultRange;
  u32 m_shooter = 0;
  u32 m_weapon = 0;
  u32 m_excluded = 0;
  float m_lastUpdate = 0.0f;
  ZDampedMotion m_path;
  u32 m_lastHit = 0;
  ZVec3 m_bounceNormal{};
  float m_launchTime = 0.0f;
  float m_lastBounce = 0.0f;
  u32 m_flags = CanPenetrate;
  ZColiLine m_query;
  u16 m_msgActivate = 0;
  u16 m_msgCanPenetrate = 0;
  u16 m_msgProjectileHit = 0;
  u16 m_msgHitObject = 0;
  u16 m_msgWarning = 0;
  u16 m_msgImpact = 0;
};
