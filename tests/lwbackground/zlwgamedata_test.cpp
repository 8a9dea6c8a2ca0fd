// The game data object: its multipliers from the options, the factory, the HUD and hero slots, the
// squad array, the registries, the radius query over the characters and the saved form.
#include "LWBackground/zlwgamedata.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "LWBackground/cplayerstats.h"
#include "LWBackground/zlwsquad.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"
#include "tests/lwbackground/gamedatatestsupport.h"

namespace {

// Checks the object that holds a level's shared state: hit point multipliers, player slots,
// squads, registries of scene objects and the saved form of its lists. Create replaces the object
// behind ZLWGameData::Get, so a test that calls it must fetch data again before using it. Scene
// objects enter the registries when they are made or given a routine, and leave them when deleted.
// The save tests read the written bytes into a fresh object and compare, or feed in hand-made
// bytes to see what a load drops or refuses.
struct MultiplierCase {
  const char* kind;
  s32 difficulty;
  float expected;
};

class MultiplierTest : public GameDataTest, public ::testing::WithParamInterface<MultiplierCase> {};

TEST_P(MultiplierTest, DefaultsWithoutOptions) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_EQ(data->GetHitpointMultiplier(GetParam().kind, GetParam().difficulty), GetParam().expected);
  EXPECT_EQ(hook.calls(), 0);
}

// Difficulty runs from 0 to 3. Hero falls from 15 to 2 over that range, while HeroMP expects 6 at
// both ends and also for -1.
INSTANTIATE_TEST_SUITE_P(
    Table, MultiplierTest,
    ::testing::Values(MultiplierCase{"Hero", 0, 15.0f}, MultiplierCase{"Hero", 3, 2.0f},
                      MultiplierCase{"EnemyPolice", 0, 0.8f}, MultiplierCase{"EnemySergent", 1, 3.0f},
                      MultiplierCase{"EnemySpecialist", 2, 2.9f}, MultiplierCase{"EnemyVeteran", 3, 16.0f},
                      MultiplierCase{"EnemySniper", 1, 0.8f}, MultiplierCase{"EnemySpetsnaz", 2, 5.0f},
                      MultiplierCase{"EnemySoldier", 2, 1.4f}, MultiplierCase{"Friendly", 2, 7.5f},
                      MultiplierCase{"HeroMP", 0, 6.0f}, MultiplierCase{"HeroMP", 3, 6.0f},
                      MultiplierCase{"FriendlyMP", 1, 3.0f},
                      // Out of range answers 1.0 before the name is looked at.
                      MultiplierCase{"Hero", 4, 1.0f}, MultiplierCase{"HeroMP", 4, 1.0f},
                      // Without a profile a negative difficulty is medium.
                      MultiplierCase{"Hero", -1, 3.0f}, MultiplierCase{"HeroMP", -1, 6.0f}));

// Options are read while Create runs, so they are set first and data is fetched anew afterwards. A
// number must fill the whole text: surrounding spaces, a plus sign and an exponent are accepted,
// so 1e1 gives 10, but "2 per life" is refused and does not give 2.
TEST_F(GameDataTest, OptionsThatAreNumbersReplaceTheDefaultsAndOtherTextsAreRefused) {
  system->SetOption("HM_HeroHard", "3.5");
  system->SetOption("HM_HeroMP", "  +2.25 ");
  system->SetOption("HM_EnemyPoliceVeryEasy", "lots");
  system->SetOption("HM_EnemySoldierVeryEasy", "2 per life");
  system->SetOption("HM_FriendlyEasy", "1e1");
  ZLWGameData::Create();
  data = ZLWGameData::Get();
  EXPECT_EQ(data->GetHitpointMultiplier("Hero", 3), 3.5f);
  EXPECT_EQ(data->GetHitpointMultiplier("HeroMP", 2), 2.25f);
  EXPECT_EQ(data->GetHitpointMultiplier("EnemyPolice", 0), 0.8f)
      << "a text without a number keeps the default";
  EXPECT_EQ(data->GetHitpointMultiplier("EnemySoldier", 0), 0.9f) << "more than a number keeps the default";
  EXPECT_TRUE(log.Contains("HM_EnemyPoliceVeryEasy needs a finite number")) << log.text();
  EXPECT_EQ(data->GetHitpointMultiplier("Friendly", 1), 10.0f);
  EXPECT_EQ(data->GetHitpointMultiplier("Hero", 2), 3.0f) << "other cells keep their defaults";
}

