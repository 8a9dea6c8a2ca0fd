// The fire controller in loaded scenes: the controller on "Fire", a permanent fire box "Blaze" or a
// fire slot the test owns, recording actors standing in and near the fire, and the trigger scene's
// clock of 16 frames a second.
#include "LWBackground/firecontroller.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "LWBackground/firedamagebox.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/system/zsysinterface.h"
#include "tests/audio/soundscenetest.h"
#include "tests/lwbackground/firetestsupport.h"
#include "tests/lwbackground/triggertestsupport.h"

namespace {

// The fire's box: centred 115 units up (where a character at the origin is aimed at).
constexpr ZVec3 FireCentre = {0.0f, 115.0f, 0.0f};
constexpr ZVec3 FireHalfSize = {60.0f, 100.0f, 60.0f};
// Outside the fire but within 150 of a character burning at the origin, and inside the warning box.
constexpr ZVec3 Beside = {90.0f, 0.0f, 0.0f};
constexpr ZVec3 FarAway = {2000.0f, 0.0f, 0.0f};
constexpr int FramesPerSecond = 16;

// The controller's block naming the flame particle system.
std::vector<u8> ControllerBlock(u32 flames = 0) {
  return SceneWriter::Block([flames](DBLKWriter& w) {
    w.WriteGeomRef(flames);
    w.WriteGroup();
  });
}

class FireControllerTest : public TriggerSceneTest {
 protected:
  // "Fire" with the controller and its flames, "Blaze" with a fire box when asked, and the characters
  // "In" (at the origin), "Beside" and "Thrower" (far away until moved), and the still hero "Hero"
  // far away when asked.
  void LoadFire(bool withBlaze, bool withHero = false) {
    SceneWriter scene = SceneWithMessages({});
    const int fire = AddBox(scene, "Fire", FarAway, "ZGEOM_FireController", {});
    scene[fire].properties = ControllerBlock(AddFlameParticles(scene));
    if (withBlaze) AddBox(scene, "Blaze", FireCentre, "ZGEOM_FireDamageBox", {});
    std::vector<int> tracked = {AddCharacter(scene, "In", 1, {}), AddCharacter(scene, "Beside", 1, Beside),
                                AddCharacter(scene, "Thrower", 1, FarAway)};
    if (withHero) {
      tracked.push_back(scene.Add("Hero", StillHero::TypeId));
      scene[tracked.back()].position = FarAway;
    }
    AddTrackList(scene, tracked);
    LoadLevel(scene);
    particles = dynamic_cast<CountingParticles*>(Find("Particles"));
    for (const char* name : {"In", "Beside", "Thrower"})
      Character(name)->received.Copy<DamageInfo>("DamageInfo");
    Character("Thrower")->received.Copy<ScriptEventRecord>("DangerBox");
    controller = RoutineOf<FireController>("Fire", "FireController");
    ASSERT_NE(controller, nullptr) << log.text();
    if (!withBlaze) return;
    Find("Blaze")->GetNode()->SetBox({}, FireHalfSize);
    blaze = RoutineOf<FireDamageBox>("Blaze", "FireDamageBox");
    ASSERT_NE(blaze, nullptr);
    blaze->OnInit();
  }
  // Registers the test's own slot, owned by "Thrower".
  void AddOwnSlot() {
    slot.centre = FireCentre;
    slot.halfSize = FireHalfSize;
    slot.orientation.SetIdentity();
    slot.owner = Ref(Find("Thrower"));
    slot.fBurnTime = 5.0f;
    ASSERT_TRUE(controller->AddFire(&slot));
  }
  void TearDown() override {
    if (controller) controller->RemoveFire(&slot);
  }
  std::vector<DamageInfo> Damage(const char* name) {
    std::vector<DamageInfo> found;
    for (const RecordedMessage& message : Character(name)->received.Named("DamageInfo"))
      found.push_back(message.As<DamageInfo>());
    return found;
  }
  const FireController::Burning* Entry(const char* name) {
    for (const FireController::Burning& entry : controller->GetBurning())
      if (entry.character == Ref(Find(name))) return &entry;
    return nullptr;
  }

