// The molotov cocktail's routine on its thrown group. The throw message sets it flying: the bottle
// shows, the light follows the geom and a flame trail is left behind at 100 particles a second. The
// projectile's impact ("EXPLODE_Explode_Impact") ends the flight: on a surface whose node lacks the
// flammable flag (0x2) it goes out at once; otherwise it bursts into five blobs that fly off the
// rebound, stick where they land (following a moving geom they landed on) and burn as fire slots of
// the level's fire controller, owned by the thrower, for five seconds from the impact. A character
// set alight later burns for the seconds the fire has left. The two burning sounds fade from 4.8 s.
//
// States: idle, flying (throw), burning (impact on a flammable surface), out (burnt out, or an impact
// elsewhere). A new throw starts flying again and takes the old slots out of the controller. The
// slots belong to the routine: its destructor removes those still registered. Without a fire
// controller the slots stay unregistered and burn nobody.
//
// Saved record, after the base's: the state, thrower, impact time, trail accumulator and position,
// flame accumulator, blob cursor, the impact position, normal and velocity, the light's and the
// bottle's GeomRefs, then per blob its damped motion, moving flag (int32), fire slot (centre,
// half-size, orientation, owner, burn time), ground GeomRef, ground origin and landing normal. A
// state or cursor out of range, an accumulator beyond a second or an impact time that is no number
// fails the load; a burning molotov's slots whose burn time is not 0 join the controller again.
#pragma once

#include "LWBackground/firecontroller.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zdampedmotion.h"

struct ZCollisionBoxHit;
struct ZImpactRecord;
class ParticleSink;

class CExplodeMolotov : public ZRoutineBase {
 public:
  enum State : s32 { Idle = 0, Flying = 1, Burning = 2, Out = 3 };

  static constexpr int BlobCount = 5;
  static constexpr float BurnTime = 5.0f;
  // From here on the burning sounds fade by FadeFactor each frame.
  static constexpr float FadeStart = 4.8f;
  static constexpr float FadeFactor = 2.0f / 3.0f;
  // The box a blob burns in, about its position.
  static constexpr ZVec3 BlobHalfSize = {120.0f, 200.0f, 120.0f};
  static constexpr float TrailInterval = 0.01f;
  // Five flames, one per blob, leave at each interval while a second of burning remains.
  static constexpr float FlameInterval = 1.0f / 75.0f;
  static constexpr float FlameRise = 150.0f;
  static constexpr float MaxBlobSpeed = 800.0f;
  // Node flag of a surface that catches fire.
  static constexpr u32 FlammableNode = 0x2;

  struct Blob {
    ZDampedMotion motion;
    bool moving = false;
    FireSlot slot;
    // The moving geom it landed on (0: none) and that geom's world origin when last seen.
    u32 ground = 0;
    ZVec3 groundOrigin = {0.0f, 0.0f, 0.0f};
    // Of the surface it landed on, in world space.
    ZVec3 normal = {0.0f, 1.0f, 0.0f};
  };

  ~CExplodeMolotov() override;

  // A GeomRef kept for nothing, the particle template of the trail and the flames, an optional
  // 32-bit entry (skipped) and the throw message.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Finds the light "Omni01" (moved under the root group, dynamic, off) and the bottle "Molotov"
  // (off), and the burning sounds.
  void OnInit() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  State GetState() const { return m_state; }
  const Blob& GetBlob(int index) const { return m_blobs[index]; }
  u32 GetThrower() const { return m_thrower; }
  u32 GetLight() const { return m_light; }
  u32 GetBottle() const { return m_bottle; }
  const u32* GetSounds() const { return m_sounds; }

 private:
  void RegisterMessages();
  void FindSounds();
  void Throw(uword data);
  void Impact(const ZImpactRecord& impact);
  void Burst(const ZImpactRecord& impact);
  void StartSounds();
  void StopSounds();
  // Makes the geom and the light inactive and stops the updates.
  void GoOut();
  void BurnOut();
  void FlyFrame(float delta);
  void BurnFrame(float delta);
  // Moves the blob to where it is now; false when it met a dead hero and flies on unchanged.
  bool MoveBlob(Blob* blob, float previous, float now);
  void Land(Blob* blob, const ZCollisionBoxHit& hit);
  void PlaceLight();
  void EmitFlames(float delta, float remaining);
  void EmitFlame(const ParticleSink& sink, Blob* blob, float delta, float bornAgo);
  void AddSlots();
  void RemoveSlots();
  ZGEOM* Light() const;
  ZGEOM* Bottle() const;

  u32 m_kept = 0;
  u32 m_particles = 0;
  u16 m_throwMessage = 0;
  u16 m_msgImpact = 0;
  State m_state = Idle;
  ZVec3 m_trailLast = {0.0f, 0.0f, 0.0f};
  float m_trailAccumulator = 0.0f;
  ZVec3 m_impactPosition = {0.0f, 0.0f, 0.0f};
  ZVec3 m_impactNormal = {0.0f, 0.0f, 0.0f};
  ZVec3 m_impactVelocity = {0.0f, 0.0f, 0.0f};
  u32 m_thrower = 0;
  float m_impactTime = 0.0f;
  Blob m_blobs[BlobCount];
  float m_flameAccumulator = 0.0f;
  s32 m_cursor = 0;
  u32 m_light = 0;
  u32 m_bottle = 0;
  // The bank's "*Explode_Molotov*" and "*Molotov_Stand"; 0 without a sound module.
  u32 m_soundNames[2] = {0, 0};
  u32 m_sounds[2] = {0, 0};
  // The controller the slots are registered with; null while unregistered.
  FireController* m_controller = nullptr;
};