// Under such a locale the C library's strtod stops at the point and reads 3.5 as 3, so the option
// text has to be parsed without regard to the locale.
TEST_F(GameDataTest, OptionsReadTheSameUnderALocaleWithADecimalComma) {
  ScopedDecimalCommaLocale comma;
  ASSERT_TRUE(comma.active());
  system->SetOption("HM_HeroHard", "3.5");
  ZLWGameData::Create();
  EXPECT_EQ(ZLWGameData::Get()->GetHitpointMultiplier("Hero", 3), 3.5f);
}

// A difficulty of -1 takes the registered profile's value, which is range-checked in turn: 0 gives
// 15, while 7 gives the out-of-range answer 1. Forget takes the profile out and so brings back
// medium, which is 3.
TEST_F(GameDataTest, ANegativeDifficultyIsTheRegisteredProfiles) {
  CPlayerStats stats;
  data->profileStats = &stats;
  stats.SetDifficulty(0);
  EXPECT_EQ(data->GetHitpointMultiplier("Hero", -1), 15.0f);
  stats.SetDifficulty(7);
  EXPECT_EQ(data->GetHitpointMultiplier("Hero", -1), 1.0f);
  data->Forget(&stats);
  EXPECT_EQ(data->profileStats, nullptr);
  EXPECT_EQ(data->GetHitpointMultiplier("Hero", -1), 3.0f);
}

// The kind must match in full and in case: lower case letters, a tail behind HeroMP and a null
// name each fail, giving three calls. The counting hook lets the call return, so the fallback of 1
// can be seen.
TEST_F(GameDataTest, AnUnknownKindLogsTheErrorCallsTheHookAndAnswersOne) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_EQ(data->GetHitpointMultiplier("enemypolice", 1), 1.0f);
  EXPECT_TRUE(log.Contains("ERROR: No hitpointmultiplier for 'enemypolice'"));
  EXPECT_EQ(data->GetHitpointMultiplier("HeroMPX", 1), 1.0f);
  EXPECT_EQ(data->GetHitpointMultiplier(nullptr, 1), 1.0f);
  EXPECT_EQ(hook.calls(), 3);
}

// Create also replaces an object that already exists, which the levelKind of 5 going back to 0
// shows. From the second Create on the test goes through Get, because data still holds the old
// address.
TEST_F(GameDataTest, TheFactoryKeepsOneObjectBehindTheEnginesPointer) {
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(GameData, data);
  data->levelKind = 5;
  ZLWGameData::Create();
  ASSERT_NE(ZLWGameData::Get(), nullptr);
  EXPECT_EQ(GameData, ZLWGameData::Get());
  EXPECT_EQ(ZLWGameData::Get()->levelKind, 0) << "a fresh object";
  ZLWGameData::Destroy();
  EXPECT_EQ(GameData, nullptr);
  EXPECT_EQ(ZLWGameData::Get(), nullptr);
  ZLWGameData::Destroy();  // nothing to destroy
}

TEST_F(GameDataTest, HudAndHeroSlotsOutsideTheFourPlayersAreNeitherReadNorWritten) {
  auto* osd = reinterpret_cast<ZGameOSD*>(&data->levelKind);
  auto* hero = MakeAt<ZPlayer>("Hero", "SquadHero", {});
  // -1 and 4 lie directly beside the valid slots 0 to 3; 128 and -129 lie directly outside the
  // range of a signed byte.
  for (int player : {-1, 4, 128, -129}) {
    data->SetGameOSD(player, osd);
    data->SetHero(player, hero);
    EXPECT_EQ(data->GetGameOSD(player), nullptr) << player;
    EXPECT_EQ(data->GetHero(player), nullptr) << player;
  }
  // The valid slots must still be empty, which shows that none of the refused writes landed in a
  // neighbour.
  for (int player = 0; player < ZLWGameData::Players; player++) {
    EXPECT_EQ(data->GetGameOSD(player), nullptr);
    EXPECT_EQ(data->GetHero(player), nullptr);
  }
  data->SetGameOSD(3, osd);
  data->SetHero(1, hero);
  EXPECT_EQ(data->GetGameOSD(3), osd);
  EXPECT_EQ(data->GetHero(1), hero);
  data->Forget(osd);
  Delete(hero);
  EXPECT_EQ(data->GetGameOSD(3), nullptr);
  EXPECT_EQ(data->GetHero(1), nullptr) << "a hero that goes leaves its slot";
}

