// Explosions in a loaded scene: a bomb at the origin whose box reaches 100 units up and down, game
// actors placed so that their target points lie inside the box, half way out, exactly at the
// radius and beyond it, hit-point objects inside, just inside and exactly at the radius, and a
// damage list whose one box holds only some of the actors.
#include "LWBackground/explode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "LWBackground/zbombdamagelist.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "tests/lwbackground/damagetestsupport.h"

// Writes over every field of the damage record its geom hears, as a receiver that keeps its own
// notes in the record may.
class ScribbleOnDamage : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override {
    (void)message;
    if (DamageInfo* info = ZMsgRecord<DamageInfo>::From(data))
      *info = {99u, 1u, DAMAGE_PLAIN, 7u, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, -1.0f, 9u};
    return 0;
  }
};
ZROUT_CLASSINFO(ScribbleOnDamage, "ScribbleOnDamage", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

constexpr float Radius = 1000.0f, Inner = 200.0f, MaxDamage = 100.0f;

struct Placed {
  const char* name;
  ZVec3 position;
};

// Target points (115 above): inside the box, 575 from it, exactly at the radius, 5 beyond it.
const Placed Characters[] = {
    {"Inside", {0.0f, -115.0f, 0.0f}},
    {"Half", {585.0f, -115.0f, 0.0f}},
    {"Edge", {0.0f, 985.0f, 0.0f}},
    {"Beyond", {0.0f, 990.0f, 0.0f}},
};
// Objects with boxes of half-size 10: around the centre, 999 away and exactly 1000 away.
const Placed Objects[] = {
    {"CrateIn", {0.0f, 0.0f, 0.0f}},
    {"CrateNear", {1009.0f, 0.0f, 0.0f}},
    {"CrateEdge", {1010.0f, 0.0f, 0.0f}},
};

std::vector<u8> ExplodeBlock(float radius, float inner, bool atStart) {
  return SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteFloat(radius);
    w.WriteFloat(inner);
    w.WriteFloat(MaxDamage);
    w.WriteLong(0);
    w.WriteLong(atStart);
    w.WriteMsg(1);   // "Boom"
    w.WriteLong(0);  // no sound
    w.WriteLong(0);
    w.WriteLong(1);
    w.WriteGroup();
  });
}

std::vector<u8> HitpointBlock(float hitPoints) {
  return SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteFloat(hitPoints);
    w.WriteFloat(0.0f);
    w.WriteGeomRef(0);
    w.WriteMsg(0);
    w.WriteLong(0);
    w.WriteGroup();
    w.WriteGroup();  // the log's section
  });
}

SceneWriter BlastScene(float radius = Radius, float inner = Inner, bool atStart = false) {
  SceneWriter scene = SceneWithMessages({"Boom"});
  const int bomb = scene.Add("Bomb", TestTypeStdObj);
  scene[bomb].routines = {{"Explode", 0.0f}};
  scene[bomb].properties = ExplodeBlock(radius, inner, atStart);
  for (const Placed& c : Characters) {
    const int index = scene.Add(c.name, RecordingActor::TypeId);
    scene[index].position = c.position;
    scene[index].properties = ActorBlock({.team = 1});
    scene[index].routines = {{"DamageLog", 0.0f}};
  }
  for (const Placed& o : Objects) {
    const int index = scene.Add(o.name, TestTypeStdObj);
    scene[index].position = o.position;
    scene[index].routines = {{"HitpointControl", 0.0f}, {"DamageLog", 0.0f}};
    scene[index].properties = HitpointBlock(1000.0f);
  }
  // The damage list's box holds the target points of "Inside" and "Half".
  const int box = scene.Add("Box", TestBox::TypeId);
  scene[box].position = {300.0f, 0.0f, 0.0f};
  const int listGeom = scene.Add("ListHolder", TestTypeStdObj);
  scene[listGeom].routines = {{"ZBombDamageList", 0.0f}};
  const u32 boxRef = u32(box + 1);
  scene[listGeom].properties = SceneWriter::Block([boxRef](DBLKWriter& w) {
    WriteRefTab(w, {boxRef});
    w.WriteGroup();
  });
  const int emptyList = scene.Add("EmptyHolder", TestTypeStdObj);
  scene[emptyList].routines = {{"ZBombDamageList", 0.0f}};
  return scene;
}

