// What the scripts of the sample levels' enemy characters share: the character's own interfaces and
// reference, the look for the hero, and the answer to a hit, which takes the damage off the
// character's hit points and makes it reel, or kills it with the last of them.
#pragma once

#include "tools/samplescene/common/samplescriptbuilder.h"

class SampleActorScript : public SampleScriptBuilder {
 public:
  // The push the last hit gives the falling body: a strength, not the hit's damage, which would
  // throw the body far through the walls.
  static constexpr s32 DeathPush = 1;

 protected:
  // The report of a hit the character sends its script.
  static constexpr const char* HitEvent = "SE_ProjectileHit";

  // Binds the character's interfaces and declares the hit's event; the derived script stores its
  // own reference (StoreSelf(m_geom, m_self)) first thing in its main state.
  explicit SampleActorScript(const char* imageName);
  // The handler of HitEvent, bound at the label.
  void Hit(Label hit);
  // Sets the character's hit points to the value on the stack.
  void SetHitPoints();
  // Pushes whether the character sees the hero, who is kept in m_hero (the scene value
  // "VanguardGround" at every look, as the player's object may change).
  void SeesHero();
  // A guard's main state up to its look's choice: binds main (entered with the hit's handler at hit),
  // stores its reference, sets its sight range once it sees at all (its sight starts with the level's
  // first frames) and, every interval, opens the look's critical section and leaves it for dead when
  // the character died or for seen when it sees the hero, both still inside the section. Returns the
  // look's label; what follows runs inside the section when neither held.
  Label BeginLook(Label main, Label hit, Label dead, Label seen, float interval, float sightRange);

  u32 m_actor = 0;      // "Actor_If"
  u32 m_character = 0;  // "LWActor_If"
  u32 m_geom = 0;       // "Geom_If"
  u32 m_link = 0;       // "Link_If"
  u32 m_self = 0;
  u32 m_hero = 0;
  u32 m_hitPoints = 0;
};