TEST_F(GameDataTest, SquadsAreFoundByIndexAndGroupAndAThirtyThirdIsRefused) {
  EXPECT_EQ(data->GetSquad(-1), nullptr);
  EXPECT_EQ(data->GetSquad(0), nullptr) << "past the count";
  EXPECT_EQ(data->GetSquadIndex(nullptr), -1);
  ZGEOM* group = MakeAt("Patrol", "ZGROUP", {});
  ZLWSquadRecord* first = data->AddSquad(group);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(data->FindSquad(group), first);
  EXPECT_EQ(data->FindSquad(nullptr), nullptr);
  // Starts at 1 because the patrol squad already takes the first place. A null group is allowed,
  // and 31 such squads fill the array to 32.
  for (int i = 1; i < ZLWGameData::iMaxSquads; i++) ASSERT_NE(data->AddSquad(nullptr), nullptr) << i;
  EXPECT_FALSE(log.Contains("Maximum"));
  EXPECT_EQ(data->AddSquad(group), nullptr);
  EXPECT_TRUE(log.Contains(
      "WARNING: Maximum (32) number of squads reached. Please increase iMaxSquads in zlwgamedata.h"));
  EXPECT_EQ(data->GetSquadCount(), 32);
  EXPECT_EQ(data->GetSquadIndex(data->GetSquad(31)), 31);
  EXPECT_EQ(data->GetSquad(32), nullptr);
  // A record outside the array has no index, and neither has the place just behind its last
  // record, which pointer arithmetic alone would number 32.
  ZLWSquadRecord elsewhere;
  EXPECT_EQ(data->GetSquadIndex(&elsewhere), -1);
  EXPECT_EQ(data->GetSquadIndex(data->GetSquad(0) + ZLWGameData::iMaxSquads), -1) << "past the count";
}

TEST_F(GameDataTest, AFullRegistryDropsTheNewcomerWithAWarning) {
  // Making a SquadHero registers it, so the fifth finds the four places taken. It stays out even
  // after a place becomes free: the count drops to 3 and is not filled up again.
  std::vector<ZPlayer*> heroes;
  for (const char* name : {"One", "Two", "Three", "Four", "Five"})
    heroes.push_back(MakeAt<ZPlayer>(name, "SquadHero", {}));
  EXPECT_EQ(data->players.count, 4);
  EXPECT_FALSE(data->players.Contains(heroes[4]));
  EXPECT_TRUE(log.Contains("WARNING: The game data's player list is full (4 entries)"));
  Delete(heroes[1]);
  EXPECT_EQ(data->players.count, 3);
  EXPECT_FALSE(data->players.Contains(heroes[1]));
  EXPECT_EQ(data->players.entries[3], nullptr) << "the freed slot is cleared";
}