class ExplodeTest : public DamageSceneTest {
 protected:
  void LoadBlast(float radius = Radius, float inner = Inner) {
    LoadScene(BlastScene(radius, inner));
    SetBox(Find("Bomb"), {0.0f, 0.0f, 0.0f}, {10.0f, 100.0f, 10.0f});
    for (const Placed& o : Objects) SetBox(Find(o.name), {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f});
    SetBox(Find("Box"), {0.0f, 0.0f, 0.0f}, {300.0f, 50.0f, 50.0f});
  }
  Explode* Blast() { return RoutineOf<Explode>("Bomb", "Explode"); }
  // The amounts of "DamageInfo" each geom heard, by name.
  std::map<std::string, std::vector<float>> Amounts() {
    std::map<std::string, std::vector<float>> amounts;
    for (const HeardMessage& heard : HeardOf("DamageInfo"))
      amounts[heard.geom].push_back(heard.damage.fAmount);
    return amounts;
  }
  ZBombDamageList* List(const char* holder) { return ZBombDamageList::Of(Find(holder)); }
};

TEST_F(ExplodeTest, TheFallOffRunsFromTheBoxToTheRadiusUncappedForCharactersCappedForObjects) {
  LoadBlast();
  ASSERT_NE(Blast(), nullptr) << log.text();
  Send(Find("Bomb"), "Boom", 0);
  auto amounts = Amounts();
  using V = std::vector<float>;
  // Inside the box: fMaxDamage x R / (R - r) for a character, fMaxDamage for an object.
  EXPECT_EQ(amounts["Inside"], V{125.0f});
  EXPECT_EQ(amounts["Half"], V{(1.0f - (575.0f - Inner) / (Radius - Inner)) * MaxDamage});
  // Exactly at the radius a character still hears 0; an object there hears nothing.
  EXPECT_EQ(amounts["Edge"], V{0.0f});
  EXPECT_EQ(amounts.count("Beyond"), 0u);
  EXPECT_EQ(amounts["CrateIn"], V{MaxDamage});
  ASSERT_EQ(amounts["CrateNear"].size(), 1u);
  EXPECT_NEAR(amounts["CrateNear"][0], 0.125f, 1e-3f);
  EXPECT_EQ(amounts.count("CrateEdge"), 0u);
}

TEST_F(ExplodeTest, TheRecordNamesKindOwnerAndDirectionAndThePointLiesAboveTheTarget) {
  LoadBlast();
  // The random directions of "Inside" (straight up) and "Half" (along x): scaled by (0.1, 1, 0.1).
  // Between them the hurt "Inside" draws whether it cries out in pain (0: it does not).
  system->Push({0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f});
  Send(Find("Bomb"), "Boom", 0);
  for (const HeardMessage& heard : HeardOf("DamageInfo")) {
    EXPECT_EQ(heard.damage.iKind, DAMAGE_EXPLOSION) << heard.geom;
    // The bomb is no linked object: mode 0 names no owner.
    EXPECT_EQ(heard.damage.rOwner, 0u) << heard.geom;
    EXPECT_EQ(heard.damage.bUseHitZones, 0u);
    EXPECT_EQ(heard.damage.iSource, 0u);
    EXPECT_EQ(heard.damage.iReserved, 0u);
    if (heard.geom == "Inside") {
      EXPECT_EQ(heard.damage.vPosition, (ZVec3{0.0f, 100.0f, 0.0f}));
      EXPECT_EQ(heard.damage.vDirection, (ZVec3{0.0f, 0.0f, 0.0f}));
    }
    if (heard.geom == "Half") {
      EXPECT_EQ(heard.damage.vDirection, (ZVec3{1.0f, 0.0f, 0.0f}));
      EXPECT_EQ(heard.damage.vPosition, (ZVec3{595.0f, 0.0f, 0.0f}));
    }
    if (heard.geom == "CrateNear") {
      EXPECT_EQ(heard.damage.vPosition, (ZVec3{1009.0f, 0.0f, 0.0f}));
      EXPECT_EQ(heard.damage.vDirection, (ZVec3{1.0f, 0.0f, 0.0f}));
    }
    // The object at the centre has no direction.
    if (heard.geom == "CrateIn") EXPECT_EQ(heard.damage.vDirection, (ZVec3{0.0f, 0.0f, 0.0f}));
  }
}

