// The mortar crew in a loaded scene: a group with the routine, five crew actors whose firing
// animations the test ends at will, and a shell geom.
#include "LWBackground/zlwmortar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "tests/lwbackground/damagetestsupport.h"

namespace {

// A crew member without a skeleton: it notes the animations asked for and played, and plays
// "firing" for as long as the test says.
class CrewActor : public RecordingActor {
 public:
  static constexpr u32 TypeId = 0x2F1201;
  using RecordingActor::RecordingActor;
  // Finds no record for any name, but notes the names that begin with M_. The null result does no
  // harm in this class, because PlayAnim ignores the record it is given.
  const ZAnimRecord* FindAnim(const char* name) override {
    // The actor looks up animations of its own as well.
    if (name && std::string(name).starts_with("M_")) lookedUp.emplace_back(name);
    return nullptr;
  }
  // Sets firing, which stays true until the test clears it, so the test and not the clock decides
  // when an animation ends. The four numbers are kept in the order of the parameters.
  ZLnkAnimJob* PlayAnim(const ZAnimRecord*, u32 flags, float startFrame, float endFrame,
                        float speed) override {
    plays++;
    playArguments = {float(flags), startFrame, endFrame, speed};
    firing = true;
    return nullptr;
  }
  // True only for the name looked up last, so the mortar has to ask about the same animation it
  // asked for. Before the first lookup it is false.
  bool IsPlayingAnim(const char* pattern, int) override {
    return firing && !lookedUp.empty() && lookedUp.back() == pattern;
  }

  std::vector<std::string> lookedUp;
  std::vector<float> playArguments;
  int plays = 0;
  bool firing = false;
};

}  // namespace

ZGEOM_CLASSINFO(CrewActor, "ZLWActor", CrewActor::TypeId, 0);

namespace {

// The order is the member index that Report, Member and IsReady use. Index 0 plays no firing
// animation, and indexes 2 and 3 are the ones that hide the shell.
const char* const CrewNames[ZLWMortar::Crew] = {"Loader", "Turner", "CarrierA", "CarrierB", "Rep"};

class MortarTest : public DamageSceneTest {
 protected:
  void SetUp() override {
    SceneWriter scene = SceneWithMessages({"READY", "NOTREADY", "Activate"});
    const int group = scene.Add("Mortar", TestTypeGroup);
    scene[group].routines = {{"ZLWMortar", 0.0f}, {"DamageLog", 0.0f}};
    std::vector<u32> refs;
    for (const char* name : CrewNames) {
      const int member = scene.Add(name, CrewActor::TypeId);
      scene[member].properties = ActorBlock({.team = 1});
      // A reference is the scene index plus one, which leaves 0 to mean no geom.
      refs.push_back(u32(member + 1));
    }
    const int shell = scene.Add("Shell", TestTypeStdObj);
    refs.push_back(u32(shell + 1));
    // The mortar's properties are plain references told apart by position only: the five crew
    // members in the order of CrewNames, then the shell. The lambda holds its own copy of the
    // list.
    scene[group].properties = SceneWriter::Block([refs](DBLKWriter& w) {
      w.WriteGroup();  // the group's section
      for (u32 ref : refs) w.WriteGeomRef(ref);
      w.WriteGroup();
    });
    LoadScene(scene);
  }
  ZLWMortar* Mortar() { return RoutineOf<ZLWMortar>("Mortar", "ZLWMortar"); }
  CrewActor* Member(int i) { return dynamic_cast<CrewActor*>(Find(CrewNames[i])); }
  ZGEOM* Shell() { return Find("Shell"); }
  void Report(int member, const char* message) { Send(Find("Mortar"), message, Ref(Member(member))); }
  void AllReady() {
    for (int i = 0; i < ZLWMortar::Crew; i++) Report(i, "READY");
  }
  size_t Activations() { return HeardOf("Activate").size(); }
  // Begins at 1 because member 0 plays no firing animation.
  void EndFiring() {
    for (int i = 1; i < ZLWMortar::Crew; i++) Member(i)->firing = false;
  }
};

// Four of the five are ready and only index 0 is missing. Two seconds bring neither a round nor an
// animation.
TEST_F(MortarTest, WithoutTheFirstMembersReadyTheCrewNeverFires) {
  for (int i = 1; i < ZLWMortar::Crew; i++) Report(i, "READY");
  StepSeconds(2.0f);
  EXPECT_EQ(Activations(), 0u);
  EXPECT_FALSE(Mortar()->IsReady(0));
  EXPECT_EQ(Member(1)->plays, 0);
}

TEST_F(MortarTest, AReadyCrewFiresRoundAfterRoundAsTheFiringAnimationsEnd) {
  // Hidden beforehand, so the check after the step shows that firing brings the shell back into
  // view.
  Shell()->SetHidden(true);
  AllReady();
  Step(16);
  EXPECT_EQ(Activations(), 1u);
  EXPECT_FALSE(Shell()->GetNode()->Has(ZBaseGeom::Hidden));
  for (int i = 1; i < ZLWMortar::Crew; i++) {
    ASSERT_EQ(Member(i)->lookedUp.size(), 1u);
    // The table of animations has no entry for member 0, so member 1 uses entry 0 and member 4
    // entry 3.
    EXPECT_EQ(Member(i)->lookedUp[0], ZLWMortar::FiringAnims[i - 1]);
    EXPECT_EQ(Member(i)->playArguments, (std::vector<float>{1.0f, 0.0f, -1.0f, 1.0f}));
  }
  EXPECT_EQ(Member(0)->plays, 0);
  // While any animation still plays the next round waits.
  StepSeconds(1.0f);
  EXPECT_EQ(Activations(), 1u);
  // Ends members 1 to 3 and leaves member 4 firing: one animation still playing is enough to hold
  // back the next round.
  for (int i = 1; i < ZLWMortar::Crew - 1; i++) Member(i)->firing = false;
  Step(16);
  EXPECT_EQ(Activations(), 1u);
  Member(ZLWMortar::Crew - 1)->firing = false;
  Step(16);
  EXPECT_EQ(Activations(), 2u);
  EndFiring();
  Step(16);
  EXPECT_EQ(Activations(), 3u);
}

// Any member's NOTREADY holds the round, but only members 2 and 3 hide the shell with it. One
// READY from the same member is enough to fire at the next step, as the other four flags are kept.
TEST_F(MortarTest, NotReadyHoldsTheRoundAndACarrierHidesTheShell) {
  struct Case {
    int member;
    bool hidesShell;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, true}, Case{4, false}}) {
    SCOPED_TRACE(c.member);
    g_heard.clear();
    Shell()->SetHidden(false);
    AllReady();
    // Sent before any step, so no round can begin between the crew becoming ready and this
    // message.
    Report(c.member, "NOTREADY");
    EXPECT_EQ(Shell()->GetNode()->Has(ZBaseGeom::Hidden), c.hidesShell);
    // With no animation playing, only the missing flag can be what holds the round during the
    // second that follows.
    EndFiring();
    StepSeconds(1.0f);
    EXPECT_EQ(Activations(), 0u);
    Report(c.member, "READY");
    Step(16);
    EXPECT_EQ(Activations(), 1u);
    // The round just fired set the animations going again, and they would hold back the next case.
    EndFiring();
  }
}