// Attaching the routine registers the object, and deleting the object must clear its entry, or the
// game data would go on naming something that is gone. Two sewers are made so that the test can
// tell whether the right one was removed.
TEST_F(GameDataTest, ARegisteredObjectThatGoesLeavesEveryEntryNamingIt) {
  ZGEOM* gate = MakeAt("Gate", "ZSTDOBJ", {});
  ZGEOM* manhole = MakeAt("Manhole", "ZSTDOBJ", {});
  ZGEOM* otherManhole = MakeAt("OtherManhole", "ZSTDOBJ", {});
  SquadActor* guard = Actor("Guard");
  Attach(gate, "StandInFenceGate");
  Attach(manhole, "StandInOpenSewer");
  Attach(otherManhole, "StandInOpenSewer");
  ASSERT_EQ(data->fenceGates.count, 1);
  ASSERT_EQ(data->openSewers.count, 2);
  ASSERT_EQ(data->actors.count, 1);
  Delete(gate);
  Delete(manhole);
  Delete(guard);
  EXPECT_EQ(data->fenceGates.count, 0);
  ASSERT_EQ(data->openSewers.count, 1);
  EXPECT_EQ(data->openSewers.entries[0].value, ZGEOM::RefOf(otherManhole));
  EXPECT_EQ(data->actors.count, 0);

  // The two ints only lend distinct addresses. Forget goes by the address, so handing it one of
  // them clears levelController and leaves fireController alone.
  int controller = 0;
  int other = 0;
  data->levelController = reinterpret_cast<ZLWLevelController*>(&controller);
  data->fireController = reinterpret_cast<FireController*>(&other);
  data->Forget(&controller);
  EXPECT_EQ(data->levelController, nullptr);
  EXPECT_NE(data->fireController, nullptr) << "only what names the object is cleared";
}

TEST_F(GameDataTest, SpecialistTargetsAndLooseWeaponsAreListedOnce) {
  std::vector<SquadActor*> marked;
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"})
    marked.push_back(Actor(name));
  for (int i = 0; i < ZLWGameData::MaxSpecialistTargets; i++)
    ASSERT_TRUE(data->AddSpecialistTarget(marked[size_t(i)]));
  // A repeat answers true, as the target is on the list either way; a full list and a null target
  // answer false.
  EXPECT_TRUE(data->AddSpecialistTarget(marked[0])) << "listed already";
  EXPECT_FALSE(log.Contains("specialist-target list is full"));
  EXPECT_FALSE(data->AddSpecialistTarget(marked[12]));
  EXPECT_TRUE(log.Contains("WARNING: The game data's specialist-target list is full (12 entries)"));
  EXPECT_FALSE(data->AddSpecialistTarget(nullptr));

  ZGEOM* rifle = MakeAt("Rifle", "ZSTDOBJ", {});
  EXPECT_TRUE(data->AddLooseWeapon(rifle));
  // Here a repeat answers false, unlike with the specialist targets: the result says whether the
  // list changed.
  EXPECT_FALSE(data->AddLooseWeapon(rifle));
  EXPECT_EQ(data->looseWeapons.size(), 1u);
  EXPECT_TRUE(data->RemoveLooseWeapon(rifle));
  EXPECT_FALSE(data->RemoveLooseWeapon(rifle));
  EXPECT_TRUE(data->looseWeapons.empty());
}

TEST(CountedArrayTest, ASweepTestsTheEntryMovedIntoAFreedPlace) {
  ZCountedArray<int, 8> list;
  for (int value : {1, 2, 3, 4, 5}) ASSERT_TRUE(list.Append(value));
  // 2 goes and 5 moves into its place; 5 must be tested too.
  EXPECT_EQ(list.RemoveIf([](int value) { return value == 2 || value == 5 || value == 4; }), 3);
  // Once 5 leaves, 4 is moved into the same place and leaves too, and then 3 is moved there, which
  // ends with 1 and 3.
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 3}));
  list.Clear();
  for (int i = 0; i < 8; i++) ASSERT_TRUE(list.Append(i));
  EXPECT_FALSE(list.Append(8));
  EXPECT_EQ(list.count, 8);
}