TEST_F(ExplodeTest, EveryVictimHearsItsOwnRecordWhateverAnEarlierVictimWroteIntoTheirs) {
  LoadBlast();
  Send(Find("Bomb"), "Boom", 0);
  const std::vector<HeardMessage> clean = HeardOf("DamageInfo");
  g_heard.clear();
  // The first character and the first object hurt write over their records.
  Find("Inside")->CreateEvent("ScribbleOnDamage", 0);
  Find("CrateIn")->CreateEvent("ScribbleOnDamage", 0);
  Send(Find("Bomb"), "Boom", 0);
  const std::vector<HeardMessage> heard = HeardOf("DamageInfo");
  ASSERT_EQ(heard.size(), clean.size());
  for (size_t i = 0; i < heard.size(); i++) {
    SCOPED_TRACE(heard[i].geom);
    EXPECT_EQ(heard[i].damage.rOwner, clean[i].damage.rOwner);
    EXPECT_EQ(heard[i].damage.bUseHitZones, 0u);
    EXPECT_EQ(heard[i].damage.iKind, DAMAGE_EXPLOSION);
    EXPECT_EQ(heard[i].damage.iSource, 0u);
    EXPECT_EQ(heard[i].damage.iReserved, 0u);
    EXPECT_EQ(heard[i].damage.vDirection, clean[i].damage.vDirection);
    EXPECT_EQ(heard[i].damage.fAmount, clean[i].damage.fAmount);
    // A character's point is drawn anew each time; an object's is its place.
    if (heard[i].geom.rfind("Crate", 0) == 0) EXPECT_EQ(heard[i].damage.vPosition, clean[i].damage.vPosition);
  }
}

struct ModeCase {
  const char* name;
  const char* damageList;  // null: none in the record
  u32 ownerOf;             // 1: the record names "Half" as owner
  std::vector<std::string> hurtCharacters;
};

