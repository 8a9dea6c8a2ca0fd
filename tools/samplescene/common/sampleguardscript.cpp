#include "tools/samplescene/common/sampleguardscript.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// Method indices of the interfaces the script calls.
constexpr u16 MoveToSceneLocationMethod = 12;  // Actor_If
constexpr u16 StopMovingMethod = 25;
constexpr u16 SetLookAtRefMethod = 34;
constexpr u16 ReachForRefMethod = 7;  // LWActor_If
constexpr u16 FirePrimaryWeaponMethod = 16;
constexpr u16 PushGoalQuietMethod = 42;
constexpr u16 PopGoalMethod = 45;
constexpr u16 MoveToDirMethod = 9;
constexpr u16 GetObjectPosMethod = 26;  // Scene_If
constexpr u16 GetObjectRelPosMethod = 27;
constexpr u16 GetWorldPosMethod = 2;  // Geom_If

// The names under which the guard's script block gives its markers.
constexpr const char* Marker1Name = "Marker1";
constexpr const char* Marker2Name = "Marker2";

// The guard's script, op by op.
class GuardScript : public SampleActorScript {
 public:
  GuardScript() : SampleActorScript("SampleGuard") {
    m_target = Imported(Marker1Name);
    m_other = Imported(Marker2Name);
    m_looks = m_s.DataWord();
    for (u32* words : {m_position, m_lastPosition, m_forward, m_direction})
      for (int i = 0; i < 3; ++i) words[i] = m_s.DataWord();
    Label main = m_s.NewLabel();
    m_walk = m_s.NewLabel();
    m_turn = m_s.NewLabel();
    m_attack = m_s.NewLabel();
    m_dead = m_s.NewLabel();
    Label hit = m_s.NewLabel();
    EnterMain(main, {{HitEvent, hit}});
    // The attack goal names this state; the script never enters it as a state of its own.
    m_s.State(SampleGuardScript::AttackGoal, m_attack, {.handlers = {{HitEvent, hit}}});
    m_s.Bind(main);
    StoreSelf(m_geom, m_self);
    Patrol();
    Attack();
    m_s.Bind(m_dead);
    m_s.Op(ENDCRIT);
    Idle();
    Hit(hit);
  }

 private:
  // Walk to the target marker and look every interval: dead, the hero in sight, arrived or too long
  // on the way; then swap the markers and walk again.
  void Patrol() {
    m_s.Bind(m_walk);
    Load(m_target);
    CallOn(m_actor, "MoveToSceneLocation", MoveToSceneLocationMethod, CallWord(0, 1));
    PushInt(0);
    Store(m_looks);
    Label look = m_s.Here();
    Sleep(SampleGuardScript::LookInterval);
    // Each look runs in one go; every way out of it ends the critical section first.
    m_s.Op(BEGINCRIT);
    IsDead(m_self);
    JumpIfTrue(m_dead);
    SeesHero();
    JumpIfTrue(m_attack);
    DistanceBetween(m_self, m_target);
    m_s.Op(PUSHF).F32(SampleGuardScript::ArriveDistance).Op(LTF);
    JumpIfTrue(m_turn);
    Load(m_looks);
    PushInt(1);
    m_s.Op(ADDI);
    Store(m_looks);
    Load(m_looks);
    PushInt(SampleGuardScript::MaxLooks);
    m_s.Op(GTI);
    JumpIfTrue(m_turn);
    m_s.Op(ENDCRIT);
    Jump(look);

    // The other marker becomes the target.
    m_s.Bind(m_turn);
    m_s.Op(ENDCRIT);
    Load(m_target);
    Load(m_other);
    Store(m_target);
    Store(m_other);
    Jump(m_walk);
  }

  // The hero seen (m_hero holds him): stop, take him as the goal, aim and fire while he is in sight.
  void Attack() {
    m_s.Bind(m_attack);
    m_s.Op(ENDCRIT);
    CallOn(m_actor, "StopMoving", StopMovingMethod, CallWord(0, 0));
    PushInt(s32(SampleGuardScript::AttackPriority));
    m_s.Op(PUSHI).Code(m_attack);
    Load(m_hero);
    PushInt(0);  // the goal never ages away
    CallOn(m_character, "PushGoalQuiet", PushGoalQuietMethod, CallWord(1, 4));
    m_s.Op(POPN).S32(1);
    Load(m_hero);
    CallOn(m_actor, "SetLookAtRef", SetLookAtRefMethod, CallWord(0, 1));
    Load(m_hero);
    CallOn(m_character, "ReachForRef", ReachForRefMethod, CallWord(1, 1));
    m_s.Op(POPN).S32(1);

    Label fire = m_s.Here(), lost = m_s.NewLabel();
    PushInt(SampleGuardScript::Burst);
    CallOn(m_character, "FirePrimaryWeapon", FirePrimaryWeaponMethod, CallWord(0, 1));
    Sleep(SampleGuardScript::LookInterval);
    m_s.Op(BEGINCRIT);
    IsDead(m_self);
    JumpIfTrue(m_dead);
    SeesHero();
    JumpIfFalse(lost);
    FaceHero();
    m_s.Op(ENDCRIT);
    Jump(fire);

    // Out of sight: the rifle down, the goal dropped, back on the way to the target marker.
    m_s.Bind(lost);
    m_s.Op(ENDCRIT);
    PushInt(0);
    CallOn(m_character, "ReachForRef", ReachForRefMethod, CallWord(1, 1));
    m_s.Op(POPN).S32(1);
    PushInt(0);
    CallOn(m_actor, "SetLookAtRef", SetLookAtRefMethod, CallWord(0, 1));
    m_s.Op(PUSHI).Code(m_attack);
    CallOn(m_character, "PopGoal", PopGoalMethod, CallWord(0, 1));
    Jump(m_walk);
  }

