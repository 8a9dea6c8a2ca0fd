// The game data in scenes loaded from files: one fresh object per scene load, none between
// scenes, and its lists kept through a saved game that the engine database writes and restores.
#include <gtest/gtest.h>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwsquad.h"
#include "engine/geomsbase/zgeom.h"
#include "tests/enginedata/scenefixture.h"
#include "tests/lwbackground/gamedatatestsupport.h"

namespace {

constexpr int Slot = 1;

// A camp: a patrol of two guards, a rebel they hunt, the hero, a fence gate and a manhole.
SceneWriter CampScene() {
  SceneWriter camp;
  const int patrol = camp.Add("Patrol", TestTypeGroup);
  camp.Add("Guard", SquadActor::TypeId, patrol);
  camp.Add("Sergeant", SquadActor::TypeId, patrol);
  camp.Add("Rebel", SquadActor::TypeId);
  camp.Add("Hero", SquadHero::TypeId);
  const int gate = camp.Add("Gate", TestTypeStdObj);
  camp[gate].routines = {{"StandInFenceGate", 0.0f}};
  const int manhole = camp.Add("Manhole", TestTypeStdObj);
  camp[manhole].routines = {{"StandInOpenSewer", 0.0f}};
  return camp;
}

class GameDataSceneTest : public SceneLoadTest {
 protected:
  GameDataSceneTest() {
    WriteScene(TownScene(), "Town");
    WriteScene(CampScene(), "Camp");
  }
  template <class T = ZGEOM>
  T* Named(const char* path) {
    return dynamic_cast<T*>(Find(path));
  }
};

TEST_F(GameDataSceneTest, EachSceneLoadMakesAFreshObjectAndNoneIsLeftBetweenScenes) {
  EXPECT_EQ(GameData, nullptr);
  LoadInOneFrame("Town");
  ASSERT_NE(ZLWGameData::Get(), nullptr);
  EXPECT_EQ(GameData, ZLWGameData::Get());
  ZLWGameData::Get()->levelKind = 9;
  ZLWGameData::Get()->AddSquad(nullptr);

  database->UnloadScene();
  EXPECT_EQ(GameData, nullptr);

  LoadInOneFrame("Camp");
  ZLWGameData* data = ZLWGameData::Get();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->levelKind, 0);
  EXPECT_EQ(data->GetSquadCount(), 0);
  EXPECT_EQ(data->GetHitpointMultiplier("Hero", 0), 15.0f);
  // The scene's objects registered in it as they were made.
  EXPECT_EQ(data->actors.count, 3);
  EXPECT_EQ(data->players.count, 1);
  EXPECT_EQ(data->fenceGates.count, 1);
  EXPECT_EQ(data->openSewers.count, 1);
}

TEST_F(GameDataSceneTest, GatesSewersSquadsHeroesAndSpecialistsSurviveASavedGame) {
  LoadInOneFrame("Camp");
  ZLWGameData* data = ZLWGameData::Get();
  ASSERT_NE(data, nullptr);
  auto* guard = Named<ZLWActor>("Patrol\\Guard");
  auto* sergeant = Named<ZLWActor>("Patrol\\Sergeant");
  auto* rebel = Named<ZLWActor>("Rebel");
  auto* hero = Named<ZPlayer>("Hero");
  ASSERT_TRUE(guard && sergeant && rebel && hero) << log.text();
  ZLWSquad squad(*data->AddSquad(Find("Patrol")));
  squad.AddMember(guard);
  squad.AddMember(sergeant);
  squad.AddTarget(rebel);
  data->SetHero(0, hero);
  data->specialistTargets.Append(ZGEOM::RefOf(rebel));
  data->openSewers.entries[0].open = 1;
  ASSERT_FALSE(database->SaveGame(Slot)) << log.text();

  // Play goes on and changes the lists.
  squad.RemoveMember(guard);
  data->SetHero(0, nullptr);
  data->specialistTargets.Clear();
  data->fenceGates.Clear();

  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);  // the restore runs at the end of the frame
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  data = ZLWGameData::Get();
  ASSERT_NE(data, nullptr);
  ZGEOM* gate = Find("Gate");
  ZGEOM* manhole = Find("Manhole");
  ASSERT_TRUE(gate && manhole);
  ASSERT_EQ(data->fenceGates.count, 1);
  EXPECT_EQ(data->fenceGates.entries[0], gate->FindEvent("FenceGate"));
  ASSERT_EQ(data->openSewers.count, 1);
  EXPECT_EQ(data->openSewers.entries[0].opener, manhole->FindEvent("OpenSewer"));
  EXPECT_EQ(data->openSewers.entries[0].open, 1);
  ASSERT_EQ(data->GetSquadCount(), 1);
  ZLWSquadRecord* record = data->FindSquad(Find("Patrol"));
  ASSERT_NE(record, nullptr);
  const ZLWSquad restored(*record);
  ASSERT_EQ(restored.GetMemberCount(), 2);
  EXPECT_EQ(restored.GetMember(0), Find("Patrol\\Guard"));
  EXPECT_EQ(restored.GetMember(1), Find("Patrol\\Sergeant"));
  ASSERT_EQ(restored.GetTargetCount(), 1);
  EXPECT_EQ(restored.GetTargetRef(0), ZGEOM::RefOf(Find("Rebel")));
  EXPECT_EQ(data->GetHero(0), Find("Hero"));
  ASSERT_EQ(data->specialistTargets.count, 1);
  EXPECT_EQ(data->specialistTargets.entries[0], ZGEOM::RefOf(Find("Rebel")));
}

}  // namespace
