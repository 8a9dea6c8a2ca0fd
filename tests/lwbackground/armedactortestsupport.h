// Armed game actors in a loaded scene: weapon templates of several kinds (inactive, as a level keeps
// them), actors holding weapons made from them, a player, a target to aim at, an effect group to
// copy, a console that keeps the actors' console variables, a collision object
// that records the segments it is asked about, bones that record ragdoll requests, and the players'
// HUD and display recording what the actors tell them.
#pragma once

#include <string>
#include <vector>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tests/enginedata/scenefixture.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

// A weapon template of the tests: its name, weapon kind, clip and whether it fires projectiles.
struct GunSpec {
  const char* name;
  s32 kind;
  s32 clip;
  bool fires = true;
};
// The template's sections as a level gives them: group, item template, then the gun's, without
// ammunition templates.
std::vector<u8> GunBlock(const GunSpec& gun);

// Answers every segment with the set answer and keeps what it was asked.
class SegmentRecorder : public ZCollisionBase {
 public:
  struct Segment {
    ZVec3 start, delta;
  };
  bool CollideSegment(ZCollisionBoxHit* hit, int kind, const ZVec3& start, const ZVec3& delta, u32 classMask,
                      s32 surfaceKind, bool testStatic, bool testMoving) override;
  std::vector<Segment> segments;
  bool blocked = false;
};

// Bones whose ragdoll starts when the test says so; they keep the pushes.
class RagdollBones : public ZBoneModifyBase {
 public:
  struct Push {
    ZVec3 point, direction;
    float strength;
  };
  explicit RagdollBones(ZLNKOBJ* owner) : ZBoneModifyBase(owner) {}
  bool ActivateRagdoll(ZLNKOBJ* character, bool on, bool settleAllowed, bool extra) override;
  void ApplyRagdollImpulse(const ZVec3& point, const ZVec3& direction, float strength) override;
  bool starts = false;
  std::vector<bool> requests;
  std::vector<Push> pushes;
};

class ArmedActorTest : public SceneLoadTest {
 protected:
  ArmedActorTest();
  ~ArmedActorTest() override;

  RecordingActor* Actor(const char* name);
  ZItemTemplateWeapon* Template(const char* name);
  // The actor's bones become recording ones.
  RagdollBones* Bones(ZLWActor* actor);
  // The hero of player 1 with its HUD and display, as the actor's player.
  void ReportTo(ZLWActor* actor);
  // The actor aims at the point (through the target at the origin).
  void AimAt(ZLWActor* actor, const ZVec3& point);
  void SetMultiplayer(bool on);
  // Sets the console variable every actor registered (No_Damage, No_DamageFriendly).
  void SetSwitch(const char* name, const char* value);
  // The weapons of the template's name lying directly below the root group (where items are made),
  // in order.
  std::vector<ZItemWeapon*> WeaponsNamed(const char* name);

  KeepingConsole console;
  ZLWGameData* data = nullptr;
  ZPlayer* hero = nullptr;
  ZGEOM* target = nullptr;
  SegmentRecorder* collision = nullptr;
  TeamMember heroTeam{nullptr, 0};
  RecordingOSD osd;
  RecordingDisplay display;
};