TEST_F(MortarTest, AReferenceOfNoMemberChangesNothing) {
  AllReady();
  // The shell is among the mortar's references but is no crew member, so its message must not
  // clear a flag. The 0 after it refers to nothing at all.
  Send(Find("Mortar"), "NOTREADY", Ref(Shell()));
  Send(Find("Mortar"), "NOTREADY", 0);
  for (int i = 0; i < ZLWMortar::Crew; i++) EXPECT_TRUE(Mortar()->IsReady(i));
}

TEST_F(MortarTest, ASavedMortarLoadsItsReadyFlagsAndSavesTheSameBytes) {
  Report(0, "READY");
  Report(3, "READY");
  const std::vector<u8> saved = SavedState(Mortar());
  // With a crew of five the state is 1 + 5 + 4 = 10 bytes.
  ASSERT_EQ(saved.size(), 1u + ZLWMortar::Crew + 4u);
  // The flags are changed both ways before loading: 0 goes off and 1 goes on. Loading therefore
  // has to clear flags as well as set them to get back to 0 and 3 alone.
  Report(0, "NOTREADY");
  Report(1, "READY");
  ASSERT_TRUE(LoadStateInto(Mortar(), saved));
  for (int i = 0; i < ZLWMortar::Crew; i++) EXPECT_EQ(Mortar()->IsReady(i), i == 0 || i == 3) << i;
  EXPECT_EQ(SavedState(Mortar()), saved);
}

TEST_F(MortarTest, ASavedGameHoldingAMortarRestores) {
  AllReady();
  Report(2, "NOTREADY");
  SaveAndRestore(now);
  // Looked up only after the restore, so no pointer from before it is used.
  ZLWMortar* mortar = Mortar();
  ASSERT_NE(mortar, nullptr);
  for (int i = 0; i < ZLWMortar::Crew; i++) EXPECT_EQ(mortar->IsReady(i), i != 2) << i;
}

}  // namespace
