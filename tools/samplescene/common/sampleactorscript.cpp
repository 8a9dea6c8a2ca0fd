#include "tools/samplescene/common/sampleactorscript.h"

#include "engine/Skein_Engine/scriptopcodes.h"

namespace {

using namespace ScriptOp;

// Method indices of the interfaces the script calls.
constexpr u16 CanSeeMethod = 28;  // LWActor_If
constexpr u16 SetHitPointsMethod = 22;
constexpr u16 GetHitPointsMethod = 23;
constexpr u16 DieMethod = 2;  // Actor_If
constexpr u16 SetVisRangeMethod = 43;
constexpr u16 PlayAnimMethod = 5;  // Link_If

// The hit's arguments: its position and direction, the damage, who dealt it, its kind, the reaction
// and the hit animation.
constexpr s32 HitDamageArgument = 6;
constexpr s32 HitOwnerArgument = 7;
constexpr s32 HitAnimArgument = 8;  // 0: the character has none to play

}  // namespace

SampleActorScript::SampleActorScript(const char* imageName) : SampleScriptBuilder(imageName) {
  m_actor = OwnInterface("Actor_If");
  m_character = OwnInterface("LWActor_If");
  m_geom = OwnInterface("Geom_If");
  m_link = OwnInterface("Link_If");
  m_self = m_s.DataWord();
  m_hero = m_s.DataWord();
  m_hitPoints = m_s.DataWord();
  m_s.DeclareEvent(HitEvent,
                   {"Float", "Float", "Float", "Float", "Float", "Float", "Int", "Int", "Int", "Int", "Int"});
}

void SampleActorScript::Hit(Label hit) {
  Label done = m_s.NewLabel();
  m_s.Bind(hit);
  IsDead(m_self);
  JumpIfTrue(done);
  CallOn(m_character, "GetHitPoints", GetHitPointsMethod, CallWord(1, 0));
  EventArgument(HitDamageArgument);
  m_s.Op(SUBI);
  Store(m_hitPoints);
  Label kill = m_s.NewLabel();
  Load(m_hitPoints);
  PushInt(0);
  m_s.Op(GTI);
  JumpIfFalse(kill);
  Load(m_hitPoints);
  SetHitPoints();
  EventArgument(HitAnimArgument);
  PushInt(0);
  m_s.Op(GTI);
  JumpIfFalse(done);
  EventArgument(HitAnimArgument);
  CallOn(m_link, "PlayAnim", PlayAnimMethod, CallWord(1, 1));
  m_s.Op(POPN).S32(1);
  Jump(done);
  m_s.Bind(kill);
  PushInt(0);
  SetHitPoints();
  for (s32 i = 0; i < 6; i++) EventArgument(i);
  PushInt(DeathPush);
  EventArgument(HitOwnerArgument);
  CallOn(m_actor, "Die", DieMethod, CallWord(0, 8));
  m_s.Bind(done);
  m_s.Op(YIELD);
}

void SampleActorScript::SetHitPoints() {
  CallOn(m_character, "SetHitPoints", SetHitPointsMethod, CallWord(0, 1));
}

void SampleActorScript::SeesHero() {
  FindHero(m_hero);
  Load(m_hero);
  CallOn(m_character, "CanSee", CanSeeMethod, CallWord(1, 1));
}

SampleActorScript::Label SampleActorScript::BeginLook(Label main, Label hit, Label dead, Label seen,
                                                      float interval, float sightRange) {
  EnterMain(main, {{HitEvent, hit}});
  m_s.Bind(main);
  StoreSelf(m_geom, m_self);
  Sleep(interval);
  m_s.Op(PUSHF).F32(sightRange);
  CallOn(m_actor, "SetVisRange", SetVisRangeMethod, CallWord(0, 1));
  // Each look runs in one go; every way out of it ends the critical section first.
  Label look = m_s.Here();
  Sleep(interval);
  m_s.Op(BEGINCRIT);
  IsDead(m_self);
  JumpIfTrue(dead);
  SeesHero();
  JumpIfTrue(seen);
  return look;
}