  FireController* controller = nullptr;
  FireDamageBox* blaze = nullptr;
  CountingParticles* particles = nullptr;
  FireSlot slot;
};

TEST_F(FireControllerTest, WalkingIntoAFireBoxBurnsFiveSecondsWithSixtyAtEachWholeSecond) {
  LoadFire(true);
  ASSERT_EQ(controller->GetSlots().size(), 1u);
  EXPECT_EQ(blaze->GetSlot().owner, 0u);
  Frame();
  ASSERT_NE(Entry("In"), nullptr) << log.text();
  MoveTo("In", FarAway);
  Frames(6 * FramesPerSecond);
  const std::vector<DamageInfo> hits = Damage("In");
  ASSERT_EQ(hits.size(), 5u);
  for (const DamageInfo& hit : hits) {
    EXPECT_EQ(hit.fAmount, 60.0f);
    EXPECT_EQ(hit.iKind, 6);
    EXPECT_EQ(hit.rOwner, 0u);
  }
  EXPECT_EQ(Entry("In"), nullptr);
}

TEST_F(FireControllerTest, NearbyCharactersAreWarnedAtWholeSecondsWithTheGrownBox) {
  LoadFire(true);
  // Outside the fire, inside its box grown 2.5 times, with nobody burning near.
  Character("In")->SetAlive(0);
  MoveTo("Thrower", {140.0f, 0.0f, 0.0f});
  MoveTo("Beside", FarAway);
  Frames(FramesPerSecond - 1);
  EXPECT_TRUE(Character("Thrower")->received.Named("DangerBox").empty());
  Frame();
  EXPECT_EQ(Entry("Thrower"), nullptr);
  const std::vector<RecordedMessage> warnings = Character("Thrower")->received.Named("DangerBox");
  ASSERT_EQ(warnings.size(), 1u);
  const ScriptEventRecord record = warnings[0].As<ScriptEventRecord>();
  const float expected[6] = {0.0f, 115.0f, 0.0f, 150.0f, 250.0f, 150.0f};
  for (int i = 0; i < 6; i++) EXPECT_EQ(std::bit_cast<float>(u32(record.words[1 + i])), expected[i]) << i;
}

// Multiplayer or not.
class FireSpreadTest : public FireControllerTest, public testing::WithParamInterface<bool> {};

TEST_P(FireSpreadTest, FireJumpsToNeighboursWithTimeAndOwnerInSinglePlayerOnly) {
  const bool multiplayer = GetParam();
  LoadFire(false);
  system->MultiplayerMode = multiplayer ? 1 : 0;
  AddOwnSlot();
  Frames(3);
  const FireController::Burning* burning = Entry("In");
  ASSERT_NE(burning, nullptr);
  EXPECT_EQ(burning->owner, Ref(Find("Thrower")));
  const FireController::Burning* caught = Entry("Beside");
  if (multiplayer) {
    EXPECT_EQ(caught, nullptr);
  } else {
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->owner, Ref(Find("Thrower")));
    EXPECT_EQ(caught->remaining, burning->remaining);
  }
  system->MultiplayerMode = 0;
}

INSTANTIATE_TEST_SUITE_P(Mode, FireSpreadTest, testing::Bool());

TEST_F(FireControllerTest, TheThrowerCatchesOnlyFromHisOwnFireNotFromOthers) {
  LoadFire(false);
  AddOwnSlot();
  MoveTo("Thrower", {-90.0f, 0.0f, 0.0f});
  Frames(3);
  ASSERT_NE(Entry("In"), nullptr);
  EXPECT_EQ(Entry("Thrower"), nullptr);
  MoveTo("Thrower", {0.0f, 0.0f, 10.0f});
  Frame();
  EXPECT_NE(Entry("Thrower"), nullptr);
}

TEST_F(FireControllerTest, DeadCharactersDoNotCatchAndBurningEndsAtDeath) {
  LoadFire(false);
  Character("Beside")->SetAlive(0);
  AddOwnSlot();
  Frames(2);
  EXPECT_EQ(Entry("Beside"), nullptr);
  ASSERT_NE(Entry("In"), nullptr);
  Character("In")->SetAlive(0);
  Frame();
  EXPECT_EQ(Entry("In"), nullptr);
}

// A dead actor stands in for a vehicle: the character rules leave it alone.
TEST_F(FireControllerTest, DamageableObjectsInTheFireLoseThirtyEachWholeSecondAndLostOnesAreDropped) {
  LoadFire(false);
  Character("In")->SetAlive(0);
  MoveTo("In", {0.0f, 100.0f, 0.0f});
  AddOwnSlot();
  GameData->damageables = {0x7FFFFFF0u, Ref(Find("In")), 0x7FFFFFF1u};
  Frames(2 * FramesPerSecond);
  const std::vector<DamageInfo> hits = Damage("In");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].fAmount, 30.0f);
  EXPECT_EQ(hits[0].iKind, 6);
  EXPECT_EQ(hits[0].rOwner, Ref(Find("Thrower")));
  EXPECT_EQ(hits[0].vDirection.y, 1.0f);
  EXPECT_EQ(GameData->damageables, std::vector<u32>{Ref(Find("In"))});
}