// The radius is inclusive: AtRadius at exactly 300 is found, Past at 300.5 is not. The hero at
// (-100, 0, -100) is about 141 away. The actors come before the player, which fixes the expected
// order.
TEST_F(GameDataTest, TheRadiusQueryFindsEachCharacterWithinOnceAndNothingPastIt) {
  SquadActor* atRadius = Actor("AtRadius", {300, 0, 0});
  Actor("Past", {0, 0, 300.5f});
  SquadActor* near = Actor("Near", {0, 10, 0});
  auto* hero = MakeAt<ZPlayer>("Hero", "SquadHero", {-100, 0, -100});
  MakeAt<ZPlayer>("FarHero", "SquadHero", {1000, 0, 0});
  std::vector<ZGEOM*> found;
  // -1 starts a sweep. Each call moves the iterator on, so the same variable has to be passed
  // along until the answer is null.
  int iterator = -1;
  while (ZLNKWHANDS* character = data->NextCharacterInRadius({0, 0, 0}, 300.0f, &iterator)) {
    found.push_back(character);
    // Ends the test if the iterator fails to advance, which would otherwise loop for ever.
    ASSERT_LE(found.size(), 10u);
  }
  EXPECT_EQ(found, (std::vector<ZGEOM*>{atRadius, near, hero}));
  EXPECT_EQ(data->NextCharacterInRadius({0, 0, 0}, 300.0f, &iterator), nullptr) << "stays at the end";
  iterator = -1;
  EXPECT_EQ(data->NextCharacterInRadius({1000, 0, 0}, 1.0f, &iterator),
            static_cast<ZGEOM*>(data->players.entries[1]));
}

// Writes the game data's saved form and reads it into a fresh object.
class GameDataSaveTest : public GameDataTest {
 protected:
  std::vector<u8> Saved() {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GAMEDATA);
    data->Save(&writer);
    return writer.GetBuffer(SAVEBUFFER_GAMEDATA);
  }
  // Creates the object anew so that no value left from before the save can hide one that the load
  // missed. data moves to the new object, which the static LoadGame fills.
  bool LoadFresh(const std::vector<u8>& bytes) {
    ZLWGameData::Create();
    data = ZLWGameData::Get();
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_GAMEDATA, bytes);
    return ZLWGameData::LoadGame(&reader);
  }
  // Each value becomes four bytes, lowest first, whatever the byte order of the machine, so 33 is
  // stored as 21 00 00 00 in hex.
  static std::vector<u8> Words(const std::vector<u32>& words) {
    std::vector<u8> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); i++) StoreLE32(&bytes[i * 4], words[i]);
    return bytes;
  }
  static u32 Ref(ZGEOM* geom) { return ZGEOM::RefOf(geom); }
};

TEST_F(GameDataSaveTest, WithoutSquadsTheSaveStillWritesTheFourHeroes) {
  auto* hero = MakeAt<ZPlayer>("Hero", "SquadHero", {});
  data->SetHero(1, hero);
  // Three zero counts for gates, sewers and squads, four hero slots without a count, then the
  // specialists' count. Slot 1 is the second of the four, so its reference is the fifth word.
  EXPECT_EQ(Saved(), Words({0, 0, 0, 0, Ref(hero), 0, 0, 0}));
}

// The squads' saved record, word for word: the count, then per squad its key group, its members and
// its targets, each list after its count. Saves written before stay readable only while this holds.
TEST_F(GameDataSaveTest, SquadsAreSavedAsKeyGroupMembersAndTargetsEachAfterItsCount) {
  ZGEOM* group = MakeAt("Patrol", "ZGROUP", {});
  SquadActor* guard = Actor("Guard", {}, group);
  SquadActor* sergeant = Actor("Sergeant", {}, group);
  SquadActor* rebel = Actor("Rebel", {500, 0, 0});
  // The squad object works on the record held by the game data, so what is added through it shows
  // up in the save.
  ZLWSquad squad(*data->AddSquad(group));
  squad.AddMember(guard);
  squad.AddMember(sergeant);
  squad.AddTarget(rebel);
  data->AddSquad(nullptr);
  EXPECT_EQ(Saved(), Words({0, 0,                                                        // gates, sewers
                            2, Ref(group), 2, Ref(guard), Ref(sergeant), 1, Ref(rebel),  // squads
                            0, 0, 0,                                                     // the empty squad
                            0, 0, 0, 0,                                                  // heroes
                            0}));                                                        // specialists
}

