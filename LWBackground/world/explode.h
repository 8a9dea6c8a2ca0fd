// The explosion routine of bombs, grenades, rocket warheads, fuel drums and demolition charges.
// Triggered, it plays its sound and sends "DamageInfo" (kind 4) with a linear fall-off to every
// character near it and to every damageable object of the game data near it; it also passes
// explosion warnings on to the characters in reach so that they can flee.
//
// Distances are taken to the explosion geom's own bounding box (for characters) or to the victim's
// (for objects), so a large drum hurts along its whole length. The fall-off is not capped for
// characters: inside the inner radius they take more than fMaxDamage; objects take at most
// fMaxDamage. A radius not above the inner radius would divide by zero: the span is then taken as
// MinSpan, with one warning when the properties are read.
//
// Every receiver may delete what the routine works on (its own geom included): victims are
// collected as GeomRefs first and resolved one by one, and the pass stops once its own geom is gone.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZBombDamageList;
class ZGeomLiveRef;
struct DamageInfo;
struct ZImpactRecord;
template <class T>
class ZMsgRecord;

// Data of an explosion's trigger message: who caused it, and the damage list that limits which
// characters it hurts. Sent by address inside a ZMsgRecord<ExplodeTriggerRecord> scope.
struct ExplodeTriggerRecord {
  u32 owner = 0;                    // GeomRef; 0: the list selects the mode
  ZBombDamageList* list = nullptr;  // null: every character in reach
};

class Explode : public ZRoutineBase {
 public:
  // How the owner of the damage is found and which characters are hurt.
  enum Mode : s32 {
    ModeOwnGeom = 0,     // the own geom when it is a linked object, else none; every character
    ModeOwner = 1,       // the record's owner, else the shooter of its impact record
    ModeDamageList = 2,  // as mode 0, characters only inside the damage list's boxes
  };
  // The span of the fall-off when the radius is not above the inner radius: 2^-13.
  static constexpr float MinSpan = 1.0f / 8192.0f;
  // Characters are aimed at this far above their position.
  static constexpr float TargetPointLift = 115.0f;
  // The point of a character's hit lies this far from its target point, mostly upwards.
  static constexpr float HitPointSpread = 100.0f;
  static constexpr float SoundVolume = 0.4f;

  // fRadius, fInnerRadius, fMaxDamage, an ignored integer, bExplodeAtStart, the trigger message,
  // the sound, its variation and bSoundFlag; registers the messages.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Explodes in mode 0 when the geom is active and bExplodeAtStart is set.
  void OnStart() override;
  // The nine properties, then as the start event.
  void CopyFrom(ZEventBase* other) override;
  int OnMessage(u16 message, uword data) override;
  // One GeomRef: the characters' list "TrackLinkObjects" at the last explosion.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Runs the explosion in the mode. Mode 1 needs an owner or an impact record, and any mode but
  // 0-2 is refused: both call the fatal-error hook and explode nothing.
  void Detonate(s32 mode, u32 owner, const ZImpactRecord* impact, ZBombDamageList* list);

  // The damage at the distance d from the box: fMaxDamage at the inner radius, 0 at the radius,
  // rising without cap inside the inner radius.
  float DamageAt(float distance) const;
  // A character's target point: TargetPointLift above its world position.
  static ZVec3 TargetPointOf(ZGEOM* character);

  float GetRadius() const { return m_radius; }
  float GetInnerRadius() const { return m_innerRadius; }
  float GetMaxDamage() const { return m_maxDamage; }
  u16 GetTriggerMessage() const { return m_trigger; }
  u32 GetTrackLinkRef() const { return m_trackLinkRef; }

 private:
  void RegisterMessages();
  // The damage owner of the mode; false (the hook called) when the mode cannot name one.
  bool ResolveOwner(s32 mode, u32 owner, const ZImpactRecord* impact, u32* resolved);
  u32 OwnGeomOwner();
  void OnTrigger(uword data);
  // Passes a projectile's warning point on to the characters whose target point lies in reach.
  void RelayWarning(const ZVec3& point);
  void PlaySound();
  // Each pass answers false once the own geom is gone.
  bool HurtCharacters(const ZVec3& centre, u32 owner, const ZGeomLiveRef& own, ZBombDamageList* list);
  bool HurtObjects(const ZVec3& centre, u32 owner, const ZGeomLiveRef& own);
  // Delivers the record, written for this victim alone, to it; false once the own geom is gone.
  bool Deliver(ZGEOM* victim, const ZMsgRecord<DamageInfo>& record, const ZGeomLiveRef& own);

  float m_radius = 0.0f;
  float m_innerRadius = 0.0f;
  float m_maxDamage = 0.0f;
  s32 m_ignored = 0;
  bool m_explodeAtStart = false;
  u16 m_trigger = 0;
  u32 m_sound = 0;
  s16 m_soundVariation = 0;
  bool m_soundFlag = false;
  u32 m_trackLinkRef = 0;
  u16 m_msgDamage = 0;
  u16 m_msgWarning = 0;
};
