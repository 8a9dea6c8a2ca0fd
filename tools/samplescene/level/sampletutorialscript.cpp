/*
 * Generates two scripts by emitting their instructions through builder classes: one takes the
 * tutorial through its acts in order, the other gives the dummy hit points and handles its hits.
 * Write saves both under a project folder, while Block and DummyBlock make the data that ties a
 * scene object to its script by file name. The loops and waits run in the emitted script; the C++
 * here only lays them down once, in the order of the constructors' calls.
 */
#include "tools/samplescene/level/sampletutorialscript.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "tools/samplescene/common/sampleactorscript.h"
#include "tools/samplescene/common/samplescriptbuilder.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// Each name serves twice, for the script's import and for the value Block supplies, so the two
// sides stay matched.
constexpr const char* CareTaker = "CareTaker";
constexpr const char* Squaddie = "Squaddie";
constexpr const char* GuardA = "GuardA";
constexpr const char* Dummy = "Dummy";
constexpr const char* WalkBox = "WalkBox";
constexpr const char* StoreBox = "StoreBox";
constexpr const char* SewerMenu = "SewerMenu";

class TutorialScript : public SampleScriptBuilder {
 public:
  TutorialScript() : SampleScriptBuilder("SampleTutorial") {
    m_geom = OwnInterface("Geom_If");
    m_hero = m_s.DataWord();
    m_caretaker = Imported(CareTaker);
    m_squaddie = Imported(Squaddie);
    m_guardA = Imported(GuardA);
    m_dummy = Imported(Dummy);
    m_walkBox = Imported(WalkBox);
    m_storeBox = Imported(StoreBox);
    m_sewerMenu = Imported(SewerMenu);
    m_boxBroken = m_s.DataWord();
    Label main = m_s.NewLabel(), broken = m_s.NewLabel();
    m_s.DeclareEvent(SampleTutorialScript::BrokenMessage, {});
    EnterMain(main, {{SampleTutorialScript::BrokenMessage, broken}});
    m_s.Bind(main);
    // The acts' code follows one another, so a later act is not looked at until the earlier ones
    // are reported. If guard A dies during act 0, act 2 still passes, at its first look.
    Act(0, [this] { HeroInside(m_walkBox); });
    Act(1, [this] {
      DistanceBetween(m_hero, m_squaddie);
      // Only the gap is tested, not the order given: the act ends once the hero is farther from
      // the squad member than HoldDistance.
      m_s.Op(PUSHF).F32(SampleTutorialScript::HoldDistance).Op(GTF);
    });
    Act(2, [this] { IsDead(m_guardA); });
    Act(3, [this] { HeroInside(m_storeBox); });
    Act(4, [this] { IsDead(m_dummy); });
    Act(5, [this] { Load(m_boxBroken); });
    Leave();
    // Main stops here, so it does not run on into the handler emitted below.
    Idle();
    // The bomb box's break: the act's next look sees it.
    m_s.Bind(broken);
    // The flag is never cleared, so a box broken before act 5 still counts when that act begins.
    PushInt(1);
    Store(m_boxBroken);
    m_s.Op(YIELD);
  }

 private:
  // Looks until the condition (pushed by the function) holds, then reports the act done.
  template <class Condition>
  void Act(s32 act, Condition condition) {
    // Each look finds the hero again before the condition uses him. A condition that already holds
    // skips the sleep.
    Label look = m_s.Here(), done = m_s.NewLabel();
    FindHero(m_hero);
    condition();
    JumpIfTrue(done);
    Sleep(SampleTutorialScript::LookInterval);
    Jump(look);
    m_s.Bind(done);
    Print(SampleTutorialScript::ActDoneText);
    SendMessage(m_caretaker, "CompletedAct", act);
  }
  void HeroInside(u32 box) { IsInsideBox(m_geom, box, m_hero); }
  // The sewer menu of the tutorial's zone keeps the results and goes on to the next level.
  void Leave() {
    Print(SampleTutorialScript::CompleteText);
    Sleep(SampleTutorialScript::LeaveDelay);
    SendMessage(m_sewerMenu, "Msg_OpenWindow");
  }

  u32 m_geom = 0, m_hero = 0, m_caretaker = 0, m_squaddie = 0, m_guardA = 0, m_dummy = 0, m_walkBox = 0,
      m_storeBox = 0, m_sewerMenu = 0, m_boxBroken = 0;
};

// The dummy's: it stands, and takes each hit off its hit points until the last fells it.
class DummyScript : public SampleActorScript {
 public:
  DummyScript() : SampleActorScript("SampleTutorialDummy") {
    Label main = m_s.NewLabel(), hit = m_s.NewLabel();
    EnterMain(main, {{HitEvent, hit}});
    m_s.Bind(main);
    StoreSelf(m_geom, m_self);
    PushInt(SampleTutorialScript::DummyHitPoints);
    SetHitPoints();
    Idle();
    Hit(hit);
  }
};

}  // namespace

std::vector<u8> SampleTutorialScript::DummyBlock() { return SampleScriptBlock(DummyFileName, {}); }

std::vector<u8> SampleTutorialScript::Block(const Objects& o) {
  return SampleScriptBlock(FileName, {{CareTaker, o.caretaker},
                                      {Squaddie, o.squaddie},
                                      {GuardA, o.guardA},
                                      {Dummy, o.dummy},
                                      {WalkBox, o.walkBox},
                                      {StoreBox, o.storeBox},
                                      {SewerMenu, o.sewerMenu}});
}

std::string SampleTutorialScript::File() { return TutorialScript().File(); }

bool SampleTutorialScript::Write(const std::string& projectFolder) {
  // If the first write fails, the dummy's script is not attempted; if the second fails, the first
  // file remains.
  return WriteSampleScript(projectFolder, FileName, File()) &&
         WriteSampleScript(projectFolder, DummyFileName, DummyScript().File());
}
