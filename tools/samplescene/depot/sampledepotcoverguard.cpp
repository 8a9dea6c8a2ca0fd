#include "tools/samplescene/depot/sampledepotcoverguard.h"

#include "engine/Skein_Engine/scriptopcodes.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// Method indices of the interfaces the script calls.
constexpr u16 SetMoveTypeMethod = 7;  // Actor_If
constexpr u16 MoveToMethod = 8;
constexpr u16 FindCoverThreatMethod = 6;  // LWTools_If
// The search's answer: the spot's position, its index (-1: none), its kind and open sides, its
// direction into the cover (longer than a unit), the list's reference and the spot's worth.
constexpr s32 CoverResults = 12;

class CoverGuardScript : public SampleActorScript {
 public:
  CoverGuardScript() : SampleActorScript("SampleDepotCoverGuard") {
    m_underFire = m_s.DataWord();
    m_spot = m_s.DataWord();
    for (u32* words : {m_cover, m_direction})
      for (int i = 0; i < 3; ++i) words[i] = m_s.DataWord();
    Label main = m_s.NewLabel(), hit = m_s.NewLabel(), dead = m_s.NewLabel(), take = m_s.NewLabel();
    // Each look runs in one go; every way out of it ends the critical section first.
    const Label look = BeginLook(main, hit, dead, take, SampleDepotCoverGuard::LookInterval,
                                 SampleDepotCoverGuard::SightRange);
    Load(m_underFire);
    JumpIfTrue(take);
    m_s.Op(ENDCRIT);
    Jump(look);

    m_s.Bind(take);
    FindCover();
    m_s.Op(ENDCRIT);
    Load(m_spot);
    PushInt(0);
    m_s.Op(LTI);
    JumpIfTrue(look);  // no spot hides it: it looks again
    m_s.Op(PUSHS).U16(m_s.String("Run"));
    CallOn(m_actor, "SetMoveType", SetMoveTypeMethod, CallWord(0, 1));
    // It stands a little off the crate's face, on the ground outside the cover.
    for (int i = 0; i < 3; ++i) {
      m_s.Op(LOADF).U16(u16(m_cover[i])).Op(LOADF).U16(u16(m_direction[i]));
      m_s.Op(PUSHF).F32(SampleDepotCoverGuard::StandOff).Op(MULF).Op(SUBF);
    }
    CallOn(m_actor, "MoveTo", MoveToMethod, CallWord(0, 3));
    Print(SampleDepotCoverGuard::TakesCoverText);
    Idle();

    m_s.Bind(dead);
    m_s.Op(ENDCRIT);
    Idle();

    // A hit sends it for cover at the next look, and takes its toll.
    m_s.Bind(hit);
    PushInt(1);
    Store(m_underFire);
    Hit(m_s.NewLabel());
  }

 private:
  // Asks the cover list for the nearest free spot hiding the guard from the hero (m_hero, kept by the
  // look), keeping its index in m_spot and its position in m_cover.
  void FindCover() {
    FindHero(m_hero);
    Load(m_self);
    Load(m_hero);
    for (float value : {SampleDepotCoverGuard::AlongFrom, SampleDepotCoverGuard::AlongTo,
                        SampleDepotCoverGuard::Across, 0.0f})
      m_s.Op(PUSHF).F32(value);
    PushInt(0);  // not strict: the spot need only face him roughly
    CallShared("LWTools_If", "FindCoverThreat", FindCoverThreatMethod, CallWord(CoverResults, 7, true));
    m_s.Op(POPN).S32(2);  // the list and the worth
    StoreVector(m_direction);
    m_s.Op(POPN).S32(3);  // the kind and the open sides
    Store(m_spot);
    StoreVector(m_cover);
  }

  u32 m_underFire = 0;
  u32 m_spot = 0;
  u32 m_cover[3] = {};
  u32 m_direction[3] = {};
};

}  // namespace

std::string SampleDepotCoverGuard::File() { return CoverGuardScript().File(); }