// The scene stays while only the game data is replaced, so the saved references still resolve to
// the same objects.
TEST_F(GameDataSaveTest, GatesSewersSquadsHeroesAndSpecialistsComeBack) {
  ZGEOM* gate = MakeAt("Gate", "ZSTDOBJ", {});
  ZGEOM* manhole = MakeAt("Manhole", "ZSTDOBJ", {});
  ZGEOM* group = MakeAt("Patrol", "ZGROUP", {});
  SquadActor* guard = Actor("Guard", {}, group);
  SquadActor* sergeant = Actor("Sergeant", {}, group);
  SquadActor* rebel = Actor("Rebel", {500, 0, 0});
  auto* hero = MakeAt<ZPlayer>("Hero", "SquadHero", {});
  Attach(gate, "StandInFenceGate");
  ZEventBase* opener = Attach(manhole, "StandInOpenSewer");
  data->openSewers.entries[0].open = 1;
  ZLWSquad squad(*data->AddSquad(group));
  squad.AddMember(guard);
  squad.AddMember(sergeant);
  squad.AddTarget(rebel);
  squad.AddTarget(hero);
  data->AddSquad(nullptr);
  data->SetHero(3, hero);
  data->specialistTargets.Append(Ref(rebel));
  const std::vector<u8> bytes = Saved();

  ASSERT_TRUE(LoadFresh(bytes)) << log.text();
  ASSERT_EQ(data->fenceGates.count, 1);
  // The save holds a reference to the gate object; the load turns it back into that object's
  // FenceGate routine.
  EXPECT_EQ(data->fenceGates.entries[0], gate->FindEvent("FenceGate"));
  ASSERT_EQ(data->openSewers.count, 1);
  EXPECT_EQ(data->openSewers.entries[0].opener, opener);
  EXPECT_EQ(data->openSewers.entries[0].value, Ref(manhole));
  EXPECT_EQ(data->openSewers.entries[0].open, 1);
  ASSERT_EQ(data->GetSquadCount(), 2);
  ASSERT_EQ(data->FindSquad(group), data->GetSquad(0));
  const ZLWSquad loaded(*data->GetSquad(0));
  ASSERT_EQ(loaded.GetMemberCount(), 2);
  EXPECT_EQ(loaded.GetMember(0), guard);
  EXPECT_EQ(loaded.GetMember(1), sergeant);
  ASSERT_EQ(loaded.GetTargetCount(), 2);
  EXPECT_EQ(loaded.GetTargetRef(0), Ref(rebel));
  EXPECT_EQ(loaded.GetTargetRef(1), Ref(hero));
  EXPECT_EQ(data->GetSquad(1)->keyGroup, 0u);
  EXPECT_EQ(data->GetHero(3), hero);
  EXPECT_EQ(data->GetHero(0), nullptr);
  ASSERT_EQ(data->specialistTargets.count, 1);
  EXPECT_EQ(data->specialistTargets.entries[0], Ref(rebel));
  // Covers what is not checked one by one above: a saved field lost or reordered by the load would
  // change the bytes.
  EXPECT_EQ(Saved(), bytes) << "the loaded state saves the same";
}