TEST_F(FireControllerTest, SlotsAreLoggedAndTheOneHundredNinetyThirdIsRefused) {
  LoadFire(false);
  std::vector<FireSlot> slots(FireController::MaxSlots + 1);
  for (int i = 0; i < FireController::MaxSlots; i++) ASSERT_TRUE(controller->AddFire(&slots[size_t(i)]));
  EXPECT_NE(log.text().find("Adding 191"), std::string::npos);
  EXPECT_FALSE(controller->AddFire(&slots.back()));
  EXPECT_NE(log.text().find("WARNING"), std::string::npos);
  EXPECT_EQ(controller->GetSlots().size(), size_t(FireController::MaxSlots));
  for (FireSlot& each : slots) controller->RemoveFire(&each);
  EXPECT_NE(log.text().find("Removing 0"), std::string::npos);
  EXPECT_TRUE(controller->GetSlots().empty());
}

TEST_F(FireControllerTest, TheSixtyFifthCharacterInTheFireIsRefusedWithAWarning) {
  SceneWriter scene = SceneWithMessages({});
  AddBox(scene, "Fire", FarAway, "ZGEOM_FireController", ControllerBlock());
  std::vector<int> tracked;
  for (int i = 0; i <= FireController::MaxBurning; i++)
    tracked.push_back(AddCharacter(scene, "Guard" + std::to_string(i), 1, {}));
  tracked.push_back(AddCharacter(scene, "Thrower", 1, FarAway));
  AddTrackList(scene, tracked);
  LoadLevel(scene);
  controller = RoutineOf<FireController>("Fire", "FireController");
  ASSERT_NE(controller, nullptr);
  AddOwnSlot();
  Frame();
  EXPECT_EQ(controller->GetBurning().size(), size_t(FireController::MaxBurning));
  EXPECT_NE(log.text().find("WARNING: FireController: no room for burning character"), std::string::npos);
}

TEST_F(FireControllerTest, ADeletedFireBoxTakesItsSlotAlong) {
  LoadFire(true);
  ASSERT_EQ(controller->GetSlots().size(), 1u);
  Find("Blaze")->GetNode()->Delete();
  Frame();
  EXPECT_TRUE(controller->GetSlots().empty());
}

TEST_F(FireControllerTest, SavesLoadsAndSavesTheSameAndRefusesTooManyOrCutEntries) {
  LoadFire(false);
  AddOwnSlot();
  Frames(2);
  ASSERT_EQ(controller->GetBurning().size(), 2u);
  ExpectSaveLoadSaveSame(controller);
  std::vector<u8> bytes = SavedState(controller);
  // The count stands before the two entries of 28 bytes each.
  const size_t countAt = bytes.size() - 2 * 28 - 4;
  ASSERT_EQ(bytes[countAt], 2u);
  std::vector<u8> cut(bytes.begin(), bytes.end() - 8);
  EXPECT_FALSE(LoadState(controller, cut));
  EXPECT_TRUE(controller->GetBurning().empty()) << "a cut record leaves nobody burning";
  bytes[countAt] = 65;
  EXPECT_FALSE(LoadState(controller, bytes));
}

TEST_F(FireControllerTest, BurningCharactersAreDrawnInFlamesThatMoveWithThem) {
  LoadFire(false);
  ASSERT_NE(particles, nullptr) << log.text();
  MoveTo("Beside", FarAway);
  AddOwnSlot();
  Frames(2);
  ASSERT_NE(Entry("In"), nullptr);
  particles->Take();
  // One second at 10 units a frame of 1/16 s: 160 units a second.
  for (int i = 1; i <= FramesPerSecond; i++) {
    MoveTo("In", {10.0f * float(i), 0.0f, 0.0f});
    Frame();
  }
  const std::vector<CountingParticles::Particle> flames = particles->Take();
  // A pair at every 1/37.5 s of the time owed; a frame pays its debt in steps of 1/75 s, so up to
  // one pair more per frame.
  EXPECT_GE(flames.size(), 75u);
  EXPECT_LE(flames.size(), 75u + 2u * FramesPerSecond);
  EXPECT_EQ(flames.size() % 2, 0u) << "in pairs";
  for (const CountingParticles::Particle& flame : flames) {
    EXPECT_NEAR(flame.velocity.x, 160.0f, 1e-2f);
    EXPECT_LE(flame.born, now);
    EXPECT_GT(flame.born, now - 1024 - 64);
  }
  // A frame that takes no time owes no flames and gives no speed, but sees where the character is.
  MoveTo("In", {200.0f, 0.0f, 0.0f});
  system->SetPreviousEngineTime(now);
  system->SetTimeDelta(0.0f);
  database->Frame(1);
  system->ClearBusyFlag();
  EXPECT_TRUE(particles->Take().empty());
  Frame();
  for (const CountingParticles::Particle& flame : particles->Take()) EXPECT_EQ(flame.velocity.x, 0.0f);
}

