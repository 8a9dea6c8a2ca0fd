// The cover list in a scene loaded from files: the level's markers become spots when the scene
// starts, the list registers in the game data, and its spots and their holds come back with a saved
// game that the engine database writes and restores.
#include <gtest/gtest.h>

#include "LWBackground/lwcoverlist.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/geomsbase/zgeom.h"
#include "tests/enginedata/scenefixture.h"
#include "tests/lwbackground/covertestsupport.h"
#include "tests/lwbackground/gamedatatestsupport.h"

namespace {

constexpr int Slot = 1;

// A yard: the level geom with its cover list, the pathfinder, two arrows and a guard.
SceneWriter YardScene() {
  SceneWriter yard;
  yard.Add("Pathfinder", CoverPathfinder::TypeId);
  const int level = yard.Add("Level", TestTypeStdObj);
  yard[level].routines = {{"ZGEOM_LWCoverList", 0.0f}};
  const int gate = yard.Add("CoverArrowM_Gate", TestTypeStdObj);
  yard[gate].position = {100.0f, 30.0f, 0.0f};
  const int wall = yard.Add("CoverArrowL_Wall", TestTypeStdObj);
  yard[wall].position = {-200.0f, 30.0f, 50.0f};
  yard.Add("Guard", SquadActor::TypeId);
  return yard;
}

class CoverListSceneTest : public SceneLoadTest {
 protected:
  CoverListSceneTest() {
    renderer->SetCollisionObject(new WallCollision());
    WriteScene(YardScene(), "Yard");
  }
};

TEST_F(CoverListSceneTest, TheMarkersBecomeSpotsThatASavedGameKeeps) {
  LoadInOneFrame("Yard");
  ZLWGameData* data = ZLWGameData::Get();
  ASSERT_NE(data, nullptr);
  LWCoverList* list = data->coverList;
  ASSERT_NE(list, nullptr) << log.text();
  EXPECT_EQ(data->coverListRef, ZGEOM::RefOf(Find("Level")));
  ASSERT_EQ(list->GetSpotCount(), 2) << log.text();
  EXPECT_EQ(list->GetSpots()[0].GetKind(), CoverSpot::Low);
  EXPECT_EQ(list->GetSpots()[1].GetKind(), CoverSpot::Medium);
  EXPECT_EQ(Find("CoverArrowM_Gate"), nullptr);
  EXPECT_EQ(Find("CoverArrowL_Wall"), nullptr);

  ZGEOM* guard = Find("Guard");
  ASSERT_NE(guard, nullptr);
  ASSERT_EQ(list->FindCoverNear(guard, {100.0f, 30.0f, 0.0f}, 50.0f), 1);
  ASSERT_FALSE(database->SaveGame(Slot)) << log.text();

  // Play goes on and lets the spot go.
  list->GetSpot(1)->Free();

  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);  // the restore runs at the end of the frame
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  data = ZLWGameData::Get();
  ASSERT_NE(data, nullptr);
  list = data->coverList;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetSpotCount(), 2);
  EXPECT_EQ(list->GetSpots()[1].holder, ZGEOM::RefOf(Find("Guard")));
  EXPECT_EQ(data->coverListRef, ZGEOM::RefOf(Find("Level")));
}

}  // namespace