// A bad reference costs only its own entry and does not fail the load. Its words must still be
// consumed, or the lists behind it would be read out of step.
TEST_F(GameDataSaveTest, ReferencesThatNoLongerNameWhatTheyShouldAreDroppedWithAWarning) {
  ZGEOM* plain = MakeAt("Plain", "ZSTDOBJ", {});
  SquadActor* guard = Actor("Guard");
  const u32 missing = 60;  // a node of the store that holds nothing
  ASSERT_EQ(ZGEOM::GeomOf(missing), nullptr);
  // A sewer takes two words and a byte: opener, value and open flag. The words after it are no
  // longer aligned to four bytes, so the row has to be built in parts.
  std::vector<u8> bytes = Words({2, Ref(plain), missing, 1, Ref(guard), 9});           // gates, a sewer
  bytes.push_back(1);                                                                  // its open byte
  const std::vector<u8> rest = Words({1, missing, 3, Ref(guard), missing, Ref(plain),  // a squad
                                      1, missing,                                      // its targets
                                      Ref(plain), 0, Ref(guard), 0,                    // heroes
                                      2, Ref(plain), Ref(guard)});                     // specialists
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  ASSERT_TRUE(LoadFresh(bytes)) << log.text();
  EXPECT_EQ(data->fenceGates.count, 0);
  EXPECT_EQ(data->openSewers.count, 0);
  // The squad itself survives the loss of its key group; of its three saved members only the guard
  // remains.
  ASSERT_EQ(data->GetSquadCount(), 1);
  const ZLWSquad squad(*data->GetSquad(0));
  EXPECT_EQ(data->GetSquad(0)->keyGroup, 0u);
  ASSERT_EQ(squad.GetMemberCount(), 1);
  EXPECT_EQ(squad.GetMember(0), guard);
  EXPECT_EQ(squad.GetTargetCount(), 0);
  EXPECT_EQ(data->GetHero(0), nullptr);
  EXPECT_EQ(data->GetHero(2), nullptr) << "an actor is no player character";
  ASSERT_EQ(data->specialistTargets.count, 1);
  EXPECT_EQ(data->specialistTargets.entries[0], Ref(guard));
  EXPECT_TRUE(log.Contains("WARNING: The saved fence gate 'Plain' has no FenceGate routine: dropped"));
  EXPECT_TRUE(log.Contains("WARNING: The saved fence gate 60 names no object of the scene: dropped"));
  EXPECT_TRUE(log.Contains("WARNING: The saved sewer opener 'Guard' has no OpenSewer routine: dropped"));
  EXPECT_TRUE(log.Contains("WARNING: The saved squad member 'Plain' is no character: dropped"));
  EXPECT_TRUE(log.Contains("WARNING: The saved hero 'Plain' is no player character: dropped"));
}

// list is the count and name expected in the message; words is a save that runs up to the count
// under test and stops there.
struct OverfullCase {
  const char* list;
  std::vector<u32> words;
};

class OverfullLoadTest : public GameDataSaveTest, public ::testing::WithParamInterface<OverfullCase> {};

TEST_P(OverfullLoadTest, ACountAboveTheCapacityFailsTheLoadNamingTheList) {
  ASSERT_FALSE(LoadFresh(Words(GetParam().words)));
  EXPECT_TRUE(log.Contains(std::string("ERROR: The saved game data holds ")));
  EXPECT_TRUE(log.Contains(std::string(GetParam().list) + ", the list takes")) << log.text();
  EXPECT_LE(data->GetSquadCount(), ZLWGameData::iMaxSquads);
}

// Zero words step over the lists in front: {0, 0, 1, 0, 13} means no gates, no sewers, one squad
// without a key group, then 13 members. A word with all bits set is read as -1 and refused too, so
// the count is signed and needs a check at both ends.
INSTANTIATE_TEST_SUITE_P(Lists, OverfullLoadTest,
                         ::testing::Values(OverfullCase{"33 fence gates", {33}},
                                           OverfullCase{"-1 fence gates", {0xFFFFFFFF}},
                                           OverfullCase{"33 open sewers", {0, 33}},
                                           OverfullCase{"33 squads", {0, 0, 33}},
                                           OverfullCase{"13 squad members", {0, 0, 1, 0, 13}},
                                           OverfullCase{"17 squad targets", {0, 0, 1, 0, 0, 17}},
                                           OverfullCase{"13 specialist targets", {0, 0, 0, 0, 0, 0, 0, 13}}));

// The first save announces two squad members and ends there. Eight zero words are the shortest
// complete save: three counts, four hero slots and the specialists' count. A reader that was never
// given the buffer fails with a message of its own.
TEST_F(GameDataSaveTest, ASaveCutShortFailsTheLoad) {
  EXPECT_FALSE(LoadFresh(Words({0, 0, 1, 0, 2})));
  EXPECT_TRUE(LoadFresh(Words({0, 0, 0, 0, 0, 0, 0, 0})));
  ZLoadGame empty;
  EXPECT_FALSE(ZLWGameData::LoadGame(&empty));
  EXPECT_TRUE(log.Contains("ERROR: The saved game lacks the game data"));
}

}  // namespace