// The hero's control flag that takes it out of the fire.
class WaterHeroTest : public FireControllerTest, public testing::WithParamInterface<u32> {};

TEST_P(WaterHeroTest, AHeroInWaterStopsBurningAndDropsWhatBurnsOnHim) {
  LoadFire(false, true);
  auto* hero = dynamic_cast<ZLWHERO*>(Find("Hero"));
  ASSERT_NE(hero, nullptr) << log.text();
  MoveTo("Hero", {0.0f, 0.0f, 20.0f});
  AddOwnSlot();
  Frames(2);
  ASSERT_NE(Entry("Hero"), nullptr);
  hero->SetBurningMolotov(Ref(Find("Thrower")));
  MoveTo("Hero", FarAway);
  hero->SetControlFlags(GetParam());
  Frame();
  EXPECT_EQ(Entry("Hero"), nullptr);
  EXPECT_EQ(hero->GetBurningMolotov(), 0u);
  EXPECT_NE(Entry("In"), nullptr) << "those on land burn on";
}

INSTANTIATE_TEST_SUITE_P(WadingOrSwimming, WaterHeroTest,
                         testing::Values(ZLWHERO::FlagWading, ZLWHERO::FlagSwimming));

// The controller with a sound module whose bank holds the burning sound.
class FireSoundTest : public FireControllerTest {
 protected:
  FireSoundTest() { bank.AddSound("Molotov_Stand", bank.AddWave("Crackle", 0x100, 60.0f), 10.0f, 100.0f, 1); }
  // Loads the fire, then gives the module its bank (the load takes the scene's) and puts it back in
  // place of the level's silent one.
  void LoadWithSound() {
    LoadFire(true);
    sounds.SetBank(bank);
    system->InstallSound(sounds.sound);
    controller->OnInit();
  }
  ZSoundObject* Record(u32 id) { return sounds.sound->GetSoundObject(id); }

  SoundBankWriter bank;
  TestSoundModule sounds{system};
};

TEST_F(FireSoundTest, ABurningCharacterCarriesTheSoundWhichFadesAndStopsAndOnlyTheSoundChanges) {
  LoadWithSound();
  Frame();
  ASSERT_NE(Entry("In"), nullptr) << log.text();
  const u32 id = Entry("In")->sound;
  ASSERT_NE(Record(id), nullptr);
  MoveTo("In", FarAway);
  MoveTo("Beside", FarAway);
  // 4.75 s in: the last 0.2 s have not begun.
  Frames(4 * FramesPerSecond + 11);
  ASSERT_NE(Entry("In"), nullptr);
  const float full = Record(id)->volumeFactor;
  ASSERT_GT(full, 0.0f);
  Frames(2);
  ASSERT_NE(Entry("In"), nullptr);
  EXPECT_NEAR(Record(id)->volumeFactor, full * 4.0f / 9.0f, 1e-5f);
  // The last frame burns with nothing left; the next one ends it.
  Frames(3);
  EXPECT_EQ(Entry("In"), nullptr);
  EXPECT_EQ(Record(id), nullptr) << "stopped and freed";
  const std::vector<DamageInfo> hits = Damage("In");
  EXPECT_EQ(hits.size(), 5u) << "as many hits as without sound";
}

TEST_F(FireSoundTest, ASavedBurningSoundIsKeptByTheLoadAndFadesOn) {
  LoadWithSound();
  Frame();
  ASSERT_NE(Entry("In"), nullptr) << log.text();
  MoveTo("In", FarAway);
  MoveTo("Beside", FarAway);
  Frames(4 * FramesPerSecond + 13);
  ASSERT_NE(Entry("In"), nullptr);
  const u32 id = Entry("In")->sound;
  ASSERT_NE(Record(id), nullptr);
  const float fading = Record(id)->volumeFactor;
  const std::vector<u8> saved = SavedState(controller);
  ASSERT_TRUE(LoadState(controller, saved));
  ASSERT_NE(Entry("In"), nullptr);
  EXPECT_EQ(Entry("In")->sound, id);
  Frame();
  EXPECT_NEAR(Record(id)->volumeFactor, fading * 2.0f / 3.0f, 1e-5f);
  // A sound that no longer resolves is forgotten by the load.
  sounds.sound->FreeSoundObjectById(id);
  ASSERT_TRUE(LoadState(controller, saved));
  ASSERT_NE(Entry("In"), nullptr);
  EXPECT_EQ(Entry("In")->sound, 0u);
}

}  // namespace