  // Once the guard has come to a halt, and unless the hero (m_hero) stands ahead of it, sends the
  // guard to where it stands, to face him there: the actor turns on the spot.
  void FaceHero() {
    Label done = m_s.NewLabel();
    CallOn(m_geom, "GetWorldPos", GetWorldPosMethod, CallWord(3, 0));
    StoreVector(m_position);
    // Halted: it moved less than a unit along x and z since the last look (|a - b| = max(a - b, b - a)).
    for (int i : {0, 2}) {
      m_s.Op(LOADF).U16(u16(m_position[i])).Op(LOADF).U16(u16(m_lastPosition[i])).Op(SUBF);
      m_s.Op(LOADF).U16(u16(m_lastPosition[i])).Op(LOADF).U16(u16(m_position[i])).Op(SUBF);
      m_s.Op(MAXF);
    }
    m_s.Op(ADDF);
    for (int i = 0; i < 3; ++i) m_s.Op(LOADF).U16(u16(m_position[i])).Op(STOREF).U16(u16(m_lastPosition[i]));
    m_s.Op(PUSHF).F32(SampleGuardScript::HaltedMove).Op(GTF);
    JumpIfTrue(done);
    // The way the guard looks: the point a unit before it (its body looks along -z).
    Load(m_self);
    for (float c : {0.0f, 0.0f, -1.0f}) m_s.Op(PUSHF).F32(c);
    CallShared("Scene_If", "GetObjectRelPos", GetObjectRelPosMethod, CallWord(3, 4, true));
    StoreVector(m_forward);
    Load(m_hero);
    CallShared("Scene_If", "GetObjectPos", GetObjectPosMethod, CallWord(3, 1, true));
    StoreVector(m_direction);
    // Both taken from the guard's position, on the ground.
    for (u32* vector : {m_forward, m_direction}) {
      for (int i : {0, 2}) {
        m_s.Op(LOADF).U16(u16(vector[i])).Op(LOADF).U16(u16(m_position[i])).Op(SUBF);
        m_s.Op(STOREF).U16(u16(vector[i]));
      }
    }
    // Ahead: the way to him and the way it looks meet at a small enough angle.
    for (int i : {0, 2}) m_s.Op(LOADF).U16(u16(m_forward[i])).Op(LOADF).U16(u16(m_direction[i])).Op(MULF);
    m_s.Op(ADDF);
    DistanceBetween(m_self, m_hero);
    m_s.Op(PUSHF).F32(SampleGuardScript::AheadCosine).Op(MULF);
    m_s.Op(GTF);
    JumpIfTrue(done);
    for (int i = 0; i < 3; ++i) m_s.Op(LOADF).U16(u16(m_position[i]));
    for (int i = 0; i < 3; ++i) {
      if (i == 1)
        m_s.Op(PUSHF).F32(0.0f);
      else
        m_s.Op(LOADF).U16(u16(m_direction[i]));
    }
    CallOn(m_actor, "MoveToDir", MoveToDirMethod, CallWord(0, 6));
    m_s.Bind(done);
  }

  u32 m_target = 0;
  u32 m_other = 0;
  u32 m_looks = 0;
  u32 m_position[3] = {};
  u32 m_lastPosition[3] = {};
  u32 m_forward[3] = {};
  u32 m_direction[3] = {};
  Label m_walk = PpoAssembler::NoLabel;
  Label m_turn = PpoAssembler::NoLabel;
  Label m_attack = PpoAssembler::NoLabel;
  Label m_dead = PpoAssembler::NoLabel;
};

}  // namespace

std::vector<u8> SampleGuardScript::Block(u32 marker1, u32 marker2) {
  return SampleScriptBlock(FileName, {{Marker1Name, marker1}, {Marker2Name, marker2}});
}

std::string SampleGuardScript::File() { return GuardScript().File(); }

void SampleGuardScript::Finish(SceneWriter& scene, int guard, int marker1, int marker2) {
  scene[guard].script = Block(scene.GeomRef(marker1), scene.GeomRef(marker2));
}
