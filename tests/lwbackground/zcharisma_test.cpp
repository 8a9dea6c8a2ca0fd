// The charisma routine in a loaded scene: every arrival of its trigger pays player 1's HUD its points
// as a level designer's reward, other messages pay nothing, and no other player is paid.
#include "LWBackground/zcharisma.h"

#include <gtest/gtest.h>

#include "LWBackground/zlwgamedata.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

class CharismaTest : public LevelObjectSceneTest {
 protected:
  ~CharismaTest() override {
    if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(1, nullptr);
  }
  // "Reward" pays 35 points on "Rescued" (message 1 of the scene); "Other" is message 2.
  void LoadReward() {
    SceneWriter scene = SceneWithMessages({"Rescued", "Other", "Never"});
    AddLevelController(scene);
    const int reward = scene.Add("Reward", TestTypeStdObj);
    scene[reward].routines = {{"ZGEOM_ZCharisma", 0.0f}};
    scene[reward].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteLong(35);
      w.WriteMsg(1);
      w.WriteGroup();
    });
    LoadLevel(scene);
    ZLWGameData::Get()->SetGameOSD(1, &secondPlayer);
  }
  LevelObjectHud secondPlayer;
};

TEST_F(CharismaTest, EveryTriggerPaysPlayerOneAndOtherMessagesNothing) {
  LoadReward();
  auto* routine = RoutineOf<ZCharisma>("Reward", "ZCharisma");
  ASSERT_NE(routine, nullptr) << log.text();
  EXPECT_EQ(routine->GetPoints(), 35);
  Send(Find("Reward"), "Other", 0);
  EXPECT_TRUE(hud.awards.empty());
  Send(Find("Reward"), "Rescued", 2);
  Send(Find("Reward"), "Rescued", 0);
  EXPECT_EQ(hud.awards, (std::vector<s32>{ZCharisma::RewardEvent, ZCharisma::RewardEvent}));
  EXPECT_EQ(hud.awardPoints, (std::vector<s32>{35, 35}));
  EXPECT_EQ(hud.awardPositions, (std::vector<ZVec3>{{}, {}}));
  EXPECT_TRUE(secondPlayer.awards.empty());
  ExpectSaveLoadSaveSame(routine);
}

}  // namespace