class ExplodeModeTest : public ExplodeTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ExplodeModeTest, TheTriggerRecordSelectsTheOwnerAndWhichCharactersAreHurt) {
  LoadBlast();
  const ModeCase& c = GetParam();
  const u32 owner = c.ownerOf ? Ref(Find("Half")) : 0;
  SendRecord(Find("Bomb"), "Boom", ExplodeTriggerRecord{owner, c.damageList ? List(c.damageList) : nullptr});
  std::vector<std::string> hurt;
  int objects = 0;
  for (const HeardMessage& heard : HeardOf("DamageInfo")) {
    EXPECT_EQ(heard.damage.rOwner, owner);
    if (heard.geom.rfind("Crate", 0) == 0) {
      objects++;
    } else {
      hurt.push_back(heard.geom);
    }
  }
  EXPECT_EQ(hurt, c.hurtCharacters);
  // The damage list never spares an object.
  EXPECT_EQ(objects, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExplodeModeTest,
    ::testing::Values(ModeCase{"NoList", nullptr, 0, {"Inside", "Half", "Edge"}},
                      ModeCase{"ListedBoxesOnly", "ListHolder", 0, {"Inside", "Half"}},
                      ModeCase{"EmptyListNoCharacter", "EmptyHolder", 0, {}},
                      ModeCase{"AnOwnerIgnoresTheList", "ListHolder", 1, {"Inside", "Half", "Edge"}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(ExplodeTest, AnImpactNamesItsShooterAndWithoutOneNothingExplodes) {
  LoadBlast();
  ZImpactRecord impact;
  impact.shooter = Ref(Find("Edge"));
  SendRecord(Find("Bomb"), "EXPLODE_Explode_Impact", impact);
  ASSERT_FALSE(HeardOf("DamageInfo").empty());
  for (const HeardMessage& heard : HeardOf("DamageInfo")) EXPECT_EQ(heard.damage.rOwner, impact.shooter);
  g_heard.clear();
  ScopedFatalHook hook(ScopedFatalHook::Count);
  Blast()->Detonate(Explode::ModeOwner, 0, nullptr, nullptr);
  Blast()->Detonate(3, 0, nullptr, nullptr);
  EXPECT_EQ(hook.checks(), (std::vector<std::string>{"an explosion of mode 1 names its owner or its impact",
                                                     "an explosion's mode is 0, 1 or 2"}));
  EXPECT_TRUE(HeardOf("DamageInfo").empty());
}

TEST_F(ExplodeTest, ARadiusNotAboveTheInnerOneWarnsOnceAndTakesATinySpan) {
  LoadBlast(Radius, Radius);
  EXPECT_EQ(Occurrences(log.text(), "WARNING: Explode Bomb: fRadius 1000 is not above fInnerRadius 1000"), 1);
  Send(Find("Bomb"), "Boom", 0);
  for (const HeardMessage& heard : HeardOf("DamageInfo")) EXPECT_TRUE(std::isfinite(heard.damage.fAmount));
  // At the radius: exactly fMaxDamage, as at the inner radius.
  ASSERT_EQ(Amounts()["Edge"].size(), 1u);
  EXPECT_EQ(Amounts()["Edge"][0], MaxDamage);
}

TEST_F(ExplodeTest, AWarningReachesTheCharactersWhoseTargetPointIsInReach) {
  LoadBlast();
  ZVec3 point{0.0f, 0.0f, 0.0f};
  SendRecord(Find("Bomb"), "Explode_Warning", point);
  std::vector<std::string> warned;
  for (const HeardMessage& heard : HeardOf("Explode_Warning")) {
    warned.push_back(heard.geom);
    ASSERT_TRUE(heard.hasEvent);
    EXPECT_EQ(heard.eventName, "Explode_Warning");
    EXPECT_EQ(heard.eventWords[1], 0u);
  }
  // "Edge" (1100 above) and "Beyond" are found near but their target points lie out of reach.
  EXPECT_EQ(warned, (std::vector<std::string>{"Inside", "Half"}));
  // A number sent under the name warns nobody; nor does a warning explode anything.
  g_heard.clear();
  Send(Find("Bomb"), "Explode_Warning", 5);
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(ExplodeTest, ABombSetToExplodeAtStartDoesSoWhenTheSceneStarts) {
  g_heard.clear();
  WriteScene(BlastScene(Radius, Inner, true), "Level");
  LoadInOneFrame("Level");
  std::vector<std::string> hurt;
  for (const HeardMessage& heard : HeardOf("DamageInfo")) hurt.push_back(heard.geom);
  EXPECT_FALSE(hurt.empty()) << log.text();
  EXPECT_EQ(std::count(hurt.begin(), hurt.end(), "Inside"), 1);
}

TEST_F(ExplodeTest, ADamageListHandsItselfToWhoeverAsksTheGeom) {
  LoadBlast();
  ZBombDamageList* answer = nullptr;
  {
    ZMsgRecord<ZBombDamageList*> sent(&answer);
    Find("ListHolder")->ReceiveMessage(Msg("Msg_GetBombDmgList"), sent.Data(), nullptr);
  }
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer, List("ListHolder"));
  EXPECT_TRUE(answer->IsInside({300.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(answer->IsInside({700.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(List("EmptyHolder")->IsInside({300.0f, 0.0f, 0.0f}));
}

TEST_F(ExplodeTest, InstantDeathIsOneMessageInEitherSpelling) {
  LoadBlast();
  EXPECT_NE(Msg("Msg_InstantDeath"), 0);
  EXPECT_EQ(Msg("Msg_InstantDeath"), Msg("MSG_InstantDeath"));
  EXPECT_EQ(EngineMessageId("MSG_InstantDeath"), Msg("Msg_InstantDeath"));
}

TEST_F(ExplodeTest, TheSavedStateIsTheCharacterListOfTheLastExplosionAndLoadsBack) {
  LoadBlast();
  Send(Find("Bomb"), "Boom", 0);
  const std::vector<u8> saved = SavedState(Blast());
  ASSERT_EQ(saved.size(), 4u);
  ASSERT_TRUE(LoadStateInto(Blast(), saved));
  EXPECT_EQ(SavedState(Blast()), saved);
  EXPECT_FALSE(LoadStateInto(Blast(), {1, 2}));
}

}  // namespace
